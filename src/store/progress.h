// How far a long step is, shown as a percentage after its progress message
// through Console::Progress (a terminal draws it in place; other consoles
// ignore it) and told to Console::StepDone. The clock is read once every few
// thousand units of work.
#pragma once

#include <chrono>
#include <cstdint>

#include "store/console.h"

namespace wosnet {

class ProgressMeter {
 public:
  // The percentage goes at `row`, `col` (nowhere with a row below 0; the
  // console's step display still hears of it); `total` is the whole work
  // (bytes, records) and may be 0.
  ProgressMeter(Console& console, int row, int col, int64_t total);

  // Reports `done` units of the total; cheap unless the display is due.
  void Update(int64_t done) {
    if (++calls_ < kCallsPerCheck) return;
    calls_ = 0;
    Check(done);
  }

 private:
  static constexpr int kCallsPerCheck = 4096;

  void Check(int64_t done);

  Console& console_;
  int row_;
  int col_;
  int64_t total_;
  int calls_ = 0;
  int shown_ = -1;
  std::chrono::steady_clock::time_point next_;
};

}  // namespace wosnet
