// What a count turns into for a column or a line (its text, whether it fits,
// whether it is above 0), worked out once per distinct count: counts repeat,
// most edges occurring once or twice with a few weights. Up to 2^20 distinct
// counts are kept; beyond, the kept ones are dropped and gathered anew.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace wosnet {

template <typename Made>
class CountTexts {
 public:
  // What `make(count)` gives, made the first time the count comes.
  template <typename Make>
  const Made& Of(double count, const Make& make) {
    const uint64_t bits = std::bit_cast<uint64_t>(count);
    if (auto found = made_.find(bits); found != made_.end()) return found->second;
    if (made_.size() >= kKept) made_.clear();
    return made_.emplace(bits, make(count)).first->second;
  }

 private:
  static constexpr size_t kKept = size_t{1} << 20;
  std::unordered_map<uint64_t, Made> made_;
};

}  // namespace wosnet
