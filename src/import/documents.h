// The document pass: one walk over data.dbf appending one core.dbf record
// per document, with its number and the values of the single-line tags.
#pragma once

#include <cstdint>
#include <string>

namespace wosnet {

class Store;

// Fills core.dbf; ends with a full reset.
void DocumentPass(Store& store);

// "n" followed by the document's ordinal ("n1", "n2", ...).
std::string DocumentNumber(int64_t ordinal);

}  // namespace wosnet
