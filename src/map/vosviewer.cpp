// The map in VOSviewer's map, network and JSON files.
#include "map/vosviewer.h"

#include <string_view>

#include "map/caption.h"
#include "map/countries.h"
#include "map/text.h"

namespace wosnet {
namespace {

constexpr char kLineEnd[] = "\r\n";

constexpr int kPositionDecimals = 4;
constexpr int kTotalStrengthDecimals = 4;
constexpr int kYearDecimals = 1;
constexpr int kCitationsDecimals = 2;
constexpr int kLinkStrengthDecimals = 6;

// A field of the map file: in double quotes, its quotes doubled, when it
// holds a separator VOSviewer knows, a quote or a line break.
std::string MapField(std::string_view text) {
  if (text.find_first_of("\t\",;\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  out += JsonEscaped(text);
  out += '"';
  return out;
}

std::string JsonBool(bool value) { return value ? "true" : "false"; }

// What an item of a country map tells in VOSviewer's description (HTML):
// the country and its ISO 3166 codes, or why the world map leaves it off.
std::string CountryDescription(std::string_view unit) {
  const Country* country = FindCountry(unit);
  if (country != nullptr) {
    return XmlEscaped(country->name) + "<br>ISO 3166-1: " + std::string(country->iso2) + ", " +
           std::string(country->iso3) + ", " + NumericCode(*country);
  }
  if (IsHistoricalState(unit)) return "A state of the past: not on the world map";
  return "No country of ISO 3166: not on the world map";
}

// One item of network.items; a country map's items with a description.
std::string JsonItem(const MapVertex& v, char level) {
  std::string out = "{\"id\":" + std::to_string(v.number) + ",\"label\":" + JsonString(v.label);
  if (level == 'C') out += ",\"description\":" + JsonString(CountryDescription(v.label));
  out +=
      ",\"x\":" + FixedText(v.x, kPositionDecimals) + ",\"y\":" + FixedText(v.y, kPositionDecimals);
  if (v.cluster != 0) out += ",\"cluster\":" + std::to_string(v.cluster);
  out += ",\"weights\":{\"Documents\":" + std::to_string(v.documents) +
         ",\"Links\":" + std::to_string(v.links) +
         ",\"Total link strength\":" + FixedText(v.strength, kTotalStrengthDecimals) + "}";
  if (v.has_year || v.has_citations) {
    std::string scores;
    if (v.has_year) scores += "\"Avg. pub. year\":" + FixedText(v.year, kYearDecimals);
    if (v.has_citations) {
      if (!scores.empty()) scores += ",";
      scores += "\"Avg. citations\":" + FixedText(v.citations, kCitationsDecimals);
    }
    out += ",\"scores\":{" + scores + "}";
  }
  return out + "}";
}

// The settings of the run that VOSviewer Online's parameters object knows.
// Its Size list offers the weights in the items' order (Documents first);
// its Color list offers the clusters first, then the scores.
std::string JsonParameters(const MapSettings& s) {
  return "{\"attraction\":" + std::to_string(s.attraction) +
         ",\"repulsion\":" + std::to_string(s.repulsion) +
         ",\"largest_component\":" + JsonBool(s.largest_component) +
         ",\"resolution\":" + ShortestText(s.resolution) +
         ",\"min_cluster_size\":" + std::to_string(s.min_cluster_size) +
         ",\"merge_small_clusters\":true" + ",\"item_size\":1" +
         ",\"item_color\":" + (s.colour_by_year ? "2" : "1") +
         ",\"max_n_links\":" + std::to_string(s.links_drawn) + "}";
}

std::string JsonTerminology(char level) {
  return "{\"item\":" + JsonString(UnitName(level)) + ",\"items\":" + JsonString(UnitsName(level)) +
         ",\"link\":\"co-authorship link\",\"links\":\"co-authorship links\"}";
}

// The caption as HTML: the sentences escaped, one per line.
std::string HtmlDescription(const Map& map) {
  std::string out;
  for (const std::string& sentence : CaptionSentences(map)) {
    if (!out.empty()) out += "<br>";
    out += XmlEscaped(sentence);
  }
  return out;
}

// The elements, one per line, separated by commas.
void AppendLines(std::string& out, const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    if (i + 1 < lines.size()) out += ",";
    out += kLineEnd;
  }
}

}  // namespace

std::string VosviewerMapFile(const Map& map) {
  std::string out =
      "id\tlabel\tx\ty\tcluster\tweight<Documents>\tweight<Links>\tweight<Total link strength>"
      "\tscore<Avg. pub. year>\tscore<Avg. citations>";
  out += kLineEnd;
  for (const MapVertex& v : map.vertices) {
    out += std::to_string(v.number);
    out += '\t' + MapField(v.label);
    out += '\t' + FixedText(v.x, kPositionDecimals);
    out += '\t' + FixedText(v.y, kPositionDecimals);
    out += '\t' + (v.cluster != 0 ? std::to_string(v.cluster) : std::string());
    out += '\t' + std::to_string(v.documents);
    out += '\t' + std::to_string(v.links);
    out += '\t' + FixedText(v.strength, kTotalStrengthDecimals);
    out += '\t' + (v.has_year ? FixedText(v.year, kYearDecimals) : std::string());
    out += '\t' + (v.has_citations ? FixedText(v.citations, kCitationsDecimals) : std::string());
    out += kLineEnd;
  }
  return out;
}

std::string VosviewerNetworkFile(const Map& map) {
  std::string out;
  for (const NetworkLink& link : map.links) {
    out += std::to_string(map.vertices[link.from].number);
    out += '\t' + std::to_string(map.vertices[link.to].number);
    out += '\t' + FixedText(link.strength, kLinkStrengthDecimals);
    out += kLineEnd;
  }
  return out;
}

std::string VosviewerJson(const Map& map) {
  std::vector<std::string> lines;
  std::string out = "{\"network\":{\"items\":[";
  out += kLineEnd;
  lines.reserve(map.vertices.size());
  for (const MapVertex& v : map.vertices) lines.push_back(JsonItem(v, map.settings.level));
  AppendLines(out, lines);

  out += "],\"links\":[";
  out += kLineEnd;
  lines.clear();
  for (const NetworkLink& link : map.links) {
    lines.push_back("{\"source_id\":" + std::to_string(map.vertices[link.from].number) +
                    ",\"target_id\":" + std::to_string(map.vertices[link.to].number) +
                    ",\"strength\":" + FixedText(link.strength, kLinkStrengthDecimals) + "}");
  }
  AppendLines(out, lines);

  out += "],\"clusters\":[";
  out += kLineEnd;
  lines.clear();
  for (const MapCluster& cluster : map.clusters) {
    lines.push_back("{\"cluster\":" + std::to_string(cluster.number) +
                    ",\"label\":" + JsonString(cluster.label) + "}");
  }
  AppendLines(out, lines);

  out += "]},";
  out += kLineEnd;
  out += "\"config\":{\"parameters\":" + JsonParameters(map.settings) +
         ",\"terminology\":" + JsonTerminology(map.settings.level) + "},";
  out += kLineEnd;
  out += "\"info\":{\"title\":" + JsonString(MapTitle(map.settings)) +
         ",\"description\":" + JsonString(HtmlDescription(map)) + "}}";
  out += kLineEnd;
  return out;
}

}  // namespace wosnet
