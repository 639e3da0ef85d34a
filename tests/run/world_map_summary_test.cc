// Tests of the summary's world map line at country level: how many units the
// world map places, and the first of those it cannot, from a whole run and
// from a report with many.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/driver.h"
#include "run/summary.h"
#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ScriptedConsole;
using testing::TempDir;
using testing::WriteFile;

// Checks the one summary line that counts placed and unplaced countries, along two paths. The
// first test writes a small export built from these records, runs the whole program on it and
// renders the report the run filled. The second sets the report's map fields by hand and changes
// them step by step, so later checks build on earlier settings. Both compare just the line they
// cut out of the text.
std::string Record(const std::string& ut, const std::vector<std::string>& addresses) {
  std::string record = "PT J\nAU Smith, J\nTI A title\n";
  for (size_t i = 0; i < addresses.size(); ++i) {
    record += (i == 0 ? "C1 " : "   ") + addresses[i] + "\n";
  }
  return record + "PY 2020\nUT WOS:" + ut + "\nER\n\n";
}

// The line of a summary that begins with `start`; empty when there is none.
std::string LineStarting(const std::string& text, const std::string& start) {
  // The leading newline ties the match to a line start, so the text's very first line is not
  // found. In "a\nWorld map: x\nb" the match is at 1 and the next newline at 14, giving 12
  // characters from 2. With no later newline the length is huge and substr stops at the end.
  const size_t at = text.find("\n" + start);
  if (at == std::string::npos) return {};
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(WorldMapSummaryTest, CountryRunNamesTheUnitsItCannotPlace) {
  TempDir dir;
  WriteFile(
      dir / "data.txt",
      "FN Clarivate Analytics Web of Science\nVR 1.0\n" +
          Record("1", {"Harvard Univ, Boston, MA 02138 USA.", "Univ Oxford, Oxford, England."}) +
          Record("2", {"Univ Leeds, Leeds, England.",
                       "Moscow MV Lomonosov State Univ, "
                       "Moscow, USSR."}) +
          Record("3",
                 {"Stanford Univ, Stanford, CA 94305 USA.", "Sabanci Univ, Tuzla, Istanbul."}) +
          Record("4", {"Peking Univ, Beijing, Peoples R China.", "MIT, Cambridge, MA USA."}) +
          "EF\n");
  ScriptedConsole console("NC3");
  Store store(console, dir.path());
  RunReport report;
  ASSERT_EQ(RunProgram(store, {}, &report), 0);
  EXPECT_EQ(report.map.unplaced, (std::vector<std::string>{"Istanbul", "USSR"}));
  const std::string text =
      SummaryText(report, ReadFolderFacts(dir.path().string(), report.imported), 0, false);
  // USA and England recur but count once: with Peoples R China they are the 3 placed, and Istanbul
  // and USSR make 5.
  EXPECT_EQ(LineStarting(text, "World map: "),
            "World map: 3 of 5 countries placed; 2 not placed: Istanbul, USSR");
}

TEST(WorldMapSummaryTest, FiveNamesAtMostAndControlBytesShown) {
  RunReport report;
  report.map.written = true;
  report.map.vertices = 40;
  report.map.countries = true;
  report.map.placed = 33;
  // Seven names, so 33 + 7 gives the 40 vertices; five are printed in this order and 2 are left
  // over. The `h` ends the hex escape.
  report.map.unplaced = {"EU", "Esc\x1Bhere", "HNERM", "USSR", "UNMSM", "RESOMASA", "Istanbul"};
  const std::string text = SummaryText(report, FolderFacts{}, 0, false);
  EXPECT_EQ(LineStarting(text, "World map: "),
            "World map: 33 of 40 countries placed; 7 not placed: EU, Esc\\x1Bhere, HNERM, USSR, "
            "UNMSM and 2 more");
  report.map.placed = 40;
  report.map.unplaced.clear();
  EXPECT_EQ(LineStarting(SummaryText(report, FolderFacts{}, 0, false), "World map: "),
            "World map: 40 of 40 countries placed");
  report.map.vertices = 1;
  report.map.placed = 1;
  EXPECT_EQ(LineStarting(SummaryText(report, FolderFacts{}, 0, false), "World map: "),
            "World map: 1 of 1 country placed");
  report.map.vertices = 0;  // no map to speak of
  report.map.placed = 0;
  EXPECT_EQ(LineStarting(SummaryText(report, FolderFacts{}, 0, false), "World map: "), "");
  // Vertices go back to 40 so that the level alone accounts for the absent line.
  report.map.vertices = 40;
  report.map.countries = false;  // another level
  EXPECT_EQ(LineStarting(SummaryText(report, FolderFacts{}, 0, false), "World map: "), "");
}

}  // namespace
}  // namespace wosnet
