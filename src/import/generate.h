// GENERATE: creates, empty, the eight tables the record import fills, each
// from a structure table held in temp.dbf.
#pragma once

namespace wosnet {

class Store;

// Leaves data, au, af, em, cs, cr, core and csau (.dbf) with no records,
// temp.dbf erased and every table closed.
void Generate(Store& store);

}  // namespace wosnet
