// The code page files and the CSV copies of the tables.
#include "run/table_files.h"

#include <string_view>

#include "base/byte_file.h"
#include "base/failure.h"
#include "base/utf8.h"
#include "dbf/format.h"
#include "dbf/table_csv.h"
#include "store/whole_file.h"

namespace wosnet {
namespace {

constexpr std::string_view kUtf16Mark = "\xFF\xFE";
constexpr char kCodePage[] = "UTF-8";

// The tables' encoding by the export's bytes: 0 not UTF-8, 1 ASCII only,
// 2 UTF-8 with something beyond ASCII (or a mark).
int ExportEncoding(const std::string& path) {
  ByteFile file = ByteFile::OpenForReading(path);
  if (!file.is_open()) return 0;
  std::string bytes(4 << 20, '\0');
  Utf8Check check;
  bool first = true;
  for (size_t n; (n = file.Read(bytes.data(), bytes.size())) > 0;) {
    const std::string_view piece(bytes.data(), n);
    if (first && piece.substr(0, kUtf16Mark.size()) == kUtf16Mark) return 2;
    first = false;
    check.Add(piece);
    if (check.broken()) return 0;
  }
  if (file.error() != 0 || !check.well_formed()) return 0;
  return check.non_ascii() ? 2 : 1;
}

// The name with its extension replaced: core.dbf, ".csv" gives core.csv.
std::string Companion(const char* table, std::string_view extension) {
  return WithExtension(table, extension);
}

void WriteCsv(Store& store, const char* table, TableFiles& files) {
  const std::string name = Companion(table, ".csv");
  for (;;) {
    int os_error = 0;
    std::string failed;
    if (WriteTableCsv(store.PathOf(table), store.PathOf(name), &os_error, &failed)) {
      files.csv_files.push_back(name);
      return;
    }
    const bool writing = failed == store.PathOf(name);
    const std::string shown = writing                         ? name
                              : failed == store.PathOf(table) ? table
                                                              : Companion(table, ".dbt");
    const Failure failure = writing ? Failure::Create("BASE", 2006, shown, os_error)
                                    : Failure::Open("DBFNTX", 1001, shown, os_error);
    if (store.Alert(failure) == Choice::kDefault) {
      store.EraseFile(name);  // no half-written copy
      return;
    }
  }
}

}  // namespace

bool ExportsAreUtf8(const std::vector<ExportFile>& files) {
  bool beyond_ascii = false;
  for (const ExportFile& file : files) {
    const int encoding = ExportEncoding(file.path);
    if (encoding == 0) return false;
    beyond_ascii |= encoding == 2;
  }
  return beyond_ascii;
}

void WriteTableFiles(Store& store, TableFiles& files) {
  OperationScope scope(store, "TABLEFILES", __LINE__);
  if (!files.imported) files.utf8 = store.FileExists(Companion(kImportTables[1], ".cpg"));
  std::vector<const char*> tables(std::begin(kImportTables), std::end(kImportTables));
  tables.insert(tables.end(), std::begin(kNetworkTables), std::end(kNetworkTables));
  if (files.map) tables.push_back(kMapTable);
  for (const char* table : tables) {
    if (!store.FileExists(table)) continue;
    const std::string code_page = Companion(table, ".cpg");
    if (files.utf8) {
      (void)WriteWholeFile(store, code_page, kCodePage);
    } else if (store.FileExists(code_page)) {
      store.EraseFile(code_page);
    }
  }
  for (const char* table : tables) {
    if (!store.FileExists(table)) continue;
    if (files.csv) {
      WriteCsv(store, table, files);
    } else if (store.FileExists(Companion(table, ".csv"))) {
      store.EraseFile(Companion(table, ".csv"));
    }
  }
}

}  // namespace wosnet
