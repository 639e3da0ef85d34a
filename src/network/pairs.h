// Pair counting: every two records of one document group in cs1.dbf add to
// the edge between their vertices, whole (1) and fractionally (the group's
// pair weight); the edges go to edgelist.dbf in order of first occurrence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace wosnet {

// The rows of edgelist.dbf as they were written, in record order, with the
// vertex labels they name: printing the network in key order from them
// saves reading a table far larger than any cache in random order.
struct EdgeRows {
  struct Row {
    uint32_t row = 0;  // vertex indexes into labels
    uint32_t col = 0;
    int64_t val = 0;
    double fval = 0;
  };
  std::vector<std::string> labels;
  std::vector<Row> rows;
};

// Builds edgelist.dbf (row, col, both, val, fval) and both.ntx from the unit
// list and the vertex vocabulary open in work area 2. Leaves edgelist.dbf in
// work area 3 under both.ntx and words.dbf in work area 2, and returns what
// its rows hold.
EdgeRows PairCounting(Store& store, std::string_view equation);

// The weight of every pair of a group of n records: 1/(n-1) under "1",
// 1/n^2 under "2", 2/(n(n-1)) under "3"; a zero divisor gives 0.
double PairWeight(std::string_view equation, int64_t n);

}  // namespace wosnet
