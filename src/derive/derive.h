// The derived-table steps that end the record import: addresses and their
// links, cited references, keyword and category lists, the abstract file and
// SC09 (category profile and batch lookup file).
#pragma once

#include "store/store.h"

namespace wosnet {

class AbstractsAhead;
class ReferencesAhead;

// With `references` the reference pass has run ahead and is waited for at
// its place; so is the abstract file with `abstracts`.
void DeriveTables(Store& store, ReferencesAhead* references = nullptr,
                  AbstractsAhead* abstracts = nullptr);

}  // namespace wosnet
