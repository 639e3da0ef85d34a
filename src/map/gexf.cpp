// The map as GEXF 1.3.
#include "map/gexf.h"

#include <cmath>
#include <string_view>

#include "map/caption.h"
#include "map/countries.h"
#include "map/palette.h"
#include "map/text.h"

namespace wosnet {
namespace {

constexpr char kLineEnd[] = "\r\n";

// The node attributes in the order they are declared and given.
struct AttributeColumn {
  std::string_view id;
  std::string_view type;
};
constexpr AttributeColumn kNodeAttributes[] = {
    {"documents", "integer"},
    {"links", "integer"},
    {"total_link_strength", "double"},
    {"whole_link_strength", "integer"},
    {"avg_pub_year", "double"},
    {"avg_citations", "double"},
    {"cluster", "integer"},
    {"x", "double"},
    {"y", "double"},
};
// At country level, after them: the country of ISO 3166-1 and its codes,
// given for the units that name one.
constexpr AttributeColumn kCountryAttributes[] = {
    {"country", "string"},
    {"iso_a2", "string"},
    {"iso_a3", "string"},
    {"iso_n3", "string"},
};

// The drawn radius of a vertex: VOSviewer's circle rule, halved.
constexpr double kSizeFactor = 8.0;
constexpr double kMinSize = 2.5;

void AppendLine(std::string& out, int indent, std::string_view text) {
  out.append(static_cast<size_t>(indent) * 2, ' ');
  out += text;
  out += kLineEnd;
}

std::string AttValue(std::string_view id, std::string_view value) {
  return "<attvalue for=\"" + std::string(id) + "\" value=\"" + std::string(value) + "\"/>";
}

double MeanDocuments(const Map& map) {
  if (map.vertices.empty()) return 0;
  double sum = 0;
  for (const MapVertex& v : map.vertices) sum += static_cast<double>(v.documents);
  return sum / static_cast<double>(map.vertices.size());
}

void AppendNode(std::string& out, const MapVertex& v, double mean_documents, char level) {
  AppendLine(
      out, 3,
      "<node id=\"" + std::to_string(v.number) + "\" label=\"" + XmlEscaped(v.label) + "\">");
  AppendLine(out, 4, "<attvalues>");
  AppendLine(out, 5, AttValue("documents", std::to_string(v.documents)));
  AppendLine(out, 5, AttValue("links", std::to_string(v.links)));
  AppendLine(out, 5, AttValue("total_link_strength", FixedText(v.strength, 4)));
  AppendLine(out, 5, AttValue("whole_link_strength", std::to_string(v.whole_strength)));
  if (v.has_year) AppendLine(out, 5, AttValue("avg_pub_year", FixedText(v.year, 1)));
  if (v.has_citations) AppendLine(out, 5, AttValue("avg_citations", FixedText(v.citations, 2)));
  AppendLine(out, 5, AttValue("cluster", std::to_string(v.cluster)));
  AppendLine(out, 5, AttValue("x", FixedText(v.x, 4)));
  AppendLine(out, 5, AttValue("y", FixedText(v.y, 4)));
  const Country* country = level == 'C' ? FindCountry(v.label) : nullptr;
  if (country != nullptr) {
    AppendLine(out, 5, AttValue("country", XmlEscaped(country->name)));
    AppendLine(out, 5, AttValue("iso_a2", country->iso2));
    AppendLine(out, 5, AttValue("iso_a3", country->iso3));
    AppendLine(out, 5, AttValue("iso_n3", NumericCode(*country)));
  }
  AppendLine(out, 4, "</attvalues>");
  const double ratio = mean_documents > 0 ? static_cast<double>(v.documents) / mean_documents : 0.0;
  double size = kSizeFactor * std::sqrt(ratio);
  if (size < kMinSize) size = kMinSize;
  AppendLine(out, 4, "<viz:size value=\"" + FixedText(size, 2) + "\"/>");
  AppendLine(out, 4,
             "<viz:position x=\"" + FixedText(v.x * kGexfPositionScale, 2) + "\" y=\"" +
                 FixedText(v.y * kGexfPositionScale, 2) + "\" z=\"0.0\"/>");
  const Rgb colour = ClusterColour(v.cluster);
  AppendLine(out, 4,
             "<viz:color r=\"" + std::to_string(colour.r) + "\" g=\"" + std::to_string(colour.g) +
                 "\" b=\"" + std::to_string(colour.b) + "\"/>");
  AppendLine(out, 3, "</node>");
}

}  // namespace

std::string GexfFile(const Map& map) {
  std::string out;
  AppendLine(out, 0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  AppendLine(out, 0,
             "<gexf xmlns=\"http://gexf.net/1.3\" xmlns:viz=\"http://gexf.net/1.3/viz\" "
             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
             "xsi:schemaLocation=\"http://gexf.net/1.3 http://gexf.net/1.3/gexf.xsd\" "
             "version=\"1.3\">");
  AppendLine(out, 1, "<meta>");
  AppendLine(out, 2, "<creator>wosnet</creator>");
  std::string description = MapTitle(map.settings) + ".";
  for (const std::string& sentence : CaptionSentences(map)) {
    if (!description.empty()) description += ' ';
    description += sentence;
  }
  AppendLine(out, 2, "<description>" + XmlEscaped(description) + "</description>");
  AppendLine(out, 1, "</meta>");
  AppendLine(out, 1, "<graph mode=\"static\" defaultedgetype=\"undirected\">");
  AppendLine(out, 2, "<attributes class=\"node\">");
  const auto declare = [&out](const AttributeColumn& column) {
    AppendLine(out, 3,
               "<attribute id=\"" + std::string(column.id) + "\" title=\"" +
                   std::string(column.id) + "\" type=\"" + std::string(column.type) + "\"/>");
  };
  for (const AttributeColumn& column : kNodeAttributes) declare(column);
  if (map.settings.level == 'C') {
    for (const AttributeColumn& column : kCountryAttributes) declare(column);
  }
  AppendLine(out, 2, "</attributes>");
  AppendLine(out, 2, "<attributes class=\"edge\">");
  AppendLine(out, 3, "<attribute id=\"whole_count\" title=\"whole_count\" type=\"integer\"/>");
  AppendLine(out, 2, "</attributes>");

  AppendLine(out, 2, "<nodes>");
  const double mean_documents = MeanDocuments(map);
  for (const MapVertex& v : map.vertices) AppendNode(out, v, mean_documents, map.settings.level);
  AppendLine(out, 2, "</nodes>");

  AppendLine(out, 2, "<edges>");
  for (size_t e = 0; e < map.links.size(); ++e) {
    const NetworkLink& link = map.links[e];
    AppendLine(out, 3,
               "<edge id=\"" + std::to_string(e) + "\" source=\"" +
                   std::to_string(map.vertices[link.from].number) + "\" target=\"" +
                   std::to_string(map.vertices[link.to].number) + "\" weight=\"" +
                   FixedText(link.strength, 6) + "\">");
    AppendLine(out, 4, "<attvalues>");
    AppendLine(out, 5, AttValue("whole_count", std::to_string(link.whole)));
    AppendLine(out, 4, "</attvalues>");
    AppendLine(out, 3, "</edge>");
  }
  AppendLine(out, 2, "</edges>");
  AppendLine(out, 1, "</graph>");
  AppendLine(out, 0, "</gexf>");
  return out;
}

}  // namespace wosnet
