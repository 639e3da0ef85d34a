// Ordered lookup: building, walking, seeking and keeping current an index of
// a table, and its file. Keys are compared byte by byte over the key width;
// equal keys are ordered by record number.
#include "dbf/index.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/value.h"
#include "dbf/format.h"
#include "dbf/index_file.h"
#include "dbf/key_sort.h"

namespace wosnet {

namespace {

constexpr int kMaxKeyWidth = 256;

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
  // "upper()" is exactly 7 characters and fails the size test. For "upper(au)", 9 characters long,
  // the substring starts at 6 and takes 2, giving "au".
  if (text.size() > 7 && text.compare(0, 6, "upper(") == 0 && text.back() == ')') {
    upper = true;
    text = TrimTrailing(TrimLeading(text.substr(6, text.size() - 7)));
  }
  // The name is brought to its stored form, so a longer one matches on its first 10 characters.
  // The columns must carry stored names too.
  std::string name = StoredColumnName(text);
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name != name) continue;
    const ColumnSpec& column = columns[i];
    if (column.type == 'M') return false;
    key_spec->expression = std::string(expression);
    key_spec->column = static_cast<int>(i);
    key_spec->offset = offsets[i];
    key_spec->upper = upper;
    // A numeric column under upper() is indexed by its raw text as a character key. Only character
    // keys are cut to 256 bytes; a numeric key keeps the column's width.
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

// Defined here, where IndexFileEntries is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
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

// Gives the same bytes as KeyOf, but writes a character key straight into place without making a
// string.
void Index::KeyInto(const char* record, char* key) const {
  if (key_spec_.type == 'N') {
    const std::string numeric = KeyOf(record);
    std::memcpy(key, numeric.data(), key_spec_.width);
    return;
  }
  std::memcpy(key, record + key_spec_.offset, key_spec_.width);
  if (key_spec_.upper) UpperInPlace(key, key_spec_.width);
}

void Index::StoreKey(int64_t record, const char* bytes) {
  // Records count from 1: with a key width of 10, record 3 is stored at byte 20. keys_ must
  // already reach that far.
  KeyInto(bytes, keys_.data() + static_cast<size_t>(record - 1) * key_spec_.width);
}

void Index::Build(int64_t count, const RecordSource& record_at) {
  file_.reset();
  cached_record_ = 0;
  // When the build in the file fails, the build goes on in memory below.
  if (count > file_build_limits().in_memory_records && BuildInFile(count, record_at)) return;

  const size_t width = key_spec_.width;
  // Every record gets a key here, even one that a unique index leaves out, because PositionOf and
  // Update look up the stored key of any record.
  keys_.assign(static_cast<size_t>(count) * width, ' ');
  for (int64_t r = 1; r <= count; ++r) StoreKey(r, record_at(r));
  std::vector<uint32_t> order = SortedPositions(keys_.data(), static_cast<size_t>(count), width);
  for (uint32_t& position : order) ++position;  // record numbers
  if (unique_) {
    // std::unique keeps the first of each run of equal keys, which is the lowest record number, as
    // equal keys are sorted by record.
    auto last = std::unique(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return std::memcmp(KeyAt(a), KeyAt(b), width) == 0;
    });
    order.erase(last, order.end());
  }
  blocks_.clear();
  // 2500 entries make blocks of 1024, 1024 and 452. No entries make no blocks, so a block is never
  // empty.
  for (size_t i = 0; i < order.size(); i += kMaxBlock) {
    size_t end = std::min(order.size(), i + kMaxBlock);
    blocks_.emplace_back(order.begin() + i, order.begin() + end);
  }
  changed_ = true;
}

void Index::Append(int64_t record, const char* bytes) {
  // The entries must be in memory before the new key is added, since the key's place in keys_
  // follows from the record number. Records therefore have to be appended in order, without gaps.
  if (file_) LoadEntries(0);
  keys_.append(KeyOf(bytes));
  Insert(static_cast<uint32_t>(record));
}

void Index::Update(int64_t record, const char* bytes) {
  std::string key = KeyOf(bytes);
  if (file_) {
    // An unchanged key leaves the index in its file.
    bool exact = false;
    // The count is one past the last entry, so no entry remembered from an earlier walk stands in
    // for the search by the new key.
    file_->cached_entry = file_->count;
    const size_t p = file_->PositionOf(
        record, [&] { return key; }, &exact);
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
  // The entry is removed while keys_ still holds the old key, because the search finds it by that
  // key. Overwriting first would leave the entry out of order and the search could miss it.
  Remove(static_cast<uint32_t>(record));
  std::memcpy(stored, key.data(), key_spec_.width);
  Insert(static_cast<uint32_t>(record));
}

template <typename Less>
Index::Position Index::LowerBound(const Less& less) const {
  size_t lo = 0;
  size_t hi = blocks_.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    // Only the last entry of each block is compared: if `less` holds for it, it holds for the
    // whole block. The answer then lies in the first block whose last entry fails the test, and is
    // found by a second search inside it.
    if (less(blocks_[mid].back())) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // Also the result for an index without entries; AtEnd recognises it by the block number.
  if (lo == blocks_.size()) return {lo, 0};
  const std::vector<uint32_t>& block = blocks_[lo];
  size_t offset = std::partition_point(block.begin(), block.end(), less) - block.begin();
  return {lo, offset};
}

Index::Position Index::PositionOf(int64_t record, bool* exact) const {
  // Walking on from the last result skips the search. A cached record of 0 means nothing is
  // remembered.
  if (cached_record_ == record && !AtEnd(cached_) &&
      cached_.offset < blocks_[cached_.block].size() && RecordAtPosition(cached_) == record) {
    *exact = true;
    return cached_;
  }
  const char* key = KeyAt(static_cast<uint32_t>(record));
  const size_t width = key_spec_.width;
  // Ties on the key are settled by record number, the order the entries are kept in. A record
  // without an entry gets the place where it would stand, and `exact` is false.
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

// The record's key must be in keys_ before this call, as its place is found by that key.
void Index::Insert(uint32_t record) {
  cached_record_ = 0;
  const char* key = KeyAt(record);
  const size_t width = key_spec_.width;
  if (unique_) {
    Position p = LowerBound([&](uint32_t e) { return std::memcmp(KeyAt(e), key, width) < 0; });
    // In a unique index the entry already there stays, and the new record gets none.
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
  // A record after all others goes to the end of the last block, as LowerBound gives no block for
  // it.
  if (AtEnd(p)) p = {blocks_.size() - 1, blocks_.back().size()};
  std::vector<uint32_t>& block = blocks_[p.block];
  block.insert(block.begin() + p.offset, record);
  // A block that reaches 1025 entries is split into 512 and 513, which bounds the cost of moving
  // entries on later inserts.
  if (block.size() > kMaxBlock) {
    std::vector<uint32_t> upper(block.begin() + block.size() / 2, block.end());
    block.resize(block.size() / 2);
    blocks_.insert(blocks_.begin() + p.block + 1, std::move(upper));
  }
}

void Index::Remove(uint32_t record) {
  bool exact = false;
  Position p = PositionOf(record, &exact);
  // Cleared after the lookup, which may use the cached position, and before the erase, which
  // shifts the entries behind it.
  cached_record_ = 0;
  if (!exact) return;
  changed_ = true;
  std::vector<uint32_t>& block = blocks_[p.block];
  block.erase(block.begin() + p.offset);
  // LowerBound reads the last entry of a block, so an empty one must not stay.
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
    // Without an entry of its own, as for a duplicate key in a unique index, the record's place
    // already holds the next entry, so there is no step.
    if (exact) ++p;
    file_->cached_entry = p;
    return p < file_->count ? file_->RecordOf(p) : 0;
  }
  bool exact = false;
  Position p = PositionOf(record, &exact);
  if (exact) {
    // After the last entry of a block comes the first of the next; after the last block this
    // position is the end, and the result is 0.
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
    // The place found is that of the record or of the first entry after it, so one step back is
    // right in both cases.
    if (p == 0) return 0;
    file_->cached_entry = --p;
    return file_->RecordOf(p);
  }
  bool exact = false;
  Position p = PositionOf(record, &exact);
  // Also covers an index without entries. From the end position, the step below goes to the last
  // entry of the last block.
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
    // A text longer than the key is sought as its column would store it.
    const size_t width = static_cast<size_t>(key_spec_.width);
    // A shorter text is left unpadded and so matches as a prefix. An empty one compares zero bytes
    // and finds the first entry.
    search = std::string(CutText(key, width));
    if (key.size() > width) search.resize(width, ' ');
  }
  const size_t n = search.size();
  if (file_) {
    // The comparison covers only the first n bytes, so the search stops at the first entry not
    // below the prefix. Whether that entry really begins with it is tested afterwards.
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

}  // namespace wosnet
