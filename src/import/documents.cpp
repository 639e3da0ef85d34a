// The document pass: a document begins after a "PT " line (the first after
// any tag containing "PT") and runs to the next one or to the end of data.dbf;
// its single-line tags are captured and written as one core.dbf record.
#include "import/documents.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "base/value.h"
#include "store/progress.h"
#include "store/store.h"

namespace wosnet {
namespace {

// A captured tag and the core.dbf column it fills.
struct CapturedTag {
  std::string_view tag;
  std::string_view column;
  bool numeric;  // the text as a number
};

// In the order in which a line's tag is compared with them.
constexpr size_t kCapturedCount = DocumentCollector::kCapturedCount;
constexpr std::array<CapturedTag, kCapturedCount> kCaptured = {{
    {"LA ", "la", false}, {"DT ", "dt", false},  {"SN ", "sn", false},   {"PU ", "pu", false},
    {"TC ", "tc", true},  {"BP ", "bp", false},  {"EP ", "ep", false},   {"PG ", "pg", false},
    {"J9 ", "j9", false}, {"PY ", "py", false},  {"PD ", "pd", false},   {"VL ", "vl", false},
    {"IS ", "is", false}, {"UT ", "ut", false},  {"PM ", "pmid", false}, {"RP ", "rp", false},
    {"DE ", "de", false}, {"NR ", "nref", true}, {"GA ", "ga", false},   {"Z9 ", "z9", true},
    {"U1 ", "u1", true},  {"U2 ", "u2", true},
}};

constexpr std::array<uint32_t, kCapturedCount> kCapturedCodes = [] {
  std::array<uint32_t, kCapturedCount> codes{};
  for (size_t i = 0; i < kCapturedCount; ++i) codes[i] = TagCode(kCaptured[i].tag);
  return codes;
}();

// The captured tag of a code in one probe: a table of 64 slots, indexed by
// the code's top bits after a multiplication that puts the 22 codes in
// distinct slots; a slot holds its tag's index and code, or none.
constexpr uint32_t kSlotMultiplier = 0x9E3A00C5u;
constexpr uint32_t SlotOf(uint32_t code) { return (code * kSlotMultiplier) >> 26; }
static_assert([] {
  uint64_t used = 0;
  for (uint32_t code : kCapturedCodes) {
    if ((used >> SlotOf(code) & 1) != 0) return false;
    used |= uint64_t{1} << SlotOf(code);
  }
  return true;
}());
struct CapturedSlot {
  uint32_t code = 0;  // no stored three-byte tag has code 0
  uint32_t index = 0;
};
constexpr std::array<CapturedSlot, 64> kCapturedSlots = [] {
  std::array<CapturedSlot, 64> slots{};
  for (uint32_t i = 0; i < kCapturedCount; ++i) {
    slots[SlotOf(kCapturedCodes[i])] = {kCapturedCodes[i], i};
  }
  return slots;
}();

constexpr size_t kRpIndex = 15;
constexpr std::string_view kSplitMarker = "|||";
constexpr std::string_view kDocumentTag = "PT ";
constexpr std::string_view kContinuationTag = "   ";
static_assert(std::find(kCapturedCodes.begin(), kCapturedCodes.end(), TagCode(kContinuationTag)) ==
              kCapturedCodes.end());
constexpr size_t kNrWidth = 8;

// A kept document: its last line, the mask of captured tags, then for each
// captured one the length of its value in one byte and its bytes.
template <typename T>
void Put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
template <typename T>
T Take(const std::string& in, size_t& at) {
  T value;
  std::memcpy(&value, in.data() + at, sizeof value);
  at += sizeof value;
  return value;
}

}  // namespace

std::string DocumentNumber(int64_t ordinal) {
  std::string number = "n";
  number += std::to_string(ordinal);
  return number;
}

void DocumentCollector::Start(size_t data_width) {
  data_width_ = data_width;
  started_ = true;
  // A kept value's length takes one byte.
  if (data_width_ > 255) Drop();
}

void DocumentCollector::Line(std::string_view tag, std::string_view data) {
  ++lines_;
  if (first_line_ == 0) {
    // The first document begins after the first tag containing "PT".
    if (Contains("PT", tag)) first_line_ = lines_ + 1;
    return;
  }
  if (!in_document_) {
    in_document_ = true;
    captured_ = 0;
  }
  const uint32_t code = TagCode(tag);
  if (code == TagCode(kDocumentTag)) {
    EndDocument(lines_);  // the next document begins after this line
    return;
  }
  if (code == TagCode(kContinuationTag)) {  // most lines; none is captured
    if (reprint_goes_on_) JoinReprintPiece(data);
    return;
  }
  reprint_goes_on_ = false;
  const CapturedSlot& slot = kCapturedSlots[SlotOf(code)];
  if (slot.code != code) return;
  values_[slot.index].assign(TrimTrailingView(data));
  captured_ |= uint32_t{1} << slot.index;
  if (slot.index == kRpIndex) JoinReprintPiece({});
}

// The reprint address keeps every piece of its line, as the address pass
// joins them: a value that ends with the split marker loses it and takes the
// next piece, up to the 255 bytes a kept value holds (the column keeps 254).
void DocumentCollector::JoinReprintPiece(std::string_view piece) {
  std::string& value = values_[kRpIndex];
  constexpr size_t kMostBytes = 255;
  if (value.size() < kMostBytes) {
    value.append(TrimTrailingView(piece).substr(0, kMostBytes - value.size()));
  }
  reprint_goes_on_ = value.ends_with(kSplitMarker);
  if (reprint_goes_on_) value.resize(value.size() - kSplitMarker.size());
}

void DocumentCollector::End() {
  if (first_line_ == 0) first_line_ = lines_ + 1;
  if (in_document_) EndDocument(lines_);
  ended_ = true;
}

void DocumentCollector::EndDocument(int64_t last_line) {
  in_document_ = false;
  reprint_goes_on_ = false;
  if (sink_) {
    Document document;
    document.last_line = last_line;
    for (size_t i = 0; i < kCapturedCount; ++i) {
      if ((captured_ & (uint32_t{1} << i)) == 0) {
        document.values[i].assign(1, ' ');
        continue;
      }
      document.values[i] = values_[i];
      document.values[i].resize(std::max(values_[i].size(), data_width_), ' ');
    }
    sink_(document);
    return;
  }
  if (!usable_) return;
  Put(kept_, last_line);
  Put(kept_, captured_);
  for (size_t i = 0; i < kCapturedCount; ++i) {
    if ((captured_ & (uint32_t{1} << i)) == 0) continue;
    kept_.push_back(static_cast<char>(values_[i].size()));  // at most the column width
    kept_.append(values_[i]);
  }
  if (kept_.size() > kMostKeptBytes) Drop();
}

bool DocumentCollector::Next(Document& document) {
  if (read_at_ >= kept_.size()) return false;
  document.last_line = Take<int64_t>(kept_, read_at_);
  const uint32_t captured = Take<uint32_t>(kept_, read_at_);
  for (size_t i = 0; i < kCapturedCount; ++i) {
    std::string& value = document.values[i];
    if ((captured & (uint32_t{1} << i)) == 0) {
      value.assign(1, ' ');
      continue;
    }
    const size_t size = static_cast<unsigned char>(kept_[read_at_++]);
    value.assign(kept_, read_at_, size);
    read_at_ += size;
    value.resize(std::max(size, data_width_), ' ');
  }
  return true;
}

void DocumentPass(Store& store, DocumentCollector* collected) {
  OperationScope scope(store, "DOCUMENTS", __LINE__);

  // 1. Full reset after the tag-line table.
  store.FullReset();

  // 2. The empty document table in work area 2.
  store.Select(2);
  store.Use("core");
  store.Zap();
  const int nr_column = store.FieldIndex("nr");
  std::array<int, kCapturedCount> columns;
  for (size_t i = 0; i < kCapturedCount; ++i) columns[i] = store.FieldIndex(kCaptured[i].column);

  // 3. The tag-line table in work area 1; without it the first search
  // shows the alert of an empty work area, which only Quit ends.
  store.Select(1);
  store.Use("data");
  if (!store.InUse()) store.Locate([] { return false; });
  const int fieldn = store.FieldIndex("fieldn");
  const int data = store.FieldIndex("data");
  int64_t counter = 0;
  bool nr_too_wide_shown = false;

  // The percentage of data.dbf walked, after the tag-line step's message.
  ProgressMeter progress(store.console(), 13, 26, store.RecCount());
  const DocumentCollector* found_by = nullptr;
  int64_t line = 0;  // the next line to walk; 0 before the first document
  // One record per document, its lines walked first. Numbers past 9,999,999
  // no longer fit `nr`: the data width alert is shown once (Quit ends the
  // run; Default goes on with the number cut to its first 8 characters, as
  // the column keeps it).
  auto write = [&](const DocumentCollector::Document& document) {
    if (line == 0) line = found_by->first_line();
    for (; line <= document.last_line; ++line) progress.Update(line);
    std::string number = DocumentNumber(++counter);
    if (number.size() > kNrWidth && !nr_too_wide_shown) {
      nr_too_wide_shown = true;
      store.Alert(Failure::DataWidth("NR"));
    }
    store.Select(2);
    store.AppendBlank();
    store.Write(nr_column, number);
    for (size_t i = 0; i < kCapturedCount; ++i) {
      const std::string& value = document.values[i];
      if (kCaptured[i].numeric) {
        store.WriteNumber(columns[i], TextToNumber(value));
      } else if (i == kRpIndex) {
        store.Write(columns[i], ReplaceAll(value, "|||", ""));
      } else {
        store.Write(columns[i], value);
      }
    }
    store.Select(1);
  };

  if (collected != nullptr && collected->Usable(store.RecCount())) {
    // Gathered while data.dbf was loaded: the same documents, no walk.
    found_by = collected;
    DocumentCollector::Document document;
    while (collected->Next(document)) write(document);
  } else {
    // 4-8. The walk: every line in record order.
    const size_t data_width = static_cast<size_t>(store.Columns()[data].width);
    DocumentCollector walk(write);
    walk.Start(data_width);
    found_by = &walk;
    for (store.GoTop(); !store.Eof(); store.Skip()) {
      walk.Line(store.ReadRaw(fieldn), store.ReadRaw(data));
    }
    walk.End();
  }

  // 9. The full reset closes both tables.
  store.FullReset();
}

}  // namespace wosnet
