// The console back ends over pipes: keys byte by byte with the end of input
// ending waits, forms and alerts; the plain screen's lines; ANSI positioning.

#include "run/text_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "run/progress_line.h"
#include "run/terminal.h"
#include "test_util.h"

namespace wosnet {
namespace {

// A console whose keys come from a pipe holding `keys` (then the end of
// input) and whose screen goes to a file read back by Screen().
class PipedConsoleFixture {
 public:
  PipedConsoleFixture(std::string_view keys, bool ansi) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(fds[1]);
    in_fd_ = fds[0];
    out_fd_ = open((dir_ / "screen").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    console_ = std::make_unique<TextConsole>(in_fd_, out_fd_, false, ansi);
  }
  ~PipedConsoleFixture() {
    console_.reset();
    close(in_fd_);
    close(out_fd_);
  }
  TextConsole& console() { return *console_; }
  std::string Screen() {
    console_->Flush();
    return testing::ReadFile(dir_.path() / "screen");
  }

 private:
  testing::TempDir dir_;
  int in_fd_ = -1;
  int out_fd_ = -1;
  std::unique_ptr<TextConsole> console_;
};

std::vector<Console::Field> ThreeFields() {
  return {{14, 53, 'N', false}, {15, 53, 'I', false}, {19, 53, '3', true}};
}

std::string Values(const std::vector<Console::Field>& fields) {
  std::string values;
  for (const auto& field : fields) values += field.value;
  return values;
}

TEST(PipedConsoleTest, FormKeys) {
  const std::pair<std::string, std::string> cases[] = {
      {"NC3", "NC3"},     // each character moves on
      {"n", "nI3"},       // the end of input ends the form as Esc
      {"\x1bYC", "NI3"},  // Esc ends it at once
      {"\r\n2", "NI2"},   // CR and LF both keep the value and move on
      {"YAx-2", "YA2"},   // the numeric field refuses a non-digit and stays
  };
  for (const auto& [keys, expected] : cases) {
    PipedConsoleFixture fixture(keys, false);
    auto fields = ThreeFields();
    fixture.console().Form(fields);
    EXPECT_EQ(Values(fields), expected) << "keys '" << keys << "'";
  }
}

TEST(PipedConsoleTest, FormLeavesTheRestOfTheInputForLaterWaits) {
  PipedConsoleFixture fixture("NC3xy", false);
  auto fields = ThreeFields();
  fixture.console().Form(fields);
  EXPECT_EQ(fixture.console().WaitKey(), 'x');
  EXPECT_EQ(fixture.console().WaitKey(), 'y');
  EXPECT_EQ(fixture.console().WaitKey(), -1);
  EXPECT_EQ(fixture.console().WaitKey(), -1);
}

TEST(PipedConsoleTest, AlertChoices) {
  const std::vector<std::string> lines = {"Error DBFNTX/1001  Open error: cs.dbf", "(DOS Error 2)"};
  const std::vector<std::string> choices = {"Quit", "Retry", "Default"};
  const std::pair<std::string, size_t> cases[] = {
      {"", 0},
      {"r", 1},
      {"D", 2},
      {"q", 0},
      {"zr", 1},
      {"\x1b\x1b"
       "d",
       2},
      {"\r", 0},
  };
  for (const auto& [keys, expected] : cases) {
    PipedConsoleFixture fixture(keys, false);
    EXPECT_EQ(fixture.console().Alert(lines, choices), expected) << "keys '" << keys << "'";
  }
  // Escape chooses nothing: the alert is shown again.
  PipedConsoleFixture fixture("\x1bR", false);
  fixture.console().Alert(lines, choices);
  EXPECT_EQ(fixture.Screen(),
            "Error DBFNTX/1001  Open error: cs.dbf\n(DOS Error 2)\n[Q]uit  [R]etry  [D]efault \n"
            "Error DBFNTX/1001  Open error: cs.dbf\n(DOS Error 2)\n[Q]uit  [R]etry  [D]efault "
            "Retry\n");
}

TEST(PipedConsoleTest, PlainScreenMakesLines) {
  PipedConsoleFixture fixture("na", false);
  TextConsole& console = fixture.console();
  console.Clear();
  console.Write("\r\n");
  console.Write("\r\n   Banner line ");
  console.Write("\r");
  console.Write("\n");
  console.WriteAt(14, 1, "Skip? ");
  console.WriteAt(15, 1, "Level?");
  auto fields = ThreeFields();
  fields.erase(fields.begin() + 2);
  console.Form(fields);
  console.Progress(3, 3, "50%");  // not shown in a log
  console.Clear();
  console.WriteAt(10, 10, " There is no file.   ");
  console.Write("\r\nPress any key...");
  console.Write("x");
  console.Restore();
  // The fields' values join their prompts' rows at column 53.
  EXPECT_EQ(fixture.Screen(), "\n\n   Banner line \n" +
                                  (" Skip?" + std::string(53 - 6, ' ') + "n\n") +
                                  (" Level?" + std::string(53 - 7, ' ') + "a\n") +
                                  "           There is no file.\n"
                                  "Press any key...x\n");
}

// Only a CR before an LF goes: a CR within a line, or before another CR,
// stays, also when the LF comes in the next Write.
TEST(PipedConsoleTest, PlainScreenKeepsCrsNotBeforeLf) {
  PipedConsoleFixture fixture("", false);
  TextConsole& console = fixture.console();
  console.Write("\r\na\rb\r\r\nc\r");
  console.Write("d\r");
  console.Write("\ne");
  console.Restore();
  EXPECT_EQ(fixture.Screen(), "\na\rb\r\nc\rd\ne\n");
}

TEST(AnsiConsoleTest, PositionsAndFields) {
  PipedConsoleFixture fixture("Y", true);
  TextConsole& console = fixture.console();
  console.Clear();
  console.WriteAt(2, 3, "ab");
  console.Write("\r\nline");
  std::vector<Console::Field> fields = {{14, 53, 'N', false}};
  console.Form(fields);
  EXPECT_EQ(fields[0].value, 'Y');
  EXPECT_EQ(fixture.Screen(),
            "\x1b[H\x1b[2J"
            "\x1b[3;4Hab"
            "\r\nline"
            "\x1b[15;54H\x1b[7mN\x1b[0m"  // the field shown
            "\x1b[15;54H"                 // the cursor on it
            "\x1b[15;54H\x1b[7mY\x1b[0m"  // the typed value
            "\x1b[15;54HY");              // the form ended
}

// --- the progress line of a run for scripts ----------------------------------------

TEST(ProgressLineTest, LabelBarAndPercentage) {
  EXPECT_EQ(StepLabel("PAIRCOUNTING"), "Network: counting pairs");
  EXPECT_EQ(StepLabel("CSAU"), "");  // within the addresses
  EXPECT_EQ(StepLabel("MAIN"), "");
  EXPECT_EQ(ProgressLine("Map", -1), "Map");
  EXPECT_EQ(ProgressLine("Map", 0),
            "Map                               [....................................]   0%");
  EXPECT_EQ(ProgressLine("Network: counting pairs", 50),
            "Network: counting pairs           [##################..................]  50%");
  EXPECT_EQ(ProgressLine("Map", 100),
            "Map                               [####################################] 100%");
}

const std::string kSave = "\x1b\x37";
const std::string kBack = "\x1b\x38";

// On the screen the line stands two rows below the lowest text since the
// last clear, moves down when text comes below it, gives way to text written
// over it, and leaves at the end; the steps' own percentages are not shown.
TEST(AnsiConsoleTest, ProgressLineOnTheScreen) {
  PipedConsoleFixture fixture("", true);
  TextConsole& console = fixture.console();
  console.ShowProgress(TextConsole::ProgressShown::kScreen);
  console.Clear();
  console.WriteAt(12, 1, "Processing.");
  console.Progress(13, 26, "50% ");
  console.StepBegins("MAIN");
  console.StepBegins("PAIRCOUNTING");
  console.StepBegins("PAIRCOUNTING");
  console.StepDone(1, 4);
  console.WriteAt(14, 1, "x");  // over the line
  console.StepBegins("NETWORKFILES");
  console.Clear();
  console.Write("\r\n\r\n      The computer");
  console.StepDone(2, 4);
  console.Restore();
  const std::string files = "Network: writing the files";
  EXPECT_EQ(fixture.Screen(),
            "\x1b[H\x1b[2J\x1b[13;2HProcessing." + kSave +
                "\x1b[15;2H\x1b[2KNetwork: counting pairs" + kBack + kSave + "\x1b[15;2H\x1b[2K" +
                ProgressLine("Network: counting pairs", 25) + kBack + kSave + "\x1b[15;1H\x1b[2K" +
                kBack + "\x1b[15;2Hx" + kSave + "\x1b[17;2H\x1b[2K" + files + kBack +
                "\x1b[H\x1b[2J" + kSave + "\x1b[3;2H\x1b[2K" + files + kBack + kSave +
                "\x1b[3;1H\x1b[2K" + kBack + "\r\n\r\n      The computer" + kSave +
                "\x1b[5;2H\x1b[2K" + ProgressLine(files, 50) + kBack + kSave + "\x1b[5;1H\x1b[2K" +
                kBack + "\x1b[0m\r\n");
}

// With the screen in a file and the error stream on a terminal, the line
// goes to the error stream, written over in place, and is wiped at the end.
TEST(PipedConsoleTest, ProgressLineOnTheErrorStream) {
  testing::TempDir dir;
  const int err_fd = open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(err_fd, 0);
  {
    PipedConsoleFixture fixture("", false);
    TextConsole& console = fixture.console();
    console.ShowProgress(TextConsole::ProgressShown::kErrorStream, err_fd);
    console.Write("\r\nline");
    console.StepBegins("TEXTPASS");
    console.StepDone(3, 4);
    console.StepBegins("CSAU");
    console.StepDone(9, 0);  // no total: nothing
    console.Restore();
    EXPECT_EQ(fixture.Screen(), "\nline\n");
  }
  close(err_fd);
  EXPECT_EQ(testing::ReadFile(dir.path() / "err"),
            "\rImport: authors and text fields\x1b[K\r" +
                ProgressLine("Import: authors and text fields", 75) + "\x1b[K\r\x1b[K");
  // A plain screen has no rows to put the line on.
  PipedConsoleFixture plain("", false);
  plain.console().ShowProgress(TextConsole::ProgressShown::kScreen);
  plain.console().StepBegins("TEXTPASS");
  plain.console().StepDone(3, 4);
  EXPECT_EQ(plain.Screen(), "");
}

// Text from the run (an export's bytes, a file name) with a sequence that
// would set the terminal's title: the screen gets it with its control bytes
// shown, on a terminal and in a plain log alike; the console's own sequences
// stay.
TEST(AnsiConsoleTest, ControlBytesOfTheTextAreShownNotSent) {
  const std::string title =
      "a\x1B]0;title\x07 \x9B"
      "2J\xC2\x9B"
      "2J";
  const std::string shown = "a\\x1B]0;title\\x07 \\x9B2J\\xC2\\x9B2J";
  for (const bool ansi : {true, false}) {
    SCOPED_TRACE(ansi ? "terminal" : "plain log");
    PipedConsoleFixture fixture("", ansi);
    TextConsole& console = fixture.console();
    console.WriteAt(2, 3, title);
    console.Write("\r\n" + title);
    console.Alert({"Error: " + title}, {"Quit"});
    const std::string screen = fixture.Screen();
    EXPECT_EQ(screen.find('\x07'), std::string::npos) << screen;
    EXPECT_EQ(screen.find("\x1B]"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("\x9B"), std::string::npos) << screen;
    if (ansi) {
      EXPECT_TRUE(screen.starts_with("\x1b[3;4H" + shown + "\r\n" + shown)) << screen;
    } else {
      EXPECT_TRUE(screen.starts_with("   " + shown + "\n" + shown + "\nError: " + shown)) << screen;
    }
  }
}

// The network text on a terminal: many lines written while the reader is
// slower than the writer, with positioned text between them. Everything
// arrives whole and in order, and a screen whose reader has gone takes the
// rest without stopping the run.
TEST(AnsiConsoleTest, LongLineOutputArrivesWholeAndInOrder) {
  int keys[2];
  int screen[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(pipe(screen), 0);
  close(keys[1]);
  std::string expected;
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = read(screen[0], buffer, sizeof(buffer))) > 0;) {
      received.append(buffer, static_cast<size_t>(n));
      if (received.size() % 7 == 0) usleep(100);  // a slow terminal now and then
    }
  });
  {
    TextConsole console(keys[0], screen[1], false, true);
    for (int i = 0; i < 200000; ++i) {
      const std::string line = "\r\n" + std::to_string(i) + "   " + std::to_string(i * 7);
      console.Write(line);
      expected += line;
      if (i % 50000 == 0) {
        console.WriteAt(2, 47, "50%");
        expected += "\x1b[3;48H50%";
      }
    }
    console.Restore();
    expected += "\x1b[0m\r\n";
  }
  close(screen[1]);
  reader.join();
  close(screen[0]);
  close(keys[0]);
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);

  ASSERT_EQ(pipe(screen), 0);
  close(screen[0]);  // nobody reads the screen
  terminal::KeepRunningWhenOutputCloses();
  TextConsole gone(-1, screen[1], false, true);
  for (int i = 0; i < 100000; ++i) gone.Write("\r\nline nobody sees");
  gone.Flush();
  gone.Restore();
  close(screen[1]);
}

}  // namespace
}  // namespace wosnet
