// The index file: its header, the blocks of an index read from it, and the
// writing and reading of a whole index.
#include "dbf/index_file.h"

#include <algorithm>
#include <stdexcept>

#include "base/write_behind.h"
#include "dbf/index.h"

namespace wosnet {

namespace {

constexpr char kIndexTag[8] = {'T', 'a', 'b', 's', 't', 'o', 'r', '\0'};
constexpr int kIndexLayoutVersion = 1;

}  // namespace

// Decode reads the same fixed offsets, so the two must change together. CopyBuilt compares a
// file's header with these bytes as a whole, so equal fields have to give equal bytes.
std::string IndexFileHeader::Encode() const {
  std::string header(kIndexHeaderBytes, '\0');
  std::memcpy(header.data(), kIndexTag, sizeof(kIndexTag));
  PutU16(&header[8], kIndexLayoutVersion);
  header[10] = key_type;
  header[11] = unique ? 1 : 0;
  PutU16(&header[12], key_width);
  PutU16(&header[14], key_decimals);
  PutU32(&header[16], entries);
  PutU16(&header[20], static_cast<uint32_t>(expression.size()));
  header += expression;
  return header;
}

// The caller must supply all 22 fixed bytes, as nothing here checks their number. On false neither
// output has been touched.
bool IndexFileHeader::Decode(const char* bytes, IndexFileHeader* header,
                             size_t* expression_length) {
  if (std::memcmp(bytes, kIndexTag, sizeof(kIndexTag)) != 0 ||
      GetU16(bytes + 8) != kIndexLayoutVersion) {
    return false;
  }
  header->key_type = bytes[10];
  header->unique = bytes[11] != 0;
  header->key_width = static_cast<int>(GetU16(bytes + 12));
  header->key_decimals = static_cast<int>(GetU16(bytes + 14));
  header->entries = GetU32(bytes + 16);
  header->expression.clear();
  *expression_length = GetU16(bytes + 20);
  return true;
}

void IndexFileEntries::ReadBlocks(size_t block) const {
  Slot& slot = slots[block % slots.size()];
  // A walk in index order reads the blocks after this one with the same
  // call, up to the first one already cached.
  const size_t blocks = (count + stride - 1) / stride;
  size_t run = 1;
  // last_block_read starts at -2, so a first read of block 0 is not taken for a walk and brings in
  // one block.
  if (static_cast<int64_t>(block) == last_block_read + 1) {
    // A run is at most 64 blocks and there are 1024 slots, so no two blocks of a run share a slot.
    while (run < kReadAheadBlocks && block + run < blocks &&
           slots[(block + run) % slots.size()].block != static_cast<int64_t>(block + run)) {
      ++run;
    }
  }
  const size_t first = block * stride;
  // The index's last block may be short. With 100 entries, a stride of 32 and a run of blocks 2
  // and 3, this takes entries 64 to 99: 36 entries, split below into 32 and 4.
  const size_t n = (std::min(first + run * stride, count) - first) * entry_bytes;
  read_buffer.resize(n);
  if (platform::ReadAt(file.get(), read_buffer.data(), n, first_offset + first * entry_bytes) !=
      static_cast<int64_t>(n)) {
    // Marked empty so that a later Entry call reads again. The other slots change only after a
    // full read.
    slot.block = -1;
    throw std::runtime_error("index file " + path + " cannot be read");
  }
  const size_t block_bytes = stride * entry_bytes;
  for (size_t b = 0; b < run; ++b) {
    Slot& target = slots[(block + b) % slots.size()];
    target.bytes.assign(read_buffer, b * block_bytes, std::min(block_bytes, n - b * block_bytes));
    target.block = static_cast<int64_t>(block + b);
  }
  // The end of the run, not the block asked for, so the next miss of a walk continues it: block 0
  // is read alone, then 1 to 64, then 65 to 128.
  last_block_read = static_cast<int64_t>(block + run - 1);
}

// BuildInFile and BuildInOrder write this header twice, first with 0 entries and then with the
// real count. The count has a fixed width, so the second header covers the first exactly.
std::string Index::HeaderOf(const KeySpec& key_spec, bool unique, uint32_t entries) {
  IndexFileHeader header;
  header.key_type = key_spec.type;
  header.unique = unique;
  header.key_width = key_spec.width;
  header.key_decimals = key_spec.decimals;
  header.entries = entries;
  header.expression = key_spec.expression;
  return header.Encode();
}

bool Index::Write(int* os_error) {
  if (file_) return true;  // the file holds the entries already
  platform::File file(platform::Create(path_));
  if (!file.is_open()) {
    *os_error = platform::LastError();
    return false;
  }
  size_t entries = 0;
  // The header goes out first and holds the count, so the entries are totalled before any is
  // written.
  for (const auto& block : blocks_) entries += block.size();
  std::string buffer = HeaderOf(key_spec_, unique_, static_cast<uint32_t>(entries));

  QueuedWrites writes;
  uint64_t offset = 0;
  // The buffer is not cleared here: the loop below counts on Write to empty it and to return the
  // number of bytes taken.
  auto flush = [&]() { offset += writes.Write(file.get(), buffer, offset); };
  char number[4];
  for (const auto& block : blocks_) {
    for (uint32_t record : block) {
      buffer.append(KeyAt(record), key_spec_.width);
      PutU32(number, record);
      buffer.append(number, 4);
      if (buffer.size() >= kIndexWriteChunk) flush();
    }
  }
  flush();
  // Settle comes before Close because queued writes still need the handle. Close runs in either
  // case, but its error is reported only when no write failed earlier.
  int failure = writes.Settle();
  if (!file.Close() && failure == 0) failure = platform::LastError();
  if (failure != 0) {
    *os_error = failure;
    return false;
  }
  changed_ = false;
  return true;
}

// A null result with *os_error at 0 means the file opened but its header or expression was not
// accepted; otherwise *os_error says why it did not open.
std::unique_ptr<Index> Index::Read(const std::string& path, const std::vector<ColumnSpec>& columns,
                                   const std::vector<int>& offsets, int64_t record_count,
                                   const RecordSource& record_at, int* os_error) {
  platform::File file(platform::OpenRead(path));
  if (!file.is_open()) {
    *os_error = platform::LastError();
    return nullptr;
  }
  *os_error = 0;
  const int64_t size = platform::Size(file.get());
  char bytes[kIndexHeaderBytes];
  IndexFileHeader header;
  size_t expression_length = 0;
  KeySpec key_spec;
  bool ok =
      size >= static_cast<int64_t>(kIndexHeaderBytes) &&
      platform::ReadAt(file.get(), bytes, sizeof bytes, 0) == static_cast<int64_t>(sizeof bytes) &&
      IndexFileHeader::Decode(bytes, &header, &expression_length);
  std::string& expression = header.expression;
  if (ok) {
    expression.resize(expression_length);
    // The expression is parsed against the caller's columns, and the type and width it gives must
    // match the header, since the width sets where each entry starts.
    ok = platform::ReadAt(file.get(), expression.data(), expression.size(), kIndexHeaderBytes) ==
             static_cast<int64_t>(expression.size()) &&
         ParseKeyExpression(expression, columns, offsets, &key_spec) &&
         key_spec.type == header.key_type && key_spec.width == header.key_width;
  }
  if (!ok) return nullptr;
  auto index = std::make_unique<Index>(path, key_spec, header.unique);
  const size_t width = key_spec.width;
  const size_t entry_bytes = width + 4;
  const uint32_t entries = header.entries;
  index->keys_.assign(static_cast<size_t>(record_count) * width, ' ');
  // One element more than there are records, as record numbers start at 1.
  std::vector<bool> has_entry(static_cast<size_t>(record_count) + 1, false);
  std::vector<uint32_t> order;
  uint64_t offset = kIndexHeaderBytes + expression.size();
  std::string chunk;
  for (uint32_t done = 0; done < entries;) {
    // The extra entry keeps take above zero even for entries larger than a chunk. A key width of
    // 10 gives 14-byte entries, 74899 at a time.
    uint32_t take = std::min<uint32_t>(entries - done,
                                       static_cast<uint32_t>(kIndexWriteChunk / entry_bytes + 1));
    chunk.resize(take * entry_bytes);
    if (platform::ReadAt(file.get(), chunk.data(), chunk.size(), offset) !=
        static_cast<int64_t>(chunk.size())) {
      // A short read is not an error: the entries read so far stay, and the last loop supplies the
      // other records.
      break;
    }
    for (uint32_t i = 0; i < take; ++i) {
      const char* entry = chunk.data() + i * entry_bytes;
      uint32_t record = GetU32(entry + width);
      // Numbers outside the table are skipped, and of repeated entries for a record the first
      // counts.
      if (record < 1 || record > record_count || has_entry[record]) continue;
      has_entry[record] = true;
      std::memcpy(index->keys_.data() + (record - 1) * width, entry, width);
      order.push_back(record);
    }
    offset += chunk.size();
    done += take;
  }
  (void)file.Close();  // read only: nothing to lose
  for (size_t i = 0; i < order.size(); i += kMaxBlock) {
    size_t end = std::min(order.size(), i + kMaxBlock);
    index->blocks_.emplace_back(order.begin() + i, order.begin() + end);
  }
  // Records without an entry, among them those a unique index left out for a repeated key, get
  // their key from the table. It is stored first because Insert receives only the record number.
  for (int64_t r = 1; r <= record_count; ++r) {
    if (has_entry[r]) continue;
    index->StoreKey(r, record_at(r));
    index->Insert(static_cast<uint32_t>(r));
  }
  return index;
}

}  // namespace wosnet
