// libFuzzer entry: a whole run on arbitrary bytes as data.txt, from the
// import through the derived tables to the networks of all three levels.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wosnet::fuzz::RunWholeImport(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
