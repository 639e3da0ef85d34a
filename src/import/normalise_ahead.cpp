// The normaliser ahead: data2.txt written on a thread of its own, each block
// made known once it is in the file.
#include "import/normalise_ahead.h"

#include <system_error>

#include "base/platform.h"
#include "base/step_timer.h"
#include "import/normalise.h"
#include "store/store.h"

namespace wosnet {

NormaliseAhead::NormaliseAhead(std::filesystem::path dir, const ImportInput& input,
                               const ImportCounts& counts)
    : dir_(std::move(dir)), input_(input), counts_(counts) {
  // About as many bytes come out as go in.
  auto add_size = [this](const std::string& path) {
    platform::File file(platform::OpenRead(path));
    if (file.is_open()) expected_size_ += static_cast<uint64_t>(platform::Size(file.get()));
  };
  if (input_.files.empty()) add_size((dir_ / "data.txt").string());
  for (const ExportFile& file : input_.files) add_size(file.path);
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    state_ = State::kFailed;  // no thread to be had: the run normalises in place
  }
}

NormaliseAhead::~NormaliseAhead() {
  if (thread_.joinable()) thread_.join();
}

void NormaliseAhead::Set(State state) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
  }
  changed_.notify_all();
}

void NormaliseAhead::Run() {
  StepTimer timer;
  const bool whole = RunUnseen(dir_, [this](Store& store) {
    return NormaliseWatched(store, input_, counts_, [this](uint64_t written) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        written_ = written;
        state_ = State::kWriting;
      }
      changed_.notify_all();
    });
  });
  Set(whole ? State::kWhole : State::kFailed);
  timer.Lap("NORMALISE.AHEAD");
}

bool NormaliseAhead::Started() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return state_ != State::kStarting; });
  return state_ != State::kFailed;
}

bool NormaliseAhead::Finish() {
  if (thread_.joinable()) thread_.join();
  return state_ == State::kWhole;
}

uint64_t NormaliseAhead::WaitBeyond(uint64_t read, bool* whole) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(
      lock, [&] { return written_ > read || state_ == State::kWhole || state_ == State::kFailed; });
  *whole = state_ == State::kWhole || state_ == State::kFailed;
  return written_;
}

}  // namespace wosnet
