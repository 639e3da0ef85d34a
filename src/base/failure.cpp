/*
 * Builds failure values and turns them into the text of an alert. The named constructors each
 * supply a fixed description and pass the rest to one helper, which fills the fields and splits
 * the allowed answers into flags. The OS error number comes from the caller, or is 0 where no
 * system call was involved.
 */
#include "base/failure.h"

#include "base/value.h"

namespace wosnet {

namespace {

Failure Make(std::string subsystem, int subcode, const char* description, std::string name,
             int os_error, Answers answers) {
  Failure failure;
  failure.subsystem = std::move(subsystem);
  failure.subcode = subcode;
  failure.description = description;
  failure.name = std::move(name);
  failure.os_error = os_error;
  // Quit has no flag of its own: kQuit leaves both flags false, kQuitRetryDefault sets both.
  failure.can_retry = answers == Answers::kQuitRetry || answers == Answers::kQuitRetryDefault;
  failure.can_default = answers == Answers::kQuitDefault || answers == Answers::kQuitRetryDefault;
  return failure;
}

}  // namespace

// The OS error number is not part of the text. Subcode 1021 on column TOTAL gives "Error
// DBFNTX/1021  Data width error: TOTAL"; an empty name drops the colon too.
std::string Failure::Message() const {
  std::string message = "Error " + subsystem + "/" + std::to_string(subcode) + "  " + description;
  if (!name.empty()) message += ": " + name;
  return message;
}

Failure Failure::Open(std::string subsystem, int subcode, std::string file, int os_error,
                      Answers answers) {
  return Make(std::move(subsystem), subcode, "Open error", std::move(file), os_error, answers);
}

Failure Failure::Create(std::string subsystem, int subcode, std::string file, int os_error,
                        Answers answers) {
  return Make(std::move(subsystem), subcode, "Create error", std::move(file), os_error, answers);
}

Failure Failure::Read(std::string subsystem, int subcode, std::string file, int os_error,
                      Answers answers) {
  return Make(std::move(subsystem), subcode, "Read error", std::move(file), os_error, answers);
}

Failure Failure::Write(std::string subsystem, int subcode, std::string file, int os_error,
                       Answers answers) {
  return Make(std::move(subsystem), subcode, "Write error", std::move(file), os_error, answers);
}

Failure Failure::DataWidth(std::string_view column_name) {
  return Make("DBFNTX", 1021, "Data width error", Upper(column_name), 0, Answers::kQuitDefault);
}

Failure Failure::WorkAreaNotInUse(std::string operation) {
  return Make("DBCMD", 2001, "Workarea not in use", std::move(operation), 0, Answers::kQuit);
}

}  // namespace wosnet
