// The address pass on exports without full names (no "AF " lines) whose
// address lines all name one author: every link is sought through the short
// name in au.dbf, which all documents share. Times the pass alone at growing
// sizes; a pass linear in the records keeps its time per record.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_util.h"
#include "derive/addresses.h"
#include "run/driver.h"
#include "store/store.h"

namespace wosnet::bench {
namespace {

// `records` documents, each with two authors and one address line that
// names both; the first is the same in every document, and his short name
// stands in au.dbf exactly as it is sought there (upper case), so that the
// scan of the seek passes every document's entry.
std::string Export(int64_t records) {
  std::string text = "FN Clarivate Analytics Web of Science\nVR 1.0\n";
  for (int64_t i = 1; i <= records; ++i) {
    const std::string n = std::to_string(i);
    text += "PT J\nAU SMITH, J\n   Doe" + n + ", A\nTI Title " + n + "\nC1 [Smith, J; Doe" + n +
            ", A] Univ X, Dept Y, City " + n + ", Country\nPY 2020\nER\n\n";
  }
  return text + "EF\n";
}

void Measure(const std::filesystem::path& dir, int64_t records) {
  { std::ofstream(dir / "data.txt", std::ios::binary) << Export(records); }
  NullConsole console;
  Store store(console, dir);
  CommandLine line;
  line.level = 'C';
  line.equation = 3;
  line.map.enabled = false;
  if (RunProgram(store, line) != 0) throw std::runtime_error("the run failed");
  // The tables of the import stand; the pass is run again alone and timed.
  Stopwatch clock;
  AddressPass(store);
  const double seconds = clock.Seconds();
  std::printf("%8lld records without AF lines: address pass %8.3f s  (%6.2f us a record)\n",
              static_cast<long long>(records), seconds,
              seconds * 1e6 / static_cast<double>(records));
  std::fflush(stdout);
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::filesystem::remove(entry.path());
  }
}

}  // namespace
}  // namespace wosnet::bench

// Arguments are ignored; the sizes are scaled by BENCH_SCALE.
int main(int /*argc*/, char** argv) {
  using namespace wosnet::bench;
  return RunBench("addresses_bench", argv, [](const std::filesystem::path& dir) {
    for (const int64_t records : {20'000, 200'000}) Measure(dir, Scaled(records));
  });
}
