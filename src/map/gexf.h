// The map as GEXF 1.3 (gexf.net), Gephi's own XML: every map vertex as a
// node with its weights, scores, place and cluster as attributes and as
// Gephi's drawing (viz) of position, size and colour, every map link as an
// undirected edge weighted by its fractional count.
#pragma once

#include <string>

#include "map/map.h"

namespace wosnet {

// How much farther apart Gephi draws the nodes than the map's coordinates
// (whose mean distance is about 1), so that the node sizes fit between them.
inline constexpr double kGexfPositionScale = 100.0;

// map.gexf: nodes with id = the mtrx.net number and the label; the node
// attributes documents, links, total_link_strength, whole_link_strength,
// avg_pub_year and avg_citations (left out where the vertex has none),
// cluster, x and y, and at country level country, iso_a2, iso_a3 and iso_n3
// (the English short name and the ISO 3166-1 codes, the numeric one in three
// digits, for the units that name a country); viz:position (x and y times kGexfPositionScale),
// viz:size (max(8 (documents / mean documents)^1/2, 2.5), a radius) and
// viz:color (the cluster's colour). Edges with id (from 0), source, target,
// weight (the fractional count, 6 decimals) and the attribute whole_count.
// UTF-8, lines end with CR LF.
std::string GexfFile(const Map& map);

}  // namespace wosnet
