// The write-behind thread: one queue of (file, bytes, offset) jobs, done in
// order by one thread that starts with the first job. The queue holds at most
// kMaxQueuedBytes; a file that queues more waits until half of it is written.
// A writer that has emptied the queue sleeps until kWakeBytes are queued, or
// until a file waits for its writes: woken for every job, it would sleep and
// wake again for each. Emptied buffers are kept for reuse, so that a steady
// stream of writes does not keep asking for (and faulting in) fresh memory.
#include "base/write_behind.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace wosnet {

class WriteBehindThread {
 public:
  static WriteBehindThread& Instance() {
    static WriteBehindThread instance;
    return instance;
  }

  ~WriteBehindThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Queue(QueuedWrites* owner, platform::Handle file, std::string& bytes, uint64_t offset) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    if (queued_bytes_ >= kMaxQueuedBytes) {
      // A full queue: wait until half of it is written, then queue on, so
      // that writer and producer hand over work in batches, not job by job.
      WakeWriter();
      room_.wait(lock, [this] { return queued_bytes_ <= kResumeBytes || jobs_.empty(); });
    }
    queued_bytes_ += bytes.size();
    owner->pending_.fetch_add(1, std::memory_order_relaxed);
    const uint64_t sequence = ++last_sequence_;
    ForgetDone(owner);
    owner->ranges_.push_back({sequence, offset, offset + bytes.size()});
    jobs_.push_back(Job{owner, file, std::move(bytes), offset, sequence});
    bytes.clear();
    if (!spare_.empty()) {
      bytes = std::move(spare_.back());
      spare_.pop_back();
    }
    const bool wake = writer_idle_ && queued_bytes_ >= kWakeBytes;
    lock.unlock();
    if (wake) work_.notify_one();
  }

  void Wait(const QueuedWrites* owner) {
    if (owner->pending_.load(std::memory_order_acquire) == 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    WakeWriter();
    done_.wait(lock, [owner] { return owner->pending_.load(std::memory_order_relaxed) == 0; });
  }

  void WaitForRange(QueuedWrites* owner, uint64_t begin, uint64_t end) {
    if (owner->pending_.load(std::memory_order_acquire) == 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    ForgetDone(owner);
    uint64_t last_touching = 0;
    for (const QueuedWrites::Pending& range : owner->ranges_) {
      if (range.begin < end && begin < range.end) last_touching = range.sequence;
    }
    if (last_touching == 0) return;
    WakeWriter();
    done_.wait(lock, [owner, last_touching] { return owner->done_sequence_ >= last_touching; });
  }

 private:
  static constexpr size_t kMaxQueuedBytes = 8 << 20;
  static constexpr size_t kResumeBytes = kMaxQueuedBytes / 2;
  static constexpr size_t kWakeBytes = 4 << 20;
  static_assert(kWakeBytes < kMaxQueuedBytes, "a queue that is full has woken the writer");
  static constexpr size_t kMaxSpareBuffers = 8;
  static constexpr uint64_t kReserveBytes = 4 << 20;

  struct Job {
    QueuedWrites* owner;
    platform::Handle file;
    std::string bytes;
    uint64_t offset;
    uint64_t sequence;
  };

  WriteBehindThread() = default;

  // Before a wait for the writer (the lock held): it may sleep with less
  // than kWakeBytes queued.
  void WakeWriter() {
    if (writer_idle_ && !jobs_.empty()) work_.notify_one();
  }

  // Drops the ranges of the owner's writes that are done (the lock held).
  static void ForgetDone(QueuedWrites* owner) {
    auto& ranges = owner->ranges_;
    while (!ranges.empty() && ranges.front().sequence <= owner->done_sequence_) {
      ranges.pop_front();
    }
  }

  // Room on disk for a write that ends at `end`, taken kReserveBytes at a
  // time. Where none can be had (no such call, or the disk is nearly full)
  // the file goes on without: what a failed reservation may have taken is
  // given back at once, so that it never costs another file its room.
  static void Reserve(QueuedWrites& owner, platform::Handle file, uint64_t end) {
    if (owner.reserved_file_ != file) {
      if (owner.reserved_file_ != platform::kNoHandle) return;  // one file a queue
      const int64_t size = platform::Size(file);
      if (size < 0) return;
      owner.reserved_end_ = static_cast<uint64_t>(size);
    }
    if (end <= owner.reserved_end_) return;
    const uint64_t from = owner.reserved_end_;
    const platform::Reservation made =
        platform::ReserveSpace(file, from, end + kReserveBytes - from);
    if (made != platform::Reservation::kMade) {
      owner.reserve_ahead_ = false;
      // Room taken before and by this reservation goes back.
      if (made == platform::Reservation::kFailed || owner.reserved_file_ != platform::kNoHandle) {
        GiveBack(file);
      }
      owner.reserved_file_ = platform::kNoHandle;
      owner.reserved_end_ = 0;
      return;
    }
    owner.reserved_file_ = file;
    owner.reserved_end_ = end + kReserveBytes;
  }

  static void GiveBack(platform::Handle file) {
    const int64_t size = platform::Size(file);
    if (size >= 0) (void)platform::Truncate(file, static_cast<uint64_t>(size));
  }

 public:
  // After the owner's writes are settled.
  static void GiveBackReserved(QueuedWrites& owner) {
    if (owner.reserved_file_ == platform::kNoHandle) return;
    GiveBack(owner.reserved_file_);
    owner.reserved_file_ = platform::kNoHandle;
    owner.reserved_end_ = 0;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (jobs_.empty() && !stopping_) {
        writer_idle_ = true;
        work_.wait(lock);  // woken with work to do, or to stop
        writer_idle_ = false;
        continue;
      }
      if (jobs_.empty()) return;  // stopping, with nothing left to write
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      if (job.owner->reserve_ahead_) Reserve(*job.owner, job.file, job.offset + job.bytes.size());
      const int64_t put =
          platform::WriteAt(job.file, job.bytes.data(), job.bytes.size(), job.offset);
      const int os_error =
          put == static_cast<int64_t>(job.bytes.size()) ? 0 : platform::LastError();
      lock.lock();
      if (os_error != 0) {
        int none = 0;
        job.owner->error_.compare_exchange_strong(none, os_error);
      }
      queued_bytes_ -= job.bytes.size();
      job.owner->done_sequence_ = job.sequence;
      job.owner->pending_.fetch_sub(1, std::memory_order_release);
      if (spare_.size() < kMaxSpareBuffers) {
        job.bytes.clear();
        spare_.push_back(std::move(job.bytes));
      }
      // Woken after the lock is let go, the waiters find it free.
      const bool room = queued_bytes_ <= kResumeBytes;
      lock.unlock();
      if (room) room_.notify_all();
      done_.notify_all();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;  // a job was queued, or the thread must stop
  std::condition_variable room_;  // the queue has room
  std::condition_variable done_;  // a job is done
  std::deque<Job> jobs_;
  std::vector<std::string> spare_;
  size_t queued_bytes_ = 0;
  uint64_t last_sequence_ = 0;
  bool writer_idle_ = false;  // the writer sleeps on work_
  bool stopping_ = false;
  std::thread thread_;
};

size_t QueuedWrites::Write(platform::Handle file, std::string& bytes, uint64_t offset) {
  const size_t n = bytes.size();
  if (n > 0) WriteBehindThread::Instance().Queue(this, file, bytes, offset);
  return n;
}

void QueuedWrites::Write(platform::Handle file, const char* bytes, size_t n, uint64_t offset) {
  std::string copy(bytes, n);
  Write(file, copy, offset);
}

int QueuedWrites::Settle() {
  if (pending_.load(std::memory_order_acquire) != 0) WriteBehindThread::Instance().Wait(this);
  return error_.exchange(0);
}

int QueuedWrites::Finish() {
  const int os_error = Settle();
  WriteBehindThread::GiveBackReserved(*this);
  return os_error;
}

void QueuedWrites::SettleRange(uint64_t offset, uint64_t n) {
  if (pending_.load(std::memory_order_acquire) != 0) {
    WriteBehindThread::Instance().WaitForRange(this, offset, offset + n);
  }
}

}  // namespace wosnet
