// The input normaliser on a thread of its own, so that the tag-line load can
// read data2.txt while it is written. The thread has a store and a screen of
// its own that show nothing and answer every alert with Quit: a normaliser
// that fails leaves it to the run to normalise again in place, where its
// alerts show as they always do.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>

#include "import/export_reader.h"
#include "store/fixed_width.h"

namespace wosnet {

class NormaliseAhead final : public GrowingFile {
 public:
  // Starts normalising `input` into data2.txt of the folder `dir`; what the
  // input holds is counted from `counts`.
  NormaliseAhead(std::filesystem::path dir, const ImportInput& input, const ImportCounts& counts);
  // Lets the normaliser finish data2.txt, as the run would have before going on.
  ~NormaliseAhead() override;
  NormaliseAhead(const NormaliseAhead&) = delete;
  NormaliseAhead& operator=(const NormaliseAhead&) = delete;

  // Waits until data2.txt is created: false when the input could not be
  // opened or data2.txt created, or no thread was had.
  bool Started();
  // Waits for the end: true when data2.txt was written whole without an
  // alert.
  bool Finish();
  // What the input held, once Finish is true.
  const ImportCounts& counts() const { return counts_; }

  uint64_t WaitBeyond(uint64_t read, bool* whole) override;
  uint64_t expected_size() const override { return expected_size_; }

 private:
  enum class State { kStarting, kWriting, kWhole, kFailed };
  void Run();
  void Set(State state);

  std::filesystem::path dir_;
  ImportInput input_;
  ImportCounts counts_;  // the thread's, read after the join
  uint64_t expected_size_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::kStarting;
  uint64_t written_ = 0;
  std::thread thread_;
};

}  // namespace wosnet
