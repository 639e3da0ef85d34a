// Shared test helpers: a scripted console, fresh temporary folders and file
// reading/writing, and DBF helpers that mask the header date.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/console.h"

namespace wosnet::testing {

// A console that records everything written and answers from a key script.
// Keys: any byte; '\r' is Enter, '\x1b' is Esc. At the end of the script a
// wait returns -1, a form ends as with Esc, an alert takes `alert_default`.
class ScriptedConsole : public Console {
 public:
  explicit ScriptedConsole(std::string keys = "") : keys_(keys.begin(), keys.end()) {}
  void Clear() override;
  void WriteAt(int row, int col, std::string_view text) override;
  void Write(std::string_view bytes) override;
  void Form(std::vector<Field>& fields) override;
  int WaitKey() override;
  bool InputEnded() const override { return input_ended_; }
  size_t Alert(const std::vector<std::string>& lines,
               const std::vector<std::string>& choices) override;

  // Alerts answer from this queue of choice names ("Quit", "Retry",
  // "Default") before falling back to the first choice.
  std::deque<std::string> alert_answers;
  std::vector<std::vector<std::string>> alerts;  // lines of every alert shown
  std::string transcript;                        // everything written, in order
  std::vector<std::string> positioned;           // "row,col:text" of WriteAt

 private:
  std::deque<char> keys_;
  bool input_ended_ = false;
};

// A fresh empty folder under the system temp folder, removed at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// The disk room the file system holds for the file, in bytes (the file's
// size where the system does not tell).
uint64_t DiskBytesOf(const std::filesystem::path& path);
// The bytes of a DBF file with the three date bytes (offsets 1-3) set to 0.
std::string ReadDbfMasked(const std::filesystem::path& path);
// A file of the project's source tree (tests/data/..., examples/...).
std::filesystem::path SourcePath(std::string_view relative);

// The error numbers the platform layer gives for the failures the tests
// provoke: errno values on POSIX systems, system error codes on Windows.
#if defined(_WIN32)
inline constexpr int kErrorNoSuchFolder = 3;       // ERROR_PATH_NOT_FOUND
inline constexpr int kErrorIsAFolder = 5;          // ERROR_ACCESS_DENIED
inline constexpr int kErrorNotOpenForWriting = 5;  // ERROR_ACCESS_DENIED
#else
inline constexpr int kErrorNoSuchFolder = 2;       // ENOENT
inline constexpr int kErrorIsAFolder = 21;         // EISDIR
inline constexpr int kErrorNotOpenForWriting = 9;  // EBADF
#endif
// "(DOS Error n)", as the alert shows the number.
inline std::string DosError(int error) { return "(DOS Error " + std::to_string(error) + ")"; }

}  // namespace wosnet::testing
