// Ordered lookup: building, walking, seeking and keeping current an index of
// a table, and its file. Keys are compared byte by byte over the key width;
// equal keys are ordered by record number.
#include "store/index.h"

#include <algorithm>
#include <cstring>

#include "store/platform.h"
#include "store/table.h"
#include "store/value.h"

namespace wosnet {

namespace {

constexpr char kIndexTag[8] = {'T', 'a', 'b', 's', 't', 'o', 'r', '\0'};
constexpr int kIndexLayoutVersion = 1;
constexpr size_t kIndexHeaderBytes = 22;
constexpr int kMaxKeyWidth = 256;
constexpr size_t kWriteChunk = 1 << 20;

// The numeric key: the number display with its leading spaces as '0'.
std::string NumericKey(double value, int width, int decimals) {
  std::string key = NumberDisplay(value, width, decimals);
  for (char& c : key) {
    if (c != ' ') break;
    c = '0';
  }
  return key;
}

}  // namespace

bool ParseKeyExpression(std::string_view expression, const std::vector<ColumnSpec>& columns,
                        const std::vector<int>& offsets, KeySpec* key_spec) {
  std::string text = Lower(TrimTrailing(TrimLeading(expression)));
  bool upper = false;
  if (text.size() > 7 && text.compare(0, 6, "upper(") == 0 && text.back() == ')') {
    upper = true;
    text = TrimTrailing(TrimLeading(text.substr(6, text.size() - 7)));
  }
  std::string name = StoredColumnName(text);
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name != name) continue;
    const ColumnSpec& column = columns[i];
    if (column.type == 'M') return false;
    key_spec->expression = std::string(expression);
    key_spec->column = static_cast<int>(i);
    key_spec->offset = offsets[i];
    key_spec->upper = upper;
    if (column.type == 'N' && !upper) {
      key_spec->type = 'N';
      key_spec->width = column.width;
      key_spec->decimals = column.decimals;
    } else {
      key_spec->type = 'C';
      key_spec->width = std::min(column.width, kMaxKeyWidth);
      key_spec->decimals = 0;
    }
    return true;
  }
  return false;
}

Index::Index(std::string path, KeySpec key_spec, bool unique)
    : path_(std::move(path)), key_spec_(std::move(key_spec)), unique_(unique) {}

std::string Index::KeyOf(const char* record) const {
  const char* at = record + key_spec_.offset;
  if (key_spec_.type == 'N') {
    return NumericKey(TextToNumber(std::string_view(at, key_spec_.width)), key_spec_.width,
                      key_spec_.decimals);
  }
  std::string key(at, key_spec_.width);
  return key_spec_.upper ? Upper(key) : key;
}

void Index::StoreKey(int64_t record, const char* bytes) {
  char* stored = keys_.data() + static_cast<size_t>(record - 1) * key_spec_.width;
  if (key_spec_.type == 'C' && !key_spec_.upper) {
    std::memcpy(stored, bytes + key_spec_.offset, key_spec_.width);
  } else {
    const std::string key = KeyOf(bytes);
    std::memcpy(stored, key.data(), key_spec_.width);
  }
}

void Index::Build(int64_t count, const std::function<const char*(int64_t)>& record_at) {
  const size_t width = key_spec_.width;
  keys_.assign(static_cast<size_t>(count) * width, ' ');
  for (int64_t r = 1; r <= count; ++r) StoreKey(r, record_at(r));

  // Sorted by the first sixteen key bytes read as two big-endian numbers,
  // which order as the bytes do; only entries that tie there compare the rest.
  struct Entry {
    uint64_t high;
    uint64_t low;
    uint32_t record;
  };
  const size_t prefix_bytes = std::min<size_t>(width, 16);
  std::vector<Entry> entries(static_cast<size_t>(count));
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto* key = reinterpret_cast<const unsigned char*>(KeyAt(static_cast<uint32_t>(i + 1)));
    uint64_t part[2] = {0, 0};
    for (size_t b = 0; b < 16; ++b) {
      part[b / 8] = (part[b / 8] << 8) | (b < prefix_bytes ? key[b] : 0);
    }
    entries[i] = {part[0], part[1], static_cast<uint32_t>(i + 1)};
  }
  const size_t rest = width - prefix_bytes;
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    if (rest > 0) {
      const int c = std::memcmp(KeyAt(a.record) + 16, KeyAt(b.record) + 16, rest);
      if (c != 0) return c < 0;
    }
    return a.record < b.record;
  });
  std::vector<uint32_t> order(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].record;
  entries = std::vector<Entry>();
  if (unique_) {
    auto last = std::unique(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return std::memcmp(KeyAt(a), KeyAt(b), width) == 0;
    });
    order.erase(last, order.end());
  }
  blocks_.clear();
  for (size_t i = 0; i < order.size(); i += kMaxBlock) {
    size_t end = std::min(order.size(), i + kMaxBlock);
    blocks_.emplace_back(order.begin() + i, order.begin() + end);
  }
  cached_record_ = 0;
  changed_ = true;
}

void Index::Append(int64_t record, const char* bytes) {
  keys_.append(KeyOf(bytes));
  Insert(static_cast<uint32_t>(record));
}

void Index::Update(int64_t record, const char* bytes) {
  std::string key = KeyOf(bytes);
  char* stored = keys_.data() + static_cast<size_t>(record - 1) * key_spec_.width;
  if (std::memcmp(stored, key.data(), key_spec_.width) == 0) return;
  Remove(static_cast<uint32_t>(record));
  std::memcpy(stored, key.data(), key_spec_.width);
  Insert(static_cast<uint32_t>(record));
}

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
  cached_record_ = AtEnd(p) ? 0 : RecordAtPosition(p);
}

void Index::Insert(uint32_t record) {
  cached_record_ = 0;
  const char* key = KeyAt(record);
  const size_t width = key_spec_.width;
  if (unique_) {
    Position p = LowerBound([&](uint32_t e) { return std::memcmp(KeyAt(e), key, width) < 0; });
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
  if (AtEnd(p)) p = {blocks_.size() - 1, blocks_.back().size()};
  std::vector<uint32_t>& block = blocks_[p.block];
  block.insert(block.begin() + p.offset, record);
  if (block.size() > kMaxBlock) {
    std::vector<uint32_t> upper(block.begin() + block.size() / 2, block.end());
    block.resize(block.size() / 2);
    blocks_.insert(blocks_.begin() + p.block + 1, std::move(upper));
  }
}

void Index::Remove(uint32_t record) {
  bool exact = false;
  Position p = PositionOf(record, &exact);
  cached_record_ = 0;
  if (!exact) return;
  changed_ = true;
  std::vector<uint32_t>& block = blocks_[p.block];
  block.erase(block.begin() + p.offset);
  if (block.empty()) blocks_.erase(blocks_.begin() + p.block);
}

int64_t Index::First() const {
  if (blocks_.empty()) return 0;
  Remember({0, 0});
  return blocks_[0][0];
}

int64_t Index::Last() const {
  if (blocks_.empty()) return 0;
  Remember({blocks_.size() - 1, blocks_.back().size() - 1});
  return blocks_.back().back();
}

int64_t Index::Next(int64_t record) const {
  bool exact = false;
  Position p = PositionOf(record, &exact);
  if (exact) {
    if (++p.offset == blocks_[p.block].size()) p = {p.block + 1, 0};
  }
  Remember(p);
  return AtEnd(p) ? 0 : RecordAtPosition(p);
}

int64_t Index::Previous(int64_t record) const {
  bool exact = false;
  Position p = PositionOf(record, &exact);
  if (p.block == 0 && p.offset == 0) return 0;
  if (p.offset > 0) {
    --p.offset;
  } else {
    --p.block;
    p.offset = blocks_[p.block].size() - 1;
  }
  Remember(p);
  return RecordAtPosition(p);
}

int64_t Index::Seek(std::string_view key) const {
  std::string search;
  if (key_spec_.type == 'N') {
    search = NumericKey(TextToNumber(key), key_spec_.width, key_spec_.decimals);
  } else {
    search = std::string(key.substr(0, key_spec_.width));
  }
  const size_t n = search.size();
  Position p = LowerBound([&](uint32_t e) { return std::memcmp(KeyAt(e), search.data(), n) < 0; });
  if (AtEnd(p) || std::memcmp(KeyAt(RecordAtPosition(p)), search.data(), n) != 0) return 0;
  Remember(p);
  return RecordAtPosition(p);
}

bool Index::Write(int* os_error) {
  platform::Handle file = platform::Create(path_);
  if (file == platform::kNoHandle) {
    *os_error = platform::LastError();
    return false;
  }
  size_t entries = 0;
  for (const auto& block : blocks_) entries += block.size();

  std::string buffer(kIndexHeaderBytes, '\0');
  std::memcpy(buffer.data(), kIndexTag, sizeof(kIndexTag));
  PutU16(&buffer[8], kIndexLayoutVersion);
  buffer[10] = key_spec_.type;
  buffer[11] = unique_ ? 1 : 0;
  PutU16(&buffer[12], key_spec_.width);
  PutU16(&buffer[14], key_spec_.decimals);
  PutU32(&buffer[16], static_cast<uint32_t>(entries));
  PutU16(&buffer[20], static_cast<uint32_t>(key_spec_.expression.size()));
  buffer += key_spec_.expression;

  bool ok = true;
  uint64_t offset = 0;
  auto flush = [&]() {
    if (ok && platform::WriteAt(file, buffer.data(), buffer.size(), offset) !=
                  static_cast<int64_t>(buffer.size())) {
      ok = false;
      *os_error = platform::LastError();
    }
    offset += buffer.size();
    buffer.clear();
  };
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
  platform::Close(file);
  if (ok) changed_ = false;
  return ok;
}

std::unique_ptr<Index> Index::Read(const std::string& path, const std::vector<ColumnSpec>& columns,
                                   const std::vector<int>& offsets, int64_t record_count,
                                   const std::function<const char*(int64_t)>& record_at,
                                   int* os_error) {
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
    uint32_t take = std::min<uint32_t>(entries - done, kWriteChunk / entry_bytes + 1);
    chunk.resize(take * entry_bytes);
    if (platform::ReadAt(file, chunk.data(), chunk.size(), offset) !=
        static_cast<int64_t>(chunk.size())) {
      break;
    }
    for (uint32_t i = 0; i < take; ++i) {
      const char* entry = chunk.data() + i * entry_bytes;
      uint32_t record = GetU32(entry + width);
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
    index->StoreKey(r, record_at(r));
    index->Insert(static_cast<uint32_t>(r));
  }
  return index;
}

}  // namespace wosnet
