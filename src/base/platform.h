// The platform layer: the few file-system and date calls the store needs,
// kept in one place: platform_posix.cpp and platform_windows.cpp implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wosnet::platform {

// A raw file handle (a descriptor; on Windows a HANDLE's value); -1 when not
// open. Functions return -1/false on failure and leave the error number in
// LastError().
#if defined(_WIN32)
using Handle = intptr_t;
#else
using Handle = int;
#endif
constexpr Handle kNoHandle = -1;

[[nodiscard]] Handle OpenRead(const std::string& path);
[[nodiscard]] Handle OpenReadWrite(const std::string& path);  // existing file, exclusive use
// Created empty, replacing a file of that name; a symbolic link of that name
// is itself replaced, never written through to the file it points to.
[[nodiscard]] Handle Create(const std::string& path);
bool Close(Handle h);
// Reads/writes at an offset; return the bytes transferred, -1 on failure.
[[nodiscard]] int64_t ReadAt(Handle h, void* buffer, size_t n, uint64_t offset);
[[nodiscard]] int64_t WriteAt(Handle h, const void* buffer, size_t n, uint64_t offset);
// Reads consecutive bytes from the offset into the buffers in turn, each
// filled to its size before the next; returns the bytes read, -1 on failure.
struct Buffer {
  void* data;
  size_t size;
};
[[nodiscard]] int64_t ReadAtInto(Handle h, const Buffer* buffers, size_t count, uint64_t offset);
int64_t Size(Handle h);
[[nodiscard]] bool Truncate(Handle h, uint64_t size);
// Has the file system set aside the blocks of bytes [offset, offset + n)
// without changing the file's size; Truncate to the file's own size gives
// back what lies past its end. A reservation that failed may have set some
// of the blocks aside; one the system or the file system does not make has
// set none.
enum class Reservation { kMade, kNotMade, kFailed };
Reservation ReserveSpace(Handle h, uint64_t offset, uint64_t n);
bool Erase(const std::string& path);
// Gives the file `from` the name `to`, replacing a file of that name.
bool Rename(const std::string& from, const std::string& to);
bool Exists(const std::string& path);  // a regular file or anything of that name
bool IsRegularFile(const std::string& path);
// The bytes free for this process on the disk that holds `folder`; -1 unknown.
int64_t FreeDiskBytes(const std::string& folder);
// The operating system's error number of the last failure: errno on POSIX
// systems, the system error code (GetLastError) on Windows.
int LastError();
// The operating system's own words for an error number ("No such file or
// directory"; on Windows "The system cannot find the file specified.").
std::string ErrorText(int error);

// An open file that closes with its object. Close() closes it at once and
// tells whether the close went through (a failed close may be a failed write).
class File {
 public:
  File() = default;
  explicit File(Handle handle) : handle_(handle) {}
  ~File() {
    if (handle_ != kNoHandle) platform::Close(handle_);
  }
  File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      if (handle_ != kNoHandle) platform::Close(handle_);
      handle_ = other.handle_;
      other.handle_ = kNoHandle;
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  Handle get() const { return handle_; }
  bool is_open() const { return handle_ != kNoHandle; }
  [[nodiscard]] bool Close() {
    const Handle handle = handle_;
    handle_ = kNoHandle;
    return handle == kNoHandle || platform::Close(handle);
  }

 private:
  Handle handle_ = kNoHandle;
};

// Opens the lock file `path` (created when missing, its bytes kept; a
// symbolic link of that name is replaced by a file of its own) and locks
// it for this process alone. The system lets the lock go when the process
// ends, however it ends, so a lock left by a run that died is simply taken.
// Returns kNoHandle when the file cannot be opened or another process holds
// the lock; *busy tells the second case. The holder may erase the file before
// it closes the handle.
Handle OpenLocked(const std::string& path, bool* busy);

struct Date {
  int year = 1970;  // e.g. 2026
  int month = 1;    // 1-12
  int day = 1;      // 1-31
};
Date LocalDate();

// The most memory the process has held in RAM so far, in bytes; -1 unknown.
int64_t PeakMemoryBytes();

// The processor time the calling thread has used so far, in seconds; -1 unknown.
double ThreadCpuSeconds();

// A steady clock in milliseconds, only a few milliseconds fine but cheap
// enough to read once per line of output (the precise clock costs about
// 25 ns a read on the virtual machines we run on, the coarse one about 3).
int64_t CoarseMilliseconds();

// Called first thing in main: opens the null device on each of standard
// input, output and error that is closed, so that no file the program opens
// takes its place and receives the screen text.
void OpenNullOnClosedStandardStreams();

// Called next in main. Where the C library can back its heap with
// large memory pages on request, restarts the program (same arguments, same
// process) with that request made: the edge table, indexes and buffers of a
// big run then fault in a few hundred times instead of tens of thousands.
// Returns, doing nothing, where that is not possible or already done.
void UseLargeMemoryPages(char** argv);

// Asks the C library to keep freed heap memory for reuse instead of handing
// it back at once: the steps free and take large buffers in turn, and memory
// handed back has to be faulted in and cleared again; the threads share one
// heap for the same reason. Peak memory is not raised by it.
void KeepFreedMemory();

}  // namespace wosnet::platform
