/*
 * Packs kept lines end to end in large string chunks, each found again by its chunk, offset and
 * size; one line past the budget discards them all.
 */
#include "store/kept_lines.h"

#include <algorithm>

namespace wosnet {

KeptTagLines::KeptTagLines(const std::vector<std::string>& heads, size_t budget) : budget_(budget) {
  for (const std::string& head : heads) heads_.push_back(TagCode(head));
}

void KeptTagLines::Start(int64_t first, int64_t records) {
  Release();
  keeping_ = true;
  records_ = records;
  // With first = 10, a two-space line at record 11 passes Offer's last_ + 1 test.
  last_ = first;
}

void KeptTagLines::Keep(std::string_view tag, std::string_view data) {
  data = TrimTrailingView(data);
  const size_t size = kTagBytes + data.size();
  bytes_ += size + sizeof(Line);
  if (bytes_ > budget_ || tag.size() != kTagBytes) {
    Drop();
    return;
  }
  // A line never spans two chunks; one over 1 MiB gets a chunk reserved to its size.
  if (chunks_.empty() || chunks_.back().size() + size > chunks_.back().capacity()) {
    chunks_.emplace_back().reserve(std::max(kChunkBytes, size));
  }
  std::string& chunk = chunks_.back();
  lines_.push_back({static_cast<uint32_t>(chunks_.size() - 1), static_cast<uint32_t>(chunk.size()),
                    static_cast<uint32_t>(size)});
  chunk.append(tag);
  chunk.append(data);
}

void KeptTagLines::Finish() {
  // Drop has already cleared keeping_, so a walk that overran the budget ends not whole.
  whole_ = keeping_;
  keeping_ = false;
}

void KeptTagLines::Drop() {
  Release();
  keeping_ = false;
}

void KeptTagLines::Release() {
  whole_ = false;
  bytes_ = 0;
  // Swapping frees the capacity, which clear() would keep.
  std::vector<std::string>().swap(chunks_);
  std::vector<Line>().swap(lines_);
}

}  // namespace wosnet
