// Ordered lookup: building, walking, seeking and keeping current an index of
// a table, and its file. Keys are compared byte by byte over the key width;
// equal keys are ordered by record number.
#include "store/index.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "store/platform.h"
#include "store/table.h"
#include "store/value.h"
#include "store/write_behind.h"

namespace wosnet {

namespace {

// Builds and keeps the record numbers of a table in key order, in one of two forms. Build leaves a
// small table with its keys in keys_ and its record numbers in the sorted blocks_, and tries to
// leave a large one in the index file, read through FileEntries with samples and a block cache.
// The moves and Seek check file_ first and take the matching path. A change to the entries first
// brings a file-held index into memory through LoadEntries, and Write then stores it again. The
// last position is remembered, so a walk needs no new search at each step.
constexpr char kIndexTag[8] = {'T', 'a', 'b', 's', 't', 'o', 'r', '\0'};
constexpr int kIndexLayoutVersion = 1;
constexpr size_t kIndexHeaderBytes = 22;
constexpr int kMaxKeyWidth = 256;
constexpr size_t kWriteChunk = 1 << 20;
constexpr size_t kSampleStride = 32;       // entries per block of an index kept in its file
constexpr size_t kCachedBlocks = 1024;     // blocks of such an index kept in memory
constexpr size_t kReadAheadBlocks = 64;    // blocks one read brings in on a walk in order
constexpr size_t kRunReadBytes = 1 << 18;  // read ahead of each run in the merge

// The header of an index file with `entries` entries.
std::string IndexHeader(const KeySpec& key_spec, bool unique, uint32_t entries) {
  // The fixed part holds the tag in bytes 0 to 7, the version at 8, key type at 10, unique flag at
  // 11, width at 12, decimals at 14, entry count at 16 and expression length at 20, which makes 22
  // bytes. The entries start at 22 plus the length of the expression. Read takes the fields from
  // the same places, so a change here needs a change there.
  std::string header(kIndexHeaderBytes, '\0');
  std::memcpy(header.data(), kIndexTag, sizeof(kIndexTag));
  PutU16(&header[8], kIndexLayoutVersion);
  header[10] = key_spec.type;
  header[11] = unique ? 1 : 0;
  PutU16(&header[12], key_spec.width);
  PutU16(&header[14], key_spec.decimals);
  PutU32(&header[16], entries);
  PutU16(&header[20], static_cast<uint32_t>(key_spec.expression.size()));
  header += key_spec.expression;
  return header;
}

// Sorting entries by the first sixteen key bytes read as two big-endian
// numbers, which order as the bytes do; only entries that tie there compare
// the rest of the key, then the record number.
struct SortEntry {
  uint64_t high;
  uint64_t low;
  // Whatever number the caller's key_at understands: SortedPositions puts a key position here when
  // it sorts all keys, and a group number when it sorts groups.
  uint32_t record;
};

// A key shorter than 16 bytes is filled up with zero bytes, which cannot upset the order because
// keys sorted together share one width. The bytes are taken as unsigned so that they order as
// memcmp orders them. The key "AB" of width 2 gives high 0x4142000000000000 and low 0.
SortEntry SortEntryOf(const char* key, size_t width, uint32_t record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(key);
  const size_t prefix_bytes = std::min<size_t>(width, 16);
  uint64_t part[2] = {0, 0};
  for (size_t b = 0; b < 16; ++b) {
    part[b / 8] = (part[b / 8] << 8) | (b < prefix_bytes ? bytes[b] : 0);
  }
  return {part[0], part[1], record};
}

// Sorts entries whose keys `key_at(record)` gives.
template <typename KeyAt>
void SortEntries(std::vector<SortEntry>& entries, size_t width, const KeyAt& key_at) {
  // The first 16 bytes are already in high and low, so key_at is needed only for wider keys: a
  // width of 20 leaves 4 bytes to compare.
  const size_t rest = width > 16 ? width - 16 : 0;
  std::sort(entries.begin(), entries.end(), [&](const SortEntry& a, const SortEntry& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    if (rest > 0) {
      const int c = std::memcmp(key_at(a.record) + 16, key_at(b.record) + 16, rest);
      if (c != 0) return c < 0;
    }
    // std::sort is not stable, so this last comparison is what puts equal keys in number order.
    return a.record < b.record;
  });
}

// A hash of a key's bytes, eight at a time.
uint64_t KeyHash(const char* key, size_t width) {
  // The hash only picks slots in memory and is not stored, so reading the words in the machine's
  // own byte order does no harm.
  uint64_t hash = 0x243F6A8885A308D3ULL ^ width;
  size_t i = 0;
  for (; i + 8 <= width; i += 8) {
    uint64_t word;
    std::memcpy(&word, key + i, 8);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
    hash ^= hash >> 29;
  }
  if (i < width) {
    uint64_t word = 0;
    std::memcpy(&word, key + i, width - i);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
    hash ^= hash >> 29;
  }
  // The caller masks off the low bits to choose a slot, so the high half is folded into them
  // first.
  return hash ^ (hash >> 32);
}

// The positions 0..n-1 of n keys lying side by side, in key order, equal keys
// in position order. Keys repeat a great deal (a country, an author, a
// document number on every row of it): equal keys are grouped through a hash
// table first, only one key of each group is sorted, and the positions are
// then dealt out group by group in their own order. Where most keys differ,
// all of them are sorted.
std::vector<uint32_t> SortedPositions(const char* keys, size_t n, size_t width) {
  auto key_at = [keys, width](uint32_t position) {
    return keys + static_cast<size_t>(position) * width;
  };
  std::vector<uint32_t> order(n);
  std::vector<uint32_t> group_of(n);
  std::vector<uint32_t> first_of;  // a group's first position
  {
    // A power of two lets a mask pick the slot. With at least 2 * n slots and at most n / 2 + 1
    // groups there is always a free slot, so the probing below ends at the key's group or at an
    // empty slot.
    size_t capacity = 16;
    while (capacity < 2 * n) capacity *= 2;
    constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    std::vector<uint32_t> slots(capacity, kEmpty);
    const size_t mask = capacity - 1;
    // Stops as soon as the groups outnumber half the keys. group_of is then incomplete, but the
    // same test after the loop takes the branch that does not read it.
    for (uint32_t i = 0; i < n && first_of.size() * 2 <= n; ++i) {
      const char* key = key_at(i);
      size_t slot = KeyHash(key, width) & mask;
      while (slots[slot] != kEmpty && std::memcmp(key_at(first_of[slots[slot]]), key, width) != 0) {
        slot = (slot + 1) & mask;
      }
      if (slots[slot] == kEmpty) {
        // A slot holds a group number, not a position; the key of the group is found through
        // first_of.
        slots[slot] = static_cast<uint32_t>(first_of.size());
        first_of.push_back(i);
      }
      group_of[i] = slots[slot];
    }
  }
  if (first_of.size() * 2 > n) {
    std::vector<SortEntry> entries(n);
    for (uint32_t i = 0; i < n; ++i) entries[i] = SortEntryOf(key_at(i), width, i);
    SortEntries(entries, width, key_at);
    for (size_t i = 0; i < n; ++i) order[i] = entries[i].record;
    return order;
  }
  // The groups in key order (no two keys tie), then each group's place.
  std::vector<SortEntry> groups(first_of.size());
  for (uint32_t g = 0; g < groups.size(); ++g)
    groups[g] = SortEntryOf(key_at(first_of[g]), width, g);
  SortEntries(groups, width, [&](uint32_t g) { return key_at(first_of[g]); });
  std::vector<uint32_t> start(groups.size() + 1, 0);  // by group, then where it starts
  // Only counts the members of each group; the running sum below turns the counts into places. For
  // the keys B, A, B, A the groups are B = 0 and A = 1 with 2 members each. A sorts first, so
  // place[1] is 0 and place[0] is 2.
  for (uint32_t i = 0; i < n; ++i) ++start[group_of[i]];
  std::vector<uint32_t> place(groups.size());
  uint32_t next = 0;
  for (const SortEntry& group : groups) {
    place[group.record] = next;
    next += start[group.record];
  }
  // Going through the positions upwards keeps equal keys in position order. In the example with B,
  // A, B, A the result is 1, 3, 0, 2.
  for (uint32_t i = 0; i < n; ++i) order[place[group_of[i]]++] = i;
  return order;
}

// The numeric key: the number display with its leading spaces as '0'.
std::string NumericKey(double value, int width, int decimals) {
  // Stored keys and the search key of Seek both come through here, so a number gets the same bytes
  // on both sides. A display of "   42" in width 5 becomes "00042"; the loop ends at the first
  // character that is not a space.
  std::string key = NumberDisplay(value, width, decimals);
  for (char& c : key) {
    if (c != ' ') break;
    c = '0';
  }
  return key;
}

}  // namespace

// Accepts the name of a column, alone or inside upper(), in either letter case and with spaces
// around it. On false key_spec is left as it came, because it is filled only after a column has
// matched.
bool ParseKeyExpression(std::string_view expression, const std::vector<ColumnSpec>& columns,
                        const std::vector<int>& offsets, KeySpec* key_spec) {
  std::string text = Lower(TrimTrailing(TrimLeading(expression)));
  bool upper = false;
  // A length over 7 means that at least one character stands between the parentheses.
  // "upper(country)" has 14 characters, so substr(6, 7) gives "country".
  if (text.size() > 7 && text.compare(0, 6, "upper(") == 0 && text.back() == ')') {
    upper = true;
    text = TrimTrailing(TrimLeading(text.substr(6, text.size() - 7)));
  }
  std::string name = StoredColumnName(text);
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name != name) continue;
    const ColumnSpec& column = columns[i];
    if (column.type == 'M') return false;
    // The expression is kept as given, not as normalized above, because it goes into the header
    // and Read parses it again.
    key_spec->expression = std::string(expression);
    key_spec->column = static_cast<int>(i);
    key_spec->offset = offsets[i];
    key_spec->upper = upper;
    // A numeric column inside upper() takes the other branch: its key is then the bytes of the
    // column as text, with no conversion to a number.
    if (column.type == 'N' && !upper) {
      key_spec->type = 'N';
      key_spec->width = column.width;
      key_spec->decimals = column.decimals;
    } else {
      key_spec->type = 'C';
      // Text keys stop at 256 bytes. Two values of a 300-byte column that differ only after byte
      // 256 have equal keys and are ordered by record number.
      key_spec->width = std::min(column.width, kMaxKeyWidth);
      key_spec->decimals = 0;
    }
    return true;
  }
  return false;
}

// The entries of an index kept in its file: one key and record number in
// kSampleStride in memory, and a direct-mapped cache of blocks of
// kSampleStride entries read from the file.
struct Index::FileEntries {
  platform::Handle file = platform::kNoHandle;
  std::string path;
  uint64_t first_offset = 0;  // of entry 0 in the file
  size_t count = 0;
  size_t width = 0;
  size_t entry_bytes = 0;
  // LoadEntries sizes the in-memory keys by this count, so records added later must come in
  // through Append.
  int64_t record_count = 0;  // of the table when the index was built
  // Next and Previous may call this long after the build, so whatever it reads from has to outlive
  // this object.
  RecordSource record_at;
  std::string sample_keys;  // the key of entry i * kSampleStride, i = 0, 1, ...
  std::vector<uint32_t> sample_records;
  struct Slot {
    int64_t block = -1;
    std::string bytes;
  };
  mutable std::vector<Slot> slots = std::vector<Slot>(kCachedBlocks);
  // The entry of the last move. A value of count means none, as PositionOf checks the range before
  // it uses it.
  mutable size_t cached_entry = 0;
  // Starts at -2 so that a first read of block 0 does not look like the continuation of a walk,
  // which -1 would make it.
  mutable int64_t last_block_read = -2;
  mutable std::string read_buffer;

  ~FileEntries() {
    if (file != platform::kNoHandle) platform::Close(file);
  }

  // Entry i: its key bytes, then its record number (4 bytes). The pointer
  // holds until the next call.
  const char* Entry(size_t i) const {
    // Entry 33000 lies in block 1031, which belongs to slot 1031 % 1024 = 7, and is entry 8 inside
    // that block.
    const size_t block = i / kSampleStride;
    Slot& slot = slots[block % slots.size()];
    if (slot.block != static_cast<int64_t>(block)) {
      // A walk in index order reads the blocks after this one with the same
      // call, up to the first one already cached.
      const size_t blocks = (count + kSampleStride - 1) / kSampleStride;
      size_t run = 1;
      if (static_cast<int64_t>(block) == last_block_read + 1) {
        // The run is at most 64 blocks, fewer than the 1024 slots, so no two blocks of one read
        // land in the same slot.
        while (run < kReadAheadBlocks && block + run < blocks &&
               slots[(block + run) % slots.size()].block != static_cast<int64_t>(block + run)) {
          ++run;
        }
      }
      const size_t first = block * kSampleStride;
      // The last block of the file may be short, so the end is held to count and no bytes after
      // the last entry are asked for.
      const size_t n = (std::min(first + run * kSampleStride, count) - first) * entry_bytes;
      read_buffer.resize(n);
      if (platform::ReadAt(file, read_buffer.data(), n, first_offset + first * entry_bytes) !=
          static_cast<int64_t>(n)) {
        slot.block = -1;
        throw std::runtime_error("index file " + path + " cannot be read");
      }
      const size_t block_bytes = kSampleStride * entry_bytes;
      for (size_t b = 0; b < run; ++b) {
        Slot& target = slots[(block + b) % slots.size()];
        target.bytes.assign(read_buffer, b * block_bytes,
                            std::min(block_bytes, n - b * block_bytes));
        target.block = static_cast<int64_t>(block + b);
      }
      last_block_read = static_cast<int64_t>(block + run - 1);
    }
    return slot.bytes.data() + (i % kSampleStride) * entry_bytes;
  }
  uint32_t RecordOf(size_t i) const { return GetU32(Entry(i) + width); }

  // The first entry for which `less(key, record)` is false (entries are
  // ordered so that `less` holds for a leading run); count when none.
  template <typename Less>
  size_t LowerBound(const Less& less) const {
    // The samples in memory are searched first, which narrows the answer to the entries of one
    // block, so a search reads the file for one block at most.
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
    // Either the very first entry already fails `less` or there are no entries; both give 0.
    if (lo == 0) return 0;
    // Between the last sample for which `less` holds and the next one.
    size_t begin = (lo - 1) * kSampleStride + 1;
    // If sample 2 (entry 64) satisfies `less` and sample 3 (entry 96) does not, entries 65 to 95
    // remain to be searched. When all of them satisfy it, the result is 96, which is known to
    // fail.
    size_t end = std::min(lo * kSampleStride, count);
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
    // In a walk the record is normally the one just returned, so its entry is found here without a
    // search and without building its key.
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
};

Index::Index(std::string path, KeySpec key_spec, bool unique)
    : path_(std::move(path)), key_spec_(std::move(key_spec)), unique_(unique) {}

Index::~Index() = default;

std::string Index::KeyOf(const char* record) const {
  const char* at = record + key_spec_.offset;
  if (key_spec_.type == 'N') {
    return NumericKey(TextToNumber(std::string_view(at, key_spec_.width)), key_spec_.width,
                      key_spec_.decimals);
  }
  std::string key(at, key_spec_.width);
  return key_spec_.upper ? Upper(key) : key;
}

// Writes exactly the key width and no ending zero, straight into the caller's buffer. A text key
// needs no temporary string this way.
void Index::KeyInto(const char* record, char* key) const {
  if (key_spec_.type == 'N') {
    const std::string numeric = KeyOf(record);
    std::memcpy(key, numeric.data(), key_spec_.width);
    return;
  }
  std::memcpy(key, record + key_spec_.offset, key_spec_.width);
  if (key_spec_.upper) UpperInPlace(key, key_spec_.width);
}

// Record r has its key at (r - 1) * width, so with width 10 record 3 starts at byte 20. keys_ must
// already be long enough.
void Index::StoreKey(int64_t record, const char* bytes) {
  KeyInto(bytes, keys_.data() + static_cast<size_t>(record - 1) * key_spec_.width);
}

void Index::Build(int64_t count, const RecordSource& record_at) {
  // Closes an index file held from an earlier build before the same path is created again.
  file_.reset();
  cached_record_ = 0;
  // When the file cannot be built, the index is built in memory instead, whatever the number of
  // records.
  if (count > kInMemoryRecords && BuildInFile(count, record_at)) return;

  const size_t width = key_spec_.width;
  keys_.assign(static_cast<size_t>(count) * width, ' ');
  for (int64_t r = 1; r <= count; ++r) StoreKey(r, record_at(r));
  std::vector<uint32_t> order = SortedPositions(keys_.data(), static_cast<size_t>(count), width);
  for (uint32_t& position : order) ++position;  // record numbers
  if (unique_) {
    // Equal keys stand in record order here and std::unique keeps the first of them, so the lowest
    // record number represents the key.
    auto last = std::unique(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return std::memcmp(KeyAt(a), KeyAt(b), width) == 0;
    });
    order.erase(last, order.end());
  }
  blocks_.clear();
  // No block is ever empty; the search in LowerBound depends on that, as it reads the last element
  // of a block.
  for (size_t i = 0; i < order.size(); i += kMaxBlock) {
    size_t end = std::min(order.size(), i + kMaxBlock);
    blocks_.emplace_back(order.begin() + i, order.begin() + end);
  }
  changed_ = true;
}

// Sorts a table in two passes, so that only one run of keys is in memory at a time. On false file_
// is still unset and Build can go on in memory.
bool Index::BuildInFile(int64_t count, const RecordSource& record_at) {
  const size_t width = key_spec_.width;
  const size_t entry_bytes = width + 4;
  const std::string runs_path = path_ + ".runs";
  platform::Handle runs = platform::Create(runs_path);
  if (runs == platform::kNoHandle) return false;
  bool ok = true;
  QueuedWrites run_writes;
  QueuedWrites index_writes;

  // 1. Runs of kInMemoryRecords records, each sorted and written out in order.
  std::vector<uint64_t> run_begin;
  {
    std::string keys;
    std::string out;
    uint64_t offset = 0;
    for (int64_t first = 1; first <= count && ok; first += kInMemoryRecords) {
      const int64_t n = std::min<int64_t>(kInMemoryRecords, count - first + 1);
      keys.resize(static_cast<size_t>(n) * width);
      for (int64_t i = 0; i < n; ++i) {
        KeyInto(record_at(first + i), &keys[static_cast<size_t>(i) * width]);
      }
      // Each start is also the end of the run before it, and one more offset is added after the
      // loop, so n runs give n + 1 offsets.
      run_begin.push_back(offset);
      char number[4];
      for (const uint32_t position : SortedPositions(keys.data(), static_cast<size_t>(n), width)) {
        out.append(keys.data() + static_cast<size_t>(position) * width, width);
        // Positions count from 0 within the run: in a run that begins at record 1001, position 4
        // is record 1005.
        PutU32(number, static_cast<uint32_t>(first + position));
        out.append(number, 4);
        // out is not cleared here, so the loop relies on Write to leave it empty and to return the
        // number of bytes it took.
        if (out.size() >= kWriteChunk) offset += run_writes.Write(runs, out, offset);
      }
      offset += run_writes.Write(runs, out, offset);
    }
    run_begin.push_back(offset);
    // The merge reads the runs back, so their queued writes have to be finished first.
    const bool runs_written = run_writes.Settle() == 0;
    ok = ok && runs_written;
  }

  // 2. The runs merged into the index file; equal keys keep record order, as
  // each run has its records in order and runs follow each other.
  auto file_entries = std::make_unique<FileEntries>();
  platform::Handle file = ok ? platform::Create(path_) : platform::kNoHandle;
  ok = ok && file != platform::kNoHandle;
  if (ok) {
    struct Run {
      uint64_t next;  // file offset of the first entry not yet read
      uint64_t end;
      std::string buffer;
      size_t at = 0;  // in the buffer
      const char* Entry() const { return buffer.data() + at; }
    };
    // A whole number of entries, so that no entry is split between two reads. With entries of 24
    // bytes this is 10922 * 24 = 262128 bytes.
    const size_t run_read = std::max<size_t>(1, kRunReadBytes / entry_bytes) * entry_bytes;
    std::vector<Run> merging(run_begin.size() - 1);
    auto fill = [&](Run& run) {
      // At the end of the run n is 0 and the buffer stays empty, which tells the merge that the
      // run is used up. A failed read empties it too, but clears ok as well.
      const size_t n = static_cast<size_t>(std::min<uint64_t>(run_read, run.end - run.next));
      run.buffer.resize(n);
      run.at = 0;
      if (n > 0 &&
          platform::ReadAt(runs, run.buffer.data(), n, run.next) != static_cast<int64_t>(n)) {
        ok = false;
        run.buffer.clear();
      }
      run.next += n;
    };
    // The standard heap functions put the largest element on top, so the comparison is turned
    // round to bring up the smallest.
    auto later = [&](size_t a, size_t b) {  // heap order: the smallest entry on top
      const int c = std::memcmp(merging[a].Entry(), merging[b].Entry(), width);
      if (c != 0) return c > 0;
      return GetU32(merging[a].Entry() + width) > GetU32(merging[b].Entry() + width);
    };
    std::vector<size_t> heap;
    for (size_t r = 0; r < merging.size(); ++r) {
      merging[r].next = run_begin[r];
      merging[r].end = run_begin[r + 1];
      fill(merging[r]);
      if (!merging[r].buffer.empty()) heap.push_back(r);
    }
    std::make_heap(heap.begin(), heap.end(), later);

    // The number of entries is not known yet with a unique index, so a header with 0 holds the
    // place and is written over at the end. Both headers have the same length, so the entries do
    // not move.
    std::string out = IndexHeader(key_spec_, unique_, 0);
    file_entries->first_offset = out.size();
    uint64_t offset = 0;
    std::string last_key;
    size_t written = 0;
    while (!heap.empty() && ok) {
      // pop_heap only moves the smallest run to the back of the heap. It stays there while its
      // entry is used, and is then pushed in again or dropped.
      std::pop_heap(heap.begin(), heap.end(), later);
      Run& run = merging[heap.back()];
      const char* entry = run.Entry();
      if (!unique_ || written == 0 || std::memcmp(last_key.data(), entry, width) != 0) {
        // A copy is needed, because the next fill of the run overwrites the buffer that entry
        // points into.
        if (unique_) last_key.assign(entry, width);
        // Counts the entries written, not those read, so that the samples match the positions in
        // the file even when repeated keys are left out.
        if (written % kSampleStride == 0) {
          file_entries->sample_keys.append(entry, width);
          file_entries->sample_records.push_back(GetU32(entry + width));
        }
        out.append(entry, entry_bytes);
        ++written;
        if (out.size() >= kWriteChunk) offset += index_writes.Write(file, out, offset);
      }
      run.at += entry_bytes;
      if (run.at == run.buffer.size()) fill(run);
      if (run.buffer.empty()) {
        heap.pop_back();
      } else {
        std::push_heap(heap.begin(), heap.end(), later);
      }
    }
    index_writes.Write(file, out, offset);
    std::string header = IndexHeader(key_spec_, unique_, static_cast<uint32_t>(written));
    index_writes.Write(file, header, 0);
    // Every queued write is done before either file closes.
    const bool index_written = index_writes.Settle() == 0;
    // Settle is called on its own above and not inside this condition, since a false ok would skip
    // the call and leave writes pending.
    ok = ok && index_written;
    file_entries->count = written;
  }
  platform::Close(runs);
  // The runs are only needed for the merge and are removed after success and failure alike.
  platform::Erase(runs_path);
  if (!ok) {
    if (file != platform::kNoHandle) platform::Close(file);
    return false;
  }
  file_entries->file = file;
  file_entries->path = path_;
  file_entries->width = width;
  file_entries->entry_bytes = entry_bytes;
  file_entries->record_count = count;
  file_entries->record_at = record_at;
  file_entries->sample_keys.shrink_to_fit();
  file_entries->sample_records.shrink_to_fit();
  file_ = std::move(file_entries);
  // The file now holds the keys, so their memory is given back; FileEntries keeps only the
  // samples.
  keys_ = std::string();
  blocks_.clear();
  blocks_.shrink_to_fit();
  changed_ = false;
  return true;
}

// Turns a file-held index into the in-memory form and tells whether `record` had an entry. Passing
// 0 asks for no record in particular and gives false.
bool Index::LoadEntries(int64_t record) {
  // Taking file_ away switches the other methods to the in-memory form, and the file is closed
  // when this function returns, before a later Write creates it anew.
  std::unique_ptr<FileEntries> entries = std::move(file_);
  const size_t width = key_spec_.width;
  // The keys as indexed; a record without an entry (a repeated key of a
  // unique index) has the key its bytes give.
  keys_.assign(static_cast<size_t>(entries->record_count) * width, ' ');
  std::vector<bool> has_entry(static_cast<size_t>(entries->record_count) + 1, false);
  blocks_.clear();
  for (size_t i = 0; i < entries->count; i += kMaxBlock) {
    std::vector<uint32_t> block;
    const size_t end = std::min(entries->count, i + kMaxBlock);
    for (size_t e = i; e < end; ++e) {
      const char* entry = entries->Entry(e);
      const uint32_t r = GetU32(entry + width);
      std::memcpy(keys_.data() + static_cast<size_t>(r - 1) * width, entry, width);
      has_entry[r] = true;
      block.push_back(r);
    }
    blocks_.push_back(std::move(block));
  }
  for (int64_t r = 1; r <= entries->record_count; ++r) {
    if (!has_entry[r]) StoreKey(r, entries->record_at(r));
  }
  cached_record_ = 0;
  return record >= 1 && record <= entries->record_count && has_entry[record];
}

// The key goes at the end of keys_, so `record` has to be the number right after the last one. The
// entries are loaded first because they set the length of keys_.
void Index::Append(int64_t record, const char* bytes) {
  if (file_) LoadEntries(0);
  keys_.append(KeyOf(bytes));
  Insert(static_cast<uint32_t>(record));
}

void Index::Update(int64_t record, const char* bytes) {
  std::string key = KeyOf(bytes);
  if (file_) {
    // An unchanged key leaves the index in its file.
    bool exact = false;
    // Makes PositionOf search with the new key instead of taking the entry of the last move.
    file_->cached_entry = file_->count;
    const size_t p = file_->PositionOf(
        record, [&] { return key; }, &exact);
    // An exact match of the record is not enough: if record 7 goes from "C" to "B" and no entry
    // lies between, the search for ("B", 7) still stops at the old entry ("C", 7). Comparing the
    // key tells the two apart.
    if (exact && std::memcmp(file_->Entry(p), key.data(), key_spec_.width) == 0) return;
    if (!LoadEntries(record)) {
      // Without an entry the record only may gain one.
      std::memcpy(keys_.data() + static_cast<size_t>(record - 1) * key_spec_.width, key.data(),
                  key_spec_.width);
      Insert(static_cast<uint32_t>(record));
      return;
    }
  }
  char* stored = keys_.data() + static_cast<size_t>(record - 1) * key_spec_.width;
  if (std::memcmp(stored, key.data(), key_spec_.width) == 0) return;
  // The order matters: Remove finds the entry through the old key in keys_, and Insert finds the
  // new place through the new one.
  Remove(static_cast<uint32_t>(record));
  std::memcpy(stored, key.data(), key_spec_.width);
  Insert(static_cast<uint32_t>(record));
}

// Finds the block first, by its last element, and then the place inside it. When `less` holds for
// every entry, the result is the position after the last block, which also covers an index with no
// blocks.
Index::Position Index::LowerBound(const std::function<bool(uint32_t)>& less) const {
  size_t lo = 0;
  size_t hi = blocks_.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (less(blocks_[mid].back())) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == blocks_.size()) return {lo, 0};
  const std::vector<uint32_t>& block = blocks_[lo];
  size_t offset = std::partition_point(block.begin(), block.end(), less) - block.begin();
  return {lo, offset};
}

Index::Position Index::PositionOf(int64_t record, bool* exact) const {
  // The remembered position is used only if it still names this record; otherwise the record is
  // looked up by its key, then by its number.
  if (cached_record_ == record && !AtEnd(cached_) &&
      cached_.offset < blocks_[cached_.block].size() && RecordAtPosition(cached_) == record) {
    *exact = true;
    return cached_;
  }
  const char* key = KeyAt(static_cast<uint32_t>(record));
  const size_t width = key_spec_.width;
  Position p = LowerBound([&](uint32_t e) {
    int c = std::memcmp(KeyAt(e), key, width);
    return c < 0 || (c == 0 && e < record);
  });
  *exact = !AtEnd(p) && RecordAtPosition(p) == record;
  return p;
}

void Index::Remember(Position p) const {
  cached_ = p;
  // 0 is no record number, so at the end nothing is remembered.
  cached_record_ = AtEnd(p) ? 0 : RecordAtPosition(p);
}

void Index::Insert(uint32_t record) {
  // An insertion can shift the offsets in a block and the blocks themselves, so the remembered
  // position no longer holds.
  cached_record_ = 0;
  const char* key = KeyAt(record);
  const size_t width = key_spec_.width;
  if (unique_) {
    Position p = LowerBound([&](uint32_t e) { return std::memcmp(KeyAt(e), key, width) < 0; });
    // The record gets no entry, but its key stays in keys_, where a later Update compares against
    // it.
    if (!AtEnd(p) && std::memcmp(KeyAt(RecordAtPosition(p)), key, width) == 0) return;
  }
  changed_ = true;
  if (blocks_.empty()) {
    blocks_.push_back({record});
    return;
  }
  Position p = LowerBound([&](uint32_t e) {
    int c = std::memcmp(KeyAt(e), key, width);
    return c < 0 || (c == 0 && e < record);
  });
  // A record that sorts after all others goes to the end of the last block, since LowerBound gives
  // a block that does not exist.
  if (AtEnd(p)) p = {blocks_.size() - 1, blocks_.back().size()};
  std::vector<uint32_t>& block = blocks_[p.block];
  block.insert(block.begin() + p.offset, record);
  // A block over the limit is cut in two and the upper half becomes the next block: 5 entries
  // leave 2 below and 3 above. `block` must not be used after blocks_ has grown, as the insertion
  // can move the vectors.
  if (block.size() > kMaxBlock) {
    std::vector<uint32_t> upper(block.begin() + block.size() / 2, block.end());
    block.resize(block.size() / 2);
    blocks_.insert(blocks_.begin() + p.block + 1, std::move(upper));
  }
}

void Index::Remove(uint32_t record) {
  bool exact = false;
  Position p = PositionOf(record, &exact);
  // Cleared only now, because PositionOf above may still use the remembered position.
  cached_record_ = 0;
  if (!exact) return;
  changed_ = true;
  std::vector<uint32_t>& block = blocks_[p.block];
  block.erase(block.begin() + p.offset);
  // An empty block would break LowerBound, which reads the last element of each block it looks at.
  if (block.empty()) blocks_.erase(blocks_.begin() + p.block);
}

int64_t Index::First() const {
  if (file_) {
    if (file_->count == 0) return 0;
    file_->cached_entry = 0;
    return file_->RecordOf(0);
  }
  if (blocks_.empty()) return 0;
  Remember({0, 0});
  return blocks_[0][0];
}

int64_t Index::Last() const {
  if (file_) {
    if (file_->count == 0) return 0;
    file_->cached_entry = file_->count - 1;
    return file_->RecordOf(file_->count - 1);
  }
  if (blocks_.empty()) return 0;
  Remember({blocks_.size() - 1, blocks_.back().size() - 1});
  return blocks_.back().back();
}

int64_t Index::Next(int64_t record) const {
  if (file_) {
    bool exact = false;
    size_t p = file_->PositionOf(
        record, [&] { return KeyOf(file_->record_at(record)); }, &exact);
    // Without an entry of its own the record's place is already that of the following entry, so
    // only an exact match moves on.
    if (exact) ++p;
    file_->cached_entry = p;
    return p < file_->count ? file_->RecordOf(p) : 0;
  }
  bool exact = false;
  Position p = PositionOf(record, &exact);
  if (exact) {
    // After the last entry of the last block this gives the position past all blocks, for which 0
    // is returned.
    if (++p.offset == blocks_[p.block].size()) p = {p.block + 1, 0};
  }
  Remember(p);
  return AtEnd(p) ? 0 : RecordAtPosition(p);
}

int64_t Index::Previous(int64_t record) const {
  if (file_) {
    bool exact = false;
    size_t p = file_->PositionOf(
        record, [&] { return KeyOf(file_->record_at(record)); }, &exact);
    // Stepping back by one is right with or without an exact match, as all entries before p sort
    // before the record.
    if (p == 0) return 0;
    file_->cached_entry = --p;
    return file_->RecordOf(p);
  }
  bool exact = false;
  Position p = PositionOf(record, &exact);
  if (p.block == 0 && p.offset == 0) return 0;
  if (p.offset > 0) {
    --p.offset;
  } else {
    // From the position past the end this leads to the last entry of the last block.
    --p.block;
    p.offset = blocks_[p.block].size() - 1;
  }
  Remember(p);
  return RecordAtPosition(p);
}

// Returns the first record whose key begins with the search bytes, or 0, in which case the
// remembered position stays as it was. The text is compared in the letter case given, so for an
// upper() key the caller must pass capitals.
int64_t Index::Seek(std::string_view key) const {
  std::string search;
  if (key_spec_.type == 'N') {
    search = NumericKey(TextToNumber(key), key_spec_.width, key_spec_.decimals);
  } else {
    // A text longer than the key is sought as its column would store it.
    const size_t width = static_cast<size_t>(key_spec_.width);
    search = std::string(CutText(key, width));
    if (key.size() > width) search.resize(width, ' ');
  }
  // A text shorter than the key matches as a prefix: with a key width of 10, "AB" finds "ABBA".
  // With n at 0 every comparison is equal and the first entry is found.
  const size_t n = search.size();
  if (file_) {
    const size_t p = file_->LowerBound([&](const char* entry_key, uint32_t) {
      return std::memcmp(entry_key, search.data(), n) < 0;
    });
    if (p == file_->count || std::memcmp(file_->Entry(p), search.data(), n) != 0) return 0;
    file_->cached_entry = p;
    return file_->RecordOf(p);
  }
  Position p = LowerBound([&](uint32_t e) { return std::memcmp(KeyAt(e), search.data(), n) < 0; });
  if (AtEnd(p) || std::memcmp(KeyAt(RecordAtPosition(p)), search.data(), n) != 0) return 0;
  Remember(p);
  return RecordAtPosition(p);
}

bool Index::Write(int* os_error) {
  // LoadEntries clears file_ before any entry changes, so while file_ is set the file is up to
  // date.
  if (file_) return true;  // the file holds the entries already
  platform::Handle file = platform::Create(path_);
  if (file == platform::kNoHandle) {
    *os_error = platform::LastError();
    return false;
  }
  size_t entries = 0;
  // The header comes first in the file, so the entries are counted before any of them is written.
  for (const auto& block : blocks_) entries += block.size();
  std::string buffer = IndexHeader(key_spec_, unique_, static_cast<uint32_t>(entries));

  QueuedWrites writes;
  uint64_t offset = 0;
  auto flush = [&]() { offset += writes.Write(file, buffer, offset); };
  char number[4];
  for (const auto& block : blocks_) {
    for (uint32_t record : block) {
      buffer.append(KeyAt(record), key_spec_.width);
      PutU32(number, record);
      buffer.append(number, 4);
      if (buffer.size() >= kWriteChunk) flush();
    }
  }
  flush();
  // Waits for the queued writes, which still use the handle, so it comes before Close. On failure
  // changed_ is not cleared.
  const int failure = writes.Settle();
  platform::Close(file);
  if (failure != 0) {
    *os_error = failure;
    return false;
  }
  changed_ = false;
  return true;
}

// Always gives the in-memory form. A null result with *os_error set means the file could not be
// opened; with *os_error 0 the file was opened, but its header or key does not fit this table.
std::unique_ptr<Index> Index::Read(const std::string& path, const std::vector<ColumnSpec>& columns,
                                   const std::vector<int>& offsets, int64_t record_count,
                                   const RecordSource& record_at, int* os_error) {
  platform::Handle file = platform::OpenRead(path);
  if (file == platform::kNoHandle) {
    *os_error = platform::LastError();
    return nullptr;
  }
  *os_error = 0;
  const int64_t size = platform::Size(file);
  std::string header(kIndexHeaderBytes, '\0');
  KeySpec key_spec;
  bool ok = size >= static_cast<int64_t>(kIndexHeaderBytes) &&
            platform::ReadAt(file, header.data(), header.size(), 0) ==
                static_cast<int64_t>(header.size()) &&
            std::memcmp(header.data(), kIndexTag, sizeof(kIndexTag)) == 0 &&
            GetU16(&header[8]) == kIndexLayoutVersion;
  std::string expression;
  if (ok) {
    expression.resize(GetU16(&header[20]));
    // The expression is parsed against the present columns, and type and width must equal those in
    // the header, since entries of another width would be cut at the wrong places.
    ok = platform::ReadAt(file, expression.data(), expression.size(), kIndexHeaderBytes) ==
             static_cast<int64_t>(expression.size()) &&
         ParseKeyExpression(expression, columns, offsets, &key_spec) &&
         key_spec.type == header[10] && key_spec.width == static_cast<int>(GetU16(&header[12]));
  }
  if (!ok) {
    platform::Close(file);
    return nullptr;
  }
  auto index = std::make_unique<Index>(path, key_spec, header[11] != 0);
  const size_t width = key_spec.width;
  const size_t entry_bytes = width + 4;
  const uint32_t entries = GetU32(&header[16]);
  index->keys_.assign(static_cast<size_t>(record_count) * width, ' ');
  std::vector<bool> has_entry(static_cast<size_t>(record_count) + 1, false);
  std::vector<uint32_t> order;
  uint64_t offset = kIndexHeaderBytes + expression.size();
  std::string chunk;
  for (uint32_t done = 0; done < entries;) {
    // With entries of 24 bytes this takes up to 43690 + 1 of them at a time, so take is at least 1
    // and the loop moves on even for very wide entries.
    uint32_t take = std::min<uint32_t>(entries - done, kWriteChunk / entry_bytes + 1);
    chunk.resize(take * entry_bytes);
    if (platform::ReadAt(file, chunk.data(), chunk.size(), offset) !=
        static_cast<int64_t>(chunk.size())) {
      // The entries not read count as missing, and the loop over the records below makes them
      // again from the table.
      break;
    }
    for (uint32_t i = 0; i < take; ++i) {
      const char* entry = chunk.data() + i * entry_bytes;
      uint32_t record = GetU32(entry + width);
      // The number is used to address keys_, so one outside the table is passed over, as is a
      // record met twice.
      if (record < 1 || record > record_count || has_entry[record]) continue;
      has_entry[record] = true;
      std::memcpy(index->keys_.data() + (record - 1) * width, entry, width);
      order.push_back(record);
    }
    offset += chunk.size();
    done += take;
  }
  platform::Close(file);
  for (size_t i = 0; i < order.size(); i += kMaxBlock) {
    size_t end = std::min(order.size(), i + kMaxBlock);
    index->blocks_.emplace_back(order.begin() + i, order.begin() + end);
  }
  for (int64_t r = 1; r <= record_count; ++r) {
    if (has_entry[r]) continue;
    // The key must be in keys_ before Insert, which compares through it. This covers records added
    // since the file was written; a repeated key of a unique index is stored too, but Insert gives
    // it no entry.
    index->StoreKey(r, record_at(r));
    index->Insert(static_cast<uint32_t>(r));
  }
  return index;
}

}  // namespace wosnet
