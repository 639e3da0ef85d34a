// The text pass: a second walk over data.dbf, in step with core.dbf, joining
// the multi-line fields into each document's record and filling the author,
// full-name and e-mail tables with one row per line of their groups.
#pragma once

#include <string>
#include <string_view>

namespace wosnet {

class IndexNote;
class KeptTagLines;
class Store;

// Fills the multi-line columns of core.dbf and au.dbf, af.dbf, em.dbf, and
// builds the index au.ntx on af.dbf; ends with a full reset. With `kept`, the
// walk also keeps the lines a later walk wants (store/kept_lines.h); they
// are whole when it began on a "PT " line, went to the end and met no alert.
// With `author_index`, au.ntx is noted there for the address pass, which
// builds the same index as au8.ntx.
void TextPass(Store& store, KeptTagLines* kept = nullptr, IndexNote* author_index = nullptr);

// Joins a continuation line's text to a multi-line value, which loses its
// trailing spaces: a piece that then ends with the split marker loses the
// marker and the next piece follows it directly, so that every break of the
// input normaliser heals; otherwise one space stands between the lines.
void JoinLine(std::string& value, std::string_view line);

}  // namespace wosnet
