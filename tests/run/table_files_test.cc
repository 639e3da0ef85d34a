// Which exports give UTF-8 tables (and so a .cpg beside each table), and
// the files written beside the tables: .cpg and CSV files made, stale ones
// removed, a CSV file that cannot be made answered at its alert.
#include "run/table_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;
using testing::WriteFile;

TEST(ExportsAreUtf8Test, DecidedByEveryExportsBytes) {
  TempDir dir;
  WriteFile(dir / "ascii.txt", "PT J\r\nAU Smith, J\r\nER\r\n");
  WriteFile(dir / "utf8.txt", "PT J\r\nAU Ols\xC3\xA9n, P\r\nER\r\n");
  WriteFile(dir / "marked.txt", "\xEF\xBB\xBFPT J\r\nAU Smith, J\r\nER\r\n");
  WriteFile(dir / "latin1.txt", "PT J\r\nAU Ols\xE9n, P\r\nER\r\n");
  WriteFile(dir / "utf16.txt", std::string("\xFF\xFEP\0T\0", 6));
  WriteFile(dir / "utf16be.txt", std::string("\xFE\xFF\0P\0T", 6));
  // A character cut by a 4 MB read is still one character.
  std::string long_export(4 << 20, 'a');
  long_export.replace(long_export.size() - 1, 1, "\xC3\xA9");
  WriteFile(dir / "long.txt", long_export);
  const struct {
    std::vector<std::string> files;
    bool utf8;
  } cases[] = {
      {{"utf8.txt"}, true},
      {{"marked.txt"}, true},
      {{"utf16.txt"}, true},
      {{"utf16be.txt"}, true},
      {{"long.txt"}, true},
      {{"ascii.txt"}, false},  // nothing says UTF-8
      {{"ascii.txt", "utf8.txt"}, true},
      {{"latin1.txt"}, false},
      {{"utf8.txt", "latin1.txt"}, false},
      {{"utf8.txt", "missing.txt"}, false},
  };
  for (const auto& c : cases) {
    std::vector<ExportFile> files;
    std::string names;
    for (const std::string& name : c.files) {
      files.push_back(ExportFile{dir / name, name});
      names += name + " ";
    }
    EXPECT_EQ(ExportsAreUtf8(files), c.utf8) << names;
  }
}

TEST(WriteTableFilesTest, CodePagesAndCopiesFollowTheRun) {
  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  for (const char* name : {"core", "cs1"}) {
    store.CreateTable(name, {{"nr", 'C', 8, 0}});
    store.AppendBlank();
    store.Write("nr", "n1");
    store.CloseAll();
  }
  TableFiles utf8;
  utf8.imported = true;
  utf8.utf8 = true;
  utf8.csv = true;
  WriteTableFiles(store, utf8);
  EXPECT_EQ(utf8.csv_files, (std::vector<std::string>{"core.csv", "cs1.csv"}));
  EXPECT_EQ(ReadFile(dir / "core.cpg"), "UTF-8");
  EXPECT_EQ(ReadFile(dir / "cs1.cpg"), "UTF-8");
  EXPECT_EQ(ReadFile(dir / "cs1.csv"), "\xEF\xBB\xBFNR\r\nn1\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "clusters.cpg"));  // no such table

  // Reusing the tables keeps their encoding; without --csv the copies go.
  TableFiles reuse;
  WriteTableFiles(store, reuse);
  EXPECT_TRUE(reuse.utf8);
  EXPECT_TRUE(std::filesystem::exists(dir / "cs1.cpg"));
  EXPECT_FALSE(std::filesystem::exists(dir / "core.csv"));
  EXPECT_FALSE(std::filesystem::exists(dir / "cs1.csv"));

  // An import of a Latin-1 export takes the .cpg files away.
  TableFiles latin1;
  latin1.imported = true;
  WriteTableFiles(store, latin1);
  EXPECT_FALSE(std::filesystem::exists(dir / "core.cpg"));
  EXPECT_FALSE(std::filesystem::exists(dir / "cs1.cpg"));
  EXPECT_TRUE(console.alerts.empty());
}

TEST(WriteTableFilesTest, ACopyThatCannotBeMadeShowsTheAlert) {
  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  for (const char* name : {"core", "cs1"}) {
    store.CreateTable(name, {{"nr", 'C', 8, 0}});
    store.CloseAll();
  }
  // A folder where core.csv should go.
  std::filesystem::create_directory(dir.path() / "core.csv");
  testing::WriteFile(dir.path() / "core.csv" / "kept.txt", "x");
  console.alert_answers = {"Retry", "Default"};
  TableFiles files;
  files.imported = true;
  files.csv = true;
  WriteTableFiles(store, files);
  ASSERT_EQ(console.alerts.size(), 2u);
  EXPECT_EQ(console.alerts[0].at(0), "Error BASE/2006  Create error: core.csv");
  EXPECT_EQ(files.csv_files, std::vector<std::string>{"cs1.csv"});
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "core.csv" / "kept.txt"));
}

}  // namespace
}  // namespace wosnet
