// The percentage display of a long step, at most a few times per second.

#include "store/progress.h"

#include <algorithm>
#include <string>

namespace wosnet {
namespace {

constexpr auto kInterval = std::chrono::milliseconds(250);

}  // namespace

ProgressMeter::ProgressMeter(Console& console, int row, int col, int64_t total)
    : console_(console),
      row_(row),
      col_(col),
      total_(total),
      next_(std::chrono::steady_clock::now() + kInterval) {}

void ProgressMeter::Check(int64_t done) {
  const auto now = std::chrono::steady_clock::now();
  // A total of 0 or less leaves here, before the division below could divide by zero.
  if (now < next_ || total_ <= 0) return;
  next_ = now + kInterval;
  // Clamping keeps the result within 0 to 100: with a total of 200, 3 done gives 1 and 300 done
  // gives 100.
  const int percent = static_cast<int>(std::clamp<int64_t>(done, 0, total_) * 100 / total_);
  if (percent == shown_) return;
  shown_ = percent;
  console_.StepDone(done, total_);
  if (row_ < 0) return;
  std::string text = std::to_string(percent) + "%";
  // Padding to the length of "100%" gives every display the same width.
  text.resize(4, ' ');
  console_.Progress(row_, col_, text);
}

}  // namespace wosnet
