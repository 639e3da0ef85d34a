// The built program run as a process with piped keys: the missing-input
// path, a whole run on a real export, and a Quit at the error alert.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "run_binary.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadFile;
using testing::TempDir;

using testing::Outcome;

// Runs the program in `dir` with `keys` on stdin (a pipe) and stdout/stderr
// in files outside `dir`.
Outcome RunProgramIn(const std::filesystem::path& dir, const std::string& keys) {
  // The empty string passes no command-line options, so the program asks its questions and takes
  // the answers from `keys`.
  return testing::RunBinary(dir, "", keys);
}

TEST(ProgramTest, MissingInputEndsWithStatusTwoAndWritesNothing) {
  TempDir dir;
  // One key for each prompt, in order: N does not skip the database management, C picks the
  // country level, 3 picks Eq. 3.
  const Outcome outcome = RunProgramIn(dir.path(), "NC3");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "");
  // This also covers the lock file and temp.mem, neither of which may be left behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // The plain log of a run whose stdout is not a terminal.
  EXPECT_EQ(outcome.out,
            "\n"
            "\n   Analysis of co-authorship networks at the level of authors, "
            "\n   institutional or international relations for sets of "
            "\n   documents from Web-of-Science in the plain text format (tagged). "
            "\n   The input file has to be named \"data.txt\". "
            "\n   This version is limited to input files not larger than 2 GByte."
            "\n"
            "\n   The output files are called \"mtrx.net\" for whole-number counting"
            "\n   and \"fmtrx.net\" for fractional counting."
            "\n Do you wish to skip the database management? (Y/N)  N"
            "\n (A)uthor, (I)nstitutional or (C)ountry level?       C"
            "\n Normalization using 1/ (n-1) (Eq. 1) or"
            "\n 1/(n^2) (Eq. 2) or 2/(n * (n-1)) (Eq. 3; default)   3"
            "\n           There is no file data.txt."
            "\nPress any key to continue...\n");
}

TEST(ProgramTest, WholeRunOnARealExport) {
  TempDir dir;
  // A run without arguments looks for its input as data.txt, so the export is copied under that
  // name.
  std::filesystem::copy_file(testing::SourcePath("tests/data/bibliometrix-1.txt"),
                             dir.path() / "data.txt");
  const Outcome outcome = RunProgramIn(dir.path(), "NC3");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  // The digit in fmtrx3.net is the equation key: "3" gives fmtrx3.net, where "1" would give
  // fmtrx1.net. Only the files' presence is checked here, not their contents.
  for (const char* name : {"temp.mem", "core.dbf", "cs.dbf", "mtrx.net", "fmtrx3.net"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.path() / name)) << name;
  }
  EXPECT_NE(outcome.out.find("The computer is operating on the files."), std::string::npos);
  EXPECT_EQ(outcome.out.find('\x1b'), std::string::npos) << "no ANSI codes in a log";
}

TEST(ProgramTest, QuitAtTheAlertEndsWithStatusOne) {
  TempDir dir;
  // Y skips the import, and the new folder holds no cs.dbf from an earlier run, so opening it
  // fails. The three prompts use up the keys, which leaves none for the alert.
  const Outcome outcome = RunProgramIn(dir.path(), "YC3");
  EXPECT_EQ(outcome.status, 1);
  // With a start position of 0, rfind can match only at the beginning, so 0 means that the error
  // stream starts with this text.
  EXPECT_EQ(outcome.err.rfind("\r\nError DBFNTX/1001  Open error: cs.dbf (DOS Error 2)", 0), 0u)
      << outcome.err;
  EXPECT_NE(outcome.err.find("\r\ncs.dbf: No such file or directory\r\nCalled from "),
            std::string::npos)
      << outcome.err;
  // The text after the parenthesis is left open; the next check pins only how the stream ends.
  EXPECT_NE(outcome.err.find("\r\nCalled from MAIN("), std::string::npos);
  EXPECT_TRUE(outcome.err.ends_with(")  \r\n")) << outcome.err;
  EXPECT_NE(outcome.out.find("[Q]uit  [R]etry  [D]efault Quit"), std::string::npos) << outcome.out;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "temp.mem"));
}

}  // namespace
}  // namespace wosnet
