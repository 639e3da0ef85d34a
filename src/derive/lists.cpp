// Keyword and category lists: one row per item of the `de`, `id` and `wc`
// lists of every document, numbered by its place in the list, and the
// document reference string "author, year, source, Vvolume, Ppage".
#include "derive/lists.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "derive/document_order.h"

namespace wosnet {
namespace {

constexpr int kDocumentArea = 1;
constexpr int kListArea = 2;  // the tables of the lists in this area and the next

// Makes `name` an empty copy of the author table's layout, open in `area`.
void MakeKeywordTable(Store& store, std::string_view name, int area) {
  store.Select(area);
  store.Use("au");
  store.EraseFile(std::string(name) + ".dbf");
  store.CopyStructure(name);
  store.Use(name);
}

// Makes wc.dbf from the author table's layout with its second column renamed
// "WC" and widened to 60 and its third renamed "WCNR"; open in `area`.
void MakeCategoryTable(Store& store, int area) {
  store.Select(area);
  store.Use("au");
  store.EraseFile("temp.dbf");
  store.CopyStructureAsStructureTable("temp");
  store.Use("temp");
  store.Goto(2);
  store.Write("field_name", "WC");
  store.WriteNumber("field_len", 60);
  store.Goto(3);
  store.Write("field_name", "WCNR");
  store.CreateFromStructure("wc", "temp");
}

// True when the list value holds something: trimmed, it is greater than a
// single space, so it is not empty and does not begin with a blank or a
// control byte.
bool HoldsItem(std::string_view value) { return PrefixGreater(TrimTrailing(value), " "); }

// A list column of the document table and the table, open in `area`, that
// gets a row per item.
struct ListTable {
  std::string_view list_column;
  std::string_view item_column;
  std::string_view place_column;
  int area;
};

// Walks the document table in record order and appends one row to a list's
// table for every item of its list column. Items are separated by ";"; the
// space that normally follows a ";" is dropped, any other character after it
// begins the next item. Each table gets its rows in the order a walk for its
// list alone would give them.
void SplitLists(Store& store, const std::vector<ListTable>& lists) {
  struct Columns {
    int list;
    int item;
    int place;
    int row_nr;
    // Rows made whole and appended at once where nr and the item are text
    // and the place a number, as the list tables are made.
    std::optional<WholeRow> row;
  };
  store.Select(kDocumentArea);
  store.Use("core");
  const int nr_field = store.FieldIndex("nr");
  std::vector<Columns> columns;
  for (const ListTable& list : lists) {
    store.Select(kDocumentArea);
    const int list_field = store.FieldIndex(list.list_column);
    store.Select(list.area);
    Columns& c = columns.emplace_back();
    c.list = list_field;
    c.item = store.FieldIndex(list.item_column);
    c.place = store.FieldIndex(list.place_column);
    c.row_nr = store.FieldIndex("nr");
    c.row.emplace(store);
    if (!c.row->Holds(c.row_nr, 'C') || !c.row->Holds(c.item, 'C') || !c.row->Holds(c.place, 'N')) {
      c.row.reset();
    }
  }

  store.Select(kDocumentArea);
  while (!store.Eof()) {
    const std::string nr = store.Read(nr_field);
    for (size_t l = 0; l < lists.size(); ++l) {
      Columns& c = columns[l];
      const std::string value = store.Read(c.list);
      auto append = [&](std::string_view item, int place) {
        store.Select(lists[l].area);
        const std::optional<std::string_view> shown =
            c.row ? c.row->WholeNumber(c.place, place) : std::nullopt;
        if (shown) {
          c.row->Begin();
          c.row->Put(c.row_nr, nr);
          c.row->Put(c.item, item);
          c.row->Put(c.place, *shown);
          c.row->End();
          store.Select(kDocumentArea);
          return;
        }
        store.AppendBlank();
        store.Write(c.row_nr, nr);
        store.Write(c.item, item);
        store.WriteNumber(c.place, place);
        store.Select(kDocumentArea);
      };
      if (!HoldsItem(value)) continue;
      if (!Contains(";", value)) {
        append(TrimTrailing(value), 1);
        continue;
      }
      int place = 0;
      std::string_view rest = value;  // what follows the items taken so far
      for (size_t separator; (separator = rest.find(';')) != std::string_view::npos;) {
        ++place;
        const std::string_view item = rest.substr(0, separator);
        size_t next = separator + 1;
        if (next < rest.size() && rest[next] == ' ') ++next;
        rest = next < rest.size() ? rest.substr(next) : std::string_view();
        append(item, place);
      }
      if (HoldsItem(rest)) append(rest, place + 1);
    }
    store.Skip();
  }
}

// The first author of a document is the name of the last author row of the
// document number with place 1, found through the index nr. The author rows
// are written document by document, so this finds it without the index: one
// walk in record order notes, for every run of rows with one number, its
// last row with place 1. It only holds when each run's number comes after the
// run before's (document_order.h), so that a number belongs to one run.
class FirstAuthors {
 public:
  // Notes the runs of the author table in the current area; false when a
  // run's number does not come after the one before.
  bool Note(Store& store) {
    const int nr_column = store.FieldIndex("nr");
    const int place_column = store.FieldIndex("aunr");
    Run run;
    bool first = true;
    for (store.GoTop(); !store.Eof(); store.Skip()) {
      const std::string_view nr = store.ReadRaw(nr_column);
      if (first || nr != run.nr) {
        if (!first && !DocumentNumberLess(run.nr, nr)) return false;
        if (run.record != 0) runs_.push_back(run);
        run = {std::string(nr), 0};
        first = false;
      }
      if (store.ReadNumber(place_column) == 1) run.record = store.RecNo();
    }
    if (run.record != 0) runs_.push_back(run);
    return true;
  }

  // The author row of the document `nr` with place 1 (the last of them); 0
  // when there is none.
  int64_t RowOf(std::string_view nr) const {
    auto at = std::lower_bound(
        runs_.begin(), runs_.end(), nr,
        [](const Run& run, std::string_view n) { return DocumentNumberLess(run.nr, n); });
    return at != runs_.end() && !DocumentNumberLess(nr, at->nr) ? at->record : 0;
  }

 private:
  struct Run {
    std::string nr;      // as stored
    int64_t record = 0;  // the run's last row with place 1; 0 for none
  };
  std::vector<Run> runs_;
};

// "Miller A, 1998, SCIENTOMETRICS, V43, P5": the first author (the author
// row with place 1, commas removed), year, upper-cased source abbreviation,
// volume and first page, each without trailing spaces.
void WriteReferenceStrings(Store& store) {
  store.CloseAll();
  store.Select(kDocumentArea);
  store.Use("core");
  store.Select(kListArea);
  store.Use("au");
  FirstAuthors first_authors;
  const bool by_index = !first_authors.Note(store);
  if (by_index) store.BuildIndex("nr", "nr");
  const int au_nr = store.FieldIndex("nr");
  const int au_name = store.FieldIndex("au");
  const int au_place = store.FieldIndex("aunr");

  store.Select(kDocumentArea);
  const int nr_field = store.FieldIndex("nr");
  const int py_field = store.FieldIndex("py");
  const int j9_field = store.FieldIndex("j9");
  const int vl_field = store.FieldIndex("vl");
  const int bp_field = store.FieldIndex("bp");
  const int cr_field = store.FieldIndex("cr");
  store.GoTop();
  while (!store.Eof()) {
    const std::string nr = store.Read(nr_field);
    store.Select(kListArea);
    std::string first_author;
    if (by_index) {
      store.Seek(nr);
      while (ExactEquals(store.Read(au_nr), nr) && !store.Eof()) {
        if (store.ReadNumber(au_place) == 1)
          first_author = ReplaceAll(store.Read(au_name), ",", "");
        store.Skip();
      }
    } else if (const int64_t row = first_authors.RowOf(nr); row != 0) {
      // The run found is the document's when both columns store the number
      // alike.
      store.Goto(row);
      if (ExactEquals(store.ReadRaw(au_nr), nr))
        first_author = ReplaceAll(store.Read(au_name), ",", "");
    }
    store.Select(kDocumentArea);
    const std::string reference =
        TrimTrailing(first_author) + ", " + TrimTrailing(store.Read(py_field)) + ", " +
        TrimTrailing(Upper(store.Read(j9_field))) + ", V" + TrimTrailing(store.Read(vl_field)) +
        ", P" + TrimTrailing(store.Read(bp_field));
    store.Write(cr_field, reference);
    store.Skip();
  }
  store.CloseAll();
}

}  // namespace

void KeywordLists(Store& store) {
  OperationScope scope(store, "KEYWORDLISTS", __LINE__);
  MakeKeywordTable(store, "de", kListArea);
  MakeKeywordTable(store, "id", kListArea + 1);
  MakeCategoryTable(store, kListArea + 2);
  SplitLists(store, {{"de", "au", "aunr", kListArea},
                     {"id", "au", "aunr", kListArea + 1},
                     {"wc", "wc", "wcnr", kListArea + 2}});
  WriteReferenceStrings(store);
}

}  // namespace wosnet
