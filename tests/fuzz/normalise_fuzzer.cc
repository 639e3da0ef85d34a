// libFuzzer entry: the input normaliser on arbitrary bytes, checked for its
// line bound, the bytes it keeps and its agreement with the chunk steps.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wosnet::fuzz::CheckNormalise(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
