// The address pass: one walk over the tag lines writes an address row per C1
// address line (linking its author list through CSAU) and a reprint row per RP
// block, each with its country; then the reprint check and the clean-up.
#include "derive/addresses.h"

#include <string>
#include <vector>

#include "base/step_timer.h"
#include "base/value.h"
#include "derive/author_links.h"
#include "derive/document_order.h"
#include "derive/tag_line_walk.h"

namespace wosnet {
namespace {

constexpr int kTagArea = TagLineWalk::kTagArea;
constexpr int kDocumentArea = TagLineWalk::kDocumentArea;
constexpr int kAddressArea = 3;  // cs.dbf

constexpr std::string_view kSplitMarker = "|||";
constexpr int kReprintPosition = 999;

// A row's country is the text after the last comma of its address as stored;
// final dots go, US states with ZIP codes and texts naming the USA become
// "USA". Done on each row as the walk appends it.
void SetCountry(Store& store, int address_column, int country_column, size_t country_width) {
  std::string address = TrimTrailing(store.ReadRaw(address_column));
  const int64_t comma = static_cast<int64_t>(LastPosition(",", address));
  std::string country =
      TrimTrailing(CutText(TrimLeading(Substring(address, comma + 1)), country_width));
  if (country.ends_with('.')) country.pop_back();
  if (address.ends_with('.')) {
    address.pop_back();
    store.Write(address_column, address);
  }
  if (Contains("USA", country)) country = "USA";
  if (country.size() > 2 && country[2] == ' ' && TextToNumber(Substring(country, 4, 5)) > 0) {
    country = "USA";
  }
  store.Write(country_column, country);
}

// The walk over the tag lines with the current document number.
class AddressWalk {
 public:
  AddressWalk(Store& store, const KeptTagLines* kept)
      : store_(store), walk_(store, kept), linker_(store, kDocumentArea) {
    store_.Select(kAddressArea);
    nr_column_ = store_.FieldIndex("nr");
    position_column_ = store_.FieldIndex("csnr");
    address_column_ = store_.FieldIndex("cs");
    country_column_ = store_.FieldIndex("country");
    country_width_ = static_cast<size_t>(store_.Columns()[country_column_].width);
  }

  void Run() {
    if (!walk_.Start()) return;
    linker_.StartDocument(walk_.document_number());
    while (!walk_.AtEnd()) {
      const uint32_t tag = TagCode(walk_.Tag());
      if (tag == TagCode("PT ")) {
        walk_.NextDocument();
        linker_.StartDocument(walk_.document_number());
      } else if (tag == TagCode("C1 ")) {
        AddressBlock();
      } else if (tag == TagCode("RP ")) {
        ReprintBlock();
      } else {
        walk_.NextLine();
      }
    }
  }

 private:
  // The C1 line and the continuation lines after it, positions 1, 2, ...
  void AddressBlock() {
    int position = 1;
    AddressLine(position);
    while (walk_.AtContinuationLine()) AddressLine(++position);
  }

  // One address line; the walk ends on the line after it, or on a tagged line
  // that came after a split marker and was left for the walk.
  void AddressLine(int position) {
    std::string& text = text_;
    text.assign(TrimTrailingView(walk_.Data()));
    bool moved = false;
    std::string_view address;
    if (Contains("[", text)) {
      if (Contains(kSplitMarker, text)) {
        walk_.NextLine();
        moved = true;
        while (walk_.AtContinuationLine() && Contains(kSplitMarker, walk_.Data())) {
          text += TrimTrailingView(walk_.Data());
          walk_.NextLine();
        }
        if (walk_.AtContinuationLine() && !Contains("[", walk_.Data()))
          text += TrimTrailingView(walk_.Data());
        text = ReplaceAll(text, kSplitMarker, "");
      }
      const std::string_view whole = text;
      const size_t bracket = FirstPosition("]", whole);
      const std::string_view author_list =
          bracket > 0 ? whole.substr(0, bracket - 1) : std::string_view();
      linker_.Link(author_list, walk_.document_number(), position);
      address = TrimLeadingView(TrimTrailingView(whole.substr(bracket)));
    } else {
      if (Contains(kSplitMarker, text)) {
        walk_.NextLine();
        moved = true;
        if (walk_.AtContinuationLine()) text += TrimTrailingView(walk_.Data());
        text = ReplaceAll(text, kSplitMarker, "");
      }
      address = text;
    }
    store_.Select(kAddressArea);
    store_.AppendBlank();
    store_.Write(address_column_, TrimLeadingView(address));
    store_.WriteNumber(position_column_, position);
    store_.Write(nr_column_, walk_.document_number());
    SetCountry(store_, address_column_, country_column_, country_width_);
    // A continuation line the walk stopped on belongs to this address; a
    // tagged line was not joined and is processed by its own tag.
    if (!moved || walk_.AtContinuationLine()) walk_.NextLine();
  }

  // The RP line and its continuation lines: one reprint row, when its text
  // is left after the reprint author and a repeated country are dropped.
  void ReprintBlock() {
    std::string text = TrimTrailing(walk_.Data());
    walk_.NextLine();
    while (!walk_.AtEnd() && walk_.Tag().substr(0, 2) == "  ") {
      if (!text.ends_with(kSplitMarker)) text += ' ';
      text += TrimTrailing(walk_.Data());
      walk_.NextLine();
    }
    text = ReplaceAll(text, kSplitMarker, "");
    const size_t parenthesis = FirstPosition(")", text);
    if (parenthesis > 0) text = Substring(text, static_cast<int64_t>(parenthesis) + 3);
    text = WithoutRepeatedCountry(text);
    if (PrefixGreater(TrimTrailing(text), " ")) {
      store_.Select(kAddressArea);
      store_.AppendBlank();
      store_.Write(address_column_, text);
      store_.WriteNumber(position_column_, kReprintPosition);
      store_.Write(nr_column_, walk_.document_number());
      SetCountry(store_, address_column_, country_column_, country_width_);
    }
  }

  // '..., Kuwait, Kuwait' becomes '..., Kuwait'; Luxembourg, whose city and
  // country share the name, is left alone.
  static std::string WithoutRepeatedCountry(const std::string& text) {
    const int64_t comma = static_cast<int64_t>(LastPosition(",", text));
    const std::string country = TrimLeading(Substring(text, comma + 1));
    const int64_t length = static_cast<int64_t>(country.size());
    const std::string before_comma = Substring(text, comma - length, length);
    if (before_comma != country || Contains("LUXEMB", Upper(country))) return text;
    return TrimTrailing(Substring(text, 1, comma - length - 1)) + " " + country;
  }

  Store& store_;
  TagLineWalk walk_;
  AuthorLinker linker_;
  int nr_column_ = 0;
  int position_column_ = 0;
  int address_column_ = 0;
  int country_column_ = 0;
  size_t country_width_ = 0;
  std::string text_;  // the current address line, joined
};

// The place part of an address: the part between its last two commas, with
// its leading space ('A, B, NL-3584 CH Utrecht, Netherlands' gives
// ' NL-3584 CH Utrecht'); empty when the address has no comma.
std::string_view PlacePart(std::string_view address) {
  const size_t last_comma = LastPosition(",", address);
  if (last_comma == 0) return {};
  const std::string_view rest = address.substr(0, last_comma - 1);
  return rest.substr(LastPosition(",", rest));
}

// Marks, one document at a time, the rows the clean-up drops: the reprint row
// of a document when one of its ordinary addresses, standing before it in the
// order of the index nr, names the same place and country; and every row left
// without an address text. Rows of one document follow each other in that
// order, in record order among themselves, so the walk goes in record order
// while each document's rows form one run whose number comes after the run
// before's (document_order.h). It returns false at the first run that does
// not (the walk in record order then did less than the index would: no mark
// it made is wrong).
bool MarkDroppedRows(Store& store, bool in_record_order) {
  const int nr_column = store.FieldIndex("nr");
  const int position_column = store.FieldIndex("csnr");
  const int address_column = store.FieldIndex("cs");
  const int country_column = store.FieldIndex("country");
  struct Row {
    int64_t record;
    bool reprint;
    size_t address_at;  // in texts: the address as stored, then the country trimmed
    size_t address_size;
    size_t country_size;
  };
  std::vector<Row> rows;  // the rows of one document
  std::string texts;
  std::string document;
  bool first = true;
  store.GoTop();
  while (!store.Eof()) {
    const std::string_view nr = store.ReadRaw(nr_column);
    if (in_record_order && !first && !DocumentNumberLess(document, nr)) return false;
    first = false;
    document.assign(nr);
    rows.clear();
    texts.clear();
    while (!store.Eof() && store.ReadRaw(nr_column) == document) {
      const std::string_view address = store.ReadRaw(address_column);
      const std::string_view country = TrimTrailingView(store.ReadRaw(country_column));
      rows.push_back({store.RecNo(), store.ReadNumber(position_column) == kReprintPosition,
                      texts.size(), address.size(), country.size()});
      texts.append(address);
      texts.append(country);
      if (PrefixLess(TrimTrailingView(address), " ")) store.MarkDeleted();
      store.Skip();
    }
    auto address_of = [&](const Row& row) {
      return std::string_view(texts).substr(row.address_at, row.address_size);
    };
    auto country_of = [&](const Row& row) {
      return std::string_view(texts).substr(row.address_at + row.address_size, row.country_size);
    };
    const int64_t next_document = store.RecNo();
    bool marked = false;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].reprint) continue;
      const std::string_view place = PlacePart(address_of(rows[i]));
      for (size_t j = i + 1; j < rows.size(); ++j) {
        if (rows[j].reprint && Contains(place, address_of(rows[j])) &&
            country_of(rows[j]) == country_of(rows[i])) {
          store.Goto(rows[j].record);
          store.MarkDeleted();
          marked = true;
        }
      }
    }
    if (marked) store.Goto(next_document);
  }
  return true;
}

// The reprint check and the clean-up: the marked rows go, and cs.dbf keeps
// the index nr over the rows left. When the rows of each document are found
// together, the index is built once, after the pack, rather than before the
// check and again at the pack.
void ReprintCheckAndCleanUp(Store& store) {
  store.Select(kAddressArea);
  if (MarkDroppedRows(store, true)) {
    store.Pack();
    store.BuildIndex("nr", "nr");
  } else {
    store.BuildIndex("nr", "nr");
    MarkDroppedRows(store, false);
    store.Pack();
  }
}

}  // namespace

KeptTagLines AddressLinesToKeep() { return KeptTagLines({"PT ", "C1 ", "RP "}); }

void AddressPass(Store& store, KeptTagLines* kept, const IndexNote* author_index) {
  OperationScope scope(store, "ADDRESSES", __LINE__);
  store.FullReset();
  store.console().Clear();

  store.Select(kTagArea);
  store.Use("data");
  store.Select(kDocumentArea);
  store.Use("core");
  store.Select(kAddressArea);
  store.Use("cs");
  store.Zap();
  store.Select(kLinkArea);
  store.Use("csau");
  store.Zap();
  StepTimer timer;
  store.Select(kFullNameArea);
  store.Use("af");
  store.BuildIndex("au8", "au", author_index, nullptr);
  store.Select(kAuthorArea);
  store.Use("au");
  store.BuildIndex("au9", "upper(au)");
  timer.Lap("ADDRESSES.INDEXES");

  AddressWalk(store, kept).Run();
  if (kept != nullptr) kept->Release();
  timer.Lap("ADDRESSES.WALK");
  ReprintCheckAndCleanUp(store);
  store.CloseAll();
  timer.Lap("ADDRESSES.REPRINTS");
}

}  // namespace wosnet
