// The network of real exports counted with the edges in memory and again
// through scratch files under memory budgets of a few edges: the edge table,
// its key index and both network files must come out byte for byte the same,
// and the scratch files must be gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dbf/index.h"
#include "derive/derive.h"
#include "import/import.h"
#include "network/network_files.h"
#include "network/pairs.h"
#include "network/units.h"
#include "network/vocabulary.h"
#include "store/alert.h"
#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadDbfMasked;
using testing::ReadFile;
using testing::ScriptedConsole;
using testing::SourcePath;
using testing::TempDir;

struct Outputs {
  std::string edges;
  std::string index;
  std::string whole;
  std::string fractional;
};

// Whole files compared; a difference is named by its first offset (a diff
// of files this size would not fit in memory).
void ExpectSame(const Outputs& expected, const Outputs& got) {
  const std::pair<const char*, const std::string Outputs::*> files[] = {
      {"edgelist.dbf", &Outputs::edges},
      {"both.ntx", &Outputs::index},
      {"mtrx.net", &Outputs::whole},
      {"fractional network", &Outputs::fractional}};
  for (const auto& [name, bytes] : files) {
    const std::string& a = expected.*bytes;
    const std::string& b = got.*bytes;
    if (a == b) continue;
    const auto [at, unused] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    ADD_FAILURE() << name << " differs from byte " << (at - a.begin()) << " (sizes " << a.size()
                  << ", " << b.size() << ")";
  }
}

// The lines after "*Edges" in a network file's bytes, the empty last one
// left out.
int64_t EdgeLinesIn(const std::string& net) {
  const size_t at = net.find("\r\n*Edges\r\n");
  if (at == std::string::npos) return -1;
  return std::count(net.begin() + static_cast<long>(at) + 8, net.end(), '\n') - 1;
}

class EdgeBudgetTest : public ::testing::TestWithParam<std::tuple<std::string, char>> {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(SourcePath("tests/data/" + std::get<0>(GetParam())),
                               dir_ / "data.txt");
    ASSERT_TRUE(Import(store_));
    DeriveTables(store_);
    store_.FullReset();
  }

  // The network steps with at most `edges_in_memory` edges in memory;
  // `before_counting` may change the vocabulary first.
  Outputs Network(size_t edges_in_memory, const std::function<void()>& before_counting = {}) {
    EdgeLinesWritten edge_lines;
    UnitLists(store_, std::get<1>(GetParam()));
    VertexVocabulary(store_);
    if (before_counting) before_counting();
    {
      const EdgeRows written = PairCounting(store_, "3", edges_in_memory);
      edge_lines = NetworkFiles(store_, "3", written);
    }
    store_.FullReset();
    // The edge lines counted as written are those the files hold.
    EXPECT_EQ(edge_lines.whole, EdgeLinesIn(ReadFile(dir_.path() / "mtrx.net")));
    EXPECT_EQ(edge_lines.fractional, EdgeLinesIn(ReadFile(dir_.path() / "fmtrx3.net")));
    return Outputs{ReadDbfMasked(dir_.path() / "edgelist.dbf"), ReadFile(dir_.path() / "both.ntx"),
                   ReadFile(dir_.path() / "mtrx.net"), ReadFile(dir_.path() / "fmtrx3.net")};
  }

  void ExpectSameAndNoScratch(const Outputs& expected, const Outputs& got) {
    ExpectSame(expected, got);
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      EXPECT_EQ(entry.path().filename().string().find("spill"), std::string::npos) << entry.path();
    }
    EXPECT_TRUE(console_.alerts.empty());
  }

  TempDir dir_;
  ScriptedConsole console_{"x"};
  Store store_{console_, dir_.path()};
};

TEST_P(EdgeBudgetTest, ScratchFilesGiveTheSameBytes) {
  const Outputs in_memory = Network(kEdgesInMemory);
  ASSERT_GT(in_memory.edges.size(), 300u);  // a few edges at least
  for (size_t edges_in_memory : {1, 13, 500}) {
    SCOPED_TRACE(edges_in_memory);
    ExpectSameAndNoScratch(in_memory, Network(edges_in_memory));
  }
}

// Indexes of a few records kept in their files, as large ones are: the key
// index then goes to its file in the order the counting knows, from the
// edges in memory and from the scratch files, with the bytes of the index
// sorted in memory.
TEST_P(EdgeBudgetTest, KeyIndexInItsFileFromTheKnownOrder) {
  const Outputs in_memory = Network(kEdgesInMemory);
  Index::FileBuildLimits& limits = Index::file_build_limits();
  const Index::FileBuildLimits saved = limits;
  limits.in_memory_records = 16;
  for (size_t edges_in_memory : {kEdgesInMemory, size_t{13}}) {
    SCOPED_TRACE(edges_in_memory);
    ExpectSameAndNoScratch(in_memory, Network(edges_in_memory));
  }
  limits = saved;
}

// A small vocabulary gives each pair a cell of its own; under a budget of
// just the edges counted, below the cells needed, the same counts go through
// the hashed table in memory and must give the same bytes.
TEST_P(EdgeBudgetTest, HashedCountsMatchOwnCells) {
  const Outputs in_memory = Network(kEdgesInMemory);
  const std::string& table = in_memory.edges;
  ASSERT_GT(table.size(), 8u);
  const size_t edges = static_cast<unsigned char>(table[4]) |
                       static_cast<size_t>(static_cast<unsigned char>(table[5])) << 8 |
                       static_cast<size_t>(static_cast<unsigned char>(table[6])) << 16;
  ExpectSameAndNoScratch(in_memory, Network(edges));
}

// Labels other than "v" + digits order the keys otherwise: the network is
// then printed through the key index from the table, with the same bytes.
TEST_P(EdgeBudgetTest, OtherLabelsArePrintedFromTheTable) {
  auto relabel = [&] {
    store_.Select(2);
    store_.Goto(2);
    store_.Write("varname", "x2");
    store_.Goto(3);
    store_.Write("varname", "v20");  // also the label of vertex 20
    store_.GoTop();
  };
  const Outputs in_memory = Network(kEdgesInMemory, relabel);
  ExpectSameAndNoScratch(in_memory, Network(40, relabel));
}

// A Quit while the network files are written (mtrx.net cannot be created)
// ends the run without leaving scratch files behind.
TEST_P(EdgeBudgetTest, QuitLeavesNoScratchFiles) {
  UnitLists(store_, std::get<1>(GetParam()));
  VertexVocabulary(store_);
  std::filesystem::create_directory(dir_.path() / "mtrx.net");
  console_.alert_answers = {"Quit"};
  try {
    const EdgeRows written = PairCounting(store_, "3", 1);
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "edgelist.spill"));
    NetworkFiles(store_, "3", written);
    ADD_FAILURE() << "the run went on";
  } catch (const QuitRun&) {
  }
  store_.FullReset();
  EXPECT_EQ(console_.alerts.size(), 1u);
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename().string().find("spill"), std::string::npos) << entry.path();
  }
}

// Before the first scratch file the room the files need (32 bytes for each
// pair occurrence still to count and each edge counted so far) is compared
// with the free room: short of it by one byte, nothing is written and the
// figures are told; with exactly that room the counting goes on.
TEST_P(EdgeBudgetTest, ScratchRoomIsCheckedBeforeTheFirstFile) {
  const Outputs in_memory = Network(kEdgesInMemory);
  UnitLists(store_, std::get<1>(GetParam()));
  VertexVocabulary(store_);
  // The pair occurrences of the unit list, group by group.
  uint64_t pairs = 0;
  store_.Select(1);
  store_.Use("cs1");
  std::string group;
  uint64_t n = 0;
  for (store_.GoTop();; store_.Skip()) {
    const bool end = store_.Eof();
    if (end || std::string(store_.ReadRaw(store_.FieldIndex("nr"))) != group) {
      pairs += n * (n - 1) / 2;
      if (end) break;
      group = store_.ReadRaw(store_.FieldIndex("nr"));
      n = 0;
    }
    ++n;
  }
  // Fewer edges in memory than the network has, so that it spills.
  const std::string& table = in_memory.edges;
  ASSERT_GT(table.size(), 8u);
  const size_t edges = static_cast<unsigned char>(table[4]) |
                       static_cast<size_t>(static_cast<unsigned char>(table[5])) << 8 |
                       static_cast<size_t>(static_cast<unsigned char>(table[6])) << 16;
  ASSERT_GE(edges, 2u);
  const size_t kBudget = std::min<size_t>(13, edges / 2);
  uint64_t needed = 0;
  try {
    (void)PairCounting(store_, "3", kBudget, 0);
    ADD_FAILURE() << "the counting went on without room";
  } catch (const ScratchRoomShort& short_of_room) {
    needed = short_of_room.needed;
    EXPECT_NE(std::string(short_of_room.what()).find(" bytes) free"), std::string::npos);
  }
  // At least the edges in memory and one pair; at most every pair.
  EXPECT_GE(needed, (kBudget + 1) * kScratchRecordBytes);
  EXPECT_LE(needed, (pairs + kBudget) * kScratchRecordBytes);
  store_.FullReset();
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename().string().find("spill"), std::string::npos) << entry.path();
  }
  UnitLists(store_, std::get<1>(GetParam()));
  VertexVocabulary(store_);
  try {
    (void)PairCounting(store_, "3", kBudget, static_cast<int64_t>(needed) - 1);
    ADD_FAILURE() << "the counting went on without room";
  } catch (const ScratchRoomShort& short_of_room) {
    EXPECT_EQ(short_of_room.needed, needed);
    EXPECT_EQ(short_of_room.free, static_cast<int64_t>(needed) - 1);
  }
  store_.FullReset();
  UnitLists(store_, std::get<1>(GetParam()));
  VertexVocabulary(store_);
  {
    const EdgeRows written = PairCounting(store_, "3", kBudget, static_cast<int64_t>(needed));
    NetworkFiles(store_, "3", written);
  }
  store_.FullReset();
  ExpectSameAndNoScratch(
      in_memory,
      Outputs{ReadDbfMasked(dir_.path() / "edgelist.dbf"), ReadFile(dir_.path() / "both.ntx"),
              ReadFile(dir_.path() / "mtrx.net"), ReadFile(dir_.path() / "fmtrx3.net")});
}

INSTANTIATE_TEST_SUITE_P(RealExports, EdgeBudgetTest,
                         ::testing::Combine(::testing::Values("remnev-1.txt", "sci2-1.txt"),
                                            ::testing::Values('A', 'I', 'C')));

// More than 9,999 vertices: labels of six characters, so that the pair key of
// two such labels loses its "_" to the key width, and keys such as "v1v23_"
// and "v12v3_" meet. Groups of five units picked by a fixed sequence.
TEST(EdgeBudgetLayoutTest, CutKeysThroughScratchFiles) {
  TempDir dir;
  ScriptedConsole console("x");
  Store store(console, dir.path());
  store.Select(1);
  store.CreateTable("cs",
                    {{"nr", 'C', 8}, {"csnr", 'N', 6}, {"cs", 'C', 254}, {"country", 'C', 80}});
  uint32_t seed = 1;
  for (int d = 1; d <= 4000; ++d) {
    for (int i = 1; i <= 5; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const int unit = d <= 2100 ? 5 * (d - 1) + i : static_cast<int>(seed >> 8) % 10500 + 1;
      store.AppendBlank();
      store.Write("nr", "n" + std::to_string(d));
      store.WriteNumber("csnr", i);
      store.Write("country", "c" + std::to_string(unit));
    }
  }
  store.CloseAll();
  auto network = [&](size_t edges_in_memory) {
    UnitLists(store, 'C');
    VertexVocabulary(store);
    {
      const EdgeRows written = PairCounting(store, "1", edges_in_memory);
      NetworkFiles(store, "1", written);
    }
    store.FullReset();
    return Outputs{ReadDbfMasked(dir.path() / "edgelist.dbf"), ReadFile(dir.path() / "both.ntx"),
                   ReadFile(dir.path() / "mtrx.net"), ReadFile(dir.path() / "fmtrx1.net")};
  };
  const Outputs in_memory = network(kEdgesInMemory);
  ASSERT_NE(in_memory.whole.find("*Vertices   10500"), std::string::npos);
  ExpectSame(in_memory, network(300));
  EXPECT_TRUE(console.alerts.empty());
}

}  // namespace
}  // namespace wosnet
