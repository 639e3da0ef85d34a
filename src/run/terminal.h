// The operating-system side of the text console: whether the standard streams
// are terminals, key mode on and off, byte reads and writes. Every OS call of
// the run layer lives behind these functions (terminal_posix.cpp,
// terminal_windows.cpp).
#pragma once

#include <string_view>

namespace wosnet::terminal {

constexpr int kStdin = 0;
constexpr int kStdout = 1;
constexpr int kStderr = 2;

// On Windows an output console counts as a terminal once it takes ANSI
// sequences, which this turns on (until the program ends).
bool IsTerminal(int fd);

// Puts the terminal on `fd` into key mode (no line editing, no echo; Ctrl-C
// still interrupts) and arranges that it is restored on every way out:
// Restore(), normal exit, and SIGINT, SIGTERM, SIGHUP and SIGQUIT (which then
// exit with 128 + the signal number: 130 for Ctrl-C, 143 for SIGTERM). Ctrl-Z
// restores it while the program is stopped and takes it back on `fg`.
// Returns false when the mode cannot be set.
bool EnterKeyMode(int fd);
// Puts the terminal back as it was before EnterKeyMode; harmless otherwise.
void Restore();

// A write to a pipe whose reader has gone then fails (EPIPE) instead of
// ending the program.
void KeepRunningWhenOutputCloses();

// One byte from `fd`: 0..255, or -1 at the end of input or on an error.
int ReadByte(int fd);
// True when a byte can be read from `fd` within `timeout_ms` milliseconds.
bool ByteWaiting(int fd, int timeout_ms);
// Writes all of `bytes` to `fd` (retrying short writes); false on failure.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace wosnet::terminal
