// Unit lists: turns the address table cs.dbf or the author table au.dbf into
// cs1.dbf, one record per occurrence of an author, institution or country in
// a document, in the source table's record order.
#pragma once

#include <string>
#include <string_view>

#include "store/store.h"

namespace wosnet {

// Builds cs1.dbf for the level letter ('A' author, 'I' institution, anything
// else country) and leaves it open in work area 1.
void UnitLists(Store& store, char level);

// The author unit of an 80-character name: cut after the second character
// that follows its first comma, lower-cased ('Smith, John' -> 'smith, j').
std::string AuthorUnit(std::string_view name);

// The institution of an address: the part before its first comma, re-cased
// word by word with the blanks and "&" taken out ('Texas A&M Univ, ...' ->
// 'TexasAMuniv'). Returned without trailing blanks.
std::string InstitutionName(std::string_view address);

}  // namespace wosnet
