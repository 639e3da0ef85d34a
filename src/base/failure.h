// A failure described once as a value: what failed, on which file or name,
// with which OS error number, and which answers the alert may offer. The
// layers below the store return these; the store shows them (store/alert.h).
#pragma once

#include <string>
#include <string_view>

namespace wosnet {

// The answers an alert offers; Quit is always one of them.
enum class Answers { kQuit, kQuitRetry, kQuitDefault, kQuitRetryDefault };

struct Failure {
  std::string subsystem;    // "DBFNTX", "DBCMD", "SDF", "TERM", "BASE"
  int subcode = 0;          // 1001, 1004, ...
  std::string description;  // "Open error", "Create error", ...
  std::string name;         // file, operation, column or variable name
  int os_error = 0;         // the platform's error number, 0 when none
  bool can_retry = false;
  bool can_default = false;

  // "Error DBFNTX/1001  Open error: cs.dbf"
  std::string Message() const;

  // A file that cannot be opened or created, or read: trying again may
  // work, so Retry is offered unless told otherwise.
  static Failure Open(std::string subsystem, int subcode, std::string file, int os_error,
                      Answers answers = Answers::kQuitRetryDefault);
  static Failure Create(std::string subsystem, int subcode, std::string file, int os_error,
                        Answers answers = Answers::kQuitRetryDefault);
  static Failure Read(std::string subsystem, int subcode, std::string file, int os_error,
                      Answers answers = Answers::kQuitRetryDefault);
  // A write that failed: its bytes are gone, so Quit or Default unless told
  // otherwise.
  static Failure Write(std::string subsystem, int subcode, std::string file, int os_error,
                       Answers answers = Answers::kQuitDefault);
  // DBFNTX/1021 "Data width error": a number too wide for its column, named
  // in upper case (Quit, Default).
  static Failure DataWidth(std::string_view column_name);
  // DBCMD/2001 "Workarea not in use": an operation on an empty work area
  // (Quit only).
  static Failure WorkAreaNotInUse(std::string operation);
};

}  // namespace wosnet
