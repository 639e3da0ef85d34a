// src/dbf, the file formats over base: tables, memo files and indexes, their
// byte layouts in dbf/format.h and dbf/index_file.h. Failures are returned
// (false or nullptr with the OS error number); the store shows them.
//
// A dBASE III table: the DBF file with its records, the DBT memo file beside
// it, the open indexes and the current position. Records are reached by
// offset through a page cache; appends collect in a tail buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/platform.h"
#include "base/write_behind.h"
#include "dbf/column.h"
#include "dbf/format.h"
#include "dbf/memo_file.h"

namespace wosnet {

class Index;
struct KeySpec;

class Table {
 public:
  // Opens the table file `path` (and its memo file when it has a memo
  // column) for exclusive use, at the first record. Returns nullptr with
  // *os_error and *failed_path set when a file cannot be opened, and with
  // *damage saying what is wrong when the table file is damaged. Shared, the
  // files are opened for reading only and other opens of them still succeed:
  // nothing may then be written to the table.
  [[nodiscard]] static std::unique_ptr<Table> Open(const std::string& path, int* os_error,
                                                   std::string* failed_path,
                                                   std::string* damage = nullptr,
                                                   FileUse use = FileUse::kExclusive);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Writes everything pending: records, the memo file, the header rewrite
  // when the record count changed, the indexes whose entries changed.
  void Close();

  const std::string& path() const { return path_; }
  const std::vector<ColumnSpec>& columns() const { return columns_; }
  bool has_memo() const { return memo_ != nullptr; }
  int record_length() const { return record_length_; }
  int column_offset(int column) const { return offsets_[column]; }
  int FieldIndex(std::string_view name) const;

  // --- position ---------------------------------------------------------------
  int64_t RecNo() const { return recno_; }
  int64_t RecCount() const { return record_count_; }
  bool Eof() const { return recno_ > record_count_; }
  bool Found() const { return found_; }
  void SetFound(bool found) { found_ = found; }
  void GoTop();
  void GoBottom();
  void Skip(int64_t n) {
    // One record on in record order, the step of every walk, needs no more.
    if (n == 1 && indexes_.empty() && key_dirty_record_ == 0) {
      found_ = false;
      if (!Eof()) ++recno_;
      return;
    }
    SkipBy(n);
  }
  void Goto(int64_t record);

  // --- records ----------------------------------------------------------------
  // The current record's bytes (blank at the end of the table); valid until
  // the next operation on this table.
  std::string_view RecordBytes() const;
  std::string_view RawColumn(int column) const {
    return std::string_view(RecordAt(recno_) + offsets_[column], columns_[column].width);
  }
  std::string ReadColumnText(int column) const;  // C/N: stored text; M: memo text
  // Writes the current record (nothing at the end of the table).
  void WriteText(int column, std::string_view text);  // C cut/padded, M memo write
  // Stores the number display; false (the column then holds "*") when it
  // does not fit.
  [[nodiscard]] bool WriteNumber(int column, double value);
  void SetDeleted(bool deleted);
  bool IsDeleted() const;
  // Appends a record holding `bytes` (cut or padded with spaces to the
  // record length; byte 0 the deletion mark) and makes it current. The bytes
  // must not lie in this table's own records.
  void AppendRecord(std::string_view bytes);
  void AppendBlank() { AppendRecord(std::string_view()); }
  // The same in two halves, for a record made in place: BeginAppend returns
  // a record of spaces to fill; EndAppend appends it and makes it current.
  // Nothing else may touch the table in between.
  char* BeginAppend();
  void EndAppend();
  // Stores `text` in the memo file and returns the reference to keep.
  std::string WriteMemo(std::string_view text);
  std::string ReadMemo(std::string_view reference) const;

  // Removes the marked records, rebuilds the memo file and the indexes, and
  // goes to record 1.
  void Pack();

  // --- indexes ----------------------------------------------------------------
  // Builds an index over every record and makes it the only open one,
  // controlling, at its first entry. False (no index open) when the index
  // file cannot be created; *os_error set.
  [[nodiscard]] bool BuildIndex(const std::string& path, std::string_view key_expression,
                                bool unique, int* os_error);
  // The same as BuildIndex, the entries taken in an order the caller knows
  // (Index::BuildInOrder) where the index is kept in its file.
  [[nodiscard]] bool BuildIndexInOrder(
      const std::string& path, std::string_view key_expression, bool unique, int64_t count,
      const std::function<void(const std::function<void(uint32_t record, const char* key)>&)>&
          entries,
      int* os_error);
  // The same index made by copying the index file `source`, which the same
  // build wrote over these very records, instead of sorting them again
  // (Index::CopyBuilt; the caller vouches for the records). False, with no
  // index open, when the copy cannot be made: building it is then the way.
  [[nodiscard]] bool CopyIndex(const std::string& path, const std::string& source,
                               std::string_view key_expression, bool unique);
  // Opens an index file on this table; it becomes controlling when none was.
  [[nodiscard]] bool OpenIndex(const std::string& path, int* os_error);
  void CloseIndexes();
  bool HasIndex() const { return !indexes_.empty(); }
  // What the controlling index reads; nullptr when no index is open.
  const KeySpec* ControllingKey() const;
  // Seek in the controlling index with the prefix rule; sets found.
  bool Seek(std::string_view key);

  // Brings the indexes up to date with the current record's key columns; the
  // moves, seeks and the close do this themselves.
  void SyncIndexes() {
    if (key_dirty_record_ != 0) UpdateIndexes();
  }

  // The first write to the table's files (table, memo, index) that failed
  // since the table was opened: the file's path and the OS error number. The
  // path is empty while every write went through; the store reports it when
  // the table closes.
  const std::string& write_failed_path() const { return write_failed_path_; }
  int write_error() const { return write_error_; }

 private:
  Table() = default;

  // Page bytes are read from the file before they are used: a page made
  // larger is left unfilled rather than zeroed first.
  template <typename T>
  struct Unfilled : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = Unfilled<U>;
    };
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
      if constexpr (sizeof...(Args) == 0) {
        ::new (static_cast<void*>(at)) U;
      } else {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
      }
    }
  };
  struct Page {
    int64_t number = -1;
    bool dirty = false;
    std::vector<char, Unfilled<char>> bytes;
  };

  static constexpr size_t kTailBytes = 1 << 20;  // appended records written in runs of this size
  static constexpr size_t kPageSlots = 256;      // at most 2 MB of pages per table
  static_assert((kPageSlots & (kPageSlots - 1)) == 0, "a page's slot is its number's low bits");

  // A record on a cached page is found here; the rest is LoadPage's work.
  const char* RecordAt(int64_t record) const {
    if (record < 1 || record > record_count_) return blank_record_.data();
    if (record > file_records_) {
      return tail_.data() + static_cast<size_t>(record - file_records_ - 1) * record_length_;
    }
    // A walk reads many records of one page in a row: those need no division.
    const uint64_t on_hot_page = static_cast<uint64_t>(record - hot_first_);
    if (on_hot_page < static_cast<uint64_t>(records_per_page_)) {
      return hot_bytes_ + static_cast<size_t>(on_hot_page) * record_length_;
    }
    return RecordOnPage(record);
  }
  // RecordAt for a record of the file that is not on the hot page; its page
  // becomes the hot page.
  const char* RecordOnPage(int64_t record) const;
  // To be called before a page's slot is given other bytes or another page.
  void ForgetHotPage() const {
    hot_first_ = kNoHotPage;
    hot_bytes_ = nullptr;
  }
  char* MutableRecordAt(int64_t record);
  Page& SlotOf(int64_t page) const { return pages_[static_cast<size_t>(page) & (kPageSlots - 1)]; }
  Page& LoadPage(int64_t page) const;
  // BuildIndex and CopyIndex: a new index filled by `fill` becomes the only
  // open one.
  bool MakeIndex(const std::string& path, std::string_view key_expression, bool unique,
                 const std::function<bool(Index&)>& fill);
  void UpdateIndexes();  // for the record in key_dirty_record_
  void SkipBy(int64_t n);
  void WritePage(Page& page) const;
  // Writes dirty pages back, one write per run of consecutive pages.
  void WritePages(std::vector<Page*>& pages) const;
  void FlushTail();
  void FlushRecords();
  // Waits for the table's queued writes; a failure among them is noted.
  void SettleWrites() const;
  void RewriteHeader();
  void KeyColumnWritten(int column);
  // Keeps the first failed write (path and the last OS error number).
  void NoteWriteError(const std::string& path, int os_error) const;

  std::string path_;
  platform::File file_;
  mutable QueuedWrites writes_;  // record writes on their way to file_
  std::string header_;           // the first 32 bytes as read
  std::vector<ColumnSpec> columns_;
  std::vector<int> offsets_;
  int header_length_ = 0;
  int record_length_ = 0;
  int64_t record_count_ = 0;
  int64_t file_records_ = 0;  // records in the file; the rest are in tail_
  bool count_changed_ = false;
  mutable std::string write_failed_path_;
  mutable int write_error_ = 0;

  int64_t records_per_page_ = 1;
  mutable std::vector<Page> pages_;  // direct-mapped by page number
  // The page RecordAt found last: its first record and its bytes in its slot.
  static constexpr int64_t kNoHotPage = -(int64_t{1} << 62);
  mutable int64_t hot_first_ = kNoHotPage;
  mutable const char* hot_bytes_ = nullptr;
  mutable int64_t last_loaded_page_ = -2;  // the last page a read brought in
  mutable std::string write_buffer_;       // page write-backs; handed to the queue
  std::string tail_;                       // records file_records_ + 1 ... record_count_
  std::string blank_record_;
  std::string write_scratch_;  // a text being written, copied out of any page

  std::unique_ptr<MemoFile> memo_;
  std::vector<std::unique_ptr<Index>> indexes_;  // the first is controlling
  std::vector<bool> key_column_;                 // columns some open index reads
  int64_t key_dirty_record_ = 0;                 // record whose key columns were written

  int64_t recno_ = 1;
  bool found_ = false;
};

}  // namespace wosnet
