// The program's entry: builds the console and the store for the working
// directory and runs MAIN; a Quit at the error alert ends with status 1.

#include <cstdio>
#include <exception>
#include <string>

#include "base/platform.h"
#include "run/driver.h"
#include "run/folder_lock.h"
#include "run/text_console.h"
#include "store/alert.h"
#include "store/store.h"

int main(int /*argc*/, char** argv) {
  wosnet::platform::UseLargeMemoryPages(argv);
  wosnet::platform::KeepFreedMemory();
  // One run per folder: a second one would replace the tables under the
  // first. Where no lock file can be made (a read-only folder) no other run
  // can change the tables either; the run's own alerts tell the rest.
  wosnet::FolderLock lock(".");
  if (lock.busy()) {
    std::fprintf(stderr, "wosnet: another run is working in this folder.\n");
    return 1;
  }
  std::unique_ptr<wosnet::TextConsole> console = wosnet::MakeConsole();
  int status = 0;
  {
    wosnet::Store store(*console, ".");
    try {
      status = wosnet::RunProgram(store, lock.held() ? &lock : nullptr);
    } catch (const wosnet::QuitRun& quit) {
      // Quit: the message and the active operations go to the error stream,
      // below the screen; tables and capture files close as at a normal end.
      console->Restore();
      // Every further file that fails as the rest closes is named too.
      const std::string text = quit.error_text() + store.CloseAfterQuit();
      std::fwrite(text.data(), 1, text.size(), stderr);
      std::fflush(stderr);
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
