// The countries of the world map: every country name the address tables hold,
// mapped to its ISO 3166 codes in one table, so that the world map, map.json
// and map.gexf agree on which country a unit of the country network is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "map/map.h"

namespace wosnet {

struct Country {
  std::string_view iso2;  // ISO 3166-1 alpha-2, "US"
  std::string_view iso3;  // ISO 3166-1 alpha-3, "USA"
  int numeric = 0;        // ISO 3166-1 numeric, 840: the key of the outlines
  std::string_view name;  // English short name, "United States"
};

// The country that a unit of the country network names (any case, blanks
// around it ignored), or nullptr when it names none: no country at all, or a
// state of the past. Several names give one country: "UK", "England" and
// "Scotland" the United Kingdom, "Turkey" and "Turkiye" Turkiye, "USA", the
// state codes of old US addresses ("MA") and "Estados Unidos" the United
// States.
const Country* FindCountry(std::string_view unit);

// True for a unit that names a state that no longer exists (the USSR,
// Czechoslovakia, ...): such units are listed under the world map on purpose.
bool IsHistoricalState(std::string_view unit);

// Every country of the table, in order of alpha-3, each once.
std::span<const Country> AllCountries();

// The numeric code as ISO writes it and world-atlas keys its outlines: three
// digits, "004" for Afghanistan.
std::string NumericCode(const Country& country);

// A unit of a country map that the world map cannot place.
struct UnplacedUnit {
  std::string label;    // as the map shows it
  uint32_t number = 0;  // the vertex number in mtrx.net
  int64_t documents = 0;
  bool historical = false;  // a state of the past, not an address without a country
};

// The vertices of `map` that FindCountry places nowhere: the most documents
// first, then by label bytes, then by vertex number. Empty below country level.
std::vector<UnplacedUnit> UnplacedUnits(const Map& map);

}  // namespace wosnet
