// The platform layer on the system at hand: offsets and sizes past 4 GB, the
// coarse clock, the error number and words of a failed open, and the lock
// that one holder at a time takes on the lock file and that lets its file be
// erased while held.

#include "base/platform.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winioctl.h>
#endif

#include <chrono>
#include <string>
#include <thread>

#include "test_util.h"

namespace wosnet {
namespace {

using testing::TempDir;

// The file's bytes past its start are left unwritten: the file system keeps
// it sparse (on Windows once it is told so), so the test costs no disk.
void MakeSparse([[maybe_unused]] platform::Handle file) {
#if defined(_WIN32)
  DWORD ignored = 0;
  DeviceIoControl(reinterpret_cast<HANDLE>(file), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0,
                  &ignored, nullptr);
#endif
}

TEST(PlatformTest, OffsetsAndSizesPastFourGigabytes) {
  TempDir dir;
  const std::string path = dir / "big.bin";
  platform::File file(platform::Create(path));
  ASSERT_TRUE(file.is_open()) << platform::ErrorText(platform::LastError());
  MakeSparse(file.get());
  constexpr uint64_t kFar = (5ull << 32) + 7;  // past 4 GB, odd low word
  const std::string tail = "far away";
  ASSERT_EQ(platform::WriteAt(file.get(), tail.data(), tail.size(), kFar),
            static_cast<int64_t>(tail.size()))
      << platform::ErrorText(platform::LastError());
  // The low word of the offset alone would land here: it must stay empty.
  ASSERT_EQ(platform::WriteAt(file.get(), "near", 4, 0), 4);
  EXPECT_EQ(platform::Size(file.get()), static_cast<int64_t>(kFar + tail.size()));

  std::string read(tail.size(), '\0');
  ASSERT_EQ(platform::ReadAt(file.get(), read.data(), read.size(), kFar),
            static_cast<int64_t>(tail.size()));
  EXPECT_EQ(read, tail);
  std::string low(4, '\0');
  ASSERT_EQ(platform::ReadAt(file.get(), low.data(), 4, 7), 4);
  EXPECT_EQ(low, std::string(4, '\0'));
  // Two buffers across the end of the file: the first filled, the second in part.
  char before[3] = {}, after[16] = {};
  const platform::Buffer buffers[] = {{before, sizeof before}, {after, sizeof after}};
  ASSERT_EQ(platform::ReadAtInto(file.get(), buffers, 2, kFar - 3), 3 + 8);
  EXPECT_EQ(std::string(after, 8), tail);

  ASSERT_TRUE(platform::Truncate(file.get(), (4ull << 32) + 1));
  EXPECT_EQ(platform::Size(file.get()), static_cast<int64_t>((4ull << 32) + 1));
  EXPECT_EQ(platform::ReadAt(file.get(), read.data(), read.size(), kFar), 0);
  ASSERT_TRUE(file.Close());
  EXPECT_TRUE(platform::Erase(path));
}

// The coarse clock the screen's flush interval is read from goes on in
// milliseconds, a few milliseconds fine.
TEST(PlatformTest, CoarseClockCountsMilliseconds) {
  const int64_t before = platform::CoarseMilliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const int64_t elapsed = platform::CoarseMilliseconds() - before;
  EXPECT_GE(elapsed, 40);
  EXPECT_LT(elapsed, 10000);
}

TEST(PlatformTest, FailedOpenGivesTheSystemsErrorNumberAndWords) {
  TempDir dir;
  EXPECT_EQ(platform::OpenRead(dir / "missing.txt"), platform::kNoHandle);
  // ENOENT and ERROR_FILE_NOT_FOUND are both 2.
  EXPECT_EQ(platform::LastError(), 2);
#if defined(_WIN32)
  // Windows' own words, or wine's.
  EXPECT_TRUE(platform::ErrorText(2) == "The system cannot find the file specified." ||
              platform::ErrorText(2) == "File not found.")
      << platform::ErrorText(2);
#else
  EXPECT_EQ(platform::ErrorText(2), "No such file or directory");
#endif
  EXPECT_FALSE(platform::Exists(dir / "missing.txt"));
  EXPECT_FALSE(platform::IsRegularFile(dir.path().string()));
  EXPECT_TRUE(platform::Exists(dir.path().string()));
}

TEST(PlatformTest, LockFileHasOneHolderAndCanBeErasedWhileHeld) {
  TempDir dir;
  const std::string path = dir / "wosnet.lck";
  bool busy = true;
  platform::File first(platform::OpenLocked(path, &busy));
  ASSERT_TRUE(first.is_open());
  EXPECT_FALSE(busy);
  ASSERT_EQ(platform::WriteAt(first.get(), "held", 4, 0), 4);

  EXPECT_EQ(platform::OpenLocked(path, &busy), platform::kNoHandle);
  EXPECT_TRUE(busy);

  // The holder erases the file, then lets it go: the next one starts afresh.
  EXPECT_TRUE(platform::Erase(path));
  ASSERT_TRUE(first.Close());
  EXPECT_FALSE(platform::Exists(path));
  platform::File second(platform::OpenLocked(path, &busy));
  ASSERT_TRUE(second.is_open());
  EXPECT_FALSE(busy);
  EXPECT_EQ(platform::Size(second.get()), 0);
}

}  // namespace
}  // namespace wosnet
