// SC09, the last step of the import: the subject-category profile (counts of
// the 224 built-in categories in wc10.dbf and the Pajek vector wc10.vec),
// then the batch lookup file.
#pragma once

#include <array>
#include <string_view>

#include "store/store.h"

namespace wosnet {

constexpr int kCategoryCount = 224;

// The built-in subject categories, in ascending byte order; the n-th name is
// the n-th row of wc10.dbf and the n-th value of wc10.vec.
extern const std::array<std::string_view, kCategoryCount> kCategories;

// Profile, full reset, then the batch lookup file (batch.h).
void Sc09(Store& store);

}  // namespace wosnet
