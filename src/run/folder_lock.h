// The hold of one run on its working folder: a lock file that only one
// process at a time can lock, and that remembers whether the import of the
// tables or the network step was left unfinished by a run that died or was
// stopped.
#pragma once

#include <string>

#include "base/platform.h"

namespace wosnet {

inline constexpr char kLockFile[] = "wosnet.lck";

class FolderLock {
 public:
  // Tries to take the folder `dir`. Neither held nor busy: the lock file
  // cannot be made there (a read-only folder).
  explicit FolderLock(const std::string& dir);
  // Lets the folder go; the lock file goes too unless it remembers an
  // unfinished import or network.
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return file_ != platform::kNoHandle; }
  // Another run holds the folder.
  bool busy() const { return busy_; }

  // An import was begun in this folder and never finished: the tables are
  // partly those of that import.
  bool import_unfinished() const { return import_unfinished_; }
  // Written to the lock file before the import touches the tables, and taken
  // back once the import and the derived tables are complete.
  void SetImportRunning(bool running);

  // The network step of an earlier run began and never finished: its network
  // files may be missing or those of a run before it.
  bool network_unfinished_before() const { return network_unfinished_before_; }
  // Written before the network step changes its tables and files, and taken
  // back once both network files have their names.
  void SetNetworkRunning(bool running);

 private:
  void Mark(bool import_running, bool network_running);

  std::string path_;
  platform::Handle file_ = platform::kNoHandle;
  bool busy_ = false;
  bool import_unfinished_ = false;
  bool network_unfinished_ = false;
  bool network_unfinished_before_ = false;
};

}  // namespace wosnet
