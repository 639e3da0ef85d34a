// IMPORT: the record import from data.txt to the tag-line table, the
// document table and the author, full-name and e-mail tables.
#pragma once

namespace wosnet {

class Store;

// Runs IMPORT; returns false when the user answered "N" at the missing-input
// prompt (nothing was done).
bool Import(Store& store);

}  // namespace wosnet
