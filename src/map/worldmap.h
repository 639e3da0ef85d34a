// worldmap.svg: the country network on a map of the world (Equal Earth):
// the countries of the network shaded by documents, a circle at each one's
// centre sized by documents, the strongest links as great-circle arcs under
// them, labels that overlap no other, and the units that name no country
// listed under the map.
#pragma once

#include <string>

#include "map/map.h"

namespace wosnet {

// The world's plot: this wide in points from the picture's left edge, its
// height following from the latitudes it frames.
inline constexpr double kWorldPlotLeft = 10;
inline constexpr double kWorldPlotTop = 10;
inline constexpr double kWorldPlotWidth = 780;
inline constexpr double kWorldNorth = 84;   // the latitudes framed, in degrees
inline constexpr double kWorldSouth = -57;  // (Antarctica left out)

// Points per unit of the Equal Earth plane (a sphere of radius 1).
double WorldScale();

// The whole text of worldmap.svg (UTF-8, SVG 1.1), for a country map.
std::string WorldMapSvg(const Map& map);

// The world view of map.html, as a JSON object: the plot's size, each
// country's outline as SVG path data with its fill, each vertex's place on
// the plot (null for a unit that names no country) and the list of those.
std::string WorldJson(const Map& map);

}  // namespace wosnet
