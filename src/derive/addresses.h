// Address pass: the address table cs.dbf and, through CSAU, the
// author-address links csau.dbf.
#pragma once

#include "store/store.h"

namespace wosnet {

void AddressPass(Store& store);

}  // namespace wosnet
