// The document pass: a document begins after a "PT " line (the first after
// any tag containing "PT") and runs to the next one or to the end of data.dbf;
// its single-line tags are captured and written as one core.dbf record.
#include "import/documents.h"

#include <algorithm>
#include <array>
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
constexpr size_t kCapturedCount = 22;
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

constexpr size_t kRpIndex = 15;
constexpr std::string_view kDocumentTag = "PT ";
constexpr std::string_view kContinuationTag = "   ";
static_assert(std::find(kCapturedCodes.begin(), kCapturedCodes.end(), TagCode(kContinuationTag)) ==
              kCapturedCodes.end());
constexpr size_t kNrWidth = 8;

}  // namespace

std::string DocumentNumber(int64_t ordinal) {
  std::string number = "n";
  number += std::to_string(ordinal);
  return number;
}

void DocumentPass(Store& store) {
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

  // 3. The tag-line table in work area 1.
  store.Select(1);
  store.Use("data");
  const int fieldn = store.FieldIndex("fieldn");
  const int data = store.FieldIndex("data");
  int64_t counter = 1;
  bool nr_too_wide_shown = false;

  // 4. The first document begins after the first tag containing "PT".
  store.Locate([&] { return Contains("PT", store.ReadRaw(fieldn)); });
  store.Skip();

  std::array<std::string, kCapturedCount> values;
  // The percentage of data.dbf walked, after the tag-line step's message.
  ProgressMeter progress(store.console(), 13, 26, store.RecCount());
  // 5. Document loop.
  while (!store.Eof()) {
    for (std::string& value : values) value.assign(1, ' ');

    // 6. Line loop: the last line of each captured tag wins.
    for (; !store.Eof(); store.Skip()) {
      progress.Update(store.RecNo());
      const uint32_t tag = TagCode(store.ReadRaw(fieldn));
      if (tag == TagCode(kDocumentTag)) break;
      if (tag == TagCode(kContinuationTag)) continue;  // most lines; none is captured
      for (size_t i = 0; i < kCapturedCount; ++i) {
        if (tag != kCapturedCodes[i]) continue;
        values[i].assign(store.ReadRaw(data));
        if (i == kRpIndex) values[i] = ReplaceAll(values[i], "|||", "");
        break;
      }
    }

    // 7. One record per document. Numbers past 9,999,999 no longer fit `nr`:
    // the data width alert is shown once (Quit ends the run; Default goes on
    // with the number cut to its first 8 characters, as the column keeps it).
    std::string number = DocumentNumber(counter);
    if (number.size() > kNrWidth && !nr_too_wide_shown) {
      nr_too_wide_shown = true;
      store.Alert(Failure::DataWidth("NR"));
    }
    store.Select(2);
    store.AppendBlank();
    store.Write(nr_column, number);
    for (size_t i = 0; i < kCapturedCount; ++i) {
      if (kCaptured[i].numeric) {
        store.WriteNumber(columns[i], TextToNumber(values[i]));
      } else {
        store.Write(columns[i], values[i]);
      }
    }

    // 8. A "PT " line starts the next document; the end of the table ends.
    store.Select(1);
    if (store.Eof()) break;
    ++counter;
    store.Skip();
  }

  // 9. The full reset closes both tables.
  store.FullReset();
}

}  // namespace wosnet
