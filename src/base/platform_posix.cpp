// The platform layer on POSIX systems: files by name, reads and writes at an
// offset, and the local date. Every operating-system call of the store is here.

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <stdio.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/platform.h"

namespace wosnet::platform {
namespace {

// The error number of the last failed call of this layer, for each thread.
thread_local int last_error = 0;

int Fail() {
  last_error = errno;
  return -1;
}

// Opens with the flags, retrying when a signal interrupts the call.
Handle OpenWith(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail();
  return fd;
}

// Opens with the flags, which create the file when missing; a symbolic link
// of that name is removed first, so that the file is made in its place.
Handle CreateWith(const std::string& path, int flags) {
  for (int attempt = 0;; ++attempt) {
    const Handle h = OpenWith(path, flags | O_NOFOLLOW);
    if (h >= 0 || last_error != ELOOP || attempt == 8) return h;
    struct stat named;
    if (::lstat(path.c_str(), &named) != 0 || !S_ISLNK(named.st_mode)) return h;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Fail();
  }
}

}  // namespace

// O_NONBLOCK: a pipe put in the place of a file between a check and the open
// must not hold the open up waiting for a writer; files read as before.
Handle OpenRead(const std::string& path) { return OpenWith(path, O_RDONLY | O_NONBLOCK); }

Handle OpenReadWrite(const std::string& path) {
  Handle h = OpenWith(path, O_RDWR);
  if (h < 0) return h;
  // Exclusive use: a file another process holds open this way cannot be opened.
  if (::flock(h, LOCK_EX | LOCK_NB) != 0) {
    last_error = errno;
    ::close(h);
    return -1;
  }
  return h;
}

Handle OpenLocked(const std::string& path, bool* busy) {
  *busy = false;
  for (;;) {
    Handle h = CreateWith(path, O_RDWR | O_CREAT);
    if (h < 0) return h;
    int locked;
    do {
      locked = ::flock(h, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      last_error = errno;
      *busy = errno == EWOULDBLOCK;
      ::close(h);
      return -1;
    }
    // The holder before may have removed the file between our open and our
    // lock: then the lock is on a file nobody else will find; open again.
    struct stat held, named;
    if (::fstat(h, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      return h;
    }
    ::close(h);
  }
}

Handle Create(const std::string& path) { return CreateWith(path, O_RDWR | O_CREAT | O_TRUNC); }

bool Close(Handle h) {
  if (h < 0) {
    last_error = EBADF;
    return false;
  }
  if (::close(h) != 0) {
    last_error = errno;
    return false;
  }
  return true;
}

int64_t ReadAt(Handle h, void* buffer, size_t n, uint64_t offset) {
  char* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(h, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

int64_t ReadAtInto(Handle h, const Buffer* buffers, size_t count, uint64_t offset) {
  std::vector<iovec> parts;
  for (size_t i = 0; i < count; ++i) {
    if (buffers[i].size > 0) parts.push_back({buffers[i].data, buffers[i].size});
  }
  size_t first = 0;  // the part the next read starts in
  int64_t done = 0;
  while (first < parts.size()) {
    const int n = static_cast<int>(std::min<size_t>(parts.size() - first, IOV_MAX));
    ssize_t got = ::preadv(h, &parts[first], n, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    if (got == 0) break;
    done += got;
    // Past the parts filled; into the part filled in part.
    while (first < parts.size() && static_cast<size_t>(got) >= parts[first].iov_len) {
      got -= static_cast<ssize_t>(parts[first].iov_len);
      ++first;
    }
    if (got > 0) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + got;
      parts[first].iov_len -= static_cast<size_t>(got);
    }
  }
  return done;
}

int64_t WriteAt(Handle h, const void* buffer, size_t n, uint64_t offset) {
  const char* in = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < n) {
    ssize_t put = ::pwrite(h, in + done, n - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      if (done > 0) {
        last_error = errno;
        break;
      }
      return Fail();
    }
    if (put == 0) {
      last_error = ENOSPC;
      break;
    }
    done += static_cast<size_t>(put);
  }
  return static_cast<int64_t>(done);
}

int64_t Size(Handle h) {
  struct stat st;
  if (::fstat(h, &st) != 0) return Fail();
  return static_cast<int64_t>(st.st_size);
}

Reservation ReserveSpace(Handle h, uint64_t offset, uint64_t n) {
#if defined(__linux__)
  int rc;
  do {
    rc = ::fallocate(h, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(n));
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return Reservation::kMade;
  last_error = errno;
  return errno == EOPNOTSUPP || errno == ENOSYS ? Reservation::kNotMade : Reservation::kFailed;
#else
  (void)h;
  (void)offset;
  (void)n;
  return Reservation::kNotMade;
#endif
}

bool Truncate(Handle h, uint64_t size) {
  int rc;
  do {
    rc = ::ftruncate(h, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    last_error = errno;
    return false;
  }
  return true;
}

bool Erase(const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    last_error = errno;
    return false;
  }
  return true;
}

bool Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    last_error = errno;
    return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t FreeDiskBytes(const std::string& folder) {
  struct statvfs disk;
  if (::statvfs(folder.c_str(), &disk) != 0) return Fail();
  return static_cast<int64_t>(disk.f_bavail) * static_cast<int64_t>(disk.f_frsize);
}

int LastError() { return last_error; }

std::string ErrorText(int error) { return std::strerror(error); }

Date LocalDate() {
  time_t now = ::time(nullptr);
  struct tm local;
  Date date;
  if (::localtime_r(&now, &local) != nullptr) {
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
  }
  return date;
}

int64_t PeakMemoryBytes() {
  struct rusage usage;
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  return static_cast<int64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

double ThreadCpuSeconds() {
  timespec now;
  if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return -1;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int64_t CoarseMilliseconds() {
#ifdef CLOCK_MONOTONIC_COARSE
  constexpr clockid_t kClock = CLOCK_MONOTONIC_COARSE;
#else
  constexpr clockid_t kClock = CLOCK_MONOTONIC;
#endif
  timespec now;
  if (::clock_gettime(kClock, &now) != 0) return 0;
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void KeepFreedMemory() {
#if defined(__GLIBC__)
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);   // buffers up to 32 MB from the heap
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);  // free heap kept up to 256 MB
  // One heap for every thread: a buffer one thread frees is taken again by
  // another, where a heap of its own would give the thread fresh pages.
  ::mallopt(M_ARENA_MAX, 1);
#endif
}

void OpenNullOnClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor, which is this one while those below it are open.
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

void UseLargeMemoryPages(char** argv) {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
  return;
#endif
#endif
  // A privileged program has its tunables stripped: it would restart forever.
  if (getauxval(AT_SECURE) != 0 || argv == nullptr || argv[0] == nullptr) return;
  const char* found = getenv("GLIBC_TUNABLES");
  const bool had_tunables = found != nullptr;
  const std::string tunables = had_tunables ? found : "";
  if (tunables.find("glibc.malloc.hugetlb") != std::string::npos) return;
  const std::string value =
      (tunables.empty() ? std::string() : tunables + ":") + "glibc.malloc.hugetlb=1";
  if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not restarted: go on with ordinary pages, the environment as it was.
  if (had_tunables) {
    setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
  } else {
    unsetenv("GLIBC_TUNABLES");
  }
#else
  (void)argv;
#endif
}

}  // namespace wosnet::platform
