// Per-step wall-clock times and the peak memory so far (MB) on standard error
// when WOSNET_TIMING is set.

#include "store/step_timer.h"

#include <cstdio>
#include <cstdlib>

#include "store/platform.h"

namespace wosnet {

StepTimer::StepTimer()
    : enabled_(std::getenv("WOSNET_TIMING") != nullptr), last_(std::chrono::steady_clock::now()) {}

void StepTimer::Lap(std::string_view step) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - last_).count();
  const int64_t peak = platform::PeakMemoryBytes();
  std::fprintf(stderr, "%.*s %.3f %lld\n", static_cast<int>(step.size()), step.data(), seconds,
               static_cast<long long>(peak >= 0 ? peak >> 20 : -1));
  last_ = now;
}

}  // namespace wosnet
