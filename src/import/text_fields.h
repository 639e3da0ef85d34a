// The text pass: a second walk over data.dbf, in step with core.dbf, joining
// the multi-line fields into each document's record and filling the author,
// full-name and e-mail tables with one row per line of their groups.
#pragma once

#include <string>
#include <string_view>

namespace wosnet {

class Store;

// Fills the multi-line columns of core.dbf and au.dbf, af.dbf, em.dbf, and
// builds the index au.ntx on af.dbf; ends with a full reset.
void TextPass(Store& store);

// Joins a continuation line's text to a multi-line value: the value loses its
// trailing spaces and gets one space and the line.
void JoinLine(std::string& value, std::string_view line);
// Joins a continuation line to a title: a piece that ends with the split
// marker (trailing spaces aside) loses the marker and the next piece follows
// it directly, so every break heals; otherwise as JoinLine.
void JoinTitleLine(std::string& title, std::string_view line);

}  // namespace wosnet
