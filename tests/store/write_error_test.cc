// Writes that fail while a table is open (as on a full disk): the table,
// its memo file or its index is named in a write error when the table
// closes, and Default goes on with the run.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ScriptedConsole;
using testing::TempDir;

// Every file is limited to 1400 bytes, and a write past that fails with
// EFBIG (27) instead of raising SIGXFSZ.
void LimitFileSize() {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{1400, 1400};
  setrlimit(RLIMIT_FSIZE, &limit);
}

enum class Fill { kRecords, kMemos, kIndex };

// Fills t.dbf in `dir` past the limit in one of its files, closes it with the
// alert answered Default, and tells whether exactly the expected alert was
// shown and the store goes on (the area is free, another table opens).
bool ReportsOnClose(const std::filesystem::path& dir, Fill fill, const std::string& file) {
  LimitFileSize();
  ScriptedConsole console;
  console.alert_answers = {"Default"};
  Store store(console, dir);
  if (fill == Fill::kMemos) {
    store.CreateTable("t", {{"name", 'C', 10, 0}, {"notes", 'M', 10, 0}});
  } else {
    store.CreateTable("t", {{"name", 'C', 10, 0}});
  }
  if (fill == Fill::kIndex) store.BuildIndex("t", "name");
  const int count = fill == Fill::kRecords ? 200 : fill == Fill::kMemos ? 4 : 100;
  for (int i = 0; i < count; ++i) {
    store.AppendBlank();
    store.Write("name", "n" + std::to_string(count - i));
    if (fill == Fill::kMemos) store.Write("notes", "abc");
  }
  if (!console.alerts.empty()) return false;  // nothing is reported before the close
  store.CloseArea();
  const bool reported = console.alerts.size() == 1 && console.alerts[0].size() == 2 &&
                        console.alerts[0][0] == "Error DBFNTX/1011  Write error: " + file &&
                        console.alerts[0][1] == "(DOS Error 27)";
  store.CreateTable("u", {{"a", 'C', 1, 0}});
  return reported && store.InUse() && console.alerts.size() == 1;
}

TEST(WriteErrorTest, FailedWriteIsReportedWhenTheTableCloses) {
  struct Case {
    const char* name;
    Fill fill;
    const char* file;
  };
  // 200 records of 11 bytes pass the limit; 4 memos need 5 blocks of 512;
  // 100 index entries of 14 bytes pass it while the table (100 x 11) does not.
  const Case cases[] = {
      {"records", Fill::kRecords, "t.dbf"},
      {"memos", Fill::kMemos, "t.dbt"},
      {"index", Fill::kIndex, "t.ntx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    EXPECT_EXIT(std::_Exit(ReportsOnClose(dir.path(), c.fill, c.file) ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
  }
}

// Quit at the write error ends the run with the message and the OS error.
TEST(WriteErrorTest, QuitCarriesTheMessage) {
  TempDir dir;
  auto quit_text = [&]() -> std::string {
    LimitFileSize();
    ScriptedConsole console;
    Store store(console, dir.path());
    store.CreateTable("t", {{"name", 'C', 10, 0}});
    for (int i = 0; i < 200; ++i) store.AppendBlank();
    try {
      store.CloseAll();
    } catch (const QuitRun& quit) {
      return quit.error_text();
    }
    return "";
  };
  EXPECT_EXIT(std::_Exit(quit_text().rfind(
                             "\r\nError DBFNTX/1011  Write error: t.dbf (DOS Error 27)", 0) == 0
                             ? 0
                             : 1),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace wosnet
