// Per-step wall-clock times on standard error when WOSNET_TIMING is set.

#include "store/step_timer.h"

#include <cstdio>
#include <cstdlib>

namespace wosnet {

StepTimer::StepTimer()
    : enabled_(std::getenv("WOSNET_TIMING") != nullptr), last_(std::chrono::steady_clock::now()) {}

void StepTimer::Lap(std::string_view step) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - last_).count();
  std::fprintf(stderr, "%.*s %.3f\n", static_cast<int>(step.size()), step.data(), seconds);
  last_ = now;
}

}  // namespace wosnet
