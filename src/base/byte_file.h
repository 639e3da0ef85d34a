// Byte files: raw files read and written as byte streams. Failures show no
// alert; they are results (false, 0 bytes). The file closes with its object.
// Writes are done behind the caller's back (store/write_behind.h): a failed
// write shows at a later write, a read, error() or the close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/platform.h"
#include "base/write_behind.h"

namespace wosnet {

class ByteFile {
 public:
  ByteFile() = default;
  ~ByteFile();
  ByteFile(ByteFile&& other) noexcept;
  ByteFile& operator=(ByteFile&& other) noexcept;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  static ByteFile OpenForReading(const std::string& path);
  static ByteFile Create(const std::string& path);  // empty, replacing

  bool is_open() const { return handle_ != platform::kNoHandle; }
  int error();  // OS error number of the first failure
  // Reads up to n bytes at the current position; returns the count (0 at the
  // end, on a bad handle or on failure; a failure also sets error()).
  [[nodiscard]] size_t Read(char* buffer, size_t n);
  // Writes bytes at the current position; returns the count taken: 0 once a
  // write has failed (disk full), which sets error().
  [[nodiscard]] size_t Write(std::string_view bytes);
  // The same, taking the string's buffer (the string comes back empty).
  [[nodiscard]] size_t WriteTaking(std::string& bytes);
  // Writes bytes at the current position at once, in the caller's thread:
  // once it returns the count, the bytes are in the file for any reader.
  [[nodiscard]] size_t WriteNow(std::string_view bytes);
  [[nodiscard]] bool Close();

 private:
  explicit ByteFile(platform::Handle h) : handle_(h) {}
  // Waits for the queued writes and keeps their first failure.
  void Settle();
  platform::Handle handle_ = platform::kNoHandle;
  std::unique_ptr<QueuedWrites> writes_;
  uint64_t position_ = 0;
  int error_ = 0;
};

}  // namespace wosnet
