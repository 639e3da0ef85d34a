// libFuzzer entry: the network of each level built from arbitrary cs.dbf and
// au.dbf tables, as a run that skips the import reads them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wosnet::fuzz::BuildNetworkFromTables(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
