// Byte files: raw files read and written as byte streams. Failures show no
// alert; they are results (false, 0 bytes). The file closes with its object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/platform.h"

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
  int error() const { return error_; }  // OS error number of the first failure
  // Reads up to n bytes at the current position; returns the count (0 at the
  // end, on a bad handle or on failure; a failure also sets error()).
  size_t Read(char* buffer, size_t n);
  // Writes bytes at the current position; returns the count written. A short
  // or failed write sets error() (disk full).
  size_t Write(std::string_view bytes);
  bool Close();

 private:
  explicit ByteFile(platform::Handle h) : handle_(h) {}
  platform::Handle handle_ = platform::kNoHandle;
  uint64_t position_ = 0;
  int error_ = 0;
};

}  // namespace wosnet
