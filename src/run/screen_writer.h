// The screen writer: a second thread that writes the console's bytes to the
// standard output, so that the network text echoed on a slow terminal does
// not hold up the work that makes the next lines. Blocks are written whole
// and in the order they were queued; at most kMaxQueuedBytes wait at a time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wosnet {

class ScreenWriter {
 public:
  explicit ScreenWriter(int fd) : fd_(fd) {}
  ~ScreenWriter();  // writes what is queued, then ends the thread
  ScreenWriter(const ScreenWriter&) = delete;
  ScreenWriter& operator=(const ScreenWriter&) = delete;

  // Queues the bytes; the string is taken and comes back empty, holding a
  // spare buffer where there is one. Waits while the queue is full. Once a
  // write has failed (the reader of the output has gone), bytes are dropped.
  void Queue(std::string& bytes);
  // Waits until everything queued has been written.
  void Drain();
  // True once a write has failed.
  bool gone() const { return gone_.load(std::memory_order_relaxed); }

 private:
  static constexpr size_t kMaxQueuedBytes = 4 << 20;
  static constexpr size_t kMaxSpareBuffers = 4;

  void Run();

  const int fd_;
  std::mutex mutex_;
  std::condition_variable work_;  // a block was queued, or the thread must stop
  std::condition_variable room_;  // a block was written
  std::deque<std::string> blocks_;
  std::vector<std::string> spare_;
  size_t queued_bytes_ = 0;
  bool writing_ = false;  // the thread holds a block taken off the queue
  bool stopping_ = false;
  std::atomic<bool> gone_{false};
  std::thread thread_;  // started with the first block
};

}  // namespace wosnet
