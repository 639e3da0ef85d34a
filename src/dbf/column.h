// A column of a table as its descriptor in the DBF header gives it.
#pragma once

#include <string>

namespace wosnet {

struct ColumnSpec {
  std::string name;  // stored upper-cased, cut to 10 characters
  char type = 'C';   // 'C', 'N' or 'M'
  int width = 0;     // M: 10
  int decimals = 0;
};

}  // namespace wosnet
