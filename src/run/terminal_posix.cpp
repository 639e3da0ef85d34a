// POSIX implementation of the console's OS calls: termios key mode with the
// saved settings restored at exit, on the signals that end the program and
// while Ctrl-Z stops it, poll() for escape sequences, and plain read()/write()
// on the standard streams.

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "run/terminal.h"

namespace wosnet::terminal {
namespace {

// The settings found before key mode and those of key mode; restored from
// the signal handlers too, so they live in plain static storage.
struct termios saved_settings;
struct termios key_settings;
volatile sig_atomic_t key_mode_fd = -1;

// Resets colours, shows the cursor and puts the saved settings back. Uses
// only async-signal-safe calls.
void RestoreRaw() {
  const int fd = key_mode_fd;
  if (fd < 0) return;
  static const char kReset[] = "\x1b[0m\x1b[?25h";
  if (isatty(kStdout)) {
    [[maybe_unused]] ssize_t ignored = write(kStdout, kReset, sizeof(kReset) - 1);
  }
  tcsetattr(fd, TCSAFLUSH, &saved_settings);
  key_mode_fd = -1;
}

// A signal that ends the program: the terminal as it was, then the status a
// shell gives a program ended by that signal (130 for SIGINT, 143 for SIGTERM).
void OnEndingSignal(int signal_number) {
  RestoreRaw();
  static const char kNewLine[] = "\r\n";
  [[maybe_unused]] ssize_t ignored = write(kStdout, kNewLine, 2);
  _exit(128 + signal_number);
}

// Ctrl-Z: the terminal as it was while the program is stopped, key mode
// again when it goes on (fg).
void OnStop(int /*signal*/) {
  const int saved_errno = errno;
  const int fd = key_mode_fd;
  RestoreRaw();
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours = {};
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  kill(getpid(), SIGTSTP);  // stops here until SIGCONT
  sigaction(SIGTSTP, &ours, nullptr);
  if (fd >= 0 && tcsetattr(fd, TCSAFLUSH, &key_settings) == 0) key_mode_fd = fd;
  errno = saved_errno;
}

void RestoreAtExit() { RestoreRaw(); }

}  // namespace

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool EnterKeyMode(int fd) {
  if (key_mode_fd >= 0) return true;
  if (tcgetattr(fd, &saved_settings) != 0) return false;
  struct termios settings = saved_settings;
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the program writes CR LF itself
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;

  static bool handlers_installed = false;
  if (!handlers_installed) {
    handlers_installed = true;
    std::atexit(RestoreAtExit);
    struct sigaction action = {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int ending : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(ending, &action, nullptr);
    struct sigaction stop = {};
    stop.sa_handler = OnStop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &stop, nullptr);
  }
  key_settings = settings;
  if (tcsetattr(fd, TCSAFLUSH, &settings) != 0) return false;
  key_mode_fd = fd;
  return true;
}

void Restore() { RestoreRaw(); }

void KeepRunningWhenOutputCloses() { signal(SIGPIPE, SIG_IGN); }

int ReadByte(int fd) {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = read(fd, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

bool ByteWaiting(int fd, int timeout_ms) {
  struct pollfd request = {fd, POLLIN, 0};
  for (;;) {
    const int n = poll(&request, 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace wosnet::terminal
