// IMPORT: the record import from data.txt to the tag-line table, the
// document table and the author, full-name and e-mail tables.
#pragma once

#include "import/export_reader.h"

namespace wosnet {

class Store;

// Runs IMPORT; returns false when the user answered "N" at the missing-input
// prompt (nothing was done). With exports named in `input`, data.txt is
// neither asked for nor read; what the input held goes to `counts`.
bool Import(Store& store, const ImportInput& input = {}, ImportCounts* counts = nullptr);

}  // namespace wosnet
