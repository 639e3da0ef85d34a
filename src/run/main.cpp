// The program's entry: builds the console and the store for the working
// directory and runs MAIN; a Quit at the error alert ends with status 1.

#include <chrono>
#include <cstdio>
#include <exception>

#include "base/platform.h"
#include "run/command_line.h"
#include "run/driver.h"
#include "run/summary.h"
#include "run/terminal.h"
#include "run/text_console.h"
#include "store/alert.h"
#include "store/store.h"

int main(int argc, char** argv) {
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
  std::unique_ptr<wosnet::TextConsole> console = wosnet::MakeConsole();
  int status = 0;
  wosnet::RunReport report;
  {
    wosnet::Store store(*console, ".");
    try {
      status = wosnet::RunProgram(store, parsed.line, &report);
    } catch (const wosnet::QuitRun& quit) {
      // Quit: the message and the active operations go to the error stream,
      // below the screen; tables and capture files close as at a normal end.
      console->Restore();
      std::fwrite(quit.error_text().data(), 1, quit.error_text().size(), stderr);
      std::fflush(stderr);
      try {
        store.FullReset();
      } catch (const wosnet::QuitRun&) {
      }
      status = 1;
    } catch (const std::exception& error) {
      console->Restore();
      std::fprintf(stderr, "\r\nwosnet: the run stopped: %s\r\n", error.what());
      try {
        store.FullReset();
      } catch (...) {
      }
      status = 1;
    }
  }
  console->Restore();
  if (status == wosnet::kUsageStatus) {
    wosnet::terminal::WriteAll(wosnet::terminal::kStderr, report.refusal);
  } else if (status == 0 && report.ran) {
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
