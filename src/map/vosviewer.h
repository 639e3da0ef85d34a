// The map in VOSviewer's files: the map file map.txt and the network file
// network.txt (tab-separated, which VOSviewer and VOSviewer Online read as
// a pair), and map.json in VOSviewer Online's JSON format, which carries
// the map, its clusters, the viewer's settings and a caption in one file.
#pragma once

#include <string>

#include "map/map.h"

namespace wosnet {

// map.txt: a header line, then one line per map vertex in vertex-number
// order: id (the mtrx.net number), label, x and y (4 decimals), cluster
// (empty when 0), documents, links, total link strength (4 decimals), the
// average publication year (1 decimal) and times cited (2 decimals), each
// empty where the vertex has none. Columns separated by a tab; a label
// holding a tab, a double quote, a line break, a comma or a semicolon in
// double quotes, its quotes doubled. Lines end with CR LF.
std::string VosviewerMapFile(const Map& map);

// network.txt: no header, "id1 TAB id2 TAB strength" per map link (mtrx.net
// numbers, the fractional strength with 6 decimals), CR LF.
std::string VosviewerNetworkFile(const Map& map);

// map.json: {"network": {"items", "links", "clusters"}, "config":
// {"parameters", "terminology"}, "info": {"title", "description"}}, keys in a
// fixed order, one line per item, link and cluster; numbers as in map.txt.
// Only keys that VOSviewer Online documents: the run's own settings and the
// clustering's quality are sentences of info.description. At country level
// each item's description names its country and ISO 3166-1 codes ("United
// States<br>ISO 3166-1: US, USA, 840"), or says why the world map leaves the
// unit off.
std::string VosviewerJson(const Map& map);

}  // namespace wosnet
