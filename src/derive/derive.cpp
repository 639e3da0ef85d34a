// The derived-table steps in the order the import runs them; they meet only
// through the files each one writes.
#include "derive/derive.h"

#include "base/step_timer.h"
#include "derive/abstracts.h"
#include "derive/addresses.h"
#include "derive/category_profile.h"
#include "derive/lists.h"
#include "derive/references.h"

namespace wosnet {

void DeriveTables(Store& store, ReferencesAhead* references, AbstractsAhead* abstracts,
                  KeptTagLines* address_lines, const IndexNote* author_index) {
  StepTimer timer;
  AddressPass(store, address_lines, author_index);
  timer.Lap("ADDRESSES");
  ReferencePass(store, references);
  timer.Lap("REFERENCES");
  KeywordLists(store);
  timer.Lap("KEYWORDLISTS");
  AbstractFile(store, abstracts);
  timer.Lap("ABSTRACTFILE");
  store.FullReset();
  Sc09(store);
  timer.Lap("SC09");
}

}  // namespace wosnet
