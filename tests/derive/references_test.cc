// Tests of the reference pass: whole records of cr.dbf built from hand-made
// tag lines, and a run on a real export.
#include "derive/references.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#endif

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "import/documents.h"
#include "import/generate.h"
#include "import/normalise.h"
#include "import/tag_lines.h"
#include "import/text_fields.h"
#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadDbfMasked;
using testing::ReadFile;
using testing::ScriptedConsole;
using testing::SourcePath;
using testing::TempDir;
using testing::WriteFile;

std::string C(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// A cr.dbf record; a year never written leaves the column blank.
std::string CrRecord(std::string_view nr, std::string_view cr, std::string_view rau,
                     std::optional<int> rpy, std::string_view journal, std::string_view doi) {
  std::string year = rpy ? std::to_string(*rpy) : "";
  return " " + C(nr, 8) + C(cr, 254) + C(rau, 254) + std::string(5 - year.size(), ' ') + year +
         C(journal, 40) + C(doi, 90);
}

// The records of a DBF file; checks the header's count against the length.
std::vector<std::string> Records(const std::string& path) {
  const std::string bytes = ReadFile(path);
  uint32_t count = 0;
  uint16_t header = 0;
  uint16_t length = 0;
  std::memcpy(&count, bytes.data() + 4, 4);
  std::memcpy(&header, bytes.data() + 8, 2);
  std::memcpy(&length, bytes.data() + 10, 2);
  EXPECT_EQ(bytes.size(), header + size_t{count} * length + 1) << path;
  std::vector<std::string> records;
  for (uint32_t i = 0; i < count; ++i) records.push_back(bytes.substr(header + i * length, length));
  return records;
}

class ReferencePassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.CreateTable("data", {{"data", 'C', 210}, {"fieldn", 'C', 3}});
    store_.CreateTable("core", {{"nr", 'C', 8}, {"ti", 'C', 254}});
    CreateReferenceTable(5);
  }

  // An empty cr.dbf whose year column is `year_width` wide.
  void CreateReferenceTable(int year_width) {
    store_.CreateTable("cr", {{"nr", 'C', 8},
                              {"cr", 'C', 254},
                              {"rau", 'C', 254},
                              {"rpy", 'N', year_width},
                              {"journalcr", 'C', 40},
                              {"doi", 'C', 90}});
    store_.CloseAll();
  }

  // Tag lines as in data2.txt; every "PT " line adds a document row.
  void Lines(const std::vector<std::string>& lines) {
    store_.Use("data");
    int documents = 0;
    for (const std::string& line : lines) {
      store_.AppendBlank();
      store_.Write("fieldn", Substring(line, 1, 3));
      store_.Write("data", Substring(line, 4));
      if (line.starts_with("PT ")) ++documents;
    }
    store_.Use("core");
    for (int i = 1; i <= documents; ++i) {
      store_.AppendBlank();
      store_.Write("nr", "n" + std::to_string(i));
    }
    store_.CloseAll();
  }

  TempDir dir_;
  ScriptedConsole console_;
  Store store_{console_, dir_.path()};
};

TEST_F(ReferencePassTest, WorkedExamples) {
  Lines({"PT J", "AU Miller, A", "CR Miller A, 1998, SCIENTOMETRICS, V43, P5",
         "   Jones PB, 2008, J DOC, V64, P45, DOI 10.1000/abc123", "   2001, NATURE, V409, P860",
         "   Smith J, 1995, P IEEE INFOCOM 1995, P12", "   Smith J, 1990, 4123456", "   ANONYMOUS",
         "NR 6", "PT J", "TI Other tags before the references",
         "CR Jones PB, 2008, J DOC, V64, P45, DOI", "   10.1000/abc123", "ER"});
  ReferencePass(store_);

  EXPECT_EQ(Records(dir_ / "cr.dbf"),
            (std::vector<std::string>{
                CrRecord("n1", "Miller A, 1998, SCIENTOMETRICS, V43, P5", "Miller A", 1998,
                         "SCIENTOMETRICS", ""),
                CrRecord("n1", "Jones PB, 2008, J DOC, V64, P45", "Jones PB", 2008, "J DOC",
                         "DOI 10.1000/abc123"),
                CrRecord("n1", "2001, NATURE, V409, P860", "2001", std::nullopt, "NATURE", ""),
                CrRecord("n1", "Smith J, 1995, P IEEE INFOCOM 1995, P12", "Smith J", 1995,
                         "P IEEE INFOCOM", ""),
                CrRecord("n1", "Smith J, 1990, 4123456", "Smith J", 1990, "PATENT", ""),
                CrRecord("n1", "ANONYMOUS", "", std::nullopt, "", ""),
                CrRecord("n2", "Jones PB, 2008, J DOC, V64, P45", "Jones PB", 2008, "J DOC",
                         "DOI 10.1000/abc123"),
            }));
  EXPECT_FALSE(store_.InUse());
}

TEST_F(ReferencePassTest, EdgeCases) {
  const std::string long_reference =
      "Verylongauthorname ABCDEFGHIJ, 2010, JOURNAL OF THE AMERICAN SOCIETY FOR INFORMATION "
      "SCIENCE AND TECHNOLOGY, V61, P1, DOI 10.1002/asi.21234";
  Lines({"PT J", "CR " + long_reference, "   Miller A, 19", "   Smith J, 1990, J   X Y, V1",
         "   SOME BOOK",
         "   ",  // an empty reference line: its row is removed
         "PT J", "AB No references.", "PT J", "CR Brown C, 2003, LANCET, V1"});
  ReferencePass(store_);

  EXPECT_EQ(Records(dir_ / "cr.dbf"),
            (std::vector<std::string>{
                CrRecord("n1", long_reference.substr(0, 90), "Verylongauthorname ABCDEFGHIJ", 2010,
                         "JOURNAL OF THE AMERICAN SOCIETY FOR INFO", "DOI 10.1002/asi.21234"),
                CrRecord("n1", "Miller A, 19", "Miller A", 19, "", ""),
                CrRecord("n1", "Smith J, 1990, J   X Y, V1", "Smith J", 1990, "J", ""),
                CrRecord("n1", "SOME BOOK", "", std::nullopt, "", ""),
                CrRecord("n3", "Brown C, 2003, LANCET, V1", "Brown C", 2003, "LANCET", ""),
            }));
}

// The reference text (90 characters) and its journal (40) are cut before a
// UTF-8 character that the cut would split.
TEST_F(ReferencePassTest, CutsLeaveOutASplitUtf8Character) {
  const std::string journal = std::string(39, 'J') + "\xC3\xA9J";
  const std::string text =
      "M\xC3\xBCller A, 2010, " + journal + ", V1, P" + std::string(23, 'x') + "\xC3\xA9yz";
  Lines({"PT J", "CR " + text});
  ReferencePass(store_);
  EXPECT_EQ(Records(dir_ / "cr.dbf"),
            (std::vector<std::string>{CrRecord("n1", text.substr(0, 89), "M\xC3\xBCller A", 2010,
                                               std::string(39, 'J'), "")}));
}

// A year too wide for its column shows stars and raises the data width
// alert (Default goes on); the rows around it are made as usual.
TEST_F(ReferencePassTest, YearTooWideForItsColumn) {
  CreateReferenceTable(3);
  Lines({"PT J", "CR Miller A, 1998, SCIENTOMETRICS, V43", "   Jones B, 95, NATURE, V2"});
  console_.alert_answers.assign(4, "Default");
  ReferencePass(store_);

  ASSERT_EQ(console_.alerts.size(), 1u);
  EXPECT_NE(console_.alerts[0][0].find("1021"), std::string::npos) << console_.alerts[0][0];
  auto record = [](std::string_view cr, std::string_view rau, std::string_view rpy,
                   std::string_view journal) {
    return " " + C("n1", 8) + C(cr, 254) + C(rau, 254) + std::string(rpy) + C(journal, 40) +
           C("", 90);
  };
  EXPECT_EQ(Records(dir_ / "cr.dbf"),
            (std::vector<std::string>{
                record("Miller A, 1998, SCIENTOMETRICS, V43", "Miller A", "***", "SCIENTOMETRICS"),
                record("Jones B, 95, NATURE, V2", "Jones B", " 95", "NATURE")}));
}

// Only a space after a comma is dropped: commas without a space and pieces
// joined after a break keep their first character.
TEST_F(ReferencePassTest, CharacterAfterCommaIsDroppedOnlyWhenSpace) {
  Lines({"PT J", "CR Miller A,1998,X", "   Miller A, 1998,|||", "    SCIENTOMETRICS, V43, P5",
         "   2004,NATURE,V1"});
  ReferencePass(store_);

  EXPECT_EQ(Records(dir_ / "cr.dbf"),
            (std::vector<std::string>{
                CrRecord("n1", "Miller A,1998,X", "Miller A", 1998, "X", ""),
                CrRecord("n1", "Miller A, 1998,SCIENTOMETRICS, V43, P5", "Miller A", 1998,
                         "SCIENTOMETRICS", ""),
                CrRecord("n1", "2004,NATURE,V1", "2004", std::nullopt, "NATURE", ""),
            }));
}

// A "|||" in the text itself or a trailing ", DOI" never swallows the tagged
// line that follows: later references keep their own document's number.
TEST_F(ReferencePassTest, TaggedLineAfterMarkerOrDoiIsLeftForTheWalk) {
  Lines({"PT J", "CR Foo A, 2000, X|||Y, V1", "NR 1", "PT J", "CR Jones PB, 2008, J DOC, DOI",
         "PT J", "CR Bar B, 2001, Z, V2"});
  ReferencePass(store_);

  EXPECT_EQ(Records(dir_ / "cr.dbf"),
            (std::vector<std::string>{
                CrRecord("n1", "Foo A, 2000, XY, V1", "Foo A", 2000, "XY", ""),
                CrRecord("n2", "Jones PB, 2008, J DOC", "Jones PB", 2008, "J DOC", "DOI"),
                CrRecord("n3", "Bar B, 2001, Z, V2", "Bar B", 2001, "Z", ""),
            }));
}

// A reference broken into three or more pieces keeps every piece, an empty
// one included; the line after its last piece is a reference of its own.
TEST_F(ReferencePassTest, EveryPieceOfABrokenReferenceIsJoined) {
  Lines({"PT J", "CR Miller A, 1998, SCIENT|||", "   OMETRICS, V43, P5, DOI 10.1|||",
         "   000/abc123", "   Jones B, 2001, X, V1|||", "   ,P2|||", "   |||", "   , P3",
         "   Smith C, 2002, Y"});
  ReferencePass(store_);

  EXPECT_EQ(Records(dir_ / "cr.dbf"),
            (std::vector<std::string>{
                CrRecord("n1", "Miller A, 1998, SCIENTOMETRICS, V43, P5", "Miller A", 1998,
                         "SCIENTOMETRICS", "DOI 10.1000/abc123"),
                CrRecord("n1", "Jones B, 2001, X, V1,P2, P3", "Jones B", 2001, "X", ""),
                CrRecord("n1", "Smith C, 2002, Y", "Smith C", 2002, "Y", ""),
            }));
}

// The import's own steps on a real export, then the reference pass: one row
// per cited-reference line.
TEST(ReferencePassExport, RealExport) {
  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  WriteFile(dir / "data.txt", ReadFile(SourcePath("tests/data/bibliometrix-1.txt")));
  NormaliseInput(store);
  Generate(store);
  LoadTagLines(store);
  DocumentPass(store);
  TextPass(store);
  ReferencePass(store);

  const std::string input = ReadFile(dir / "data.txt");
  size_t reference_lines = 0;
  bool in_cr = false;
  for (size_t start = 0; start < input.size();) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const std::string_view line(input.data() + start, end - start);
    in_cr = line.starts_with("CR ") || (in_cr && line.starts_with("   "));
    if (in_cr) ++reference_lines;
    start = end + 1;
  }
  // One reference of 280 bytes is broken twice by the normaliser: all three
  // pieces make one row, whose DOI part runs to the reference's end.
  const std::vector<std::string> records = Records(dir / "cr.dbf");
  EXPECT_EQ(records.size(), reference_lines);
  const std::string briner =
      "Briner R.B., 2012, Handbook of evidence-based management: companies, classrooms, and "
      "research, P328";
  EXPECT_NE(std::find(records.begin(), records.end(),
                      CrRecord("n3", briner.substr(0, 90), "Briner R.B.", 2012,
                               "Handbook of evidence-based management: c",
                               "DOI [10.1093/oxfordhb/9780199763986.001.0001, DOI "
                               "10.1093/OXFORDHB/9780199763986.001.0001,")),
            records.end());
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[0], CrRecord("n1", "Amponsah M., 2024, INT J MULTIDISCIPLIN, V6", "Amponsah M.",
                                 2024, "INT J MULTIDISCIPLIN", ""));
  EXPECT_EQ(records[1], CrRecord("n1", "Anselin L, 2006, GEOGR ANAL, V38, P5", "Anselin L", 2006,
                                 "GEOGR ANAL", "DOI 10.1111/j.0016-7363.2005.00671.x"));
}

// --- the pass run ahead on a thread of its own ----------------------------------

// What the reference step leaves: cr.dbf (date masked), the alerts shown
// and the screen.
struct StepResult {
  std::string table;
  std::vector<std::vector<std::string>> alerts;
  std::string screen;
  bool operator==(const StepResult&) const = default;
};

class ReferencesAheadTest : public ReferencePassTest {
 protected:
  // The reference step on a fresh cr.dbf in a run of its own (a store
  // alerts once for a column), alerts answered Default, the pass run ahead
  // first when `ahead`.
  StepResult Step(int year_width, bool ahead) {
    CreateReferenceTable(year_width);
    ScriptedConsole console;
    console.alert_answers.assign(4, "Default");
    Store store(console, dir_.path());
    if (ahead) {
      ReferencesAhead references(dir_.path());
      ReferencePass(store, &references);
    } else {
      ReferencePass(store);
    }
    return {ReadDbfMasked(dir_ / "cr.dbf"), console.alerts, console.transcript};
  }

  const std::vector<std::string> lines_ = {"PT J", "CR Miller A, 1998, SCIENTOMETRICS, V43",
                                           "   Jones B, 95, NATURE, V2", "PT J",
                                           "CR Brown C, 2003, LANCET, V1"};
};

// Run ahead, the step leaves the same table and screen; where the pass ahead
// meets an alert (a year too wide for its column), it leaves cr.dbf as it
// was and the step shows the alert and goes on as ever.
TEST_F(ReferencesAheadTest, SameTableScreenAndAlerts) {
  Lines(lines_);
  for (const int year_width : {5, 3}) {
    SCOPED_TRACE(year_width);
    const StepResult in_place = Step(year_width, false);
    EXPECT_EQ(in_place.alerts.size(), year_width == 5 ? 0u : 1u);
    EXPECT_EQ(Records(dir_ / "cr.dbf").size(), 3u);
    EXPECT_EQ(Step(year_width, true), in_place);
  }
}

// A pass that is not waited for (the run left early) is stopped, and cr.dbf
// is left byte for byte as it was.
TEST_F(ReferencesAheadTest, LeavingEarlyLeavesTheTableAsItWas) {
  Lines(lines_);
  const std::string before = ReadFile(dir_ / "cr.dbf");
  { ReferencesAhead references(dir_.path()); }
  EXPECT_EQ(ReadFile(dir_ / "cr.dbf"), before);
}

#if !defined(_WIN32)
// A write of cr.dbf that fails (a file size limit, as on a full disk) fails
// the pass ahead quietly; the step then shows the write error at its place.
TEST_F(ReferencesAheadTest, FailedWriteShowsAtTheStep) {
  // The write-behind thread of this process would not live on in a forked
  // child: the child starts afresh.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Lines(lines_);
  auto same = [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1400, 1400};  // the header and one row of 652 bytes fit, not three rows
    setrlimit(RLIMIT_FSIZE, &limit);
    const StepResult in_place = Step(5, false);
    const bool shown = in_place.alerts.size() == 1 &&
                       in_place.alerts[0][0] == "Error DBFNTX/1011  Write error: cr.dbf";
    return shown && Step(5, true) == in_place;
  };
  EXPECT_EXIT(std::_Exit(same() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace wosnet
