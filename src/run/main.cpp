// The program's entry: builds the console and the store for the working
// directory and runs MAIN; a Quit at the error alert ends with status 1, a
// run that went on after Default at a file's failure with status 3.

#include <chrono>
#include <exception>
#include <string>

#include "base/platform.h"
#include "base/utf8.h"
#include "run/command_line.h"
#include "run/driver.h"
#include "run/folder_lock.h"
#include "run/summary.h"
#include "run/terminal.h"
#include "run/text_console.h"
#include "store/alert.h"
#include "store/store.h"

int main(int argc, char** argv) {
  // Before anything opens a file: a closed standard stream would otherwise
  // hand its number to the lock or a table, and the screen text would land
  // in it.
  wosnet::platform::OpenNullOnClosedStandardStreams();
  wosnet::platform::UseLargeMemoryPages(argv);
  wosnet::platform::KeepFreedMemory();
  const auto start = std::chrono::steady_clock::now();
  const wosnet::ParsedCommandLine parsed = wosnet::ParseCommandLine(argc, argv);
  if (parsed.exit_status) {
    // --help, --version or a usage error: no dialogue, no file touched.
    wosnet::terminal::WriteAll(wosnet::terminal::kStdout, parsed.out);
    wosnet::terminal::WriteAll(wosnet::terminal::kStderr, parsed.err);
    return *parsed.exit_status;
  }
  // One run per folder: a second one would replace the tables under the
  // first. Where no lock file can be made (a read-only folder) no other run
  // can change the tables either; the run's own alerts tell the rest.
  wosnet::FolderLock lock(".");
  if (lock.busy()) {
    wosnet::terminal::WriteAll(wosnet::terminal::kStderr,
                               "wosnet: another run is working in this folder.\n");
    return 1;
  }
  std::unique_ptr<wosnet::TextConsole> console = wosnet::MakeConsole();
  // A run for scripts on a terminal shows its steps and how far they are:
  // on the screen, or on the error stream while the screen goes to a file.
  namespace terminal = wosnet::terminal;
  if (parsed.line.for_script()) {
    using Shown = wosnet::TextConsole::ProgressShown;
    if (terminal::IsTerminal(terminal::kStdout)) {
      if (!parsed.line.echo_network) console->ShowProgress(Shown::kScreen);
    } else if (terminal::IsTerminal(terminal::kStderr)) {
      console->ShowProgress(Shown::kErrorStream, terminal::kStderr);
    }
  }
  int status = 0;
  wosnet::RunReport report;
  {
    wosnet::Store store(*console, ".");
    try {
      status = wosnet::RunProgram(store, parsed.line, &report, lock.held() ? &lock : nullptr);
    } catch (const wosnet::QuitRun& quit) {
      // Quit: the message and the active operations go to the error stream,
      // below the screen; tables and capture files close as at a normal end.
      console->Restore();
      // Every further file that fails as the rest closes is named too. The
      // messages name files and units: their control bytes are shown, not sent.
      const std::string text = quit.error_text() + store.CloseAfterQuit();
      wosnet::terminal::WriteAll(wosnet::terminal::kStderr, wosnet::ShownText(text));
      status = 1;
    } catch (const std::exception& error) {
      console->Restore();
      wosnet::terminal::WriteAll(
          wosnet::terminal::kStderr,
          "\r\nwosnet: the run stopped: " + wosnet::ShownText(error.what()) + "\r\n");
      try {
        store.FullReset();
      } catch (...) {
      }
      status = 1;
    }
  }
  console->Restore();
  if (status == wosnet::kFailedFileStatus) {
    // A script sees it on the error stream too, not only in the summary.
    std::string names;
    for (const std::string& failed : report.failed) names += (names.empty() ? "" : ", ") + failed;
    wosnet::terminal::WriteAll(
        wosnet::terminal::kStderr,
        "wosnet: the run went on after Default; not written whole: " + names + "\n");
  }
  if (status == wosnet::kUsageStatus) {
    wosnet::terminal::WriteAll(wosnet::terminal::kStderr, wosnet::ShownText(report.refusal));
  } else if ((status == 0 || status == wosnet::kFailedFileStatus) && report.ran) {
    // The run summary comes after everything the run has printed.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const wosnet::FolderFacts facts = wosnet::ReadFolderFacts(".", report.imported);
    wosnet::terminal::WriteAll(
        wosnet::terminal::kStdout,
        wosnet::SummaryText(report, facts, elapsed.count(),
                            wosnet::terminal::IsTerminal(wosnet::terminal::kStdout)));
  }
  return status;
}
