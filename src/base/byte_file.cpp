// Byte files: a platform handle with a tracked position. Reads go through the
// platform layer at that position, writes through the write-behind queue; the
// first failure is kept.

#include "base/byte_file.h"

#include <utility>

namespace wosnet {

ByteFile::~ByteFile() {
  if (is_open()) (void)Close();  // no one to tell; owners that care close it themselves
}

// The source is left closed at position 0, so its destructor does nothing and the handle has one
// owner. The queue moves along with the handle its writes go to.
ByteFile::ByteFile(ByteFile&& other) noexcept
    : handle_(std::exchange(other.handle_, platform::kNoHandle)),
      writes_(std::move(other.writes_)),
      position_(std::exchange(other.position_, 0)),
      error_(std::exchange(other.error_, 0)) {}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed before its handle is overwritten, or the descriptor would
    // leak; the result of that close is dropped.
    if (is_open()) (void)Close();
    handle_ = std::exchange(other.handle_, platform::kNoHandle);
    writes_ = std::move(other.writes_);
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

void ByteFile::Settle() {
  if (writes_ == nullptr) return;
  const int os_error = writes_->Settle();
  if (os_error != 0 && error_ == 0) error_ = os_error;
}

int ByteFile::error() {
  Settle();
  return error_;
}

size_t ByteFile::Read(char* buffer, size_t n) {
  if (!is_open() || n == 0) return 0;
  // Bytes still queued may not be in the file yet, so a read waits for them first.
  Settle();
  const int64_t got = platform::ReadAt(handle_, buffer, n, position_);
  if (got < 0) {
    if (error_ == 0) error_ = platform::LastError();
    return 0;
  }
  position_ += static_cast<uint64_t>(got);
  return static_cast<size_t>(got);
}

size_t ByteFile::Write(std::string_view bytes) {
  std::string copy(bytes);
  return WriteTaking(copy);
}

size_t ByteFile::WriteTaking(std::string& bytes) {
  if (!is_open() || bytes.empty()) return 0;
  // The queue is made at the first write, so a file that is only read never has one.
  if (writes_ == nullptr) {
    writes_ = std::make_unique<QueuedWrites>();
    writes_->ReserveAhead();
  }
  if (error_ == 0) error_ = writes_->Failure();
  if (error_ != 0) return 0;
  const size_t n = writes_->Write(handle_, bytes, position_);
  // The position moves on by the count taken, though the bytes may reach the file later: 10 bytes
  // taken at 100 put the next write at 110.
  position_ += n;
  return n;
}

size_t ByteFile::WriteNow(std::string_view bytes) {
  if (!is_open() || bytes.empty()) return 0;
  Settle();
  if (error_ != 0) return 0;
  const int64_t put = platform::WriteAt(handle_, bytes.data(), bytes.size(), position_);
  // A partial write counts as a failure: with 1000 of 4096 bytes put, the result is 0 and the
  // position stays.
  if (put != static_cast<int64_t>(bytes.size())) {
    error_ = platform::LastError();
    return 0;
  }
  position_ += bytes.size();
  return bytes.size();
}

bool ByteFile::Close() {
  if (!is_open()) return false;
  if (writes_ != nullptr) {
    // The queue must finish before the handle is closed, since its writes go through that handle.
    const int os_error = writes_->Finish();
    if (os_error != 0 && error_ == 0) error_ = os_error;
  }
  const bool ok = platform::Close(handle_);
  if (!ok && error_ == 0) error_ = platform::LastError();
  handle_ = platform::kNoHandle;
  position_ = 0;
  // False also when an earlier write failed and the close itself went through.
  return ok && error_ == 0;
}

}  // namespace wosnet
