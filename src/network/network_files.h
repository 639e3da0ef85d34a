// Network files: prints the vertex vocabulary and the edge table in the
// Pajek format to mtrx.net (whole counts) and to "fmtrx" + equation + ".net"
// (fractional counts), through the alternate capture file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "network/pairs.h"
#include "store/store.h"

namespace wosnet {

// The edge lines written to each network file.
struct EdgeLinesWritten {
  int64_t whole = 0;       // mtrx.net: every edge
  int64_t fractional = 0;  // the fractional file: the edges whose count shows above 0
};

// A vertex's label as the network files write it between its double quotes,
// from the vocabulary's `word` (trailing blanks removed): well-formed UTF-8
// with no control character (LabelText), a double quote written as ' and a
// backslash as /, so that Pajek, igraph and networkx all read the same text.
std::string PajekLabel(std::string_view word);

// Writes both network files from words.dbf (work area 2) and edgelist.dbf
// (work area 3, under both.ntx), whose rows `written` holds when the table
// holds exactly them. The fractional file stays the open alternate capture
// file, with capture switched off.
EdgeLinesWritten NetworkFiles(Store& store, std::string_view equation, const EdgeRows& written);

}  // namespace wosnet
