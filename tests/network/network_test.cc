// Tests of the network construction from cs.dbf and au.dbf to the Pajek
// files: whole network files, the edge table's bytes, the unit texts of the
// three levels, the pair weights and the wide layout of large vocabularies.
#include "network/network.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "network/units.h"
#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadDbfMasked;
using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;

struct Address {
  std::string nr;
  int csnr;
  std::string cs;
  std::string country;
};

// Units of one document group, in order.
using Document = std::vector<std::string>;

// The lines of a network file as written: CR LF between and after them, and
// nothing after the last line end.
std::string NetFile(const std::vector<std::string>& lines) {
  std::string bytes;
  for (size_t i = 0; i < lines.size(); ++i) bytes += (i > 0 ? "\r\n" : "") + lines[i];
  return bytes + "\r\n";
}

// "n" + the document's ordinal.
std::string DocumentNumber(size_t ordinal) {
  std::string nr = "n";
  nr += std::to_string(ordinal);
  return nr;
}

std::string Pad(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}
std::string Right(const std::string& text, size_t width) {
  return std::string(width - text.size(), ' ') + text;
}

// The bytes of a DBF file with the date masked: columns (name, type,
// width, decimals) and the records' column bytes without the deletion mark.
struct Column {
  std::string name;
  char type;
  int width;
  int decimals;
};
std::string ExpectedDbf(const std::vector<Column>& columns,
                        const std::vector<std::string>& records) {
  auto put16 = [](std::string& b, int v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
  };
  int record_length = 1;
  for (const Column& c : columns) record_length += c.width;
  std::string bytes = {'\x03', 0, 0, 0};
  const uint32_t count = static_cast<uint32_t>(records.size());
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((count >> (8 * i)) & 0xFF);
  put16(bytes, 32 + 32 * static_cast<int>(columns.size()) + 2);
  put16(bytes, record_length);
  bytes += std::string(20, '\0');
  for (const Column& c : columns) {
    std::string name = c.name;
    name.resize(11, '\0');
    bytes += name + c.type + std::string(4, '\0');
    bytes += static_cast<char>(c.width);
    bytes += static_cast<char>(c.decimals);
    bytes += std::string(14, '\0');
  }
  bytes += "\r";
  bytes += '\0';
  for (const std::string& record : records) bytes += " " + record;
  return bytes + "\x1a";
}

// A working directory with its store, the input tables and the run.
class Workspace {
 public:
  // cs.dbf with the given rows and au.dbf with the given (nr, au) rows.
  void MakeTables(const std::vector<Address>& addresses,
                  const std::vector<std::pair<std::string, std::string>>& authors = {}) {
    store_.Select(1);
    store_.CreateTable("cs",
                       {{"nr", 'C', 8}, {"csnr", 'N', 6}, {"cs", 'C', 254}, {"country", 'C', 80}});
    for (const Address& address : addresses) {
      store_.AppendBlank();
      store_.Write("nr", address.nr);
      store_.WriteNumber("csnr", address.csnr);
      store_.Write("cs", address.cs);
      store_.Write("country", address.country);
    }
    store_.CreateTable("au", {{"nr", 'C', 8}, {"au", 'C', 80}, {"aunr", 'N', 4}});
    int aunr = 0;
    for (const auto& [nr, au] : authors) {
      store_.AppendBlank();
      store_.Write("nr", nr);
      store_.Write("au", au);
      store_.WriteNumber("aunr", ++aunr);
    }
    store_.CloseAll();
  }

  // cs.dbf with documents "n1", "n2", ... whose addresses carry the units.
  void MakeCountries(const std::vector<Document>& documents) {
    std::vector<Address> addresses;
    for (size_t d = 0; d < documents.size(); ++d) {
      for (size_t i = 0; i < documents[d].size(); ++i) {
        const int csnr = static_cast<int>(i < 998 ? i + 1 : i + 2);  // 999 marks a reprint row
        addresses.push_back(
            {DocumentNumber(d + 1), csnr, "Inst, City, " + documents[d][i], documents[d][i]});
      }
    }
    MakeTables(addresses);
  }

  // Builds the network and closes every file, as the run's final reset does.
  void Build(char level, const std::string& equation) {
    BuildNetwork(store_, level, equation, {}, &edge_lines_);
    store_.FullReset();
    EXPECT_TRUE(console_.alerts.empty());
  }
  // The same, answering every alert with `answer`; returns the alerts shown.
  std::vector<std::vector<std::string>> BuildAnswering(char level, const std::string& equation,
                                                       const std::string& answer) {
    console_.alert_answers.assign(8, answer);
    BuildNetwork(store_, level, equation);
    store_.FullReset();
    return console_.alerts;
  }

  std::string File(const std::string& name) const { return ReadFile(dir_.path() / name); }
  const EdgeLinesWritten& edge_lines() const { return edge_lines_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  const ScriptedConsole& console() const { return console_; }

 private:
  TempDir dir_;
  ScriptedConsole console_;
  Store store_{console_, dir_.path()};
  EdgeLinesWritten edge_lines_;
};

class NetworkTest : public ::testing::Test {
 protected:
  Workspace work_;
};

TEST_F(NetworkTest, CountryNetworkMergesUkAndDropsReprintRows) {
  work_.MakeTables({{"n1", 1, "A, London, England", "England"},
                    {"n1", 2, "B, Glasgow, Scotland", "Scotland"},
                    {"n1", 3, "C, Boston, MA 02115 USA", "USA"},
                    {"n1", 999, "D, Berlin, Germany", "Germany"},
                    {"n2", 1, "E, Cardiff, Wales", "Wales"},
                    {"n2", 2, "F, Austin, TX 78712 USA", "USA"}});
  work_.Build('C', "3");
  EXPECT_EQ(work_.File("mtrx.net"), NetFile({"*Vertices   2", "1 \"UK\"", "2 \"USA\"", "*Edges",
                                             "1   1   1", "1   2   3"}));
  EXPECT_EQ(work_.File("fmtrx3.net"), NetFile({"*Vertices   2", "1 \"UK\"", "2 \"USA\"", "*Edges",
                                               "1   1   0.333333", "1   2   1.666667"}));
  // The text of both files also went to the screen.
  EXPECT_NE(work_.console().transcript.find("1   2   1.666667"), std::string::npos);
}

TEST_F(NetworkTest, CountriesAreNumberedInByteOrderAfterTheUkMerge) {
  work_.MakeCountries({{"USA", "Ukraine", "england", "North Ireland"},
                       {"Netherlands", "SCOTLAND", "Wales", "Belgium", "Englandshire"}});
  work_.Build('C', "1");
  EXPECT_EQ(work_.File("mtrx.net"),
            NetFile({"*Vertices   5", "1 \"Belgium\"", "2 \"Netherlands\"", "3 \"UK\"", "4 \"USA\"",
                     "5 \"Ukraine\"", "*Edges", "1   2   1", "1   3   3", "2   3   3", "3   3   4",
                     "3   4   2", "3   5   2", "4   5   1"}));
}

TEST_F(NetworkTest, EdgesFollowTheTextOrderOfTheirKeys) {
  std::vector<Document> documents;
  auto unit = [](int k) {
    char text[8];
    std::snprintf(text, sizeof text, "c%02d", k);
    return std::string(text);
  };
  for (auto [a, b] : std::vector<std::pair<int, int>>{
           {1, 2}, {10, 1}, {2, 10}, {10, 11}, {1, 1}, {2, 3}, {3, 10}, {12, 9}}) {
    documents.push_back({unit(a), unit(b)});
  }
  for (int k = 4; k <= 8; ++k) documents.push_back({unit(k)});  // vertices without edges
  work_.MakeCountries(documents);
  work_.Build('C', "3");
  std::vector<std::string> lines = {"*Vertices   12"};
  for (int k = 1; k <= 12; ++k) lines.push_back(std::to_string(k) + " \"" + unit(k) + "\"");
  lines.push_back("*Edges");
  for (const char* edge :
       {"10   11", "1   10", "1   1", "1   2", "2   10", "2   3", "3   10", "9   12"}) {
    lines.push_back(std::string(edge) + "   1");
  }
  EXPECT_EQ(work_.File("mtrx.net"), NetFile(lines));
}

TEST_F(NetworkTest, EmptyUnitListGivesHeadersOnly) {
  work_.MakeTables({{"n1", 999, "A, Paris, France", "France"}});
  work_.Build('C', "2");
  EXPECT_EQ(work_.File("mtrx.net"), NetFile({"*Vertices   0", "*Edges"}));
  EXPECT_EQ(work_.File("fmtrx2.net"), NetFile({"*Vertices   0", "*Edges"}));
}

TEST_F(NetworkTest, PairWeightOfEachEquation) {
  struct Case {
    std::string equation;
    int n;
    std::string weight;
  };
  const Case cases[] = {{"1", 2, "1.000000"}, {"1", 3, "0.500000"}, {"1", 4, "0.333333"},
                        {"2", 2, "0.250000"}, {"2", 3, "0.111111"}, {"2", 4, "0.062500"},
                        {"3", 2, "1.000000"}, {"3", 3, "0.333333"}, {"3", 4, "0.166667"},
                        {"3", 1, ""}};
  const std::string units[] = {"A", "B", "C", "D"};
  for (const Case& c : cases) {
    SCOPED_TRACE("equation " + c.equation + ", n = " + std::to_string(c.n));
    Workspace work;
    work.MakeCountries({Document(units, units + c.n)});
    work.Build('C', c.equation);
    std::vector<std::string> lines = {"*Vertices   " + std::to_string(c.n)};
    for (int k = 1; k <= c.n; ++k) lines.push_back(std::to_string(k) + " \"" + units[k - 1] + "\"");
    lines.push_back("*Edges");
    for (int a = 1; a <= c.n; ++a) {
      for (int b = a + 1; b <= c.n; ++b) {
        lines.push_back(std::to_string(a) + "   " + std::to_string(b) + "   " + c.weight);
      }
    }
    EXPECT_EQ(work.File("fmtrx" + c.equation + ".net"), NetFile(lines));
  }
}

// Pairs count records, not units; every edge keeps the exact sum of its
// weights and stores it rounded once, so three thirds make 1.000000.
TEST_F(NetworkTest, EdgeTableHoldsCountsAndRoundedWeightSums) {
  work_.MakeCountries({{"A", "A", "B"}, {"C", "D", "A"}, {"C", "D", "B"}, {"C", "D", "A"}});
  work_.Build('C', "3");
  auto edge = [](const std::string& row, const std::string& col, int val, const std::string& fval) {
    return Pad(row, 6) + Pad(col, 6) + Pad(row + col + "_", 12) + Right(std::to_string(val), 6) +
           Right(fval, 12);
  };
  EXPECT_EQ(ReadDbfMasked(work_.dir() / "edgelist.dbf"),
            ExpectedDbf({{"ROW", 'C', 6, 0},
                         {"COL", 'C', 6, 0},
                         {"BOTH", 'C', 12, 0},
                         {"VAL", 'N', 6, 0},
                         {"FVAL", 'N', 12, 6}},
                        {edge("v1", "v1", 1, "0.333333"), edge("v1", "v2", 2, "0.666667"),
                         edge("v3", "v4", 3, "1.000000"), edge("v1", "v3", 2, "0.666667"),
                         edge("v1", "v4", 2, "0.666667"), edge("v2", "v3", 1, "0.333333"),
                         edge("v2", "v4", 1, "0.333333")}));
  EXPECT_EQ(work_.File("fmtrx3.net"),
            NetFile({"*Vertices   4", "1 \"A\"", "2 \"B\"", "3 \"C\"", "4 \"D\"", "*Edges",
                     "1   1   0.333333", "1   2   0.666667", "1   3   0.666667", "1   4   0.666667",
                     "2   3   0.333333", "2   4   0.333333", "3   4   1.000000"}));
}

// Under equation 2 a group of 1415 records weighs each pair below 0.0000005:
// a single such pair stores 0 and stays out of the fractional file, while
// pairs met many times keep the sum of their small weights.
TEST_F(NetworkTest, EdgeWhoseWeightRoundsToZeroIsOnlyInTheWholeCountFile) {
  Document group = {"a", "b"};
  group.resize(1415, "c");
  work_.MakeCountries({group});
  work_.Build('C', "2");
  const std::vector<std::string> vertices = {"*Vertices   3", "1 \"a\"", "2 \"b\"", "3 \"c\"",
                                             "*Edges"};
  std::vector<std::string> whole = vertices;
  for (const char* line : {"1   2   1", "1   3   1413", "2   3   1413", "3   3   997578"}) {
    whole.push_back(line);
  }
  EXPECT_EQ(work_.File("mtrx.net"), NetFile(whole));
  std::vector<std::string> fractional = vertices;
  for (const char* line : {"1   3   0.000706", "2   3   0.000706", "3   3   0.498235"}) {
    fractional.push_back(line);
  }
  EXPECT_EQ(work_.File("fmtrx2.net"), NetFile(fractional));
  // Each file's own count of edge lines, for the run summary.
  EXPECT_EQ(work_.edge_lines().whole, 4);
  EXPECT_EQ(work_.edge_lines().fractional, 3);
}

// One document with 1,415 author rows of one unit pairs it with itself
// 1,000,405 times, more than the classic six digits of val: the column gets
// the width of that count, and no alert is raised.
TEST_F(NetworkTest, CountBeyondSixDigitsWidensItsColumn) {
  std::vector<Address> no_addresses;
  const std::vector<std::pair<std::string, std::string>> authors(1415, {"n1", "Smith, J"});
  work_.MakeTables(no_addresses, authors);
  work_.Build('A', "3");
  EXPECT_EQ(work_.File("mtrx.net"),
            NetFile({"*Vertices   1", "1 \"smith, j\"", "*Edges", "1   1   1000405"}));
  EXPECT_EQ(work_.File("fmtrx3.net"),
            NetFile({"*Vertices   1", "1 \"smith, j\"", "*Edges", "1   1   1.000000"}));
  EXPECT_EQ(ReadDbfMasked(work_.dir() / "edgelist.dbf"),
            ExpectedDbf({{"ROW", 'C', 6, 0},
                         {"COL", 'C', 6, 0},
                         {"BOTH", 'C', 12, 0},
                         {"VAL", 'N', 7, 0},
                         {"FVAL", 'N', 12, 6}},
                        {"v1    v1    v1v1_       1000405    1.000000"}));
}

TEST_F(NetworkTest, GroupsAreRunsOfOneDocumentNumber) {
  work_.MakeTables({{"n1", 1, "X, Y, A", "A"},
                    {"n1", 2, "X, Y, B", "B"},
                    {"n2", 1, "X, Y, C", "C"},
                    {"n1", 3, "X, Y, A", "A"},
                    {"n1", 4, "X, Y, B", "B"}});
  work_.Build('C', "3");
  EXPECT_EQ(work_.File("fmtrx3.net"), NetFile({"*Vertices   3", "1 \"A\"", "2 \"B\"", "3 \"C\"",
                                               "*Edges", "1   2   2.000000"}));
}

// The dialogue offers only 1, 2 and 3; another digit weighs every pair 0.
TEST_F(NetworkTest, OtherEquationDigitGivesFractionalFileWithoutEdges) {
  work_.MakeCountries({{"A", "B"}});
  work_.Build('C', "7");
  EXPECT_EQ(work_.File("mtrx.net"),
            NetFile({"*Vertices   2", "1 \"A\"", "2 \"B\"", "*Edges", "1   2   1"}));
  EXPECT_EQ(work_.File("fmtrx7.net"), NetFile({"*Vertices   2", "1 \"A\"", "2 \"B\"", "*Edges"}));
}

TEST(InstitutionNameTest, RecasesTheFirstElementWithoutBlanksAndAmpersands) {
  struct Case {
    std::string address;
    std::string institution;
  };
  const Case cases[] = {
      {"Univ Oxford, Dept Zool, Oxford OX1 3PS, England", "UnivOxford"},
      {"Texas A&M Univ, Dept Chem, College Stn, TX 77843 USA", "TexasAMuniv"},
      {"Max Planck Soc, Munich, Germany", "MaxPlanckSoc"},
      {"Univ Calif San Diego, La Jolla, CA 92093 USA", "UnivCalifSanDiego"},
      {"Johns Hopkins Univ, Baltimore, MD 21205 USA", "JohnsHopkinsUniv"},
      {"A  B, City, Country", "AB"},
      {"No comma at all", ""},
      {", Dept, City, Country", ""},
      // Cut to the unit's 80 characters, a split UTF-8 character left out.
      {std::string(79, 'A') + "\xC3\xA9X, City, Country", "A" + std::string(78, 'a')},
      {std::string(79, 'A') + "\xE9X, City, Country", "A" + std::string(78, 'a') + "\xE9"},
  };
  for (const Case& c : cases) EXPECT_EQ(InstitutionName(c.address), c.institution) << c.address;
}

TEST_F(NetworkTest, InstitutionLevelKeepsEmptyUnitAndNeverMergesUk) {
  work_.MakeTables({{"n1", 1, "Univ Oxford, Dept Zool, Oxford OX1 3PS, England", "England"},
                    {"n1", 2, "Texas A&M Univ, Dept Chem, College Stn, TX 77843 USA", "USA"},
                    {"n2", 1, "Max Planck Soc, Munich, Germany", "Germany"},
                    {"n2", 2, "No comma address", ""},
                    {"n2", 3, "England Inst, London, England", "England"},
                    {"n2", 999, "Univ Calif San Diego, La Jolla, CA 92093 USA", "USA"}});
  work_.Build('I', "1");
  EXPECT_EQ(work_.File("mtrx.net"),
            NetFile({"*Vertices   5", "1 \"\"", "2 \"EnglandInst\"", "3 \"MaxPlanckSoc\"",
                     "4 \"TexasAMuniv\"", "5 \"UnivOxford\"", "*Edges", "1   2   1", "1   3   1",
                     "2   3   1", "4   5   1"}));
}

// Author units are cut after the second character behind the first comma and
// lower-cased; names beginning with a part of the UK stay authors.
TEST_F(NetworkTest, AuthorLevelUnits) {
  work_.MakeTables({{"n1", 1, "A, B, Wales", "Wales"}}, {{"n1", "Garcia, M"},
                                                         {"n1", "Smith, John"},
                                                         {"n1", "Wales, J"},
                                                         {"n2", "England, M"},
                                                         {"n2", "Smith,JA"},
                                                         {"n2", "Nocomma Name"}});
  work_.Build('A', "3");
  EXPECT_EQ(work_.File("mtrx.net"),
            NetFile({"*Vertices   6", "1 \"england, m\"", "2 \"garcia, m\"", "3 \"nocomma name\"",
                     "4 \"smith, j\"", "5 \"smith,ja\"", "6 \"wales, j\"", "*Edges", "1   3   1",
                     "1   5   1", "2   4   1", "2   6   1", "3   5   1", "4   6   1"}));
}

// The cut after the initial keeps a UTF-8 character whole (a broken byte
// sequence makes network readers such as igraph reject the file); single
// bytes of other encodings are cut where they stand.
TEST(AuthorUnitTest, KeepsUtf8InitialsWhole) {
  struct Case {
    std::string name, unit;
  } cases[] = {
      {"Demir, \xC3\x96zg\xC3\xBCr", "demir, \xC3\x96"},  // two-byte initial
      {"Li, \xE6\x9D\x8E", "li, \xE6\x9D\x8E"},           // three-byte initial
      {"M\xFCller, \xC4nne", "m\xFCller, \xC4"},          // Latin-1 bytes: plain cut
      {"Kim, \xC3(x", "kim, \xC3"},                       // not a UTF-8 sequence
      {"\xC3\x96ncel, Seda", "\xC3\x96ncel, s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string padded = c.name;
    padded.resize(80, ' ');
    EXPECT_EQ(AuthorUnit(padded), c.unit);
  }
}

// A unit cut to the vertex word's 50 characters leaves out a UTF-8
// character the cut would split, and the pair counting cuts it the same way,
// so that each unit finds its vertex; a Latin-1 byte is cut where it stands
// and its label shows it as UTF-8.
TEST_F(NetworkTest, WordCutLeavesOutASplitUtf8Character) {
  const std::string b49(49, 'B');
  const std::string c49(49, 'C');
  work_.MakeCountries({{b49 + "\xC3\xA9", "USA"},
                       {b49 + "\xC3\xA8", "USA"},
                       {c49 + "\xE9x", "USA", c49 + "\xE9x"}});
  work_.Build('C', "3");
  EXPECT_EQ(work_.File("mtrx.net"),
            NetFile({"*Vertices   4", "1 \"" + b49 + "\"", "2 \"" + b49 + "\"",
                     "3 \"" + c49 + "\xC3\xA9\"", "4 \"USA\"", "*Edges", "1   4   2", "3   3   1",
                     "3   4   2"}));
}

// Beyond 99,999 vertices the labels and pair keys get room for every digit,
// so labels print whole and distinct pairs stay distinct.
TEST_F(NetworkTest, LargeVocabularyWidensLabelsAndKeys) {
  constexpr int kUnits = 100001;
  auto unit = [](int k) {
    char text[16];
    std::snprintf(text, sizeof text, "c%06d", k);
    return std::string(text);
  };
  std::vector<Address> addresses;
  for (int k = 1; k <= kUnits; ++k) addresses.push_back({DocumentNumber(k), 1, "", unit(k)});
  for (auto [nr, a, b] : std::vector<std::tuple<std::string, int, int>>{
           {"p1", 100000, 100001}, {"p2", 100000, 100000}, {"p3", 100001, 1}}) {
    addresses.push_back({nr, 1, "", unit(a)});
    addresses.push_back({nr, 2, "", unit(b)});
  }
  work_.MakeTables(addresses);
  work_.Build('C', "3");
  const std::string mtrx = work_.File("mtrx.net");
  EXPECT_TRUE(mtrx.starts_with("*Vertices   100001\r\n1 \"c000001\"\r\n"));
  EXPECT_EQ(mtrx.substr(mtrx.find("\r\n*Edges")),
            "\r\n*Edges\r\n100000   100000   1\r\n100000   100001   1\r\n1   100001   1\r\n");
  const std::string edges = ReadDbfMasked(work_.dir() / "edgelist.dbf");
  ASSERT_GT(edges.size(), 32u * 6);
  EXPECT_EQ(edges.substr(10, 2), std::string("\x30\x00", 2));  // record length 48
  for (auto [i, width] :
       std::vector<std::pair<int, int>>{{0, 7}, {1, 7}, {2, 15}, {3, 6}, {4, 12}}) {
    EXPECT_EQ(static_cast<unsigned char>(edges[32 + 32 * i + 16]), width) << "column " << i;
  }
}

}  // namespace
}  // namespace wosnet
