// Ordered lookup: an index of a table's records by a key (a column, an
// upper-cased column or a numeric column), walked in key order and searched
// with the prefix rule. Entries live in sorted blocks, so that keeping the
// index current as records are appended or rewritten costs O(log n) each.
// An index built over many records is sorted in runs and merged straight into
// its file, and is then read from there: memory keeps one key in 32 (in
// more for very large indexes) and a few blocks of entries, not every key,
// and the sort and the merge take memory of a bounded size. The first
// append or rewrite brings such an index back into memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform.h"
#include "dbf/column.h"

namespace wosnet {

// What a key expression reads: one column, as it is or upper-cased.
struct KeySpec {
  std::string expression;  // as given: "country", "upper(au)", "varnr"
  int column = -1;
  int offset = 0;  // of the column in the record
  bool upper = false;
  char type = 'C';  // 'C' character key, 'N' numeric key
  int width = 0;    // key width (a character key at most 256)
  int decimals = 0;
};

// Parses "<column>" or "upper(<column>)" (either case) over the table's
// columns. False when the column does not exist or is a memo column.
bool ParseKeyExpression(std::string_view expression, const std::vector<ColumnSpec>& columns,
                        const std::vector<int>& offsets, KeySpec* key_spec);

// The entries of an index kept in its file (dbf/index_file.h).
struct IndexFileEntries;

class Index {
 public:
  Index(std::string path, KeySpec key_spec, bool unique);
  ~Index();

  const std::string& path() const { return path_; }
  const KeySpec& key_spec() const { return key_spec_; }
  bool unique() const { return unique_; }
  bool changed() const { return changed_; }

  // The key of a record's bytes (exactly the key width).
  std::string KeyOf(const char* record) const;

  using RecordSource = std::function<const char*(int64_t)>;

  // Builds the entries for records 1..count; `record_at` gives each one's
  // bytes, and must stay valid while the index is open.
  void Build(int64_t count, const RecordSource& record_at);
  // A record appended at the end (number = record count + 1) gets its entry.
  void Append(int64_t record, const char* bytes);
  // Moves the record's entry when its key differs from the one indexed.
  void Update(int64_t record, const char* bytes);

  // Record numbers in key order; 0 when there is none.
  int64_t First() const;
  int64_t Last() const;
  // The record after / before `record` in key order (0 past either end).
  int64_t Next(int64_t record) const;
  int64_t Previous(int64_t record) const;
  // The record of the first entry whose first n key bytes equal the key cut
  // to the key width (n its length); 0 when no entry begins with it.
  int64_t Seek(std::string_view key) const;

  // Where a build is kept in its file and how it sorts and samples there:
  // the most records built in memory, the records sorted at once into one
  // run, and the most sample keys kept in memory (the stride between them
  // grows beyond). Tests make them small, to reach builds in files, many
  // runs and a wide stride with a few records.
  struct FileBuildLimits {
    int64_t in_memory_records = kInMemoryRecords;
    int64_t run_records = kInMemoryRecords;
    size_t most_samples = 1 << 20;
  };
  static FileBuildLimits& file_build_limits() {
    static FileBuildLimits limits;
    return limits;
  }

  // Builds the entries for records 1..count by copying the index file
  // `source`, which the same build wrote over these very records, instead of
  // sorting them again; the copy is this index's file, kept there as a build
  // of many records is. False (nothing changed) when the index is small
  // enough to be built in memory, when `source` is not a file this build
  // would write, or when a file cannot be read or written. The caller
  // vouches that the records are the ones `source` was built over.
  bool CopyBuilt(const std::string& source, int64_t count, const RecordSource& record_at);

  // The entries in an order the caller already knows: a call of `entries`
  // visits the records 1..count, each once, in key order (equal keys in
  // record order), with each one's key (the key width) made without the
  // record being read; it starts from the first entry at every call.
  // Written straight into the index file, no sort; false (nothing changed)
  // when the index is small enough to be built in memory, a file cannot be
  // written or the visits are not `count`. The caller vouches for the order
  // and keys.
  using EntryVisit = std::function<void(uint32_t record, const char* key)>;
  using EntrySource = std::function<void(const EntryVisit& visit)>;
  bool BuildInOrder(int64_t count, const EntrySource& entries, const RecordSource& record_at);

  // Writes the index file (replacing it). False with *os_error when it fails.
  [[nodiscard]] bool Write(int* os_error);
  // Reads an index file written by Write for a table with these columns.
  // Records the file has no entry for get their keys from `record_at`.
  [[nodiscard]] static std::unique_ptr<Index> Read(const std::string& path,
                                                   const std::vector<ColumnSpec>& columns,
                                                   const std::vector<int>& offsets,
                                                   int64_t record_count,
                                                   const RecordSource& record_at, int* os_error);

 private:
  struct Position {
    size_t block = 0;
    size_t offset = 0;
  };
  static constexpr size_t kMaxBlock = 1024;
  // Above this many records an index is built and kept in its file (unless
  // file_build_limits() says otherwise).
  static constexpr int64_t kInMemoryRecords = 1 << 17;

  // The sort in runs and the merge into the index file; false (nothing
  // changed) when a file cannot be written.
  bool BuildInFile(int64_t count, const RecordSource& record_at);
  // One sample key in this many entries of an index kept in its file: 32,
  // or more where that would keep over file_build_limits().most_samples.
  static size_t SampleStride(int64_t count);
  // Makes the entries in `file` (built or copied) this index's own.
  void KeepInFile(std::unique_ptr<IndexFileEntries> entries, platform::File file, int64_t count,
                  const RecordSource& record_at);
  // The index file's header bytes.
  static std::string HeaderOf(const KeySpec& key_spec, bool unique, uint32_t entries);
  // Brings the entries of an index kept in its file back into memory; true
  // when `record` has an entry.
  bool LoadEntries(int64_t record);

  const char* KeyAt(uint32_t record) const {
    return keys_.data() + static_cast<size_t>(record - 1) * key_spec_.width;
  }
  // The key of a record's bytes into `key` (the key width).
  void KeyInto(const char* record, char* key) const;
  void StoreKey(int64_t record, const char* bytes);
  // First entry for which `less` is false (entries are ordered so that
  // `less` holds for a leading run). Used in index.cpp only.
  template <typename Less>
  Position LowerBound(const Less& less) const;
  Position PositionOf(int64_t record, bool* exact) const;
  bool AtEnd(Position p) const { return p.block >= blocks_.size(); }
  uint32_t RecordAtPosition(Position p) const { return blocks_[p.block][p.offset]; }
  void Insert(uint32_t record);
  void Remove(uint32_t record);
  void Remember(Position p) const;

  std::string path_;
  KeySpec key_spec_;
  bool unique_ = false;
  bool changed_ = false;
  std::string keys_;  // the key of every record, record 1 first
  std::vector<std::vector<uint32_t>> blocks_;
  mutable Position cached_;  // where the last navigation ended
  mutable uint32_t cached_record_ = 0;
  std::unique_ptr<IndexFileEntries> file_;  // set while the entries live in the file
};

}  // namespace wosnet
