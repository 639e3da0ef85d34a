// The error alert: a failure is described once as a value and handed to the
// one function that asks the user. Quit unwinds to main as QuitRun.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "base/failure.h"

namespace wosnet {

class Console;

enum class Choice { kQuit, kRetry, kDefault };

// Thrown when the user chooses Quit. `error_text` holds what main writes to
// the error stream: CR LF, the message (with " (DOS Error n)"), then one
// CR LF + "Called from NAME(LINE)  " per active operation, innermost first.
class QuitRun : public std::runtime_error {
 public:
  QuitRun(Failure failure, std::string error_text)
      : std::runtime_error(failure.Message()),
        failure_(std::move(failure)),
        error_text_(std::move(error_text)) {}
  const Failure& failure() const { return failure_; }
  const std::string& error_text() const { return error_text_; }

 private:
  Failure failure_;
  std::string error_text_;
};

// An operation of the program active at a failure, for the "Called from" lines.
struct ActiveOperation {
  std::string name;
  int line = 0;
};

// What Quit writes to the error stream for the failure: CR LF, the message
// (with " (DOS Error n)"), the "Called from" lines of `operations`.
std::string QuitText(const Failure& failure, const std::vector<ActiveOperation>& operations);

// Shows the alert on the console and returns Retry or Default; on Quit throws
// QuitRun built from the failure and the active operations (outermost first
// in `operations`).
Choice ShowAlert(Console& console, const Failure& failure,
                 const std::vector<ActiveOperation>& operations);

}  // namespace wosnet
