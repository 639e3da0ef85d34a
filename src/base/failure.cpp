#include "base/failure.h"

namespace wosnet {

std::string Failure::Message() const {
  std::string message = "Error " + subsystem + "/" + std::to_string(subcode) + "  " + description;
  if (!name.empty()) message += ": " + name;
  return message;
}

}  // namespace wosnet
