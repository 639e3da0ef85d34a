// Edge counts within a memory budget. A scratch record is 32 bytes: row and
// col (4 each), val (8), the bits of fval (8) and the stamp (8), in the
// machine's own byte order (the files live only as long as the run).
#include "network/edge_counts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <utility>

#include "base/byte_file.h"
#include "base/platform.h"

namespace wosnet {
namespace {

constexpr size_t kRecordBytes = kScratchRecordBytes;
constexpr size_t kBlockRecords = 1 << 15;       // read at once: 1 MB
constexpr size_t kMergeBlockRecords = 1 << 13;  // per range in the merge: 256 KB
constexpr size_t kWriteChunk = 1 << 20;         // per scratch file
constexpr size_t kFanOut = 16;                  // ranges a full range splits into
constexpr size_t kMostCells = size_t{1} << 23;  // a cell per pair: 32 MB at the most

struct Record {
  EdgeCount edge;
  uint64_t stamp = 0;
};

void Encode(const EdgeCount& edge, uint64_t stamp, std::string& out) {
  char bytes[kRecordBytes];
  std::memcpy(bytes, &edge.row, 4);
  std::memcpy(bytes + 4, &edge.col, 4);
  std::memcpy(bytes + 8, &edge.val, 8);
  std::memcpy(bytes + 16, &edge.fval, 8);
  std::memcpy(bytes + 24, &stamp, 8);
  out.append(bytes, kRecordBytes);
}

Record Decode(const char* bytes) {
  Record record;
  std::memcpy(&record.edge.row, bytes, 4);
  std::memcpy(&record.edge.col, bytes + 4, 4);
  std::memcpy(&record.edge.val, bytes + 8, 8);
  std::memcpy(&record.edge.fval, bytes + 16, 8);
  std::memcpy(&record.stamp, bytes + 24, 8);
  return record;
}

// The name a scratch file has in the alerts.
std::string ScratchName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// A scratch file opened for reading; a failure ends the run (Quit).
platform::File OpenScratch(Store& store, const std::string& path) {
  platform::File file(platform::OpenRead(path));
  if (!file.is_open()) {
    store.Alert(
        Failure::Open("DBFNTX", 1001, ScratchName(path), platform::LastError(), Answers::kQuit));
  }
  return file;
}

// A scratch file being written: appends gathered into large writes; a
// failure ends the run (Quit), as nothing can go on without the counts.
class ScratchWriter {
 public:
  ScratchWriter(Store& store, std::string path) : store_(store), path_(std::move(path)) {
    file_ = ByteFile::Create(path_);
    if (!file_.is_open()) {
      store_.Alert(Failure::Create("DBFNTX", 1004, ScratchName(path_), platform::LastError(),
                                   Answers::kQuit));
    }
  }
  void Append(const EdgeCount& edge, uint64_t stamp) {
    Encode(edge, stamp, buffer_);
    ++records_;
    if (buffer_.size() >= kWriteChunk) Flush();
  }
  uint64_t records() const { return records_; }
  void Close() {
    Flush();
    const bool closed = file_.Close();
    if (!closed) Fail();
  }

 private:
  void Flush() {
    if (buffer_.empty()) return;
    if (file_.WriteTaking(buffer_) == 0) Fail();
  }
  void Fail() {
    store_.Alert(Failure::Write("DBFNTX", 1011, ScratchName(path_), file_.error(), Answers::kQuit));
  }

  Store& store_;
  std::string path_;
  ByteFile file_;
  std::string buffer_;
  uint64_t records_ = 0;
};

// Reads `records` records of the file at `offset` block by block.
void ReadBlocks(Store& store, platform::Handle file, const std::string& path, uint64_t offset,
                uint64_t records, size_t block_records,
                const std::function<void(const char*, size_t)>& visit) {
  std::string block;
  while (records > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(records, block_records));
    block.resize(n * kRecordBytes);
    if (platform::ReadAt(file, block.data(), block.size(), offset) !=
        static_cast<int64_t>(block.size())) {
      store.Alert(
          Failure::Read("DBFNTX", 1010, ScratchName(path), platform::LastError(), Answers::kQuit));
    }
    visit(block.data(), n);
    offset += block.size();
    records -= n;
  }
}

}  // namespace

// --- EdgeCounter ------------------------------------------------------------

EdgeCounter::EdgeCounter(size_t limit, size_t vertices) : limit_(std::max<size_t>(limit, 1)) {
  const size_t cells = vertices * (vertices + 1) / 2;
  if (vertices > 0 && cells <= std::min(limit_, kMostCells)) {
    cells_.assign(cells, 0);
    limit_ = cells;
    // Room for every edge there can be, so that the edges are not copied to
    // larger blocks as they come: an untouched page costs nothing, while
    // each fresh page written costs its first touch again. (Reserving the
    // whole budget for the hashed table measured slower on networks that
    // go on in scratch files, so that table grows as before.)
    edges_.reserve(cells);
  } else {
    Rehash(1024);
  }
}

void EdgeCounter::Reserve(size_t more) {
  if (!cells_.empty()) return;  // room for every edge was reserved at the start
  const size_t needed = std::min(edges_.size() + more, limit_);
  if (needed * 2 > slots_.size()) Rehash(std::bit_ceil(needed * 2));
  if (needed > edges_.capacity()) {
    const size_t capacity = std::min(std::max(needed, 2 * edges_.capacity()), limit_);
    edges_.reserve(capacity);
    stamps_.reserve(capacity);
  }
}

void EdgeCounter::Clear() {
  edges_.clear();
  stamps_.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
  std::fill(cells_.begin(), cells_.end(), 0);
}

std::vector<EdgeCount> EdgeCounter::TakeEdges() {
  slots_ = std::vector<uint64_t>();
  cells_ = std::vector<uint32_t>();
  stamps_ = std::vector<uint64_t>();
  return std::move(edges_);
}

void EdgeCounter::Rehash(size_t size) {
  slots_.assign(size, 0);
  mask_ = size - 1;
  for (size_t i = 0; i < edges_.size(); ++i) {
    const uint64_t hash = Mix(Key(edges_[i].row, edges_[i].col));
    size_t slot = hash & mask_;
    while (slots_[slot] != 0) slot = (slot + 1) & mask_;
    slots_[slot] = (hash & kFingerprintMask) | (i + 1);
  }
}

// --- PairOrder --------------------------------------------------------------

PairOrder::PairOrder(const std::vector<std::string>& labels, int label_width, int key_width)
    : rank_(labels.size()), span_(labels.size()) {
  std::vector<std::string> ends(labels.size());
  size_t longest = 0;
  for (size_t i = 0; i < labels.size(); ++i) {
    ends[i] = labels[i] + "v";
    if (i == 0) continue;  // the missing unit: edges with it are told apart later
    const std::string& label = labels[i];
    const bool digits =
        label.size() >= 2 && label[0] == 'v' &&
        std::all_of(label.begin() + 1, label.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || static_cast<int>(label.size()) > label_width) exact_ = false;
    longest = std::max(longest, label.size());
  }
  // A key cut short loses only its "_" while both labels fit whole; two
  // keys then still differ, and in the same place.
  if (static_cast<int>(2 * longest) > key_width) exact_ = false;
  std::vector<uint32_t> by_label(labels.size());
  std::iota(by_label.begin(), by_label.end(), 0u);
  std::sort(by_label.begin(), by_label.end(), [&](uint32_t a, uint32_t b) {
    const int c = ends[a].compare(ends[b]);
    return c != 0 ? c < 0 : a < b;
  });
  for (size_t i = 0; i < by_label.size(); ++i) {
    rank_[by_label[i]] = static_cast<uint32_t>(i);
    // Two vertices with one label tie in the index, in record order.
    if (i > 0 && by_label[i - 1] != 0 && ends[by_label[i - 1]] == ends[by_label[i]]) {
      exact_ = false;
    }
  }
}

// The record numbers of the edges (record i + 1 for edges[i]) in the order
// `order` gives their pairs, which tells every two apart: the keys sorted by
// their digits, least significant first, when key and number fit one word.
std::vector<uint32_t> RecordsInPairOrder(const std::vector<EdgeCount>& edges,
                                         const PairOrder& order) {
  const size_t n = edges.size();
  std::vector<uint32_t> records(n);
  if (order.end() > (uint64_t{1} << 32)) {
    std::vector<std::pair<uint64_t, uint32_t>> keyed(n);
    for (size_t i = 0; i < n; ++i) {
      keyed[i] = {order.Of(edges[i].row, edges[i].col), static_cast<uint32_t>(i + 1)};
    }
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < n; ++i) records[i] = keyed[i].second;
    return records;
  }
  constexpr int kDigitBits = 11;
  constexpr size_t kBuckets = size_t{1} << kDigitBits;
  std::vector<uint64_t> keyed(n);
  std::vector<uint64_t> spare(n);
  for (size_t i = 0; i < n; ++i) {
    keyed[i] = (order.Of(edges[i].row, edges[i].col) << 32) | (i + 1);
  }
  const int key_bits = static_cast<int>(std::bit_width(order.end()));
  for (int shift = 32; shift < 32 + key_bits; shift += kDigitBits) {
    std::vector<size_t> start(kBuckets + 1, 0);
    for (const uint64_t k : keyed) ++start[((k >> shift) & (kBuckets - 1)) + 1];
    for (size_t b = 1; b <= kBuckets; ++b) start[b] += start[b - 1];
    for (const uint64_t k : keyed) spare[start[(k >> shift) & (kBuckets - 1)]++] = k;
    keyed.swap(spare);
  }
  for (size_t i = 0; i < n; ++i) records[i] = static_cast<uint32_t>(keyed[i]);
  return records;
}

// --- SpilledEdges -----------------------------------------------------------

SpilledEdges::SpilledEdges(Store& store, std::string path, PairOrder order)
    : store_(store),
      path_(std::move(path)),
      places_path_(path_ + ".places"),
      order_(std::move(order)) {}

SpilledEdges::~SpilledEdges() {
  platform::Erase(path_);
  platform::Erase(places_path_);
}

void SpilledEdges::ReadRecords(uint64_t offset, uint64_t records,
                               const std::function<void(const char*, size_t)>& visit) const {
  const platform::File file = OpenScratch(store_, path_);
  ReadBlocks(store_, file.get(), path_, offset, records, kBlockRecords, visit);
}

void SpilledEdges::ForEachInRecordOrder(const std::function<void(const EdgeCount&)>& visit) {
  // Each range is in order of first occurrence: a merge by stamp.
  const platform::File file = OpenScratch(store_, path_);
  // The places go beside the records, a block's at once; without the file
  // (or past a failed write, or beyond 32 bits) the edges stay unnumbered.
  numbered_ = false;
  platform::File places(count_ <= int64_t{UINT32_MAX} ? platform::Create(places_path_)
                                                      : platform::kNoHandle);
  bool places_kept = places.is_open();
  uint32_t place = 0;
  struct Reader {
    uint64_t next = 0;  // file offset of the first record not yet read
    uint64_t left = 0;  // records not yet read
    std::vector<Record> block;
    size_t at = 0;
    std::vector<uint32_t> places;  // of the block's records
  };
  std::vector<Reader> readers(ranges_.size());
  auto fill = [&](Reader& reader) {
    if (places_kept && !reader.places.empty()) {
      // The block began (reader.next - block bytes) into the record file.
      const uint64_t first = (reader.next - reader.block.size() * kRecordBytes) / kRecordBytes;
      const size_t bytes = reader.places.size() * 4;
      places_kept = platform::WriteAt(places.get(), reader.places.data(), bytes, first * 4) ==
                    static_cast<int64_t>(bytes);
    }
    reader.places.clear();
    reader.block.clear();
    reader.at = 0;
    const uint64_t n = std::min<uint64_t>(reader.left, kMergeBlockRecords);
    ReadBlocks(store_, file.get(), path_, reader.next, n, kMergeBlockRecords,
               [&](const char* bytes, size_t count) {
                 for (size_t i = 0; i < count; ++i) {
                   reader.block.push_back(Decode(bytes + i * kRecordBytes));
                 }
               });
    reader.next += n * kRecordBytes;
    reader.left -= n;
  };
  auto later = [&](size_t a, size_t b) {  // heap order: the earliest stamp on top
    return readers[a].block[readers[a].at].stamp > readers[b].block[readers[b].at].stamp;
  };
  std::vector<size_t> heap;
  for (size_t r = 0; r < ranges_.size(); ++r) {
    readers[r].next = ranges_[r].offset;
    readers[r].left = ranges_[r].records;
    fill(readers[r]);
    if (!readers[r].block.empty()) heap.push_back(r);
  }
  std::make_heap(heap.begin(), heap.end(), later);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    Reader& reader = readers[heap.back()];
    visit(reader.block[reader.at].edge);
    reader.places.push_back(++place);
    if (++reader.at == reader.block.size()) fill(reader);
    if (reader.block.empty()) {
      heap.pop_back();
    } else {
      std::push_heap(heap.begin(), heap.end(), later);
    }
  }
  numbered_ = places_kept && places.Close() && static_cast<int64_t>(place) == count_;
}

void SpilledEdges::ForEachInKeyOrder(
    const std::function<void(const EdgeCount&, uint32_t place)>& visit) const {
  std::vector<size_t> by_low(ranges_.size());
  std::iota(by_low.begin(), by_low.end(), size_t{0});
  std::sort(by_low.begin(), by_low.end(),
            [&](size_t a, size_t b) { return ranges_[a].low < ranges_[b].low; });
  platform::File places(numbered_ ? OpenScratch(store_, places_path_) : platform::File());
  // A range holds each of its pairs once, so their order alone sorts it.
  std::vector<EdgeCount> edges;
  std::vector<uint32_t> range_places;
  for (const size_t r : by_low) {
    edges.clear();
    ReadRecords(ranges_[r].offset, ranges_[r].records, [&](const char* bytes, size_t count) {
      for (size_t i = 0; i < count; ++i) edges.push_back(Decode(bytes + i * kRecordBytes).edge);
    });
    range_places.assign(edges.size(), 0);
    if (numbered_) {
      const size_t bytes = range_places.size() * 4;
      if (platform::ReadAt(places.get(), range_places.data(), bytes,
                           ranges_[r].offset / kRecordBytes * 4) != static_cast<int64_t>(bytes)) {
        store_.Alert(Failure::Read("DBFNTX", 1010, ScratchName(places_path_), platform::LastError(),
                                   Answers::kQuit));
      }
    }
    // The edges are taken in an order far from the one they lie in: each
    // is asked for some edges ahead of its visit.
    constexpr size_t kAhead = 16;
    const std::vector<uint32_t> sorted = RecordsInPairOrder(edges, order_);
    for (size_t k = 0; k < sorted.size(); ++k) {
      if (k + kAhead < sorted.size()) {
        __builtin_prefetch(&edges[sorted[k + kAhead] - 1]);
        __builtin_prefetch(&range_places[sorted[k + kAhead] - 1]);
      }
      visit(edges[sorted[k] - 1], range_places[sorted[k] - 1]);
    }
  }
}

// --- EdgeSpill --------------------------------------------------------------

struct EdgeSpill::Pending {
  uint64_t low;
  uint64_t high;
  std::string path;
  uint64_t records;
};

// A range of pair order being split into up to kFanOut scratch files.
class EdgeSpill::Split {
 public:
  // The files of [low, high), seeded with the counter's edges; the counter
  // is emptied.
  Split(EdgeSpill& spill, EdgeCounter& counter, uint64_t low, uint64_t high)
      : spill_(spill), low_(low), high_(high) {
    const PairOrder& order = spill_.result_->order();
    const std::vector<EdgeCount>& edges = counter.edges();
    // Bounds at even steps through the counted edges' own order, so that
    // the ranges share the edges seen so far about evenly.
    std::vector<uint64_t> keys(edges.size());
    for (size_t i = 0; i < edges.size(); ++i) keys[i] = order.Of(edges[i].row, edges[i].col);
    std::sort(keys.begin(), keys.end());
    for (size_t f = 1; f < kFanOut; ++f) {
      const uint64_t bound = keys[f * keys.size() / kFanOut];
      if (bound > low_ && (bounds_.empty() || bound > bounds_.back())) bounds_.push_back(bound);
    }
    if (bounds_.empty()) bounds_.push_back(low_ + (high_ - low_) / 2);
    files_.reserve(bounds_.size() + 1);
    for (size_t f = 0; f <= bounds_.size(); ++f) {
      const std::string path =
          spill_.store_.PathOf("edgelist.spill" + std::to_string(spill_.next_file_++));
      spill_.created_.push_back(path);
      files_.emplace_back(spill_.store_, path);
      paths_.push_back(path);
    }
    for (size_t i = 0; i < edges.size(); ++i) Put(edges[i], counter.stamps()[i]);
    counter.Clear();
  }

  void Put(const EdgeCount& edge, uint64_t stamp) {
    const uint64_t key = spill_.result_->order().Of(edge.row, edge.col);
    const size_t f = static_cast<size_t>(std::upper_bound(bounds_.begin(), bounds_.end(), key) -
                                         bounds_.begin());
    files_[f].Append(edge, stamp);
  }

  // Closes the files and hands each range to the spill's pending list.
  void Close() {
    for (size_t f = 0; f < files_.size(); ++f) {
      files_[f].Close();
      const uint64_t low = f == 0 ? low_ : bounds_[f - 1];
      const uint64_t high = f == bounds_.size() ? high_ : bounds_[f];
      spill_.pending_.push_back(Pending{low, high, paths_[f], files_[f].records()});
    }
  }

 private:
  EdgeSpill& spill_;
  uint64_t low_;
  uint64_t high_;
  std::vector<uint64_t> bounds_;  // the first pair order of ranges 1, 2, ...
  std::vector<ScratchWriter> files_;
  std::vector<std::string> paths_;
};

EdgeSpill::EdgeSpill(Store& store, EdgeCounter& counter, PairOrder order)
    : store_(store), counter_(counter) {
  const uint64_t end = order.end();
  result_ = std::make_unique<SpilledEdges>(store, store.PathOf("edgelist.spill"), std::move(order));
  top_ = std::make_unique<Split>(*this, counter_, 0, end);
}

EdgeSpill::~EdgeSpill() {
  top_.reset();
  for (const std::string& path : created_) platform::Erase(path);
}

void EdgeSpill::Add(uint32_t row, uint32_t col, double fval, uint64_t stamp) {
  top_->Put(EdgeCount{row, col, 1, fval}, stamp);
}

std::unique_ptr<SpilledEdges> EdgeSpill::Finish() {
  top_->Close();
  top_.reset();
  SpilledEdges& result = *result_;
  ScratchWriter kept(store_, result.path_);
  uint64_t offset = 0;
  while (!pending_.empty()) {
    const Pending range = std::move(pending_.back());
    pending_.pop_back();
    counter_.Clear();
    std::unique_ptr<Split> split;
    {
      const platform::File file = OpenScratch(store_, range.path);
      ReadBlocks(store_, file.get(), range.path, 0, range.records, kBlockRecords,
                 [&](const char* bytes, size_t count) {
                   for (size_t i = 0; i < count; ++i) {
                     const Record record = Decode(bytes + i * kRecordBytes);
                     if (split == nullptr &&
                         counter_.Add(record.edge.row, record.edge.col, record.edge.val,
                                      record.edge.fval, record.stamp)) {
                       continue;
                     }
                     if (split == nullptr) {
                       split = std::make_unique<Split>(*this, counter_, range.low, range.high);
                     }
                     split->Put(record.edge, record.stamp);
                   }
                 });
    }
    platform::Erase(range.path);
    if (split != nullptr) {
      split->Close();
      continue;
    }
    // The range fits: its edges, in order of first occurrence, are kept.
    const std::vector<EdgeCount>& edges = counter_.edges();
    for (size_t i = 0; i < edges.size(); ++i) {
      const EdgeCount& edge = edges[i];
      kept.Append(edge, counter_.stamps()[i]);
      result.largest_val_ = std::max(result.largest_val_, edge.val);
      if (std::isfinite(edge.fval))
        result.largest_fval_ = std::max(result.largest_fval_, edge.fval);
      if (edge.row == 0 || edge.col == 0) result.touches_missing_unit_ = true;
    }
    result.ranges_.push_back(SpilledEdges::Range{range.low, offset, edges.size()});
    offset += edges.size() * kRecordBytes;
    result.count_ += static_cast<int64_t>(edges.size());
  }
  kept.Close();
  counter_.Clear();
  return std::move(result_);
}

}  // namespace wosnet
