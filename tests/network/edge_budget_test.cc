// The network of real exports counted with the edges in memory and again
// through scratch files under memory budgets of a few edges: the edge table,
// its key index and both network files must come out byte for byte the same,
// and the scratch files must be gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "derive/derive.h"
#include "import/import.h"
#include "network/network_files.h"
#include "network/pairs.h"
#include "network/units.h"
#include "network/vocabulary.h"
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
    UnitLists(store_, std::get<1>(GetParam()));
    VertexVocabulary(store_);
    if (before_counting) before_counting();
    {
      const EdgeRows written = PairCounting(store_, "3", edges_in_memory);
      NetworkFiles(store_, "3", written);
    }
    store_.FullReset();
    return Outputs{ReadDbfMasked(dir_.path() / "edgelist.dbf"), ReadFile(dir_.path() / "both.ntx"),
                   ReadFile(dir_.path() / "mtrx.net"), ReadFile(dir_.path() / "fmtrx3.net")};
  }

  void ExpectSame(const Outputs& expected, const Outputs& got) {
    EXPECT_EQ(expected.edges, got.edges);
    EXPECT_EQ(expected.index, got.index);
    EXPECT_EQ(expected.whole, got.whole);
    EXPECT_EQ(expected.fractional, got.fractional);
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
    ExpectSame(in_memory, Network(edges_in_memory));
  }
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
  ExpectSame(in_memory, Network(40, relabel));
}

INSTANTIATE_TEST_SUITE_P(RealExports, EdgeBudgetTest,
                         ::testing::Combine(::testing::Values("remnev-1.txt", "sci2-1.txt"),
                                            ::testing::Values('A', 'I', 'C')));

}  // namespace
}  // namespace wosnet
