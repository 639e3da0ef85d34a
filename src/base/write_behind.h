// Write-behind: large writes handed to a second thread, so that copying the
// bytes into the operating system's file cache overlaps the work that makes
// the next ones. The writes of all files are done one by one in the order they
// were queued; a file waits for its own (Settle) before it reads, truncates,
// writes in place of the queue or closes, and learns of a failure then.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "base/platform.h"

namespace wosnet {

class QueuedWrites {
 public:
  QueuedWrites() = default;
  ~QueuedWrites() { (void)Settle(); }  // owners settle and report before this
  QueuedWrites(const QueuedWrites&) = delete;
  QueuedWrites& operator=(const QueuedWrites&) = delete;

  // Queues the bytes for writing at the offset of the file and returns their
  // count. The string is taken; it comes back empty, holding a spare buffer
  // where there is one.
  size_t Write(platform::Handle file, std::string& bytes, uint64_t offset);
  // The same with a copy of the bytes.
  void Write(platform::Handle file, const char* bytes, size_t n, uint64_t offset);

  // Waits until every write queued here is done. Returns the OS error number
  // of the first one that failed since the last call; 0 when none failed.
  [[nodiscard]] int Settle();

  // The OS error number of a write of this file that has failed so far,
  // without waiting; 0 when none has.
  int Failure() const { return error_.load(); }

  // Waits until no queued write of this file touches bytes [offset,
  // offset + n): enough before reading them. Failures wait for Settle.
  void SettleRange(uint64_t offset, uint64_t n);

  // Has the writer reserve the file's blocks a few MB ahead of the writes
  // that make it longer, where the system can: the file system then takes
  // them in a few large pieces instead of block by block as the bytes
  // arrive, which costs far less. The owner calls Finish before it closes
  // the file (or lets another write to it), which gives back the room
  // reserved past its end.
  void ReserveAhead() { reserve_ahead_ = true; }
  // Settle, and the room reserved past the end of the file given back.
  [[nodiscard]] int Finish();

 private:
  friend class WriteBehindThread;
  struct Pending {
    uint64_t sequence;  // of the job in the queue
    uint64_t begin;
    uint64_t end;
  };
  std::atomic<int64_t> pending_{0};
  std::atomic<int> error_{0};
  // Guarded by the queue's lock: the jobs queued and not known to be done,
  // oldest first, and the sequence number of the last one done.
  std::deque<Pending> ranges_;
  uint64_t done_sequence_ = 0;
  // The writer's while a job is on its way, the owner's once settled: the
  // file with room reserved and the end of that room.
  bool reserve_ahead_ = false;
  platform::Handle reserved_file_ = platform::kNoHandle;
  uint64_t reserved_end_ = 0;
};

}  // namespace wosnet
