#include "map/html.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "map/caption.h"
#include "map/draw_text.h"
#include "map/frame.h"
#include "map/page/map_css.h"
#include "map/page/map_js.h"
#include "map/page/page_html.h"
#include "map/palette.h"
#include "map/text.h"
#include "map/worldmap.h"

namespace wosnet {
namespace {

using draw::JsonString;

// `"name":[...]` of one value per vertex, the values written by `write`.
template <typename Write>
void AppendArray(std::string& out, std::string_view name, size_t count, Write write) {
  out += '"';
  out += name;
  out += "\":[";
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    write(out, i);
  }
  out += "],\n";
}

std::string Data(const Map& map) {
  const std::vector<MapVertex>& vertices = map.vertices;
  const std::vector<NetworkLink>& links = map.links;
  std::string out;
  out.reserve(120 * vertices.size() + 40 * links.size() + 4096);
  out += "{\n";
  // The page draws the vertices where the figure does: those far from the
  // rest in a band along the frame's edge, ringed (map.json and map.txt keep their
  // true places).
  const MapFrame frame = FrameOf(map);
  out += "\"title\":" + JsonString(MapTitle(map.settings)) + ",\n";
  out += "\"caption\":[";
  const std::vector<std::string> caption =
      draw::DrawingCaption(map, std::min(map.settings.links_drawn, links.size()), frame.edge_count);
  for (size_t i = 0; i < caption.size(); ++i) out += (i > 0 ? "," : "") + JsonString(caption[i]);
  out += "],\n";
  out += "\"linksDrawn\":" + std::to_string(map.settings.links_drawn) + ",\n";
  out +=
      std::string("\"colourByYear\":") + (map.settings.colour_by_year ? "true" : "false") + ",\n";
  AppendArray(out, "palette", kClusterPalette.size(),
              [](std::string& o, size_t i) { o += '"' + HexColour(kClusterPalette[i]) + '"'; });
  AppendArray(out, "viridis", kViridis.size(),
              [](std::string& o, size_t i) { o += '"' + HexColour(kViridis[i]) + '"'; });
  out += "\"otherColour\":\"" + HexColour(kOtherClusterColour) + "\",\n";
  out += "\"noScoreColour\":\"" + HexColour(kNoScoreColour) + "\",\n";

  const draw::YearRange years = draw::YearPercentiles(map);
  if (!years.any) {
    out += "\"yearLow\":null,\n\"yearHigh\":null,\n";
  } else {
    out += "\"yearLow\":" + FixedText(years.low, 2) + ",\n";
    out += "\"yearHigh\":" + FixedText(years.high, 2) + ",\n";
  }

  out += "\"clusters\":[";
  for (size_t i = 0; i < map.clusters.size(); ++i) {
    const MapCluster& cluster = map.clusters[i];
    out += (i > 0 ? ",\n" : "\n");
    out += "{\"number\":" + std::to_string(cluster.number) +
           ",\"label\":" + JsonString(cluster.label) +
           ",\"vertices\":" + std::to_string(cluster.vertices) +
           ",\"documents\":" + std::to_string(cluster.documents) + "}";
  }
  out += "],\n";

  const size_t n = vertices.size();
  AppendArray(out, "label", n,
              [&](std::string& o, size_t i) { o += JsonString(vertices[i].label); });
  AppendArray(out, "x", n, [&](std::string& o, size_t i) { o += FixedText(frame.x[i], 5); });
  AppendArray(out, "y", n, [&](std::string& o, size_t i) { o += FixedText(frame.y[i], 5); });
  out += "\"edge\":[";
  for (size_t i = 0, k = 0; i < n; ++i) {
    if (frame.at_edge[i]) out += (k++ > 0 ? "," : "") + std::to_string(i);
  }
  out += "],\n";
  AppendArray(out, "cluster", n,
              [&](std::string& o, size_t i) { o += std::to_string(vertices[i].cluster); });
  AppendArray(out, "documents", n,
              [&](std::string& o, size_t i) { o += std::to_string(vertices[i].documents); });
  AppendArray(out, "degree", n,
              [&](std::string& o, size_t i) { o += std::to_string(vertices[i].links); });
  AppendArray(out, "totalStrength", n,
              [&](std::string& o, size_t i) { o += ShortestText(vertices[i].strength); });
  AppendArray(out, "totalWhole", n,
              [&](std::string& o, size_t i) { o += std::to_string(vertices[i].whole_strength); });
  AppendArray(out, "year", n, [&](std::string& o, size_t i) {
    o += vertices[i].has_year ? FixedText(vertices[i].year, 2) : "null";
  });
  AppendArray(out, "citations", n, [&](std::string& o, size_t i) {
    o += vertices[i].has_citations ? FixedText(vertices[i].citations, 2) : "null";
  });
  const std::vector<uint32_t> order = draw::LargestFirst(map);
  AppendArray(out, "order", n, [&](std::string& o, size_t i) { o += std::to_string(order[i]); });

  const size_t m = links.size();
  AppendArray(out, "from", m,
              [&](std::string& o, size_t e) { o += std::to_string(links[e].from); });
  AppendArray(out, "to", m, [&](std::string& o, size_t e) { o += std::to_string(links[e].to); });
  AppendArray(out, "strength", m,
              [&](std::string& o, size_t e) { o += ShortestText(links[e].strength); });
  AppendArray(out, "whole", m,
              [&](std::string& o, size_t e) { o += std::to_string(links[e].whole); });
  if (map.settings.level == 'C') out += "\"world\":" + WorldJson(map) + ",\n";
  out += "\"end\":true\n}";
  return out;
}

}  // namespace

std::string HtmlFile(const Map& map) {
  const std::string title = XmlEscaped(MapTitle(map.settings));
  std::string out;
  std::string_view rest = kPageTemplate;
  // The template's places, each filled once, in the order they come.
  while (!rest.empty()) {
    const size_t open = rest.find("{{");
    if (open == std::string_view::npos) break;
    const size_t close = rest.find("}}", open);
    if (close == std::string_view::npos) break;
    out += rest.substr(0, open);
    const std::string_view name = rest.substr(open + 2, close - open - 2);
    if (name == "TITLE") {
      out += title;
    } else if (name == "STYLE") {
      out += kPageStyle;
    } else if (name == "SCRIPT") {
      out += kPageScript;
    } else if (name == "DATA") {
      out += Data(map);
    } else {
      out += rest.substr(open, close + 2 - open);
    }
    rest.remove_prefix(close + 2);
  }
  out += rest;
  return out;
}

}  // namespace wosnet
