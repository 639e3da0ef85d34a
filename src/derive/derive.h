// The derived-table steps that end the record import: addresses and their
// links, cited references, keyword and category lists, the abstract file and
// SC09 (category profile and batch lookup file).
#pragma once

#include "store/kept_lines.h"
#include "store/store.h"

namespace wosnet {

class AbstractsAhead;
class ReferencesAhead;

// With `references` the reference pass has run ahead and is waited for at
// its place; so is the abstract file with `abstracts`. `address_lines` are
// those the text pass kept for the address pass, if any, and `author_index`
// its note of au.ntx.
void DeriveTables(Store& store, ReferencesAhead* references = nullptr,
                  AbstractsAhead* abstracts = nullptr, KeptTagLines* address_lines = nullptr,
                  const IndexNote* author_index = nullptr);

}  // namespace wosnet
