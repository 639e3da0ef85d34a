// A read-only view of an open file's bytes, for files that are read many
// times or read while they grow: a byte is reached where it lies in the
// system's file cache instead of being copied out of it. The view is made
// larger as the file grows. Where the system gives no view (Windows), or
// making one failed, Bytes answers nullptr and the owner reads by ReadAt.
#pragma once

#include <cstdint>

#include "base/platform.h"

namespace wosnet {

class FileView {
 public:
  FileView() = default;
  explicit FileView(platform::Handle file) : file_(file) {}
  ~FileView() { Drop(); }
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  // Bytes [offset, offset + n) of the file, valid until the next call;
  // nullptr when there is no view or the file does not hold them all (a
  // byte past the end of a file must not be touched through a view).
  // Writes of these bytes that are queued must have landed first.
  const char* Bytes(uint64_t offset, uint64_t n);

  // Views `file` from now on, giving up the view of the one before.
  void Open(platform::Handle file) {
    Drop();
    file_ = file;
    file_bytes_ = 0;
    failed_ = false;
  }
  // The file was cut to `size` bytes.
  void Shrunk(uint64_t size) {
    if (size < file_bytes_) file_bytes_ = size;
  }
  // Gives the view up (before the file closes); Bytes makes it again.
  void Drop();

 private:
  platform::Handle file_ = platform::kNoHandle;
  const char* view_ = nullptr;
  uint64_t length_ = 0;      // of the view; it may reach past the end of the file
  uint64_t file_bytes_ = 0;  // the file is known to hold this many bytes
  bool failed_ = false;
};

}  // namespace wosnet
