// Tests of printing and byte files: the bytes that reach the console and the
// capture files, the capture file alerts, and raw reads and writes.

#include "store/output.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <csignal>

#include "base/byte_file.h"
#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;

TEST(OutputTest, LineAndContinuedOutputToEveryChannel) {
  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  Output& out = store.out();
  out.OpenAlternate("alt");
  out.OpenPrinter("printed");
  out.SetAlternate(true);
  out.SetPrinter(true);
  out.ContinuedOut({"a"});
  out.LineOut({"b"});
  out.LineOut();
  out.LineOut({"x", "y", ""});
  out.ContinuedOut({});
  out.SetPrinter(false);
  out.ContinuedOut({"p", "q"});  // alternate and console only
  out.SetConsoleEcho(false);
  out.LineOut({"quiet"});  // alternate only
  out.SetAlternate(false);
  out.LineOut({"nowhere"});
  out.SetAlternate(true);  // the same file continues
  out.ContinuedOut({"!"});
  out.CloseCaptures();

  EXPECT_EQ(console.transcript, "a\r\nb\r\n\r\nx y p q");
  EXPECT_EQ(ReadFile(dir.path() / "alt.txt"), "a\r\nb\r\n\r\nx y p q\r\nquiet!\x1A");
  EXPECT_EQ(ReadFile(dir.path() / "printed.prn"), "a\r\nb\r\n\r\nx y ");
  // Capture is off after the reset; nothing more reaches a file.
  out.SetConsoleEcho(true);
  out.LineOut({"after"});
  EXPECT_EQ(ReadFile(dir.path() / "alt.txt").back(), '\x1A');
}

TEST(OutputTest, OpeningAndClosingCaptureFiles) {
  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  Output& out = store.out();
  testing::WriteFile(dir.path() / "old.txt", "previous content");
  out.OpenAlternate("old");
  out.OpenPrinter("empty.lst");
  out.OpenAlternate("");  // closes only
  out.OpenPrinter("");
  EXPECT_EQ(ReadFile(dir.path() / "old.txt"), "\x1A");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "empty.lst"));
  EXPECT_EQ(ReadFile(dir.path() / "empty.lst"), "");

  // Opening another file of the same kind closes the first one.
  out.OpenAlternate("first.txt");
  out.SetAlternate(true);
  out.ContinuedOut({"1"});
  out.OpenAlternate("second.txt");
  out.ContinuedOut({"2"});
  out.CloseCaptures();
  EXPECT_EQ(ReadFile(dir.path() / "first.txt"), "1\x1A");
  EXPECT_EQ(ReadFile(dir.path() / "second.txt"), "2\x1A");
  EXPECT_TRUE(console.alerts.empty());
}

TEST(OutputTest, LargeCaptureKeepsEveryByteInOrder) {
  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  Output& out = store.out();
  out.SetConsoleEcho(false);
  out.OpenPrinter("big.net");
  out.SetPrinter(true);
  std::string expected;
  for (int i = 0; i < 50000; ++i) {
    const std::string item = "v" + std::to_string(i) + " line of text";
    out.LineOut({item});
    expected += "\r\n" + item;
  }
  out.OpenPrinter("");
  EXPECT_EQ(ReadFile(dir.path() / "big.net"), expected);
  EXPECT_EQ(console.transcript, "");
}

TEST(OutputTest, CaptureFileThatCannotBeCreated) {
  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  Output& out = store.out();
  std::filesystem::create_directory(dir.path() / "sub");

  // Retry creates again; Default goes on without a file.
  console.alert_answers = {"Retry", "Default"};
  out.OpenAlternate("missing/x");
  ASSERT_EQ(console.alerts.size(), 2u);
  EXPECT_EQ(console.alerts[0][0], "Error TERM/2013  Create error: missing/x.txt");
  ASSERT_EQ(console.alerts[0].size(), 2u);
  EXPECT_EQ(console.alerts[0][1], testing::DosError(testing::kErrorNoSuchFolder));
  out.SetAlternate(true);
  out.ContinuedOut({"lost"});  // no file: only the console
  out.CloseCaptures();
  EXPECT_EQ(console.transcript, "lost");

  console.alert_answers = {"Quit"};
  EXPECT_THROW(out.OpenPrinter("missing/y"), QuitRun);
  EXPECT_EQ(console.alerts.back()[0], "Error TERM/2014  Create error: missing/y.prn");
}

// A write that fails (a full disk) is not lost silently: closing the file
// shows the alert with the OS error number.
TEST(OutputTest, FailedCaptureWriteIsReportedAtClose) {
#if defined(_WIN32)
  GTEST_SKIP() << "no file size limit here";
#else
  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  Output& out = store.out();
  out.OpenAlternate("full");
  // No byte may be written, as on a full disk: a write fails with EFBIG.
  rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const rlimit none{0, before.rlim_max};
  void (*const handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  out.SetAlternate(true);
  out.LineOut({"text"});
  EXPECT_TRUE(console.alerts.empty());
  console.alert_answers = {"Default"};
  out.CloseCaptures();
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, handler);
  ASSERT_EQ(console.alerts.size(), 1u);
  EXPECT_EQ(console.alerts[0][0], "Error TERM/2013  Write error: full.txt");
  EXPECT_EQ(console.alerts[0][1], "(DOS Error 27)");
#endif
}

// A file that takes its name only when whole: until it is complete and
// closed, an earlier file of its name stays as it was; one closed before it
// is complete (a Quit on the way) leaves that file; a write that fails
// removes both, and the Default is kept for the run's end to report.
TEST(OutputTest, FileNamedWhenWhole) {
  enum class End { kComplete, kCutShort, kWriteFails };
  for (const End end : {End::kComplete, End::kCutShort, End::kWriteFails}) {
    SCOPED_TRACE(static_cast<int>(end));
    TempDir dir;
    ScriptedConsole console;
    Store store(console, dir.path());
    Output& out = store.out();
    testing::WriteFile(dir / "net.net", "earlier");
#if defined(_WIN32)
    if (end == End::kWriteFails) GTEST_SKIP() << "no file size limit here";
#else
    // No byte may be written, as on a full disk: a write fails with EFBIG.
    rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    void (*const handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    if (end == End::kWriteFails) {
      const rlimit none{0, before.rlim_max};
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    }
#endif
    out.OpenAlternate("net.net", Output::EndMark::kWithout, Output::Naming::kWhenWhole);
    out.SetAlternate(true);
    out.LineOut({"new"});
    out.SetAlternate(false);
    EXPECT_EQ(ReadFile(dir.path() / "net.net"), "earlier");
    if (end != End::kCutShort) out.AlternateComplete();
    console.alert_answers = {"Default"};
    out.CloseCaptures();
#if !defined(_WIN32)
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
#endif
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "net.net.tmp"));
    switch (end) {
      case End::kComplete:
        EXPECT_EQ(ReadFile(dir.path() / "net.net"), "\r\nnew");
        EXPECT_TRUE(console.alerts.empty());
        break;
      case End::kCutShort:
        EXPECT_EQ(ReadFile(dir.path() / "net.net"), "earlier");
        EXPECT_TRUE(console.alerts.empty());
        break;
      case End::kWriteFails:
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "net.net"));
        ASSERT_EQ(console.alerts.size(), 1u);
        EXPECT_EQ(console.alerts[0][0], "Error TERM/2013  Write error: net.net");
        ASSERT_EQ(store.failed_files().size(), 1u);
        EXPECT_EQ(store.failed_files()[0].name, "net.net");
        EXPECT_EQ(store.failed_files()[0].description, "Write error");
        break;
    }
    if (end != End::kWriteFails) {
      EXPECT_TRUE(store.failed_files().empty());
    }
  }
}

TEST(ByteFileTest, ReadsWritesAndFailures) {
  TempDir dir;
  testing::WriteFile(dir.path() / "in.txt", std::string(30, 'x'));
  ByteFile in = ByteFile::OpenForReading(dir / "in.txt");
  ASSERT_TRUE(in.is_open());
  std::string buffer(100, ' ');
  EXPECT_EQ(in.Read(buffer.data(), buffer.size()), 30u);
  EXPECT_EQ(buffer, std::string(30, 'x') + std::string(70, ' '));
  EXPECT_EQ(in.Read(buffer.data(), buffer.size()), 0u);
  EXPECT_EQ(in.error(), 0);
  EXPECT_TRUE(in.Close());
  EXPECT_FALSE(in.Close());
  EXPECT_EQ(in.Read(buffer.data(), 10), 0u);

  ByteFile missing = ByteFile::OpenForReading(dir / "none.txt");
  EXPECT_FALSE(missing.is_open());
  EXPECT_EQ(missing.error(), 2);  // no such file
  EXPECT_EQ(missing.Write("abc"), 0u);

  ByteFile out = ByteFile::Create(dir / "in.txt");  // replaces
  ASSERT_TRUE(out.is_open());
  EXPECT_EQ(out.Write("abc"), 3u);
  EXPECT_EQ(out.Write(std::string_view("de\0f", 4)), 4u);
  ByteFile moved = std::move(out);
  EXPECT_FALSE(out.is_open());
  EXPECT_EQ(moved.Write("g"), 1u);
  EXPECT_TRUE(moved.Close());
  EXPECT_EQ(ReadFile(dir.path() / "in.txt"), std::string("abcde\0fg", 8));
}

TEST(ByteFileTest, StoreEraseAndExistence) {
  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  testing::WriteFile(dir.path() / "temp.txt", "x");
  EXPECT_TRUE(store.FileExists("temp.txt"));
  EXPECT_TRUE(store.EraseFile("temp.txt"));
  EXPECT_FALSE(store.FileExists("temp.txt"));
  EXPECT_FALSE(store.EraseFile("temp.txt"));  // missing: a result, no alert
  EXPECT_TRUE(console.alerts.empty());
}

}  // namespace
}  // namespace wosnet
