// Tests of the import steps on small inputs, compared byte for byte with the
// tables they write: GENERATE, the tag-line table, the document pass and the
// text pass.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "import/documents.h"
#include "import/generate.h"
#include "import/normalise.h"
#include "import/tag_lines.h"
#include "import/text_fields.h"
#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadDbfMasked;
using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;
using testing::WriteFile;

struct Column {
  std::string name;
  char type;
  int width;
};

const std::vector<Column> kDataColumns = {{"DATA", 'C', 210}, {"FIELDN", 'C', 3}};
const std::vector<Column> kNameListColumns = {{"NR", 'C', 8}, {"AU", 'C', 80}, {"AUNR", 'N', 4}};
const std::vector<Column> kCsColumns = {
    {"NR", 'C', 8}, {"CSNR", 'N', 6}, {"CS", 'C', 254}, {"COUNTRY", 'C', 80}};
const std::vector<Column> kCrColumns = {{"NR", 'C', 8},  {"CR", 'C', 254},       {"RAU", 'C', 254},
                                        {"RPY", 'N', 5}, {"JOURNALCR", 'C', 40}, {"DOI", 'C', 90}};
const std::vector<Column> kCoreColumns = {
    {"NR", 'C', 8},   {"TI", 'C', 254}, {"SO", 'C', 154}, {"SE", 'C', 154}, {"LA", 'C', 10},
    {"DT", 'C', 50},  {"AB", 'M', 10},  {"SN", 'C', 15},  {"PU", 'C', 50},  {"TC", 'N', 6},
    {"BP", 'C', 10},  {"EP", 'C', 10},  {"PG", 'C', 3},   {"J9", 'C', 40},  {"PY", 'C', 10},
    {"PD", 'C', 10},  {"VL", 'C', 10},  {"IS", 'C', 5},   {"UT", 'C', 30},  {"PMID", 'C', 10},
    {"RP", 'C', 254}, {"DE", 'C', 254}, {"NREF", 'N', 5}, {"WC", 'C', 254}, {"SC", 'C', 254},
    {"ID", 'C', 254}, {"FU", 'C', 254}, {"FX", 'C', 254}, {"Z9", 'N', 6},   {"U1", 'N', 6},
    {"U2", 'N', 6},   {"GA", 'C', 10},  {"CR", 'C', 80}};
const std::vector<Column> kCsauColumns = {{"NR", 'C', 8}, {"AFNR", 'N', 6}, {"CSNR", 'N', 6}};

void PutU16(std::string& s, size_t at, int v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// The header of a table with these columns and no records, date masked,
// followed by the end-of-file byte: the whole file of an empty table.
std::string EmptyDbf(const std::vector<Column>& columns) {
  bool memo = false;
  int record_length = 1;
  for (const Column& c : columns) {
    record_length += c.width;
    memo = memo || c.type == 'M';
  }
  std::string s(32, '\0');
  s[0] = memo ? '\x83' : '\x03';
  PutU16(s, 8, 32 + 32 * static_cast<int>(columns.size()) + 2);
  PutU16(s, 10, record_length);
  for (const Column& c : columns) {
    std::string d(32, '\0');
    d.replace(0, c.name.size(), c.name);
    d[11] = c.type;
    d[16] = static_cast<char>(c.width);
    s += d;
  }
  return s + "\x0D" + std::string(1, '\0') + "\x1A";
}

std::string Pad(std::string_view text, size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

std::string RightAlign(std::string_view text, size_t width) {
  return std::string(width - text.size(), ' ') + std::string(text);
}

// One record's bytes: the live mark, then each column; columns not given are
// spaces (C, M) or `number_default` right-aligned (N; "" for never written).
std::string Record(const std::vector<Column>& columns,
                   const std::map<std::string, std::string>& values,
                   const std::string& number_default = "") {
  std::string s = " ";
  for (const Column& c : columns) {
    auto it = values.find(c.name);
    if (c.type == 'C') {
      s += Pad(it == values.end() ? "" : it->second, c.width);
    } else {
      s += RightAlign(it == values.end() ? (c.type == 'N' ? number_default : "") : it->second,
                      c.width);
    }
  }
  return s;
}

// The records of a table file, read by its header.
std::vector<std::string> Records(const std::filesystem::path& path) {
  std::string bytes = ReadFile(path);
  auto u16 = [&](size_t at) {
    return static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  size_t header = u16(8), length = u16(10);
  uint32_t count = 0;
  for (int i = 3; i >= 0; --i) count = count * 256 + static_cast<uint8_t>(bytes[4 + i]);
  EXPECT_EQ(bytes.size(), header + count * length + 1) << path;
  std::vector<std::string> records;
  for (uint32_t k = 0; k < count && header + (k + 1) * length <= bytes.size(); ++k) {
    records.push_back(bytes.substr(header + k * length, length));
  }
  return records;
}

// A working folder holding data.txt and a store over it.
class ImportStepsTest : public ::testing::Test {
 protected:
  ImportStepsTest() : store_(console_, dir_.path()) {}

  // Runs the steps up to and including `last` (1 normalise ... 5 text pass).
  void Run(std::string_view input, int last) {
    WriteFile(dir_.path() / "data.txt", input);
    NormaliseInput(store_);
    Generate(store_);
    if (last >= 3) LoadTagLines(store_);
    if (last >= 4) DocumentPass(store_);
    if (last >= 5) TextPass(store_);
  }

  std::filesystem::path File(std::string_view name) const { return dir_.path() / name; }

  TempDir dir_;
  ScriptedConsole console_;
  Store store_;
};

TEST_F(ImportStepsTest, GenerateCreatesEveryTableEmpty) {
  // Files of an earlier run are replaced.
  WriteFile(File("core.dbf"), "old");
  WriteFile(File("core.dbt"), std::string(2000, 'x'));
  WriteFile(File("temp.dbf"), "old");
  for (int run = 0; run < 2; ++run) {
    Generate(store_);
    EXPECT_EQ(ReadDbfMasked(File("data.dbf")), EmptyDbf(kDataColumns));
    for (const char* name : {"au.dbf", "af.dbf", "em.dbf"}) {
      EXPECT_EQ(ReadDbfMasked(File(name)), EmptyDbf(kNameListColumns)) << name;
    }
    EXPECT_EQ(ReadDbfMasked(File("cs.dbf")), EmptyDbf(kCsColumns));
    EXPECT_EQ(ReadDbfMasked(File("cr.dbf")), EmptyDbf(kCrColumns));
    EXPECT_EQ(ReadDbfMasked(File("core.dbf")), EmptyDbf(kCoreColumns));
    EXPECT_EQ(ReadDbfMasked(File("csau.dbf")), EmptyDbf(kCsauColumns));
    std::string memo(512, '\0');
    memo[0] = 1;
    memo[5] = 2;  // block size 512
    memo.replace(8, 7, "Tabstor");
    EXPECT_EQ(ReadFile(File("core.dbt")), memo);
    EXPECT_FALSE(std::filesystem::exists(File("temp.dbf")));
    EXPECT_FALSE(store_.InUse());
  }
}

// A title of 250 characters starting at byte 23, as in the normaliser's
// worked example.
std::string Title250() {
  std::string title;
  for (int i = 0; i < 250; ++i) title.push_back(static_cast<char>('A' + i % 26));
  return title;
}

TEST_F(ImportStepsTest, TagLinesSplitEachLineIntoTagAndText) {
  const std::string title = Title250();
  Run("PT J\r\nAU Smith, J\r\nTI " + title + "\r\nER\r\n\r\nEF\r\n", 3);
  auto line = [](std::string_view tag, std::string_view text) {
    return " " + Pad(text, 210) + Pad(tag, 3);
  };
  std::vector<std::string> expected = {
      line("PT ", "J"),
      line("AU ", "Smith, J"),
      line("TI ", title.substr(0, 178) + "|||"),
      line("   ", title.substr(178)),
      line("ER ", ""),
      line("   ", ""),
      line("EF ", ""),
  };
  EXPECT_EQ(Records(File("data.dbf")), expected);
  EXPECT_FALSE(store_.InUse());
}

TEST_F(ImportStepsTest, TagLinesOfShortAndOddLines) {
  // 100 bytes in all, so the normaliser adds a line of spaces and a marker.
  std::string input = "AU  Smith\r\nX\r\nPT \r\n" + std::string("\0\x1A", 2) + "\r\n";
  const size_t q_line = 100 - input.size() - 2;
  input += std::string(q_line, 'q') + "\r\n";
  ASSERT_EQ(input.size(), 100u);
  Run(input, 3);
  auto line = [](std::string_view tag, std::string_view text) {
    return " " + Pad(text, 210) + Pad(tag, 3);
  };
  std::vector<std::string> expected = {
      line("AU ", " Smith"),
      line("X", ""),
      line("PT ", ""),
      line(std::string("\0\x1A", 2), ""),
      line("qqq", std::string(q_line - 3, 'q')),
      line("   ", std::string(97, ' ') + "|||"),
  };
  EXPECT_EQ(Records(File("data.dbf")), expected);
}

TEST_F(ImportStepsTest, DocumentPassWorkedExample) {
  Run("FN Clarivate\r\nVR 1.0\r\nPT J\r\nAU Smith, J\r\nLA English\r\nDT Article\r\n"
      "TC 12\r\nPY 2015\r\nER\r\n\r\nPT J\r\nLA German\r\nER\r\n\r\nEF\r\n",
      4);
  std::vector<std::string> expected = {
      Record(kCoreColumns,
             {{"NR", "n1"}, {"LA", "English"}, {"DT", "Article"}, {"TC", "12"}, {"PY", "2015"}},
             "0"),
      Record(kCoreColumns, {{"NR", "n2"}, {"LA", "German"}}, "0"),
  };
  EXPECT_EQ(Records(File("core.dbf")), expected);
  EXPECT_FALSE(store_.InUse());
}

TEST_F(ImportStepsTest, DocumentPassCapturesLastLineOfEachTag) {
  // The RP line (bytes 7 to 261) is broken after chunk 2, the DE line
  // (bytes 262 to 516) after chunks 4 and 5. The reprint address keeps both
  // its pieces; the text pass joins the keywords later.
  Run("PT J\r\nRP " + std::string(250, 'r') + "\r\nDE " + std::string(250, 'd') +
          "\r\nLA English\r\nLA German\r\nTC \r\nNR 35x\r\nZ9 7\r\nU1 -3\r\nGA ABC123456789\r\n"
          "SN 1234-5678\r\nPM 123\r\nER\r\nPT B\r\nPT J\r\nTC 4\r\nEF",
      4);
  std::vector<std::string> records = Records(File("core.dbf"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], Record(kCoreColumns,
                               {{"NR", "n1"},
                                {"LA", "German"},
                                {"RP", std::string(250, 'r')},
                                {"DE", std::string(136, 'd') + "|||"},
                                {"NREF", "35"},
                                {"Z9", "7"},
                                {"U1", "-3"},
                                {"GA", "ABC1234567"},
                                {"SN", "1234-5678"},
                                {"PMID", "123"}},
                               "0"));
  EXPECT_EQ(records[1], Record(kCoreColumns, {{"NR", "n2"}}, "0"));
  EXPECT_EQ(records[2], Record(kCoreColumns, {{"NR", "n3"}, {"TC", "4"}}, "0"));
}

// core.dbf (date masked) after the document pass, its documents found by the
// walk over data.dbf, or while data.dbf was loaded; `collected` tells whether
// the pass took them from the load. With `grown` data.dbf gets one more line
// between the two steps.
std::string CoreAfterDocumentPass(std::string_view input, bool found_while_loading, bool* collected,
                                  bool grown = false) {
  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  WriteFile(dir.path() / "data.txt", input);
  NormaliseInput(store);
  Generate(store);
  DocumentCollector documents;
  LoadTagLines(store, found_while_loading ? &documents : nullptr);
  if (grown) {
    store.Select(1);
    store.Use("data");
    store.AppendBlank();
    store.Write("fieldn", "LA ");
    store.Write("data", "Latin");
    store.FullReset();
  }
  *collected = documents.Usable(static_cast<int64_t>(Records(dir.path() / "data.dbf").size()));
  DocumentPass(store, found_while_loading ? &documents : nullptr);
  return ReadDbfMasked(dir.path() / "core.dbf");
}

TEST(DocumentPassTest, DocumentsFoundWhileLoadingAreThoseOfTheWalk) {
  const std::string long_line(300, 'x');
  const std::vector<std::string> inputs = {
      "FN Clarivate\r\nVR 1.0\r\nPT J\r\nAU Smith, J\r\nLA English\r\nTC 12\r\nER\r\n"
      "\r\nPT J\r\nLA German\r\nER\r\n\r\nEF\r\n",
      // The first document begins after any tag containing "PT".
      "XPT first\r\nLA English\r\nPT J\r\nLA German\r\n",
      // Empty documents, a last line that begins one, none at all.
      "PT J\r\nPT J\r\nPT B\r\nLA English\r\nPT J",
      "PT J",
      "LA English\r\nTI No document\r\n",
      "",
      // The last line of each tag wins; continuation lines are not captured;
      // split markers leave RP; short, long and blank lines.
      "PT J\r\nRP " + long_line +
          "\r\n   more\r\nRP a|||b   \r\nDE d1\r\nDE d2\r\nL\r\n\r\n"
          "LA " +
          long_line + "\r\nNR 35x\r\nZ9 7\r\nU1 -3\r\nU2 \r\nTC 1e3\r\nER\r\nPT J\r\nPY 2020",
  };
  for (const std::string& input : inputs) {
    bool walked_collected = true, collected = false;
    const std::string walked = CoreAfterDocumentPass(input, false, &walked_collected);
    EXPECT_EQ(CoreAfterDocumentPass(input, true, &collected), walked) << input;
    EXPECT_TRUE(collected) << input;
    EXPECT_FALSE(walked_collected);
  }
  // Lines added to data.dbf after the load: the documents are walked again.
  bool collected = true, walked_collected = true;
  const std::string& input = inputs[0];
  EXPECT_EQ(CoreAfterDocumentPass(input, true, &collected, true),
            CoreAfterDocumentPass(input, false, &walked_collected, true));
  EXPECT_FALSE(collected);
}

TEST_F(ImportStepsTest, NoDocumentLeavesTheTablesEmpty) {
  Run("FN Clarivate\r\nVR 1.0\r\nAU Smith, J\r\nTI Lost\r\nEF\r\n", 5);
  EXPECT_TRUE(Records(File("core.dbf")).empty());
  EXPECT_TRUE(Records(File("au.dbf")).empty());
  EXPECT_TRUE(Records(File("af.dbf")).empty());
  EXPECT_TRUE(Records(File("em.dbf")).empty());
}

TEST_F(ImportStepsTest, TextPassWorkedExample) {
  const std::string title = Title250();
  Run("PT J\r\nAU Smith, J\r\nTI " + title +
          "\r\nER\r\n\r\nAU Smith, J\r\n   Jones, K\r\nSO JOURNAL OF TESTS\r\n"
          "WC Physics, Applied\r\nPT J\r\nAF Lee, Anna\r\nEF\r\n",
      5);
  std::vector<std::string> core = Records(File("core.dbf"));
  ASSERT_EQ(core.size(), 2u);
  EXPECT_EQ(
      core[0],
      Record(kCoreColumns,
             {{"NR", "n1"}, {"TI", title}, {"SO", "JOURNAL OF TESTS"}, {"WC", "Physics, Applied"}},
             "0"));
  EXPECT_EQ(core[1], Record(kCoreColumns, {{"NR", "n2"}}, "0"));

  auto row = [](std::string_view nr, std::string_view au, std::string_view aunr) {
    return Record(kNameListColumns,
                  {{"NR", std::string(nr)}, {"AU", std::string(au)}, {"AUNR", std::string(aunr)}});
  };
  // Two AU groups in one document: positions start again at 1.
  EXPECT_EQ(Records(File("au.dbf")),
            (std::vector<std::string>{row("n1", "Smith, J", "1"), row("n1", "Smith, J", "1"),
                                      row("n1", "Jones, K", "2")}));
  EXPECT_EQ(Records(File("af.dbf")), (std::vector<std::string>{row("n2", "Lee, Anna", "1")}));
  EXPECT_TRUE(Records(File("em.dbf")).empty());
  EXPECT_TRUE(std::filesystem::exists(File("au.ntx")));
  EXPECT_FALSE(store_.InUse());
}

// Name rows and columns cut to their width leave out a UTF-8 character that
// would be split (a Latin-1 byte is cut where it stands).
TEST_F(ImportStepsTest, CutsLeaveOutASplitUtf8Character) {
  const std::string a79(79, 'a');
  const std::string b48(48, 'b');
  Run("PT J\r\nAU " + a79 + "\xC3\xA9\r\n   " + a79 + "\xE9x\r\nDT " + b48 +
          "\xE6\x9D\x8E\r\nLA Englishes\xC3\xA9\r\nEF\r\n",
      5);
  std::vector<std::string> core = Records(File("core.dbf"));
  ASSERT_EQ(core.size(), 1u);
  EXPECT_EQ(core[0], Record(kCoreColumns, {{"NR", "n1"}, {"DT", b48}, {"LA", "Englishes"}}, "0"));
  EXPECT_EQ(Records(File("au.dbf")),
            (std::vector<std::string>{
                Record(kNameListColumns, {{"NR", "n1"}, {"AU", a79}, {"AUNR", "1"}}),
                Record(kNameListColumns, {{"NR", "n1"}, {"AU", a79 + "\xE9"}, {"AUNR", "2"}})}));
}

TEST_F(ImportStepsTest, TitleBreaksHealWithoutASpace) {
  struct Case {
    const char* name;
    std::string lines;  // the title's lines in data.txt
    std::string title;
  };
  std::string long_title;  // 400 characters: broken three times
  for (int i = 0; i < 400; ++i) long_title.push_back(static_cast<char>('a' + i % 26));
  const Case cases[] = {
      {"every break heals", "TI a|||\r\n   b|||\r\n   c\r\n", "abc"},
      {"a space before the break stays", "TI word |||\r\n   next\r\n", "word next"},
      {"true continuation lines get one space", "TI Mapping the\r\n   application\r\n",
       "Mapping the application"},
      {"a break then a continuation line", "TI x|||\r\n   y\r\n   z\r\n", "xy z"},
      {"normaliser breaks, cut to 254", "TI " + long_title + "\r\n", long_title.substr(0, 254)},
      {"the second TI replaces the first", "TI first\r\nTI second\r\n", "second"},
  };
  for (const Case& c : cases) {
    Run("FN x\r\nPT J\r\n" + c.lines + "ER\r\nEF\r\n", 5);
    std::vector<std::string> core = Records(File("core.dbf"));
    ASSERT_EQ(core.size(), 1u) << c.name;
    EXPECT_EQ(core[0], Record(kCoreColumns, {{"NR", "n1"}, {"TI", c.title}}, "0")) << c.name;
  }
}

// Every joined column heals a break of the normaliser as the title does, and
// author keywords are joined over their continuation lines like the others.
TEST_F(ImportStepsTest, EveryJoinedColumnHealsItsBreaks) {
  Run("PT J\r\nSC Sci|||\r\n   ence\r\nFX word |||\r\n   next\r\nSE Series\r\n   Two\r\n"
      "CR Ref one\r\n   Ref two\r\nFU Fund\r\nDE Reflection|||\r\n    coefficient; Vectors\r\n"
      "   Optimization\r\nAB indu|||\r\n   strial\r\nWC a|||\r\n   b\r\nID c|||\r\n   d\r\n"
      "SO e|||\r\n   f\r\nEF\r\n",
      5);
  std::vector<std::string> core = Records(File("core.dbf"));
  ASSERT_EQ(core.size(), 1u);
  EXPECT_EQ(core[0], Record(kCoreColumns,
                            {{"NR", "n1"},
                             {"SC", "Science"},
                             {"FX", "word next"},
                             {"SE", "Series Two"},
                             {"FU", "Fund"},
                             {"DE", "Reflection coefficient; Vectors Optimization"},
                             {"AB", "1"},
                             {"WC", "ab"},
                             {"ID", "cd"},
                             {"SO", "ef"}},
                            "0"));
  EXPECT_EQ(ReadFile(File("core.dbt")).substr(512), "industrial\x1A\x1A");
}

// Author keywords wrapped over continuation lines reach core.dbf whole, up
// to the column's 254 characters; a single line stays as the document pass
// captured it.
TEST_F(ImportStepsTest, AuthorKeywordsJoinTheirContinuationLines) {
  std::string many;  // 40 keywords of 8 characters: 398 characters in all
  for (int i = 0; i < 40; ++i) many += (i > 0 ? "; key" : "key") + std::to_string(100 + i);
  // Lines of 90 characters, short enough for the normaliser to leave whole,
  // joined with one space.
  std::string lines = "DE " + many.substr(0, 90);
  std::string joined = many.substr(0, 90);
  for (size_t at = 90; at < many.size(); at += 90) {
    lines += "\r\n   " + many.substr(at, 90);
    joined += " " + many.substr(at, 90);
  }
  Run("PT J\r\n" + lines + "\r\nER\r\nPT J\r\nDE one; two\r\nER\r\nEF\r\n", 5);
  std::vector<std::string> core = Records(File("core.dbf"));
  ASSERT_EQ(core.size(), 2u);
  EXPECT_EQ(core[0], Record(kCoreColumns, {{"NR", "n1"}, {"DE", joined.substr(0, 254)}}, "0"));
  EXPECT_EQ(core[1], Record(kCoreColumns, {{"NR", "n2"}, {"DE", "one; two"}}, "0"));
}

// The abstract is stored whole, its breaks healed, without the spaces that
// fill the last line's column, and the memo file holds one copy of it.
TEST_F(ImportStepsTest, AbstractIsWrittenOnceWhole) {
  std::string abstract;
  for (int i = 0; i < 700; ++i) abstract.push_back(static_cast<char>('a' + i % 26));
  Run("PT J\r\nAB " + abstract + "\r\n   Second line.\r\nPT J\r\nAB Short.\r\nEF\r\n", 5);

  // The AB line is broken six times by the normaliser; every break heals.
  const std::string expected = abstract + " Second line.";
  std::string memo = ReadFile(File("core.dbt"));
  std::string first_memo = expected + "\x1A\x1A";
  size_t second_block = 1 + (expected.size()) / 512 + 1;
  ASSERT_EQ(memo.size(), second_block * 512 + 6 + 2);
  EXPECT_EQ(memo.substr(512, first_memo.size()), first_memo);
  EXPECT_EQ(memo.substr(second_block * 512), "Short.\x1A\x1A");

  std::vector<std::string> core = Records(File("core.dbf"));
  ASSERT_EQ(core.size(), 2u);
  EXPECT_EQ(core[0], Record(kCoreColumns, {{"NR", "n1"}, {"AB", "1"}}, "0"));
  EXPECT_EQ(core[1],
            Record(kCoreColumns, {{"NR", "n2"}, {"AB", std::to_string(second_block)}}, "0"));
}

// A document with two AB groups (a damaged export) keeps the second, and the
// memo file holds only the blocks its records point to.
TEST_F(ImportStepsTest, SecondAbstractGroupReplacesTheFirstInTheMemoFile) {
  Run("PT J\r\nAB First.\r\nTI T\r\nAB Second.\r\n   More.\r\nPT J\r\nAB Third.\r\nEF\r\n", 5);
  std::string memo = ReadFile(File("core.dbt"));
  ASSERT_EQ(memo.size(), 2 * 512 + 6 + 2);
  EXPECT_EQ(memo.substr(512, 15), "Second. More.\x1A\x1A");
  EXPECT_EQ(memo.substr(1024), "Third.\x1A\x1A");
  std::vector<std::string> core = Records(File("core.dbf"));
  ASSERT_EQ(core.size(), 2u);
  EXPECT_EQ(core[0], Record(kCoreColumns, {{"NR", "n1"}, {"TI", "T"}, {"AB", "1"}}, "0"));
  EXPECT_EQ(core[1], Record(kCoreColumns, {{"NR", "n2"}, {"AB", "2"}}, "0"));
}

}  // namespace
}  // namespace wosnet
