// Tag lines that one walk over data.dbf keeps for a later walk that reads
// only some of them: the lines with one of a few tags, and the lines after
// each of those whose tag begins with two spaces. The address pass reads its
// "PT ", "C1 " and "RP " groups from here, kept by the text pass, instead of
// walking every line of data.dbf again.
//
// The later walk sees the same thing either way. A line left out has a tag
// that is none of the heads and does not begin with two spaces, or it follows
// a line left out; such lines only ever begin no group and continue none.
// Where the later walk asks whether the next line continues the current
// group, the next line kept is a head and answers no, as the line left out
// would have.
//
// The lines are kept in memory up to a budget; past it nothing is kept and
// the later walk reads the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace wosnet {

class KeptTagLines {
 public:
  // `heads`: the tags (three bytes each) of the lines that begin a group.
  explicit KeptTagLines(const std::vector<std::string>& heads, size_t budget = kBudget);

  // The walk that keeps: it starts on the line at `first` (a head, which is
  // not kept: the later walk begins after it) in a table of `records`
  // lines, and offers every line it comes to after that, in record order.
  void Start(int64_t first, int64_t records);
  template <typename Data>
  void Offer(int64_t record, std::string_view tag, const Data& data) {
    if (!keeping_) return;
    if (IsHead(tag) || (record == last_ + 1 && tag.starts_with("  "))) {
      const std::string kept_tag(tag);  // reading the text may move the tag's bytes
      Keep(kept_tag, data());
      last_ = record;
    }
  }
  // The walk came to the end of the table having offered every line it
  // passed; what was kept is whole. Drop: it is not.
  void Finish();
  void Drop();

  // The later walk: whether the lines are whole and for a table of
  // `records` lines; then line i's tag and its text without trailing spaces.
  bool WholeFor(int64_t records) const { return whole_ && records == records_; }
  size_t size() const { return lines_.size(); }
  std::string_view Tag(size_t i) const { return Text(i).substr(0, kTagBytes); }
  std::string_view Data(size_t i) const { return Text(i).substr(kTagBytes); }
  // Frees the memory; nothing is whole after.
  void Release();

  static constexpr size_t kBudget = size_t{64} << 20;

 private:
  static constexpr size_t kTagBytes = 3;
  static constexpr size_t kChunkBytes = size_t{1} << 20;
  struct Line {
    uint32_t chunk;
    uint32_t offset;
    uint32_t size;  // tag and text
  };

  bool IsHead(std::string_view tag) const {
    const uint32_t code = TagCode(tag);
    for (const uint32_t head : heads_) {
      if (code == head) return true;
    }
    return false;
  }
  void Keep(std::string_view tag, std::string_view data);
  std::string_view Text(size_t i) const {
    const Line& line = lines_[i];
    return std::string_view(chunks_[line.chunk]).substr(line.offset, line.size);
  }

  std::vector<uint32_t> heads_;  // as tag codes
  size_t budget_;
  bool keeping_ = false;
  bool whole_ = false;
  int64_t records_ = 0;
  int64_t last_ = 0;  // the record of the line kept last (or of the first head)
  size_t bytes_ = 0;
  std::vector<std::string> chunks_;
  std::vector<Line> lines_;
};

}  // namespace wosnet
