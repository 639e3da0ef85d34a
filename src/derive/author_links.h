// Author-address links: CSAU turns the author list of one address line into
// rows of csau.dbf, matching each name against the full-name table af.dbf
// (index au8) and, failing that, the author table au.dbf (index au9).
#pragma once

#include <string_view>

#include "store/store.h"

namespace wosnet {

// Work areas in which the address pass keeps the tables that Csau works on
// open, with their indexes controlling, for the whole pass.
inline constexpr int kLinkArea = 4;      // csau.dbf
inline constexpr int kFullNameArea = 5;  // af.dbf, ordered by au8 on au
inline constexpr int kAuthorArea = 6;    // au.dbf, ordered by au9 on upper(au)

// Appends one link row (nr, afnr, csnr) to csau.dbf for every name of the
// author list ("[" followed by names separated by ";") found among the names
// of the document `document_number`. Moves the positions of af.dbf and
// au.dbf; the caller's work area is current again on return.
void Csau(Store& store, std::string_view author_list, std::string_view document_number,
          int address_position);

}  // namespace wosnet
