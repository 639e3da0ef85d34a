// Tests of the fixed-width text transfer: the export through a unique index,
// the end-of-file mark, and the import's line rules (CR LF pairs only, final
// 0x1A, short, long and empty lines, numeric slices).
#include <gtest/gtest.h>

#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;
using testing::WriteFile;

std::string Pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

class FixedWidthTest : public ::testing::Test {
 protected:
  std::string Path(std::string_view name) const { return dir_ / name; }

  void TagLineTable() {
    store_.CreateTable("data", {{"data", 'C', 210, 0}, {"fieldn", 'C', 3, 0}});
  }

  // Every record's bytes after the deletion mark, in record order.
  std::vector<std::string> Records() {
    std::vector<std::string> records;
    for (store_.GoTop(); !store_.Eof(); store_.Skip(1)) {
      std::string bytes;
      for (size_t c = 0; c < store_.Columns().size(); ++c)
        bytes += store_.ReadRaw(static_cast<int>(c));
      records.push_back(bytes);
    }
    return records;
  }

  TempDir dir_;
  ScriptedConsole console_;
  Store store_{console_, dir_.path()};
};

TEST_F(FixedWidthTest, ExportThroughUniqueIndex) {
  store_.CreateTable("cs1", {{"country", 'C', 80, 0}, {"csnr", 'N', 3, 0}});
  for (const char* country : {"France", "Belgium", "France"}) {
    store_.AppendBlank();
    store_.Write("country", country);
  }
  store_.SetUniqueIndexing(true);
  store_.BuildIndex("ucountry", "country");
  store_.SetUniqueIndexing(false);
  store_.ExportSdf("words", {"country"});
  EXPECT_TRUE(store_.Eof());
  const std::string expected = Pad("Belgium", 80) + "\r\n" + Pad("France", 80) + "\r\n" + "\x1A";
  EXPECT_EQ(ReadFile(Path("words.txt")), expected);
  EXPECT_EQ(expected.size(), 165u);

  // Numbers are written as their display, a never-written one as 0.
  store_.CloseIndexes();
  store_.Goto(1);
  store_.WriteNumber("csnr", 7);
  store_.ExportSdf("nums.txt", {"csnr", "country"});
  EXPECT_EQ(ReadFile(Path("nums.txt")), "  7" + Pad("France", 80) + "\r\n" + "  0" +
                                            Pad("Belgium", 80) + "\r\n" + "  0" +
                                            Pad("France", 80) + "\r\n\x1A");
}

TEST_F(FixedWidthTest, ExportOfAnEmptyTableIsAnEmptyFile) {
  store_.CreateTable("cs1", {{"country", 'C', 80, 0}});
  store_.ExportSdf("words", {"country"});
  EXPECT_EQ(ReadFile(Path("words.txt")), "");
}

TEST_F(FixedWidthTest, ImportSplitsAtCrLfPairsOnly) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> data;  // the `data` column of each record, trimmed
  };
  const std::string long_line = std::string(210, 'x') + "ABCDEFG";
  const Case cases[] = {
      {"empty line kept, last line without CR LF",
       "PT J\r\n\r\nAU Smith",
       {"PT J", "", "AU Smith"}},
      {"final CR LF and 0x1A add no record", "PT J\r\nER\r\n\x1A", {"PT J", "ER"}},
      {"final CR LF adds no record", "PT J\r\n", {"PT J"}},
      {"lone LF, lone CR and inner 0x1A are bytes",
       "a\nb\r\nc\rd\x1A"
       "e\r\n",
       {"a\nb",
        "c\rd\x1A"
        "e"}},
      {"trailing lone CR is a byte", "ab\r", {"ab\r"}},
      {"long line cut, next starts after its CR LF",
       long_line + "\r\nnext\r\n",
       {std::string(210, 'x'), "next"}},
      {"empty file", "", {}},
      {"only the mark", "\x1A", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TagLineTable();
    WriteFile(Path("data2.txt"), c.file);
    store_.ImportSdf("data2");
    EXPECT_EQ(store_.RecNo(), store_.RecCount() == 0 ? 1 : store_.RecCount());
    std::vector<std::string> data;
    for (const std::string& record : Records()) data.push_back(TrimTrailing(record.substr(0, 210)));
    EXPECT_EQ(data, c.data);
  }
  // The long line's bytes 211 to 213 went to `fieldn`.
  TagLineTable();
  WriteFile(Path("data2.txt"), std::string(210, 'x') + "ABCDEFG" + std::string(83, 'y') + "\r\n");
  store_.ImportSdf("data2");
  EXPECT_EQ(Records(), std::vector<std::string>{std::string(210, 'x') + "ABC"});
}

TEST_F(FixedWidthTest, ImportCutsLinesIntoColumnsAndConvertsNumbers) {
  store_.CreateTable("words",
                     {{"word", 'C', 50, 0}, {"varname", 'C', 10, 0}, {"varnr", 'N', 6, 0}});
  WriteFile(Path("words.txt"), Pad("Belgium", 50) + Pad("v1", 10) + "   12x" + "zzzzzzzzzzzzzz" +
                                   "\r\n" + "short\r\n" + "\x1A");
  store_.ImportSdf("words");
  EXPECT_EQ(Records(), (std::vector<std::string>{Pad("Belgium", 50) + Pad("v1", 10) + "    12",
                                                 Pad("short", 60) + "     0"}));
}

// A text column ends where a cut of its slice would: a UTF-8 character that
// runs past the column's end is left out whole (single bytes stay as before).
TEST_F(FixedWidthTest, ImportLeavesOutACharacterThatRunsPastItsColumn) {
  store_.CreateTable("words",
                     {{"word", 'C', 50, 0}, {"varname", 'C', 10, 0}, {"varnr", 'N', 6, 0}});
  const std::string a49(49, 'a');
  WriteFile(Path("words.txt"), a49 + "\xC3\xA9" + std::string(29, ' ') + "\r\n" + a49 + "\xE9" +
                                   std::string(30, ' ') + "\r\n" + a49 + "\xC3\xA9\r\n" +
                                   std::string(59, 'b') + "\xC3\xA9\r\n");
  store_.ImportSdf("words");
  EXPECT_EQ(Records(), (std::vector<std::string>{a49 + std::string(11, ' ') + "     0",
                                                 a49 + "\xE9" + std::string(10, ' ') + "     0",
                                                 a49 + std::string(11, ' ') + "     0",
                                                 std::string(59, 'b') + " " + "     0"}));
}

// The file is read in blocks of 4 MiB: 838861 lines of 5 bytes put a CR as
// the last byte of the first block and its LF first in the second.
TEST_F(FixedWidthTest, LargeImportAcrossReadBlocks) {
  store_.CreateTable("t", {{"a", 'C', 3, 0}});
  std::string file;
  for (int i = 0; i < 838861; ++i) {
    std::string a = std::to_string(i % 1000);
    file += Pad(a, 3) + "\r\n";
  }
  ASSERT_EQ(file[(4 << 20) - 1], '\r');
  WriteFile(Path("t.txt"), file);
  store_.ImportSdf("t");
  ASSERT_EQ(store_.RecCount(), 838861);
  for (int64_t r : {int64_t{1}, int64_t{838860}, int64_t{838861}}) {
    store_.Goto(r);
    EXPECT_EQ(store_.Read("a"), Pad(std::to_string((r - 1) % 1000), 3)) << r;
  }
}

TEST_F(FixedWidthTest, TransferFailures) {
  TagLineTable();
  console_.alert_answers = {"Default"};
  store_.ImportSdf("missing");
  std::filesystem::create_directory(dir_.path() / "out.txt");
  console_.alert_answers = {"Default"};
  store_.ExportSdf("out", {"data"});
  ASSERT_EQ(console_.alerts.size(), 2u);
  EXPECT_EQ(console_.alerts[0],
            (std::vector<std::string>{"Error SDF/1001  Open error: missing.txt", "(DOS Error 2)"}));
  EXPECT_EQ(console_.alerts[1][0], "Error SDF/1004  Create error: out.txt");
  EXPECT_EQ(store_.RecCount(), 0);
}

}  // namespace
}  // namespace wosnet
