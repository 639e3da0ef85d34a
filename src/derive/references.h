// Reference pass: the cited-reference table cr.dbf, one row per cited
// reference with its text, journal part, DOI part, cited author and year.
#pragma once

#include "store/store.h"

namespace wosnet {

// Fills cr.dbf from the CR lines of data.dbf and their continuation lines,
// then adds the cited author and year and drops rows without text.
void ReferencePass(Store& store);

}  // namespace wosnet
