// The built program against hostile inputs, file-system faults and an
// interrupted run: every failure ends with its error alert and status 1,
// never with a silent success, and a run after an interrupted one starts
// from nothing.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "run/driver.h"
#include "run_binary.h"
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

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program in `dir` with `keys` piped on stdin; with a file size
// limit (bytes, 0 for none) the child ignores SIGXFSZ so that a write past the
// limit fails with EFBIG, as on a full disk.
Outcome RunBinary(const std::filesystem::path& dir, const std::string& keys,
                  rlim_t file_size_limit = 0, std::vector<std::string> arguments = {}) {
  TempDir logs;
  WriteFile(logs / "keys", keys);
  const std::string keys_path = logs / "keys";
  const std::string out_path = logs / "out";
  const std::string err_path = logs / "err";
  const pid_t child = fork();
  if (child == 0) {
    alarm(600);  // a run that hangs ends as a failure, not as a stuck test
    signal(SIGXFSZ, SIG_IGN);
    if (file_size_limit != 0) {
      rlimit limit{file_size_limit, file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    const int in = open(keys_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv = {const_cast<char*>(WOSNET_BINARY)};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(WOSNET_BINARY, argv.data());
    _exit(127);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = ReadFile(out_path);
  outcome.err = ReadFile(err_path);
  return outcome;
}

// The record count in a DBF header.
uint32_t RecordCount(const std::filesystem::path& dbf) {
  const std::string bytes = ReadFile(dbf);
  if (bytes.size() < 8) return 0;
  uint32_t count = 0;
  for (int i = 7; i >= 4; --i) count = count * 256 + static_cast<unsigned char>(bytes[i]);
  return count;
}

size_t LongestLine(const std::string& text) {
  size_t longest = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find("\r\n", start);
    longest = std::max(longest, (end == std::string::npos ? text.size() : end) - start);
    if (end == std::string::npos) return longest;
    start = end + 2;
  }
}

// `input` with `insert` placed behind the tag of every tagged line.
std::string EveryField(const std::string& input, const std::string& insert) {
  std::string out;
  size_t start = 0;
  while (start < input.size()) {
    size_t end = input.find('\n', start);
    end = end == std::string::npos ? input.size() : end + 1;
    std::string line = input.substr(start, end - start);
    if (line.size() > 3 && line[2] == ' ' && line[0] != ' ') line.insert(3, insert);
    out += line;
    start = end;
  }
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Hostile inputs run to a normal end: no alert, status 0, the documents
// counted are those that begin with a "PT " line, and the network files are
// written.
TEST(RobustnessTest, HostileInputsEndNormally) {
  const std::string izsle = ReadFile(SourcePath("tests/data/izsle-1.txt"));
  std::string only_pt;
  for (int i = 0; i < 500; ++i) only_pt += "PT J\r\n";
  struct Case {
    const char* name;
    std::string input;
    uint32_t documents;
    const char* keys;
  };
  const Case cases[] = {
      {"a 50 MB line without a line end", "PT J\r\nTI " + std::string(50 << 20, 't'), 1, "NA3"},
      // Lines ended by CR alone (an old Mac editor) are read as lines.
      {"only CR line ends", "PT J\rAU Smith, J\r   Doe, K\rC1 Univ A, Paris, France.\rER\rEF\r", 1,
       "NC3"},
      {"NUL and 0x1A in every field", EveryField(izsle, std::string("\0\x1A", 2)), 10, "NA3"},
      {"NUL and 0x1A in every field, country level", EveryField(izsle, std::string("\x1A\0", 2)),
       10, "NC1"},
      {"tags in lower case", Lower(izsle), 0, "NI2"},
      {"only PT lines", only_pt, 500, "NA3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "data.txt", c.input);
    const Outcome outcome = RunBinary(dir.path(), c.keys);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out.find("Error "), std::string::npos);
    EXPECT_EQ(RecordCount(dir.path() / "core.dbf"), c.documents);
    EXPECT_LE(LongestLine(ReadFile(dir.path() / "data2.txt")), 202u);
    const std::string fractional = std::string("fmtrx") + c.keys[2] + ".net";
    for (const std::string& name : {std::string("mtrx.net"), fractional}) {
      EXPECT_EQ(ReadFile(dir.path() / name).rfind("*Vertices", 0), 0u) << name;
    }
  }
}

// A document with 12,000 authors: positions past 9,999 do not fit `aunr`.
std::string ManyAuthors() {
  std::string input = "PT J\r\nAU A0\r\n";
  for (int i = 1; i < 12000; ++i) input += "   A" + std::to_string(i) + "\r\n";
  input += "C1 Univ X, Paris, France.\r\nER\r\nPT J\r\nAU A1\r\n   B\r\nER\r\nEF\r\n";
  return input;
}

TEST(RobustnessTest, TooManyAuthorsQuitsWithPipedKeys) {
  TempDir dir;
  WriteFile(dir / "data.txt", ManyAuthors());
  const Outcome outcome = RunBinary(dir.path(), "NA3");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err.rfind("\r\nError DBFNTX/1021  Data width error: AUNR\r\nCalled from ", 0),
            0u)
      << outcome.err;
  EXPECT_NE(outcome.out.find("[Q]uit  [D]efault Quit"), std::string::npos) << outcome.out;
}

// The Quit comes in the text pass while the reference pass runs ahead over
// the document's 20,000 references: cr.dbf is left empty, as the table step
// made it.
TEST(RobustnessTest, QuitBeforeTheReferenceStepLeavesTheReferenceTableEmpty) {
  TempDir dir;
  std::string input = ManyAuthors();
  std::string references = "CR R0 A, 2001, J X, V1, P1\r\n";
  for (int i = 1; i < 20000; ++i) references += "   R" + std::to_string(i) + " A, 2001, J X\r\n";
  input.insert(input.find("C1 "), references);
  WriteFile(dir / "data.txt", input);
  const Outcome outcome = RunBinary(dir.path(), "NA3");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err.rfind("\r\nError DBFNTX/1021  Data width error: AUNR\r\n", 0), 0u)
      << outcome.err;
  const std::string table = ReadFile(dir.path() / "cr.dbf");
  ASSERT_GE(table.size(), 32u);
  const size_t header =
      static_cast<unsigned char>(table[8]) + 256 * static_cast<unsigned char>(table[9]);
  EXPECT_EQ(RecordCount(dir.path() / "cr.dbf"), 0u);
  EXPECT_EQ(table.size(), header + 1);
  EXPECT_EQ(table.back(), '\x1a');
}

TEST(RobustnessTest, TooManyAuthorsGoesOnAfterDefault) {
  TempDir dir;
  WriteFile(dir / "data.txt", ManyAuthors());
  // Country level: at author level the 72 million pairs of the one document
  // would be counted.
  ScriptedConsole console("NC3");
  console.alert_answers.assign(20000, "Default");
  Store store(console, dir.path());
  EXPECT_EQ(RunProgram(store), 0);
  // One alert for the column, not one for each author past 9,999.
  ASSERT_EQ(console.alerts.size(), 1u);
  EXPECT_EQ(console.alerts[0].at(0), "Error DBFNTX/1021  Data width error: AUNR");
  EXPECT_EQ(RecordCount(dir.path() / "au.dbf"), 12002u);
  EXPECT_EQ(ReadFile(dir.path() / "mtrx.net"), "*Vertices   1\r\n1 \"France\"\r\n*Edges\r\n");
}

// --- file-system faults -------------------------------------------------------

// A write past the file size limit (as on a full disk) shows the write error
// with the table's name when the table closes; the piped run quits with 1.
TEST(RobustnessTest, FailedTableWriteQuitsWithWriteError) {
  TempDir dir;
  std::filesystem::copy_file(SourcePath("tests/data/bibliometrix-1.txt"), dir.path() / "data.txt");
  const Outcome outcome = RunBinary(dir.path(), "NC3", 60000);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err.rfind("\r\nError DBFNTX/1011  Write error: data.dbf (DOS Error 27)", 0), 0u)
      << outcome.err;
  EXPECT_NE(outcome.out.find("[Q]uit  [D]efault Quit"), std::string::npos) << outcome.out;
}

// A small tmpfs of its own under a temporary folder; only root can mount one,
// so tests that need it skip otherwise.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& options) {
    std::filesystem::create_directory(dir_ / "disk");
    mounted_ = mount("tmpfs", path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  std::filesystem::path path() const { return dir_.path() / "disk"; }
  bool MakeReadOnly() {
    return mount(nullptr, path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

TEST(RobustnessTest, FullDiskQuitsWithWriteError) {
  SmallDisk disk("size=132k");  // data.dbf is the first file to meet the end
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  std::filesystem::copy_file(SourcePath("tests/data/bibliometrix-1.txt"), disk.path() / "data.txt");
  const Outcome outcome = RunBinary(disk.path(), "NC3");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err.rfind("\r\nError DBFNTX/1011  Write error: data.dbf (DOS Error 28)", 0), 0u)
      << outcome.err;
}

// When the disk fills while several files are open, the error stream names
// every file that failed, not only the one of the alert.
TEST(RobustnessTest, FullDiskNamesEveryFileThatFailed) {
  SmallDisk disk("size=308k");  // full while the name lists are indexed
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  std::filesystem::copy_file(SourcePath("tests/data/bibliometrix-1.txt"), disk.path() / "data.txt");
  const Outcome outcome = RunBinary(disk.path(), "NC3");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err.rfind("\r\nError DBFNTX/1006  Create error: au.ntx (DOS Error 28)", 0), 0u)
      << outcome.err;
  EXPECT_NE(outcome.err.find("\r\nError DBFNTX/1011  Write error: core.dbt (DOS Error 28)"),
            std::string::npos)
      << outcome.err;
}

// The text of a summary line that begins with `start`; empty when none does.
std::string SummaryLine(const std::string& out, const std::string& start) {
  const size_t at = out.find("\n" + start);
  if (at == std::string::npos) return {};
  return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

// Default at every alert of a disk that fills while the network files are
// written: the run ends with status 3, standard error and the summary name
// every file that failed, none of them is listed as written, and neither a
// cut network file nor an earlier run's one is left under its name.
TEST(RobustnessTest, FullDiskWithDefaultAnswersNamesEveryFailedFile) {
  SmallDisk disk("size=3300k");  // full while mtrx.net is written
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  std::filesystem::copy_file(SourcePath("tests/data/remnev-1.txt"), disk.path() / "data.txt");
  WriteFile(disk.path() / "mtrx.net", "an earlier run's network");
  const Outcome outcome =
      RunBinary(disk.path(), " " + std::string(100, 'D'), 0, {"--level", "author", "--no-map"});
  EXPECT_EQ(outcome.status, 3) << outcome.err;
  EXPECT_NE(outcome.out.find("Error TERM/2013  Write error: mtrx.net"), std::string::npos);
  const std::string intro = "wosnet: the run went on after Default; not written whole: ";
  ASSERT_EQ(outcome.err.rfind(intro, 0), 0u) << outcome.err;
  const std::string failed =
      outcome.err.substr(intro.size(), outcome.err.size() - intro.size() - 1);
  EXPECT_NE(failed.find("mtrx.net (Write error)"), std::string::npos) << failed;
  EXPECT_NE(failed.find("fmtrx3.net (Write error)"), std::string::npos) << failed;
  EXPECT_EQ(SummaryLine(outcome.out, "Warning: not written whole"),
            "Warning: not written whole (the run went on after Default): " + failed);
  // No failed file among those written, no network line naming mtrx.net.
  const std::string tables = outcome.out.substr(outcome.out.find("Tables written (rows):"));
  for (size_t start = 0; start < failed.size();) {
    const std::string name = failed.substr(start, failed.find(' ', start) - start);
    EXPECT_EQ(tables.find("  " + name + " "), std::string::npos) << name;
    const size_t next = failed.find(", ", start);
    start = next == std::string::npos ? failed.size() : next + 2;
  }
  EXPECT_EQ(SummaryLine(outcome.out, "Network at"), "");
  for (const char* name : {"mtrx.net", "mtrx.net.tmp", "fmtrx3.net", "fmtrx3.net.tmp"}) {
    EXPECT_FALSE(std::filesystem::exists(disk.path() / name)) << name;
  }
}

TEST(RobustnessTest, ReadOnlyFolderQuitsWithCreateError) {
  SmallDisk disk("size=1m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  std::filesystem::copy_file(SourcePath("tests/data/izsle-1.txt"), disk.path() / "data.txt");
  ASSERT_TRUE(disk.MakeReadOnly());
  const Outcome outcome = RunBinary(disk.path(), "NC3");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err.rfind("\r\nError BASE/2006  Create error: temp.mem (DOS Error 30)", 0), 0u)
      << outcome.err;
}

// A folder as data.txt has nothing to read, a pipe would wait for a writer
// forever, a link to /dev/zero would fill the disk: each is refused with
// status 2 before anything is written, the tables of an earlier run kept.
TEST(RobustnessTest, DataTxtThatIsNotAFileIsRefused) {
  enum class Kind { kFolder, kPipe, kDevice };
  for (const Kind kind : {Kind::kFolder, Kind::kPipe, Kind::kDevice}) {
    SCOPED_TRACE(kind == Kind::kFolder ? "folder" : kind == Kind::kPipe ? "pipe" : "/dev/zero");
    TempDir dir;
    if (kind == Kind::kFolder) {
      std::filesystem::create_directory(dir / "data.txt");
    } else if (kind == Kind::kPipe) {
      ASSERT_EQ(mkfifo((dir / "data.txt").c_str(), 0644), 0);
    } else {
      std::filesystem::create_symlink("/dev/zero", dir / "data.txt");
    }
    WriteFile(dir / "core.dbf", "an earlier run's table");
    const Outcome outcome = RunBinary(dir.path(), "NC3");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(
        outcome.out.find(kind == Kind::kFolder ? "data.txt is a folder, not a file."
                                               : "data.txt is a pipe or a device, not a file."),
        std::string::npos)
        << outcome.out;
    EXPECT_EQ(ReadFile(dir / "core.dbf"), "an earlier run's table");
    EXPECT_FALSE(std::filesystem::exists(dir / "data2.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "temp.mem"));
  }
}

// Named on the command line as an export or as the thesaurus, a folder, a
// pipe or a device is refused the same way, on standard error; the pipe is
// never opened, so nothing waits for it.
TEST(RobustnessTest, NamedInputThatIsNotAFileIsRefused) {
  TempDir inputs;
  std::filesystem::create_directory(inputs / "folder");
  ASSERT_EQ(mkfifo((inputs / "pipe").c_str(), 0644), 0);
  const std::pair<std::string, const char*> cases[] = {
      {inputs / "folder", "a folder"},
      {inputs / "pipe", "a pipe"},
      {"/dev/zero", "a device"},
  };
  for (const auto& [path, what] : cases) {
    for (const char* option : {"", "--thesaurus "}) {
      SCOPED_TRACE(option + path);
      TempDir dir;
      WriteFile(dir / "core.dbf", "an earlier run's table");
      const testing::Outcome outcome =
          testing::RunBinary(dir.path(), "--level country " + (option + path), "");
      EXPECT_EQ(outcome.status, 2);
      EXPECT_EQ(outcome.err, "wosnet: " + path + " is " + what + ", not a file.\n");
      EXPECT_EQ(ReadFile(dir / "core.dbf"), "an earlier run's table");
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
      }
      EXPECT_EQ(names, std::vector<std::string>{"core.dbf"});
    }
  }
}

// `wosnet | head`: the reader of standard output goes away at once; the run
// still writes all its files and ends normally.
TEST(RobustnessTest, ClosedStandardOutputDoesNotEndTheRun) {
  TempDir dir;
  WriteFile(dir / "data.txt", ReadFile(SourcePath("tests/data/izsle-1.txt")));
  TempDir clean;
  WriteFile(clean / "data.txt", ReadFile(SourcePath("tests/data/izsle-1.txt")));
  ASSERT_EQ(RunBinary(clean.path(), "NC3").status, 0);
  TempDir logs;
  WriteFile(logs / "keys", "NC3");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  close(out[0]);  // nobody reads
  const pid_t child = fork();
  if (child == 0) {
    alarm(600);
    const int in = open((logs / "keys").c_str(), O_RDONLY);
    if (in < 0 || chdir(dir.path().c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out[1], 1);
    execl(WOSNET_BINARY, WOSNET_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  int raw = 0;
  waitpid(child, &raw, 0);
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_EQ(ReadFile(dir / "mtrx.net"), ReadFile(clean / "mtrx.net"));
  EXPECT_EQ(ReadFile(dir / "fmtrx3.net"), ReadFile(clean / "fmtrx3.net"));
}

// Runs the program in `dir` through the shell, with `redirections` (such as
// ">&-" to close standard output) after the command; returns the status.
int RunWithRedirections(const std::filesystem::path& dir, const std::string& environment,
                        const std::string& redirections) {
  const std::string command =
      "cd '" + dir.string() + "' && " + environment + " '" + WOSNET_BINARY + "' " + redirections;
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// With standard output or error closed, the files the program opens first
// must not take their numbers: the screen text would land in the lock file
// (which a Quit leaves with its mark for the next run) and the timing lines
// over cs1.dbf.
TEST(RobustnessTest, ClosedStandardStreamsLeaveTheProgramsFilesAlone) {
  {
    SCOPED_TRACE("Quit in the import, standard output closed: the lock keeps its mark");
    TempDir clean;
    WriteFile(clean / "data.txt", ManyAuthors());
    ASSERT_EQ(RunBinary(clean.path(), "NA3").status, 1);
    ASSERT_TRUE(std::filesystem::exists(clean / "wosnet.lck"));
    TempDir dir;
    WriteFile(dir / "data.txt", ManyAuthors());
    WriteFile(dir / "keys", "NA3");
    EXPECT_EQ(RunWithRedirections(dir.path(), "", "<keys >&- 2>/dev/null"), 1);
    EXPECT_EQ(ReadFile(dir / "wosnet.lck"), ReadFile(clean / "wosnet.lck"));
  }
  // Each closed stream against a run with the null device in its place
  // (with no keys the dialogue takes its defaults), timing lines on.
  const std::string input = ReadFile(SourcePath("tests/data/bibliometrix-1.txt"));
  const std::pair<const char*, const char*> cases[] = {
      {"<keys >&-", "<keys >/dev/null"},
      {"<keys 2>&-", "<keys 2>/dev/null"},
      {"<keys >&- 2>&-", "<keys >/dev/null 2>/dev/null"},
      {"<&- >/dev/null 2>/dev/null", "</dev/null >/dev/null 2>/dev/null"},
  };
  for (const auto& [closed, null_device] : cases) {
    SCOPED_TRACE(closed);
    TempDir dir;
    TempDir clean;
    for (const TempDir* folder : {&dir, &clean}) {
      WriteFile(*folder / "data.txt", input);
      WriteFile(*folder / "keys", "NC3");
    }
    EXPECT_EQ(RunWithRedirections(clean.path(), "WOSNET_TIMING=1", null_device), 0);
    EXPECT_EQ(RunWithRedirections(dir.path(), "WOSNET_TIMING=1", closed), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "wosnet.lck"));
    for (const char* name :
         {"cs1.dbf", "cs.dbf", "core.dbf", "words.dbf", "edgelist.dbf", "mtrx.net", "fmtrx3.net"}) {
      EXPECT_TRUE(ReadDbfMasked(dir / name) == ReadDbfMasked(clean / name)) << name;
    }
  }
}

// Every name the program writes, the scratch files it removes again included.
const char* const kOutputNames[] = {"abstract.txt",   "abstract.txt.ahead",
                                    "af.dbf",         "au.dbf",
                                    "au.ntx",         "au8.ntx",
                                    "au9.ntx",        "batch.txt",
                                    "both.ntx",       "clusters.dbf",
                                    "core.dbf",       "core.dbt",
                                    "country.ntx",    "cr.dbf",
                                    "cs.dbf",         "cs1.dbf",
                                    "csau.dbf",       "data.dbf",
                                    "data2.txt",      "de.dbf",
                                    "edgelist.dbf",   "em.dbf",
                                    "fmtrx3.net",     "id.dbf",
                                    "map.gexf",       "map.html",
                                    "map.json",       "map.svg",
                                    "map.txt",        "mtrx.clu",
                                    "mtrx.net",       "mtrx.vec",
                                    "network.txt",    "nr.ntx",
                                    "sc.ntx",         "temp.dbf",
                                    "temp.mem",       "temp.txt",
                                    "temp.txt.ahead", "ucountry.ntx",
                                    "varnr.ntx",      "wc.dbf",
                                    "wc10.dbf",       "wc10.vec",
                                    "words.dbf",      "words.ntx",
                                    "words.txt",      "wosnet.lck"};

// A symbolic link in place of an output is replaced by the output; the file
// it points to, outside the folder, is never written.
TEST(RobustnessTest, SymbolicLinksAreReplacedNeverWrittenThrough) {
  const std::string input = ReadFile(SourcePath("tests/data/bibliometrix-1.txt"));
  TempDir clean;
  WriteFile(clean / "data.txt", input);
  ASSERT_EQ(RunBinary(clean.path(), "NC3").status, 0);
  TempDir outside;
  TempDir dir;
  WriteFile(dir / "data.txt", input);
  for (const char* name : kOutputNames) {
    WriteFile(outside / name, std::string("outside ") + name + "\n");
    std::filesystem::create_symlink(outside / name, dir / name);
  }
  const Outcome outcome = RunBinary(dir.path(), "NC3");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  for (const char* name : kOutputNames) {
    EXPECT_EQ(ReadFile(outside / name), std::string("outside ") + name + "\n") << name;
    EXPECT_FALSE(std::filesystem::is_symlink(dir / name)) << name;
  }
  for (const char* name : {"cs1.dbf", "core.dbt", "edgelist.dbf", "wc.dbf", "wc10.dbf", "wc10.vec",
                           "batch.txt", "mtrx.net", "fmtrx3.net", "map.svg"}) {
    EXPECT_TRUE(ReadDbfMasked(dir / name) == ReadDbfMasked(clean / name)) << name;
  }
}

// One record with 100,000 addresses (3.9 MB) at institution level: about
// 5 billion pair occurrences, 160 GB of scratch files. With less room free
// (faked here) the run stops before the first scratch file, saying both
// figures, with status 1 and the tables of the import kept.
TEST(RobustnessTest, ScratchFilesBeyondTheFreeRoomAreRefused) {
  std::string input = "PT J\r\nAU Author, A\r\nC1 Univ 0, Dept Chem, Paris, France.\r\n";
  for (int i = 1; i < 100000; ++i) {
    input += "   Univ " + std::to_string(i) + ", Dept Chem, Paris, France.\r\n";
  }
  input += "ER\r\nEF\r\n";
  TempDir dir;
  WriteFile(dir / "data.txt", input);
  setenv("WOSNET_FREE_DISK_BYTES", "1000000000", 1);
  setenv("WOSNET_EDGES_IN_MEMORY", "100000", 1);
  const Outcome outcome = RunBinary(dir.path(), "NI3");
  unsetenv("WOSNET_FREE_DISK_BYTES");
  unsetenv("WOSNET_EDGES_IN_MEMORY");
  EXPECT_EQ(outcome.status, 1);
  // 4,999,850,001 pairs, less those counted before the files would begin.
  EXPECT_NE(outcome.err.find("wosnet: the run stopped: the pair counting needs 160.0 GB ("),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find(" of scratch files for 4,999,"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("but the disk has 1.0 GB (1,000,000,000 bytes) free"),
            std::string::npos)
      << outcome.err;
  // The 999th address has the reprint row's position, and goes as one.
  EXPECT_EQ(RecordCount(dir / "cs.dbf"), 99999u);
  EXPECT_EQ(RecordCount(dir / "core.dbf"), 1u);
  EXPECT_EQ(RecordCount(dir / "cs1.dbf"), 99999u);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find("spill"), std::string::npos) << entry.path();
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "mtrx.net"));
  EXPECT_FALSE(std::filesystem::exists(dir / "wosnet.lck"));
}

// --- interruption -------------------------------------------------------------

// Reads what the program writes to the terminal until `text` appears, the
// program ends or nothing comes for `timeout_ms`; true when it appeared.
bool WaitForText(int master, const std::string& text, std::string& seen, int timeout_ms = 60000) {
  char buffer[4096];
  while (seen.find(text) == std::string::npos) {
    pollfd request{master, POLLIN, 0};
    if (poll(&request, 1, timeout_ms) <= 0) return false;
    const ssize_t n = read(master, buffer, sizeof(buffer));
    if (n <= 0) return false;
    seen.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// Every output of a run: the file names and their bytes (DBF dates masked).
std::vector<std::pair<std::string, std::string>> Outputs(const std::filesystem::path& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const bool dbf = entry.path().extension() == ".dbf";
    files.emplace_back(name, dbf ? ReadDbfMasked(entry.path()) : ReadFile(entry.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(RobustnessTest, CtrlCRestoresTheTerminalAndTheNextRunStartsClean) {
  TempDir dir;
  const std::string input = ReadFile(SourcePath("tests/data/kthwos-1.txt"));
  WriteFile(dir / "data.txt", input + input + input);

  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    execl(WOSNET_BINARY, WOSNET_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  ASSERT_TRUE(WaitForText(master, "(Eq. 3; default)", seen)) << seen;
  ASSERT_EQ(write(master, "NC3", 3), 3);
  ASSERT_TRUE(WaitForText(master, "Any key >", seen)) << seen;
  termios during{};
  ASSERT_EQ(tcgetattr(slave, &during), 0);
  EXPECT_EQ(during.c_lflag & ICANON, 0u) << "key mode while the program runs";
  ASSERT_EQ(write(master, " ", 1), 1);
  ASSERT_TRUE(WaitForText(master, "Processing. Please wait.", seen)) << seen;
  // Once the import has begun to change the tables, the lock file says so.
  for (int i = 0; i < 5000 && ReadFile(dir / "wosnet.lck") != "import running\r\n"; ++i) {
    usleep(200);
  }
  ASSERT_EQ(write(master, "\x03", 1), 1);  // Ctrl-C as the terminal sends it
  int raw = 0;
  waitpid(child, &raw, 0);
  WaitForText(master, "\x04never", seen, 500);  // what is left to read
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  close(master);
  close(slave);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 130);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_NE(seen.rfind("\x1b[?25h"), std::string::npos) << "cursor shown again";
  EXPECT_FALSE(std::filesystem::exists(dir / "mtrx.net")) << "interrupted before the network";

  // A network asked of the tables the interrupted import left is refused.
  const Outcome skip = RunBinary(dir.path(), "YC3");
  EXPECT_EQ(skip.status, 1);
  EXPECT_NE(skip.out.find("The import of an earlier run did not finish"), std::string::npos)
      << skip.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "mtrx.net"));

  // The run after the interrupted one gives the bytes of a clean run.
  const Outcome again = RunBinary(dir.path(), "NC3");
  ASSERT_EQ(again.status, 0) << again.err;
  TempDir clean;
  WriteFile(clean / "data.txt", input + input + input);
  ASSERT_EQ(RunBinary(clean.path(), "NC3").status, 0);
  const auto expected = Outputs(clean.path());
  const auto got = Outputs(dir.path());
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, expected[i].first);
    EXPECT_TRUE(got[i].second == expected[i].second) << got[i].first << " differs";
  }
}

// The program on a pseudo-terminal in a job of its own, under a stand-in
// shell: a session leader that made the job the terminal's foreground and
// waits for it, reporting each stop, so that Ctrl-Z works as under a shell.
// With `out_file` its standard output goes to that file instead.
class TerminalJob {
 public:
  explicit TerminalJob(const std::filesystem::path& dir,
                       const std::vector<std::string>& arguments = {},
                       const std::string& out_file = "") {
    std::vector<char*> argv = {const_cast<char*>(WOSNET_BINARY)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    tcgetattr(slave_, &before_);
    int report[2];
    if (pipe(report) != 0) return;
    shell_ = fork();
    if (shell_ == 0) {
      close(master_);
      close(report[0]);
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      const pid_t job = fork();
      if (job == 0) {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(slave_, getpid());
        signal(SIGTTOU, SIG_DFL);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        if (!out_file.empty()) {
          const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          if (out < 0) _exit(127);
          dup2(out, 1);
        }
        if (chdir(dir.c_str()) != 0) _exit(127);
        alarm(600);
        execv(WOSNET_BINARY, argv.data());
        _exit(127);
      }
      setpgid(job, job);
      if (write(report[1], &job, sizeof job) != sizeof job) _exit(127);
      for (;;) {
        int raw = 0;
        if (waitpid(job, &raw, WUNTRACED) < 0) _exit(127);
        if (WIFSTOPPED(raw)) {
          if (write(report[1], "S", 1) != 1) _exit(127);
          continue;
        }
        _exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 200 + WTERMSIG(raw));
      }
    }
    close(report[1]);
    report_ = report[0];
    if (read(report_, &job_, sizeof job_) != sizeof job_) job_ = -1;
  }
  ~TerminalJob() {
    if (job_ > 0) kill(job_, SIGKILL);
    if (shell_ > 0) waitpid(shell_, nullptr, 0);
    if (report_ >= 0) close(report_);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  bool started() const { return job_ > 0; }
  pid_t job() const { return job_; }
  bool WaitFor(const std::string& text) { return WaitForText(master_, text, seen_); }
  // Everything the terminal has shown, once the job has ended.
  const std::string& Seen() {
    WaitForText(master_, "\x04never", seen_, 300);
    return seen_;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // True when the stand-in shell saw the job stop within ten seconds.
  bool Stopped() {
    pollfd request{report_, POLLIN, 0};
    char stop = 0;
    return poll(&request, 1, 10000) > 0 && read(report_, &stop, 1) == 1 && stop == 'S';
  }
  termios Settings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  bool InKeyMode() const { return (Settings().c_lflag & (ICANON | ECHO)) == 0; }
  bool AsBefore() const {
    const termios now = Settings();
    return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag &&
           now.c_oflag == before_.c_oflag;
  }
  // The job's exit status as the stand-in shell passes it on.
  int Status() {
    int raw = 0;
    waitpid(shell_, &raw, 0);
    shell_ = -1;
    job_ = -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  int report_ = -1;
  pid_t shell_ = -1;
  pid_t job_ = -1;
  termios before_{};
  std::string seen_;
};

// SIGTERM, SIGHUP and SIGQUIT end the run with 128 + the signal number and
// give the terminal back as it was.
TEST(RobustnessTest, EndingSignalsRestoreTheTerminal) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    TerminalJob job(dir.path());
    ASSERT_TRUE(job.started());
    ASSERT_TRUE(job.WaitFor("(Eq. 3; default)"));
    EXPECT_TRUE(job.InKeyMode());
    kill(job.job(), signal_number);
    EXPECT_EQ(job.Status(), 128 + signal_number);
    EXPECT_TRUE(job.AsBefore());
  }
}

// Ctrl-Z gives the terminal back while the run is stopped; fg (SIGCONT)
// takes it again, and the run goes on.
TEST(RobustnessTest, CtrlZGivesTheTerminalBackUntilTheRunGoesOn) {
  TempDir dir;
  WriteFile(dir / "data.txt", ReadFile(SourcePath("tests/data/izsle-1.txt")));
  TerminalJob job(dir.path());
  ASSERT_TRUE(job.started());
  ASSERT_TRUE(job.WaitFor("(Eq. 3; default)"));
  ASSERT_TRUE(job.InKeyMode());
  job.Type("\x1a");  // Ctrl-Z as the terminal sends it
  ASSERT_TRUE(job.Stopped());
  EXPECT_TRUE(job.AsBefore()) << "echo and line editing while stopped";
  kill(job.job(), SIGCONT);
  for (int i = 0; i < 500 && !job.InKeyMode(); ++i) usleep(10000);
  EXPECT_TRUE(job.InKeyMode()) << "key mode again after fg";
  job.Type("NC3");
  ASSERT_TRUE(job.WaitFor("Any key >"));
  job.Type(" ");
  EXPECT_EQ(job.Status(), 0);
  EXPECT_TRUE(job.AsBefore());
  EXPECT_TRUE(std::filesystem::exists(dir / "mtrx.net"));
}

// A run for scripts on a terminal waits for no key and shows its steps, with
// bars for the long ones, instead of the network text.
TEST(RobustnessTest, RunForScriptsShowsItsStepsAndWaitsForNoKey) {
  TempDir dir;
  WriteFile(dir / "data.txt", ReadFile(SourcePath("tests/data/izsle-1.txt")));
  const char* const steps[] = {"Import: tag lines", "Tables: addresses", "Network: counting pairs",
                               "Network: writing the files", "Map"};
  {
    TerminalJob job(dir.path(), {"--level", "c"});
    ASSERT_TRUE(job.started());
    ASSERT_TRUE(job.WaitFor("Elapsed time: "));  // no key typed
    EXPECT_EQ(job.Status(), 0);
    const std::string& seen = job.Seen();
    EXPECT_NE(seen.find("\r\n   Input: data.txt\r\n"), std::string::npos) << seen;
    for (const char* step : steps) EXPECT_NE(seen.find(step), std::string::npos) << step;
    EXPECT_NE(
        seen.find("Map                               [####################################] 100%"),
        std::string::npos);
    EXPECT_EQ(seen.find("Any key >"), std::string::npos);
    EXPECT_EQ(seen.find("*Edges"), std::string::npos);
    EXPECT_TRUE(job.AsBefore());
  }
  // The screen in a file: the steps go to the error stream, the file is a
  // plain log without them.
  TempDir logs;
  TerminalJob job(dir.path(), {"--level", "c", "--equation", "1"}, logs / "out");
  ASSERT_TRUE(job.started());
  EXPECT_EQ(job.Status(), 0);
  const std::string& seen = job.Seen();
  EXPECT_EQ(seen.rfind("\rImport: ", 0), 0u) << seen;
  EXPECT_TRUE(seen.ends_with("\r\x1b[K")) << seen;
  for (const char* step : steps) EXPECT_NE(seen.find(step), std::string::npos) << step;
  const std::string log = ReadFile(logs / "out");
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
  EXPECT_EQ(log.find("Network: "), std::string::npos);
  EXPECT_NE(log.find("\nRun summary\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "fmtrx1.net"));
}

// --- one run per folder ---------------------------------------------------------

// True when another process holds the lock file of `dir`.
bool FolderHeld(const std::filesystem::path& dir) {
  const int fd = open((dir / "wosnet.lck").c_str(), O_RDWR);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

TEST(RobustnessTest, SecondRunInTheSameFolderStopsBeforeTouchingAnything) {
  TempDir dir;
  const std::string input = ReadFile(SourcePath("tests/data/izsle-1.txt"));
  WriteFile(dir / "data.txt", input);
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  TempDir logs;
  const std::string out_path = logs / "out";
  const pid_t first = fork();
  if (first == 0) {
    close(keys[1]);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || chdir(dir.path().c_str()) != 0) _exit(127);
    dup2(keys[0], 0);
    dup2(out, 1);
    dup2(out, 2);
    execl(WOSNET_BINARY, WOSNET_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  // The first run shows its banner and waits for the keys, holding the folder.
  for (int i = 0;
       i < 3000 && ReadFile(out_path).find("Analysis of co-authorship") == std::string::npos; ++i) {
    usleep(10000);
  }
  ASSERT_TRUE(FolderHeld(dir.path())) << ReadFile(out_path);

  const Outcome second = RunBinary(dir.path(), "NC3");
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "wosnet: another run is working in this folder.\n");
  EXPECT_EQ(second.out, "");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"data.txt", "wosnet.lck"}));

  // The first run goes on undisturbed and lets the folder go at its end.
  ASSERT_EQ(write(keys[1], "NC3", 3), 3);
  close(keys[1]);
  int raw = 0;
  waitpid(first, &raw, 0);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << ReadFile(out_path);
  EXPECT_FALSE(std::filesystem::exists(dir / "wosnet.lck"));
  TempDir clean;
  WriteFile(clean / "data.txt", input);
  ASSERT_EQ(RunBinary(clean.path(), "NC3").status, 0);
  EXPECT_EQ(ReadFile(dir / "mtrx.net"), ReadFile(clean / "mtrx.net"));
}

// A kill in the network step: the network files of the earlier run stay as
// they were (the new ones were written under temporary names), the lock
// file says that the network is unfinished, and the next run says so in its
// summary and writes the network whole.
TEST(RobustnessTest, KillInTheNetworkStepLeavesTheEarlierNetworkFiles) {
  TempDir dir;
  std::filesystem::copy_file(SourcePath("tests/data/kthwos-1.txt"), dir.path() / "data.txt");
  WriteFile(dir / "mtrx.net", "an earlier run's mtrx.net");
  WriteFile(dir / "fmtrx3.net", "an earlier run's fmtrx3.net");
  // Standard output is a pipe nobody reads: once it and the screen queue are
  // full, the run waits inside the 70 MB of mtrx.net that the screen echoes.
  int screen[2];
  ASSERT_EQ(pipe(screen), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(screen[0]);
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(dir.path().c_str()) != 0) _exit(127);
    dup2(null, 0);
    dup2(screen[1], 1);
    dup2(null, 2);
    execl(WOSNET_BINARY, WOSNET_BINARY, "--level", "author", "--no-map",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(screen[1]);
  for (int i = 0; i < 60000 && !std::filesystem::exists(dir / "mtrx.net.tmp"); ++i) usleep(1000);
  const bool in_network_step = std::filesystem::exists(dir / "mtrx.net.tmp");
  kill(child, SIGKILL);
  int raw = 0;
  waitpid(child, &raw, 0);
  close(screen[0]);
  ASSERT_TRUE(in_network_step);
  ASSERT_TRUE(WIFSIGNALED(raw));
  EXPECT_EQ(ReadFile(dir / "mtrx.net"), "an earlier run's mtrx.net");
  EXPECT_EQ(ReadFile(dir / "fmtrx3.net"), "an earlier run's fmtrx3.net");
  EXPECT_EQ(ReadFile(dir / "wosnet.lck"), "network running\r\n");

  // A skip run builds the network again from the complete tables.
  const Outcome again = RunBinary(dir.path(), "", 0, {"--level", "author", "--reuse-tables"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("Warning: the network step of an earlier run in this folder did not "
                           "finish; this run wrote the network anew"),
            std::string::npos)
      << again.out;
  EXPECT_EQ(ReadFile(dir / "mtrx.net").rfind("*Vertices   ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "mtrx.net.tmp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "wosnet.lck"));
}

// A temp.mem that cannot be created (a folder of that name) ends the run at
// its alert before any table changed: the lock file keeps no mark, and a run
// that skips the import uses the complete tables of the run before.
TEST(RobustnessTest, OptionsFileThatCannotBeCreatedLeavesNoImportMark) {
  TempDir dir;
  std::filesystem::copy_file(SourcePath("tests/data/izsle-1.txt"), dir.path() / "data.txt");
  ASSERT_EQ(RunBinary(dir.path(), "NC3").status, 0);
  std::filesystem::remove(dir / "temp.mem");
  std::filesystem::create_directory(dir / "temp.mem");
  const Outcome quit = RunBinary(dir.path(), "NC3");
  EXPECT_EQ(quit.status, 1);
  EXPECT_EQ(quit.err.rfind("\r\nError BASE/2006  Create error: temp.mem", 0), 0u) << quit.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "wosnet.lck"));
  const Outcome skip = RunBinary(dir.path(), "YC3");
  EXPECT_EQ(skip.status, 0) << skip.out;
  EXPECT_EQ(skip.out.find("The import of an earlier run did not finish"), std::string::npos);
}

// A lock file left by a run that was killed is taken over.
TEST(RobustnessTest, LockOfARunThatDiedIsTakenOver) {
  TempDir dir;
  WriteFile(dir / "data.txt", ReadFile(SourcePath("tests/data/izsle-1.txt")));
  WriteFile(dir / "wosnet.lck", "");
  const Outcome outcome = RunBinary(dir.path(), "NC3");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "mtrx.net"));
  EXPECT_FALSE(std::filesystem::exists(dir / "wosnet.lck"));
}

}  // namespace
}  // namespace wosnet
