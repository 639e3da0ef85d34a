// The state of a run: nine work areas with one current, the unique-indexing
// switch, the output channels and the active operations. Table operations act
// on the current area and turn the tables' failures into alerts.
#include "store/store.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "base/platform.h"
#include "dbf/table.h"
#include "dbf/table_check.h"
#include "store/fixed_width.h"

namespace wosnet {

namespace {

const std::vector<ColumnSpec>& StructureColumns() {
  // Built at the first call and kept for the rest of the program, so the reference handed out
  // stays valid.
  static const std::vector<ColumnSpec> columns = {
      {"FIELD_NAME", 'C', 10, 0},
      {"FIELD_TYPE", 'C', 1, 0},
      {"FIELD_LEN", 'N', 3, 0},
      {"FIELD_DEC", 'N', 3, 0},
  };
  return columns;
}

// A column as a table header stores it: upper-case name cut to 10, upper-case
// type, a memo reference of 10 (or 4) bytes.
ColumnSpec StoredColumn(const ColumnSpec& given) {
  ColumnSpec column;
  column.name = StoredColumnName(given.name);
  column.type = static_cast<char>(std::toupper(static_cast<unsigned char>(given.type)));
  column.width = std::max(given.width, 0);
  column.decimals = std::max(given.decimals, 0);
  if (column.type == 'M') {
    // A given width of 4 is kept; any other, 0 included, becomes kMemoReferenceWidth.
    column.width = given.width == 4 ? 4 : kMemoReferenceWidth;
    column.decimals = 0;
  } else if (column.type == 'C') {
    column.decimals = 0;
  } else if (column.type == 'N' && column.width > 255) {
    // CreateTable converts its whole list before it creates a file, so this throw leaves no
    // half-made table on disk, though the current area is already closed by then.
    throw std::invalid_argument("numeric column wider than 255: " + column.name);
  }
  return column;
}

}  // namespace

// Output receives this store while the members declared after output_ do not exist yet, so its
// constructor must not use them.
Store::Store(Console& console, std::filesystem::path dir)
    : console_(console), dir_(std::move(dir)), output_(std::make_unique<Output>(*this)) {}

Store::~Store() {
  // A failed write can no longer be reported to anyone here.
  try {
    // Closing a table can raise an alert, and its Quit arrives as an exception. A destructor is
    // noexcept by default, so a QuitRun leaving it would end the program.
    CloseAll();
  } catch (const QuitRun&) {
  }
}

// By the rule of the filesystem `/` operator, an absolute `name` replaces dir_ instead of being
// joined to it.
std::string Store::PathOf(std::string_view name) const { return (dir_ / name).string(); }

// --- the alert and the active operations -------------------------------------

Choice Store::Alert(const Failure& failure) {
  // The gate is taken out of alert_gate_ before it is called, so it runs once even if it throws or
  // meets an alert itself. When it throws, the alert is neither counted nor shown. While closing
  // after a Quit it is passed over and stays set.
  if (alert_gate_ && !closing_after_quit_) std::exchange(alert_gate_, nullptr)();
  // Counted before the answer is known, so an alert that ends in Quit counts too. RunUnseen and
  // the index notes of BuildIndex rely on this number.
  ++alerts_shown_;
  // Nothing is shown in this state: the failure's Quit text travels in the exception, and
  // CloseAfterQuit collects it.
  if (closing_after_quit_) throw QuitRun(failure, QuitText(failure, operations_));
  const Choice choice = ShowAlert(console_, failure, operations_);
  const bool file_failure =
      failure.description == "Open error" || failure.description == "Create error" ||
      failure.description == "Read error" || failure.description == "Write error";
  // Only Default means that the run goes on without the file; after Retry the same file may still
  // succeed. Entries are compared by name and description, so a file with both an open error and a
  // write error is listed twice.
  if (choice == Choice::kDefault && file_failure) {
    FailedFile failed{failure.name, failure.description};
    if (std::find(failed_files_.begin(), failed_files_.end(), failed) == failed_files_.end()) {
      failed_files_.push_back(std::move(failed));
    }
  }
  return choice;
}

void Store::PushOperation(std::string name, int line) {
  // The console must hear the name first, because the next line moves it away.
  console_.StepBegins(name);
  operations_.push_back({std::move(name), line});
}

void Store::PopOperation() {
  if (!operations_.empty()) operations_.pop_back();
}

void Store::FullReset() {
  // When a table fails to close and the alert ends in Quit, the exception skips the captures.
  // CloseAfterQuit therefore calls this function again until it gets through.
  CloseAll();
  output_->CloseCaptures();
}

std::string Store::CloseAfterQuit() {
  std::string texts;
  closing_after_quit_ = true;
  // Each failure empties its area or capture before it is reported, so
  // every round closes more; there are at most 9 tables and 2 captures.
  for (int round = 0; round < 12; ++round) {
    // Nine tables and two captures can make eleven rounds fail; the twelfth then finds nothing
    // left to close and reaches the break.
    try {
      FullReset();
      break;
    } catch (const QuitRun& failed) {
      texts += failed.error_text();
    }
  }
  closing_after_quit_ = false;
  return texts;
}

// --- work areas and files -----------------------------------------------------

void Store::NoSuchArea(int area) { throw std::out_of_range("work area " + std::to_string(area)); }

Table* Store::current_table() const { return areas_[current_].get(); }

bool Store::WriteFailed() const {
  const Table* table = areas_[current_].get();
  return table != nullptr && !table->write_failed_path().empty();
}

Table& Store::NeedAfterAlert(const char* operation) const {
  // Const readers such as RecNo come here through Need, while Alert changes the store's counters
  // and lists; hence the cast.
  Store* self = const_cast<Store*>(this);
  // The test is repeated after the alert, so the reference returned below can't come from an empty
  // area.
  while (areas_[current_] == nullptr) {
    self->Alert(Failure::WorkAreaNotInUse(operation));  // Quit is the only choice
  }
  return *areas_[current_];
}

bool Store::EraseFile(std::string_view name) { return platform::Erase(PathOf(name)); }

bool Store::FileExists(std::string_view name) const { return platform::Exists(PathOf(name)); }

// --- opening and creating tables ----------------------------------------------

std::unique_ptr<Table> Store::OpenTable(std::string_view name, const std::vector<ColumnNeed>& needs,
                                        bool shared_reading) {
  const std::string file = WithDefaultExtension(name, ".dbf");
  const std::string path = PathOf(file);
  std::unique_ptr<Table> table;
  // The attempt fills these variables and the failure function reads them afterwards, so each
  // alert describes the latest attempt.
  int os_error = 0;
  std::string failed_path;
  std::string damage;
  auto open = [&] {
    table = Table::Open(path, &os_error, &failed_path, &damage,
                        shared_reading ? FileUse::kSharedReading : FileUse::kExclusive);
    if (table != nullptr) {
      damage = ColumnDamage(table->columns(), needs);
      // A table that opens but fails the column check is dropped and counts as a failed attempt,
      // so Retry opens the file afresh and Default leaves the result null.
      if (!damage.empty()) table.reset();
    }
    return table != nullptr;
  };
  Retrying(open, [&] {
    const std::string shown = failed_path == path ? file : WithExtension(file, ".dbt");
    // A damaged file is named with what is wrong: "cs.dbf (column CSNR missing)".
    return Failure::Open("DBFNTX", 1001, damage.empty() ? shown : shown + " (" + damage + ")",
                         os_error);
  });
  return table;
}

bool Store::CreateFiles(std::string_view name, const std::vector<ColumnSpec>& columns) {
  const std::string file = WithDefaultExtension(name, ".dbf");
  int os_error = 0;
  if (!Retrying([&] { return CreateTableFile(PathOf(file), columns, &os_error); },
                [&] { return Failure::Create("DBFNTX", 1004, file, os_error); })) {
    return false;
  }
  bool memo = false;
  for (const ColumnSpec& column : columns) memo = memo || column.type == 'M';
  // The memo file comes second, once the table file exists. Its alert offers no Default, so
  // Retrying comes back only after success and its result needs no test.
  if (memo) {
    const std::string memo_file = WithExtension(file, ".dbt");
    Retrying(
        [&] { return CreateMemoFile(PathOf(memo_file), &os_error); },
        [&] { return Failure::Create("DBFNTX", 1005, memo_file, os_error, Answers::kQuitRetry); });
  }
  return true;
}

void Store::Use(std::string_view name, const std::vector<ColumnNeed>& needs) {
  // The old table is closed before the open, so `name` may be the very file this area holds. After
  // Default the area is left empty, and callers find that out through InUse.
  CloseArea();
  areas_[current_] = OpenTable(name, needs);
}

void Store::UseShared(std::string_view name) {
  CloseArea();
  areas_[current_] = OpenTable(name, {}, true);
}

void Store::CloseArea() { CloseTable(areas_[current_]); }

void Store::CloseAll() {
  // The array has ten slots, but Select accepts 1 to 9, so slot 0 stays empty and CloseTable
  // passes over it. If a Quit interrupts the loop, the areas not yet reached stay open for the
  // next call.
  for (auto& area : areas_) CloseTable(area);
}

// The area is empty before the alert shows, so that a Quit leaves nothing
// half closed. The bytes that failed cannot be written again: Quit or Default.
void Store::CloseTable(std::unique_ptr<Table>& area) {
  if (area == nullptr) return;
  std::unique_ptr<Table> closing = std::move(area);
  closing->Close();
  if (closing->write_failed_path().empty()) return;
  // The file name and error number are copied out here because the table that holds them is
  // destroyed before the alert.
  const std::string file = std::filesystem::path(closing->write_failed_path()).filename().string();
  const int os_error = closing->write_error();
  closing.reset();
  Alert(Failure::Write("DBFNTX", 1011, file, os_error));
}

void Store::CreateTable(std::string_view name, const std::vector<ColumnSpec>& columns) {
  // The area is closed first, so the table open in it may be the one that is created anew.
  CloseArea();
  std::vector<ColumnSpec> stored;
  for (const ColumnSpec& column : columns) stored.push_back(StoredColumn(column));
  // After Default the area stays empty; no table is opened in it.
  if (!CreateFiles(name, stored)) return;
  Use(name);
}

void Store::CreateStructureTable(std::string_view name) { CreateTable(name, StructureColumns()); }

void Store::AppendStructureRow(std::string_view name, std::string_view type, int width,
                               int decimals) {
  AppendBlank();
  Write("FIELD_NAME", name);
  Write("FIELD_TYPE", type);
  // A column left blank reads back as 0 in CreateFromStructure, so a 0 loses nothing by not being
  // written.
  if (width > 0) WriteNumber("FIELD_LEN", width);
  if (decimals > 0) WriteNumber("FIELD_DEC", decimals);
}

void Store::CreateFromStructure(std::string_view name, std::string_view structure) {
  CloseArea();
  Use(structure);
  if (!InUse()) return;
  // This reference is good only until the CloseArea below, so every row is gathered into `columns`
  // before the structure table is closed.
  Table& rows = *areas_[current_];
  const int field_name = rows.FieldIndex("FIELD_NAME");
  const int field_type = rows.FieldIndex("FIELD_TYPE");
  const int field_len = rows.FieldIndex("FIELD_LEN");
  const int field_dec = rows.FieldIndex("FIELD_DEC");
  if (field_name < 0 || field_type < 0 || field_len < 0 || field_dec < 0) {
    throw std::invalid_argument("not a structure table: " + std::string(structure));
  }
  std::vector<ColumnSpec> columns;
  // Rows are taken by record number, and the deletion mark is not looked at: a marked row still
  // yields a column.
  for (int64_t r = 1; r <= rows.RecCount(); ++r) {
    rows.Goto(r);
    ColumnSpec column;
    column.name = std::string(rows.RawColumn(field_name));
    column.type = TrimLeading(rows.RawColumn(field_type)).substr(0, 1)[0];
    const int length = static_cast<int>(TextToNumber(rows.RawColumn(field_len)));
    const int decimals = static_cast<int>(TextToNumber(rows.RawColumn(field_dec)));
    column.width = std::max(length, 0);
    column.decimals = std::max(decimals, 0);
    if (std::toupper(static_cast<unsigned char>(column.type)) == 'C') {
      // For a character column the length and decimals fields together carry one width, which lets
      // it exceed what the length alone can hold. CopyStructureAsStructureTable makes the opposite
      // split.
      column.width = JoinCharacterWidth(column.width, column.decimals);
      column.decimals = 0;
    }
    columns.push_back(column);
  }
  CloseArea();
  CreateTable(name, columns);
}

void Store::CopyStructure(std::string_view name) {
  // These columns come from an open table and are already in stored form, so they go to
  // CreateFiles without StoredColumn.
  CreateFiles(name, Need("COPY STRUCTURE").columns());
}

void Store::CopyStructureAsStructureTable(std::string_view name) {
  const std::vector<ColumnSpec> columns = Need("COPY STRUCTURE EXTENDED").columns();
  if (!CreateFiles(name, StructureColumns())) return;
  // The new table is held here and not in a work area, so the current area keeps its table and its
  // position.
  std::unique_ptr<Table> rows = OpenTable(name);
  if (rows == nullptr) return;
  for (const ColumnSpec& column : columns) {
    int length = column.width;
    int decimals = column.decimals;
    if (column.type == 'C') {
      const CharacterWidthBytes bytes = SplitCharacterWidth(column.width);
      length = bytes.low;
      decimals = bytes.high;
    }
    rows->AppendBlank();
    // The numbers 0 to 3 follow the order of StructureColumns; a change there must be made here
    // too.
    rows->WriteText(0, column.name);
    rows->WriteText(1, std::string(1, column.type));
    // Three digits hold any width or decimals byte.
    (void)rows->WriteNumber(2, length);
    (void)rows->WriteNumber(3, decimals);
  }
  rows->Close();
}

void Store::CopyAllRecords(std::string_view name) { CopyRecords(name, nullptr); }

void Store::CopyRecordsWhere(std::string_view name, const std::function<bool()>& condition) {
  // The test runs against the current area, which is still the source, since the copy is held
  // outside the work areas. Capturing `condition` by reference is enough because CopyRecords is
  // done with it before this call returns.
  CopyRecords(name, [this, &condition] { return !IsDeleted() && condition(); });
}

void Store::CopyRecords(std::string_view name, const std::function<bool()>& keep) {
  Table& source = Need("COPY");
  if (!CreateFiles(name, source.columns())) return;
  std::unique_ptr<Table> copy = OpenTable(name);
  if (copy == nullptr) return;
  std::vector<int> memo_columns;
  for (size_t c = 0; c < source.columns().size(); ++c) {
    if (source.columns()[c].type == 'M') memo_columns.push_back(static_cast<int>(c));
  }
  for (source.GoTop(); !source.Eof(); source.Skip(1)) {
    if (keep && !keep()) continue;
    // The raw bytes begin with the deletion mark, so a marked record stays marked in the copy.
    copy->AppendRecord(source.RecordBytes());
    // The memo references among the copied bytes belong to the source's memo file. Writing each
    // text again stores it in the copy's own memo file and replaces the reference.
    for (int c : memo_columns) copy->WriteText(c, source.ReadColumnText(c));
  }
  copy->Close();
}

// --- columns and records ------------------------------------------------------

int Store::FieldIndex(std::string_view name) const {
  return InUse() ? areas_[current_]->FieldIndex(name) : -1;
}

const std::vector<ColumnSpec>& Store::Columns() const {
  // An area without a table still needs something to refer to; this empty list outlives the call.
  static const std::vector<ColumnSpec> none;
  return InUse() ? areas_[current_]->columns() : none;
}

int Store::Column(const char* operation, std::string_view name) const {
  int column = Need(operation).FieldIndex(name);
  // Turning -1 into an exception here lets the callers pass the result on as an index without a
  // test. `operation` is the name the alert carries when no table is open.
  if (column < 0) throw std::invalid_argument("no column " + std::string(name));
  return column;
}

void Store::AppendBlank() { Need("APPEND").AppendBlank(); }

void Store::AppendRecord(std::string_view bytes) { Need("APPEND").AppendRecord(bytes); }

int Store::ColumnOffset(int column) const { return Need("FIELDPOS").column_offset(column); }

WholeRow::WholeRow(Store& store) : store_(store), columns_(store.Columns()) {
  // With no table open the column list is empty, so the loop never reaches ColumnOffset and its
  // alert, and Holds is then false for every column.
  for (size_t column = 0; column < columns_.size(); ++column) {
    offsets_.push_back(static_cast<size_t>(store.ColumnOffset(static_cast<int>(column))));
    widths_.push_back(static_cast<size_t>(columns_[column].width));
  }
  // One string for each column, so the display of one number survives calls for the others.
  numbers_.resize(columns_.size());
}

bool WholeRow::Holds(int column, char type) const {
  return column >= 0 && static_cast<size_t>(column) < columns_.size() &&
         columns_[column].type == type;
}

std::optional<std::string_view> WholeRow::WholeNumber(int column, double value) {
  if (!Holds(column, 'N')) return std::nullopt;
  const ColumnSpec& number_column = columns_[column];
  std::string& shown = numbers_[column];
  // The display is written through a bare pointer, so the string must have the column's full width
  // beforehand.
  shown.resize(widths_[column]);
  if (!WholeNumberDisplayInto(value, number_column.width, number_column.decimals, shown.data())) {
    return std::nullopt;
  }
  return std::string_view(shown);
}

void WholeRow::Begin() {
  // The table is looked up at each Begin, while offsets and widths stay as the constructor found
  // them. A row may therefore be used again only on a table with the same columns.
  table_ = &store_.Need("APPEND");
  record_ = table_->BeginAppend();
}

void WholeRow::Put(int column, std::string_view text) {
  // The index is not checked: it must be one that Holds accepts, and the call must lie between
  // Begin and End, while record_ points into the record.
  const size_t c = static_cast<size_t>(column);
  const std::string_view kept = CutText(text, widths_[c]);
  // The record starts blank, so a shorter text needs no padding: "AB" in a column of 5 leaves
  // three spaces after it.
  if (!kept.empty()) std::memcpy(record_ + offsets_[c], kept.data(), kept.size());
}

void WholeRow::End() {
  table_->EndAppend();
  // The pointer served the record just appended; the next Begin supplies a new one.
  record_ = nullptr;
}

void Store::Write(std::string_view column, std::string_view text) {
  Write(Column("REPLACE", column), text);
}

void Store::Write(int column, std::string_view text) {
  Table& table = Need("REPLACE");
  if (table.columns()[column].type == 'N') {
    // Text for a numeric column takes the number path, so it gets the column's format and, if it
    // does not fit, the data width alert.
    WriteNumber(column, TextToNumber(text));
  } else {
    table.WriteText(column, text);
  }
}

void Store::WriteNumber(std::string_view column, double value) {
  WriteNumber(Column("REPLACE", column), value);
}

void Store::WriteNumber(int column, double value) {
  Table& table = Need("REPLACE");
  const ColumnSpec& column_spec = table.columns()[column];
  if (column_spec.type != 'N')
    throw std::invalid_argument("number written to column " + column_spec.name);
  if (table.WriteNumber(column, value)) return;
  // One alert per column of a table: after Default the rest that do not fit
  // keep their "*" without asking again (a document of 20,000 authors would
  // otherwise ask 10,001 times for the same column).
  std::string key = table.path() + '\n' + column_spec.name;
  if (width_alerted_.count(key) != 0) return;
  Alert(Failure::DataWidth(column_spec.name));
  // Recorded only once the alert has returned; a Quit leaves through the exception and records
  // nothing.
  width_alerted_.insert(std::move(key));
}

std::string Store::Read(std::string_view column) const { return Read(Column("FIELDGET", column)); }

std::string Store::Read(int column) const { return Need("FIELDGET").ReadColumnText(column); }

double Store::ReadNumber(std::string_view column) const {
  return ReadNumber(Column("FIELDGET", column));
}

double Store::ReadNumber(int column) const {
  return TextToNumber(Need("FIELDGET").RawColumn(column));
}

Number Store::ReadNumberValue(std::string_view column) const {
  const int field = Column("FIELDGET", column);
  // Column has already gone through Need, so the area is known to hold a table here.
  const ColumnSpec& column_spec = areas_[current_]->columns()[field];
  return Number::FromColumn(ReadNumber(field), column_spec.width, column_spec.decimals);
}

void Store::MarkDeleted() { Need("DELETE").SetDeleted(true); }

bool Store::IsDeleted() const { return Need("DELETED").IsDeleted(); }

void Store::DeleteAll(const std::function<bool()>& condition) {
  // Taking the table here gives the alert for an empty area the name DELETE; the Need inside
  // ForEach then finds the table open.
  Table& table = Need("DELETE");
  ForEach([&table]() { table.SetDeleted(true); }, condition);
}

void Store::Pack() { Need("PACK").Pack(); }

// --- moves ----------------------------------------------------------------------

void Store::GoTop() { Need("GOTOP").GoTop(); }

void Store::Goto(int64_t record) { Need("GOTO").Goto(record); }

int64_t Store::RecNo() const { return Need("RECNO").RecNo(); }

int64_t Store::RecCount() const { return Need("RECCOUNT").RecCount(); }

bool Store::Found() const { return InUse() && areas_[current_]->Found(); }

bool Store::Locate(const std::function<bool()>& condition) {
  Table& table = Need("LOCATE");
  for (table.GoTop(); !table.Eof(); table.Skip(1)) {
    if (condition()) {
      // The found flag belongs to the table, and the position stays on the matching record for the
      // caller to read.
      table.SetFound(true);
      return true;
    }
  }
  table.SetFound(false);
  return false;
}

void Store::ForEach(const std::function<void()>& action, const std::function<bool()>& condition) {
  // The table is taken once, so the loop keeps moving this one even if the action selects another
  // area. The action must not close it, which would leave the reference dangling. If it moves the
  // record, the next Skip starts from the new position.
  Table& table = Need("EVAL");
  for (table.GoTop(); !table.Eof(); table.Skip(1)) {
    if (!condition || condition()) action();
  }
}

// --- indexes ----------------------------------------------------------------------

void Store::BuildIndex(std::string_view name, std::string_view key_expression) {
  BuildIndex(name, key_expression, nullptr, nullptr);
}

void Store::BuildIndex(std::string_view name, std::string_view key_expression,
                       const IndexNote* same, IndexNote* taken) {
  Table& table = Need("INDEX");
  const std::string file = WithDefaultExtension(name, ".ntx");
  const std::string path = PathOf(file);
  // The tests run from left to right, and the file is copied only when the note holds for the same
  // table, key, unique switch and record count. The pair of counters is passed before
  // indexes_built_ grows. A note taken when it stood at 1 meets 1 again at the next build, but 2
  // if another index was built between.
  const bool copied = same != nullptr &&
                      same->Holds(table.path(), key_expression, unique_indexing_, table.RecCount(),
                                  {alerts_shown_, indexes_built_}) &&
                      table.CopyIndex(path, same->index_path(), key_expression, unique_indexing_);
  // Copies and failed builds count as well, since this line comes before either outcome is known.
  ++indexes_built_;
  // After a copy `taken` is left as it was.
  if (copied) return;  // a copy that cannot be made is built here, with its alerts
  int os_error = 0;
  Retrying([&] { return table.BuildIndex(path, key_expression, unique_indexing_, &os_error); },
           [&] { return Failure::Create("DBFNTX", 1006, file, os_error); });
  // The answer to the alert is not looked at; whether the table has an index decides if a note is
  // taken.
  if (taken != nullptr && table.HasIndex()) {
    taken->Take(path, table.path(), key_expression, unique_indexing_, table.RecCount(),
                {alerts_shown_, indexes_built_});
  }
}

void Store::BuildIndexInOrder(std::string_view name, std::string_view key_expression, int64_t count,
                              const std::function<void(const IndexEntryVisit&)>& entries) {
  Table& table = Need("INDEX");
  const std::string file = WithDefaultExtension(name, ".ntx");
  const std::string path = PathOf(file);
  // Builds in a given order move the same counter, so a note taken earlier no longer meets the
  // number it was taken with.
  ++indexes_built_;
  int os_error = 0;
  Retrying(
      [&] {
        return table.BuildIndexInOrder(path, key_expression, unique_indexing_, count, entries,
                                       &os_error);
      },
      [&] { return Failure::Create("DBFNTX", 1006, file, os_error); });
}

void Store::CloseIndexes() {
  // An empty area is passed over without an alert, unlike the operations that go through Need.
  if (InUse()) areas_[current_]->CloseIndexes();
}

void Store::OpenIndex(std::string_view name) {
  Table& table = Need("SET INDEX");
  const std::string file = WithDefaultExtension(name, ".ntx");
  int os_error = 0;
  Retrying([&] { return table.OpenIndex(PathOf(file), &os_error); },
           [&] { return Failure::Open("DBFNTX", 1003, file, os_error); });
}

bool Store::Seek(std::string_view key) { return Need("SEEK").Seek(key); }

// --- fixed-width text transfer -----------------------------------------------------

void Store::ExportSdf(std::string_view name, const std::vector<std::string>& columns) {
  // The qualification is needed: inside the class the plain name finds the member functions, which
  // hide the free one.
  wosnet::ExportSdf(*this, Need("COPY SDF"), name, columns);
}

void Store::ImportSdf(std::string_view name) { wosnet::ImportSdf(*this, Need("APPEND SDF"), name); }

void Store::ImportSdf(std::string_view name, const SdfLineShape& shape, int progress_row,
                      int progress_col, GrowingFile* growing) {
  wosnet::ImportSdf(*this, Need("APPEND SDF"), name, &shape,
                    SdfProgress{progress_row, progress_col}, growing);
}

bool RunUnseen(const std::filesystem::path& dir, const std::function<bool(Store&)>& work) {
  // Declared before the store, so it outlives it: the store keeps a reference and may still use
  // the console while its destructor closes tables.
  SilentConsole screen;  // alerts answered with Quit
  try {
    Store store(screen, dir);
    try {
      // The work runs first and the count is read afterwards, so an alert whose Quit the work
      // caught itself still gives false.
      return work(store) && store.alerts_shown() == 0;
    } catch (...) {
      // The inner try keeps the store alive for this call, which closes its files without asking.
      // The texts it returns are dropped, because the same failure shows when the step runs in its
      // place.
      store.CloseAfterQuit();
    }
  } catch (...) {
  }
  return false;
}

}  // namespace wosnet
