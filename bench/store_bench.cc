// Table store micro-benchmark: appending, reading back, indexing and seeking,
// each timed against a plain baseline in the same run (1 MiB write/read
// calls, std::sort of the keys) and printed as a ratio.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "store/store.h"

namespace wosnet::bench {
namespace {

constexpr size_t kChunk = 1 << 20;
constexpr int kDataWidth = 210;
constexpr int kFieldnWidth = 3;
constexpr int kKeyWidth = 80;

// Writes `bytes` bytes to `path` in 1 MiB write calls.
void WritePlain(const std::filesystem::path& path, uint64_t bytes) {
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  std::vector<char> chunk(kChunk, ' ');
  for (uint64_t left = bytes; left > 0;) {
    const size_t n = left < kChunk ? static_cast<size_t>(left) : kChunk;
    if (::write(fd, chunk.data(), n) != static_cast<ssize_t>(n)) {
      throw std::runtime_error("write failed");
    }
    left -= n;
  }
  ::close(fd);
}

// Reads `path` through in 1 MiB read calls; returns a sum of its bytes.
uint64_t ReadPlain(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  std::vector<unsigned char> chunk(kChunk);
  uint64_t sum = 0;
  for (ssize_t n; (n = ::read(fd, chunk.data(), kChunk)) > 0;) {
    for (ssize_t i = 0; i < n; i += 64) sum += chunk[i];
  }
  ::close(fd);
  return sum;
}

// A record's data text: the record number spelled out over the width.
void FillRecord(std::string& data, int64_t record) {
  std::snprintf(data.data(), data.size() + 1, "%0*lld", kDataWidth, static_cast<long long>(record));
}

void Line(const char* what, double measured, double baseline, const char* target) {
  std::printf("%-34s store %8.3fs  baseline %8.3fs  ratio %6.2f  (%s)\n", what, measured, baseline,
              measured / baseline, target);
}

void SequentialBench(const std::filesystem::path& dir, int64_t records) {
  NullConsole console;
  Store store(console, dir);
  std::string data(kDataWidth, ' ');

  // Appending: every record written whole, then the table closed.
  Stopwatch clock;
  store.CreateTable("seq", {{"data", 'C', kDataWidth}, {"fieldn", 'C', kFieldnWidth}});
  for (int64_t i = 1; i <= records; ++i) {
    FillRecord(data, i);
    store.AppendBlank();
    store.Write(0, data);
    store.Write(1, "ABC");
  }
  store.CloseAll();
  const double append_time = clock.Seconds();
  const uint64_t bytes = std::filesystem::file_size(dir / "seq.dbf");
  ::sync();

  clock.Restart();
  WritePlain(dir / "plain.bin", bytes);
  const double write_time = clock.Seconds();
  ::sync();
  std::printf("%lld records of %d bytes, %.1f MB\n", static_cast<long long>(records),
              kDataWidth + kFieldnWidth, static_cast<double>(bytes) / 1e6);
  Line("append + close vs 1 MiB writes", append_time, write_time, "target <= 2.00");

  // Reading back in record order, both columns of every record.
  clock.Restart();
  store.Use("seq");
  uint64_t sum = 0;
  int64_t seen = 0;
  for (store.GoTop(); !store.Eof(); store.Skip()) {
    sum += static_cast<unsigned char>(store.ReadRaw(0)[kDataWidth - 1]);
    sum += static_cast<unsigned char>(store.ReadRaw(1)[0]);
    ++seen;
  }
  store.CloseAll();
  const double scan_time = clock.Seconds();
  clock.Restart();
  sum += ReadPlain(dir / "plain.bin");
  const double read_time = clock.Seconds();
  if (seen != records)
    std::printf("  read back %lld records, expected %lld\n", static_cast<long long>(seen),
                static_cast<long long>(records));
  Line("sequential read vs 1 MiB reads", scan_time, read_time, "both from the page cache");
  std::printf("  (checksum %llu)\n", static_cast<unsigned long long>(sum));
  std::filesystem::remove(dir / "seq.dbf");
  std::filesystem::remove(dir / "plain.bin");
}

void IndexBench(const std::filesystem::path& dir, int64_t key_count, int64_t seek_count) {
  NullConsole console;
  Store store(console, dir);
  std::mt19937_64 random(20261215);
  std::uniform_int_distribution<int> letter('A', 'Z');
  std::vector<std::string> keys(static_cast<size_t>(key_count), std::string(kKeyWidth, ' '));
  for (std::string& key : keys) {
    for (char& c : key) c = static_cast<char>(letter(random));
  }
  store.CreateTable("keys", {{"key", 'C', kKeyWidth}});
  for (const std::string& key : keys) {
    store.AppendBlank();
    store.Write(0, key);
  }

  Stopwatch clock;
  store.BuildIndex("keys", "key");
  const double index_time = clock.Seconds();
  std::vector<std::string> sorted = keys;
  clock.Restart();
  std::sort(sorted.begin(), sorted.end());
  const double sort_time = clock.Seconds();
  std::printf("%lld keys of %d bytes\n", static_cast<long long>(key_count), kKeyWidth);
  Line("build index vs std::sort", index_time, sort_time, "target <= 2.00");

  // Seeks of existing keys in random order.
  std::uniform_int_distribution<size_t> pick(0, keys.size() - 1);
  std::vector<size_t> order(static_cast<size_t>(seek_count));
  for (size_t& i : order) i = pick(random);
  int64_t found = 0;
  clock.Restart();
  for (size_t i : order) found += store.Seek(keys[i]) ? 1 : 0;
  const double seek_time = clock.Seconds();
  std::printf("%-34s %lld seeks %8.3fs  %.2f us per seek  (%lld found)\n", "seek existing keys",
              static_cast<long long>(seek_count), seek_time,
              seek_time * 1e6 / static_cast<double>(seek_count), static_cast<long long>(found));
  store.CloseAll();
}

}  // namespace
}  // namespace wosnet::bench

// Arguments (such as --benchmark_min_time from bench/run.sh) are ignored:
// every figure is measured once, at the sizes below times BENCH_SCALE.
int main(int /*argc*/, char** argv) {
  using namespace wosnet::bench;
  return RunBench("store_bench", argv, [](const std::filesystem::path& dir) {
    SequentialBench(dir, Scaled(10'000'000));
    std::fflush(stdout);
    IndexBench(dir, Scaled(1'000'000), Scaled(1'000'000));
  });
}
