// An order on document numbers as one column stores them, in which the
// numbers the import gives ("n1", "n2", ..., "n10") grow: the shorter value
// without its trailing spaces first, then byte by byte. It is a strict order
// on the values of one column, so rows whose numbers grow from run to run
// under it hold each number in one run only; steps that find a document's
// rows through the index nr use that to walk in record order instead.
#pragma once

#include <string_view>

#include "base/value.h"

namespace wosnet {

inline bool DocumentNumberLess(std::string_view a, std::string_view b) {
  a = TrimTrailingView(a);
  b = TrimTrailingView(b);
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace wosnet
