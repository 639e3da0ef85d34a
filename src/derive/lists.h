// Keyword and category lists: splits the semicolon lists of the document
// table into the author-keyword, keywords-plus and category tables, then
// writes every document's own reference string into core.dbf.
#pragma once

#include "store/store.h"

namespace wosnet {

// Fills de.dbf, id.dbf and wc.dbf (wc.dbf made through the structure table
// temp.dbf, which stays on disk) and the `cr` column of core.dbf.
void KeywordLists(Store& store);

}  // namespace wosnet
