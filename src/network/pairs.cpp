// Pair counting: looks every unit of a document group up once in the vertex
// vocabulary, counts the group's pairs in memory keyed by their vertices, and
// writes the edge table once at the end, indexed by the pair key.
#include "network/pairs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/platform.h"
#include "base/step_timer.h"
#include "base/value.h"
#include "network/count_texts.h"
#include "network/vertex_table.h"
#include "store/progress.h"

namespace wosnet {
namespace {

// Labels of vertex numbers up to this count fit the classic edge-table
// layout (row and col C 6, both C 12); beyond it the columns grow.
constexpr int64_t kClassicVertexLimit = 99999;
constexpr int kClassicLabelWidth = 6;
constexpr int kClassicKeyWidth = 12;
// The count columns, widened only for counts beyond their digits.
constexpr int kClassicValWidth = 6;
constexpr int kClassicFvalWidth = 12;
constexpr int kFvalDecimals = 6;

// Column widths of the edge table for a vocabulary of `vertex_count`.
std::pair<int, int> EdgeWidths(int64_t vertex_count) {
  if (vertex_count <= kClassicVertexLimit) return {kClassicLabelWidth, kClassicKeyWidth};
  const int label = 1 + static_cast<int>(std::to_string(vertex_count).size());
  return {label, 2 * label + 1};
}

// The width of a count column that shows `largest` with `decimals`: the
// classic width, or more when the largest count needs more digits.
int CountWidth(double largest, int classic, int decimals) {
  int width = classic;
  bool fits = false;
  for (NumberDisplay(largest, width, decimals, &fits); !fits && width < 255;
       NumberDisplay(largest, width, decimals, &fits)) {
    ++width;
  }
  return width;
}

// The pair occurrences of the unit list: n(n - 1) / 2 for each group of n
// consecutive records with one document number (at most UINT64_MAX). The
// walk leaves the table where it found it.
uint64_t PairOccurrences(Store& store) {
  const int area = store.selected();
  store.Select(1);
  const int64_t position = store.RecNo();
  const int nr = store.FieldIndex("nr");
  uint64_t pairs = 0;
  auto add = [&pairs](uint64_t n) {
    const uint64_t group = n % 2 == 0 ? n / 2 * (n - 1) : (n - 1) / 2 * n;
    pairs = group > UINT64_MAX - pairs ? UINT64_MAX : pairs + group;
  };
  std::string group_nr;
  uint64_t n = 0;
  for (store.GoTop(); !store.Eof(); store.Skip()) {
    const std::string_view record_nr = store.ReadRaw(nr);
    if (n == 0 || record_nr != group_nr) {
      add(n);
      group_nr.assign(record_nr);
      n = 0;
    }
    ++n;
  }
  add(n);
  store.Goto(position);
  store.Select(area);
  return pairs;
}

// `count` as digits in groups of three ("5,000,050,000").
std::string Grouped(uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// Bytes as gigabytes with one decimal ("160.0 GB"), rounded up.
std::string Gigabytes(uint64_t bytes) {
  constexpr uint64_t kTenth = 100'000'000;
  const uint64_t tenths = bytes / kTenth + (bytes % kTenth != 0 ? 1 : 0);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

// The free room for the scratch files: the figure given, else the one of
// WOSNET_FREE_DISK_BYTES (for tests), else the system's; -1 when unknown.
int64_t FreeRoom(const Store& store, std::optional<int64_t> given) {
  if (given) return *given;
  if (const char* text = std::getenv("WOSNET_FREE_DISK_BYTES"); text != nullptr && *text != '\0') {
    return static_cast<int64_t>(std::strtoll(text, nullptr, 10));
  }
  return platform::FreeDiskBytes(store.dir().empty() ? "." : store.dir().string());
}

// The edges counted in memory up to the limit, and through the scratch files
// from the first edge that does not fit on. Every pair occurrence gets the
// next stamp.
class EdgeTally {
 public:
  EdgeTally(Store& store, const Vocabulary& vocabulary, size_t limit,
            std::optional<int64_t> free_disk_bytes)
      : store_(store),
        vocabulary_(vocabulary),
        counter_(limit, static_cast<size_t>(vocabulary.size()) + 1),
        free_disk_bytes_(free_disk_bytes) {}

  void Reserve(size_t more) {
    if (spill_ == nullptr) counter_.Reserve(more);
  }
  void Prefetch(uint32_t row, uint32_t col) const {
    if (spill_ == nullptr) counter_.Prefetch(row, col);
  }
  void Add(uint32_t row, uint32_t col, double weight) {
    const uint64_t stamp = next_stamp_++;
    if (spill_ == nullptr) [[likely]] {
      if (counter_.Add(row, col, 1, weight, stamp)) return;
      CheckScratchRoom(stamp);
      const auto [label_width, key_width] = EdgeWidths(vocabulary_.size());
      spill_ = std::make_unique<EdgeSpill>(store_, counter_,
                                           PairOrder(vocabulary_.Labels(), label_width, key_width));
    }
    spill_->Add(row, col, weight, stamp);
  }

  bool spilled() const { return spill_ != nullptr; }
  EdgeCounter& counter() { return counter_; }
  std::unique_ptr<SpilledEdges> FinishSpill() { return spill_->Finish(); }

 private:
  // Before the first scratch file: the edges counted so far and every pair
  // occurrence from `stamp` on go to the files, 32 bytes each.
  void CheckScratchRoom(uint64_t stamp) {
    const int64_t free = FreeRoom(store_, free_disk_bytes_);
    if (free < 0) return;  // unknown: the writes report a full disk
    StepTimer timer;
    const uint64_t total = PairOccurrences(store_);
    timer.Lap("PAIRCOUNTING.ROOMCHECK");
    const uint64_t pairs = total > stamp ? total - stamp : 1;
    const uint64_t edges = counter_.edges().size();
    const uint64_t records = pairs > UINT64_MAX - edges ? UINT64_MAX : pairs + edges;
    const uint64_t needed =
        records > UINT64_MAX / kScratchRecordBytes ? UINT64_MAX : records * kScratchRecordBytes;
    if (needed > static_cast<uint64_t>(free)) throw ScratchRoomShort(needed, free, pairs, edges);
  }

  Store& store_;
  const Vocabulary& vocabulary_;
  EdgeCounter counter_;
  std::unique_ptr<EdgeSpill> spill_;
  uint64_t next_stamp_ = 0;
  std::optional<int64_t> free_disk_bytes_;
};

// edgelist.dbf created empty from its structure table, open in work area 3.
// The counts are known by now: val and fval get the width their largest
// value needs (val N 6 and fval N 12,6 while every count fits those).
void CreateEdgeTable(Store& store, int64_t vertex_count, int64_t largest_val, double largest_fval) {
  const auto [label_width, key_width] = EdgeWidths(vertex_count);
  const int val_width = CountWidth(static_cast<double>(largest_val), kClassicValWidth, 0);
  const int fval_width = CountWidth(largest_fval, kClassicFvalWidth, kFvalDecimals);
  struct Row {
    const char* name;
    const char* type;
    int width;
    int decimals;
  };
  const Row rows[] = {{"row", "c", label_width, 0},
                      {"col", "c", label_width, 0},
                      {"both", "c", key_width, 0},
                      {"val", "n", val_width, 0},
                      {"fval", "n", fval_width, kFvalDecimals}};
  store.Select(3);
  store.EraseFile("temp.dbf");
  store.CreateStructureTable("temp");
  for (const Row& row : rows) store.AppendStructureRow(row.name, row.type, row.width, row.decimals);
  store.CreateFromStructure("edgelist", "temp");
}

// Every pair (i, j), i before j, of one group, the lower vertex number first.
void CountGroup(const std::vector<uint32_t>& members, const Vocabulary& vocabulary, double weight,
                EdgeTally& tally) {
  // Room for the new edges: no more than the pairs, nor than the pairs of
  // the group's distinct vertices.
  std::vector<uint32_t> distinct = members;
  std::sort(distinct.begin(), distinct.end());
  const size_t d =
      static_cast<size_t>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
  tally.Reserve(std::min(members.size() * (members.size() - 1) / 2, d * (d + 1) / 2));
  const size_t n = members.size();
  std::vector<int64_t> numbers(n);
  for (size_t i = 0; i < n; ++i) numbers[i] = vocabulary[members[i]].number;
  // The pair of members i and j as its edge has it: the lower number first.
  auto pair = [&](size_t i, size_t j) {
    return numbers[i] <= numbers[j] ? std::pair{members[i], members[j]}
                                    : std::pair{members[j], members[i]};
  };
  constexpr size_t kAhead = 8;  // pairs between a slot's prefetch and its Add
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      if (j + kAhead < n) {
        const auto [row, col] = pair(i, j + kAhead);
        tally.Prefetch(row, col);
      }
      const auto [row, col] = pair(i, j);
      tally.Add(row, col, weight);
    }
  }
}

// Walks the unit list in record order, one group of consecutive records with
// one document number at a time.
void CountUnitList(Store& store, std::string_view equation, const Vocabulary& vocabulary,
                   EdgeTally& tally) {
  store.Select(1);
  store.Use("cs1");
  const int nr = store.FieldIndex("nr");
  const int country = store.FieldIndex("country");
  std::string group_nr;
  std::vector<uint32_t> members;
  auto close_group = [&] {
    CountGroup(members, vocabulary, PairWeight(equation, static_cast<int64_t>(members.size())),
               tally);
    members.clear();
  };
  // A percentage after "The computer is operating on the files." (row 2).
  ProgressMeter progress(store.console(), 2, 47, store.RecCount());
  for (store.GoTop(); !store.Eof(); store.Skip()) {
    progress.Update(store.RecNo());
    const std::string_view record_nr = store.ReadRaw(nr);
    if (members.empty() || record_nr != group_nr) {
      if (members.empty()) {
        group_nr.assign(record_nr);
      } else {
        close_group();
        // Read again: the room check of a spill that begins in the group
        // walks the table, and the record's bytes may have moved.
        group_nr.assign(store.ReadRaw(nr));
      }
    }
    members.push_back(vocabulary.Find(store.ReadRaw(country)));
  }
  if (!members.empty()) close_group();
}

// Appends the edges in order of first occurrence, each record made whole and
// appended at once; a count too wide for its column takes the column by
// column way, with its alert at the same point.
// `for_each_edge` calls its argument with every edge in record order.
template <typename ForEachEdge>
void WriteEdgeTable(Store& store, const Vocabulary& vocabulary, const ForEachEdge& for_each_edge) {
  store.Select(3);
  const int row = store.FieldIndex("row");
  const int col = store.FieldIndex("col");
  const int both = store.FieldIndex("both");
  const int val = store.FieldIndex("val");
  const int fval = store.FieldIndex("fval");
  const std::vector<ColumnSpec>& columns = store.Columns();
  WholeRow record(store);
  std::string key;
  struct CountText {
    std::string text;
    bool fits = true;
  };
  auto text_in = [&](int column) {
    return [&columns, column](double count) {
      CountText made;
      made.text = NumberDisplay(count, columns[column].width, columns[column].decimals, &made.fits);
      return made;
    };
  };
  const auto val_text_of = text_in(val);
  const auto fval_text_of = text_in(fval);
  CountTexts<CountText> val_texts;
  CountTexts<CountText> fval_texts;
  for_each_edge([&](const EdgeCount& edge) {
    const std::string& r = vocabulary[edge.row].label;
    const std::string& c = vocabulary[edge.col].label;
    key.assign(r).append(c).append("_");
    const CountText& val_shown = val_texts.Of(static_cast<double>(edge.val), val_text_of);
    const std::string& val_text = val_shown.text;
    const bool val_fits = val_shown.fits;
    const CountText& fval_shown = fval_texts.Of(edge.fval, fval_text_of);
    const std::string& fval_text = fval_shown.text;
    const bool fval_fits = fval_shown.fits;
    if (val_fits && fval_fits) {
      record.Begin();
      record.Put(row, r);
      record.Put(col, c);
      record.Put(both, key);
      record.Put(val, val_text);
      record.Put(fval, fval_text);
      record.End();
      return;
    }
    store.AppendBlank();
    store.Write(row, r);
    store.Write(col, c);
    store.Write(both, key);
    store.WriteNumber(val, static_cast<double>(edge.val));
    store.WriteNumber(fval, edge.fval);
  });
}

// The key index over the edge table. Where the labels give the key order
// outright (PairOrder::exact, no edge with the missing unit) and the table
// holds exactly the rows counted, the entries go to the index file in that
// order with no sort: in memory from the rows ordered by their pairs, which
// the printing then takes too; spilled, from the scratch files range by
// range, when the edges were numbered as they became rows. Otherwise the
// index is built by sorting the table's keys.
void BuildPairKeyIndex(Store& store, const Vocabulary& vocabulary, EdgeRows& written) {
  store.Select(3);
  const auto [label_width, key_width] = EdgeWidths(vocabulary.size());
  const std::vector<EdgeCount>& rows = written.rows;
  const SpilledEdges* spilled = written.spilled.get();
  const int64_t count = spilled != nullptr ? spilled->count() : static_cast<int64_t>(rows.size());
  const int both = store.FieldIndex("both");
  bool known = count > 0 && store.InUse() && !store.WriteFailed() && both >= 0 &&
               store.Columns()[both].width == key_width && store.RecCount() == count;
  std::optional<PairOrder> order;
  if (known && spilled != nullptr) {
    known = spilled->in_key_order() && spilled->numbered();
  } else if (known) {
    order.emplace(written.labels, label_width, key_width);
    known = order->exact() && std::none_of(rows.begin(), rows.end(), [](const EdgeCount& edge) {
              return edge.row == 0 || edge.col == 0;
            });
  }
  if (!known) {
    store.BuildIndex("both", "both");
    return;
  }
  const size_t width = static_cast<size_t>(key_width);
  std::string key;
  auto key_of = [&](const EdgeCount& edge) {
    key.assign(vocabulary[edge.row].label).append(vocabulary[edge.col].label).append("_");
    key.resize(width, ' ');
    return key.data();
  };
  if (spilled != nullptr) {
    store.BuildIndexInOrder("both", "both", count, [&](const auto& visit) {
      spilled->ForEachInKeyOrder(
          [&](const EdgeCount& edge, uint32_t place) { visit(place, key_of(edge)); });
    });
    return;
  }
  written.key_order = RecordsInPairOrder(rows, *order);
  store.BuildIndexInOrder("both", "both", count, [&](const auto& visit) {
    for (const uint32_t record : written.key_order) visit(record, key_of(rows[record - 1]));
  });
}

}  // namespace

double PairWeight(std::string_view equation, int64_t n) {
  const double size = static_cast<double>(n);
  if (PrefixEquals(equation, "1")) return Divide(1, size - 1);
  if (PrefixEquals(equation, "2")) return Divide(1, size * size);
  if (PrefixEquals(equation, "3")) return Divide(2, size * (size - 1));
  // The dialogue offers only 1, 2 and 3; any other equation weighs nothing,
  // so its fractional network lists no edges.
  return 0;
}

ScratchRoomShort::ScratchRoomShort(uint64_t needed_bytes, int64_t free_bytes, uint64_t pairs,
                                   uint64_t edges)
    : std::runtime_error("the pair counting needs " + Gigabytes(needed_bytes) + " (" +
                         Grouped(needed_bytes) + " bytes) of scratch files for " + Grouped(pairs) +
                         " pair occurrences and " + Grouped(edges) + " edges, but the disk has " +
                         Gigabytes(static_cast<uint64_t>(free_bytes)) + " (" +
                         Grouped(static_cast<uint64_t>(free_bytes)) +
                         " bytes) free; the tables of the import are kept."),
      needed(needed_bytes),
      free(free_bytes) {}

EdgeRows PairCounting(Store& store, std::string_view equation, size_t edges_in_memory,
                      std::optional<int64_t> free_disk_bytes) {
  OperationScope scope(store, "PAIRCOUNTING", __LINE__);
  StepTimer timer;
  const Vocabulary vocabulary(store);
  timer.Lap("PAIRCOUNTING.VOCABULARY");
  EdgeRows written;
  {
    EdgeTally tally(store, vocabulary, edges_in_memory, free_disk_bytes);
    CountUnitList(store, equation, vocabulary, tally);
    if (!tally.spilled()) {
      timer.Lap("PAIRCOUNTING.COUNT");
      int64_t largest_val = 0;
      double largest_fval = 0;
      for (const EdgeCount& edge : tally.counter().edges()) {
        largest_val = std::max<int64_t>(largest_val, edge.val);
        if (std::isfinite(edge.fval)) largest_fval = std::max(largest_fval, edge.fval);
      }
      CreateEdgeTable(store, vocabulary.size(), largest_val, largest_fval);
      WriteEdgeTable(store, vocabulary, [&](const auto& visit) {
        for (const EdgeCount& edge : tally.counter().edges()) visit(edge);
      });
      timer.Lap("PAIRCOUNTING.WRITE");
      written.rows = tally.counter().TakeEdges();
    } else {
      std::shared_ptr<SpilledEdges> spilled = tally.FinishSpill();
      (void)tally.counter().TakeEdges();  // its memory, for the merge
      timer.Lap("PAIRCOUNTING.COUNT");
      CreateEdgeTable(store, vocabulary.size(), spilled->largest_val(), spilled->largest_fval());
      WriteEdgeTable(store, vocabulary,
                     [&](const auto& visit) { spilled->ForEachInRecordOrder(visit); });
      timer.Lap("PAIRCOUNTING.WRITE");
      written.spilled = std::move(spilled);
    }
  }
  written.labels = vocabulary.Labels();
  // Built once the counter's lookup table is free again; it holds the same
  // entries as an index kept current while appending.
  BuildPairKeyIndex(store, vocabulary, written);
  timer.Lap("PAIRCOUNTING.INDEX");
  return written;
}

}  // namespace wosnet
