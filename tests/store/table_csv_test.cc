// The CSV copy of a table: the whole bytes of a small table's copy (quoting,
// trimming, numbers, memo text, UTF-8 kept, cut and converted), an empty
// table, and the failures named.
#include "dbf/table_csv.h"

#include <gtest/gtest.h>

#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;

TEST(TableCsvTest, WholeBytesOfASmallTable) {
  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  store.CreateTable("t", {{"nr", 'C', 8, 0},
                          {"ti", 'C', 6, 0},
                          {"tc", 'N', 6, 0},
                          {"fval", 'N', 12, 6},
                          {"ab", 'M', 10, 0}});
  // Quoting: a comma, quotes, a line end in the memo.
  store.AppendBlank();
  store.Write("nr", "n1");
  store.Write("ti", "a,b");
  store.WriteNumber("tc", 12);
  store.WriteNumber("fval", 1.0 / 3);
  store.Write("ab", "line 1\r\nline \"two\"");
  // Leading blanks kept, numbers never written empty, a UTF-8 character cut
  // at the end of the full column left out.
  store.AppendBlank();
  store.Write("nr", "  n2");
  store.Write("ti", "abcde\xC3\xA9");
  // Windows-1252 bytes converted: curly quotes and Latin-1 letters.
  store.AppendBlank();
  store.Write("nr", "n3");
  store.Write("ti",
              "\x93"
              "Caf\xE9\x94");
  store.WriteNumber("tc", -5);
  store.WriteNumber("fval", 0);
  store.Write("ab", "\xE9t\xE9");
  // A record marked for deletion is left out.
  store.AppendBlank();
  store.Write("nr", "n4");
  store.MarkDeleted();
  // UTF-8 kept as it is; a quote alone.
  store.AppendBlank();
  store.Write("nr", "n5");
  store.Write("ti", "Ols\xC3\xA9n");
  store.Write("ab", "q\"");
  store.CloseAll();

  int os_error = -1;
  std::string failed;
  ASSERT_TRUE(WriteTableCsv(dir / "t.dbf", dir / "t.csv", &os_error, &failed)) << failed;
  EXPECT_EQ(ReadFile(dir / "t.csv"),
            "\xEF\xBB\xBF"
            "NR,TI,TC,FVAL,AB\r\n"
            "n1,\"a,b\",12,0.333333,\"line 1\r\nline \"\"two\"\"\"\r\n"
            "  n2,abcde,,,\r\n"
            "n3,\xE2\x80\x9C"
            "Caf\xC3\xA9\xE2\x80\x9D,-5,0.000000,\xC3\xA9t\xC3\xA9\r\n"
            "n5,Ols\xC3\xA9n,,,\"q\"\"\"\r\n");
}

TEST(TableCsvTest, EmptyTableGivesTheHeaderRow) {
  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  store.CreateTable("cs1", {{"nr", 'C', 8, 0}, {"country", 'C', 80, 0}});
  store.CloseAll();
  int os_error = -1;
  std::string failed;
  ASSERT_TRUE(WriteTableCsv(dir / "cs1.dbf", dir / "cs1.csv", &os_error, &failed));
  EXPECT_EQ(ReadFile(dir / "cs1.csv"), "\xEF\xBB\xBFNR,COUNTRY\r\n");
}

TEST(TableCsvTest, FailuresNameTheFile) {
  TempDir dir;
  int os_error = 0;
  std::string failed;
  // No table.
  EXPECT_FALSE(WriteTableCsv(dir / "au.dbf", dir / "au.csv", &os_error, &failed));
  EXPECT_EQ(failed, dir / "au.dbf");
  EXPECT_NE(os_error, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "au.csv"));
  // A file that is not a table.
  testing::WriteFile(dir / "au.dbf", "not a table");
  EXPECT_FALSE(WriteTableCsv(dir / "au.dbf", dir / "au.csv", &os_error, &failed));
  EXPECT_EQ(failed, dir / "au.dbf");
  // A table whose memo file is gone.
  {
    ScriptedConsole console;
    Store store(console, dir.path());
    store.CreateTable("core", {{"nr", 'C', 8, 0}, {"ab", 'M', 10, 0}});
    store.CloseAll();
  }
  std::filesystem::remove(dir / "core.dbt");
  EXPECT_FALSE(WriteTableCsv(dir / "core.dbf", dir / "core.csv", &os_error, &failed));
  EXPECT_EQ(failed, dir / "core.dbt");
  // A CSV file that cannot be made.
  {
    ScriptedConsole console;
    Store store(console, dir.path());
    store.CreateTable("cs1", {{"nr", 'C', 8, 0}});
    store.CloseAll();
  }
  EXPECT_FALSE(WriteTableCsv(dir / "cs1.dbf", dir / "no-folder/cs1.csv", &os_error, &failed));
  EXPECT_EQ(failed, dir / "no-folder/cs1.csv");
  EXPECT_EQ(os_error, testing::kErrorNoSuchFolder);
}

}  // namespace
}  // namespace wosnet
