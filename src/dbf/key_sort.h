// Sorting the keys of an index: equal keys grouped through a hash table
// first, so that a key on half the rows is compared once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wosnet {

// The positions 0..n-1 of n keys of `width` bytes lying side by side, in key
// order (bytes compared unsigned), equal keys in position order.
std::vector<uint32_t> SortedPositions(const char* keys, size_t n, size_t width);

}  // namespace wosnet
