// Edge counts within a memory budget: a table of the edges in order of first
// occurrence while they fit, and beyond it scratch files next to the outputs
// that split the edges into ranges of their pair-key order, each range then
// counted alone. Every count is added in occurrence order either way, so the
// sums are the same to the last bit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/store.h"

namespace wosnet {

// The bytes of one pair occurrence or one edge in the scratch files.
inline constexpr uint64_t kScratchRecordBytes = 32;

// One edge: its two vertex indexes (row the lower-numbered unit), how often
// the pair occurred (val) and the sum of its pair weights (fval), exact until
// stored.
struct EdgeCount {
  uint32_t row = 0;
  uint32_t col = 0;
  int64_t val = 0;
  double fval = 0;
};

// The edges in order of first occurrence, found by their two vertices
// through an open-addressing table, with the number of the pair occurrence
// that brought each in (its stamp). A slot holds the edge's number and a
// fingerprint of its hash, so that a probe reads an edge only when the
// fingerprints agree. Holds no more than `limit` edges.
//
// When every pair of the `vertices` (indexes 0 to vertices - 1) fits within
// the limit (and 8,388,608 cells), each pair has a cell of its own instead: a triangular table of
// edge numbers, found without hashing, a quarter of the memory of the slots
// and stamps, and never full (no stamps are kept then).
class EdgeCounter {
 public:
  explicit EdgeCounter(size_t limit, size_t vertices = 0);

  // Makes room for `more` new edges (within the limit) without rehashing.
  void Reserve(size_t more);
  // Adds val and fval to the edge (row, col), which a new edge takes with
  // the stamp; false, with nothing added, when the edge is new and the
  // table holds `limit` edges already.
  bool Add(uint32_t row, uint32_t col, int64_t val, double fval, uint64_t stamp) {
    if (!cells_.empty()) {
      uint32_t& cell = cells_[CellOf(row, col)];
      if (cell == 0) {
        edges_.push_back(EdgeCount{row, col, val, fval});
        cell = static_cast<uint32_t>(edges_.size());
      } else {
        EdgeCount& edge = edges_[cell - 1];
        edge.val += val;
        edge.fval += fval;
      }
      return true;
    }
    const uint64_t hash = Mix(Key(row, col));
    const uint64_t fingerprint = hash & kFingerprintMask;
    size_t slot = hash & mask_;
    for (; slots_[slot] != 0; slot = (slot + 1) & mask_) {
      if ((slots_[slot] & kFingerprintMask) != fingerprint) continue;
      EdgeCount& edge = edges_[(slots_[slot] & kNumberMask) - 1];
      if (edge.row == row && edge.col == col) {
        edge.val += val;
        edge.fval += fval;
        return true;
      }
    }
    if (edges_.size() >= limit_) return false;
    edges_.push_back(EdgeCount{row, col, val, fval});
    stamps_.push_back(stamp);
    slots_[slot] = fingerprint | edges_.size();
    if (edges_.size() * 2 > slots_.size()) Rehash(slots_.size() * 2);
    return true;
  }

  // Brings the slot where (row, col) is sought towards the cache, some
  // pairs ahead of its Add: the table is far larger than the cache.
  void Prefetch(uint32_t row, uint32_t col) const {
    if (!cells_.empty()) {
      __builtin_prefetch(&cells_[CellOf(row, col)]);
    } else {
      __builtin_prefetch(&slots_[Mix(Key(row, col)) & mask_]);
    }
  }

  const std::vector<EdgeCount>& edges() const { return edges_; }
  // Empty when each pair has a cell of its own.
  const std::vector<uint64_t>& stamps() const { return stamps_; }
  size_t limit() const { return limit_; }
  // Empties the table, keeping its memory for the next use.
  void Clear();
  // The edges; the table is left empty and without memory.
  std::vector<EdgeCount> TakeEdges();

 private:
  static constexpr uint64_t kNumberMask = 0xFFFFFFFFULL;  // edge index + 1; 0 marks a free slot
  static constexpr uint64_t kFingerprintMask = ~kNumberMask;

  static size_t CellOf(uint32_t row, uint32_t col) {
    const size_t low = std::min(row, col);
    const size_t high = std::max(row, col);
    return high * (high + 1) / 2 + low;
  }
  static uint64_t Key(uint32_t row, uint32_t col) {
    return (static_cast<uint64_t>(row) << 32) | col;
  }
  static uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
  }
  void Rehash(size_t size);

  size_t limit_;
  std::vector<EdgeCount> edges_;
  std::vector<uint64_t> stamps_;
  std::vector<uint64_t> slots_;
  size_t mask_ = 0;
  std::vector<uint32_t> cells_;  // edge number + 1 per pair, or 0
};

// The order of the pair key (row label, col label, "_", blanks) as a number:
// vertices ranked by their label followed by "v", which orders two labels
// "v" + digits as the keys they begin or end do, since blanks and "_" and
// "v" compare apart from the digits the same way. Holds only for such
// labels (`exact()`); any other labels still give a fixed order.
class PairOrder {
 public:
  PairOrder(const std::vector<std::string>& labels, int label_width, int key_width);
  uint64_t Of(uint32_t row, uint32_t col) const {
    return static_cast<uint64_t>(rank_[row]) * span_ + rank_[col];
  }
  uint64_t end() const { return span_ * span_; }  // above every pair
  // Whether the order is the key order for pairs of vertices other than
  // index 0 (the unit missing from the vocabulary, with a blank label).
  bool exact() const { return exact_; }

 private:
  std::vector<uint32_t> rank_;
  uint64_t span_ = 1;
  bool exact_ = true;
};

// The record numbers of the edges (record i + 1 for edges[i]) in the order
// `order` gives their pairs, which tells every two apart.
std::vector<uint32_t> RecordsInPairOrder(const std::vector<EdgeCount>& edges,
                                         const PairOrder& order);

// The edges of a network too large for the memory budget, once counted:
// kept in a scratch file, in ranges of pair-key order, each range in order
// of first occurrence. The file is erased with the object.
class SpilledEdges {
 public:
  SpilledEdges(Store& store, std::string path, PairOrder order);
  ~SpilledEdges();
  SpilledEdges(const SpilledEdges&) = delete;
  SpilledEdges& operator=(const SpilledEdges&) = delete;

  const PairOrder& order() const { return order_; }
  int64_t count() const { return count_; }
  int64_t largest_val() const { return largest_val_; }
  double largest_fval() const { return largest_fval_; }  // of the finite ones
  // Whether ForEachInKeyOrder walks the order of the pair-key index.
  bool in_key_order() const { return order_.exact() && !touches_missing_unit_; }

  // Every edge in order of first occurrence, the order of the rows they
  // become. The walk notes each edge's place in it (1, 2, ...) in a scratch
  // file of its own, for ForEachInKeyOrder; `numbered()` once it has all.
  void ForEachInRecordOrder(const std::function<void(const EdgeCount&)>& visit);
  bool numbered() const { return numbered_; }
  // Every edge in pair-key order, equal keys in order of first occurrence,
  // with its place in order of first occurrence (0 before the edges are
  // numbered).
  void ForEachInKeyOrder(const std::function<void(const EdgeCount&, uint32_t place)>& visit) const;

 private:
  friend class EdgeSpill;
  struct Range {
    uint64_t low = 0;      // the first pair order of the range
    uint64_t offset = 0;   // in the file
    uint64_t records = 0;  // edges
  };
  // Reads `records` records at `offset` in blocks, calling `visit` with each
  // block's bytes.
  void ReadRecords(uint64_t offset, uint64_t records,
                   const std::function<void(const char*, size_t)>& visit) const;

  Store& store_;
  std::string path_;
  std::string places_path_;  // the places of the edges, 4 bytes each, as the records lie
  bool numbered_ = false;
  PairOrder order_;
  std::vector<Range> ranges_;
  int64_t count_ = 0;
  int64_t largest_val_ = 0;
  double largest_fval_ = 0;
  bool touches_missing_unit_ = false;
};

// Counting that goes on where the counter ran full: the pair occurrences
// from there on, and the edges counted so far, are split into ranges of pair
// order in scratch files; Finish counts each range alone (splitting again a
// range that does not fit) and returns the edges.
class EdgeSpill {
 public:
  // Takes the counter's edges; the counter is left empty.
  EdgeSpill(Store& store, EdgeCounter& counter, PairOrder order);
  ~EdgeSpill();
  EdgeSpill(const EdgeSpill&) = delete;
  EdgeSpill& operator=(const EdgeSpill&) = delete;

  void Add(uint32_t row, uint32_t col, double fval, uint64_t stamp);
  std::unique_ptr<SpilledEdges> Finish();

 private:
  class Split;
  struct Pending;

  Store& store_;
  EdgeCounter& counter_;
  std::unique_ptr<SpilledEdges> result_;
  std::unique_ptr<Split> top_;
  std::vector<Pending> pending_;
  std::vector<std::string> created_;  // every scratch file, erased at the end
  int next_file_ = 0;
};

}  // namespace wosnet
