// The reference pass: a walk over the tag lines takes every cited reference
// apart at its commas into text, journal part, DOI part, cited author and
// year, one cr.dbf row each; references without text are left out.
#include "derive/references.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "derive/tag_line_walk.h"

namespace wosnet {
namespace {

constexpr int kTagArea = TagLineWalk::kTagArea;
constexpr int kDocumentArea = TagLineWalk::kDocumentArea;
constexpr int kReferenceArea = 3;  // cr.dbf

constexpr std::string_view kSplitMarker = "|||";
constexpr std::string_view kDoiSeparator = ", DOI";
constexpr int64_t kTextWidth = 90;
constexpr int64_t kJournalWidth = 40;

constexpr size_t kNone = std::string_view::npos;

// The 0-based places of the first three commas of `text`; kNone for those
// it does not have.
struct Commas {
  size_t at[3] = {kNone, kNone, kNone};
};

Commas FirstCommas(std::string_view text) {
  Commas commas;
  size_t from = 0;
  for (size_t& at : commas.at) {
    const void* found = std::memchr(text.data() + from, ',', text.size() - from);
    if (found == nullptr) break;
    at = static_cast<size_t>(static_cast<const char*>(found) - text.data());
    from = at + 1;
  }
  return commas;
}

// Where the text after the comma at 0-based place `comma` begins, without
// the space that normally follows the comma.
size_t AfterComma(std::string_view text, size_t comma) {
  const size_t start = comma + 1;
  return start < text.size() && text[start] == ' ' ? start + 1 : start;
}

// False when the number the text begins with cannot be above 0: it holds no
// digit 1-9 (a cheap test before TextToNumber).
bool MayBePositive(std::string_view text) {
  for (char c : text) {
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

// The journal part of a reference without its DOI part: the third
// comma-separated part ('Miller A, 1998, SCIENTOMETRICS, V43, P5'), or the
// second of a reference that starts with its year; a trailing year is cut
// and an all-number part (a patent number) reads "PATENT". A view into text,
// whose first commas are `commas`. (A comma is never skipped with the space
// after the comma before it, so the first comma after a part's start is the
// next of them.)
std::string_view JournalPart(std::string_view text, const Commas& commas) {
  if (commas.at[0] == kNone) return {};
  const size_t second_start = AfterComma(text, commas.at[0]);
  std::string_view second_part;
  if (PrefixEquals(text, "19") || PrefixEquals(text, "20")) {
    second_part = commas.at[1] != kNone ? text.substr(second_start, commas.at[1] - second_start)
                                        : text.substr(second_start);
  }
  std::string_view rest;
  if (commas.at[1] != kNone) {
    const size_t third_start = AfterComma(text, commas.at[1]);
    rest = commas.at[2] != kNone ? text.substr(third_start, commas.at[2] - third_start)
                                 : text.substr(third_start);
  }
  std::string_view journal = TrimTrailingView(PrefixGreater(second_part, " ") ? second_part : rest);
  const std::string_view last_four = journal.substr(journal.size() > 4 ? journal.size() - 4 : 0);
  if (MayBePositive(last_four) && TextToNumber(last_four) > 0) {
    if (TextToNumber(journal) > 0) return "PATENT";
    journal = TrimTrailingView(SubstringView(journal, 1, static_cast<int64_t>(journal.size()) - 4));
  }
  return journal;
}

// The walk over the tag lines with the current document number.
class ReferenceWalk {
 public:
  ReferenceWalk(Store& store, const std::atomic<bool>* stop) : store_(store), walk_(store) {
    stop_ = stop;
    store_.Select(kReferenceArea);
    nr_column_ = store_.FieldIndex("nr");
    text_column_ = store_.FieldIndex("cr");
    journal_column_ = store_.FieldIndex("journalcr");
    doi_column_ = store_.FieldIndex("doi");
    author_column_ = store_.FieldIndex("rau");
    year_column_ = store_.FieldIndex("rpy");
    const std::vector<ColumnSpec>& columns = store_.Columns();
    for (const ColumnSpec& column : columns) widths_.push_back(column.width);
    // Rows are made whole and appended at once where the text columns are
    // text and the year a number, as the import tables have them.
    row_.emplace(store_);
    whole_rows_ = row_->Holds(nr_column_, 'C') && row_->Holds(text_column_, 'C') &&
                  row_->Holds(journal_column_, 'C') && row_->Holds(doi_column_, 'C') &&
                  row_->Holds(author_column_, 'C') && row_->Holds(year_column_, 'N');
    if (whole_rows_) {
      year_width_ = columns[year_column_].width;
      year_decimals_ = columns[year_column_].decimals;
    } else {
      row_.reset();
    }
  }

  void Run() {
    if (!walk_.Start()) return;
    while (!walk_.AtEnd()) {
      const uint32_t tag = TagCode(walk_.Tag());
      if (tag == TagCode("PT ")) {
        if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) return;
        walk_.NextDocument();
      } else if (tag == TagCode("CR ")) {
        ReferenceBlock();
      } else {
        walk_.NextLine();
      }
    }
  }

 private:
  // Appends the next line, trimmed, when it is a continuation line, and ends
  // on it; any other line is left for the walk.
  bool JoinNextLine(std::string& text, std::string_view separator) {
    walk_.NextLine();
    if (walk_.AtContinuationLine()) {
      text += separator;
      text += TrimLeadingView(TrimTrailingView(walk_.Data()));
      return true;
    }
    store_.Skip(-1);
    return false;
  }

  // The CR line and the continuation lines after it, one reference each.
  void ReferenceBlock() {
    ReferenceLine();
    walk_.NextLine();
    while (walk_.AtContinuationLine()) {
      ReferenceLine();
      walk_.NextLine();
    }
  }

  // One reference line; the walk ends on the last line it used. The line is
  // copied once; every part is a view into that copy.
  void ReferenceLine() {
    line_.assign(TrimTrailingView(walk_.Data()));
    if (line_.find('|') != std::string::npos && Contains(kSplitMarker, line_)) {
      // Every piece is joined: one that ends with the marker again is
      // followed by the next piece of the same reference.
      for (size_t piece = line_.size(); JoinNextLine(line_, "");) {
        if (!std::string_view(line_).substr(piece).ends_with(kSplitMarker)) break;
        piece = line_.size();
      }
      line_ = ReplaceAll(line_, kSplitMarker, "");
    }
    std::string_view doi;
    // The first separator stays first when the next line is joined on.
    const size_t separator = FirstPosition(kDoiSeparator, line_);
    // The identifier may stand on the next line: the line ends with the
    // separator (its last occurrence ends the line).
    if (separator > 0 && std::string_view(line_).ends_with(kDoiSeparator)) {
      JoinNextLine(line_, " ");
    }
    std::string_view text = line_;
    if (separator > 0) {
      doi = text.substr(separator + 1);
      text = text.substr(0, separator - 1);
    }
    const Commas commas = FirstCommas(text);
    const std::string_view journal = JournalPart(text, commas);
    // The text as its column keeps it: cut to 90 bytes and the column width.
    const std::string_view stored_text =
        CutText(text, std::min<size_t>(kTextWidth, widths_[text_column_]));
    // A reference without text is dropped, as the clean-up would drop it.
    if (PrefixLess(TrimTrailingView(stored_text), " ")) return;
    std::string_view stored_journal =
        CutText(journal, std::min<size_t>(kJournalWidth, widths_[journal_column_]));
    // The journal part ends where three spaces begin.
    if (const size_t spaces = FirstPosition("   ", stored_journal); spaces > 0) {
      stored_journal = stored_journal.substr(0, spaces);
    }
    const std::string_view stored_doi = CutText(doi, kTextWidth);
    // The cited author (before the first comma) and the cited year (the
    // four characters after it).
    const bool comma = commas.at[0] < stored_text.size();
    const std::string_view author = comma ? stored_text.substr(0, commas.at[0]) : "";
    const double year =
        comma ? TextToNumber(stored_text.substr(AfterComma(stored_text, commas.at[0])).substr(0, 4))
              : 0;
    store_.Select(kReferenceArea);
    if (whole_rows_) {
      bool year_fits = true;
      const std::string* year_text = year > 0 ? &YearText(year, &year_fits) : nullptr;
      if (year_fits) {
        row_->Begin();
        row_->Put(text_column_, stored_text);
        row_->Put(journal_column_, stored_journal);
        row_->Put(nr_column_, walk_.document_number());
        row_->Put(doi_column_, stored_doi);
        if (comma) row_->Put(author_column_, author);
        if (year_text != nullptr) row_->Put(year_column_, *year_text);
        row_->End();
        return;
      }
    }
    // Column by column, so that a year too wide for its column is reported
    // as any such number is.
    store_.AppendBlank();
    store_.Write(text_column_, stored_text);
    store_.Write(journal_column_, stored_journal);
    store_.Write(nr_column_, walk_.document_number());
    store_.Write(doi_column_, stored_doi);
    if (!comma) return;
    store_.Write(author_column_, author);
    if (year > 0) store_.WriteNumber(year_column_, year);
  }

  Store& store_;
  TagLineWalk walk_;
  const std::atomic<bool>* stop_ = nullptr;  // ends the walk at a document once set
  int nr_column_ = 0;
  int text_column_ = 0;
  int journal_column_ = 0;
  int doi_column_ = 0;
  int author_column_ = 0;
  int year_column_ = 0;
  std::vector<size_t> widths_;
  std::string line_;  // the current reference line, joined
  bool whole_rows_ = false;
  int year_width_ = 0;
  int year_decimals_ = 0;
  std::optional<WholeRow> row_;  // the row being made
  // The year as its column shows it; whether it fits goes to *fits. The
  // references share a few hundred years, each displayed once.
  const std::string& YearText(double year, bool* fits) {
    const bool kept = year < kKeptYears && year == static_cast<double>(static_cast<int>(year));
    if (!kept) {
      year_text_ = NumberDisplay(year, year_width_, year_decimals_, fits);
      return year_text_;
    }
    if (year_texts_.empty()) year_texts_.resize(kKeptYears);
    YearShown& shown = year_texts_[static_cast<size_t>(year)];
    if (!shown.done) {
      shown.text = NumberDisplay(year, year_width_, year_decimals_, &shown.fits);
      shown.done = true;
    }
    *fits = shown.fits;
    return shown.text;
  }

  static constexpr int kKeptYears = 10000;
  struct YearShown {
    std::string text;
    bool fits = true;
    bool done = false;
  };
  std::vector<YearShown> year_texts_;  // by year, as displayed
  std::string year_text_;              // a year not kept there
};

// Empties cr.dbf and fills it by the walk, with data.dbf and core.dbf
// opened for the run's own use or shared for reading; `stop`, when given,
// ends the walk at a document once set.
void FillReferences(Store& store, bool shared, const std::atomic<bool>* stop) {
  auto use = [&](std::string_view name) { shared ? store.UseShared(name) : store.Use(name); };
  store.Select(kTagArea);
  use("data");
  store.Select(kDocumentArea);
  use("core");
  store.Select(kReferenceArea);
  store.Use("cr");
  store.Zap();
  ReferenceWalk(store, stop).Run();
  store.CloseAll();
}

}  // namespace

void ReferencePass(Store& store, ReferencesAhead* ahead) {
  OperationScope scope(store, "REFERENCES", __LINE__);
  store.FullReset();
  store.console().Clear();
  if (ahead != nullptr && ahead->Finish()) return;
  FillReferences(store, false, nullptr);
}

void FillReferencesShared(Store& store, const std::atomic<bool>& stop) {
  OperationScope scope(store, "REFERENCES", __LINE__);
  FillReferences(store, true, &stop);
}

}  // namespace wosnet
