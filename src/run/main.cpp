// The program's entry: builds the console and the store for the working
// directory and runs MAIN; a Quit at the error alert ends with status 1.

#include <cstdio>
#include <exception>

#include "base/platform.h"
#include "run/driver.h"
#include "run/text_console.h"
#include "store/alert.h"
#include "store/store.h"

int main(int /*argc*/, char** argv) {
  wosnet::platform::UseLargeMemoryPages(argv);
  wosnet::platform::KeepFreedMemory();
  std::unique_ptr<wosnet::TextConsole> console = wosnet::MakeConsole();
  int status = 0;
  {
    wosnet::Store store(*console, ".");
    try {
      status = wosnet::RunProgram(store);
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
  return status;
}
