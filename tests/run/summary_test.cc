// The run summary's network line: each network file's own edge count, and
// the fractional files of an earlier run named.

#include "run/summary.h"

#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace wosnet {
namespace {

using testing::TempDir;
using testing::WriteFile;

// The network line and what follows it, up to the folder.
std::string NetworkPart(const TempDir& dir, int equation, EdgeLinesWritten edge_lines) {
  RunReport report;
  report.ran = true;
  report.level = 'C';
  report.equation = equation;
  report.edge_lines = edge_lines;
  const std::string text =
      SummaryText(report, ReadFolderFacts(dir.path().string(), false), 0, false);
  const size_t from = text.find("Network at ");
  const size_t to = text.find("Files in: ");
  if (from == std::string::npos || to == std::string::npos) return text;
  return text.substr(from, to - from);
}

TEST(SummaryTest, NetworkFilesWithTheirEdgesAndThoseOfEarlierRuns) {
  TempDir dir;
  WriteFile(dir / "mtrx.net", "*Vertices   3\r\n1 \"UK\"\r\n2 \"USA\"\r\n3 \"Peru\"");
  WriteFile(dir / "fmtrx3.net", "");
  EXPECT_EQ(NetworkPart(dir, 3, {3, 2}),
            "Network at country level: 3 vertices; 3 edges in mtrx.net, 2 in fmtrx3.net\n");
  EXPECT_EQ(NetworkPart(dir, 3, {1, 0}),
            "Network at country level: 3 vertices; 1 edge in mtrx.net, 0 in fmtrx3.net\n");

  // Fractional files of other equations are named, and none is taken for
  // this run's.
  WriteFile(dir / "fmtrx1.net", "");
  WriteFile(dir / "fmtrx2.net", "");
  EXPECT_EQ(NetworkPart(dir, 3, {3, 2}),
            "Network at country level: 3 vertices; 3 edges in mtrx.net, 2 in fmtrx3.net\n"
            "Left from an earlier run (not written by this one): fmtrx1.net, fmtrx2.net\n");
  EXPECT_EQ(NetworkPart(dir, 1, {3, 3}),
            "Network at country level: 3 vertices; 3 edges in mtrx.net, 3 in fmtrx1.net\n"
            "Left from an earlier run (not written by this one): fmtrx2.net, fmtrx3.net\n");
}

}  // namespace
}  // namespace wosnet
