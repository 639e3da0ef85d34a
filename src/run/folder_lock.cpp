// The folder lock: the lock file holds "import running" while an import
// changes the tables, and nothing otherwise.
#include "run/folder_lock.h"

#include <filesystem>
#include <string_view>

namespace wosnet {
namespace {

constexpr std::string_view kImportRunning = "import running\r\n";

}  // namespace

FolderLock::FolderLock(const std::string& dir) {
  path_ = (std::filesystem::path(dir) / kLockFile).string();
  file_ = platform::OpenLocked(path_, &busy_);
  if (file_ == platform::kNoHandle) return;
  char state[kImportRunning.size()] = {};
  const int64_t n = platform::ReadAt(file_, state, sizeof state, 0);
  import_unfinished_ = n == static_cast<int64_t>(sizeof state) &&
                       std::string_view(state, sizeof state) == kImportRunning;
}

FolderLock::~FolderLock() {
  if (file_ == platform::kNoHandle) return;
  if (!import_unfinished_) platform::Erase(path_);  // still held: no other run has it
  platform::Close(file_);
}

void FolderLock::SetImportRunning(bool running) {
  if (file_ == platform::kNoHandle) return;
  // The mark is a hint for a later skip run: a lock file that cannot take it
  // leaves the run itself unharmed, and the file goes at the end anyway.
  if (running) {
    (void)platform::WriteAt(file_, kImportRunning.data(), kImportRunning.size(), 0);
  } else {
    (void)platform::Truncate(file_, 0);
  }
  import_unfinished_ = running;
}

}  // namespace wosnet
