// The reference pass ahead of its place in the run, on a thread of its own
// with a store and a screen of its own; cr.dbf's bytes from before it are
// kept, so that a pass that does not finish can leave the table as it was.
#include <system_error>

#include "base/platform.h"
#include "base/step_timer.h"
#include "derive/references.h"
#include "store/alert.h"

namespace wosnet {
namespace {

// An empty table is its header: a few hundred bytes for cr.dbf.
constexpr int64_t kMostBytesKept = 64 * 1024;

// The whole file, or false when it cannot be read or is larger than `most`.
bool ReadSmallFile(const std::string& path, int64_t most, std::string* bytes) {
  platform::File file(platform::OpenRead(path));
  if (!file.is_open()) return false;
  const int64_t size = platform::Size(file.get());
  if (size < 0 || size > most) return false;
  bytes->assign(static_cast<size_t>(size), '\0');
  return platform::ReadAt(file.get(), bytes->data(), bytes->size(), 0) == size;
}

}  // namespace

ReferencesAhead::ReferencesAhead(std::filesystem::path dir) : dir_(std::move(dir)) {
  if (ReadSmallFile((dir_ / "cr.dbf").string(), kMostBytesKept, &before_)) {
    try {
      thread_ = std::thread([this] { Run(); });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: the step runs the pass in place.
    }
  }
  MarkEnded();
}

ReferencesAhead::~ReferencesAhead() {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_relaxed);
  thread_.join();
  PutBack();
}

bool ReferencesAhead::Finish() {
  if (!thread_.joinable()) return false;
  thread_.join();
  if (!filled_) PutBack();
  return filled_;
}

void ReferencesAhead::Run() {
  StepTimer timer;
  filled_ = RunUnseen(dir_, [this](Store& store) {
    FillReferencesShared(store, stop_);
    return !stop_.load(std::memory_order_relaxed);
  });
  timer.Lap("REFERENCES.AHEAD");
  MarkEnded();
}

void ReferencesAhead::MarkEnded() {
  {
    std::lock_guard<std::mutex> lock(ended_mutex_);
    ended_ = true;
  }
  ended_changed_.notify_all();
}

void ReferencesAhead::WaitUntilEnded() const {
  std::unique_lock<std::mutex> lock(ended_mutex_);
  ended_changed_.wait(lock, [this] { return ended_; });
}

void ReferencesAhead::PutBack() {
  const std::string path = (dir_ / "cr.dbf").string();
  std::string now;
  if (ReadSmallFile(path, kMostBytesKept, &now) && now == before_) return;
  // Rewritten in place, so that the file keeps its permissions. Where even
  // this fails the pass at its place in the run meets the same trouble.
  platform::File file(platform::Create(path));
  if (file.is_open()) (void)platform::WriteAt(file.get(), before_.data(), before_.size(), 0);
}

}  // namespace wosnet
