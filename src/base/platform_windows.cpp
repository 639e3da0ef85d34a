// The platform layer on Windows: files by name through the Windows API with
// 64-bit sizes and offsets, reads and writes at an offset, the folder lock,
// the local date, and the system's own error codes and words.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <string>

#include "base/platform.h"

namespace wosnet::platform {
namespace {

// The error code of the last failed call of this layer, for each thread.
thread_local int last_error = 0;

// The most one ReadFile or WriteFile call moves; the loops go on from there.
constexpr DWORD kMaxTransfer = 1u << 30;

int Fail() {
  last_error = static_cast<int>(GetLastError());
  return -1;
}

HANDLE Native(Handle h) { return reinterpret_cast<HANDLE>(h); }
Handle Wrap(HANDLE h) { return reinterpret_cast<Handle>(h); }

// Names are UTF-8; the wide calls take them as the system spells them.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const wchar_t* text, size_t length) {
  if (length == 0) return std::string();
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), narrow.data(), n, nullptr,
                      nullptr);
  return narrow;
}

// Every handle lets others read, write and delete: a file open here can be
// erased by name as on POSIX systems, and a table being written can be read.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Handle OpenWith(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  const HANDLE h = CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail();
  return Wrap(h);
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// The same file as far as the system knows: volume and file index.
bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

// A symbolic link (or other reparse point) of that name is removed, so that
// the file made next takes its place instead of the file it points to.
void RemoveLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    DeleteFileW(Wide(path).c_str());
  }
}

}  // namespace

Handle OpenRead(const std::string& path) {
  return OpenWith(path, GENERIC_READ, kShareAll, OPEN_EXISTING);
}

Handle OpenReadWrite(const std::string& path) {
  // Exclusive use: no other handle may write while this one is open, and
  // none opens for writing while another writes.
  return OpenWith(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  OPEN_EXISTING);
}

Handle Create(const std::string& path) {
  RemoveLink(path);
  return OpenWith(path, GENERIC_READ | GENERIC_WRITE, kShareAll, CREATE_ALWAYS);
}

Handle OpenLocked(const std::string& path, bool* busy) {
  *busy = false;
  // A lock file its last holder erased stays "delete pending" until that
  // holder's handle closes: opening it then is refused for a moment.
  for (int attempt = 0;; ++attempt) {
    RemoveLink(path);
    const Handle h = OpenWith(path, GENERIC_READ | GENERIC_WRITE, kShareAll, OPEN_ALWAYS);
    if (h == kNoHandle) {
      if (last_error == ERROR_ACCESS_DENIED && attempt < 50) {
        Sleep(20);
        continue;
      }
      return kNoHandle;
    }
    // The lock covers the whole possible file and goes with the process.
    OVERLAPPED whole = At(0);
    if (!LockFileEx(Native(h), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &whole)) {
      last_error = static_cast<int>(GetLastError());
      *busy = last_error == ERROR_LOCK_VIOLATION || last_error == ERROR_IO_PENDING;
      CloseHandle(Native(h));
      return kNoHandle;
    }
    // The holder before may have erased the file between our open and our
    // lock: then the lock is on a file nobody else will find; open again.
    const HANDLE named = CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool same = named != INVALID_HANDLE_VALUE && SameFile(Native(h), named);
    if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
    if (same) return h;
    CloseHandle(Native(h));
    if (attempt >= 50) {
      last_error = ERROR_ACCESS_DENIED;
      return kNoHandle;
    }
  }
}

bool Close(Handle h) {
  if (h == kNoHandle) {
    last_error = ERROR_INVALID_HANDLE;
    return false;
  }
  if (!CloseHandle(Native(h))) {
    last_error = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

int64_t ReadAt(Handle h, void* buffer, size_t n, uint64_t offset) {
  char* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < n) {
    OVERLAPPED at = At(offset + done);
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n - done, kMaxTransfer));
    if (!ReadFile(Native(h), out + done, want, &got, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return Fail();
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<int64_t>(done);
}

int64_t ReadAtInto(Handle h, const Buffer* buffers, size_t count, uint64_t offset) {
  int64_t done = 0;
  for (size_t i = 0; i < count; ++i) {
    if (buffers[i].size == 0) continue;
    const int64_t got =
        ReadAt(h, buffers[i].data, buffers[i].size, offset + static_cast<uint64_t>(done));
    if (got < 0) return -1;
    done += got;
    if (static_cast<size_t>(got) < buffers[i].size) break;  // the end of the file
  }
  return done;
}

int64_t WriteAt(Handle h, const void* buffer, size_t n, uint64_t offset) {
  const char* in = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < n) {
    OVERLAPPED at = At(offset + done);
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n - done, kMaxTransfer));
    if (!WriteFile(Native(h), in + done, want, &put, &at)) {
      if (done > 0) {
        last_error = static_cast<int>(GetLastError());
        break;
      }
      return Fail();
    }
    if (put == 0) {
      last_error = ERROR_DISK_FULL;
      break;
    }
    done += put;
  }
  return static_cast<int64_t>(done);
}

int64_t Size(Handle h) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Native(h), &size)) return Fail();
  return static_cast<int64_t>(size.QuadPart);
}

// Windows sets room aside only by making the file that long.
Reservation ReserveSpace(Handle, uint64_t, uint64_t) { return Reservation::kNotMade; }

bool Truncate(Handle h, uint64_t size) {
  FILE_END_OF_FILE_INFO end = {};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFileInformationByHandle(Native(h), FileEndOfFileInfo, &end, sizeof end)) {
    last_error = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

bool Erase(const std::string& path) {
  if (!DeleteFileW(Wide(path).c_str())) {
    last_error = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

bool Rename(const std::string& from, const std::string& to) {
  if (!MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    last_error = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

int64_t FreeDiskBytes(const std::string& folder) {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(Wide(folder).c_str(), &available, nullptr, nullptr)) return Fail();
  return static_cast<int64_t>(available.QuadPart);
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

int LastError() { return last_error; }

std::string ErrorText(int error) {
  wchar_t* words = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  if (length == 0 || words == nullptr) return "Unknown error " + std::to_string(error);
  std::string text = Narrow(words, length);
  LocalFree(words);
  // The message ends with a line end of its own; the alert adds its own.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

Date LocalDate() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return Date{now.wYear, now.wMonth, now.wDay};
}

int64_t PeakMemoryBytes() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<int64_t>(counters.PeakWorkingSetSize);
}

int64_t CoarseMilliseconds() { return static_cast<int64_t>(GetTickCount64()); }

double ThreadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return -1;
  // Both in units of 100 ns.
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

// The heap keeps what it frees on Windows, and large pages need a privilege
// ordinary users lack: both are left as they are.
void KeepFreedMemory() {}

void OpenNullOnClosedStandardStreams() {
  constexpr DWORD kStreams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (const DWORD stream : kStreams) {
    const HANDLE h = GetStdHandle(stream);
    if (h != nullptr && h != INVALID_HANDLE_VALUE) continue;
    const DWORD access = stream == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
    const HANDLE null = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (null != INVALID_HANDLE_VALUE) SetStdHandle(stream, null);
  }
}

void UseLargeMemoryPages(char** /*argv*/) {}

}  // namespace wosnet::platform
