// The text pass: core.dbf is walked in step with data.dbf (one record forward
// at every later "PT " line); each multi-line value is built whole from its
// tag line and continuation lines and written once. The abstract, a memo,
// is written when its document ends, so that a second "AB " group replaces
// the first without leaving its blocks behind in core.dbt.
#include "import/text_fields.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"
#include "store/kept_lines.h"
#include "store/progress.h"
#include "store/store.h"

namespace wosnet {
namespace {

constexpr std::string_view kDocumentTag = "PT ";
constexpr std::string_view kContinuation = "   ";
constexpr std::string_view kSplitMarker = "|||";
constexpr size_t kNrWidth = 8;
constexpr int kProgressColumn = 26;  // after "Processing. Please wait."
constexpr size_t kNameWidth = 80;

// Work areas of the pass.
constexpr int kDataArea = 1;
constexpr int kCoreArea = 2;

// A tag whose lines are joined into one column of the current document;
// a break of the input normaliser heals at every join.
struct JoinedTag {
  std::string_view tag;
  std::string_view column;
};

// A tag whose lines become rows of a name-list table.
struct NameListTag {
  std::string_view tag;
  std::string_view table;
  int area;
};

// In the order in which a line's tag is compared with them (after "PT ").
constexpr std::array<JoinedTag, 8> kJoinedBeforeNames = {{
    {"TI ", "ti"},
    {"SC ", "sc"},
    {"WC ", "wc"},
    {"ID ", "id"},
    {"DE ", "de"},
    {"FU ", "fu"},
    {"FX ", "fx"},
    {"AB ", "ab"},
}};
constexpr std::string_view kAbstractTag = "AB ";
constexpr std::array<NameListTag, 3> kNameLists = {{
    {"AU ", "au", 3},
    {"AF ", "af", 4},
    {"EM ", "em", 5},
}};
constexpr std::array<JoinedTag, 2> kJoinedAfterNames = {{
    {"SO ", "so"},
    {"SE ", "se"},
}};

void TrimTrailingSpaces(std::string& value) { value.resize(TrimTrailingView(value).size()); }

}  // namespace

void JoinLine(std::string& value, std::string_view line) {
  TrimTrailingSpaces(value);
  if (value.ends_with(kSplitMarker)) {
    value.resize(value.size() - kSplitMarker.size());
  } else {
    value.push_back(' ');
  }
  value.append(line);
}

void TextPass(Store& store, KeptTagLines* kept, IndexNote* author_index) {
  OperationScope scope(store, "TEXTPASS", __LINE__);
  const int64_t alerts_before = store.alerts_shown();

  // 1. Full reset after the document pass; a fresh screen and the message.
  store.FullReset();
  store.console().Clear();
  store.console().WriteAt(14, 1, "Processing. Please wait.");

  // 2. data.dbf, core.dbf, and the three name-list tables emptied.
  store.Select(kDataArea);
  store.Use("data");
  const int fieldn = store.FieldIndex("fieldn");
  const int data = store.FieldIndex("data");

  store.Select(kCoreArea);
  store.Use("core");
  const int core_nr = store.FieldIndex("nr");
  std::array<int, kJoinedBeforeNames.size()> before_columns;
  for (size_t i = 0; i < before_columns.size(); ++i) {
    before_columns[i] = store.FieldIndex(kJoinedBeforeNames[i].column);
  }
  std::array<int, kJoinedAfterNames.size()> after_columns;
  for (size_t i = 0; i < after_columns.size(); ++i) {
    after_columns[i] = store.FieldIndex(kJoinedAfterNames[i].column);
  }

  struct NameListColumns {
    int nr, au, aunr;
    // Rows made whole and appended at once where nr and au are text and
    // aunr a number, as the import tables have them.
    std::optional<WholeRow> row;
  };
  std::array<NameListColumns, kNameLists.size()> name_columns;
  for (size_t i = 0; i < kNameLists.size(); ++i) {
    store.Select(kNameLists[i].area);
    store.Use(kNameLists[i].table);
    store.Zap();
    NameListColumns& c = name_columns[i];
    c.nr = store.FieldIndex("nr");
    c.au = store.FieldIndex("au");
    c.aunr = store.FieldIndex("aunr");
    c.row.emplace(store);
    if (!c.row->Holds(c.nr, 'C') || !c.row->Holds(c.au, 'C') || !c.row->Holds(c.aunr, 'N')) {
      c.row.reset();
    }
  }

  // 3. The first document begins after the first tag containing "PT"; its
  // number is that of core.dbf's first record.
  store.Select(kDataArea);
  store.Locate([&] { return Contains("PT", store.ReadRaw(fieldn)); });
  // A later walk that begins after the first "PT " line begins here too.
  if (kept != nullptr) {
    if (!store.Eof() && TagCode(store.ReadRaw(fieldn)) == TagCode(kDocumentTag)) {
      kept->Start(store.RecNo(), store.RecCount());
    } else {
      kept->Drop();
    }
  }
  store.Skip();
  store.Select(kCoreArea);
  std::string number(store.ReadRaw(core_nr).substr(0, kNrWidth));
  store.Select(kDataArea);

  // The current document's abstract, written when the document ends.
  std::string abstract;
  int abstract_column = -1;  // none yet in this document
  auto write_abstract = [&] {
    if (abstract_column < 0) return;
    store.Select(kCoreArea);
    if (!store.Eof()) store.Write(abstract_column, abstract);
    store.Select(kDataArea);
    abstract_column = -1;
  };

  // Joins the tag line and its continuation lines, then writes the value
  // once to the current document; data.dbf stops on the next other line.
  std::string value;
  auto join_lines = [&](const JoinedTag& joined, int column) {
    value.assign(store.ReadRaw(data));
    for (store.Skip(); !store.Eof() && TagCode(store.ReadRaw(fieldn)) == TagCode(kContinuation);
         store.Skip()) {
      JoinLine(value, store.ReadRaw(data));
    }
    if (joined.tag == kAbstractTag) {
      // The memo keeps the text, not the spaces that fill the last line's
      // column: the same abstract laid out otherwise gives the same bytes.
      TrimTrailingSpaces(value);
      abstract.swap(value);
      abstract_column = column;
      return;
    }
    store.Select(kCoreArea);
    if (!store.Eof()) store.Write(column, value);
    store.Select(kDataArea);
  };

  // One name-list row per line of the group, numbered from 1.
  auto list_names = [&](const NameListTag& list, NameListColumns& columns) {
    int64_t position = 0;
    do {
      ++position;
      std::string_view line = store.ReadRaw(data);
      std::string_view name = CutText(line, kNameWidth);
      store.Select(list.area);
      const std::optional<std::string_view> place =
          columns.row ? columns.row->WholeNumber(columns.aunr, static_cast<double>(position))
                      : std::nullopt;
      if (place) {
        columns.row->Begin();
        columns.row->Put(columns.nr, number);
        columns.row->Put(columns.au, name);
        columns.row->Put(columns.aunr, *place);
        columns.row->End();
        store.Select(kDataArea);
        store.Skip();
        continue;
      }
      const std::string text(name);
      store.AppendBlank();
      store.Write(columns.nr, number);
      store.Write(columns.au, text);
      store.WriteNumber(columns.aunr, static_cast<double>(position));
      store.Select(kDataArea);
      store.Skip();
    } while (!store.Eof() && TagCode(store.ReadRaw(fieldn)) == TagCode(kContinuation));
  };

  // 4. Main loop over the lines of data.dbf; the percentage follows the
  // message on a terminal.
  ProgressMeter progress(store.console(), 14, kProgressColumn, store.RecCount());
  while (!store.Eof()) {
    const int64_t record = store.RecNo();
    progress.Update(record);
    const std::string_view tag_text = store.ReadRaw(fieldn);
    const uint32_t tag = TagCode(tag_text);
    if (kept != nullptr) kept->Offer(record, tag_text, [&] { return store.ReadRaw(data); });
    if (tag == TagCode(kDocumentTag)) {
      write_abstract();
      store.Select(kCoreArea);
      store.Skip();
      number.assign(store.ReadRaw(core_nr).substr(0, kNrWidth));
      store.Select(kDataArea);
      store.Skip();
      continue;
    }
    bool handled = false;
    for (size_t i = 0; i < kJoinedBeforeNames.size() && !handled; ++i) {
      if (tag != TagCode(kJoinedBeforeNames[i].tag)) continue;
      join_lines(kJoinedBeforeNames[i], before_columns[i]);
      handled = true;
    }
    for (size_t i = 0; i < kNameLists.size() && !handled; ++i) {
      if (tag != TagCode(kNameLists[i].tag)) continue;
      list_names(kNameLists[i], name_columns[i]);
      handled = true;
    }
    for (size_t i = 0; i < kJoinedAfterNames.size() && !handled; ++i) {
      if (tag != TagCode(kJoinedAfterNames[i].tag)) continue;
      join_lines(kJoinedAfterNames[i], after_columns[i]);
      handled = true;
    }
    if (!handled) store.Skip();
  }
  write_abstract();
  if (kept != nullptr) {
    // An alert may have met a line of data.dbf that the later walk would
    // read again.
    if (store.alerts_shown() == alerts_before) {
      kept->Finish();
    } else {
      kept->Drop();
    }
  }

  // 5. The index au on af.dbf, by its column au.
  store.Select(4);
  store.BuildIndex("au", "au", nullptr, author_index);

  // 6. The full reset closes every table.
  store.FullReset();
}

}  // namespace wosnet
