// Windows implementation of the console's OS calls. An output console counts
// as a terminal once it takes ANSI sequences (Windows 10 and later), so the
// screen is drawn as on a terminal; key mode turns off line input and echo,
// and keys are read as console events and handed on as the bytes a terminal
// sends (UTF-8 characters, ESC [ A for the cursor keys). The console's modes
// are put back at exit, and by a Ctrl-C or a closed window before the
// program ends.
// Standard input that is not a console (a pipe or a file) is read byte by
// byte, exactly as on POSIX systems.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "run/terminal.h"

namespace wosnet::terminal {
namespace {

constexpr int kEndingStatus = 130;  // as a shell reports a program ended by Ctrl-C

HANDLE Native(int fd) {
  switch (fd) {
    case kStdin:
      return GetStdHandle(STD_INPUT_HANDLE);
    case kStdout:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case kStderr:
      return GetStdHandle(STD_ERROR_HANDLE);
    default:
      return INVALID_HANDLE_VALUE;
  }
}

bool IsConsole(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

// The modes found before key mode and before the ANSI sequences were turned
// on; restored from the control handler too.
HANDLE key_input = INVALID_HANDLE_VALUE;
DWORD saved_input_mode = 0;
volatile LONG in_key_mode = 0;
struct Screen {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD saved_mode = 0;
  volatile LONG changed = 0;  // our mode is on and the saved one to restore
  bool ansi = false;          // takes ANSI sequences
  bool checked = false;
};
Screen screens[3];  // by stream number; kStdout and kStderr used

// Bytes of keys read from the console and not yet handed on, and the first
// half of a character outside the BMP.
std::deque<unsigned char> pending;
wchar_t high_surrogate = 0;

// Partial UTF-8 sequences at the end of a write to a console, per stream.
std::string unfinished[3];

bool WriteBytes(HANDLE h, const char* bytes, size_t n) {
  while (n > 0) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(n < (1u << 30) ? n : (1u << 30));
    if (!WriteFile(h, bytes, want, &put, nullptr) || put == 0) return false;
    bytes += put;
    n -= put;
  }
  return true;
}

// A console takes UTF-16: whole UTF-8 sequences are converted, a sequence cut
// at the end waits for the next write.
bool WriteConsoleText(int fd, HANDLE h, std::string_view bytes) {
  std::string& text = unfinished[fd];
  text.append(bytes);
  size_t whole = text.size();
  // A last sequence that is not complete yet stays for the next write.
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const unsigned char byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xc0) == 0x80) continue;  // a continuation byte
    const size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
    if (length > back) whole = text.size() - back;
    break;
  }
  if (whole == 0) return true;
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(whole), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(whole), wide.data(), n);
  text.erase(0, whole);
  const wchar_t* next = wide.data();
  size_t left = wide.size();
  while (left > 0) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(left < 8192 ? left : 8192);
    if (!WriteConsoleW(h, next, want, &put, nullptr) || put == 0) return false;
    next += put;
    left -= put;
  }
  return true;
}

// The input as it was before key mode, colours reset and the cursor shown.
// The screen keeps taking ANSI sequences: the run summary follows.
void RestoreKeys() {
  if (InterlockedExchange(&in_key_mode, 0) == 0) return;
  if (screens[kStdout].ansi) {
    static const char kReset[] = "\x1b[0m\x1b[?25h";
    WriteBytes(screens[kStdout].handle, kReset, sizeof(kReset) - 1);
  }
  SetConsoleMode(key_input, saved_input_mode);
}

void RestoreScreens() {
  for (Screen& screen : screens) {
    if (InterlockedExchange(&screen.changed, 0) != 0)
      SetConsoleMode(screen.handle, screen.saved_mode);
  }
}

// Ctrl-C, Ctrl-Break or the window closing: the console as it was, then the
// status a shell gives a program stopped by Ctrl-C. The handler runs on a
// thread of its own; the program ends at once, as from a signal.
BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      RestoreKeys();
      RestoreScreens();
      static const char kNewLine[] = "\r\n";
      WriteBytes(Native(kStdout), kNewLine, 2);
      TerminateProcess(GetCurrentProcess(), kEndingStatus);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void RestoreAtExit() {
  RestoreKeys();
  RestoreScreens();
}

// The exit function and the control handler, once.
void RestoreOnEveryWayOut() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(RestoreAtExit);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

// Turns on ANSI sequences for the console on `fd` where it can take them.
bool TakesAnsi(int fd) {
  Screen& screen = screens[fd];
  if (screen.checked) return screen.ansi;
  screen.checked = true;
  screen.handle = Native(fd);
  DWORD mode = 0;
  if (!IsConsole(screen.handle) || !GetConsoleMode(screen.handle, &mode)) return false;
  const DWORD wanted = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  if (wanted != mode) {
    RestoreOnEveryWayOut();
    if (!SetConsoleMode(screen.handle, wanted)) return false;  // before Windows 10
    screen.saved_mode = mode;
    InterlockedExchange(&screen.changed, 1);
  }
  screen.ansi = true;
  return true;
}

void Append(const char* bytes) {
  for (; *bytes != '\0'; ++bytes) pending.push_back(static_cast<unsigned char>(*bytes));
}

void AppendUtf8(uint32_t code) {
  if (code < 0x80) {
    pending.push_back(static_cast<unsigned char>(code));
  } else if (code < 0x800) {
    pending.push_back(static_cast<unsigned char>(0xc0 | (code >> 6)));
    pending.push_back(static_cast<unsigned char>(0x80 | (code & 0x3f)));
  } else if (code < 0x10000) {
    pending.push_back(static_cast<unsigned char>(0xe0 | (code >> 12)));
    pending.push_back(static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3f)));
    pending.push_back(static_cast<unsigned char>(0x80 | (code & 0x3f)));
  } else {
    pending.push_back(static_cast<unsigned char>(0xf0 | (code >> 18)));
    pending.push_back(static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3f)));
    pending.push_back(static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3f)));
    pending.push_back(static_cast<unsigned char>(0x80 | (code & 0x3f)));
  }
}

// One console event as the bytes a terminal would send for it; events that
// are not key presses give none.
void Translate(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  for (WORD repeat = 0; repeat < (key.wRepeatCount == 0 ? 1 : key.wRepeatCount); ++repeat) {
    switch (key.wVirtualKeyCode) {
      case VK_UP:
        Append("\x1b[A");
        continue;
      case VK_DOWN:
        Append("\x1b[B");
        continue;
      case VK_RIGHT:
        Append("\x1b[C");
        continue;
      case VK_LEFT:
        Append("\x1b[D");
        continue;
      case VK_ESCAPE:  // some consoles give it no character
        Append("\x1b");
        continue;
      default:
        break;
    }
    const wchar_t unit = key.uChar.UnicodeChar;
    if (unit == 0) continue;  // Shift, Ctrl, function keys
    if (unit >= 0xd800 && unit < 0xdc00) {
      high_surrogate = unit;
      continue;
    }
    if (unit >= 0xdc00 && unit < 0xe000) {
      if (high_surrogate != 0) {
        AppendUtf8(0x10000 + ((static_cast<uint32_t>(high_surrogate) - 0xd800) << 10) +
                   (static_cast<uint32_t>(unit) - 0xdc00));
      }
      high_surrogate = 0;
      continue;
    }
    AppendUtf8(unit);
  }
}

// Reads one console event (waiting for it) into the pending bytes; false
// when the console cannot be read.
bool ReadEvent(HANDLE h) {
  INPUT_RECORD record;
  DWORD got = 0;
  if (!ReadConsoleInputW(h, &record, 1, &got)) return false;
  if (got == 1) Translate(record);
  return true;
}

int TakePending() {
  const int byte = pending.front();
  pending.pop_front();
  return byte;
}

}  // namespace

bool IsTerminal(int fd) {
  if (fd == kStdout || fd == kStderr) return TakesAnsi(fd);
  return IsConsole(Native(fd));
}

bool EnterKeyMode(int fd) {
  if (in_key_mode != 0) return true;
  const HANDLE input = Native(fd);
  if (!GetConsoleMode(input, &saved_input_mode)) return false;
  RestoreOnEveryWayOut();
  // Keys one by one, no echo; Ctrl-C still reaches the control handler.
  DWORD mode = saved_input_mode;
  mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                              ENABLE_WINDOW_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
  mode |= ENABLE_PROCESSED_INPUT;
  if (!SetConsoleMode(input, mode)) return false;
  key_input = input;
  InterlockedExchange(&in_key_mode, 1);
  return true;
}

void Restore() { RestoreKeys(); }

// A write to a pipe whose reader has gone fails on Windows without further
// ado: nothing to arrange.
void KeepRunningWhenOutputCloses() {}

int ReadByte(int fd) {
  if (!pending.empty()) return TakePending();
  const HANDLE h = Native(fd);
  if (IsConsole(h)) {
    while (pending.empty()) {
      if (!ReadEvent(h)) return -1;
    }
    return TakePending();
  }
  unsigned char byte = 0;
  DWORD got = 0;
  if (!ReadFile(h, &byte, 1, &got, nullptr) || got != 1) return -1;
  return byte;
}

bool ByteWaiting(int fd, int timeout_ms) {
  if (!pending.empty()) return true;
  const HANDLE h = Native(fd);
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
  if (IsConsole(h)) {
    // Events that bring no bytes (key releases, focus, mouse) are used up.
    for (;;) {
      const ULONGLONG now = GetTickCount64();
      const DWORD wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
      if (WaitForSingleObject(h, wait) != WAIT_OBJECT_0) return false;
      if (!ReadEvent(h)) return false;
      if (!pending.empty()) return true;
    }
  }
  if (GetFileType(h) != FILE_TYPE_PIPE) return true;  // a file: its bytes or its end
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) return true;  // ended
    if (available > 0) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(5);
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  const HANDLE h = Native(fd);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return false;
  if (IsConsole(h)) return WriteConsoleText(fd, h, bytes);
  return WriteBytes(h, bytes.data(), bytes.size());
}

}  // namespace wosnet::terminal
