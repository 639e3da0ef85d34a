/*
 * Queue starts the writer thread on the first non-empty block, and Run takes blocks off the front,
 * writing each with the mutex released so that callers can go on queuing. The mutex guards the
 * queue, the byte count and the flags. Run sleeps on work_, Queue and Drain on room_, and emptied
 * strings return to callers through spare_.
 */
#include "run/screen_writer.h"

#include <utility>

#include "run/terminal.h"

namespace wosnet {

ScreenWriter::~ScreenWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ScreenWriter::Queue(std::string& bytes) {
  if (bytes.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (gone()) {
    bytes.clear();
    return;
  }
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  // The limit is tested before the block is added, so one block may exceed it; an empty queue
  // takes a block of any size.
  room_.wait(lock, [this] { return queued_bytes_ < kMaxQueuedBytes || blocks_.empty(); });
  queued_bytes_ += bytes.size();
  blocks_.push_back(std::move(bytes));
  bytes.clear();
  if (!spare_.empty()) {
    bytes = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  work_.notify_one();
}

void ScreenWriter::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [this] { return blocks_.empty() && !writing_; });
}

void ScreenWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || !blocks_.empty(); });
    if (blocks_.empty()) return;  // stopping, with nothing left to write
    std::string block = std::move(blocks_.front());
    blocks_.pop_front();
    writing_ = true;
    lock.unlock();
    // After a failure the remaining blocks are taken off unwritten, so Drain and the destructor
    // still come to an end.
    const bool written = gone() || terminal::WriteAll(fd_, block);
    lock.lock();
    writing_ = false;
    if (!written) gone_.store(true, std::memory_order_relaxed);
    queued_bytes_ -= block.size();
    if (spare_.size() < kMaxSpareBuffers) {
      block.clear();
      spare_.push_back(std::move(block));
    }
    room_.notify_all();
  }
}

}  // namespace wosnet
