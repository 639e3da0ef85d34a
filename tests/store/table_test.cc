// Tests of the table files: DBF and DBT bytes, work areas, record reads and
// writes, memo writes, pack, moves, structure tables, copies and the alerts.
#include "dbf/table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadDbfMasked;
using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;

// One column of an expected table. The name is written in upper case, because the tables under
// test store their names that way even when created in lower case.
struct Descriptor {
  std::string name;
  char type;
  int width;
  int decimals;
};

// Low byte first: 300 gives 0x2C 0x01. The braces make a string of exactly two chars, so a zero
// byte counts as a byte and does not end the string.
std::string U16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// The low half goes first, so 512 becomes 00 02 00 00.
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// The expected bytes of a DBF file with its date masked: header,
// descriptors, 0x0D 0x00, the records and 0x1A.
std::string ExpectedDbf(const std::vector<Descriptor>& columns, const std::string& records,
                        bool memo = false) {
  // Starts at 1 for the mark byte before each record's columns: blank, or '*' once the record is
  // marked for deletion.
  int record_length = 1;
  for (const auto& c : columns) record_length += c.width;
  // 32 bytes of header, 32 for each descriptor and 2 for the 0x0D 0x00 that ends them. Four
  // columns give 32 + 128 + 2 = 162.
  const int header_length = 32 + 32 * static_cast<int>(columns.size()) + 2;
  std::string bytes(1, memo ? '\x83' : '\x03');
  bytes += std::string(3, '\0');
  // The count is derived from the text, so `records` must hold whole records with their marks. "
  // n1      Smith" under C 8 and C 5 is 14 bytes, 1 + 8 + 5, which makes one record.
  bytes += U32(static_cast<uint32_t>(records.size() / record_length));
  // The 20 zero bytes fill the header up to 32: 1 + 3 + 4 + 2 + 2 + 20.
  bytes += U16(header_length) + U16(record_length) + std::string(20, '\0');
  for (const auto& c : columns) {
    std::string d = c.name;
    // A name takes 11 bytes filled with zeros, not blanks. With the type, 4 zeros, two size bytes
    // and 14 zeros the descriptor comes to 32.
    d.resize(11, '\0');
    d += c.type;
    d += std::string(4, '\0');
    d += static_cast<char>(c.width & 0xFF);
    // A character column has no decimals, so this byte carries the high part of its width: C 300
    // is stored as 44 and 1, since 256 + 44 = 300.
    d += static_cast<char>(c.type == 'C' ? c.width >> 8 : c.decimals);
    d += std::string(14, '\0');
    bytes += d;
  }
  // The zero byte is added as a counted string, because a zero inside a plain literal would end it
  // early.
  return bytes + "\x0D" + std::string(1, '\0') + records + "\x1A";
}

// Cuts as well as pads: a string longer than `width` loses its tail. Callers often put the mark
// byte into the string too, so Pad(" word", 11) is a blank mark plus a 10-wide column.
std::string Pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// The columns of a structure table, in which each record describes one column of a table to be
// made. With its mark a record is 1 + 10 + 1 + 3 + 3 = 18 bytes.
const std::vector<Descriptor> kStructure = {{"FIELD_NAME", 'C', 10, 0},
                                            {"FIELD_TYPE", 'C', 1, 0},
                                            {"FIELD_LEN", 'N', 3, 0},
                                            {"FIELD_DEC", 'N', 3, 0}};

class TableTest : public ::testing::Test {
 protected:
  std::string Path(std::string_view name) const { return dir_ / name; }

  // Appends structure rows (name, type, length; length < 0 leaves it blank).
  void AddStructureRow(const std::string& name, const std::string& type, int length) {
    // The row goes to the selected work area, so the structure table must be open there. FIELD_DEC
    // is never written and stays blank in the file.
    store_.AppendBlank();
    store_.Write("field_name", name);
    store_.Write("field_type", type);
    if (length >= 0) store_.WriteNumber("field_len", length);
  }

  TempDir dir_;
  ScriptedConsole console_;
  // Declared last because it is built from console_ and dir_. Members are destroyed in reverse
  // order, so the store goes first, while its console and folder still exist.
  Store store_{console_, dir_.path()};
};

TEST_F(TableTest, EmptyStructureTableIsHeaderDescriptorsAndEndMark) {
  store_.CreateStructureTable("temp");
  EXPECT_TRUE(store_.Eof());
  EXPECT_EQ(store_.RecCount(), 0);
  store_.CloseAll();
  std::string bytes = ReadDbfMasked(Path("temp.dbf"));
  // 32 for the header, 4 * 32 for the descriptors, 2 for their end and 1 for the 0x1A.
  EXPECT_EQ(bytes.size(), 163u);
  EXPECT_EQ(bytes, ExpectedDbf(kStructure, ""));
  // The date bytes are today's.
  std::string raw = ReadFile(Path("temp.dbf"));
  platform::Date today = platform::LocalDate();
  // The year is kept in one byte as years since 1900, so 2024 would be stored as 124.
  EXPECT_EQ(static_cast<uint8_t>(raw[1]), today.year - 1900);
  EXPECT_EQ(static_cast<uint8_t>(raw[2]), today.month);
  EXPECT_EQ(static_cast<uint8_t>(raw[3]), today.day);
}

TEST_F(TableTest, CreateFromStructureTable) {
  store_.CreateStructureTable("temp");
  AddStructureRow("word", "c", 50);
  AddStructureRow("varname", "c", 10);
  // The leading blanks stay in the structure table's own row but are gone from the column name
  // made from it, which is VARNR.
  AddStructureRow("  varnr", "n", 6);
  store_.CreateFromStructure("words", "temp");
  // The new table is left open in the work area in place of the structure table, and being empty
  // it stands at its end.
  ASSERT_TRUE(store_.InUse());
  EXPECT_TRUE(store_.Eof());
  ASSERT_EQ(store_.Columns().size(), 3u);
  EXPECT_EQ(store_.Columns()[2].name, "VARNR");
  EXPECT_EQ(store_.Columns()[2].type, 'N');
  // Names are found without regard to case, and the index counts from 0.
  EXPECT_EQ(store_.FieldIndex("VarName"), 1);
  store_.CloseAll();

  EXPECT_EQ(ReadDbfMasked(Path("words.dbf")),
            ExpectedDbf({{"WORD", 'C', 50, 0}, {"VARNAME", 'C', 10, 0}, {"VARNR", 'N', 6, 0}}, ""));
  EXPECT_EQ(ReadFile(Path("words.dbf")).size(), 131u);
  // The structure table holds the three rows as written.
  EXPECT_EQ(
      ReadDbfMasked(Path("temp.dbf")),
      ExpectedDbf(kStructure, Pad(" word", 11) + "c" + " 50" + "   " + Pad(" varname", 11) + "c" +
                                  " 10" + "   " + Pad("   varnr", 11) + "n" + "  6" + "   "));
}

TEST_F(TableTest, MemoColumnWritesAppendBlocks) {
  store_.CreateStructureTable("temp");
  AddStructureRow("nr", "C", 8);
  AddStructureRow("ab", "m", -1);
  store_.CreateFromStructure("core", "temp");
  // The length was left blank in the structure row; a memo column is 10 wide all the same, the
  // room for its block number.
  ASSERT_EQ(store_.Columns()[1].width, 10);
  // The first four bytes are the number of the next free block. It is 1 in a new file, since the
  // header takes block 0.
  std::string new_memo = U32(1) + U32(512) + std::string("Tabstor") + std::string(1, '\0');
  new_memo.resize(512, '\0');
  EXPECT_EQ(ReadFile(Path("core.dbt")), new_memo);

  store_.AppendBlank();
  EXPECT_EQ(store_.Read("ab"), "");
  store_.Write("ab", "abc");
  EXPECT_EQ(store_.ReadRaw(1), "         1");
  EXPECT_EQ(store_.Read("ab"), "abc");
  // A second write does not reuse block 1, though the text would fit there. The new text goes to
  // block 2 and the old bytes stay in the file.
  store_.Write("ab", "abcd");
  EXPECT_EQ(store_.ReadRaw(1), "         2");
  EXPECT_EQ(store_.Read("ab"), "abcd");
  store_.AppendBlank();
  // An empty text takes no block and leaves the reference blank, so the next memo still gets block
  // 3.
  store_.Write("ab", "");
  EXPECT_EQ(store_.ReadRaw(1), "          ");
  // 511 bytes take one block; their second 0x1A lies where the next memo
  // begins and is overwritten by it.
  store_.Write("ab", std::string(511, 'x'));
  EXPECT_EQ(store_.ReadRaw(1), "         3");
  store_.AppendBlank();
  store_.Write("ab", "z");
  EXPECT_EQ(store_.ReadRaw(1), "         4");
  // The memo in block 3 must still read whole now that its second end mark is gone; the first one,
  // the last byte of its block, is enough to end it.
  store_.Goto(2);
  EXPECT_EQ(store_.Read("ab"), std::string(511, 'x'));
  store_.CloseAll();

  // Blocks 1 to 4 are taken, so the next free block is 5. The rest of the header is as it was
  // created.
  std::string expected_memo = U32(5) + new_memo.substr(4) + "abc\x1A\x1A";
  // Block 1 ends at byte 1024, and the gap behind the short memo is zeros. The last memo gets no
  // such filling: the file ends right after its marks.
  expected_memo.resize(1024, '\0');
  expected_memo += "abcd\x1A\x1A";
  expected_memo.resize(1536, '\0');
  expected_memo += std::string(511, 'x') + "\x1A";
  expected_memo += "z\x1A\x1A";
  EXPECT_EQ(ReadFile(Path("core.dbt")), expected_memo);
  EXPECT_EQ(ReadDbfMasked(Path("core.dbf")),
            ExpectedDbf({{"NR", 'C', 8, 0}, {"AB", 'M', 10, 0}},
                        " " + Pad("", 8) + "         2" + " " + Pad("", 8) + "         3" + " " +
                            Pad("", 8) + "         4",
                        true));

  // Only the first memo write of a new file: 512 + 3 + two 0x1A.
  store_.CreateTable("one", {{"ab", 'M', 10, 0}});
  store_.AppendBlank();
  store_.Write("ab", "abc");
  store_.CloseAll();
  EXPECT_EQ(ReadFile(Path("one.dbt")).size(), 517u);
}

TEST_F(TableTest, NumericColumnsStoreTheNumberDisplay) {
  store_.CreateTable("edgelist", {{"fval", 'N', 12, 6}, {"aunr", 'N', 4, 0}});
  store_.AppendBlank();
  // A column never written is blank in the file and reads as 0.
  EXPECT_EQ(store_.ReadNumber("fval"), 0);
  EXPECT_EQ(store_.ReadRaw(0), "            ");
  store_.WriteNumber("fval", 1.0 / 3);
  EXPECT_EQ(store_.ReadRaw(0), "    0.333333");
  // The sum starts from the stored 0.333333, not from 1/3. It is 0.66666633..., which shows as
  // 0.666666; an unrounded sum would show 0.666667.
  store_.WriteNumber("fval", store_.ReadNumber("fval") + 1.0 / 3);
  EXPECT_EQ(store_.ReadRaw(0), "    0.666666");
  // Exactly halfway between 0.007812 and 0.007813 and exact in binary, so this pins the rounding
  // rule: halves go up here, where rounding to even would give 0.007812.
  store_.WriteNumber("fval", 0.0078125);
  EXPECT_EQ(store_.ReadRaw(0), "    0.007813");
  Number n = store_.ReadNumberValue("fval");
  // The digits before the point: 12 less 6 decimals and the point itself.
  EXPECT_EQ(n.width, 5);
  EXPECT_EQ(n.decimals, 6);
  store_.Write("aunr", " 12ab");  // text into N goes through text-to-number
  EXPECT_EQ(store_.ReadRaw(1), "  12");

  // Too wide: "*" stay after Default, the column reads 0.
  console_.alert_answers = {"Default"};
  store_.WriteNumber("aunr", 10000);
  ASSERT_EQ(console_.alerts.size(), 1u);
  EXPECT_EQ(console_.alerts[0],
            std::vector<std::string>{"Error DBFNTX/1021  Data width error: AUNR"});
  EXPECT_EQ(store_.ReadRaw(1), "****");
  EXPECT_EQ(store_.ReadNumber("aunr"), 0);
  // Once per column: the next number too wide for aunr keeps its "*" without
  // asking again; another column asks, and Quit unwinds.
  store_.WriteNumber("aunr", 12345);
  EXPECT_EQ(console_.alerts.size(), 1u);
  EXPECT_EQ(store_.ReadRaw(1), "****");
  // 1000000.000000 needs 14 places and the column has 12. The one scripted Default is used up by
  // now.
  EXPECT_THROW(store_.WriteNumber("fval", 1e6), QuitRun);
  EXPECT_EQ(console_.alerts.size(), 2u);
}

TEST_F(TableTest, CharacterWritesAreCutOrPadded) {
  store_.CreateTable("au", {{"nr", 'C', 8, 0}, {"au", 'C', 5, 0}});
  store_.AppendBlank();
  store_.Write("au", "Smithson");
  store_.Write("nr", "n1");
  EXPECT_EQ(store_.Read("au"), "Smith");
  EXPECT_EQ(store_.Read("nr"), "n1      ");
  store_.Skip(1);
  EXPECT_TRUE(store_.Eof());
  EXPECT_EQ(store_.Read("au"), "     ");
  // The file compared below holds one record, so this write neither changes record 1 nor adds
  // another.
  store_.Write("au", "ignored");  // nothing is written at the end of the table
  store_.CloseAll();
  EXPECT_EQ(ReadDbfMasked(Path("au.dbf")),
            ExpectedDbf({{"NR", 'C', 8, 0}, {"AU", 'C', 5, 0}}, " n1      Smith"));
}

TEST_F(TableTest, MovesInRecordOrder) {
  store_.CreateTable("t", {{"a", 'C', 2, 0}});
  for (const char* v : {"r1", "r2", "r3"}) {
    store_.AppendBlank();
    store_.Write("a", v);
  }
  store_.GoTop();
  EXPECT_EQ(store_.RecNo(), 1);
  // Moving back from the first record stays on it.
  store_.Skip(-1);
  EXPECT_EQ(store_.RecNo(), 1);
  store_.Goto(3);
  store_.Skip(1);
  EXPECT_TRUE(store_.Eof());
  // The end of the table counts as the position one past the last record, so a step back from it
  // lands on record 3.
  EXPECT_EQ(store_.RecNo(), 4);
  EXPECT_EQ(store_.Read("a"), "  ");
  store_.Skip(-1);
  EXPECT_EQ(store_.Read("a"), "r3");
  // Record 0, one past the last and a negative number all lead to the end of the table, without an
  // alert.
  for (int64_t n : {0, 4, -1}) {
    store_.Goto(n);
    EXPECT_TRUE(store_.Eof()) << n;
  }
  EXPECT_FALSE(store_.Locate([&] { return store_.Read("a") == "xx"; }));
  EXPECT_TRUE(store_.Eof());
  EXPECT_FALSE(store_.Found());
  // The failed search left the table at its end, so finding r2 shows that a search starts from the
  // first record.
  EXPECT_TRUE(store_.Locate([&] { return store_.Read("a") == "r2"; }));
  EXPECT_EQ(store_.RecNo(), 2);
  EXPECT_TRUE(store_.Found());
  // Any result of a search holds only until the next move: Skip clears it.
  store_.Skip(1);
  EXPECT_FALSE(store_.Found());

  std::string visited;
  // The second function is the condition. The walk starts at the top although record 3 is current,
  // and it leaves the table at its end.
  store_.ForEach([&] { visited += store_.Read("a"); }, [&] { return store_.Read("a") != "r2"; });
  EXPECT_EQ(visited, "r1r3");
  EXPECT_TRUE(store_.Eof());
}

TEST_F(TableTest, PackKeepsUnmarkedRecordsInOrder) {
  store_.CreateTable("t", {{"a", 'C', 3, 0}, {"n", 'N', 2, 0}});
  for (int i = 1; i <= 5; ++i) {
    store_.AppendBlank();
    store_.Write("a", "r" + std::to_string(i));
    store_.WriteNumber("n", i);
  }
  // This only marks the records. They can still be reached by number until Pack removes them and
  // renumbers the rest.
  store_.DeleteAll([&] { return store_.ReadNumber("n") == 2 || store_.ReadNumber("n") == 4; });
  store_.Goto(2);
  EXPECT_TRUE(store_.IsDeleted());
  store_.Pack();
  EXPECT_EQ(store_.RecNo(), 1);
  EXPECT_EQ(store_.RecCount(), 3);
  store_.Goto(2);
  EXPECT_EQ(store_.Read("a"), "r3 ");
  store_.CloseAll();
  // Each record is the mark, three characters and two digits: " r1  1" is a blank, "r1 " and " 1".
  EXPECT_EQ(ReadDbfMasked(Path("t.dbf")),
            ExpectedDbf({{"A", 'C', 3, 0}, {"N", 'N', 2, 0}}, " r1  1 r3  3 r5  5"));

  // Every record marked: header length + 1 bytes, count 0.
  store_.Use("t");
  store_.Zap();
  EXPECT_TRUE(store_.Eof());
  store_.CloseAll();
  EXPECT_EQ(ReadDbfMasked(Path("t.dbf")), ExpectedDbf({{"A", 'C', 3, 0}, {"N", 'N', 2, 0}}, ""));
}

TEST_F(TableTest, PackRebuildsTheMemoFile) {
  store_.CreateTable("core", {{"nr", 'C', 2, 0}, {"ab", 'M', 10, 0}});
  for (const char* text : {"first", "second", "third"}) {
    store_.AppendBlank();
    store_.Write("ab", text);
  }
  store_.Goto(2);
  store_.MarkDeleted();
  store_.Pack();
  store_.Goto(2);
  EXPECT_EQ(store_.Read("ab"), "third");
  // "third" was in block 3. The pack wrote the kept memos one after another and changed the
  // reference to match.
  EXPECT_EQ(store_.ReadRaw(1), "         2");
  store_.Zap();
  store_.CloseAll();
  // Only the header block is left, so Zap empties the memo file along with the table.
  EXPECT_EQ(ReadFile(Path("core.dbt")).size(), 512u);
  EXPECT_EQ(ReadFile(Path("core.dbf")).size(), 32u + 64 + 2 + 1);
}

// Memos read back in the order written (in runs of the file's bytes), in the
// reverse order, and after a pack wrote other memos over the bytes read
// before; memo lengths around the chunk sizes of the reads, one memo longer
// than a whole run.
TEST_F(TableTest, MemosReadBackInAnyOrderAndAfterPack) {
  store_.CreateTable("core", {{"nr", 'C', 4, 0}, {"ab", 'M', 10, 0}});
  std::vector<std::string> memos;
  for (int i = 0; i < 400; ++i) {
    // Lengths jump about below 9000: memo 1 has 1031 letters and memo 9 has 279, as 9279 - 9000.
    const size_t length = i == 150 ? 300000 : static_cast<size_t>((i * 1031) % 9000);
    std::string text(length, static_cast<char>('a' + i % 26));
    // The number at the end tells apart memos that share a letter, such as 0 and 26, and keeps
    // memo 0 from being empty.
    text += std::to_string(i);
    memos.push_back(text);
    store_.AppendBlank();
    store_.Write("nr", std::to_string(i));
    store_.Write("ab", text);
  }
  store_.CloseAll();
  // Opened afresh, so the reads do not lean on what the writing left in memory.
  store_.Use("core");
  for (int i = 0; i < 400; ++i) {
    store_.Goto(i + 1);
    ASSERT_EQ(store_.Read("ab"), memos[i]) << "memo " << i;
  }
  for (int i = 399; i >= 0; --i) {
    store_.Goto(i + 1);
    ASSERT_EQ(store_.Read("ab"), memos[i]) << "memo " << i << " backwards";
  }
  // Every third record goes; the pack writes the kept memos from block 1 on.
  std::vector<std::string> kept;
  for (int i = 0; i < 400; ++i) {
    store_.Goto(i + 1);
    // Takes out 134 of the 400 records, the 300000-letter memo 150 among them, so the memos behind
    // it move a long way down the file.
    if (i % 3 == 0) {
      store_.MarkDeleted();
    } else {
      kept.push_back(memos[i]);
    }
  }
  store_.Pack();
  for (size_t k = 0; k < kept.size(); ++k) {
    // `kept` counts from 0 and records from 1.
    store_.Goto(static_cast<int64_t>(k) + 1);
    ASSERT_EQ(store_.Read("ab"), kept[k]) << "kept memo " << k;
  }
  store_.CloseAll();
}

// Many records across the page cache and the append buffer: appends, writes
// to early records after later ones were read, reopen, more appends.
TEST_F(TableTest, LargeTableReadsBackEveryRecord) {
  constexpr int kCount = 60000;  // several append buffers of 213-byte records
  store_.CreateTable("data", {{"data", 'C', 210, 0}, {"fieldn", 'C', 3, 0}});
  std::string expected;
  for (int i = 1; i <= kCount; ++i) {
    store_.AppendBlank();
    store_.Write("data", "line " + std::to_string(i));
    expected += " " + Pad("line " + std::to_string(i), 210) + "   ";
  }
  // A fixed seed: each run picks the same records, so a failure can be repeated.
  std::mt19937 random(7);
  for (int k = 0; k < 2000; ++k) {
    int r = static_cast<int>(random() % kCount) + 1;
    store_.Goto(r);
    std::string tag = std::to_string(k % 1000);
    store_.Write("fieldn", tag);
    // A record is 214 bytes: the mark, 210 for DATA and 3 for FIELDN. Record r starts at (r - 1) *
    // 214 and its FIELDN lies 211 bytes in. A change to the column widths must change both
    // numbers.
    expected.replace(static_cast<size_t>(r - 1) * 214 + 211, 3, Pad(tag, 3));
  }
  store_.CloseAll();
  const std::vector<Descriptor> columns = {{"DATA", 'C', 210, 0}, {"FIELDN", 'C', 3, 0}};
  ASSERT_EQ(ReadDbfMasked(Path("data.dbf")), ExpectedDbf(columns, expected));

  store_.Use("data");
  EXPECT_EQ(store_.RecCount(), kCount);
  store_.Goto(kCount / 2);
  EXPECT_EQ(store_.Read("data"), Pad("line " + std::to_string(kCount / 2), 210));
  // An old record is changed and a new one appended in the same opening; both must be in the file
  // after the close.
  store_.Write("fieldn", "MID");
  store_.AppendBlank();
  store_.Write("data", "last");
  store_.CloseAll();
  expected.replace(static_cast<size_t>(kCount / 2 - 1) * 214 + 211, 3, "MID");
  expected += " " + Pad("last", 210) + "   ";
  EXPECT_EQ(ReadDbfMasked(Path("data.dbf")), ExpectedDbf(columns, expected));
}

// Records are read where they lie in the file while pages are written back
// and appended records are still on their way there: every read must see
// the newest bytes, and the closed file must hold them all and no disk room
// past its end.
TEST_F(TableTest, ReadsBetweenWritesAndAppendsSeeTheNewestBytes) {
  store_.CreateTable("data", {{"data", 'C', 100, 0}});
  // What the table should hold: the text of record r is at index r - 1, padded to the column's
  // width.
  std::vector<std::string> model;
  auto append = [&](const std::string& text) {
    store_.AppendBlank();
    store_.Write("data", text);
    model.push_back(Pad(text, 100));
  };
  for (int i = 0; i < 30000; ++i) append("first " + std::to_string(i));
  std::mt19937 random(11);
  for (int k = 0; k < 20000; ++k) {
    // Drawn before the switch, also when the step turns out to be an append, so r always names a
    // record that exists already.
    const int64_t r = static_cast<int64_t>(random() % model.size()) + 1;
    // Of ten values one appends, three overwrite, two walk and four read a single record, so reads
    // keep falling between unfinished writes.
    switch (random() % 10) {
      case 0:
        append("appended " + std::to_string(k));
        break;
      case 1:
      case 2:
      case 3:
        store_.Goto(r);
        store_.Write("data", "written " + std::to_string(k));
        model[static_cast<size_t>(r - 1)] = Pad("written " + std::to_string(k), 100);
        break;
      case 4:
      case 5:  // a short walk in record order
        // At most 40 records, fewer when the walk meets the end of the table.
        for (store_.Goto(r); !store_.Eof() && store_.RecNo() < r + 40; store_.Skip(1)) {
          ASSERT_EQ(store_.Read("data"), model[static_cast<size_t>(store_.RecNo() - 1)]);
        }
        break;
      default:
        store_.Goto(r);
        ASSERT_EQ(store_.Read("data"), model[static_cast<size_t>(r - 1)]) << "record " << r;
    }
  }
  store_.CloseAll();
  std::string records;
  for (const std::string& text : model) records += " " + text;
  EXPECT_EQ(ReadDbfMasked(Path("data.dbf")), ExpectedDbf({{"DATA", 'C', 100, 0}}, records));
  // The allowance leaves room for the header, the end mark and the file system's rounding up to
  // whole blocks. Room set aside for appends and not given back would exceed it.
  EXPECT_LE(testing::DiskBytesOf(Path("data.dbf")), records.size() + 64 * 1024);
}

TEST_F(TableTest, CreatingReplacesTableAndMemoFiles) {
  // Both old files are longer than the new ones, 1000 bytes against 67 and 2000 against 512, so
  // any old bytes left behind would show in the sizes.
  testing::WriteFile(Path("x.dbf"), std::string(1000, 'q'));
  testing::WriteFile(Path("x.dbt"), std::string(2000, 'q'));
  store_.CreateTable("x", {{"m", 'M', 10, 0}});
  store_.CloseAll();
  EXPECT_EQ(ReadFile(Path("x.dbf")).size(), 32u + 32 + 2 + 1);
  EXPECT_EQ(ReadFile(Path("x.dbt")).size(), 512u);
}

TEST_F(TableTest, CopiesOfStructureAndRecords) {
  store_.CreateTable(
      "wide", {{"nr", 'C', 8, 0}, {"text", 'C', 300, 0}, {"aunr", 'N', 4, 0}, {"ab", 'M', 10, 0}});
  for (int i = 1; i <= 3; ++i) {
    store_.AppendBlank();
    store_.Write("nr", "n" + std::to_string(i));
    // Numbers run 3, 2, 1 against the record order, so a copy in index order comes out reversed
    // and cannot be mistaken for one in record order.
    store_.WriteNumber("aunr", 4 - i);
    store_.Write("ab", "memo " + std::to_string(i));
  }
  store_.Goto(2);
  store_.MarkDeleted();
  store_.BuildIndex("aunr", "aunr");

  store_.CopyStructureAsStructureTable("temp");
  store_.CopyStructure("empty");
  store_.CopyAllRecords("copy");
  // The copies walk the source to its end but leave its work area selected.
  EXPECT_TRUE(store_.Eof());
  EXPECT_EQ(store_.selected(), 1);

  // C 300 is written as LEN 44, DEC 1 and read back as C 300.
  EXPECT_EQ(ReadDbfMasked(Path("temp.dbf")),
            ExpectedDbf(kStructure, Pad(" NR", 11) + "C" + "  8" + "  0" + Pad(" TEXT", 11) + "C" +
                                        " 44" + "  1" + Pad(" AUNR", 11) + "N" + "  4" + "  0" +
                                        Pad(" AB", 11) + "M" + " 10" + "  0"));
  // A second work area, so the source stays open in the first one.
  store_.Select(2);
  store_.CreateFromStructure("again", "temp");
  EXPECT_EQ(store_.Columns()[1].width, 300);
  store_.CloseAll();
  const std::vector<Descriptor> columns = {
      {"NR", 'C', 8, 0}, {"TEXT", 'C', 300, 0}, {"AUNR", 'N', 4, 0}, {"AB", 'M', 10, 0}};
  EXPECT_EQ(ReadDbfMasked(Path("again.dbf")), ExpectedDbf(columns, "", true));
  EXPECT_EQ(ReadDbfMasked(Path("empty.dbf")), ExpectedDbf(columns, "", true));
  EXPECT_EQ(ReadFile(Path("empty.dbt")).size(), 512u);

  // Copied in index order (aunr 1, 2, 3), the mark kept, memos rewritten.
  auto record = [](char mark, const std::string& nr, int aunr, int memo_block) {
    // Three blanks and a digit fill AUNR, nine blanks and a digit fill the memo reference, so both
    // numbers must have one digit.
    return std::string(1, mark) + Pad(nr, 8) + std::string(300, ' ') + "   " +
           std::to_string(aunr) + Pad("", 9) + std::to_string(memo_block);
  };
  EXPECT_EQ(ReadDbfMasked(Path("copy.dbf")),
            ExpectedDbf(columns,
                        record(' ', "n3", 1, 1) + record('*', "n2", 2, 2) + record(' ', "n1", 3, 3),
                        true));
  store_.Use("copy");
  store_.Goto(3);
  // n1 is now record 3 and its memo moved from block 1 to block 3, so this read follows the
  // rewritten reference.
  EXPECT_EQ(store_.Read("ab"), "memo 1");
}

// A copy of the records that are not marked and meet a condition is the
// table that copying them all, marking the others and packing leaves: the
// same table and memo bytes, in record order and in an index's order.
TEST_F(TableTest, CopyWhereIsCopyMarkAndPack) {
  store_.CreateTable("src", {{"nr", 'C', 4, 0}, {"csnr", 'N', 3, 0}, {"ab", 'M', 10, 0}});
  for (int i = 1; i <= 9; ++i) {
    store_.AppendBlank();
    store_.Write("nr", "n" + std::to_string(i));
    // Records 3, 6 and 9 get 999 and fail the condition. The others get falling numbers, so the
    // index order differs from the record order.
    store_.WriteNumber("csnr", i % 3 == 0 ? 999 : 10 - i);
    // Memos run from 205 to 1805 bytes and so take one to four blocks; a block counted wrongly in
    // either copy would shift the references after it.
    if (i % 4 != 0) store_.Write("ab", "memo " + std::string(static_cast<size_t>(i) * 200, 'x'));
  }
  store_.Goto(4);
  store_.MarkDeleted();
  store_.Goto(8);
  store_.MarkDeleted();
  // Reads whichever table is selected, so the same condition serves the source and, below, the
  // full copy.
  auto kept = [&] { return store_.ReadNumber("csnr") != 999; };
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "in index order" : "in record order");
    store_.Use("src");
    if (indexed) store_.BuildIndex("csnr", "csnr");
    store_.CopyRecordsWhere("where", kept);
    store_.CopyAllRecords("packed");
    store_.Use("packed");
    // The copy kept the marks of records 4 and 8, so marking the 999 records is all that is left
    // to do before the pack.
    store_.DeleteAll([&] { return !kept(); });
    store_.Pack();
    store_.CloseAll();
    EXPECT_EQ(ReadDbfMasked(Path("where.dbf")), ReadDbfMasked(Path("packed.dbf")));
    EXPECT_EQ(ReadFile(Path("where.dbt")), ReadFile(Path("packed.dbt")));
    store_.Use("where");
    // Records 1, 2, 5 and 7 remain: 3, 6 and 9 fail the condition, 4 and 8 are marked.
    EXPECT_EQ(store_.RecCount(), 4);
  }
}

TEST_F(TableTest, OpenFailureThenAreaNotInUse) {
  console_.alert_answers = {"Default"};
  store_.Use("cs");
  ASSERT_EQ(console_.alerts.size(), 1u);
  EXPECT_EQ(console_.alerts[0],
            (std::vector<std::string>{"Error DBFNTX/1001  Open error: cs.dbf", "(DOS Error 2)"}));
  // Default goes on with no table in the work area. These questions are still answered there
  // without an alert, while Skip below raises one.
  EXPECT_FALSE(store_.InUse());
  EXPECT_TRUE(store_.Eof());
  EXPECT_FALSE(store_.Found());

  // Supplies the name and number that the error text shows as "Called from NETWORK(12)".
  OperationScope scope(store_, "NETWORK", 12);
  try {
    // No answer is left in the script, so this alert ends in QuitRun.
    store_.Skip(1);
    FAIL() << "no alert";
  } catch (const QuitRun& quit) {
    EXPECT_EQ(quit.error_text(),
              "\r\nError DBCMD/2001  Workarea not in use: SKIP\r\nCalled from NETWORK(12)  \r\n");
  }
  ASSERT_EQ(console_.alerts.size(), 2u);
  EXPECT_EQ(console_.alerts[1][0], "Error DBCMD/2001  Workarea not in use: SKIP");
}

// A console whose alert puts the missing file in place, then answers Retry.
class FileMakingConsole : public ScriptedConsole {
 public:
  FileMakingConsole(std::string path, std::string bytes)
      : path_(std::move(path)), bytes_(std::move(bytes)) {}
  size_t Alert(const std::vector<std::string>& lines,
               const std::vector<std::string>& /*choices*/) override {
    alerts.push_back(lines);
    // The file is written before the answer is given, so the retry already finds it.
    testing::WriteFile(path_, bytes_);
    return 1;  // Retry
  }

 private:
  std::string path_;
  std::string bytes_;
};

TEST(TableRetryTest, RetryOpensTheTableOnceItIsThere) {
  TempDir dir;
  // A whole table without records, enough for the second try to open it and read its column.
  FileMakingConsole console(dir / "cs.dbf", ExpectedDbf({{"COUNTRY", 'C', 80, 0}}, ""));
  Store store(console, dir.path());
  store.Use("cs");
  // One alert only: the first try failed and the second succeeded.
  EXPECT_EQ(console.alerts.size(), 1u);
  ASSERT_TRUE(store.InUse());
  EXPECT_EQ(store.Columns()[0].width, 80);
}

TEST_F(TableTest, FilesAreErasedByExactName) {
  testing::WriteFile(Path("au.ntx"), "x");
  EXPECT_TRUE(store_.FileExists("au.ntx"));
  // The name is taken as given. No extension is added here, unlike in Use, which turns "cs" into
  // cs.dbf.
  EXPECT_FALSE(store_.FileExists("au"));
  EXPECT_TRUE(store_.EraseFile("au.ntx"));
  EXPECT_FALSE(store_.EraseFile("au.ntx"));
  EXPECT_FALSE(store_.FileExists("au.ntx"));
}

// An independent reader (Debian's python3-dbfread) reads what the store wrote.
TEST_F(TableTest, IndependentReaderReadsTableWithMemo) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0) {
    GTEST_SKIP() << "python3-dbfread is not installed";
  }
  store_.CreateTable(
      "core", {{"nr", 'C', 8, 0}, {"py", 'N', 4, 0}, {"tc", 'N', 12, 6}, {"ab", 'M', 10, 0}});
  store_.AppendBlank();
  store_.Write("nr", "n1");
  store_.WriteNumber("py", 1997);
  store_.WriteNumber("tc", 2.5);
  store_.Write("ab", "first draft");
  // Replaces the first text and spans two blocks, so the reader has to follow the new reference
  // and read past a block's end.
  store_.Write("ab", std::string(700, 'a') + " final");
  store_.AppendBlank();
  store_.Write("nr", "n2");
  // The reader lists marked records apart from the others, so n2 must turn up only in its last
  // line of output.
  store_.MarkDeleted();
  store_.CloseAll();

  const std::string script =
      "import dbfread, sys\n"
      "t = dbfread.DBF(sys.argv[1], load=True, encoding='latin-1')\n"
      "print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields])\n"
      "print([(r['NR'], r['PY'], r['TC'], r['AB']) for r in t.records])\n"
      "print([(r['NR'], r['AB']) for r in t.deleted])\n";
  testing::WriteFile(Path("read.py"), script);
  const std::string out = Path("out.txt");
  // The reader's output goes to a file, since std::system hands back only a status; a script that
  // fails gives one other than 0.
  ASSERT_EQ(
      std::system(
          ("/usr/bin/python3 " + Path("read.py") + " " + Path("core.dbf") + " > " + out).c_str()),
      0);
  EXPECT_EQ(ReadFile(out),
            "[('NR', 'C', 8, 0), ('PY', 'N', 4, 0), ('TC', 'N', 12, 6), ('AB', 'M', 10, 0)]\n"
            "[('n1', 1997, 2.5, '" +
                std::string(700, 'a') +
                " final')]\n"
                "[('n2', None)]\n");  // a blank memo reference
}

}  // namespace
}  // namespace wosnet
