// The command line as the parser reads it (the level words and letters, a
// run for scripts, --echo-network) and the opening banner each run shows.

#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/driver.h"

namespace wosnet {
namespace {

// Builds an argv as main would receive it, with the program name at index 0. The name goes in
// before any pointer is taken, because the insert can move the strings and would leave earlier
// c_str() pointers dangling. The pointers refer to the by-value copy in `arguments`, so they last
// until ParseCommandLine has returned. No null pointer ends argv; the count alone marks its end.
ParsedCommandLine Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "wosnet");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLineTest, LevelTakesTheWordsAndTheFormsLetters) {
  struct Case {
    const char* value;
    char level;  // 0: refused
  };
  // Case is ignored for the full words as well as the letters, but a mere beginning of a word,
  // such as "au", is refused.
  const Case cases[] = {
      {"author", 'A'}, {"Institution", 'I'}, {"COUNTRY", 'C'}, {"a", 'A'}, {"A", 'A'}, {"i", 'I'},
      {"I", 'I'},      {"c", 'C'},           {"C", 'C'},       {"x", 0},   {"au", 0},  {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const ParsedCommandLine parsed = Parse({"--level", c.value});
    if (c.level == 0) {
      EXPECT_EQ(parsed.exit_status, kUsageStatus);
      EXPECT_NE(parsed.err.find("Usage: wosnet"), std::string::npos) << parsed.err;
      continue;
    }
    // A failed ASSERT leaves the whole test, so the parsed line is not examined after a refusal.
    ASSERT_FALSE(parsed.exit_status) << parsed.err;
    EXPECT_EQ(parsed.line.level, c.level);
    // No --equation was given, so the level alone is enough to answer the dialogue.
    EXPECT_TRUE(parsed.line.answers_dialogue());
  }
}

TEST(CommandLineTest, AnyArgumentMakesARunForScripts) {
  struct Case {
    std::vector<std::string> arguments;
    bool for_script;
    bool echo;
  };
  // Only the empty command line keeps the run interactive. --echo-network counts as an argument
  // like the others, so on its own it sets both flags.
  const Case cases[] = {
      {{}, false, false},
      {{"export.txt"}, true, false},
      {{"--no-map"}, true, false},
      {{"--thesaurus", "names.txt"}, true, false},
      {{"--level", "c"}, true, false},
      {{"--echo-network"}, true, true},
      {{"--equation", "1", "--echo-network", "a.txt"}, true, true},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = Parse(c.arguments);
    ASSERT_FALSE(parsed.exit_status) << parsed.err;
    EXPECT_EQ(parsed.line.for_script(), c.for_script) << c.arguments.size();
    EXPECT_EQ(parsed.line.echo_network, c.echo) << c.arguments.size();
  }
  // The help text is expected in `out`, whereas the usage text after a refused value is looked for
  // in `err`.
  EXPECT_NE(Parse({"--help"}).out.find("--echo-network"), std::string::npos);
}

// --- the banner ---------------------------------------------------------------

std::string Joined(const std::vector<std::string>& lines) {
  // The bar marks where each line ends, so that trailing spaces and empty lines show in a failed
  // comparison: the lines "" and "a " become "|\na |\n".
  std::string text;
  for (const std::string& line : lines) text += line + "|\n";
  return text;
}

// These four lines take indexes 0 to 3 of the banner, which is why the input rows begin at index 4
// in the last test.
constexpr char kHead[] =
    "|\n"
    "   Analysis of co-authorship networks at the level of authors, |\n"
    "   institutional or international relations for sets of |\n"
    "   documents from Web of Science, exported as plain text or tab-delimited. |\n";
constexpr char kWhole[] =
    "|\n"
    "   The output files are called \"mtrx.net\" for whole-number counting|\n";
constexpr char kMap[] = "   The map is drawn in \"map.svg\" and \"map.html\".|\n";

TEST(BannerTest, DialogueRunOnDataTxtKeepsItsBanner) {
  EXPECT_EQ(Joined(BannerLines(CommandLine{})),
            "|\n"
            "   Analysis of co-authorship networks at the level of authors, |\n"
            "   institutional or international relations for sets of |\n"
            "   documents from Web-of-Science in the plain text format (tagged). |\n"
            "   The input file has to be named \"data.txt\". |\n"
            "   This version is limited to input files not larger than 2 GByte.|\n"
            "|\n"
            "   The output files are called \"mtrx.net\" for whole-number counting|\n"
            "   and \"fmtrx.net\" for fractional counting.|\n"
            "|\n");
}

TEST(BannerTest, RunForScriptsNamesWhatItReadsAndWrites) {
  struct Case {
    std::vector<std::string> arguments;
    std::string middle;  // between the head and the network files
    std::string tail;    // after the whole-count file
  };
  const std::string unknown =
      "   and \"fmtrxN.net\" for fractional counting (N: the equation chosen below).|\n";
  // A level without an equation, as in the third case, settles the equation at 3 and so names
  // fmtrx3.net. The N form appears where neither a level, an equation nor --reuse-tables is given.
  const Case cases[] = {
      // Named exports and the dialogue still to come.
      {{"first.txt", "second.txt"},
       "   Input: first.txt, second.txt|\n"
       "   (unless the database management is skipped below)|\n",
       unknown + kMap + "|\n"},
      // The dialogue answered: the equation is known.
      {{"--level", "a", "--equation", "2", "first.txt"},
       "   Input: first.txt|\n",
       std::string("   and \"fmtrx2.net\" for fractional counting.|\n") + kMap + "|\n"},
      {{"--level", "c", "--no-map"},
       "   Input: data.txt|\n",
       "   and \"fmtrx3.net\" for fractional counting.|\n|\n"},
      {{"--no-map"},
       "   Input: data.txt|\n"
       "   (unless the database management is skipped below)|\n",
       unknown + "|\n"},
      {{"--reuse-tables", "--equation", "1"},
       "   Input: the tables of an earlier run in this folder.|\n",
       std::string("   and \"fmtrx1.net\" for fractional counting.|\n") + kMap + "|\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.middle);
    const ParsedCommandLine parsed = Parse(c.arguments);
    ASSERT_FALSE(parsed.exit_status) << parsed.err;
    // Comparing the joined text as a whole also fixes the order of the parts and the empty lines
    // between them.
    EXPECT_EQ(Joined(BannerLines(parsed.line)), kHead + c.middle + kWhole + c.tail);
  }
}

// Many exports fill at most three rows; the rest are counted.
TEST(BannerTest, ManyExportsAreCountedBeyondThreeRows) {
  CommandLine line;
  line.level = 'C';
  line.map.enabled = false;
  for (int i = 1; i <= 40; ++i) line.files.push_back("savedrecs" + std::to_string(i) + ".txt");
  const std::vector<std::string> lines = BannerLines(line);
  // The level drops the "unless" row and the disabled map drops its own, so the count is 4 head
  // lines, 3 input rows, 2 whole-count lines and 2 closing lines. ASSERT guards the indexing
  // below.
  ASSERT_EQ(lines.size(), 11u);
  // This row has 73 characters; a fifth name with its comma would make 89, past the limit of 76.
  EXPECT_EQ(lines[4], "   Input: savedrecs1.txt, savedrecs2.txt, savedrecs3.txt, savedrecs4.txt,");
  EXPECT_EQ(lines[5], "          savedrecs5.txt, savedrecs6.txt, savedrecs7.txt, savedrecs8.txt,");
  // Eleven names are shown, so 40 - 11 = 29 remain. The row must also leave room for the closing
  // count.
  EXPECT_EQ(lines[6], "          savedrecs9.txt, savedrecs10.txt, savedrecs11.txt and 29 more");
  for (const std::string& text : lines) EXPECT_LE(text.size(), 76u) << text;
  // One name longer than a row stands alone on its row.
  line.files = {std::string(90, 'x') + ".txt", "b.txt"};
  const std::vector<std::string> long_name = BannerLines(line);
  // The name is not cut: with the 10-character lead and the comma, its row reaches 105 characters.
  EXPECT_EQ(long_name[4], "   Input: " + std::string(90, 'x') + ".txt,");
  EXPECT_EQ(long_name[5], "          b.txt");
}

}  // namespace
}  // namespace wosnet
