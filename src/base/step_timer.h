// Per-step wall-clock times for measuring a run: with WOSNET_TIMING set in
// the environment, each finished step writes "<step> <seconds> <peak MB>
// <cpu seconds>" to standard error (the peak memory of the process so far,
// the processor time of the calling thread in the step); otherwise the timer
// does nothing. Nothing of it reaches any file.
#pragma once

#include <chrono>
#include <string_view>

namespace wosnet {

class StepTimer {
 public:
  StepTimer();
  // Reports the time since the previous lap (or the start) under a step name.
  void Lap(std::string_view step);

 private:
  bool enabled_;
  std::chrono::steady_clock::time_point last_;
  double last_cpu_;
};

}  // namespace wosnet
