// The run summary's network line: each network file's own edge count, read
// from the file, and the fractional files of an earlier run named.

#include "run/summary.h"

#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace wosnet {
namespace {

using testing::TempDir;
using testing::WriteFile;

// The network line and what follows it, up to the folder.
std::string NetworkPart(const TempDir& dir, int equation) {
  RunReport report;
  report.ran = true;
  report.level = 'C';
  report.equation = equation;
  const std::string text =
      SummaryText(report, ReadFolderFacts(dir.path().string(), false, equation), 0, false);
  const size_t from = text.find("Network at ");
  const size_t to = text.find("Files in: ");
  if (from == std::string::npos || to == std::string::npos) return text;
  return text.substr(from, to - from);
}

// Three vertices; the edge 1-3 counts 0.000000 and is only in mtrx.net.
constexpr char kVertices[] = "*Vertices   3\r\n1 \"UK\"\r\n2 \"USA\"\r\n3 \"Peru\"";
constexpr char kWhole[] = "\r\n*Edges\r\n1   2   3\r\n1   3   1\r\n2   2   1\r\n";
constexpr char kFractional[] = "\r\n*Edges\r\n1   2   1.500000\r\n2   2   0.000001\r\n";

TEST(SummaryTest, EachNetworkFileHasItsOwnEdgeCount) {
  TempDir dir;
  WriteFile(dir / "mtrx.net", std::string(kVertices) + kWhole);
  WriteFile(dir / "fmtrx3.net", std::string(kVertices) + kFractional);
  EXPECT_EQ(NetworkPart(dir, 3),
            "Network at country level: 3 vertices; 3 edges in mtrx.net, 2 in fmtrx3.net\n");

  // Files of other equations, from earlier runs, are named; none of them is
  // taken for this run's.
  WriteFile(dir / "fmtrx1.net", std::string(kVertices) + kFractional);
  WriteFile(dir / "fmtrx2.net", "*Vertices   0\r\n*Edges\r\n");
  EXPECT_EQ(NetworkPart(dir, 3),
            "Network at country level: 3 vertices; 3 edges in mtrx.net, 2 in fmtrx3.net\n"
            "Left from an earlier run (not written by this one): fmtrx1.net, fmtrx2.net\n");
  EXPECT_EQ(NetworkPart(dir, 1),
            "Network at country level: 3 vertices; 3 edges in mtrx.net, 2 in fmtrx1.net\n"
            "Left from an earlier run (not written by this one): fmtrx2.net, fmtrx3.net\n");
}

TEST(SummaryTest, EdgeLinesAreCountedAcrossReadBlocks) {
  // The vertex lines push "*Edges" over the reader's 1 MiB blocks, so that
  // the header stands whole in one block or is cut between two.
  for (const size_t header_at : {(size_t{1} << 20) - 20, (size_t{1} << 20) - 4,
                                 (size_t{1} << 20) - 1, (size_t{1} << 20) + 3}) {
    SCOPED_TRACE(header_at);
    std::string vertices = "*Vertices   1\r\n1 \"";
    vertices.append(header_at - vertices.size() - 1, 'x');
    vertices += "\"";
    ASSERT_EQ(vertices.size(), header_at);
    TempDir dir;
    std::string edges = "\r\n*Edges";
    for (int i = 0; i < 70000; ++i) edges += "\r\n1   1   " + std::to_string(i);
    WriteFile(dir / "mtrx.net", vertices + edges + "\r\n");
    WriteFile(dir / "fmtrx3.net", vertices + "\r\n*Edges\r\n");
    const FolderFacts facts = ReadFolderFacts(dir.path().string(), false, 3);
    EXPECT_EQ(facts.vertices, 1);
    EXPECT_EQ(facts.whole_edges, 70000);
    EXPECT_EQ(facts.fractional_edges, 0);
  }
}

}  // namespace
}  // namespace wosnet
