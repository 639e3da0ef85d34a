// Batch lookup file: batch.txt, one line per document
// "source|year|volume|page|first author|nr|", the second half of SC09.
#pragma once

#include "store/store.h"

namespace wosnet {

// Writes batch.txt through the alternate capture and ends with a full reset.
void BatchFile(Store& store);

}  // namespace wosnet
