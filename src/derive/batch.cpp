// Batch lookup file: for every document its lower-cased source (the source
// abbreviation when the title holds "&"), year, volume, first page, first
// author without commas and document number, each followed by "|".
#include "derive/batch.h"

#include <string>

#include "base/value.h"

namespace wosnet {
namespace {

// The document table is walked in area 1 while the author table in area 2 is searched through an
// index on the document number. The selected area decides which table reads, seeks and skips act
// on, so each turn of the loop visits the authors and comes back before moving on. Lines reach
// batch.txt through the alternate output, which is opened before the walk and switched off after
// it.
constexpr int kDocumentArea = 1;
constexpr int kAuthorArea = 2;

}  // namespace

void BatchFile(Store& store) {
  OperationScope scope(store, "BATCHFILE", __LINE__);
  store.Select(kAuthorArea);
  store.Use("au");
  store.BuildIndex("nr", "nr");
  const int au_nr = store.FieldIndex("nr");
  const int au_name = store.FieldIndex("au");

  store.out().OpenAlternate("batch.txt");
  store.out().SetAlternate(true);

  store.Select(kDocumentArea);
  store.Use("core");
  const int nr_field = store.FieldIndex("nr");
  const int so_field = store.FieldIndex("so");
  const int j9_field = store.FieldIndex("j9");
  const int py_field = store.FieldIndex("py");
  const int vl_field = store.FieldIndex("vl");
  const int bp_field = store.FieldIndex("bp");
  while (!store.Eof()) {
    const std::string nr = store.Read(nr_field);
    store.Select(kAuthorArea);
    store.Seek(nr);
    // The comparison keeps another document's author row from lending its name. Without a matching
    // row the author field is empty, but its "|" is still written.
    std::string first_author = ExactEquals(store.Read(au_nr), nr) ? store.Read(au_name) : "";
    first_author = ReplaceAll(first_author, ",", "");
    store.Select(kDocumentArea);

    std::string source = TrimTrailing(store.Read(so_field));
    if (Contains("&", source)) source = TrimTrailing(store.Read(j9_field));
    const std::string line =
        TrimTrailing(Lower(source)) + "|" + TrimTrailing(store.Read(py_field)) + "|" +
        TrimTrailing(store.Read(vl_field)) + "|" + TrimTrailing(store.Read(bp_field)) + "|" +
        TrimTrailing(Lower(first_author)) + "|" + TrimTrailing(nr) + "|";
    store.out().LineOut({line});
    store.Skip();
  }

  store.out().SetAlternate(false);
  store.out().OpenAlternate("");
  store.FullReset();
}

}  // namespace wosnet
