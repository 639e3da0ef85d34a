// MAIN: the dialogue driven by scripted keys, the bytes of temp.mem, the
// missing-input path, a skipped import without tables, and whole runs on a
// real export.

#include "run/driver.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadFile;
using testing::ScriptedConsole;
using testing::SourcePath;
using testing::TempDir;

const char kBanner[] =
    "\r\n"
    "\r\n   Analysis of co-authorship networks at the level of authors, "
    "\r\n   institutional or international relations for sets of "
    "\r\n   documents from Web-of-Science in the plain text format (tagged). "
    "\r\n   The input file has to be named \"data.txt\". "
    "\r\n   This version is limited to input files not larger than 2 GByte."
    "\r\n"
    "\r\n   The output files are called \"mtrx.net\" for whole-number counting"
    "\r\n   and \"fmtrx.net\" for fractional counting."
    "\r\n";

const char kPrompts[] =
    "Do you wish to skip the database management? (Y/N) "
    "(A)uthor, (I)nstitutional or (C)ountry level?      "
    "Normalization using 1/ (n-1) (Eq. 1) or            "
    "1/(n^2) (Eq. 2) or 2/(n * (n-1)) (Eq. 3; default)  ";

std::vector<std::string> Files(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

struct DialogueCase {
  std::string keys;
  char vyes;
  char vinst;
  int veq;
};

TEST(DialogueTest, KeysGiveOptions) {
  const DialogueCase cases[] = {
      // A typed character moves on: no Enter is needed.
      {"na1", 'n', 'A', 1},
      // Esc at once, or no keys at all, keeps the defaults.
      {"\x1b", 'N', 'I', 3},
      {"", 'N', 'I', 3},
      // Esc in the second field keeps what the first one got.
      {"Y\x1b", 'Y', 'I', 3},
      {" \r\r", ' ', 'I', 3},
      {"\r\r2", 'N', 'I', 2},
      // Level letters are upper-cased; any other character stays as typed.
      {"Ni3", 'N', 'I', 3},
      {"Nc3", 'N', 'C', 3},
      {"Nx\r", 'N', 'X', 3},
      {"N \r", 'N', ' ', 3},
      {"N7\r", 'N', '7', 3},
      // The equation takes 1, 2 or 3 only: another digit is refused and the
      // field keeps its value; the form stays on it for the next key.
      {"NC5", 'N', 'C', 3},
      {"NC52", 'N', 'C', 2},
      {"NC0\r", 'N', 'C', 3},
      {"NC94\x1b", 'N', 'C', 3},
      {"NC8061", 'N', 'C', 1},
  };
  for (const DialogueCase& c : cases) {
    ScriptedConsole console(c.keys);
    const RunOptions options = AskOptions(console);
    EXPECT_EQ(options.vyes, c.vyes) << "keys '" << c.keys << "'";
    EXPECT_EQ(options.vinst, c.vinst) << "keys '" << c.keys << "'";
    EXPECT_EQ(options.veq, c.veq) << "keys '" << c.keys << "'";
  }
}

TEST(DialogueTest, FormLayout) {
  ScriptedConsole console("\x1b");
  AskOptions(console);
  const std::vector<std::string> expected = {
      "14,1:Do you wish to skip the database management? (Y/N) ",
      "15,1:(A)uthor, (I)nstitutional or (C)ountry level?      ",
      "18,1:Normalization using 1/ (n-1) (Eq. 1) or            ",
      "19,1:1/(n^2) (Eq. 2) or 2/(n * (n-1)) (Eq. 3; default)  ",
  };
  EXPECT_EQ(console.positioned, expected);
  for (const std::string& line : expected) EXPECT_EQ(line.size(), 5 + 51u);
}

// Hand-built temp.mem: three 32-byte headers with their values, then 0x1A.
std::string ExpectedOptionsFile(char vinst, char vyes, double veq) {
  std::string bytes;
  std::string header(32, '\0');
  header.replace(0, 3, "VEQ");
  header[11] = '\xCE';
  header[16] = 10;  // display width of an integer
  header[17] = 0;
  bytes += header;
  unsigned char value[8];
  std::memcpy(value, &veq, 8);  // the test machine is little-endian
  bytes.append(reinterpret_cast<char*>(value), 8);
  for (auto [name, text] : {std::pair{"VINST", vinst}, std::pair{"VYES", vyes}}) {
    std::string text_header(32, '\0');
    text_header.replace(0, std::strlen(name), name);
    text_header[11] = '\xC3';
    text_header[16] = 2;
    bytes += text_header;
    bytes += text;
    bytes += '\0';
  }
  bytes += '\x1A';
  return bytes;
}

TEST(OptionsFileTest, BytesAndRoundTrip) {
  const RunOptions options{'n', 'A', 1};
  const std::string expected = ExpectedOptionsFile('A', 'n', 1.0);
  ASSERT_EQ(expected.size(), kOptionsFileSize);
  EXPECT_EQ(OptionsFileBytes(options), expected);
  EXPECT_EQ(OptionsFileBytes(RunOptions{}), ExpectedOptionsFile('I', 'N', 3.0));

  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  SaveOptions(store, options);
  EXPECT_EQ(ReadFile(dir.path() / "temp.mem"), expected);

  RunOptions restored{'Y', 'C', 2};
  RestoreOptions(store, restored);
  EXPECT_EQ(restored.vyes, 'n');
  EXPECT_EQ(restored.vinst, 'A');
  EXPECT_EQ(restored.veq, 1);
}

TEST(OptionsFileTest, RestoreLeavesUnsavedOptionsAlone) {
  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  // Only VINST saved (its record cut out of a full file), then a missing file.
  const std::string full = OptionsFileBytes(RunOptions{'N', 'A', 2});
  testing::WriteFile(dir.path() / "temp.mem", full.substr(40, 34) + "\x1A");
  RunOptions options{'Y', 'C', 3};
  RestoreOptions(store, options);
  EXPECT_EQ(options.vyes, 'Y');
  EXPECT_EQ(options.vinst, 'A');
  EXPECT_EQ(options.veq, 3);

  std::filesystem::remove(dir.path() / "temp.mem");
  RestoreOptions(store, options);
  EXPECT_EQ(options.vinst, 'A');
}

TEST(OptionsFileTest, CreateFailureShowsTheAlert) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "temp.mem");  // cannot be created as a file
  ScriptedConsole console;
  Store store(console, dir.path());

  console.alert_answers = {"Retry", "Default"};
  SaveOptions(store, RunOptions{});
  ASSERT_EQ(console.alerts.size(), 2u);
  EXPECT_EQ(console.alerts[0].at(0), "Error BASE/2006  Create error: temp.mem");
  EXPECT_EQ(console.alerts[0].at(1).rfind("(DOS Error ", 0), 0u);

  try {
    SaveOptions(store, RunOptions{});
    FAIL() << "Quit must end the run";
  } catch (const QuitRun& quit) {
    EXPECT_EQ(quit.error_text().rfind("\r\nError BASE/2006  Create error: temp.mem (DOS Error ", 0),
              0u);
  }
}

#if !defined(_WIN32)  // file size limits are a POSIX matter
// A temp.mem that cannot be written whole (here: files limited to 40 bytes,
// a write past that failing with EFBIG, 27) is reported as not created.
TEST(OptionsFileTest, WriteFailureShowsTheCreateAlert) {
  // The child runs afresh: the write-behind thread of earlier tests does not
  // survive a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  auto alerts = [&]() {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{40, 40};
    setrlimit(RLIMIT_FSIZE, &limit);
    ScriptedConsole console;
    Store store(console, dir.path());
    console.alert_answers = {"Default"};
    SaveOptions(store, RunOptions{});
    return console.alerts;
  };
  EXPECT_EXIT(
      {
        const auto shown = alerts();
        std::_Exit(shown.size() == 1 && shown[0].size() == 2 &&
                           shown[0][0] == "Error BASE/2006  Create error: temp.mem" &&
                           shown[0][1] == "(DOS Error 27)"
                       ? 0
                       : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

TEST(RunProgramTest, MissingInputShowsMessageAndWritesNothing) {
  TempDir dir;
  ScriptedConsole console("n\r\rq");
  Store store(console, dir.path());
  EXPECT_EQ(RunProgram(store), 2);  // a script can tell that nothing was done
  EXPECT_EQ(console.transcript, std::string("<clear>") + kBanner + kPrompts + "<clear>" +
                                    " There is no file data.txt.                 " +
                                    "\r\nPress any key to continue...q");
  EXPECT_EQ(console.positioned.back(), "10,10: There is no file data.txt.                 ");
  EXPECT_TRUE(Files(dir.path()).empty());
}

TEST(RunProgramTest, SkippedImportWithoutTablesQuitsAtTheOpen) {
  for (const char* keys : {"YC3", "y", " \x1b", "xA1"}) {
    TempDir dir;
    ScriptedConsole console(keys);
    Store store(console, dir.path());
    try {
      RunProgram(store);
      FAIL() << "keys '" << keys << "': the network step must find no table";
    } catch (const QuitRun& quit) {
      // The unit list opens the address table first, at every level.
      EXPECT_NE(quit.error_text().find("Error DBFNTX/1001  Open error: cs.dbf (DOS Error 2)"),
                std::string::npos)
          << quit.error_text();
      EXPECT_NE(quit.error_text().find("Called from MAIN("), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "temp.mem")) << keys;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data2.txt")) << keys;
  }
}

struct FullRunCase {
  std::string keys;
  RunOptions saved;
  std::string fractional_file;
};

TEST(RunProgramTest, WholeRunsOnARealExport) {
  const FullRunCase cases[] = {
      {"NC3", {'N', 'C', 3}, "fmtrx3.net"},
      {"na1", {'n', 'A', 1}, "fmtrx1.net"},
      {"\x1b", {'N', 'I', 3}, "fmtrx3.net"},
  };
  for (const FullRunCase& c : cases) {
    TempDir dir;
    std::filesystem::copy_file(SourcePath("tests/data/bibliometrix-1.txt"),
                               dir.path() / "data.txt");
    ScriptedConsole console(c.keys);
    Store store(console, dir.path());
    EXPECT_EQ(RunProgram(store), 0) << c.keys;
    EXPECT_EQ(ReadFile(dir.path() / "temp.mem"), OptionsFileBytes(c.saved)) << c.keys;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "mtrx.net")) << c.keys;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / c.fractional_file)) << c.keys;
    EXPECT_TRUE(console.alerts.empty()) << c.keys;
    // The closing screen, and the network text scrolling with echo on again.
    const std::string operating =
        "<clear>\r\n\r\n      The computer is operating on the files.\r\n";
    const size_t at = console.transcript.rfind(operating);
    ASSERT_NE(at, std::string::npos) << c.keys;
    EXPECT_NE(console.transcript.find("*Vertices", at), std::string::npos) << c.keys;

    // The same options again with the import skipped rebuild the same network.
    const std::string mtrx = ReadFile(dir.path() / "mtrx.net");
    std::filesystem::remove(dir.path() / "mtrx.net");
    std::string skip_keys = "Y" + c.keys.substr(std::min<size_t>(1, c.keys.size()));
    if (c.keys == "\x1b") skip_keys = "Y\x1b";
    ScriptedConsole again(skip_keys);
    Store store_again(again, dir.path());
    EXPECT_EQ(RunProgram(store_again), 0) << skip_keys;
    EXPECT_EQ(ReadFile(dir.path() / "mtrx.net"), mtrx) << skip_keys;
  }
}

}  // namespace
}  // namespace wosnet
