// The folder lock: the lock file holds "import running" while an import
// changes the tables, "network running" while the network step writes its
// tables and files, and nothing otherwise.
#include "run/folder_lock.h"

#include <filesystem>
#include <string_view>

namespace wosnet {
namespace {

constexpr std::string_view kImportRunning = "import running\r\n";
constexpr std::string_view kNetworkRunning = "network running\r\n";

}  // namespace

FolderLock::FolderLock(const std::string& dir) {
  path_ = (std::filesystem::path(dir) / kLockFile).string();
  file_ = platform::OpenLocked(path_, &busy_);
  if (file_ == platform::kNoHandle) return;
  char state[kNetworkRunning.size()] = {};
  const int64_t n = platform::ReadAt(file_, state, sizeof state, 0);
  const std::string_view read(state, n > 0 ? static_cast<size_t>(n) : 0);
  import_unfinished_ = read == kImportRunning;
  network_unfinished_ = read == kNetworkRunning;
  network_unfinished_before_ = network_unfinished_;
}

FolderLock::~FolderLock() {
  if (file_ == platform::kNoHandle) return;
  // Still held: no other run has it.
  if (!import_unfinished_ && !network_unfinished_) platform::Erase(path_);
  platform::Close(file_);
}

void FolderLock::Mark(bool import_running, bool network_running) {
  if (file_ == platform::kNoHandle) return;
  // The mark is a hint for a later run: a lock file that cannot take it
  // leaves the run itself unharmed, and the file goes at the end anyway.
  const std::string_view mark = import_running    ? kImportRunning
                                : network_running ? kNetworkRunning
                                                  : std::string_view();
  // The new mark over the old one, then the file cut to it: no moment
  // without a mark when one is wanted.
  if (!mark.empty()) (void)platform::WriteAt(file_, mark.data(), mark.size(), 0);
  (void)platform::Truncate(file_, mark.size());
  import_unfinished_ = import_running;
  network_unfinished_ = network_running;
}

void FolderLock::SetImportRunning(bool running) { Mark(running, network_unfinished_); }

void FolderLock::SetNetworkRunning(bool running) { Mark(import_unfinished_, running); }

}  // namespace wosnet
