// Writes done behind the caller's back: a read of bytes whose write is queued
// sees them, writes land in the order queued (a later write of the same bytes
// wins), and a failed write is reported by the next Settle, once.

#include "base/write_behind.h"

#include <gtest/gtest.h>

#include <string>

#include "base/platform.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::TempDir;

TEST(WriteBehindTest, ReadsSeeQueuedWritesInTheirOrder) {
  TempDir dir;
  const std::string path = (dir.path() / "f.bin").string();
  platform::Handle file = platform::Create(path);
  ASSERT_NE(file, platform::kNoHandle);
  QueuedWrites writes;
  // 64 blocks of 1 MB, each filled with its own letter, then block 3 again.
  constexpr size_t kBlock = 1 << 20;
  for (int b = 0; b < 64; ++b) {
    std::string bytes(kBlock, static_cast<char>('A' + b % 26));
    writes.Write(file, bytes, static_cast<uint64_t>(b) * kBlock);
    EXPECT_TRUE(bytes.empty());
  }
  writes.Write(file, "rewritten", 9, 3 * kBlock);

  // The bytes of block 3 and of the last block, read while later writes may
  // still be queued.
  writes.SettleRange(3 * kBlock, 9);
  std::string read(9, '\0');
  ASSERT_EQ(platform::ReadAt(file, read.data(), read.size(), 3 * kBlock), 9);
  EXPECT_EQ(read, "rewritten");
  writes.SettleRange(63 * kBlock + kBlock - 1, 1);
  ASSERT_EQ(platform::ReadAt(file, read.data(), 1, 63 * kBlock + kBlock - 1), 1);
  EXPECT_EQ(read[0], 'A' + 63 % 26);

  EXPECT_EQ(writes.Settle(), 0);
  EXPECT_EQ(platform::Size(file), static_cast<int64_t>(64 * kBlock));
  platform::Close(file);
}

TEST(WriteBehindTest, FailureIsReportedByTheNextSettleOnce) {
  TempDir dir;
  const std::string path = (dir.path() / "f.bin").string();
  platform::Close(platform::Create(path));
  platform::Handle read_only = platform::OpenRead(path);
  ASSERT_NE(read_only, platform::kNoHandle);
  QueuedWrites writes;
  writes.Write(read_only, "abc", 3, 0);
  writes.Write(read_only, "def", 3, 3);
  EXPECT_EQ(writes.Settle(), testing::kErrorNotOpenForWriting);
  EXPECT_EQ(writes.Failure(), 0);
  EXPECT_EQ(writes.Settle(), 0);
  platform::Close(read_only);
}

TEST(WriteBehindTest, RoomReservedAheadIsGivenBackByFinish) {
  TempDir dir;
  const std::string path = (dir.path() / "f.bin").string();
  platform::Handle file = platform::Create(path);
  ASSERT_NE(file, platform::kNoHandle);
  QueuedWrites writes;
  writes.ReserveAhead();
  constexpr size_t kPiece = 300000;  // pieces that end anywhere in a block
  std::string expected;
  for (int b = 0; b < 40; ++b) {
    std::string bytes(kPiece, static_cast<char>('a' + b % 26));
    expected += bytes;
    writes.Write(file, bytes, static_cast<uint64_t>(b) * kPiece);
  }
  EXPECT_EQ(writes.Finish(), 0);
  EXPECT_EQ(platform::Size(file), static_cast<int64_t>(expected.size()));
  platform::Close(file);
  EXPECT_EQ(testing::ReadFile(path), expected);
  EXPECT_LE(testing::DiskBytesOf(path), expected.size() + 64 * 1024);
}

}  // namespace
}  // namespace wosnet
