// libFuzzer entry: the network of arbitrary bytes as data.txt, counted with
// every edge in memory and again through scratch files, must be the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wosnet::fuzz::CountsAgreeUnderBudgets(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
