// Network construction: the entry the run driver calls after the import to
// build the co-authorship network and write it in the Pajek format.
#pragma once

#include <string_view>

#include "network/network_files.h"
#include "network/units.h"
#include "store/store.h"

namespace wosnet {

// Runs the unit lists, the vertex vocabulary, the pair counting and the
// network files for the level letter ('A' author, 'I' institution, anything
// else country) and the equation text ("1", "2" or "3"). The fractional
// network file is left as the open alternate capture file. `rules` say what
// a unit is (full author names, a thesaurus); returns what they changed.
// `edge_lines`, when given, receives the edge lines of each network file.
UnitChanges BuildNetwork(Store& store, char level, std::string_view equation,
                         const UnitRules& rules = {}, EdgeLinesWritten* edge_lines = nullptr);

}  // namespace wosnet
