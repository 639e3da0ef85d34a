// The index file: its layout, and the entries of an index read from it in
// place of memory (one key in `stride` kept, a block cache for the rest).
//
// Layout (little-endian), written in one pass:
//   0   8  creator tag "Tabstor" and 0x00
//   8   2  layout version, 1
//  10   1  key type, 'C' or 'N'
//  11   1  unique flag, 0 or 1
//  12   2  key width w
//  14   2  key decimals
//  16   4  number of entries
//  20   2  length e of the key expression
//  22   e  key expression, as given when the index was built
//  22+e    the entries in key order, each the w key bytes and the 4-byte
//          record number
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/byte_coding.h"
#include "base/platform.h"

namespace wosnet {

constexpr size_t kIndexHeaderBytes = 22;  // before the key expression
constexpr size_t kIndexWriteChunk = 1 << 20;

struct IndexFileHeader {
  char key_type = 'C';
  bool unique = false;
  int key_width = 0;
  int key_decimals = 0;
  uint32_t entries = 0;
  std::string expression;

  // The header bytes, the key expression included.
  std::string Encode() const;
  // Reads the kIndexHeaderBytes bytes before the key expression (which is
  // left empty) and the expression's length; false when the creator tag or
  // the layout version differ.
  static bool Decode(const char* bytes, IndexFileHeader* header, size_t* expression_length);
};

// The entries of an index kept in its file: one key and record number in
// `stride` in memory, and a direct-mapped cache of blocks of `stride`
// entries read from the file. The file closes with it.
struct IndexFileEntries {
  static constexpr size_t kSampleStride = 32;  // entries per block, at least
  static constexpr size_t kCachedBlocks = 1024;
  static constexpr size_t kReadAheadBlocks = 64;  // blocks one read brings in on a walk in order

  platform::File file;
  std::string path;
  uint64_t first_offset = 0;  // of entry 0 in the file
  size_t count = 0;
  size_t width = 0;
  size_t entry_bytes = 0;
  int64_t record_count = 0;  // of the table when the index was built
  std::function<const char*(int64_t)> record_at;
  size_t stride = kSampleStride;  // entries per block
  std::string sample_keys;        // the key of entry i * stride, i = 0, 1, ...
  std::vector<uint32_t> sample_records;
  struct Slot {
    int64_t block = -1;
    std::string bytes;
  };
  mutable std::vector<Slot> slots = std::vector<Slot>(kCachedBlocks);
  mutable size_t cached_entry = 0;
  mutable int64_t last_block_read = -2;
  mutable std::string read_buffer;

  IndexFileEntries() = default;
  IndexFileEntries(const IndexFileEntries&) = delete;
  IndexFileEntries& operator=(const IndexFileEntries&) = delete;

  // Entry i: its key bytes, then its record number (4 bytes). The pointer
  // holds until the next call.
  const char* Entry(size_t i) const {
    const size_t block = i / stride;
    const Slot& slot = slots[block % slots.size()];
    if (slot.block != static_cast<int64_t>(block)) ReadBlocks(block);
    return slot.bytes.data() + (i % stride) * entry_bytes;
  }
  uint32_t RecordOf(size_t i) const { return GetU32(Entry(i) + width); }

  // The first entry for which `less(key, record)` is false (entries are
  // ordered so that `less` holds for a leading run); count when none.
  template <typename Less>
  size_t LowerBound(const Less& less) const {
    size_t lo = 0;
    size_t hi = sample_records.size();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (less(sample_keys.data() + mid * width, sample_records[mid])) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo == 0) return 0;
    // Between the last sample for which `less` holds and the next one.
    size_t begin = (lo - 1) * stride + 1;
    size_t end = std::min(lo * stride, count);
    while (begin < end) {
      const size_t mid = begin + (end - begin) / 2;
      const char* entry = Entry(mid);
      if (less(entry, GetU32(entry + width))) {
        begin = mid + 1;
      } else {
        end = mid;
      }
    }
    return begin;
  }

  // Where the record's entry is, or would be; `key_of()` gives its key
  // when the entry of the last move is not the record's.
  template <typename KeyOf>
  size_t PositionOf(int64_t record, const KeyOf& key_of, bool* exact) const {
    size_t p;
    if (cached_entry < count && RecordOf(cached_entry) == record) {
      p = cached_entry;
    } else {
      const std::string key = key_of();
      p = LowerBound([&](const char* entry_key, uint32_t entry_record) {
        const int c = std::memcmp(entry_key, key.data(), width);
        return c < 0 || (c == 0 && entry_record < record);
      });
    }
    *exact = p < count && RecordOf(p) == record;
    return p;
  }

 private:
  // Reads the block into its slot; a walk in index order reads the blocks
  // after it with the same call, up to the first one already cached.
  void ReadBlocks(size_t block) const;
};

}  // namespace wosnet
