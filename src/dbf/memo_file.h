// The DBT memo file of a table: memos are appended at the next free block;
// the bytes past the end of the file collect in a buffer, and the header's
// next free block is written when the buffer is. Writes go behind (see
// base/write_behind.h); the first failure is kept for the table's close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/platform.h"
#include "base/write_behind.h"

namespace wosnet {

// How a table's files are opened: for reading and writing by this open alone
// (a second open of them fails, in this process too), or for reading only,
// taking nothing from other opens (a step reading tables another step has
// finished while the run goes on).
enum class FileUse { kExclusive, kSharedReading };

class MemoFile {
 public:
  // Opens the memo file for exclusive use (or, shared, for reading only);
  // nullptr with *os_error set when it cannot be opened.
  [[nodiscard]] static std::unique_ptr<MemoFile> Open(const std::string& path, int* os_error,
                                                      FileUse use = FileUse::kExclusive);
  ~MemoFile() { Close(); }
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;

  // Appends a memo; returns its block.
  uint32_t Append(std::string_view text);
  // The memo at `block`: its bytes up to the first 0x1A.
  std::string Read(uint32_t block) const;
  // Starts the memo file again as a new 512-byte file.
  void Reset();
  void Flush();
  void Close();

  const std::string& path() const { return path_; }
  // The OS error number of the first failed write; 0 when none failed.
  int error() const { return error_; }
  bool failed() const { return failed_; }

 private:
  static constexpr size_t kTailBytes = 1 << 20;  // appended bytes kept before a write

  MemoFile() = default;

  void Put(const char* bytes, size_t n, uint64_t offset) {
    read_bytes_.clear();  // the file's bytes change under them
    writes_.Write(file_.get(), bytes, n, offset);
  }
  // Brings the file's bytes from `offset` into read_bytes_: a large run when
  // the memo follows the one read before (memos read in the order they were
  // written), else one small chunk. False when nothing could be read.
  bool ReadFrom(uint64_t offset) const;
  // Waits for the queued writes; the first failure is kept.
  void Settle() const;

  std::string path_;
  mutable bool failed_ = false;
  mutable int error_ = 0;
  platform::File file_;
  mutable QueuedWrites writes_;
  uint32_t next_free_ = 1;
  uint64_t file_size_ = 0;
  std::string tail_;  // bytes from file_size_ on
  // Bytes of the file as last read, from read_offset_ on; read_end_ is where
  // the last memo read ended.
  mutable std::string read_bytes_;
  mutable uint64_t read_offset_ = 0;
  mutable uint64_t read_end_ = 0;
  bool header_dirty_ = false;
};

}  // namespace wosnet
