// Byte files: a platform handle with a tracked position. Reads and writes go
// through the platform layer at that position; the first failure is kept.

#include "store/byte_file.h"

#include <utility>

namespace wosnet {

// Keeps a platform handle together with its position and the first error, so callers need no
// seeking. OpenForReading and Create give back an object even on failure, with is_open false and
// the error set. Read and Write move the position on by the bytes really transferred. The handle
// is closed by Close, by the destructor or before a move assignment replaces it.
ByteFile::~ByteFile() {
  if (is_open()) platform::Close(handle_);
}

// The source is left without a handle, so its destructor closes nothing.
ByteFile::ByteFile(ByteFile&& other) noexcept
    : handle_(std::exchange(other.handle_, platform::kNoHandle)),
      position_(std::exchange(other.position_, 0)),
      error_(std::exchange(other.error_, 0)) {}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    if (is_open()) platform::Close(handle_);
    handle_ = std::exchange(other.handle_, platform::kNoHandle);
    position_ = std::exchange(other.position_, 0);
    error_ = std::exchange(other.error_, 0);
  }
  return *this;
}

ByteFile ByteFile::OpenForReading(const std::string& path) {
  ByteFile file(platform::OpenRead(path));
  if (!file.is_open()) file.error_ = platform::LastError();
  return file;
}

ByteFile ByteFile::Create(const std::string& path) {
  ByteFile file(platform::Create(path));
  if (!file.is_open()) file.error_ = platform::LastError();
  return file;
}

size_t ByteFile::Read(char* buffer, size_t n) {
  if (!is_open() || n == 0) return 0;
  const int64_t got = platform::ReadAt(handle_, buffer, n, position_);
  if (got < 0) {
    // A later failure does not replace the number of the first one.
    if (error_ == 0) error_ = platform::LastError();
    return 0;
  }
  position_ += static_cast<uint64_t>(got);
  return static_cast<size_t>(got);
}

size_t ByteFile::Write(std::string_view bytes) {
  if (!is_open() || bytes.empty()) return 0;
  const int64_t put = platform::WriteAt(handle_, bytes.data(), bytes.size(), position_);
  if (put < 0) {
    if (error_ == 0) error_ = platform::LastError();
    return 0;
  }
  // A short write counts as a failure too, though the bytes that went out still move the position.
  if (static_cast<size_t>(put) < bytes.size() && error_ == 0) {
    error_ = platform::LastError();
  }
  position_ += static_cast<uint64_t>(put);
  return static_cast<size_t>(put);
}

bool ByteFile::Close() {
  if (!is_open()) return false;
  const bool ok = platform::Close(handle_);
  if (!ok && error_ == 0) error_ = platform::LastError();
  handle_ = platform::kNoHandle;
  position_ = 0;
  return ok;
}

}  // namespace wosnet
