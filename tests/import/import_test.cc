// Tests of IMPORT as the run driver calls it: the screens and the prompt, a
// real export end to end, large inputs, and the failures it reports.
#include "import/import.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "import/normalise.h"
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
using testing::WriteFile;

constexpr const char* kIntroduction[] = {
    "",
    "The data are from ISI's Web-of-Science in the format \"Plain text\".",
    "The program assumes a file with input and with the name \"data.txt\".",
    "",
    "Note that the default name for the saved file is \"savedrecs.txt\". ",
    "This is too long a filename for this program to handle. ",
    "Rename it into \"data.txt\", please.",
    "",
    "The output is the organization of this information in files which allow for ",
    "relational database management (e.g., MS Access) or separate analysis as ",
    "spreadsheets. These files are in the dBASE-format.",
    "",
    "The program uses a lot of diskspace which is given free thereafter.",
    "Without sufficient diskspace an error is generated and the routine stops.",
    "",
};

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(ImportTest, RealExportEndToEnd) {
  TempDir dir;
  std::filesystem::copy_file(SourcePath("tests/data/bibliometrix-1.txt"), dir / "data.txt");
  ScriptedConsole console("x");
  Store store(console, dir.path());
  ASSERT_TRUE(Import(store));

  // The screen: introduction by line output, the echoed key, then the
  // positioned progress messages only.
  std::string screen = "<clear>";
  for (const char* line : kIntroduction) screen += std::string("\r\n") + line;
  screen +=
      "\r\nAny key >x<clear>Processing. Please wait.Processing. Please wait.<clear>"
      "Processing. Please wait.";
  EXPECT_EQ(console.transcript, screen);
  EXPECT_EQ(console.positioned, (std::vector<std::string>{"12,1:Processing. Please wait.",
                                                          "13,1:Processing. Please wait.",
                                                          "14,1:Processing. Please wait."}));
  EXPECT_FALSE(store.out().console_echo());
  EXPECT_TRUE(console.alerts.empty());

  // One document per "PT " line, numbered in order.
  store.Select(1);
  store.Use("core");
  ASSERT_EQ(store.RecCount(), 8);
  for (int k = 1; k <= 8; ++k) {
    store.Goto(k);
    EXPECT_EQ(Trimmed(store.Read("nr")), "n" + std::to_string(k));
    EXPECT_EQ(Trimmed(store.Read("la")), "English");
  }
  store.Goto(1);
  EXPECT_EQ(Trimmed(store.Read("ti")),
            "Mapping the application of Geographic Information System (GIS) in real estate: "
            "a bibliometric analysis using bibliometrix and QGIS");
  EXPECT_EQ(Trimmed(store.Read("py")), "2026");
  store.Goto(3);
  EXPECT_EQ(store.ReadNumber("tc"), 8858);
  EXPECT_EQ(Trimmed(store.Read("pu")), "ELSEVIER");
  EXPECT_EQ(Trimmed(store.Read("so")), "JOURNAL OF INFORMETRICS");

  // Authors: 25 rows, each group numbered from 1.
  store.Use("au");
  ASSERT_EQ(store.RecCount(), 25);
  struct Row {
    int record;
    const char* nr;
    const char* au;
    int aunr;
  };
  for (const Row& row : {Row{1, "n1", "Toh, ML", 1}, Row{2, "n2", "B\xC3\xBCy\xC3\xBCkkidik, S", 1},
                         Row{3, "n3", "Aria, M", 1}, Row{4, "n3", "Cuccurullo, C", 2},
                         Row{25, "n8", "Pereira, AA", 8}}) {
    store.Goto(row.record);
    EXPECT_EQ(Trimmed(store.Read("nr")), row.nr) << row.record;
    EXPECT_EQ(Trimmed(store.Read("au")), row.au) << row.record;
    EXPECT_EQ(store.ReadNumber("aunr"), row.aunr) << row.record;
  }
  store.Use("em");
  store.Goto(3);
  EXPECT_EQ(Trimmed(store.Read("au")), "aria@unina.it; corrado.cuccurullo@unicampania.it");
  store.FullReset();
}

TEST(ImportTest, AnswerNAtTheMissingInputPromptDoesNothing) {
  TempDir dir;
  ScriptedConsole console("\rN");
  Store store(console, dir.path());
  EXPECT_FALSE(Import(store));
  EXPECT_EQ(console.positioned,
            (std::vector<std::string>{"10,10: There is no file data.txt", "11,10: Retry? (Y/N) "}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ImportTest, PromptEndsWhenPipedKeysRunOut) {
  TempDir dir;
  ScriptedConsole console("\rY");  // the intro key, then one "Y"; then no more keys
  Store store(console, dir.path());
  EXPECT_FALSE(Import(store));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A console on which data.txt appears after the second answer.
class RetryConsole : public ScriptedConsole {
 public:
  RetryConsole(std::filesystem::path data) : ScriptedConsole(" "), data_(std::move(data)) {}
  void Form(std::vector<Field>& fields) override {
    field_values += fields.at(0).value;
    EXPECT_EQ(fields[0].row, 11);
    EXPECT_EQ(fields[0].col, 25);
    if (field_values.size() == 1) fields[0].value = 'Y';
    if (field_values.size() == 2) WriteFile(data_, "PT J\r\nTI Late\r\nEF\r\n");
  }
  std::string field_values;

 private:
  std::filesystem::path data_;
};

TEST(ImportTest, RetryShowsThePromptAgainWithTheLastAnswer) {
  TempDir dir;
  RetryConsole console(dir / "data.txt");
  Store store(console, dir.path());
  ASSERT_TRUE(Import(store));
  EXPECT_EQ(console.field_values, " Y");
  store.Use("core");
  EXPECT_EQ(store.RecCount(), 1);
  EXPECT_EQ(Trimmed(store.Read("ti")), "Late");
  store.FullReset();
}

TEST(ImportTest, LargeInputIsNormalisedAcrossReadBlocks) {
  TempDir dir;
  std::mt19937 random(3);
  std::string input;
  input.reserve(9 << 20);
  while (input.size() < (9u << 20) + 37) {
    input += random() % 7 == 0 ? "TI " : "   ";
    input.append(random() % 300, static_cast<char>('a' + random() % 26));
    input += random() % 5 == 0 ? "\n" : "\r\n";
  }
  WriteFile(dir / "data.txt", input);
  ScriptedConsole console;
  Store store(console, dir.path());
  NormaliseInput(store);
  EXPECT_TRUE(ReadFile(dir / "data2.txt") == NormaliseBytes(input));
}

TEST(ImportTest, UnreadableInputShowsOpenError) {
  TempDir dir;
  std::filesystem::create_directory(dir / "data.txt");
  ScriptedConsole console("x");
  console.alert_answers = {"Default"};
  Store store(console, dir.path());
  ASSERT_TRUE(Import(store));
  ASSERT_FALSE(console.alerts.empty());
  EXPECT_EQ(console.alerts[0].at(0), "Error SDF/1001  Open error: data.txt");
  EXPECT_EQ(console.alerts[0].at(1), testing::DosError(testing::kErrorIsAFolder));
  // Default goes on with what could be read: nothing.
  EXPECT_EQ(ReadFile(dir / "data2.txt"), std::string(100, ' ') + "|||\r\n");
  store.Use("core");
  EXPECT_EQ(store.RecCount(), 0);
  store.FullReset();
}

TEST(ImportTest, QuitAtAFailureNamesTheActiveOperations) {
  TempDir dir;
  std::filesystem::create_directory(dir / "data.txt");
  ScriptedConsole console("x");
  console.alert_answers = {"Quit"};
  Store store(console, dir.path());
  try {
    Import(store);
    FAIL() << "Quit must end the run";
  } catch (const QuitRun& quit) {
    const std::string& text = quit.error_text();
    EXPECT_EQ(text.rfind("\r\nError SDF/1001  Open error: data.txt " +
                             testing::DosError(testing::kErrorIsAFolder),
                         0),
              0u)
        << text;
    size_t inner = text.find("Called from NORMALISE(");
    size_t outer = text.find("Called from IMPORT(");
    EXPECT_NE(inner, std::string::npos) << text;
    EXPECT_NE(outer, std::string::npos) << text;
    EXPECT_LT(inner, outer);
  }
}

TEST(ImportTest, OutputThatCannotBeCreatedShowsCreateError) {
  TempDir dir;
  WriteFile(dir / "data.txt", "PT J\r\nEF\r\n");
  std::filesystem::create_directory(dir / "data2.txt");
  WriteFile(dir.path() / "data2.txt" / "keep", "x");  // so that erasing it fails too
  ScriptedConsole console;
  console.alert_answers = {"Default"};
  Store store(console, dir.path());
  NormaliseInput(store);
  ASSERT_EQ(console.alerts.size(), 1u);
  EXPECT_EQ(console.alerts[0].at(0), "Error SDF/1004  Create error: data2.txt");
  EXPECT_EQ(console.alerts[0].at(1), testing::DosError(testing::kErrorIsAFolder));
}

// Inputs of any bytes and shapes go through without failing; the documents
// counted are those that begin with a "PT " line.
TEST(ImportTest, AnyInputGoesThrough) {
  std::string all_bytes;
  for (int round = 0; round < 40; ++round) {
    for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<char>((b * 7 + round) & 0xFF));
  }
  struct Case {
    const char* name;
    std::string input;
    int documents;  // -1: not counted
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"only a UTF-8 byte-order mark", "\xEF\xBB\xBF", 0},
      {"only FF FE", "\xFF\xFE", 0},
      {"no PT line", "FN x\r\nAU Smith\r\nER\r\n", 0},
      {"CR-only line ends make one line", "FN x\rPT J\rAU X\rER\r", 0},
      {"LF line ends", "FN x\nPT J\nAU X\nTI A\n   B\nPT J\nEF\n", 2},
      {"NUL and 0x1A inside lines",
       std::string("PT J\r\nTI a\0b\x1A"
                   "c\r\nAB x\x1Ay\r\nEF\r\n",
                   28),
       1},
      {"a line of a megabyte",
       "PT J\r\nTI " + std::string(1 << 20, 't') + "\r\nAU " + std::string(1 << 19, 'a') + "\r\nEF",
       1},
      {"every byte value", all_bytes, -1},
      {"every byte value after a document", "PT J\r\n" + all_bytes, -1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / "data.txt", c.input);
    ScriptedConsole console;
    console.alert_answers = {"Default", "Default", "Default"};
    Store store(console, dir.path());
    ASSERT_TRUE(Import(store)) << c.name;
    EXPECT_TRUE(console.alerts.empty()) << c.name;
    store.Use("core");
    if (c.documents >= 0) {
      EXPECT_EQ(store.RecCount(), c.documents) << c.name;
    }
    store.FullReset();
  }
}

#if !defined(_WIN32)  // file size limits are a POSIX matter
// Normalises under a file size limit of 1000 bytes, as on a full disk, and
// tells whether the write failure was reported with the OS error.
bool WriteFailureIsReported(const std::filesystem::path& dir) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{1000, 1000};
  setrlimit(RLIMIT_FSIZE, &limit);
  ScriptedConsole console;
  console.alert_answers = {"Default"};
  Store store(console, dir);
  NormaliseInput(store);
  return console.alerts.size() == 1 &&
         console.alerts[0].at(0) == "Error SDF/1011  Write error: data2.txt" &&
         console.alerts[0].at(1) == "(DOS Error 27)";
}

TEST(ImportTest, FailedWriteShowsWriteError) {
  TempDir dir;
  WriteFile(dir / "data.txt", std::string(5000, 'x'));
  // A forked child would lack the write-behind thread that an earlier test
  // in this process started, and wait for it forever.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(WriteFailureIsReported(dir.path()) ? 0 : 1), ::testing::ExitedWithCode(0),
              "");
}
#endif

// What an import leaves: the screen, the alerts, how it ended and every file
// of the folder but data.txt (tables with their dates masked).
struct ImportOutcome {
  std::string transcript;
  std::vector<std::vector<std::string>> alerts;
  std::string quit;
  std::map<std::string, std::string> files;
  int64_t records = 0;

  bool operator==(const ImportOutcome&) const = default;
};

ImportOutcome ImportWith(const std::string& input, ImportSteps steps,
                         std::deque<std::string> answers = {},
                         const std::function<void(const std::filesystem::path&)>& prepare = {}) {
  TempDir dir;
  WriteFile(dir / "data.txt", input);
  if (prepare) prepare(dir.path());
  ImportOutcome outcome;
  {
    ScriptedConsole console("x");
    console.alert_answers = std::move(answers);
    Store store(console, dir.path());
    ImportCounts counts;
    try {
      Import(store, {}, &counts, {}, steps);
    } catch (const QuitRun& quit) {
      outcome.quit = quit.error_text() + store.CloseAfterQuit();
    }
    outcome.transcript = console.transcript;
    outcome.alerts = console.alerts;
    outcome.records = counts.records;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name == "data.txt") continue;
    outcome.files[name] =
        entry.path().extension() == ".dbf" ? ReadDbfMasked(entry.path()) : ReadFile(entry.path());
  }
  return outcome;
}

// data2.txt loaded while it is written leaves what the steps in turn leave:
// on real exports, across the blocks of a large one, and at the edges of the
// last block (an end-of-file mark, a CR with no LF, nothing at all).
TEST(ImportTest, LoadWhileNormalisingIsTheLoadAfterIt) {
  const std::string kthwos = ReadFile(SourcePath("tests/data/kthwos-1.txt"));
  std::string large;  // about 10 MB, so that data2.txt comes in several blocks
  while (large.size() < 10'000'000) large += kthwos;
  const std::vector<std::string> inputs = {
      kthwos,
      ReadFile(SourcePath("tests/data/remnev-1.txt")),
      large,
      "PT J\r\nAU Smith, J\r\nER\r\n\x1A",
      "PT J\r\nAU Smith, J\r\nER\r\n\x1A\x1A",
      "PT J\r\nTI A title\r",
      "",
  };
  for (const std::string& input : inputs) {
    const ImportOutcome in_turn = ImportWith(input, ImportSteps::kInTurn);
    EXPECT_FALSE(in_turn.files.empty());
    EXPECT_TRUE(ImportWith(input, ImportSteps::kOverlapped) == in_turn) << input.substr(0, 40);
  }
}

// A table GENERATE cannot create: its alert shows before the load's
// message, whichever way data2.txt is loaded.
TEST(ImportTest, AlertWhileNormalisingShowsAsInTurn) {
  const std::string input = ReadFile(SourcePath("tests/data/remnev-1.txt"));
  auto unwritable_cs = [](const std::filesystem::path& dir) {
    std::filesystem::create_directory(dir / "cs.dbf");
    WriteFile(dir / "cs.dbf" / "keep", "x");
  };
  const std::deque<std::string> answers = {"Default", "Default", "Default"};
  const ImportOutcome in_turn = ImportWith(input, ImportSteps::kInTurn, answers, unwritable_cs);
  ASSERT_FALSE(in_turn.alerts.empty());
  EXPECT_NE(in_turn.alerts[0].at(0).find("cs.dbf"), std::string::npos) << in_turn.alerts[0].at(0);
  EXPECT_TRUE(ImportWith(input, ImportSteps::kOverlapped, answers, unwritable_cs) == in_turn);
}

#if !defined(_WIN32)  // file size limits are a POSIX matter
// Under a file size limit that data2.txt passes, the normaliser ahead fails
// and its reader gives up: the steps run again in turn, with their alerts,
// answers and files as ever.
bool FailedNormaliserLeavesTheStepsInTurn() {
  std::signal(SIGXFSZ, SIG_IGN);
  const std::string kthwos = ReadFile(SourcePath("tests/data/kthwos-1.txt"));
  std::string input;
  while (input.size() < 9'000'000) input += kthwos;
  rlimit limit{6'000'000, 6'000'000};
  setrlimit(RLIMIT_FSIZE, &limit);
  const std::deque<std::string> answers = {"Default", "Default", "Default", "Default"};
  const ImportOutcome in_turn = ImportWith(input, ImportSteps::kInTurn, answers);
  const ImportOutcome overlapped = ImportWith(input, ImportSteps::kOverlapped, answers);
  return !in_turn.alerts.empty() &&
         in_turn.alerts[0].at(0) == "Error SDF/1011  Write error: data2.txt" &&
         overlapped == in_turn;
}

TEST(ImportTest, FailedNormaliserAheadLeavesTheStepsInTurn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(FailedNormaliserLeavesTheStepsInTurn() ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}
#endif

// More than 9,999 lines in one author group: the position no longer fits
// aunr, and the store's data width alert is shown.
TEST(ImportTest, AuthorPositionTooWideRaisesDataWidthAlert) {
  TempDir dir;
  std::string input = "PT J\r\nAU A0\r\n";
  for (int i = 1; i < 10000; ++i) input += "   A" + std::to_string(i) + "\r\n";
  input += "EF\r\n";
  WriteFile(dir / "data.txt", input);
  ScriptedConsole console("x");
  console.alert_answers = {"Default"};
  Store store(console, dir.path());
  ASSERT_TRUE(Import(store));
  ASSERT_EQ(console.alerts.size(), 1u);
  EXPECT_EQ(console.alerts[0].at(0), "Error DBFNTX/1021  Data width error: AUNR");
  store.Use("au");
  ASSERT_EQ(store.RecCount(), 10000);
  store.Goto(10000);
  EXPECT_EQ(store.Read("aunr"), "****");
  EXPECT_EQ(Trimmed(store.Read("au")), "A9999");
  store.FullReset();
}

}  // namespace
}  // namespace wosnet
