// Address pass: the address table cs.dbf with address positions, countries
// and reprint rows, and, through CSAU, the author-address links csau.dbf.
#pragma once

#include "store/kept_lines.h"
#include "store/store.h"

namespace wosnet {

// Fills cs.dbf and csau.dbf from the C1 and RP lines of data.dbf, gives every
// address its country, drops reprint rows that repeat an ordinary address
// and empty rows. Leaves the indexes au8, au9 and nr on disk. With `kept`
// whole for data.dbf, its lines are read from there instead of the table;
// they are released after. With `author_index` noting the text pass's
// au.ntx, au8.ntx is a copy of it where the note holds.
void AddressPass(Store& store, KeptTagLines* kept = nullptr,
                 const IndexNote* author_index = nullptr);

// An empty keeper of the lines the address pass reads, for the text pass.
KeptTagLines AddressLinesToKeep();

}  // namespace wosnet
