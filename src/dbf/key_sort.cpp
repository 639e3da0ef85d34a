#include "dbf/key_sort.h"

#include <algorithm>
#include <cstring>

namespace wosnet {

namespace {

// Sorting entries by the first sixteen key bytes read as two big-endian
// numbers, which order as the bytes do; only entries that tie there compare
// the rest of the key, then the record number.
struct SortEntry {
  uint64_t high;
  uint64_t low;
  uint32_t record;
};

SortEntry SortEntryOf(const char* key, size_t width, uint32_t record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(key);
  const size_t prefix_bytes = std::min<size_t>(width, 16);
  uint64_t part[2] = {0, 0};
  for (size_t b = 0; b < 16; ++b) {
    part[b / 8] = (part[b / 8] << 8) | (b < prefix_bytes ? bytes[b] : 0);
  }
  return {part[0], part[1], record};
}

// Sorts entries whose keys `key_at(record)` gives.
template <typename KeyAt>
void SortEntries(std::vector<SortEntry>& entries, size_t width, const KeyAt& key_at) {
  const size_t rest = width > 16 ? width - 16 : 0;
  std::sort(entries.begin(), entries.end(), [&](const SortEntry& a, const SortEntry& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    if (rest > 0) {
      const int c = std::memcmp(key_at(a.record) + 16, key_at(b.record) + 16, rest);
      if (c != 0) return c < 0;
    }
    return a.record < b.record;
  });
}

// A hash of a key's bytes, eight at a time.
uint64_t KeyHash(const char* key, size_t width) {
  uint64_t hash = 0x243F6A8885A308D3ULL ^ width;
  size_t i = 0;
  for (; i + 8 <= width; i += 8) {
    uint64_t word;
    std::memcpy(&word, key + i, 8);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
    hash ^= hash >> 29;
  }
  if (i < width) {
    uint64_t word = 0;
    std::memcpy(&word, key + i, width - i);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
    hash ^= hash >> 29;
  }
  return hash ^ (hash >> 32);
}

}  // namespace

// The positions 0..n-1 of n keys lying side by side, in key order, equal keys
// in position order. Keys repeat a great deal (a country, an author, a
// document number on every row of it): equal keys are grouped through a hash
// table first, only one key of each group is sorted, and the positions are
// then dealt out group by group in their own order. Where most keys differ,
// all of them are sorted.
std::vector<uint32_t> SortedPositions(const char* keys, size_t n, size_t width) {
  auto key_at = [keys, width](uint32_t position) {
    return keys + static_cast<size_t>(position) * width;
  };
  std::vector<uint32_t> order(n);
  std::vector<uint32_t> group_of(n);
  std::vector<uint32_t> first_of;  // a group's first position
  {
    size_t capacity = 16;
    while (capacity < 2 * n) capacity *= 2;
    constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    std::vector<uint32_t> slots(capacity, kEmpty);
    const size_t mask = capacity - 1;
    for (uint32_t i = 0; i < n && first_of.size() * 2 <= n; ++i) {
      const char* key = key_at(i);
      size_t slot = KeyHash(key, width) & mask;
      while (slots[slot] != kEmpty && std::memcmp(key_at(first_of[slots[slot]]), key, width) != 0) {
        slot = (slot + 1) & mask;
      }
      if (slots[slot] == kEmpty) {
        slots[slot] = static_cast<uint32_t>(first_of.size());
        first_of.push_back(i);
      }
      group_of[i] = slots[slot];
    }
  }
  if (first_of.size() * 2 > n) {
    std::vector<SortEntry> entries(n);
    for (uint32_t i = 0; i < n; ++i) entries[i] = SortEntryOf(key_at(i), width, i);
    SortEntries(entries, width, key_at);
    for (size_t i = 0; i < n; ++i) order[i] = entries[i].record;
    return order;
  }
  // The groups in key order (no two keys tie), then each group's place.
  std::vector<SortEntry> groups(first_of.size());
  for (uint32_t g = 0; g < groups.size(); ++g)
    groups[g] = SortEntryOf(key_at(first_of[g]), width, g);
  SortEntries(groups, width, [&](uint32_t g) { return key_at(first_of[g]); });
  std::vector<uint32_t> start(groups.size() + 1, 0);  // by group, then where it starts
  for (uint32_t i = 0; i < n; ++i) ++start[group_of[i]];
  std::vector<uint32_t> place(groups.size());
  uint32_t next = 0;
  for (const SortEntry& group : groups) {
    place[group.record] = next;
    next += start[group.record];
  }
  for (uint32_t i = 0; i < n; ++i) order[place[group_of[i]]++] = i;
  return order;
}

}  // namespace wosnet
