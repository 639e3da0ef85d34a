// Shared pieces of the micro-benchmarks: a console that shows nothing, a
// wall clock, a scratch folder removed at the end, the size scale read
// from BENCH_SCALE, and the frame of each benchmark's main.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform.h"
#include "store/console.h"

namespace wosnet::bench {

// A console with no screen and no keys that tells its alerts on standard
// error; every alert takes its first choice.
class NullConsole : public SilentConsole {
 public:
  size_t Alert(const std::vector<std::string>& lines,
               const std::vector<std::string>& choices) override {
    for (const std::string& line : lines) std::fprintf(stderr, "alert: %s\n", line.c_str());
    return SilentConsole::Alert(lines, choices);
  }
};

// Seconds since the stopwatch was made or last restarted.
class Stopwatch {
 public:
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}
  void Restart() { start_ = std::chrono::steady_clock::now(); }
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// A fresh folder under $BENCH_DIR (or /tmp), removed with everything in it.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view name) {
    const char* base = std::getenv("BENCH_DIR");
    path_ = std::filesystem::path(base != nullptr && *base != '\0' ? base : "/tmp") /
            (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A count scaled by BENCH_SCALE (default 1; e.g. 0.1 for a tenth), at least 1.
inline int64_t Scaled(int64_t count) {
  const char* text = std::getenv("BENCH_SCALE");
  const double scale = text != nullptr && *text != '\0' ? std::atof(text) : 1.0;
  const double scaled = static_cast<double>(count) * (scale > 0 ? scale : 1.0);
  return scaled < 1 ? 1 : static_cast<int64_t>(scaled);
}

// Runs a benchmark in a scratch folder of its own on the heap the program
// itself uses (both sides of every comparison alike); a failure is printed
// and gives exit status 1.
inline int RunBench(const char* name, char** argv,
                    const std::function<void(const std::filesystem::path&)>& body) {
  platform::UseLargeMemoryPages(argv);
  try {
    ScratchDir dir(name);
    std::printf("== %s (folder %s)\n", name, dir.path().c_str());
    std::fflush(stdout);
    body(dir.path());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", name, error.what());
    return 1;
  }
  return 0;
}

}  // namespace wosnet::bench
