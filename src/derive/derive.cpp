// The derived-table steps in the order the import runs them; they meet only
// through the files each one writes.
#include "derive/derive.h"

#include "derive/abstracts.h"
#include "derive/addresses.h"
#include "derive/category_profile.h"
#include "derive/lists.h"
#include "derive/references.h"

namespace wosnet {

void DeriveTables(Store& store) {
  AddressPass(store);
  ReferencePass(store);
  KeywordLists(store);
  AbstractFile(store);
  store.FullReset();
  Sc09(store);
}

}  // namespace wosnet
