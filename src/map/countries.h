// The countries of the world map: every country name the address tables hold,
// mapped to its ISO 3166 codes in one table, so that the world map, map.json
// and map.gexf agree on which country a unit of the country network is.
#pragma once

#include <string_view>

namespace wosnet {

struct Country {
  std::string_view iso2;  // ISO 3166-1 alpha-2, "US"
  std::string_view iso3;  // ISO 3166-1 alpha-3, "USA"
  int numeric = 0;        // ISO 3166-1 numeric, 840: the key of the outlines
  std::string_view name;  // English short name, "United States"
};

// The country that a unit of the country network names (any case), or nullptr
// when it names none: no country at all, or a state of the past.
const Country* FindCountry(std::string_view unit);

// True for a unit that names a state that no longer exists (the USSR,
// Czechoslovakia, ...): such units are listed under the world map on purpose.
bool IsHistoricalState(std::string_view unit);

}  // namespace wosnet
