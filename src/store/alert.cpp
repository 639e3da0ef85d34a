// The error alert: the message of a failure, the choices it allows, and the
// error text that Quit carries to main (message and "Called from" lines).

#include "store/alert.h"

#include <string>
#include <vector>

#include "store/console.h"

namespace wosnet {

Choice ShowAlert(Console& console, const Failure& failure,
                 const std::vector<ActiveOperation>& operations) {
  const std::string message = failure.Message();
  std::vector<std::string> lines = {message};
  if (failure.os_error != 0)
    lines.push_back("(DOS Error " + std::to_string(failure.os_error) + ")");
  std::vector<std::string> choices = {"Quit"};
  std::vector<Choice> meaning = {Choice::kQuit};
  if (failure.can_retry) {
    choices.push_back("Retry");
    meaning.push_back(Choice::kRetry);
  }
  if (failure.can_default) {
    choices.push_back("Default");
    meaning.push_back(Choice::kDefault);
  }
  const size_t picked = console.Alert(lines, choices);
  const Choice choice = picked < meaning.size() ? meaning[picked] : Choice::kQuit;
  if (choice != Choice::kQuit) return choice;

  throw QuitRun(failure, QuitText(failure, operations));
}

std::string QuitText(const Failure& failure, const std::vector<ActiveOperation>& operations) {
  std::string text = "\r\n" + failure.Message();
  if (failure.os_error != 0) text += " (DOS Error " + std::to_string(failure.os_error) + ")";
  for (auto it = operations.rbegin(); it != operations.rend(); ++it) {
    text += "\r\nCalled from " + it->name + "(" + std::to_string(it->line) + ")  ";
  }
  return text;
}

}  // namespace wosnet
