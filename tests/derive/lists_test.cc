// Tests of the keyword and category lists: the list split into de.dbf,
// id.dbf and wc.dbf (whole files), the structure left in temp.dbf, and the
// document reference strings written into core.dbf.
#include "derive/lists.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/value.h"
#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadDbfMasked;
using testing::ScriptedConsole;
using testing::TempDir;

// The document table's 33 columns, with the memo `ab`.
std::vector<ColumnSpec> CoreColumns() {
  // The widths matter to the tests: cr holds 80 characters, so a longer reference string is cut
  // there and a shorter one reads back padded with blanks.
  return {{"nr", 'C', 8},   {"ti", 'C', 254}, {"so", 'C', 154}, {"se", 'C', 154}, {"la", 'C', 10},
          {"dt", 'C', 50},  {"ab", 'M', 10},  {"sn", 'C', 15},  {"pu", 'C', 50},  {"tc", 'N', 6},
          {"bp", 'C', 10},  {"ep", 'C', 10},  {"pg", 'C', 3},   {"j9", 'C', 40},  {"py", 'C', 10},
          {"pd", 'C', 10},  {"vl", 'C', 10},  {"is", 'C', 5},   {"ut", 'C', 30},  {"pmid", 'C', 10},
          {"rp", 'C', 254}, {"de", 'C', 254}, {"nref", 'N', 5}, {"wc", 'C', 254}, {"sc", 'C', 254},
          {"id", 'C', 254}, {"fu", 'C', 254}, {"fx", 'C', 254}, {"z9", 'N', 6},   {"u1", 'N', 6},
          {"u2", 'N', 6},   {"ga", 'C', 10},  {"cr", 'C', 80}};
}
std::vector<ColumnSpec> NameListColumns() {
  // Used to create au.dbf and also as the expected layout of de.dbf and id.dbf, which have the
  // same columns.
  return {{"nr", 'C', 8}, {"au", 'C', 80}, {"aunr", 'N', 4}};
}

struct Author {
  std::string nr;
  std::string au;
  int aunr;
};

// core.dbf with one record per document (column name to value) and au.dbf
// with the given rows, all closed.
void MakeInput(Store& store, const std::vector<std::map<std::string, std::string>>& documents,
               const std::vector<Author>& authors) {
  // Each CreateTable leaves its new table open for the appends that follow. Calling this again in
  // one test starts both tables afresh, which the reference test relies on for its cases.
  store.Select(1);
  store.CreateTable("core", CoreColumns());
  for (const auto& document : documents) {
    store.AppendBlank();
    for (const auto& [column, value] : document) store.Write(column, value);
  }
  store.CreateTable("au", NameListColumns());
  for (const Author& author : authors) {
    store.AppendBlank();
    store.Write("nr", author.nr);
    store.Write("au", author.au);
    store.WriteNumber("aunr", author.aunr);
  }
  store.CloseAll();
}

// Gives text the form of a character column: cut when too long, filled with blanks when short. A
// 90-character keyword thus becomes 80 characters in an expected row.
std::string Pad(std::string_view text, size_t width) {
  std::string padded(text.substr(0, std::min(text.size(), width)));
  padded.resize(width, ' ');
  return padded;
}
// Gives digits the form of a number column, so place 1 in width 4 is three blanks and "1". The
// text must not be longer than the width, since the unsigned subtraction would wrap.
std::string RightAlign(std::string_view text, size_t width) {
  return std::string(width - text.size(), ' ') + std::string(text);
}

// The bytes of a DBF file with a masked date, built from its columns and rows
// (each row the concatenated column bytes, without the deletion mark).
std::string ExpectedDbf(const std::vector<ColumnSpec>& columns,
                        const std::vector<std::string>& rows) {
  // One 32-byte block for the file, one per column and the two closing bytes: three columns give
  // 32 + 96 + 2 = 130.
  const uint16_t header_length = static_cast<uint16_t>(32 + 32 * columns.size() + 2);
  // Starts at 1 for the deletion mark before each row; nr, au and aunr then give 1 + 8 + 80 + 4 =
  // 93.
  uint16_t record_length = 1;
  for (const ColumnSpec& c : columns) record_length += static_cast<uint16_t>(c.width);
  std::string bytes(32, '\0');
  bytes[0] = 0x03;
  const uint32_t count = static_cast<uint32_t>(rows.size());
  // The count is stored with its lowest byte first, as are the two lengths below, whatever the
  // byte order of the machine.
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  bytes[8] = static_cast<char>(header_length & 0xFF);
  bytes[9] = static_cast<char>(header_length >> 8);
  bytes[10] = static_cast<char>(record_length & 0xFF);
  bytes[11] = static_cast<char>(record_length >> 8);
  for (const ColumnSpec& c : columns) {
    std::string descriptor(32, '\0');
    // Column names are stored in upper case, so specs written as "nr" and "NR" expect the same
    // bytes. Replacing exactly the name's length keeps the descriptor at 32 bytes.
    descriptor.replace(0, c.name.size(), Upper(c.name));
    descriptor[11] = c.type;
    descriptor[16] = static_cast<char>(c.width);
    descriptor[17] = static_cast<char>(c.decimals);
    bytes += descriptor;
  }
  bytes += std::string("\x0D\x00", 2);
  for (const std::string& row : rows) bytes += " " + row;
  bytes += '\x1A';
  return bytes;
}

struct Item {
  std::string nr;
  std::string text;
  int place;
};

// Only the text width differs between the lists: 80 for keywords, 60 for categories. The number
// and place columns are 8 and 4 wide in both.
std::vector<std::string> ItemRows(const std::vector<Item>& items, size_t width) {
  std::vector<std::string> rows;
  for (const Item& item : items) {
    rows.push_back(Pad(item.nr, 8) + Pad(item.text, width) +
                   RightAlign(std::to_string(item.place), 4));
  }
  return rows;
}

class KeywordListsTest : public ::testing::Test {
 protected:
  KeywordListsTest() : store_(console_, dir_.path()) { store_.out().SetConsoleEcho(false); }

  // Opens the table anew, so the value comes from what the pass stored. It is returned at full
  // column width, which is why callers compare it with padded text.
  std::string CoreColumn(int record, std::string_view column) {
    store_.Select(1);
    store_.Use("core");
    store_.Goto(record);
    std::string value = store_.Read(column);
    store_.CloseAll();
    return value;
  }

  TempDir dir_;
  ScriptedConsole console_;
  Store store_;
};

// One space after ";" is dropped. An empty item in the middle still takes a place, so in "a; ; b"
// the b is number 3. A last item that is empty or begins with a space or tab gives no row, which
// is why n7 and n8 have none and n5 and n10 have one each.
TEST_F(KeywordListsTest, SplitsEachListIntoNumberedItems) {
  const std::string long_keyword(90, 'k');
  MakeInput(store_,
            {{{"nr", "n1"}, {"de", "CITATION ANALYSIS; NETWORKS; SCIENCE"}},
             {{"nr", "n2"}, {"de", "single keyword"}},
             {{"nr", "n3"}, {"de", "a; ; b"}},
             {{"nr", "n4"}, {"de", "a;b;c"}},  // no space after ";": nothing is lost
             {{"nr", "n5"}, {"de", "a;  b"}},  // the last item begins with a space
             {{"nr", "n6"}, {"de", "a; b;"}},
             {{"nr", "n7"}, {"de", ""}},
             {{"nr", "n8"}, {"de", " leading blank"}},
             {{"nr", "n9"}, {"de", "x;" + long_keyword}},
             {{"nr", "n10"}, {"de", "Mixed Case; \tTab"}}},
            {});
  KeywordLists(store_);

  const std::vector<Item> expected = {{"n1", "CITATION ANALYSIS", 1},
                                      {"n1", "NETWORKS", 2},
                                      {"n1", "SCIENCE", 3},
                                      {"n2", "single keyword", 1},
                                      {"n3", "a", 1},
                                      {"n3", "", 2},
                                      {"n3", "b", 3},
                                      {"n4", "a", 1},
                                      {"n4", "b", 2},
                                      {"n4", "c", 3},
                                      {"n5", "a", 1},
                                      {"n6", "a", 1},
                                      {"n6", "b", 2},
                                      {"n9", "x", 1},
                                      {"n9", long_keyword, 2},
                                      {"n10", "Mixed Case", 1}};
  // Comparing whole files also fixes the row order: n10 comes last, as in core.dbf, although as
  // text it sorts before n2.
  EXPECT_EQ(ReadDbfMasked(dir_ / "de.dbf"), ExpectedDbf(NameListColumns(), ItemRows(expected, 80)));
  // No document has an id value, yet the table must exist with its header and no rows.
  EXPECT_EQ(ReadDbfMasked(dir_ / "id.dbf"), ExpectedDbf(NameListColumns(), {}));
}

// Categories are split at ";" only, so the comma inside "Computer Science, Interdisciplinary
// Applications" stays within one item. The 70-character category is cut to the 60 of its column.
TEST_F(KeywordListsTest, CategoryTableIsMadeThroughTempStructure) {
  const std::string long_category(70, 'C');
  MakeInput(store_,
            {{{"nr", "n1"},
              {"wc",
               "Information Science & Library Science; Computer Science, "
               "Interdisciplinary Applications"},
              {"id", "KEYWORD PLUS"}},
             {{"nr", "n2"}, {"wc", long_category}}},
            {});
  KeywordLists(store_);

  const std::vector<ColumnSpec> wc_columns = {{"NR", 'C', 8}, {"WC", 'C', 60}, {"WCNR", 'N', 4}};
  const std::vector<Item> categories = {
      {"n1", "Information Science & Library Science", 1},
      {"n1", "Computer Science, Interdisciplinary Applications", 2},
      {"n2", long_category, 1}};
  EXPECT_EQ(ReadDbfMasked(dir_ / "wc.dbf"), ExpectedDbf(wc_columns, ItemRows(categories, 60)));
  EXPECT_EQ(ReadDbfMasked(dir_ / "id.dbf"),
            ExpectedDbf(NameListColumns(), ItemRows({{"n1", "KEYWORD PLUS", 1}}, 80)));

  const std::vector<ColumnSpec> structure = {{"FIELD_NAME", 'C', 10},
                                             {"FIELD_TYPE", 'C', 1},
                                             {"FIELD_LEN", 'N', 3},
                                             {"FIELD_DEC", 'N', 3}};
  // Each row describes one column of wc.dbf: name in 10 characters, type in 1, then length and
  // decimals right-aligned in 3 each.
  EXPECT_EQ(
      ReadDbfMasked(dir_ / "temp.dbf"),
      ExpectedDbf(structure, {"NR        C  8  0", "WC        C 60  0", "WCNR      N  4  0"}));
}

// The first author is the last author row of the document number with place
// 1 in the order of the index nr. Author rows document by document are read
// in record order, without the index; rows apart go through the index.
TEST_F(KeywordListsTest, WritesDocumentReferenceStrings) {
  const std::string long_author(60, 'L');
  const std::string long_source(40, 'S');
  // An empty volume and first page still leave their letters V and P in the string.
  const std::string reference_3 = "Later C, 2001, J DOC, V, P";
  // The author and ", 2005, " take 60 + 8 characters, so 12 of the 40 source letters fit and the
  // volume and page are lost.
  const std::string reference_4 =
      (long_author + ", 2005, " + long_source + ", V1, P2").substr(0, 80);
  struct Case {
    std::vector<std::string> numbers;
    std::vector<int> rows;  // the documents (1 to 4) of the author rows below, in order
    bool by_index;
  };
  // The second case shows that only grouping counts: n10 sorts before n9 as text, but each
  // document's rows stand together, so no index is needed. In the last two cases the rows of
  // document 3 are split by those of document 1.
  const std::vector<Case> cases = {
      {{"n1", "n2", "n3", "n4"}, {1, 1, 3, 3, 4}, false},
      {{"n9", "n10", "n11", "n12"}, {1, 1, 3, 3, 4}, false},
      {{"n1", "n2", "n3", "n4"}, {3, 1, 1, 3, 4}, true},
      {{"1", "2", "3", "4"}, {1, 3, 1, 3, 4}, true},
  };
  // The author rows in the order of `rows`: each document's rows keep this
  // order among themselves.
  const std::vector<std::pair<std::string, int>> names_1 = {{"Smith, B", 2}, {"Miller, A", 1}};
  const std::vector<std::pair<std::string, int>> names_3 = {{"Second, B", 1}, {"Later, C", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers[0] + (c.by_index ? " by the index" : " in record order"));
    std::vector<Author> authors;
    // These count the names already used for documents 1 and 3. Each list has two names, so a case
    // may name either document at most twice.
    size_t next_1 = 0;
    size_t next_3 = 0;
    for (const int document : c.rows) {
      const std::string& nr = c.numbers[static_cast<size_t>(document - 1)];
      if (document == 1) {
        authors.push_back({nr, names_1[next_1].first, names_1[next_1].second});
        ++next_1;
      } else if (document == 3) {
        authors.push_back({nr, names_3[next_3].first, names_3[next_3].second});
        ++next_3;
      } else {
        authors.push_back({nr, long_author, 1});
      }
    }
    // All cases share one directory; an index left by an earlier case would spoil the check on
    // whether this pass made one.
    store_.EraseFile("nr.ntx");
    MakeInput(
        store_,
        {{{"nr", c.numbers[0]},
          {"py", "1998"},
          {"j9", "Scientometrics"},
          {"vl", "43"},
          {"bp", "5"}},
         {{"nr", c.numbers[1]},
          {"py", "1998"},
          {"j9", "SCIENTOMETRICS"},
          {"vl", "43"},
          {"bp", "5"}},
         {{"nr", c.numbers[2]}, {"py", "2001"}, {"j9", "J DOC"}},
         {{"nr", c.numbers[3]}, {"py", "2005"}, {"j9", long_source}, {"vl", "1"}, {"bp", "2"}}},
        authors);
    KeywordLists(store_);

    // The index file on disk is the visible sign of which way the author rows were read.
    EXPECT_EQ(store_.FileExists("nr.ntx"), c.by_index);
    // The comma within the author's name is gone and the mixed-case j9 comes out in upper case.
    EXPECT_EQ(CoreColumn(1, "cr"), Pad("Miller A, 1998, SCIENTOMETRICS, V43, P5", 80));
    // Document 2 has no author row, so its string begins with the comma that would follow the
    // name.
    EXPECT_EQ(CoreColumn(2, "cr"), Pad(", 1998, SCIENTOMETRICS, V43, P5", 80));
    // Two rows with place 1: the later one in the index order wins.
    EXPECT_EQ(CoreColumn(3, "cr"), Pad(reference_3, 80));
    // No padding is needed, as this string already fills the 80 characters.
    EXPECT_EQ(CoreColumn(4, "cr"), reference_4);
  }
}

}  // namespace
}  // namespace wosnet
