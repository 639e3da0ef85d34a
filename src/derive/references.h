// Reference pass: the cited-reference table cr.dbf.
#pragma once

#include "store/store.h"

namespace wosnet {

void ReferencePass(Store& store);

}  // namespace wosnet
