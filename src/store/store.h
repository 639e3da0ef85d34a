// src/store, the layer the steps are written in, over dbf and base.
//
// The state of a run and the table operations the steps are written in: nine
// work areas with one current over the tables of dbf/, fixed-width text
// transfer, printing and the alert with its retry loop. Every table operation acts on the
// current work area, as the steps' procedures say.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "dbf/column.h"
#include "dbf/table.h"
#include "dbf/table_check.h"
#include "store/alert.h"
#include "store/console.h"
#include "store/fixed_width.h"
#include "store/index_note.h"
#include "store/output.h"

namespace wosnet {

class Store {
 public:
  // Files are named relative to `dir` (the working directory of the run).
  Store(Console& console, std::filesystem::path dir = ".");
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  Console& console() { return console_; }
  Output& out() { return *output_; }
  const std::filesystem::path& dir() const { return dir_; }
  std::string PathOf(std::string_view name) const;  // dir / name

  // --- the alert and the active operations -------------------------------
  // Shows the alert; returns Retry or Default, throws QuitRun on Quit.
  Choice Alert(const Failure& failure);
  // The alerts shown so far.
  int64_t alerts_shown() const { return alerts_shown_; }
  // A file failure (open, create, read or write) answered Default: the run
  // went on without that file whole.
  struct FailedFile {
    std::string name;         // "mtrx.net"
    std::string description;  // "Write error"
    bool operator==(const FailedFile&) const = default;
  };
  // Every such failure so far, each once, in the order they were met.
  const std::vector<FailedFile>& failed_files() const { return failed_files_; }
  // Called once, before the next alert shows; it may throw to give up the
  // work that met the alert.
  void SetAlertGate(std::function<void()> gate) { alert_gate_ = std::move(gate); }
  // Runs `attempt` until it succeeds (returns true); after each failure
  // shows the alert `failure()` describes: Retry runs it again, Default gives
  // up (false), Quit ends the run.
  template <typename Attempt, typename FailureOf>
  bool Retrying(const Attempt& attempt, const FailureOf& failure) {
    while (!attempt()) {
      if (Alert(failure()) == Choice::kDefault) return false;
    }
    return true;
  }
  void PushOperation(std::string name, int line);
  void PopOperation();

  // --- run state ------------------------------------------------------------
  // Closes every table (pending header rewrites), closes the capture files
  // (alternate with 0x1A) and switches capture off.
  void FullReset();
  // The full reset after a Quit: nothing is asked any more; the Quit text of
  // every further file that fails to close (a full disk fails them all) is
  // returned, one after the other.
  std::string CloseAfterQuit();

  // --- work areas -----------------------------------------------------------
  void Select(int area) {  // 1..9
    if (area < 1 || area > 9) [[unlikely]]
      NoSuchArea(area);
    current_ = area;
  }
  int selected() const { return current_; }
  bool InUse() const { return areas_[current_] != nullptr; }  // a table is open in the current area

  // --- files ----------------------------------------------------------------
  bool EraseFile(std::string_view name);  // exact name; false when it fails
  bool FileExists(std::string_view name) const;

  // --- tables ---------------------------------------------------------------
  // Opens the table (".dbf" added without extension) for exclusive use in the
  // current area, closing what it held; goes to the first record.
  // Failure: DBFNTX/1001 with the OS error number (Quit, Retry, Default).
  // A damaged table file, or one without a column of `needs` (with its
  // type), fails the same way with what is wrong as the alert's detail.
  void Use(std::string_view name, const std::vector<ColumnNeed>& needs = {});
  // The same for reading only, taking the table from no other open: the
  // run's own exclusive opens of it still succeed while it is open here. For
  // a table no step writes any more, read on a thread of its own; nothing
  // may be written to it.
  void UseShared(std::string_view name);
  void CloseArea();  // closes the current area's table
  void CloseAll();   // closes every table

  // Creates a table from a list of columns and leaves it open in the current area.
  void CreateTable(std::string_view name, const std::vector<ColumnSpec>& columns);
  // Creates the empty structure table (FIELD_NAME C10, FIELD_TYPE C1,
  // FIELD_LEN N3, FIELD_DEC N3) and leaves it open in the current area.
  void CreateStructureTable(std::string_view name);
  // Appends a row describing one column to the structure table open in the
  // current area; a width or decimals of 0 leaves that column blank.
  void AppendStructureRow(std::string_view name, std::string_view type, int width = 0,
                          int decimals = 0);
  // Creates `name` from the structure table `structure` and leaves it open.
  void CreateFromStructure(std::string_view name, std::string_view structure);
  // Creates `name` with the current table's columns, no records, not opened.
  void CopyStructure(std::string_view name);
  // Writes the structure table `name` describing the current table; not opened.
  void CopyStructureAsStructureTable(std::string_view name);
  // Copies every record (controlling order, marks kept) to the new table `name`.
  void CopyAllRecords(std::string_view name);
  // Copies, in controlling order, the records that are not marked and meet
  // the condition to the new table `name`: the table that copying every
  // record, marking the others and packing would leave, without the rewrites.
  void CopyRecordsWhere(std::string_view name, const std::function<bool()>& condition);

  // Column lookup (case-insensitive); -1 when absent.
  int FieldIndex(std::string_view name) const;
  const std::vector<ColumnSpec>& Columns() const;

  void AppendBlank();
  // Appends a record made of `bytes`: the deletion mark, then the columns
  // side by side as stored (cut or padded with spaces to the record length).
  void AppendRecord(std::string_view bytes);
  // Where a column's stored bytes begin in a record.
  int ColumnOffset(int column) const;
  // C: cut or padded to the width; M: memo write; N: text-to-number, then display.
  void Write(std::string_view column, std::string_view text);
  void Write(int column, std::string_view text);
  // N: number display in the column's width and decimals; on overflow "*"
  // and the DBFNTX/1021 alert (Quit, Default), once for each column of a
  // table in a run.
  void WriteNumber(std::string_view column, double value);
  void WriteNumber(int column, double value);
  // C: the stored text (exactly the width); M: the memo text; N: the stored
  // text. Blank at the end of the table.
  std::string Read(std::string_view column) const;
  std::string Read(int column) const;
  // The raw bytes of a C or N column in the current record (no copy; valid
  // until the next operation on this area). Blank at the end of the table.
  std::string_view ReadRaw(int column) const { return Need("FIELDGET").RawColumn(column); }
  // N: the number read from the stored text (blank and "*" give 0).
  double ReadNumber(std::string_view column) const;
  double ReadNumber(int column) const;
  Number ReadNumberValue(std::string_view column) const;  // with display attributes

  void MarkDeleted();
  bool IsDeleted() const;
  // Marks every record (controlling order) for which the condition holds
  // (all when none is given).
  void DeleteAll(const std::function<bool()>& condition = nullptr);
  void Pack();
  // Delete all records and pack.
  void Zap() {
    DeleteAll();
    Pack();
  }

  void GoTop();
  void Skip(int64_t n = 1) { Need("SKIP").Skip(n); }
  void Goto(int64_t record);
  int64_t RecNo() const;
  int64_t RecCount() const;
  bool Eof() const { return !InUse() || areas_[current_]->Eof(); }
  bool Found() const;
  // Goes to the first record and moves until the condition holds (found) or
  // to the end of the table (not found).
  bool Locate(const std::function<bool()>& condition);
  // For every record from the first (controlling order): if there is no
  // condition or it holds, perform the action. Ends at the end of the table.
  void ForEach(const std::function<void()>& action,
               const std::function<bool()>& condition = nullptr);

  // --- indexes --------------------------------------------------------------
  // Key expressions: a column name ("country"), "upper(au)", a numeric column
  // ("varnr"). The new index replaces the open ones and becomes controlling.
  void BuildIndex(std::string_view name, std::string_view key_expression);
  // The same; with a note of the same index built before over this table,
  // the noted file is copied instead when the note still holds. `taken`, when
  // given, then notes the index this build makes (store/index_note.h).
  void BuildIndex(std::string_view name, std::string_view key_expression, const IndexNote* same,
                  IndexNote* taken);
  // The same, the records taken in an order the caller knows: `entries`
  // visits all `count` of them in key order (equal keys in record order),
  // each with its key, and starts again at every call
  // (Index::BuildInOrder). The caller vouches for the order and the keys.
  using IndexEntryVisit = std::function<void(uint32_t record, const char* key)>;
  void BuildIndexInOrder(std::string_view name, std::string_view key_expression, int64_t count,
                         const std::function<void(const IndexEntryVisit&)>& entries);
  void SetUniqueIndexing(bool on) { unique_indexing_ = on; }
  bool unique_indexing() const { return unique_indexing_; }
  void CloseIndexes();
  void OpenIndex(std::string_view name);
  // Seek with the prefix rule; sets and returns the found flag.
  bool Seek(std::string_view key);

  // --- fixed-width text transfer --------------------------------------------
  void ExportSdf(std::string_view name, const std::vector<std::string>& columns);
  void ImportSdf(std::string_view name);
  // The same, each line first given its final shape by `shape` (from the
  // line's first record-width bytes to the bytes cut into the columns), so
  // that a rearrangement of every line costs no second walk over the table;
  // the percentage of the file read shows at `progress_row`, `progress_col`.
  // With `growing`, the file is read as far as it is written, until whole.
  void ImportSdf(std::string_view name, const SdfLineShape& shape, int progress_row,
                 int progress_col, GrowingFile* growing = nullptr);

  // Whether a write to the current table's files has failed since the table
  // was opened (the failure shows when it closes); false when none is open.
  bool WriteFailed() const;

  // The table in the current area (nullptr when none); for the store's own
  // modules and for tests.
  Table* current_table() const;

 private:
  friend class WholeRow;
  // The current area's table; DBCMD/2001 when the area is empty.
  Table& Need(const char* operation) const {
    if (areas_[current_] != nullptr) [[likely]]
      return *areas_[current_];
    return NeedAfterAlert(operation);
  }
  Table& NeedAfterAlert(const char* operation) const;
  [[noreturn]] static void NoSuchArea(int area);
  int Column(const char* operation, std::string_view name) const;
  // Opens a table with the DBFNTX/1001 alert; nullptr after Default.
  std::unique_ptr<Table> OpenTable(std::string_view name, const std::vector<ColumnNeed>& needs = {},
                                   bool shared_reading = false);
  // Closes the area's table; a write to its files that failed while it was
  // open shows DBFNTX/1011 "Write error" with the file name (Quit, Default).
  void CloseTable(std::unique_ptr<Table>& area);
  // Creates the table (and memo) files with the DBFNTX/1004 and 1005 alerts;
  // false after Default.
  bool CreateFiles(std::string_view name, const std::vector<ColumnSpec>& columns);
  // The copy of the current table's records for which `keep` holds (all when
  // none is given).
  void CopyRecords(std::string_view name, const std::function<bool()>& keep);

  Console& console_;
  std::filesystem::path dir_;
  std::unique_ptr<Output> output_;
  std::vector<ActiveOperation> operations_;
  std::unique_ptr<Table> areas_[10];
  int current_ = 1;
  bool unique_indexing_ = false;
  std::set<std::string> width_alerted_;  // table path + '\n' + column name
  bool closing_after_quit_ = false;
  int64_t alerts_shown_ = 0;
  std::vector<FailedFile> failed_files_;
  int64_t indexes_built_ = 0;  // by BuildIndex, copies included
  std::function<void()> alert_gate_;
};

// Marks an operation of the program as active for the "Called from" lines.
class OperationScope {
 public:
  OperationScope(Store& store, std::string name, int line) : store_(store) {
    store_.PushOperation(std::move(name), line);
  }
  ~OperationScope() { store_.PopOperation(); }
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;

 private:
  Store& store_;
};

// A record appended to the current table, made in place: Begin gives a
// blank live record at the table's end, each column put is cut to its width,
// End appends it. Only for text that goes in as it is (C columns, or a number
// display that fits); nothing else may touch the table between Begin and End.
class WholeRow {
 public:
  explicit WholeRow(Store& store);
  // Whether the table has the column (a FieldIndex, -1 for none) with this
  // type: the steps make rows whole only where the columns are as the
  // import makes them, and go column by column otherwise.
  bool Holds(int column, char type) const;
  // The display of a whole number in the N column, when it fits there; it
  // stays valid until the next call for the column. A number that does not
  // fit goes the long way, to the data width alert.
  std::optional<std::string_view> WholeNumber(int column, double value);
  void Begin();
  void Put(int column, std::string_view text);
  void End();

 private:
  Store& store_;
  Table* table_ = nullptr;  // the current table when the row was made
  std::vector<ColumnSpec> columns_;
  std::vector<size_t> offsets_;
  std::vector<size_t> widths_;
  std::vector<std::string> numbers_;  // WholeNumber's displays, by column
  char* record_ = nullptr;            // between Begin and End
};

// Work done ahead of its place, on a thread of its own: `work` runs on a
// store of the folder `dir` whose screen shows nothing and answers every
// alert with Quit. True when `work` returned true and met no alert; a Quit,
// or anything else thrown, closes the store's files unasked and gives false,
// and the step at its place in the run then meets the same and shows it.
bool RunUnseen(const std::filesystem::path& dir, const std::function<bool(Store&)>& work);

}  // namespace wosnet
