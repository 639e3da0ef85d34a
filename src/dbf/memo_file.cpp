/*
 * Stores memo texts in numbered blocks and reads them back from two places that meet at
 * file_size_: the file below it and tail_ from it on. Append places a text at next_free_, Flush
 * moves the tail into the file and then updates the header's block number, and Read follows a memo
 * across the join. Writes are queued, so ReadFrom settles the range it is about to read, and Reset
 * and Close settle everything before they truncate or close.
 */
#include "dbf/memo_file.h"

#include <algorithm>
#include <cstring>

#include "dbf/format.h"

namespace wosnet {

std::unique_ptr<MemoFile> MemoFile::Open(const std::string& path, int* os_error, FileUse use) {
  platform::Handle file =
      use == FileUse::kExclusive ? platform::OpenReadWrite(path) : platform::OpenRead(path);
  if (file == platform::kNoHandle) {
    *os_error = platform::LastError();
    return nullptr;
  }
  auto memo = std::unique_ptr<MemoFile>(new MemoFile());
  memo->file_ = platform::File(file);
  memo->path_ = path;
  if (use == FileUse::kExclusive) memo->writes_.ReserveAhead();
  int64_t size = platform::Size(file);
  memo->file_size_ = size > 0 ? static_cast<uint64_t>(size) : 0;
  char first[4] = {0, 0, 0, 0};
  if (platform::ReadAt(file, first, 4, 0) == 4) memo->next_free_ = DecodeMemoNextFree(first);
  // Block 0 holds the header, so a stored zero cannot be a place for a memo.
  if (memo->next_free_ == 0) memo->next_free_ = 1;
  return memo;
}

uint32_t MemoFile::Append(std::string_view text) {
  const uint32_t block = next_free_;
  const uint64_t offset = static_cast<uint64_t>(block) * kMemoBlockBytes;
  std::string bytes(text);
  bytes += kEndOfFile;
  bytes += kEndOfFile;
  // The block can start inside the file: with 512-byte blocks, a 511-byte text and its first end
  // mark fill one block, and the second mark spills into the next, which the next memo overwrites.
  // The tail goes out first because it begins at file_size_, which this branch may raise.
  if (offset < file_size_) {
    Flush();
    Put(bytes.data(), bytes.size(), offset);
    file_size_ = std::max<uint64_t>(file_size_, offset + bytes.size());
  } else {
    const size_t at = offset - file_size_;
    // Zeros fill the gap between the last memo's end and this block's start.
    if (tail_.size() < at + bytes.size()) tail_.resize(at + bytes.size(), '\0');
    std::memcpy(&tail_[at], bytes.data(), bytes.size());
  }
  next_free_ = block + static_cast<uint32_t>(text.size() / kMemoBlockBytes) + 1;
  header_dirty_ = true;
  if (tail_.size() >= kTailBytes) Flush();
  return block;
}

bool MemoFile::ReadFrom(uint64_t offset) const {
  constexpr uint64_t kChunkBytes = 4096;
  constexpr uint64_t kRunBytes = 256 * 1024;
  // Memos start on block boundaries, so a gap after the last one read still counts as in order: an
  // end at 1100 and a start at 1536, for example.
  const bool in_order = offset >= read_end_ && offset - read_end_ < kRunBytes;
  // Needs offset below file_size_, as Read checks, or the subtraction would wrap.
  const size_t n =
      static_cast<size_t>(std::min(in_order ? kRunBytes : kChunkBytes, file_size_ - offset));
  writes_.SettleRange(offset, n);
  read_bytes_.resize(n);
  read_offset_ = offset;
  if (platform::ReadAt(file_.get(), read_bytes_.data(), n, offset) != static_cast<int64_t>(n)) {
    // An empty buffer matches no offset, so Read cannot take bytes from a failed read.
    read_bytes_.clear();
    return false;
  }
  return true;
}

std::string MemoFile::Read(uint32_t block) const {
  std::string text;
  uint64_t offset = static_cast<uint64_t>(block) * kMemoBlockBytes;
  const uint64_t end = file_size_ + tail_.size();
  while (offset < end) {
    const char* chunk;
    size_t n;
    if (offset < file_size_) {
      if (offset < read_offset_ || offset >= read_offset_ + read_bytes_.size()) {
        if (!ReadFrom(offset)) break;
      }
      chunk = read_bytes_.data() + (offset - read_offset_);
      n = static_cast<size_t>(read_offset_ + read_bytes_.size() - offset);
    } else {
      chunk = tail_.data() + (offset - file_size_);
      n = static_cast<size_t>(end - offset);
    }
    const char* stop = static_cast<const char*>(std::memchr(chunk, kEndOfFile, n));
    if (stop != nullptr) {
      text.append(chunk, stop - chunk);
      offset += static_cast<uint64_t>(stop - chunk);
      break;
    }
    text.append(chunk, n);
    offset += n;
  }
  read_end_ = offset;
  return text;
}

void MemoFile::Reset() {
  tail_.clear();
  std::string header = EncodeMemoHeader(1);
  Put(header.data(), header.size(), 0);
  // A write still queued could land after the truncation and lengthen the file again.
  Settle();
  if (!platform::Truncate(file_.get(), header.size()) && error_ == 0)
    error_ = platform::LastError();
  file_size_ = header.size();
  next_free_ = 1;
  header_dirty_ = false;
}

void MemoFile::Flush() {
  if (!file_.is_open()) return;
  if (!tail_.empty()) file_size_ += writes_.Write(file_.get(), tail_, file_size_);
  if (header_dirty_) {
    char first[4];
    PutU32(first, next_free_);
    Put(first, 4, 0);
    header_dirty_ = false;
  }
}

void MemoFile::Close() {
  if (!file_.is_open()) return;
  Flush();
  Settle();
  (void)writes_.Finish();  // settled: nothing more to learn
  if (!file_.Close() && error_ == 0) error_ = platform::LastError();
}

void MemoFile::Settle() const {
  const int os_error = writes_.Settle();
  if (os_error != 0 && !failed_) {
    failed_ = true;
    error_ = os_error;
  }
}

}  // namespace wosnet
