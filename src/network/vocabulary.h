// Vertex vocabulary: numbers the distinct units of cs1.dbf 1 to n in byte
// order of their texts and labels them "v" + number, in words.dbf.
#pragma once

#include "store/store.h"

namespace wosnet {

// Builds words.dbf (word C 50, varname C 10, varnr N 6) from the unit list
// open in work area 1. Leaves the unit list in work area 1 and words.dbf in
// work area 2 under words.ntx, at its first record.
void VertexVocabulary(Store& store);

}  // namespace wosnet
