// Labels from hostile bytes, through a whole run of the program: every label
// of the network files is well-formed UTF-8 that igraph and networkx read as
// the same text, the tables keep the export's bytes, and nothing the export
// or a file name holds reaches the screen as a control byte.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_binary.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::Outcome;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// One single-author document per case, so that the author level gives one
// vertex per case and no edge; the addresses of the first documents give the
// institution level's cases.
struct LabelCase {
  const char* name;
  std::string author;  // the AU line's text
  std::string label;   // the author-level label, between its quotes
};

const std::vector<LabelCase>& AuthorCases() {
  static const std::vector<LabelCase> cases = {
      {"double quote", "O\"Brien, J", "o'brien, j"},
      {"terminal title sequence", "Esc\x1B]0;title\x07, A", "esc ]0;title , a"},
      {"NUL", std::string("Nul\0l, B", 8), "nul l, b"},
      {"DEL", "Del\x7F, C", "del , c"},
      {"Latin-1 letter", "M\xFCller, D", "m\xC3\xBCller, d"},
      {"UTF-8 letter", "Caf\xC3\xA9, E", "caf\xC3\xA9, e"},
      {"C1 control in UTF-8", "Cone\xC2\x85x, F", "cone x, f"},
      {"Windows-1252 quotes, an undefined byte", "Win\x93q\x94\x81, G",
       "win\xE2\x80\x9Cq\xE2\x80\x9D , g"},
      {"backslash", "Back\\slash, H", "back/slash, h"},
      {"tab", "Tab\tbed, I", "tab\tbed, i"},
      {"sequence cut short", "Broken\xE2\x82, K", "broken\xC3\xA2\xE2\x80\x9A, k"},
      {"lone continuation byte",
       "Lone\x80"
       "cont, L",
       "lone\xE2\x82\xAC"
       "cont, l"},
  };
  return cases;
}

// The addresses (C1) and their institution-level labels. The unit of a
// 50-byte column cut before a whole UTF-8 character keeps no part of it; a
// Latin-1 byte at the cut is a character of its own.
struct AddressCase {
  std::string address;
  std::string label;
};

const std::vector<AddressCase>& AddressCases() {
  static const std::vector<AddressCase> cases = {
      {"Clinica \"EL Golf\", Lima, Peru.", "Clinica'elGolf'"},
      {"Univ Med & Pharm \"Carol Davila\", Bucharest, Romania.", "UnivMedPharm'caroldavila'"},
      {std::string(49, 'B') + "\xE2\x82\xAC, Dept Y, Rome, Italy.", "B" + std::string(48, 'b')},
      {"Hosp\xE9 " + std::string(44, 'C') + "\xE9, Dept, Lima, Peru.",
       "Hosp\xC3\xA9" + std::string("C") + std::string(43, 'c') + "\xC3\xA9"},
      {"Inst \x1B[31mRed\x1B[0m, Oslo, Norway.", "Inst [31mred [0m"},
  };
  return cases;
}

std::string LabelExport() {
  std::string text = "FN Clarivate Analytics Web of Science\r\nVR 1.0\r\n";
  int ut = 0;
  const auto& addresses = AddressCases();
  for (size_t i = 0; i < AuthorCases().size(); ++i) {
    text += "PT J\r\nAU " + AuthorCases()[i].author + "\r\n";
    if (i < addresses.size()) text += "C1 " + addresses[i].address + "\r\n";
    // Every address also in one more document, so that the institutions
    // have edges among them.
    if (i == 0) {
      for (size_t k = 1; k < addresses.size(); ++k) text += "   " + addresses[k].address + "\r\n";
    }
    text += "UT WOS:" + std::to_string(++ut) + "\r\nER\r\n\r\n";
  }
  return text + "EF\r\n";
}

// The Pajek file of these vertex labels (in this order) and edge lines.
std::string NetFile(const std::vector<std::string>& labels, const std::vector<std::string>& edges) {
  std::string text = "*Vertices   " + std::to_string(labels.size());
  for (size_t v = 0; v < labels.size(); ++v) {
    text += "\r\n" + std::to_string(v + 1) + " \"" + labels[v] + "\"";
  }
  text += "\r\n*Edges";
  for (const std::string& edge : edges) text += "\r\n" + edge;
  return text + "\r\n";
}

// The first python3 on the path, then Debian's, with networkx and igraph.
std::string PythonWithReaders() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    const std::string command =
        std::string(python) + " -c 'import networkx, igraph' > /dev/null 2>&1";
    if (std::system(command.c_str()) == 0) return python;
  }
  return "";
}

// Reads the network file with networkx and igraph and compares each
// vertex's label with the expected UTF-8 text (one a line).
constexpr char kReadBack[] = R"py(import sys, networkx, igraph
net, expected_file = sys.argv[1], sys.argv[2]
with open(expected_file, encoding="utf-8") as f:
    expected = f.read().split("\n")[:-1]
g = networkx.read_pajek(net)
by_networkx = list(g.nodes)  # keyed by label, in the order of the file
by_igraph = igraph.Graph.Read_Pajek(net).vs["id"]
bad = 0
for reader, labels in (("networkx", by_networkx), ("igraph", by_igraph)):
    if labels != expected:
        bad = 1
        print(reader, "read", labels, "expected", expected)
sys.exit(bad)
)py";

void ExpectReadersAgree(const std::filesystem::path& net, const std::vector<std::string>& labels) {
  const std::string python = PythonWithReaders();
  if (python.empty()) GTEST_SKIP() << "python3 with networkx and igraph not found";
  TempDir scratch;
  std::string expected;
  for (const std::string& label : labels) expected += label + "\n";
  WriteFile(scratch / "expected.txt", expected);
  WriteFile(scratch / "read_back.py", kReadBack);
  const std::string command = python + " '" + (scratch / "read_back.py") + "' '" + net.string() +
                              "' '" + (scratch / "expected.txt") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

void ExpectNoControlBytes(const Outcome& outcome) {
  for (const std::string* stream : {&outcome.out, &outcome.err}) {
    EXPECT_EQ(stream->find('\x1B'), std::string::npos) << *stream;
    EXPECT_EQ(stream->find('\x07'), std::string::npos) << *stream;
    EXPECT_EQ(stream->find('\0'), std::string::npos) << *stream;
  }
}

TEST(LabelsTest, AuthorLabelsReadBackAsTheirUtf8Text) {
  TempDir dir;
  WriteFile(dir / "data.txt", LabelExport());
  const Outcome outcome =
      testing::RunBinary(dir.path(), "--level author --no-map --echo-network", "");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The vertices in the byte order of the units as stored.
  std::vector<std::string> labels;
  for (const size_t i : {8, 10, 5, 6, 3, 1, 11, 4, 2, 0, 9, 7}) {
    labels.push_back(AuthorCases()[i].label);
  }
  EXPECT_EQ(ReadFile(dir / "mtrx.net"), NetFile(labels, {}));
  EXPECT_EQ(ReadFile(dir / "fmtrx3.net"), NetFile(labels, {}));
  ExpectReadersAgree(dir / "mtrx.net", labels);
  // The network text shown on the screen is the file's; the title sequence
  // of the export never reaches it.
  ExpectNoControlBytes(outcome);
  EXPECT_NE(outcome.out.find("6 \"esc ]0;title , a\""), std::string::npos);
  // The tables keep the export's bytes.
  EXPECT_NE(ReadFile(dir / "au.dbf").find("Esc\x1B]0;title\x07, A"), std::string::npos);
  EXPECT_NE(ReadFile(dir / "au.dbf").find("Win\x93q\x94\x81, G"), std::string::npos);
}

TEST(LabelsTest, InstitutionLabelsReadBackAsTheirUtf8Text) {
  TempDir dir;
  WriteFile(dir / "data.txt", LabelExport());
  const Outcome outcome = testing::RunBinary(dir.path(), "--level institution --no-map", "");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::vector<std::string> labels;
  for (const size_t i : {2, 0, 3, 4, 1}) labels.push_back(AddressCases()[i].label);
  EXPECT_EQ(ReadFile(dir / "mtrx.net"),
            NetFile(labels, {"1   2   1", "1   3   1", "1   4   1", "1   5   1", "2   3   1",
                             "2   4   1", "2   5   1", "3   4   1", "3   5   1", "4   5   1"}));
  ExpectReadersAgree(dir / "mtrx.net", labels);
  ExpectNoControlBytes(outcome);
}

// A file name with a terminal sequence: the summary names it with its
// control bytes shown, and so does the refusal of a file that is missing.
TEST(LabelsTest, FileNamesReachTheScreenWithTheirControlBytesShown) {
  TempDir dir;
  const std::string name = "x\x1B]0;title\x07.txt";
  WriteFile(dir / name, LabelExport());
  const Outcome read =
      testing::RunBinary(dir.path(), "--level country --no-map '" + name + "'", "");
  EXPECT_EQ(read.status, 0) << read.err;
  ExpectNoControlBytes(read);
  EXPECT_NE(read.out.find("x\\x1B]0;title\\x07.txt"), std::string::npos) << read.out;
  const Outcome missing =
      testing::RunBinary(dir.path(), "--level country --no-map 'missing\x1B[2J.txt'", "");
  EXPECT_NE(missing.status, 0);
  ExpectNoControlBytes(missing);
  EXPECT_NE(missing.err.find("missing\\x1B[2J.txt"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace wosnet
