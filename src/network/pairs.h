// Pair counting: every two records of one document group in cs1.dbf add to
// the edge between their vertices, whole (1) and fractionally (the group's
// pair weight); the edges go to edgelist.dbf in order of first occurrence.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/store.h"

namespace wosnet {

// Builds edgelist.dbf (row, col, both, val, fval) and both.ntx from the unit
// list and the vertex vocabulary open in work area 2. Leaves edgelist.dbf in
// work area 3 under both.ntx and words.dbf in work area 2.
void PairCounting(Store& store, std::string_view equation);

// The weight of every pair of a group of n records: 1/(n-1) under "1",
// 1/n^2 under "2", 2/(n(n-1)) under "3"; a zero divisor gives 0.
double PairWeight(std::string_view equation, int64_t n);

}  // namespace wosnet
