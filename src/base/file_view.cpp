#include "base/file_view.h"

#include <algorithm>

namespace wosnet {

const char* FileView::Bytes(uint64_t offset, uint64_t n) {
  if (failed_ || file_ == platform::kNoHandle) return nullptr;
  const uint64_t end = offset + n;
  if (end > file_bytes_) {
    const int64_t size = platform::Size(file_);
    if (size < 0 || static_cast<uint64_t>(size) < end) return nullptr;
    file_bytes_ = static_cast<uint64_t>(size);
  }
  if (end > length_ || view_ == nullptr) {
    // Room for the file to grow to twice its size, or by 1 GB, before the
    // view is made again.
    constexpr uint64_t kGrowth = uint64_t{1} << 30;
    Drop();
    const uint64_t length = std::max(file_bytes_ * 2, file_bytes_ + kGrowth);
    view_ = platform::MapForReading(file_, length);
    if (view_ == nullptr) {
      failed_ = true;
      return nullptr;
    }
    length_ = length;
  }
  return view_ + offset;
}

void FileView::Drop() {
  if (view_ == nullptr) return;
  platform::Unmap(view_, length_);
  view_ = nullptr;
  length_ = 0;
}

}  // namespace wosnet
