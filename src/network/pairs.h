// Pair counting: every two records of one document group in cs1.dbf add to
// the edge between their vertices, whole (1) and fractionally (the group's
// pair weight); the edges go to edgelist.dbf in order of first occurrence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "network/edge_counts.h"
#include "store/store.h"

namespace wosnet {

// The rows of edgelist.dbf as they were written, with the vertex labels they
// name: printing the network in key order from them saves reading a table
// far larger than any cache in random order. Rows in record order while they
// fit in memory; beyond that, `spilled` holds them in scratch files.
struct EdgeRows {
  using Row = EdgeCount;
  std::vector<std::string> labels;
  std::vector<Row> rows;
  // The record numbers of the rows in the order of the pair-key index, when
  // the counting knew it; empty otherwise.
  std::vector<uint32_t> key_order;
  std::shared_ptr<const SpilledEdges> spilled;
};

// The most edges counted in memory: about 48 bytes each at the most, which
// with the rest of a run keeps it well under a gigabyte.
constexpr size_t kEdgesInMemory = size_t{1} << 23;

// Builds edgelist.dbf (row, col, both, val, fval) and both.ntx from the unit
// list and the vertex vocabulary open in work area 2. Leaves edgelist.dbf in
// work area 3 under both.ntx and words.dbf in work area 2, and returns what
// its rows hold.
// Beyond `edges_in_memory` edges the counts go through scratch files named
// "edgelist.spill*", erased when the rows are. Before the first of them is
// written, the room they need is compared with the room free on the disk
// (`free_disk_bytes`, or the system's figure when it gives none): when it
// does not fit, ScratchRoomShort is thrown, before any file is written.
struct ScratchRoomShort : std::runtime_error {
  ScratchRoomShort(uint64_t needed, int64_t free, uint64_t pairs, uint64_t edges);
  uint64_t needed;
  int64_t free;
};
EdgeRows PairCounting(Store& store, std::string_view equation,
                      size_t edges_in_memory = kEdgesInMemory,
                      std::optional<int64_t> free_disk_bytes = std::nullopt);

// The weight of every pair of a group of n records: 1/(n-1) under "1",
// 1/n^2 under "2", 2/(n(n-1)) under "3"; a zero divisor gives 0.
double PairWeight(std::string_view equation, int64_t n);

}  // namespace wosnet
