// A failure described once as a value: what failed, on which file or name,
// with which OS error number, and which answers the alert may offer. The
// layers below the store return these; the store shows them (store/alert.h).
#pragma once

#include <string>

namespace wosnet {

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
};

}  // namespace wosnet
