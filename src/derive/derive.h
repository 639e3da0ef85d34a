// The derived-table steps that end the record import: addresses and their
// links, cited references, keyword and category lists, the abstract file and
// SC09 (category profile and batch lookup file).
#pragma once

#include "store/store.h"

namespace wosnet {

void DeriveTables(Store& store);

}  // namespace wosnet
