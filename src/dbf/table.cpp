// dBASE III tables: opening a table, reading and writing records and memos,
// pack, moves in record or index order, the indexes kept current, and the
// close. The page cache and the append buffer are in table_pages.cpp.
#include "dbf/table.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "base/value.h"
#include "dbf/index.h"
#include "dbf/table_check.h"

namespace wosnet {

namespace {

constexpr int64_t kPageBytes = 8 * 1024;  // records per page: this over the record length

}  // namespace

// Reads the header, then the column descriptors, has LayoutDamage judge the shape, and only then
// sets up paging and the memo file. A nullptr with *os_error still 0 means damage, not a failed
// open. *failed_path names the table from the start and changes only when the memo file is what
// failed.
std::unique_ptr<Table> Table::Open(const std::string& path, int* os_error, std::string* failed_path,
                                   std::string* damage, FileUse use) {
  *os_error = 0;
  *failed_path = path;
  if (damage != nullptr) damage->clear();
  platform::Handle file =
      use == FileUse::kExclusive ? platform::OpenReadWrite(path) : platform::OpenRead(path);
  if (file == platform::kNoHandle) {
    *os_error = platform::LastError();
    return nullptr;
  }
  auto table = std::unique_ptr<Table>(new Table());
  table->path_ = path;
  table->file_ = platform::File(file);
  if (use == FileUse::kExclusive) table->writes_.ReserveAhead();
  TableFileShape shape;
  shape.file_size = platform::Size(file);
  shape.columns = &table->columns_;
  table->header_.assign(kDbfHeaderBytes, '\0');
  std::string descriptors;
  // A file too short for a header skips this block; the shape then keeps its defaults and goes to
  // LayoutDamage like any other.
  if (shape.file_size > kDbfHeaderBytes &&
      platform::ReadAt(file, table->header_.data(), kDbfHeaderBytes, 0) == kDbfHeaderBytes) {
    const DbfHeader header = DbfHeader::Decode(table->header_.data());
    table->header_length_ = header.header_length;
    table->record_length_ = header.record_length;
    shape.header_length = header.header_length;
    shape.record_length = header.record_length;
    shape.stored_count = header.record_count;
    // One descriptor's room more, to tell a header length that falls short.
    descriptors.assign(std::max(table->header_length_, 0), '\0');
    const int64_t read =
        platform::ReadAt(file, descriptors.data(), descriptors.size(), kDbfHeaderBytes);
    // Cut to what was really read, so the loop below never takes the zero filling for descriptors;
    // a failed read leaves nothing.
    descriptors.resize(static_cast<size_t>(std::max<int64_t>(read, 0)));
  }
  // Byte 0 of a record is the deletion mark, so the first column starts at 1. Columns of widths 10
  // and 5 get offsets 1 and 11, and a third would get 16.
  int offset = 1;
  bool memo = false;
  for (size_t at = 0; at < descriptors.size(); at += kDbfDescriptorBytes) {
    const char* d = descriptors.data() + at;
    if (d[0] == kDbfEndOfHeader) {
      shape.descriptors_end = kDbfHeaderBytes + static_cast<int>(at);
      const size_t header_end = static_cast<size_t>(table->header_length_ - kDbfHeaderBytes);
      if (at + 1 < header_end) {
        // The bytes between the end mark and the declared header length, handed over for the
        // layout check.
        shape.header_rest = std::string_view(descriptors).substr(at + 1, header_end - at - 1);
      }
      break;
    }
    if (at + kDbfDescriptorBytes > descriptors.size()) break;
    const ColumnSpec column = DecodeDescriptor(d);
    memo = memo || column.type == 'M';
    table->columns_.push_back(column);
    table->offsets_.push_back(offset);
    offset += column.width;
  }
  // Judged before record_length_ is used as a divisor and before the memo file is opened.
  if (std::string wrong = LayoutDamage(shape); !wrong.empty()) {
    if (damage != nullptr) *damage = std::move(wrong);
    return nullptr;  // the handle closes with the table
  }
  const int64_t size = shape.file_size;
  // The count comes from the file's size, not from the header's stored count, and a part record at
  // the end is dropped: 1330 bytes with a 129-byte header and 100-byte records give 1201 / 100 =
  // 12.
  table->record_count_ =
      size > table->header_length_ ? (size - table->header_length_) / table->record_length_ : 0;
  table->file_records_ = table->record_count_;
  // Records of 100 bytes go 81 to a page; a record longer than the page size still gets a page of
  // its own.
  table->records_per_page_ = std::max<int64_t>(1, kPageBytes / table->record_length_);
  table->pages_.resize(kPageSlots);
  table->blank_record_.assign(table->record_length_, ' ');
  table->key_column_.assign(table->columns_.size(), false);
  if (memo) {
    std::string memo_path = WithExtension(path, ".dbt");
    table->memo_ = MemoFile::Open(memo_path, os_error, use);
    if (table->memo_ == nullptr) {
      *failed_path = memo_path;
      return nullptr;
    }
  }
  // In an empty table record 1 is already past the end, so Eof holds at once.
  table->recno_ = 1;
  return table;
}

Table::~Table() { Close(); }

// The order matters: SyncIndexes reads the changed record and updates index entries, so it comes
// before the indexes are written and dropped, and the table's handle closes last, after its queued
// writes are finished. Failures do not stop the later steps; the first is kept by NoteWriteError.
// A second call, such as the destructor's, finds the file closed and returns.
void Table::Close() {
  if (!file_.is_open()) return;
  SyncIndexes();
  FlushRecords();
  if (count_changed_) RewriteHeader();
  for (auto& index : indexes_) {
    int os_error = 0;
    if (index->changed() && !index->Write(&os_error)) NoteWriteError(index->path(), os_error);
  }
  indexes_.clear();
  if (memo_) {
    memo_->Close();
    if (memo_->failed()) NoteWriteError(memo_->path(), memo_->error());
  }
  if (const int os_error = writes_.Finish(); os_error != 0) NoteWriteError(path_, os_error);
  if (!file_.Close()) NoteWriteError(path_, platform::LastError());
}

void Table::SettleWrites() const {
  if (const int os_error = writes_.Settle(); os_error != 0) NoteWriteError(path_, os_error);
}

void Table::NoteWriteError(const std::string& path, int os_error) const {
  // The path doubles as the flag that a failure is already held, so later ones cannot replace it.
  if (!write_failed_path_.empty()) return;
  write_failed_path_ = path;
  write_error_ = os_error;
}

int Table::FieldIndex(std::string_view name) const {
  char stored[kColumnNameBytes];
  // The name is brought to its stored form once and compared exactly; `wanted` may point into
  // `stored`, so it must not outlive this call. With duplicate names the first column wins.
  const std::string_view wanted = StoredColumnNameInto(name, stored);
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].name == wanted) return static_cast<int>(i);
  }
  return -1;
}

// --- position -----------------------------------------------------------------

void Table::GoTop() {
  SyncIndexes();
  found_ = false;
  if (HasIndex()) {
    int64_t first = indexes_[0]->First();
    // An index answers 0 when it has no entry; that becomes record_count_ + 1, the one position
    // that the moves use for the end of the table.
    recno_ = first != 0 ? first : record_count_ + 1;
  } else {
    recno_ = 1;
  }
}

void Table::GoBottom() {
  SyncIndexes();
  found_ = false;
  int64_t last = HasIndex() ? indexes_[0]->Last() : record_count_;
  recno_ = last != 0 ? last : record_count_ + 1;
}

// Moves one step at a time, by index entry or by record number, and stops at either end. With ten
// records and no index, 5 on from record 9 stops at 11, the end; 2 back from there reaches 9; 5
// back from record 2 stays at 1. Pending key changes are synced first because Next and Previous
// look the current record up in the index.
void Table::SkipBy(int64_t n) {
  SyncIndexes();
  found_ = false;
  for (; n > 0 && !Eof(); --n) {
    if (HasIndex()) {
      int64_t next = indexes_[0]->Next(recno_);
      recno_ = next != 0 ? next : record_count_ + 1;
    } else {
      ++recno_;
    }
  }
  for (; n < 0; ++n) {
    int64_t previous;
    if (Eof()) {
      // Going back from the end counts the last record as the first step.
      previous = HasIndex() ? indexes_[0]->Last() : record_count_;
    } else {
      previous = HasIndex() ? indexes_[0]->Previous(recno_) : recno_ - 1;
    }
    if (previous < 1) break;  // at the first record: stays there
    recno_ = previous;
  }
}

void Table::Goto(int64_t record) {
  SyncIndexes();
  found_ = false;
  // Goes by record number even when an index is open; a number out of range means the end of the
  // table.
  recno_ = record >= 1 && record <= record_count_ ? record : record_count_ + 1;
}

// --- records ------------------------------------------------------------------

std::string_view Table::RecordBytes() const {
  return std::string_view(RecordAt(recno_), record_length_);
}

std::string Table::ReadColumnText(int column) const {
  std::string_view raw = RawColumn(column);
  if (columns_[column].type == 'M') return ReadMemo(raw);
  return std::string(raw);
}

void Table::WriteText(int column, std::string_view text) {
  if (Eof()) return;
  const ColumnSpec& column_spec = columns_[column];
  if (column_spec.type == 'M') {
    // The column keeps only the block number, right-aligned: block 37 in a column ten wide is
    // eight spaces and "37". An empty text stores no memo and leaves the column all spaces, which
    // ReadMemo turns back into an empty text. The memo is appended before the record is fetched
    // for writing.
    std::string stored = WriteMemo(text);
    if (stored.size() < static_cast<size_t>(column_spec.width)) {
      stored.insert(0, column_spec.width - stored.size(), ' ');
    }
    stored.resize(column_spec.width, ' ');
    std::memcpy(MutableRecordAt(recno_) + offsets_[column], stored.data(), column_spec.width);
  } else {
    // Copied first: the text may lie in a page that making the record
    // writable moves or drops.
    const size_t width = static_cast<size_t>(column_spec.width);
    write_scratch_.assign(CutText(text, width));
    char* at = MutableRecordAt(recno_) + offsets_[column];
    std::memcpy(at, write_scratch_.data(), write_scratch_.size());
    // The rest of the column is blanked, so a shorter text leaves nothing of the old one: "Smith"
    // in eight bytes is followed by three spaces.
    std::memset(at + write_scratch_.size(), ' ', width - write_scratch_.size());
  }
  KeyColumnWritten(column);
}

bool Table::WriteNumber(int column, double value) {
  // With no record to write, nothing counts as not fitting.
  if (Eof()) return true;
  const ColumnSpec& column_spec = columns_[column];
  bool fits = true;
  char* at = MutableRecordAt(recno_) + offsets_[column];
  // Positions, counts and years: whole numbers, written without a string.
  if (!WholeNumberDisplayInto(value, column_spec.width, column_spec.decimals, at)) {
    // Reached when the direct way declines the value. The copy below takes the full column width,
    // so it relies on the display being at least that long.
    std::string display = NumberDisplay(value, column_spec.width, column_spec.decimals, &fits);
    std::memcpy(at, display.data(), column_spec.width);
  }
  KeyColumnWritten(column);
  return fits;
}

void Table::SetDeleted(bool deleted) {
  if (Eof()) return;
  MutableRecordAt(recno_)[0] = deleted ? kDeletedMark : kLiveMark;
}

bool Table::IsDeleted() const { return !Eof() && RecordAt(recno_)[0] == kDeletedMark; }

void Table::AppendRecord(std::string_view bytes) {
  // BeginAppend may write the tail out or move it to a larger buffer, which is why `bytes` must
  // not point into this table. The record comes back filled with spaces, so short input needs no
  // padding here.
  char* record = BeginAppend();
  const std::string_view kept = bytes.substr(0, record_length_);
  if (!kept.empty()) std::memcpy(record, kept.data(), kept.size());
  EndAppend();
}

char* Table::BeginAppend() {
  // The pending key change belongs to an earlier record and is settled before EndAppend makes the
  // new one current.
  SyncIndexes();
  // Written out before the new record would take the tail past its limit, so a record always lies
  // whole in the tail.
  if (!tail_.empty() && tail_.size() + record_length_ > kTailBytes) FlushTail();
  // The buffer the write gave back may be small: room for a whole run at
  // once, not a copy of the run at every doubling.
  if (tail_.capacity() < kTailBytes + record_length_) tail_.reserve(kTailBytes + record_length_);
  const size_t at = tail_.size();
  // The record is in the buffer but not yet in record_count_, so RecordAt does not reach it until
  // EndAppend.
  tail_.resize(at + record_length_, ' ');
  return tail_.data() + at;
}

void Table::EndAppend() {
  ++record_count_;
  count_changed_ = true;
  recno_ = record_count_;
  const char* record = tail_.data() + tail_.size() - static_cast<size_t>(record_length_);
  // The new record enters every open index at once, so its key columns need no dirty mark.
  for (auto& index : indexes_) index->Append(record_count_, record);
}

std::string Table::WriteMemo(std::string_view text) {
  if (text.empty() || memo_ == nullptr) return std::string();
  return std::to_string(memo_->Append(text));
}

std::string Table::ReadMemo(std::string_view reference) const {
  if (memo_ == nullptr) return std::string();
  uint32_t block = 0;
  bool digits = false;
  // Skips anything before the first digit and stops at the first other character after the digits:
  // eight spaces and "37" give 3, then 37. A reference without digits means no memo.
  for (char c : reference) {
    if (c >= '0' && c <= '9') {
      block = block * 10 + (c - '0');
      digits = true;
    } else if (digits) {
      break;
    }
  }
  if (!digits) return std::string();
  return memo_->Read(block);
}

// Works in two passes. The first moves the kept records down over the marked ones and holds their
// memo texts in memory; the second stores those texts in the emptied memo file and writes the new
// block numbers into the records. The indexes come last, since they are built from the final
// record numbers.
void Table::Pack() {
  SyncIndexes();
  FlushRecords();
  // The memos of the kept records, read before the memo file starts again.
  std::vector<int> memo_columns;
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c].type == 'M') memo_columns.push_back(static_cast<int>(c));
  }
  std::vector<std::string> kept_memos;

  int64_t kept = 0;
  std::string record;
  for (int64_t r = 1; r <= record_count_; ++r) {
    const char* bytes = RecordAt(r);
    if (bytes[0] == kDeletedMark) continue;
    ++kept;
    if (memo_) {
      for (int c : memo_columns) {
        kept_memos.push_back(ReadMemo(std::string_view(bytes + offsets_[c], columns_[c].width)));
      }
    }
    // `kept` never exceeds r, so a move only overwrites records already dealt with. Of five
    // records with the second marked, 3, 4 and 5 become 2, 3 and 4.
    if (kept != r) {
      // Copied out first: making the target record writable may load its page into the slot that
      // holds this one.
      record.assign(RecordAt(r), record_length_);
      std::memcpy(MutableRecordAt(kept), record.data(), record_length_);
    }
  }
  // The moved records must be written while their pages are still cached and the old counts still
  // hold. Then every slot is emptied, because cached pages may still hold records from beyond the
  // new end.
  FlushRecords();
  ForgetHotPage();
  for (Page& page : pages_) page.number = -1;
  record_count_ = kept;
  file_records_ = kept;

  if (memo_) {
    memo_->Reset();
    // Runs through kept_memos in the order they were collected, by record and then by column; both
    // loops must keep the same order.
    size_t next = 0;
    for (int64_t r = 1; r <= kept; ++r) {
      for (int c : memo_columns) {
        std::string reference = WriteMemo(kept_memos[next++]);
        reference.insert(
            0, columns_[c].width - std::min<size_t>(reference.size(), columns_[c].width), ' ');
        std::memcpy(MutableRecordAt(r) + offsets_[c], reference.data(), columns_[c].width);
      }
    }
  }
  RewriteHeader();
  for (auto& index : indexes_) {
    index->Build(record_count_, [this](int64_t r) { return RecordAt(r); });
  }
  // Record 1 by number, even when an open index would put another record first.
  recno_ = 1;
  found_ = false;
}

// --- indexes ------------------------------------------------------------------

bool Table::BuildIndex(const std::string& path, std::string_view key_expression, bool unique,
                       int* os_error) {
  return MakeIndex(path, key_expression, unique, [&](Index& index) {
    index.Build(record_count_, [this](int64_t r) { return RecordAt(r); });
    // Build fills the index and Write puts it in its file; if that fails, MakeIndex drops the new
    // index and the table is left with none open.
    return index.Write(os_error);
  });
}

bool Table::BuildIndexInOrder(
    const std::string& path, std::string_view key_expression, bool unique, int64_t count,
    const std::function<void(const std::function<void(uint32_t record, const char* key)>&)>&
        entries,
    int* os_error) {
  return MakeIndex(path, key_expression, unique, [&](Index& index) {
    const Index::RecordSource record_at = [this](int64_t r) { return RecordAt(r); };
    // The caller's order is used only when it covers exactly the current number of records and the
    // index accepts it; otherwise the keys are sorted as in BuildIndex.
    if (count != record_count_ || !index.BuildInOrder(count, entries, record_at)) {
      index.Build(record_count_, record_at);
    }
    return index.Write(os_error);
  });
}

bool Table::CopyIndex(const std::string& path, const std::string& source,
                      std::string_view key_expression, bool unique) {
  return MakeIndex(path, key_expression, unique, [&](Index& index) {
    return index.CopyBuilt(source, record_count_, [this](int64_t r) { return RecordAt(r); });
  });
}

bool Table::MakeIndex(const std::string& path, std::string_view key_expression, bool unique,
                      const std::function<bool(Index&)>& fill) {
  SyncIndexes();
  KeySpec column_spec;
  // Checked before the open indexes are closed, so a bad key expression throws and leaves them as
  // they were.
  if (!ParseKeyExpression(key_expression, columns_, offsets_, &column_spec)) {
    throw std::invalid_argument("index key names no character or numeric column: " +
                                std::string(key_expression));
  }
  // Closed before `fill` runs: an old index with the same path would otherwise write its changes
  // over the new file. It also clears the key column marks, so the new mark is set afterwards.
  CloseIndexes();
  auto index = std::make_unique<Index>(path, column_spec, unique);
  if (!fill(*index)) return false;
  indexes_.push_back(std::move(index));
  key_column_[column_spec.column] = true;
  GoTop();
  return true;
}

bool Table::OpenIndex(const std::string& path, int* os_error) {
  // A pending key change goes to the indexes already open before another one joins them.
  SyncIndexes();
  auto index = Index::Read(
      path, columns_, offsets_, record_count_, [this](int64_t r) { return RecordAt(r); }, os_error);
  if (index == nullptr) return false;
  // Read before the move below empties the pointer.
  key_column_[index->key_spec().column] = true;
  indexes_.push_back(std::move(index));
  // Only a first index moves the position, since it now sets the order; later ones are just kept
  // current.
  if (indexes_.size() == 1) GoTop();
  return true;
}

void Table::CloseIndexes() {
  SyncIndexes();
  for (auto& index : indexes_) {
    int os_error = 0;
    // There is no return value to carry a failure, so it is noted for whoever asks after the table
    // closes.
    if (index->changed() && !index->Write(&os_error)) NoteWriteError(index->path(), os_error);
  }
  indexes_.clear();
  key_column_.assign(columns_.size(), false);
}

const KeySpec* Table::ControllingKey() const {
  return indexes_.empty() ? nullptr : &indexes_[0]->key_spec();
}

bool Table::Seek(std::string_view key) {
  SyncIndexes();
  // Without an index this is a plain miss: found_ becomes false and the position goes to the end
  // of the table.
  int64_t record = HasIndex() ? indexes_[0]->Seek(key) : 0;
  found_ = record != 0;
  recno_ = found_ ? record : record_count_ + 1;
  return found_;
}

void Table::KeyColumnWritten(int column) {
  // One record number is enough, because each move, seek or append settles it before recno_
  // changes. Writing several key columns of one record therefore costs a single index update.
  if (key_column_[column]) key_dirty_record_ = recno_;
}

void Table::UpdateIndexes() {
  const int64_t record = key_dirty_record_;
  key_dirty_record_ = 0;
  // A record number beyond the table has no bytes to take a key from.
  if (record > record_count_) return;
  for (auto& index : indexes_) index->Update(record, RecordAt(record));
}

}  // namespace wosnet
