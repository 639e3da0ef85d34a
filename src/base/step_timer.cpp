// Per-step wall-clock times, the peak memory so far (MB) and the processor
// time of the calling thread on standard error when WOSNET_TIMING is set.

#include "base/step_timer.h"

#include <cstdio>
#include <cstdlib>

#include "base/platform.h"

namespace wosnet {

StepTimer::StepTimer()
    : enabled_(std::getenv("WOSNET_TIMING") != nullptr),
      last_(std::chrono::steady_clock::now()),
      last_cpu_(enabled_ ? platform::ThreadCpuSeconds() : 0) {}

void StepTimer::Lap(std::string_view step) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - last_).count();
  const int64_t peak = platform::PeakMemoryBytes();
  const double cpu = platform::ThreadCpuSeconds();
  std::fprintf(stderr, "%.*s %.3f %lld %.3f\n", static_cast<int>(step.size()), step.data(), seconds,
               static_cast<long long>(peak >= 0 ? peak >> 20 : -1), cpu - last_cpu_);
  last_ = now;
  last_cpu_ = cpu;
}

}  // namespace wosnet
