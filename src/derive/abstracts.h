// Abstract file: abstract.txt, one line "nr| abstract" per document that has
// an abstract, printed to the capture temp.txt and copied without its
// opening line break.
#pragma once

#include "store/store.h"

namespace wosnet {

// Also deletes the index files left on disk by the earlier steps and runs.
void AbstractFile(Store& store);

}  // namespace wosnet
