/*
 * Lets store code run without a real screen or keyboard, and gives tests files to work on. The
 * console takes keys and alert answers from the front of two separate queues and records output
 * for later checks. Running out of keys sets a flag that InputEnded reports and nothing here
 * resets.
 */
#include "test_util.h"

#include <fstream>
#include <random>
#include <sstream>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace wosnet::testing {

void ScriptedConsole::Clear() { transcript += "<clear>"; }

void ScriptedConsole::WriteAt(int row, int col, std::string_view text) {
  positioned.push_back(std::to_string(row) + "," + std::to_string(col) + ":" + std::string(text));
  transcript += text;
}

void ScriptedConsole::Write(std::string_view bytes) { transcript += bytes; }

// Each field uses up one key. Enter, or a non-digit in a numeric field, leaves the value as it was
// and moves on; Esc leaves the remaining fields untouched.
void ScriptedConsole::Form(std::vector<Field>& fields) {
  for (auto& field : fields) {
    if (keys_.empty()) {
      input_ended_ = true;
      return;
    }
    char key = keys_.front();
    keys_.pop_front();
    if (key == '\x1b') return;
    if (key == '\r' || key == '\n') continue;
    if (field.numeric && (key < '0' || key > '9')) continue;
    field.value = key;
  }
}

int ScriptedConsole::WaitKey() {
  if (keys_.empty()) {
    input_ended_ = true;
    return -1;
  }
  // Unsigned, so a byte from 0x80 up can't be mistaken for the -1 that marks the end.
  unsigned char key = static_cast<unsigned char>(keys_.front());
  keys_.pop_front();
  return key;
}

// Answers that match none of the choices are dropped until one does.
size_t ScriptedConsole::Alert(const std::vector<std::string>& lines,
                              const std::vector<std::string>& choices) {
  alerts.push_back(lines);
  while (!alert_answers.empty()) {
    std::string answer = alert_answers.front();
    alert_answers.pop_front();
    for (size_t i = 0; i < choices.size(); ++i) {
      if (choices[i] == answer) return i;
    }
  }
  return 0;
}

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("wosnet-test-" + std::to_string(rd()));
    // False means the name is already taken, so another number is drawn; other failures throw.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  // With an error code, a failed removal doesn't throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

uint64_t DiskBytesOf(const std::filesystem::path& path) {
#if defined(_WIN32)
  return std::filesystem::file_size(path);
#else
  // st_blocks counts units of 512 bytes, so a sparse file can give less than its size.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_blocks) * 512;
#endif
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadDbfMasked(const std::filesystem::path& path) {
  std::string bytes = ReadFile(path);
  for (size_t i = 1; i < 4 && i < bytes.size(); ++i) bytes[i] = 0;
  return bytes;
}

std::filesystem::path SourcePath(std::string_view relative) {
  return std::filesystem::path(WOSNET_SOURCE_DIR) / relative;
}

}  // namespace wosnet::testing
