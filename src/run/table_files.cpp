// The code page files and the CSV copies of the tables.
#include "run/table_files.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/byte_file.h"
#include "base/failure.h"
#include "base/utf8.h"
#include "dbf/format.h"
#include "dbf/table_csv.h"
#include "store/whole_file.h"

namespace wosnet {
namespace {

// UTF-16 exports, little- or big-endian, are converted to UTF-8 as they are read.
constexpr std::string_view kUtf16Little = "\xFF\xFE";
constexpr std::string_view kUtf16Big = "\xFE\xFF";
constexpr char kCodePage[] = "UTF-8";
// The CSV copies are made side by side: one at a time they added a half to
// a whole to a country-level run of the generated 100 MB export.
constexpr size_t kCsvThreads = 4;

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
    if (first && (piece.starts_with(kUtf16Little) || piece.starts_with(kUtf16Big))) return 2;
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

// One CSV copy made by a worker: its outcome, for the alert afterwards.
struct CsvCopy {
  const char* table = nullptr;
  std::string table_path;
  std::string csv_path;
  uint64_t bytes = 0;  // of the table, to start the largest first
  bool done = false;
  int os_error = 0;
  std::string failed;
};

// Makes the copies on a few threads, the largest tables first; each is a
// file of its own, so the order they are made in changes no byte.
void MakeCopies(std::vector<CsvCopy>& copies) {
  std::vector<CsvCopy*> order;
  for (CsvCopy& copy : copies) {
    std::error_code error;
    copy.bytes = std::filesystem::file_size(copy.table_path, error);
    order.push_back(&copy);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const CsvCopy* a, const CsvCopy* b) { return a->bytes > b->bytes; });
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < order.size();) {
      CsvCopy& copy = *order[k];
      copy.done = WriteTableCsv(copy.table_path, copy.csv_path, &copy.os_error, &copy.failed);
    }
  };
  const size_t threads = std::min<size_t>(kCsvThreads, order.size());
  std::vector<std::thread> workers;
  for (size_t t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
}

// A copy that failed: the alert, and Retry makes it again here.
bool RetryCopy(Store& store, CsvCopy& copy) {
  const std::string name = Companion(copy.table, ".csv");
  while (!copy.done) {
    const bool writing = copy.failed == copy.csv_path;
    const bool table = copy.failed == copy.table_path;
    const std::string shown = writing ? name : table ? copy.table : Companion(copy.table, ".dbt");
    const Failure failure = writing ? Failure::Create("BASE", 2006, shown, copy.os_error)
                                    : Failure::Open("DBFNTX", 1001, shown, copy.os_error);
    if (store.Alert(failure) == Choice::kDefault) {
      store.EraseFile(name);  // no half-written copy
      return false;
    }
    copy.done = WriteTableCsv(copy.table_path, copy.csv_path, &copy.os_error, &copy.failed);
  }
  return true;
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
  if (!files.imported) files.utf8 = store.FileExists("core.cpg");
  std::vector<const char*> tables(std::begin(kImportTableFiles), std::end(kImportTableFiles));
  tables.insert(tables.end(), std::begin(kNetworkTableFiles), std::end(kNetworkTableFiles));
  if (files.map) tables.push_back(kMapTableFile);
  for (const char* table : tables) {
    if (!store.FileExists(table)) continue;
    const std::string code_page = Companion(table, ".cpg");
    if (files.utf8) {
      (void)WriteWholeFile(store, code_page, kCodePage);
    } else if (store.FileExists(code_page)) {
      store.EraseFile(code_page);
    }
  }
  std::vector<CsvCopy> copies;
  for (const char* table : tables) {
    if (!store.FileExists(table)) continue;
    if (files.csv) {
      CsvCopy& copy = copies.emplace_back();
      copy.table = table;
      copy.table_path = store.PathOf(table);
      copy.csv_path = store.PathOf(Companion(table, ".csv"));
    } else if (store.FileExists(Companion(table, ".csv"))) {
      store.EraseFile(Companion(table, ".csv"));
    }
  }
  MakeCopies(copies);
  for (CsvCopy& copy : copies) {
    if (RetryCopy(store, copy)) files.csv_files.push_back(Companion(copy.table, ".csv"));
  }
}

}  // namespace wosnet
