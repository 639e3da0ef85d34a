// dBASE III tables: creating the DBF and DBT files, opening a table, reading
// and writing records by offset through a page cache and an append buffer,
// memo writes, pack, moves in record or index order, and the header rewrite.
#include "store/table.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "store/index.h"
#include "store/value.h"

namespace wosnet {

namespace {

constexpr int64_t kPageBytes = 8 * 1024;  // records per page: this over the record length
// Must not exceed the number of page slots: a longer run would put two of its pages in the same
// slot, and the second would replace the first.
constexpr int64_t kReadAheadPages = 16;   // pages one read brings in on a walk in order
constexpr size_t kTailBytes = 1 << 20;    // appended records written in runs of this size
constexpr size_t kMemoTailBytes = 1 << 20;
// Eight bytes with the final zero, copied whole into bytes 8 to 15 of the memo header.
constexpr char kMemoTag[8] = {'T', 'a', 'b', 's', 't', 'o', 'r', '\0'};

// A dot counts only after the last slash or backslash, so "../items" and "data.v1/items" have no
// extension while "data.v1/items.dbf" has one.
bool HasExtension(std::string_view name) {
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.find_last_of('.');
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

// The 32-byte DBF header: version, date, record count, lengths, zeros.
std::string DbfHeader(uint8_t version, uint32_t count, int header_length, int record_length) {
  std::string header(kDbfHeaderBytes, '\0');
  platform::Date today = platform::LocalDate();
  header[0] = static_cast<char>(version);
  // The year is one byte counted from 1900, so 2024 is stored as 124.
  header[1] = static_cast<char>(today.year - 1900);
  header[2] = static_cast<char>(today.month);
  header[3] = static_cast<char>(today.day);
  PutU32(&header[4], count);
  PutU16(&header[8], header_length);
  PutU16(&header[10], record_length);
  return header;
}

// Block 0 of a memo file: next free block, block size, creator tag, zeros.
std::string MemoHeader(uint32_t next_free) {
  std::string header(kMemoBlockBytes, '\0');
  PutU32(&header[0], next_free);
  PutU32(&header[4], kMemoBlockBytes);
  std::memcpy(&header[8], kMemoTag, sizeof(kMemoTag));
  return header;
}

// A short write counts as failure. The error number is taken before the handle is closed, since
// closing may replace the last error.
bool WriteWholeFile(const std::string& path, const std::string& bytes, int* os_error) {
  platform::Handle file = platform::Create(path);
  if (file == platform::kNoHandle) {
    *os_error = platform::LastError();
    return false;
  }
  bool ok =
      platform::WriteAt(file, bytes.data(), bytes.size(), 0) == static_cast<int64_t>(bytes.size());
  if (!ok) *os_error = platform::LastError();
  platform::Close(file);
  return ok;
}

}  // namespace

std::string WithDefaultExtension(std::string_view name, std::string_view extension) {
  std::string result(name);
  if (!HasExtension(name)) result += extension;
  return result;
}

// Swaps the extension or adds one where there is none: "a/items.dbf" with ".dbt" gives
// "a/items.dbt", and so does "a/items".
std::string WithExtension(std::string_view name, std::string_view extension) {
  std::string_view base = name;
  if (HasExtension(name)) base = name.substr(0, name.find_last_of('.'));
  return std::string(base) + std::string(extension);
}

namespace {

constexpr size_t kColumnNameBytes = 10;

// The stored form of a column name written into `out`, without a string:
// columns are looked up by name on every row of some steps.
std::string_view StoredColumnNameInto(std::string_view name, char (&out)[kColumnNameBytes]) {
  // Blanks are trimmed before the cut to ten bytes, so leading blanks do not use up the name: "
  // customer_number " becomes "CUSTOMER_N". The returned view points into `out` and is good only
  // as long as that array is.
  const std::string_view trimmed = TrimTrailingView(TrimLeadingView(name));
  const size_t length = std::min(trimmed.size(), kColumnNameBytes);
  std::memcpy(out, trimmed.data(), length);
  UpperInPlace(out, length);
  return std::string_view(out, length);
}

}  // namespace

std::string StoredColumnName(std::string_view name) {
  char stored[kColumnNameBytes];
  return std::string(StoredColumnNameInto(name, stored));
}

Failure DataWidthFailure(std::string_view column_name) {
  Failure failure;
  failure.subsystem = "DBFNTX";
  failure.subcode = 1021;
  failure.description = "Data width error";
  failure.name = Upper(column_name);
  failure.can_default = true;
  return failure;
}

// Writes an empty table: header, one descriptor per column, two closing bytes and the end-of-file
// mark. Columns of width 10 and 8 give a record length of 19 and a header length of 32 + 64 + 2 =
// 98, so the new file has 99 bytes. The memo file is not made here; CreateMemoFile does that.
bool CreateTableFile(const std::string& path, const std::vector<ColumnSpec>& columns,
                     int* os_error) {
  // Starts at 1 for the deletion mark, the byte in front of the first column.
  int record_length = 1;
  bool memo = false;
  for (const ColumnSpec& column : columns) {
    record_length += column.width;
    memo = memo || column.type == 'M';
  }
  const int header_length =
      kDbfHeaderBytes + kDbfDescriptorBytes * static_cast<int>(columns.size()) + 2;
  // Both lengths are stored in 16 bits and would wrap if larger. The check comes before the file
  // is created, so a refused layout leaves the disk untouched.
  if (record_length > 0xFFFF || header_length > 0xFFFF) {
    throw std::length_error("table record or header longer than 65535 bytes: " + path);
  }
  std::string bytes =
      DbfHeader(memo ? kDbfVersionWithMemo : kDbfVersion, 0, header_length, record_length);
  for (const ColumnSpec& column : columns) {
    std::string descriptor(kDbfDescriptorBytes, '\0');
    std::string name = StoredColumnName(column.name);
    // A stored name has at most ten bytes, so the eleventh byte of the name field stays zero and
    // ends the name.
    std::memcpy(&descriptor[0], name.data(), name.size());
    descriptor[11] = column.type;
    descriptor[16] = static_cast<char>(column.width & 0xFF);
    if (column.type == 'N') descriptor[17] = static_cast<char>(column.decimals);
    // Character columns may be wider than 255: the decimals byte holds the high part of the width.
    // A width of 300 is stored as 44 here in byte 16 and 1 in byte 17; Table::Open adds them up
    // again.
    if (column.type == 'C') descriptor[17] = static_cast<char>((column.width >> 8) & 0xFF);
    bytes += descriptor;
  }
  bytes += kDbfEndOfHeader;
  // This zero is the second of the two bytes added to the header length above; records start right
  // after it.
  bytes += '\0';
  bytes += kEndOfFile;
  return WriteWholeFile(path, bytes, os_error);
}

// Block 0 is the header, so the first free block of a new memo file is 1.
bool CreateMemoFile(const std::string& path, int* os_error) {
  return WriteWholeFile(path, MemoHeader(1), os_error);
}

// The memo file of a table: memos are appended at the next free block; the
// bytes past the end of the file collect in a buffer, and the header's next
// free block is written when the buffer is.
class Table::Memo {
 public:
  // Returns null with *os_error set when the file cannot be opened. A file too short to hold the
  // free block number, or one holding 0, is taken to have block 1 free, so that a memo cannot
  // overwrite the header block.
  static std::unique_ptr<Memo> Open(const std::string& path, int* os_error) {
    platform::Handle file = platform::OpenReadWrite(path);
    if (file == platform::kNoHandle) {
      *os_error = platform::LastError();
      return nullptr;
    }
    auto memo = std::unique_ptr<Memo>(new Memo());
    memo->file_ = file;
    memo->path_ = path;
    int64_t size = platform::Size(file);
    memo->file_size_ = size > 0 ? static_cast<uint64_t>(size) : 0;
    char first[4] = {0, 0, 0, 0};
    if (platform::ReadAt(file, first, 4, 0) == 4) memo->next_free_ = GetU32(first);
    if (memo->next_free_ == 0) memo->next_free_ = 1;
    return memo;
  }
  ~Memo() { Close(); }

  // Stores the text at the next free block and returns that block's number, which is what the
  // record keeps. The space of an earlier memo is not reused; it is given up only when Pack resets
  // the file.
  uint32_t Append(std::string_view text) {
    const uint32_t block = next_free_;
    const uint64_t offset = static_cast<uint64_t>(block) * kMemoBlockBytes;
    std::string bytes(text);
    bytes += kEndOfFile;
    bytes += kEndOfFile;
    // The free block can lie inside the file, for instance when the last block is partly filled by
    // bytes already written. The buffered tail goes out first, so that it lands at the old file
    // size before that size may grow.
    if (offset < file_size_) {
      Flush();
      Put(bytes.data(), bytes.size(), offset);
      file_size_ = std::max<uint64_t>(file_size_, offset + bytes.size());
    } else {
      // The tail begins at file_size_. With a 512-byte file, a 600-byte memo goes to block 1 at
      // tail position 0 and ends at 602; the next goes to block 3 at position 1024, and the gap is
      // filled with zeros.
      const size_t at = offset - file_size_;
      if (tail_.size() < at + bytes.size()) tail_.resize(at + bytes.size(), '\0');
      std::memcpy(&tail_[at], bytes.data(), bytes.size());
    }
    // Only the first end mark is sure to lie within the counted blocks. A 511-byte text takes one
    // block, its second mark falls into the next, and the following memo overwrites it. A 512-byte
    // text takes two blocks, since its first mark needs the second.
    next_free_ = block + static_cast<uint32_t>(text.size() / kMemoBlockBytes) + 1;
    header_dirty_ = true;
    if (tail_.size() >= kMemoTailBytes) Flush();
    return block;
  }

  // The memo at `block`: its bytes up to the first 0x1A.
  std::string Read(uint32_t block) const {
    std::string text;
    uint64_t offset = static_cast<uint64_t>(block) * kMemoBlockBytes;
    const uint64_t end = file_size_ + tail_.size();
    char chunk[4096];
    while (offset < end) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof(chunk), end - offset));
      if (offset < file_size_) {
        // The chunk stops at the end of the file part, so one chunk never mixes file bytes and
        // tail bytes.
        n = static_cast<size_t>(std::min<uint64_t>(n, file_size_ - offset));
        // The bytes may still be in a queued write; reading before it is done could return old
        // contents.
        writes_.SettleRange(offset, n);
        if (platform::ReadAt(file_, chunk, n, offset) != static_cast<int64_t>(n)) break;
      } else {
        std::memcpy(chunk, tail_.data() + (offset - file_size_), n);
      }
      const char* stop = static_cast<const char*>(std::memchr(chunk, kEndOfFile, n));
      if (stop != nullptr) {
        text.append(chunk, stop - chunk);
        break;
      }
      text.append(chunk, n);
      offset += n;
    }
    return text;
  }

  // Starts the memo file again as a new 512-byte file.
  void Reset() {
    tail_.clear();
    std::string header = MemoHeader(1);
    Put(header.data(), header.size(), 0);
    // Queued writes have to finish before the cut: one that landed later would make the file grow
    // again with old memo bytes.
    Settle();
    if (!platform::Truncate(file_, header.size()) && error_ == 0) error_ = platform::LastError();
    file_size_ = header.size();
    next_free_ = 1;
    header_dirty_ = false;
  }

  // Writes the tail and moves file_size_ past it, then updates just the first four bytes of the
  // header, leaving the block size and the tag as they are.
  void Flush() {
    if (file_ == platform::kNoHandle) return;
    if (!tail_.empty()) file_size_ += writes_.Write(file_, tail_, file_size_);
    if (header_dirty_) {
      char first[4];
      PutU32(first, next_free_);
      Put(first, 4, 0);
      header_dirty_ = false;
    }
  }

  // May be called twice: the handle is cleared at the end, and the destructor's call then returns
  // at once.
  void Close() {
    if (file_ == platform::kNoHandle) return;
    Flush();
    Settle();
    if (!platform::Close(file_) && error_ == 0) error_ = platform::LastError();
    file_ = platform::kNoHandle;
  }

  const std::string& path() const { return path_; }
  // The OS error number of the first failed write; 0 when none failed.
  int error() const { return error_; }
  bool failed() const { return failed_; }

 private:
  Memo() = default;

  void Put(const char* bytes, size_t n, uint64_t offset) { writes_.Write(file_, bytes, n, offset); }

  // Waits for the queued writes; the first failure is kept.
  void Settle() const {
    const int os_error = writes_.Settle();
    if (os_error != 0 && !failed_) {
      failed_ = true;
      error_ = os_error;
    }
  }

  std::string path_;
  mutable bool failed_ = false;
  mutable int error_ = 0;
  platform::Handle file_ = platform::kNoHandle;
  // Mutable because Read is const but has to wait for queued writes.
  mutable QueuedWrites writes_;
  uint32_t next_free_ = 1;
  // Counts the bytes handed to the write queue as part of the file, even if they have not reached
  // the disk.
  uint64_t file_size_ = 0;
  std::string tail_;  // bytes from file_size_ on
  bool header_dirty_ = false;
};

// A null result with *os_error 0 means the file was opened but is not a usable table. With a
// nonzero error, *failed_path tells whether the table or its memo file could not be opened.
std::unique_ptr<Table> Table::Open(const std::string& path, int* os_error,
                                   std::string* failed_path) {
  *os_error = 0;
  *failed_path = path;
  platform::Handle file = platform::OpenReadWrite(path);
  if (file == platform::kNoHandle) {
    *os_error = platform::LastError();
    return nullptr;
  }
  auto table = std::unique_ptr<Table>(new Table());
  table->path_ = path;
  table->file_ = file;
  const int64_t size = platform::Size(file);
  table->header_.assign(kDbfHeaderBytes, '\0');
  if (size < kDbfHeaderBytes + 1 ||
      platform::ReadAt(file, table->header_.data(), kDbfHeaderBytes, 0) != kDbfHeaderBytes) {
    return nullptr;  // not a table; the handle closes with the table
  }
  table->header_length_ = static_cast<int>(GetU16(&table->header_[8]));
  table->record_length_ = static_cast<int>(GetU16(&table->header_[10]));
  // A file one byte shorter than its header length is accepted, and the descriptor read below
  // allows for the same missing byte.
  if (table->header_length_ <= kDbfHeaderBytes || table->record_length_ < 1 ||
      size < table->header_length_ - 1) {
    return nullptr;
  }
  std::string descriptors(table->header_length_ - kDbfHeaderBytes, '\0');
  if (platform::ReadAt(file, descriptors.data(), descriptors.size(), kDbfHeaderBytes) <
      static_cast<int64_t>(descriptors.size()) - 1) {
    return nullptr;
  }
  // Column offsets are counted from the start of the record, where byte 0 is the deletion mark.
  int offset = 1;
  bool memo = false;
  for (size_t at = 0; at + kDbfDescriptorBytes <= descriptors.size(); at += kDbfDescriptorBytes) {
    const char* d = descriptors.data() + at;
    if (d[0] == kDbfEndOfHeader) break;
    ColumnSpec column;
    // The name ends at the first zero byte, or after 11 bytes if there is none.
    column.name = std::string(d, strnlen(d, 11));
    column.type = d[11];
    column.width = static_cast<uint8_t>(d[16]);
    column.decimals = static_cast<uint8_t>(d[17]);
    if (column.type == 'C') {
      column.width += 256 * column.decimals;
      column.decimals = 0;
    }
    memo = memo || column.type == 'M';
    table->columns_.push_back(column);
    table->offsets_.push_back(offset);
    offset += column.width;
  }
  // Refused because the last columns would reach past the record into the next one. A record
  // longer than the sum of its columns is accepted.
  if (offset > table->record_length_) return nullptr;
  // The count comes from the file size, not from the header's count field. With a header of 98,
  // records of 21 bytes and a size of 162, 64 / 21 gives 3 records, and the division drops the
  // end-of-file mark.
  table->record_count_ =
      size > table->header_length_ ? (size - table->header_length_) / table->record_length_ : 0;
  // Records 1 to file_records_ are in the file or its cached pages; those after them, up to
  // record_count_, are in tail_.
  table->file_records_ = table->record_count_;
  // Records of 100 bytes give 81 to a page, which is then 8100 bytes long. A record over 8 KB gets
  // a page of its own.
  table->records_per_page_ = std::max<int64_t>(1, kPageBytes / table->record_length_);
  table->pages_.resize(kPageSlots);
  table->blank_record_.assign(table->record_length_, ' ');
  table->key_column_.assign(table->columns_.size(), false);
  if (memo) {
    std::string memo_path = WithExtension(path, ".dbt");
    table->memo_ = Memo::Open(memo_path, os_error);
    if (table->memo_ == nullptr) {
      *failed_path = memo_path;
      return nullptr;
    }
  }
  table->recno_ = 1;
  return table;
}

Table::~Table() { Close(); }

// Applies pending key changes first, then writes records, header, indexes and memos, and waits for
// the queue before closing the handle. Write failures are not returned but kept by NoteWriteError.
// A second call, such as the destructor's, does nothing.
void Table::Close() {
  if (file_ == platform::kNoHandle) return;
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
  SettleWrites();
  if (!platform::Close(file_)) NoteWriteError(path_, platform::LastError());
  file_ = platform::kNoHandle;
}

void Table::SettleWrites() const {
  if (const int os_error = writes_.Settle(); os_error != 0) NoteWriteError(path_, os_error);
}

// Keeps the first failure only; later ones, often results of it, do not replace it.
void Table::NoteWriteError(const std::string& path, int os_error) const {
  if (!write_failed_path_.empty()) return;
  write_failed_path_ = path;
  write_error_ = os_error;
}

// Returns the first column of that name, or -1. The wanted name gets the same trimming, cut and
// upper case as a stored one, so names that agree in their first ten bytes find the same column.
int Table::FieldIndex(std::string_view name) const {
  char stored[kColumnNameBytes];
  const std::string_view wanted = StoredColumnNameInto(name, stored);
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].name == wanted) return static_cast<int>(i);
  }
  return -1;
}

// --- the page cache and the append buffer --------------------------------------

Table::Page& Table::LoadPage(int64_t page) const {
  Page& slot = SlotOf(page);
  if (slot.number == page) return slot;
  // A walk in record order reads the pages after this one with the same call,
  // up to the first one already cached (it may hold newer bytes).
  int64_t run = 1;
  // Suppose 81 records a page and 200 in the file, with page 0 loaded last. A request for page 1
  // then brings in page 2 as well: 119 records, of which 81 fill the first slot and 38 go into the
  // second.
  if (page == last_loaded_page_ + 1) {
    const int64_t last_page = (file_records_ - 1) / records_per_page_;
    while (run < kReadAheadPages && page + run <= last_page &&
           SlotOf(page + run).number != page + run) {
      ++run;
    }
  }
  std::vector<Page*> victims;
  for (int64_t i = 0; i < run; ++i) {
    Page& victim = SlotOf(page + i);
    if (victim.dirty) victims.push_back(&victim);
  }
  // Changed pages must be written before their slots are filled again, or their changes would be
  // lost.
  WritePages(victims);

  const size_t page_bytes = static_cast<size_t>(records_per_page_) * record_length_;
  const int64_t first = page * records_per_page_;
  const int64_t count = std::min(run * records_per_page_, file_records_ - first);
  const size_t bytes = static_cast<size_t>(count) * record_length_;
  const uint64_t offset = header_length_ + static_cast<uint64_t>(first) * record_length_;
  writes_.SettleRange(offset, bytes);  // a write of these bytes may be on its way
  if (run == 1) {
    slot.bytes.resize(page_bytes);
    const int64_t got = platform::ReadAt(file_, slot.bytes.data(), bytes, offset);
    if (got < static_cast<int64_t>(bytes)) {
      // A short or failed read leaves blanks rather than the bytes of the page that was in this
      // slot before.
      std::fill(slot.bytes.begin() + std::max<int64_t>(got, 0), slot.bytes.end(), ' ');
    }
  } else {
    // Straight into the pages' slots, the last one cut to the bytes there are.
    std::vector<platform::Buffer> parts;
    size_t left = bytes;
    for (int64_t i = 0; i < run; ++i) {
      Page& target = SlotOf(page + i);
      target.bytes.resize(page_bytes);
      target.number = page + i;
      target.dirty = false;
      parts.push_back({target.bytes.data(), std::min(left, page_bytes)});
      left -= parts.back().size;
    }
    int64_t got = platform::ReadAtInto(file_, parts.data(), parts.size(), offset);
    got = std::max<int64_t>(got, 0);
    for (int64_t i = 0; i < run; ++i) {
      // Past the end of what was read, the page is blank.
      Page& target = SlotOf(page + i);
      const int64_t start = i * static_cast<int64_t>(page_bytes);
      const size_t kept = static_cast<size_t>(std::clamp<int64_t>(got - start, 0, page_bytes));
      std::fill(target.bytes.begin() + kept, target.bytes.end(), ' ');
    }
  }
  slot.number = page;
  slot.dirty = false;
  // The last page of the run, so that a walk reaching the page after it reads ahead again.
  last_loaded_page_ = page + run - 1;
  return slot;
}

void Table::WritePage(Page& page) const {
  const int64_t first = page.number * records_per_page_;
  // The last page may be partly filled. Only records that exist in the file are written, not the
  // blank padding after them.
  const int64_t count = std::min(records_per_page_, file_records_ - first);
  write_buffer_.assign(page.bytes.data(), static_cast<size_t>(count) * record_length_);
  writes_.Write(file_, write_buffer_,
                header_length_ + static_cast<uint64_t>(first) * record_length_);
  page.dirty = false;
}

void Table::WritePages(std::vector<Page*>& pages) const {
  std::sort(pages.begin(), pages.end(),
            [](const Page* a, const Page* b) { return a->number < b->number; });
  // Pages with consecutive numbers lie back to back in the file (only the
  // last page of the file is short): each such run goes out in writes of
  // about kTailBytes, gathered in one buffer that the write takes over.
  const size_t page_bytes = static_cast<size_t>(records_per_page_) * record_length_;
  size_t begin = 0;
  while (begin < pages.size()) {
    size_t end = begin + 1;
    // The cap includes the page about to be added: pages of 8100 bytes go out at most 129 at a
    // time.
    while (end < pages.size() && pages[end]->number == pages[end - 1]->number + 1 &&
           (end - begin + 1) * page_bytes <= kTailBytes) {
      ++end;
    }
    if (end - begin == 1) {
      WritePage(*pages[begin]);
    } else {
      const int64_t first = pages[begin]->number * records_per_page_;
      const int64_t count =
          std::min(static_cast<int64_t>(end - begin) * records_per_page_, file_records_ - first);
      const size_t bytes = static_cast<size_t>(count) * record_length_;
      write_buffer_.clear();
      for (size_t i = begin; i < end; ++i) {
        // The last page is cut to the records the file has, as in WritePage.
        write_buffer_.append(pages[i]->bytes.data(),
                             std::min(page_bytes, bytes - write_buffer_.size()));
        pages[i]->dirty = false;
      }
      writes_.Write(file_, write_buffer_,
                    header_length_ + static_cast<uint64_t>(first) * record_length_);
    }
    begin = end;
  }
}

// Returns the place of a record for writing and marks its page changed. With 81 records of 100
// bytes a page, record 100 has n = 99 and lies in page 1 at byte 1800. The pointer must be used
// before another page is loaded or the tail grows or is flushed.
char* Table::MutableRecordAt(int64_t record) {
  if (record > file_records_) {
    return tail_.data() + static_cast<size_t>(record - file_records_ - 1) * record_length_;
  }
  const int64_t n = record - 1;
  const int64_t number = n / records_per_page_;
  Page& slot = SlotOf(number);
  Page& page = slot.number == number ? slot : LoadPage(number);
  page.dirty = true;
  return page.bytes.data() + static_cast<size_t>(n % records_per_page_) * record_length_;
}

void Table::FlushTail() {
  if (tail_.empty()) return;
  const int64_t before = file_records_;
  // Counted before the write, because the write may take the buffer over and leave its size
  // unusable.
  file_records_ += static_cast<int64_t>(tail_.size()) / record_length_;
  writes_.Write(file_, tail_, header_length_ + static_cast<uint64_t>(before) * record_length_);
  tail_.clear();
  // The page that held the last records of the file now has more.
  if (before % records_per_page_ != 0) {
    const int64_t page = (before - 1) / records_per_page_;
    Page& slot = SlotOf(page);
    if (slot.number == page) {
      if (slot.dirty) {
        const int64_t saved = file_records_;
        // The old count limits this write to the records the page really holds. With the new
        // count, its blank padding would be written over the records just appended.
        file_records_ = before;
        WritePage(slot);
        file_records_ = saved;
      }
      // Drops the page so that the next access reads it again; its slot has blanks where the
      // appended records now are.
      slot.number = -1;
    }
  }
}

void Table::FlushRecords() {
  std::vector<Page*> dirty;
  for (Page& page : pages_) {
    if (page.dirty) dirty.push_back(&page);
  }
  // Pages go first, while file_records_ still tells how many records the last page holds.
  WritePages(dirty);
  FlushTail();
  if (memo_) memo_->Flush();
}

// Brings the header's date and count up to date, puts the end-of-file mark after the last record
// and cuts off what follows, such as the records Pack has moved down.
void Table::RewriteHeader() {
  FlushRecords();
  platform::Date today = platform::LocalDate();
  header_[1] = static_cast<char>(today.year - 1900);
  header_[2] = static_cast<char>(today.month);
  header_[3] = static_cast<char>(today.day);
  PutU32(&header_[4], static_cast<uint32_t>(record_count_));
  const uint64_t end = header_length_ + static_cast<uint64_t>(record_count_) * record_length_;
  char eof = kEndOfFile;
  // The writes below bypass the queue. Waiting first keeps a queued write from landing after the
  // cut or over the end mark.
  SettleWrites();
  if (platform::WriteAt(file_, header_.data(), kDbfHeaderBytes, 0) != kDbfHeaderBytes ||
      platform::WriteAt(file_, &eof, 1, end) != 1 || !platform::Truncate(file_, end + 1)) {
    NoteWriteError(path_, platform::LastError());
  }
  count_changed_ = false;
}

// --- position -----------------------------------------------------------------

void Table::GoTop() {
  SyncIndexes();
  found_ = false;
  if (HasIndex()) {
    int64_t first = indexes_[0]->First();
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

// Forward moves stop one past the last record: from record 1 of 3, Skip(5) ends at 4. Going back
// from there, the first step lands on the last record. Skip(0) stays in place but still clears
// found_.
void Table::Skip(int64_t n) {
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
      previous = HasIndex() ? indexes_[0]->Last() : record_count_;
    } else {
      previous = HasIndex() ? indexes_[0]->Previous(recno_) : recno_ - 1;
    }
    if (previous < 1) break;  // at the first record: stays there
    recno_ = previous;
  }
}

// A number outside the table, 0 and negatives included, goes to the past-the-end place.
void Table::Goto(int64_t record) {
  SyncIndexes();
  found_ = false;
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

// Does nothing past the end. Text shorter than the column is filled up with blanks on the right,
// while a memo's block number is set to the right with blanks before it. Empty memo text stores
// blanks, which ReadMemo reads as no memo.
void Table::WriteText(int column, std::string_view text) {
  if (Eof()) return;
  const ColumnSpec& column_spec = columns_[column];
  if (column_spec.type == 'M') {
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
    std::memset(at + write_scratch_.size(), ' ', width - write_scratch_.size());
  }
  KeyColumnWritten(column);
}

// The column is written even when the value does not fit; the result tells the caller so. Past the
// end nothing is written and the result is true.
bool Table::WriteNumber(int column, double value) {
  if (Eof()) return true;
  const ColumnSpec& column_spec = columns_[column];
  bool fits = true;
  std::string display = NumberDisplay(value, column_spec.width, column_spec.decimals, &fits);
  std::memcpy(MutableRecordAt(recno_) + offsets_[column], display.data(), column_spec.width);
  KeyColumnWritten(column);
  return fits;
}

void Table::SetDeleted(bool deleted) {
  if (Eof()) return;
  MutableRecordAt(recno_)[0] = deleted ? kDeletedMark : kLiveMark;
}

bool Table::IsDeleted() const { return !Eof() && RecordAt(recno_)[0] == kDeletedMark; }

// Bytes beyond the record length are dropped, and a short record keeps the blanks that BeginAppend
// put there.
void Table::AppendRecord(std::string_view bytes) {
  char* record = BeginAppend();
  const std::string_view kept = bytes.substr(0, record_length_);
  if (!kept.empty()) std::memcpy(record, kept.data(), kept.size());
  EndAppend();
}

// Adds a blank record to the tail and returns it for filling in; EndAppend must follow. In
// between, record_count_ does not count it yet, so a flush there would put file_records_ ahead and
// empty the tail that EndAppend reads.
char* Table::BeginAppend() {
  SyncIndexes();
  if (!tail_.empty() && tail_.size() + record_length_ > kTailBytes) FlushTail();
  const size_t at = tail_.size();
  tail_.resize(at + record_length_, ' ');
  return tail_.data() + at;
}

void Table::EndAppend() {
  ++record_count_;
  count_changed_ = true;
  recno_ = record_count_;
  // The new record is the last in the tail. Its bytes must be complete by now, since the indexes
  // take their keys from them.
  const char* record = tail_.data() + tail_.size() - static_cast<size_t>(record_length_);
  for (auto& index : indexes_) index->Append(record_count_, record);
}

std::string Table::WriteMemo(std::string_view text) {
  if (text.empty() || memo_ == nullptr) return std::string();
  return std::to_string(memo_->Append(text));
}

// Takes the first run of digits as the block number: blanks followed by "12" read block 12. A
// reference without digits gives an empty text.
std::string Table::ReadMemo(std::string_view reference) const {
  if (memo_ == nullptr) return std::string();
  uint32_t block = 0;
  bool digits = false;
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

// Moves the kept records down over the deleted ones, then writes the memo file anew and rebuilds
// the indexes. If record 2 of 5 is deleted, records 3, 4 and 5 become 2, 3 and 4. The memo texts
// of all kept records are held in memory meanwhile.
void Table::Pack() {
  SyncIndexes();
  // Empties the tail, so every record is reached through the pages from here on.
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
    if (kept != r) {
      // Copied first, because fetching the target page may replace the page the source lies in.
      // The target number is lower than the source, so no unread record is overwritten.
      record.assign(RecordAt(r), record_length_);
      std::memcpy(MutableRecordAt(kept), record.data(), record_length_);
    }
  }
  FlushRecords();
  // Without this, pages cached beyond the new end would still be found by number once appended
  // records reach them, and would show old rows.
  for (Page& page : pages_) page.number = -1;
  record_count_ = kept;
  file_records_ = kept;

  if (memo_) {
    memo_->Reset();
    size_t next = 0;
    for (int64_t r = 1; r <= kept; ++r) {
      for (int c : memo_columns) {
        // The texts are taken in the order they were collected, by record and then by memo column,
        // so both loops must go the same way.
        std::string reference = WriteMemo(kept_memos[next++]);
        reference.insert(
            0, columns_[c].width - std::min<size_t>(reference.size(), columns_[c].width), ' ');
        std::memcpy(MutableRecordAt(r) + offsets_[c], reference.data(), columns_[c].width);
      }
    }
  }
  RewriteHeader();
  // Record numbers have changed, so the old entries would point at the wrong records.
  for (auto& index : indexes_) {
    index->Build(record_count_, [this](int64_t r) { return RecordAt(r); });
  }
  recno_ = 1;
  found_ = false;
}

// --- indexes ------------------------------------------------------------------

bool Table::BuildIndex(const std::string& path, std::string_view key_expression, bool unique,
                       int* os_error) {
  SyncIndexes();
  KeySpec column_spec;
  if (!ParseKeyExpression(key_expression, columns_, offsets_, &column_spec)) {
    throw std::invalid_argument("index key names no character or numeric column: " +
                                std::string(key_expression));
  }
  CloseIndexes();
  auto index = std::make_unique<Index>(path, column_spec, unique);
  index->Build(record_count_, [this](int64_t r) { return RecordAt(r); });
  if (!index->Write(os_error)) return false;
  indexes_.push_back(std::move(index));
  key_column_[column_spec.column] = true;
  GoTop();
  return true;
}

// Adds an index to those open. Only the first one sets the record order, so the position moves to
// the top for that one alone; later ones are just kept up to date.
bool Table::OpenIndex(const std::string& path, int* os_error) {
  SyncIndexes();
  auto index = Index::Read(
      path, columns_, offsets_, record_count_, [this](int64_t r) { return RecordAt(r); }, os_error);
  if (index == nullptr) return false;
  key_column_[index->key_spec().column] = true;
  indexes_.push_back(std::move(index));
  if (indexes_.size() == 1) GoTop();
  return true;
}

void Table::CloseIndexes() {
  SyncIndexes();
  for (auto& index : indexes_) {
    int os_error = 0;
    if (index->changed() && !index->Write(&os_error)) NoteWriteError(index->path(), os_error);
  }
  indexes_.clear();
  // The flags have to go with the indexes, or writes to former key columns would still be noted as
  // key changes.
  key_column_.assign(columns_.size(), false);
}

// Searches the first index. A miss, or a table without an index, leaves the position past the end.
bool Table::Seek(std::string_view key) {
  SyncIndexes();
  int64_t record = HasIndex() ? indexes_[0]->Seek(key) : 0;
  found_ = record != 0;
  recno_ = found_ ? record : record_count_ + 1;
  return found_;
}

// Only notes the record, so writing several key columns of one record costs a single index update
// later. There is room for one number, which is why the moving methods call SyncIndexes before
// they change recno_.
void Table::KeyColumnWritten(int column) {
  if (key_column_[column]) key_dirty_record_ = recno_;
}

void Table::UpdateIndexes() {
  const int64_t record = key_dirty_record_;
  key_dirty_record_ = 0;
  // A number past the end has no record to take a key from.
  if (record > record_count_) return;
  for (auto& index : indexes_) index->Update(record, RecordAt(record));
}

}  // namespace wosnet
