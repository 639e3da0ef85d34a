// Address pass: the address table cs.dbf with address positions, countries
// and reprint rows, and, through CSAU, the author-address links csau.dbf.
#pragma once

#include "store/store.h"

namespace wosnet {

// Fills cs.dbf and csau.dbf from the C1 and RP lines of data.dbf, gives every
// address its country, drops reprint rows that repeat an ordinary address
// and empty rows. Leaves the indexes au8, au9 and nr on disk.
void AddressPass(Store& store);

}  // namespace wosnet
