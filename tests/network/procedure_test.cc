// The network of real exports checked against a step-by-step pair count:
// every pair looked up through the vocabulary's word index and the edge
// table's key index, as the counting is defined. The edge table (apart from
// the fractional counts, which the fast count sums exactly), its key index
// and the whole-count network file must come out byte for byte the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/value.h"
#include "derive/derive.h"
#include "import/import.h"
#include "network/network.h"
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

// The vocabulary entry of the current unit: its label and number.
struct Found {
  std::string label;
  double number;
};
Found SeekUnit(Store& store) {
  store.Select(1);
  const std::string unit = store.Read("country");
  store.Select(2);
  store.Seek(unit);
  Found found{store.Read("varname"), store.ReadNumber("varnr")};
  store.Select(1);
  return found;
}

// Pair counting record by record through the store's indexes.
void StepwisePairCounting(Store& store, std::string_view equation) {
  store.Select(3);
  store.EraseFile("temp.dbf");
  store.CreateStructureTable("temp");
  const struct {
    const char* name;
    const char* type;
    int width;
    int decimals;
  } rows[] = {{"row", "c", 6, 0},
              {"col", "c", 6, 0},
              {"both", "c", 12, 0},
              {"val", "n", 6, 0},
              {"fval", "n", 12, 6}};
  for (const auto& row : rows) {
    store.AppendBlank();
    store.Write("FIELD_NAME", row.name);
    store.Write("FIELD_TYPE", row.type);
    store.WriteNumber("FIELD_LEN", row.width);
    if (row.decimals > 0) store.WriteNumber("FIELD_DEC", row.decimals);
  }
  store.CreateFromStructure("edgelist", "temp");
  store.BuildIndex("both", "both");

  store.Select(1);
  store.Use("cs1");
  while (!store.Eof()) {
    const std::string d = store.Read("nr");
    const int64_t s = store.RecNo();
    int64_t n = 1;
    for (store.Skip(); !store.Eof() && ExactEquals(store.Read("nr"), d); store.Skip()) ++n;
    store.Goto(s);
    const double w = PairWeight(equation, n);
    while (!store.Eof() && ExactEquals(store.Read("nr"), d)) {
      const int64_t p = store.RecNo();
      const Found row = SeekUnit(store);
      for (store.Skip(); !store.Eof() && ExactEquals(store.Read("nr"), d); store.Skip()) {
        const Found col = SeekUnit(store);
        const bool in_order = row.number <= col.number;
        const std::string r = in_order ? row.label : col.label;
        const std::string c = in_order ? col.label : row.label;
        const std::string key = TrimTrailing(r) + TrimTrailing(c) + "_";
        store.Select(3);
        if (store.Seek(key)) {
          store.WriteNumber("val", store.ReadNumber("val") + 1);
          store.WriteNumber("fval", store.ReadNumber("fval") + w);
        } else {
          store.AppendBlank();
          store.Write("row", r);
          store.Write("col", c);
          store.Write("both", key);
          store.WriteNumber("val", 1);
          store.WriteNumber("fval", w);
        }
        store.Select(1);
      }
      store.Goto(p);
      store.Skip();
    }
  }
}

// The edge table with the date and every record's fval blanked.
std::string EdgeTableWithoutFval(const std::filesystem::path& path) {
  std::string bytes = ReadDbfMasked(path);
  constexpr size_t kHeader = 194, kRecord = 43, kFval = 31, kFvalWidth = 12;
  for (size_t at = kHeader; at + kRecord <= bytes.size(); at += kRecord) {
    bytes.replace(at + kFval, kFvalWidth, kFvalWidth, ' ');
  }
  return bytes;
}

class StepwiseComparison : public ::testing::TestWithParam<std::string> {};

TEST_P(StepwiseComparison, SameEdgesAtEveryLevel) {
  TempDir dir;
  std::filesystem::copy_file(SourcePath("tests/data/" + GetParam()), dir / "data.txt");
  ScriptedConsole console("x");
  Store store(console, dir.path());
  ASSERT_TRUE(Import(store));
  DeriveTables(store);
  store.FullReset();
  store.out().SetConsoleEcho(true);

  int levels_with_edges = 0;
  for (char level : {'A', 'I', 'C'}) {
    SCOPED_TRACE(std::string("level ") + level);
    EdgeLinesWritten built;
    BuildNetwork(store, level, "3", {}, &built);
    store.FullReset();
    const std::string edges = EdgeTableWithoutFval(dir.path() / "edgelist.dbf");
    const std::string index = ReadFile(dir.path() / "both.ntx");
    const std::string whole = ReadFile(dir.path() / "mtrx.net");
    if (edges.size() > 195) ++levels_with_edges;

    UnitLists(store, level);
    VertexVocabulary(store);
    StepwisePairCounting(store, "3");
    const EdgeLinesWritten read_back = NetworkFiles(store, "3", EdgeRows{});  // from the table
    store.FullReset();
    EXPECT_EQ(read_back.whole, built.whole);
    EXPECT_EQ(read_back.fractional, built.fractional);
    EXPECT_EQ(edges, EdgeTableWithoutFval(dir.path() / "edgelist.dbf"));
    EXPECT_EQ(index, ReadFile(dir.path() / "both.ntx"));
    EXPECT_EQ(whole, ReadFile(dir.path() / "mtrx.net"));
  }
  EXPECT_GT(levels_with_edges, 0);
  EXPECT_TRUE(console.alerts.empty());
}

INSTANTIATE_TEST_SUITE_P(RealExports, StepwiseComparison,
                         ::testing::Values("bibliometrix-1.txt", "tethne-1.txt", "sci2-1.txt",
                                           "remnev-1.txt"));

}  // namespace
}  // namespace wosnet
