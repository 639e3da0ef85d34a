// What a unit is, through the whole program: exports of different years read
// together give one vertex per country, a thesaurus is read from the command
// line or the folder (and a bad one stops the run before anything changes),
// and authors can be taken by their full names.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "run_binary.h"
#include "test_util.h"

namespace wosnet {
namespace {

namespace fs = std::filesystem;
using testing::ReadDbfMasked;
using testing::ReadFile;
using testing::SourcePath;
using testing::TempDir;
using testing::WriteFile;

using testing::Outcome;
using testing::RunBinary;

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// A Pajek file read back: the vertex labels by number and the edges as
// (label, label, count) with the labels case-folded and in order.
struct Network {
  std::map<int, std::string> labels;
  std::multiset<std::tuple<std::string, std::string, std::string>> edges;
};

Network ReadNetwork(const fs::path& path) {
  const std::string bytes = ReadFile(path);
  Network network;
  bool in_edges = false;
  size_t start = bytes.find("\r\n") + 2;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = bytes.substr(start, end - start);
    if (line == "*Edges") {
      in_edges = true;
    } else if (!in_edges) {
      const size_t blank = line.find(' ');
      network.labels[std::stoi(line.substr(0, blank))] =
          line.substr(blank + 2, line.size() - blank - 3);
    } else {
      const size_t first = line.find("   ");
      const size_t second = line.find("   ", first + 3);
      std::string a = AsciiLower(network.labels[std::stoi(line.substr(0, first))]);
      std::string b = AsciiLower(network.labels[std::stoi(line.substr(first + 3, second))]);
      if (b < a) std::swap(a, b);
      network.edges.emplace(a, b, line.substr(second + 3));
    }
  }
  return network;
}

// The export with its address lines (C1, RP and their continuation lines)
// in capitals, as the records of older years write them.
std::string AddressesInCapitals(const std::string& bytes) {
  std::string rewritten;
  bool in_addresses = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    end = end == std::string::npos ? bytes.size() : end + 1;
    std::string line = bytes.substr(start, end - start);
    const size_t at = line.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;  // the byte-order mark
    if (line.compare(at, 3, "   ") != 0 && line.size() >= at + 2) {
      in_addresses = line.compare(at, 3, "C1 ") == 0 || line.compare(at, 3, "RP ") == 0;
    }
    rewritten += in_addresses ? AsciiUpper(line) : line;
    start = end;
  }
  return rewritten;
}

// kthwos-1 (2025) with two exports of older years, whose records write
// countries in capitals: each country is one vertex, and the network is the
// one of the same exports with every address in capitals.
TEST(UnitsTest, JoinedExportsOfDifferentYearsGiveOneVertexPerCountry) {
  const char* const exports[] = {"kthwos-1.txt", "bibliometrix-2.txt", "tethne-2.txt"};
  TempDir mixed;
  TempDir capitals;
  std::string names;
  for (const char* name : exports) {
    const std::string bytes = ReadFile(SourcePath(std::string("tests/data/") + name));
    WriteFile(mixed / name, bytes);
    WriteFile(capitals / name, AddressesInCapitals(bytes));
    names += std::string(" ") + name;
  }
  for (const TempDir* dir : {&mixed, &capitals}) {
    const Outcome outcome = RunBinary(dir->path(), "--level country" + names, "");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
  }
  const Network joined = ReadNetwork(mixed.path() / "mtrx.net");
  std::set<std::string> countries;
  for (const auto& [number, label] : joined.labels) {
    EXPECT_TRUE(countries.insert(AsciiLower(label)).second) << label << " is two vertices";
  }
  for (const char* country :
       {"Australia", "Canada", "France", "Germany", "Netherlands", "Spain", "Sweden"}) {
    EXPECT_EQ(countries.count(AsciiLower(country)), 1u) << country;
  }
  const Network in_capitals = ReadNetwork(capitals.path() / "mtrx.net");
  EXPECT_EQ(joined.labels.size(), in_capitals.labels.size());
  EXPECT_EQ(joined.edges, in_capitals.edges);
  EXPECT_EQ(ReadNetwork(mixed.path() / "fmtrx3.net").edges,
            ReadNetwork(capitals.path() / "fmtrx3.net").edges);
}

// Every file of a folder, by name.
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const fs::path& path = entry.path();
    files[path.filename().string()] =
        path.extension() == ".dbf" ? ReadDbfMasked(path) : ReadFile(path);
  }
  return files;
}

TEST(UnitsTest, ThesaurusFromTheFolderOrTheCommandLine) {
  TempDir dir;
  fs::copy_file(SourcePath("examples/data.txt"), dir.path() / "data.txt");
  WriteFile(dir / "thesaurus.txt",
            "\xEF\xBB\xBFlabel\treplace by\r\nturkey\tTurkiye\r\nMALAYSIA\t\r\n");
  Outcome outcome = RunBinary(dir.path(), "", "NC3");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("Network at country level: 8 vertices; "), std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("\nThesaurus thesaurus.txt: 1 unit replaced, 1 unit removed (1 "
                             "record left out of cs1.dbf)\n"),
            std::string::npos)
      << outcome.out;
  const std::string net = ReadFile(dir.path() / "mtrx.net");
  EXPECT_NE(net.find("\"Turkiye\""), std::string::npos);
  EXPECT_EQ(net.find("Malaysia"), std::string::npos);

  // --thesaurus names another file, which replaces the folder's.
  WriteFile(dir / "other.txt", "label\treplace by\nItaly\tItalia\n");
  outcome = RunBinary(dir.path(), "--reuse-tables --level country --thesaurus other.txt", "");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("\nThesaurus other.txt: 1 unit replaced, 0 units removed"),
            std::string::npos)
      << outcome.out;
  EXPECT_NE(ReadFile(dir.path() / "mtrx.net").find("\"Italia\""), std::string::npos);
}

// A bad thesaurus stops the run with status 2 before anything changes: the
// tables and network files of the earlier run stay as they are.
TEST(UnitsTest, BadThesaurusStopsTheRunBeforeAnyFileChanges) {
  TempDir dir;
  fs::copy_file(SourcePath("examples/data.txt"), dir.path() / "data.txt");
  ASSERT_EQ(RunBinary(dir.path(), "", "NC3").status, 0);
  struct Case {
    const char* file;
    const char* bytes;
    const char* arguments;
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      {"thesaurus.txt", "label\treplace by\nUSA United States\n", "", "NC3",
       "wosnet: thesaurus.txt line 2: no tab between the label and its replacement\n"},
      {"t.txt", "label\treplace by\r\na\tb\r\nb\tc\r\n", "--level author --thesaurus t.txt", "",
       "wosnet: t.txt line 2: 'a' is replaced by 'b', which line 3 replaces in turn; give the "
       "final unit on both lines\n"},
      {"t.txt", "", "--thesaurus missing.txt", "",
       "wosnet: cannot read missing.txt: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    WriteFile(dir / c.file, c.bytes);
    const std::map<std::string, std::string> before = Files(dir.path());
    const Outcome outcome = RunBinary(dir.path(), c.arguments, c.keys);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, c.message);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(Files(dir.path()), before);
    fs::remove(dir.path() / c.file);
  }
}

TEST(UnitsTest, AuthorsByFullNamesOnTheCommandLine) {
  TempDir dir;
  fs::copy_file(SourcePath("examples/data.txt"), dir.path() / "data.txt");
  ASSERT_EQ(RunBinary(dir.path(), "--level author", "").status, 0);
  const std::string initials = ReadFile(dir.path() / "mtrx.net");
  EXPECT_NE(initials.find("\"aria, m\""), std::string::npos);
  const Outcome outcome =
      RunBinary(dir.path(), "--reuse-tables --level author --author-names full", "");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string full = ReadFile(dir.path() / "mtrx.net");
  EXPECT_NE(full.find("\"aria, massimo\""), std::string::npos);
  EXPECT_NE(full.find("\"buyukkidik, serap\""), std::string::npos);
  EXPECT_EQ(full.find("\"aria, m\""), std::string::npos);
  EXPECT_EQ(RunBinary(dir.path(), "--author-names middle", "").status, 2);
}

}  // namespace
}  // namespace wosnet
