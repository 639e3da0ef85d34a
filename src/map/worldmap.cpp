/*
 * Draws a country-level map on a world projection, as a complete SVG figure and as JSON data for
 * the same picture. Both start by matching vertex labels to countries of the outlines, then add up
 * the documents of units that share a country and divide the sums into shading classes, so the two
 * outputs agree in position and colour. The SVG also adds up links per pair of countries and draws
 * the strongest as great-circle arcs beneath the circles and labels. Its legend, note and caption
 * are composed before anything is written, because the opening tag needs the final height.
 * Vertices without a country are not drawn but are named in the note.
 */
#include "map/worldmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "map/caption.h"
#include "map/countries.h"
#include "map/draw_text.h"
#include "map/palette.h"
#include "map/text.h"
#include "map/world.h"

namespace wosnet {
namespace {

using world::GeoPoint;

constexpr double kWidth = kWorldPlotLeft * 2 + kWorldPlotWidth;
constexpr double kFontSize = 8;
constexpr double kLineHeight = 10;
constexpr size_t kLabelCharacters = 24;
constexpr size_t kMaxLabels = 45;
// Besides capping the circles, this sets the room left above the legend's first row.
constexpr double kMaxRadius = 14;
// Bold text is wider than TextWidth's regular widths by at most this factor.
constexpr double kBold = 1.15;
constexpr double kMinRadius = 1.5;
constexpr size_t kMaxClasses = 6;
// A label's box around its centre line, in em, as map.svg's.
constexpr double kLabelAbove = 0.60;
constexpr double kLabelBelow = 0.62;
// How far the text's baseline lies below the centre line, in em.
constexpr double kLabelBaseline = 0.35;

// The outlines' colours: land outside the network, its borders, and the
// sequential scale of the network's countries, from pale to dark slate:
// unsaturated, so that the circles' cluster colours stand out on every class.
constexpr Rgb kOcean{243, 246, 249};
constexpr Rgb kLand{226, 226, 226};
constexpr Rgb kBorder{255, 255, 255};
constexpr Rgb kPale{214, 222, 232};
constexpr Rgb kDark{84, 100, 122};
constexpr Rgb kArc{130, 62, 24};

struct Pixel {
  double x = 0, y = 0;
};

// The projection fitted to the plot.
class Plot {
 public:
  Plot()
      : scale_(WorldScale()),
        top_(world::EqualEarth({0, kWorldNorth}).y),
        height_((top_ - world::EqualEarth({0, kWorldSouth}).y) * scale_) {}
  // The plane's y grows to the north but SVG's grows downwards, hence top_ - p.y. Longitude 0
  // falls on the middle of the plot.
  Pixel Of(GeoPoint point) const {
    const world::PlanePoint p = world::EqualEarth(point);
    return {kWorldPlotLeft + kWorldPlotWidth / 2 + p.x * scale_,
            kWorldPlotTop + (top_ - p.y) * scale_};
  }
  double height() const { return height_; }

 private:
  // The declaration order matters: members are initialised in this order, and height_ is computed
  // from scale_ and top_.
  double scale_, top_, height_;
};

// Boxes that merely touch do not overlap, since the comparisons are strict.
struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Overlaps(const Box& other) const {
    return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
  }
};

// Where each vertex goes on the world: its country's outline entry, or none.
struct Placed {
  std::vector<const world::WorldCountry*> country;  // per vertex; nullptr: not on the map
  std::vector<uint32_t> missing;                    // vertices not on the map, in order
  std::vector<int64_t> documents_of;                // per vertex: its country's documents
  // Per vertex: whether it stands for its country in the figure (of the units
  // that name one country, the one with the most documents, then the first).
  std::vector<bool> stands_for;
  size_t joined_countries = 0;  // countries that several units name
};

// The first pass finds each vertex's country; the second gathers totals per country, which must be
// complete before the third can hand them back to the vertices.
Placed PlaceVertices(const Map& map) {
  Placed placed;
  const size_t n = map.vertices.size();
  placed.country.assign(n, nullptr);
  placed.documents_of.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const Country* country = FindCountry(map.vertices[i].label);
    // A label can name a country that the outlines lack; the pointer then stays null and the
    // vertex joins the missing ones.
    if (country != nullptr) placed.country[i] = world::FindWorldCountry(country->numeric);
    if (placed.country[i] == nullptr) placed.missing.push_back(static_cast<uint32_t>(i));
  }
  // Units of one country ("Peru" and "Perú", "Spain" and "España") shade
  // it together and are drawn as one circle.
  const world::WorldCountry* const first = world::WorldCountries().data();
  const size_t none = n;
  std::vector<int64_t> documents(world::WorldCountries().size(), 0);
  std::vector<size_t> units(world::WorldCountries().size(), 0);
  std::vector<size_t> best(world::WorldCountries().size(), none);
  for (size_t i = 0; i < n; ++i) {
    if (placed.country[i] == nullptr) continue;
    // The pointer's distance from the start of the vector is the country's index; this holds
    // because FindWorldCountry returns pointers into that same vector.
    const auto c = static_cast<size_t>(placed.country[i] - first);
    documents[c] += map.vertices[i].documents;
    ++units[c];
    // The strict comparison leaves a tie with the earlier vertex. The unit's own documents are
    // compared here, not the country's sum.
    if (best[c] == none || map.vertices[i].documents > map.vertices[best[c]].documents) best[c] = i;
  }
  placed.stands_for.assign(n, false);
  for (size_t i = 0; i < n; ++i) {
    if (placed.country[i] == nullptr) continue;
    const auto c = static_cast<size_t>(placed.country[i] - first);
    placed.documents_of[i] = documents[c];
    placed.stands_for[i] = best[c] == i;
  }
  for (size_t count : units) placed.joined_countries += count > 1 ? 1 : 0;
  return placed;
}

// The shading's classes: lower bounds from the series 1, 2, 5, 10, 20, ...
// between the fewest and the most documents, at most kMaxClasses of them.
struct Classes {
  std::vector<int64_t> low;  // ascending; the first is the fewest documents
  int64_t most = 0;
  // The last class whose lower bound is not above the value: with bounds 3, 10, 50 a country of 12
  // documents falls in class 1. Anything below the first bound gets class 0.
  size_t Of(int64_t documents) const {
    size_t k = 0;
    while (k + 1 < low.size() && documents >= low[k + 1]) ++k;
    return k;
  }
  Rgb Colour(size_t k) const {
    const int64_t last = static_cast<int64_t>(low.size()) - 1;
    const int64_t step = static_cast<int64_t>(k);
    // Integer interpolation rounded to the nearest step. Division truncates towards zero, so the
    // half that is added takes the sign of the difference: red from 214 to 84 in four classes
    // gives, for class 1, 214 + (-260 - 3) / 6 = 171. A single class gets the dark end.
    auto mix = [&](uint8_t a, uint8_t b) {
      if (last <= 0) return b;
      return static_cast<uint8_t>(a + ((b - a) * step * 2 + (b > a ? last : -last)) / (2 * last));
    };
    return {mix(kPale.r, kDark.r), mix(kPale.g, kDark.g), mix(kPale.b, kDark.b)};
  }
  std::string Label(size_t k) const {
    // A class ends one below the next bound, and the last one at the most documents: bounds 3 and
    // 10 give a first label of 3 to 9. A class that holds one value is labelled with that number
    // alone.
    const int64_t high = k + 1 < low.size() ? low[k + 1] - 1 : most;
    if (high <= low[k]) return draw::Grouped(low[k]);
    return draw::Grouped(low[k]) + "\xE2\x80\x93" + draw::Grouped(high);
  }
};

// Example: with 3 to 1,200 documents the candidates are 5, 10, 20, 50, 100, 200, 500 and 1000.
// With the fewest as a class of its own that makes nine, too many, so every second one is kept
// from the top, and the bounds become 3, 10, 50, 200, 1000.
Classes ClassesOf(const Map& map, const Placed& placed) {
  Classes classes;
  int64_t fewest = 0;
  bool any = false;
  for (size_t i = 0; i < map.vertices.size(); ++i) {
    if (placed.country[i] == nullptr) continue;
    const int64_t documents = placed.documents_of[i];
    fewest = any ? std::min(fewest, documents) : documents;
    classes.most = std::max(classes.most, documents);
    any = true;
  }
  // With no vertex on the map `low` stays empty, which the legend takes as the sign to leave out
  // its first row.
  if (!any) return classes;
  std::vector<int64_t> breaks;
  for (int64_t decade = 1; decade <= classes.most; decade *= 10) {
    for (int64_t step : {1, 2, 5}) {
      const int64_t value = decade * step;
      // A break equal to the fewest would duplicate the first bound, and one above the most would
      // open an empty class.
      if (value > fewest && value <= classes.most) breaks.push_back(value);
    }
  }
  size_t every = 1;
  while ((breaks.size() + every - 1) / every + 1 > kMaxClasses) ++every;
  // Every `every`th break, down from the highest, so that the darkest class
  // starts at the same bound whatever the count.
  std::vector<int64_t> kept;
  // The index is unsigned, so the step down is taken only while k exceeds it; otherwise it would
  // wrap around instead of ending the loop.
  for (size_t k = breaks.size(); k > 0; k = k > every ? k - every : 0)
    kept.push_back(breaks[k - 1]);
  classes.low.push_back(fewest);
  classes.low.insert(classes.low.end(), kept.rbegin(), kept.rend());
  return classes;
}

// A link between two countries of the figure: the links of their units
// added, in the order of the map's links.
struct CountryLink {
  const world::WorldCountry* a = nullptr;
  const world::WorldCountry* b = nullptr;
  double strength = 0;
};

// The `count` strongest links between two countries on the map, the weakest
// first; ties by the countries' order.
std::vector<CountryLink> StrongestArcs(const Map& map, const Placed& placed, size_t count) {
  // Keyed by the pair in the countries' order; drawn from the country of the
  // pair's first link.
  std::map<std::pair<const world::WorldCountry*, const world::WorldCountry*>, CountryLink> sums;
  for (const NetworkLink& link : map.links) {
    const auto* a = placed.country[link.from];
    const auto* b = placed.country[link.to];
    // Links with an end off the map cannot be drawn, and links between units of one country would
    // have no length.
    if (a == nullptr || b == nullptr || a == b) continue;
    // Ordering the pair makes A to B and B to A share one entry. All the pointers lead into one
    // vector, so their order is the order of the countries.
    CountryLink& sum = sums[{std::min(a, b), std::max(a, b)}];
    if (sum.a == nullptr) sum = {a, b, 0};
    sum.strength += link.strength;
  }
  std::vector<CountryLink> order;
  order.reserve(sums.size());
  for (const auto& entry : sums) order.push_back(entry.second);
  // The map yields the pairs in country order, and the stable sort keeps that order among equal
  // strengths, so the choice at the cut-off is repeatable.
  std::stable_sort(order.begin(), order.end(), [](const CountryLink& x, const CountryLink& y) {
    return x.strength > y.strength;
  });
  if (order.size() > count) order.resize(count);
  // What SVG draws later lies on top, so the strongest arc has to come last.
  std::reverse(order.begin(), order.end());
  return order;
}

void AppendNumber(std::string& out, double value) { out += FixedText(value, 1); }

// SVG path data of one ring, closed; points that round to the same spot
// are left out.
void AppendRing(std::string& out, const Plot& plot, const std::vector<GeoPoint>& ring) {
  std::string last;
  bool first = true;
  for (const GeoPoint& point : ring) {
    const Pixel p = plot.Of(point);
    std::string xy = FixedText(p.x, 1) + "," + FixedText(p.y, 1);
    // The rounded text is compared, not the coordinates, so points that differ by less than the
    // printed precision count as one.
    if (xy == last) continue;
    out += first ? "M" : " ";
    out += xy;
    last = std::move(xy);
    first = false;
  }
  if (!first) out += "Z";
}

// The outline of the framed part of the sphere: the meridians at -180 and
// 180 degrees and the parallels that frame the plot.
std::string SpherePath(const Plot& plot) {
  // Up the left edge and down the right one, in steps of one degree because the meridians are
  // curved here. The parallels are straight lines in this projection, so the top and the closing
  // bottom edge need no points between.
  std::vector<GeoPoint> ring;
  for (int lat = static_cast<int>(kWorldSouth); lat <= static_cast<int>(kWorldNorth); ++lat)
    ring.push_back({-180, static_cast<double>(lat)});
  for (int lat = static_cast<int>(kWorldNorth); lat >= static_cast<int>(kWorldSouth); --lat)
    ring.push_back({180, static_cast<double>(lat)});
  std::string d;
  AppendRing(d, plot, ring);
  return d;
}

// The rings go into one path, each with its own "M" and "Z", so that a country is a single element
// with a single fill.
std::string CountryPath(const Plot& plot, const world::WorldCountry& country) {
  std::string d;
  for (const auto& ring : country.rings) AppendRing(d, plot, ring);
  return d;
}

// The path data of the great-circle arc between two centres, cut where it
// crosses the antimeridian.
std::string ArcPath(const Plot& plot, GeoPoint a, GeoPoint b) {
  const Pixel pa = plot.Of(a), pb = plot.Of(b);
  const double distance = std::sqrt((pa.x - pb.x) * (pa.x - pb.x) + (pa.y - pb.y) * (pa.y - pb.y));
  // About one segment per 10 pixels, between 2 and 64; GreatCircle then rounds up to a power of
  // two, so 250 pixels give 25 and hence 32. The distance is measured straight across the plot, so
  // a pair that is close over the antimeridian gets more points than it needs.
  const int segments = static_cast<int>(std::clamp(distance / 10, 2.0, 64.0));
  std::string d;
  for (const auto& piece : world::CutAtAntimeridian(world::GreatCircle(a, b, segments))) {
    for (size_t k = 0; k < piece.size(); ++k) {
      const Pixel p = plot.Of(piece[k]);
      // A new "M" for each piece lifts the pen, so no line runs back across the map where the arc
      // was cut.
      d += k == 0 ? (d.empty() ? "M" : " M") : " ";
      AppendNumber(d, p.x);
      d += ",";
      AppendNumber(d, p.y);
    }
  }
  return d;
}

void AppendText(std::string& out, double x, double y, double font_size, std::string_view text,
                std::string_view extra = {}) {
  out += "<text x=\"" + FixedText(x, 2) + "\" y=\"" + FixedText(y, 2) + "\" font-size=\"" +
         FixedText(font_size, 2) + "\"";
  out += extra;
  out += ">" + XmlEscaped(text) + "</text>\n";
}

// The circle's area, not its radius, follows the documents: a quarter of the most gives radius 7
// of 14. One hundredth would give 1.4 and is raised to the minimum of 1.5.
double Radius(int64_t documents, int64_t most) {
  if (most <= 0) return kMinRadius;
  return std::max(kMinRadius, kMaxRadius * std::sqrt(static_cast<double>(documents) /
                                                     static_cast<double>(most)));
}

Rgb VertexColour(const Map& map, size_t i, const draw::YearRange& years) {
  const MapVertex& vertex = map.vertices[i];
  if (!map.settings.colour_by_year) return ClusterColour(vertex.cluster);
  if (!vertex.has_year) return kNoScoreColour;
  // With no spread between the two bounds the division below would be by zero, so the middle of
  // the scale is used.
  if (years.high <= years.low) return Viridis(0.5);
  return Viridis((vertex.year - years.low) / (years.high - years.low));
}

// The sentence under the map that names the units not on it.
std::string MissingNote(const Map& map, const Placed& placed) {
  // An empty result tells the SVG that no note is needed.
  if (placed.missing.empty()) return {};
  std::string note =
      "Not on the map: " + draw::Grouped(static_cast<int64_t>(placed.missing.size())) +
      (placed.missing.size() == 1 ? " unit that names" : " units that name") +
      " no country of the outlines, with their links: ";
  for (size_t k = 0; k < placed.missing.size(); ++k) {
    const MapVertex& vertex = map.vertices[placed.missing[k]];
    note += (k > 0 ? "; " : "") + vertex.label;
    if (IsHistoricalState(vertex.label)) note += " (a former state)";
    note += " (" + draw::Grouped(vertex.documents) +
            (vertex.documents == 1 ? " document)" : " documents)");
  }
  return note + ".";
}

}  // namespace

// The full 360 degrees of longitude at the equator span the plot's width.
double WorldScale() { return kWorldPlotWidth / (2 * world::EqualEarthMaxX()); }

std::string WorldMapSvg(const Map& map) {
  const Plot plot;
  const Placed placed = PlaceVertices(map);
  const Classes classes = ClassesOf(map, placed);
  const std::vector<CountryLink> arcs = StrongestArcs(map, placed, map.settings.world_links_drawn);
  const std::vector<uint32_t> largest_first = draw::LargestFirst(map);
  const draw::YearRange years = draw::YearPercentiles(map);
  const double plot_bottom = kWorldPlotTop + plot.height();
  // The largest sum of a country, not of a vertex: joined units can exceed the largest single one,
  // and circles and legend must share this reference.
  int64_t most = 0;
  for (size_t i = 0; i < map.vertices.size(); ++i) {
    if (placed.stands_for[i]) most = std::max(most, placed.documents_of[i]);
  }

  // Below the plot: the legend, the note and the caption; they give the height.
  std::string legend = "<g id=\"legend\" fill=\"#1a1a1a\">\n";
  // The size circles stand on this row and reach up to twice the largest radius above it, so that
  // much room is left below the plot.
  double y = plot_bottom + 2 * kMaxRadius + 8;
  double x = kWorldPlotLeft;
  if (!classes.low.empty()) {
    const std::string title = "Documents of the country";
    AppendText(legend, x, y, 9, title, " font-weight=\"bold\"");
    x += kBold * draw::TextWidth(title, 9) + 10;
    for (size_t k = 0; k < classes.low.size(); ++k) {
      const std::string label = classes.Label(k);
      // The swatch ends one unit below the text's baseline, level with the bottom of the size
      // circles further along the row.
      legend += "<rect x=\"" + FixedText(x, 2) + "\" y=\"" + FixedText(y - 8, 2) +
                "\" width=\"14\" height=\"9\" fill=\"" + HexColour(classes.Colour(k)) +
                "\" stroke=\"#9a9a9a\" stroke-width=\"0.3\"/>\n";
      AppendText(legend, x + 17, y, kFontSize, label);
      x += 17 + draw::TextWidth(label, kFontSize) + 10;
    }
    // Circle sizes, standing on the row's baseline: the largest and the
    // tenth and hundredth of it where they still show.
    x += 14;
    legend += "<g fill=\"none\" stroke=\"#5a5a5a\" stroke-width=\"0.6\">\n";
    // The numbers are collected apart from the circles: inside their group they would inherit fill
    // "none" and not show.
    std::string sizes;
    for (int64_t value : {most, most / 10, most / 100}) {
      if (value < 1 || (value != most && Radius(value, most) < 2.5)) continue;
      const double r = Radius(value, most);
      legend += "<circle cx=\"" + FixedText(x + r, 2) + "\" cy=\"" + FixedText(y + 1 - r, 2) +
                "\" r=\"" + FixedText(r, 2) + "\"/>\n";
      AppendText(sizes, x + 2 * r + 3, y, kFontSize, draw::Grouped(value));
      x += 2 * r + 3 + draw::TextWidth(draw::Grouped(value), kFontSize) + 10;
    }
    legend += "</g>\n" + sizes;
    y += kLineHeight + 4;
  }
  // The clusters' colours, in rows.
  if (!map.settings.colour_by_year && !map.clusters.empty()) {
    y += 4;
    x = kWorldPlotLeft;
    AppendText(legend, x, y, 9, "Circles: clusters", " font-weight=\"bold\"");
    x += kBold * draw::TextWidth("Circles: clusters", 9) + 10;
    const size_t named = std::min(map.clusters.size(), kClusterPalette.size());
    // The loop runs one past the named clusters. That extra turn gives the "more" entry when
    // clusters are left over, and ends the loop when there are none.
    for (size_t k = 0; k <= named && k < map.clusters.size() + 1; ++k) {
      std::string text;
      Rgb colour = kOtherClusterColour;
      if (k < named) {
        const MapCluster& cluster = map.clusters[k];
        text = std::to_string(cluster.number) + " " + draw::Shortened(cluster.label, 28);
        colour = ClusterColour(cluster.number);
      } else if (map.clusters.size() > named) {
        text = draw::Grouped(static_cast<int64_t>(map.clusters.size() - named)) + " more";
      } else {
        break;
      }
      const double width = 12 + draw::TextWidth(text, kFontSize);
      // An entry that would pass the right edge starts a new row, slightly indented.
      if (x + width > kWorldPlotLeft + kWorldPlotWidth) {
        x = kWorldPlotLeft + 12;
        y += kLineHeight + 2;
      }
      legend += "<circle cx=\"" + FixedText(x + 4, 2) + "\" cy=\"" + FixedText(y - 2.8, 2) +
                "\" r=\"4\" fill=\"" + HexColour(colour) + "\"/>\n";
      AppendText(legend, x + 11, y, kFontSize, text);
      x += width + 10;
    }
    y += kLineHeight + 4;
  } else if (map.settings.colour_by_year) {
    y += 4;
    AppendText(legend, kWorldPlotLeft, y, kFontSize,
               "Circles: average publication year, viridis from " +
                   (years.any ? FixedText(years.low, 1) + " (dark) to " + FixedText(years.high, 1) +
                                    " (yellow), clipped at the 10th and 90th percentiles"
                              : std::string("(no years)")) +
                   "; grey: no year");
    y += kLineHeight + 4;
  }
  legend += "</g>\n";

  std::vector<std::string> sentences = draw::DrawingCaption(map, arcs.size(), 0);
  // The last character of the caption's final sentence is dropped so that the sentence can go on.
  // This needs a list that is not empty and a last sentence that ends in a one-byte full stop.
  sentences.back() = sentences.back().substr(0, sentences.back().size() - 1) +
                     ", as great-circle arcs on the Equal Earth projection; outlines from " +
                     "Natural Earth (public domain).";
  if (placed.joined_countries > 0) {
    sentences.push_back("Units that name one country are drawn as one circle, their documents " +
                        std::string("and links added (") +
                        draw::Grouped(static_cast<int64_t>(placed.joined_countries)) +
                        (placed.joined_countries == 1 ? " country)." : " countries)."));
  }
  // Note and caption are wrapped now because their line counts decide where the caption starts and
  // how tall the figure is.
  std::vector<std::string> note_lines;
  for (std::string& line : draw::Wrapped(MissingNote(map, placed), kFontSize, kWorldPlotWidth))
    note_lines.push_back(std::move(line));
  std::vector<std::string> caption;
  for (const std::string& sentence : sentences) {
    for (std::string& line : draw::Wrapped(sentence, kFontSize, kWorldPlotWidth))
      caption.push_back(std::move(line));
  }
  const double note_top = y + 4;
  const double caption_top = note_top + kLineHeight * static_cast<double>(note_lines.size()) +
                             (note_lines.empty() ? 0 : 6);
  const double height = std::ceil(caption_top + kLineHeight * static_cast<double>(caption.size()));

  std::string out;
  out.reserve(200000);
  out += draw::SvgOpening(map.settings, kWidth, height, sentences);

  const std::string sphere = SpherePath(plot);
  // The frame's outline also serves as a clip path for the links, since an arc can pass beyond the
  // parallels that bound the plot.
  out += "<defs><clipPath id=\"world\"><path d=\"" + sphere + "\"/></clipPath></defs>\n";
  out += "<path id=\"sphere\" d=\"" + sphere + "\" fill=\"" + HexColour(kOcean) +
         "\" stroke=\"#c8c8c8\" stroke-width=\"0.5\"/>\n";
  // The countries: the network's shaded by documents, the others pale.
  std::vector<int64_t> shade_documents(world::WorldCountries().size(), -1);
  // Units of one country write the same sum, so their order does not matter. The initial -1 marks
  // countries outside the network and keeps them apart from ones with 0 documents.
  for (size_t i = 0; i < map.vertices.size(); ++i) {
    if (placed.country[i] == nullptr) continue;
    shade_documents[static_cast<size_t>(placed.country[i] - world::WorldCountries().data())] =
        placed.documents_of[i];
  }
  out += "<g id=\"countries\" stroke=\"" + HexColour(kBorder) +
         "\" stroke-width=\"0.4\" stroke-linejoin=\"round\">\n";
  for (size_t c = 0; c < world::WorldCountries().size(); ++c) {
    const world::WorldCountry& country = world::WorldCountries()[c];
    // A country without rings has no shape to fill, but it still gets its circle at its centre.
    if (country.rings.empty()) continue;
    const Rgb fill =
        shade_documents[c] < 0 ? kLand : classes.Colour(classes.Of(shade_documents[c]));
    out += "<path d=\"" + CountryPath(plot, country) + "\" fill=\"" + HexColour(fill) + "\"/>\n";
  }
  out += "</g>\n";

  // The arcs under the circles: width and opacity by the square root of the
  // strength, so that the weaker of them still show.
  double strongest = 0;
  for (const CountryLink& link : arcs) strongest = std::max(strongest, link.strength);
  out += "<g id=\"links\" fill=\"none\" stroke=\"" + HexColour(kArc) +
         "\" stroke-linecap=\"round\" clip-path=\"url(#world)\">\n";
  for (const CountryLink& link : arcs) {
    // A link with a quarter of the strongest's strength has t = 0.5, which gives width 1.625 and
    // opacity 0.45. If no strength is above 0, t is 1 and nothing is divided by zero.
    const double t = strongest > 0 ? std::sqrt(link.strength / strongest) : 1;
    out += "<path d=\"" + ArcPath(plot, link.a->centre, link.b->centre) + "\" stroke-width=\"" +
           FixedText(0.25 + 2.75 * t, 3) + "\" stroke-opacity=\"" + FixedText(0.2 + 0.5 * t, 3) +
           "\"/>\n";
  }
  out += "</g>\n";

  // The circles, the largest first.
  std::vector<Pixel> at(map.vertices.size());
  // Position and radius are filled in just for the vertices that stand for their country; the
  // label loop skips the others too, so it does not read their defaults.
  std::vector<double> radius(map.vertices.size());
  out += "<g id=\"vertices\" stroke=\"#ffffff\" stroke-width=\"0.6\" fill-opacity=\"0.9\">\n";
  // Drawing the large circles first keeps small neighbours visible on top of them.
  for (uint32_t i : largest_first) {
    if (!placed.stands_for[i]) continue;
    at[i] = plot.Of(placed.country[i]->centre);
    radius[i] = Radius(placed.documents_of[i], most);
    out += "<circle cx=\"" + FixedText(at[i].x, 2) + "\" cy=\"" + FixedText(at[i].y, 2) +
           "\" r=\"" + FixedText(radius[i], 2) + "\" fill=\"" +
           HexColour(VertexColour(map, i, years)) + "\"/>\n";
  }
  out += "</g>\n";

  // Labels of the largest, beside their circle (right, left, below, above:
  // the first place that meets no label before it and stays in the plot).
  std::vector<Box> boxes;
  // The labels are only defined here and given no fill, so that each use further down can set its
  // own.
  out += "<defs>\n<g id=\"labels\" text-anchor=\"middle\">\n";
  for (uint32_t i : largest_first) {
    // The limit counts labels that found a place; one that fits nowhere is dropped and leaves its
    // turn to the next.
    if (!placed.stands_for[i] || boxes.size() >= kMaxLabels) continue;
    const std::string text = draw::Shortened(map.vertices[i].label, kLabelCharacters);
    if (text.empty()) continue;
    // The size runs from 6.5 to 11 with the square root of the share: a quarter of the most
    // documents gives 8.75. The divisor is at least 1, so a map whose countries have no documents
    // does not divide by zero.
    const double size =
        std::clamp(6.5 + 4.5 * std::sqrt(static_cast<double>(placed.documents_of[i]) /
                                         static_cast<double>(std::max<int64_t>(most, 1))),
                   6.5, 11.0);
    const double width = draw::TextWidth(text, size);
    const double r = radius[i] + 1.5;
    const Pixel c = at[i];
    // The order of this list is the order of preference. The vertical extent is the same 1.22 em
    // in each case; for the side positions it is laid around the circle's centre line.
    const Box candidates[] = {
        {c.x + r, c.y - kLabelAbove * size, c.x + r + width, c.y + kLabelBelow * size},
        {c.x - r - width, c.y - kLabelAbove * size, c.x - r, c.y + kLabelBelow * size},
        {c.x - width / 2, c.y + r, c.x + width / 2, c.y + r + (kLabelAbove + kLabelBelow) * size},
        {c.x - width / 2, c.y - r - (kLabelAbove + kLabelBelow) * size, c.x + width / 2, c.y - r},
    };
    for (const Box& box : candidates) {
      if (box.x0 < kWorldPlotLeft || box.x1 > kWorldPlotLeft + kWorldPlotWidth ||
          box.y0 < kWorldPlotTop || box.y1 > plot_bottom) {
        continue;
      }
      bool collides = false;
      for (const Box& other : boxes) collides = collides || other.Overlaps(box);
      if (collides) continue;
      boxes.push_back(box);
      // The group anchors text in the middle, so x is the centre of the box. The centre line lies
      // 0.60 em below the box's top, and the baseline a further 0.35 em down.
      AppendText(out, (box.x0 + box.x1) / 2, box.y0 + kLabelAbove * size + kLabelBaseline * size,
                 size, text);
      break;
    }
  }
  out += "</g>\n</defs>\n";
  // The same labels are drawn twice: first with a thick white outline as a halo, then dark on top.
  // Halos of all labels thus lie beneath the text of all labels.
  out +=
      "<use xlink:href=\"#labels\" fill=\"#ffffff\" stroke=\"#ffffff\" stroke-width=\"1.8\" "
      "stroke-linejoin=\"round\" opacity=\"0.85\"/>\n";
  out += "<use xlink:href=\"#labels\" fill=\"#1a1a1a\"/>\n";

  out += legend;
  out += "<g id=\"note\" fill=\"#1a1a1a\">\n";
  for (size_t i = 0; i < note_lines.size(); ++i) {
    AppendText(out, kWorldPlotLeft, note_top + kLineHeight * static_cast<double>(i), kFontSize,
               note_lines[i]);
  }
  out += "</g>\n<g id=\"caption\" fill=\"#1a1a1a\">\n";
  for (size_t i = 0; i < caption.size(); ++i) {
    AppendText(out, kWorldPlotLeft, caption_top + kLineHeight * static_cast<double>(i), kFontSize,
               caption[i]);
  }
  out += "</g>\n</svg>\n";
  return out;
}

// Positions are given per vertex here, without joining: units of one country share a place, and it
// is left to the reader of the data to deal with that. The arcs are not included, just the number
// to draw.
std::string WorldJson(const Map& map) {
  const Plot plot;
  const Placed placed = PlaceVertices(map);
  const Classes classes = ClassesOf(map, placed);
  std::vector<int64_t> shade_documents(world::WorldCountries().size(), -1);
  // Shading uses the sums of the countries, exactly as in the SVG, with -1 for countries outside
  // the network.
  for (size_t i = 0; i < map.vertices.size(); ++i) {
    if (placed.country[i] == nullptr) continue;
    shade_documents[static_cast<size_t>(placed.country[i] - world::WorldCountries().data())] =
        placed.documents_of[i];
  }
  // The height covers the plot and a margin above and below it; legend, note and caption are not
  // part of it, unlike in the SVG.
  std::string out = "{\"width\":" + FixedText(kWorldPlotWidth + 2 * kWorldPlotLeft, 0) +
                    ",\"height\":" + FixedText(plot.height() + 2 * kWorldPlotTop, 1) +
                    ",\"linksDrawn\":" + std::to_string(map.settings.world_links_drawn) +
                    ",\n\"land\":\"" + HexColour(kLand) + "\",\n\"ocean\":\"" + HexColour(kOcean) +
                    "\",\n\"sphere\":\"" + SpherePath(plot) + "\",\n\"outlines\":[";
  bool first = true;
  for (size_t c = 0; c < world::WorldCountries().size(); ++c) {
    const world::WorldCountry& country = world::WorldCountries()[c];
    if (country.rings.empty()) continue;
    const Rgb fill =
        shade_documents[c] < 0 ? kLand : classes.Colour(classes.Of(shade_documents[c]));
    out += first ? "\n" : ",\n";
    out += "[\"" + HexColour(fill) + "\",\"" + CountryPath(plot, country) + "\"]";
    first = false;
  }
  out += "],\n\"classes\":[";
  // Swatch colour and label per class, from the fewest documents up; the list is empty when no
  // vertex is on the map.
  for (size_t k = 0; k < classes.low.size(); ++k) {
    out += (k > 0 ? "," : "") + std::string("[\"") + HexColour(classes.Colour(k)) + "\"," +
           draw::JsonString(classes.Label(k)) + "]";
  }
  out += "],\n\"x\":[";
  // The four arrays from here on have one entry per vertex in map order, with null for a vertex
  // off the map, so an index means the same vertex in each of them.
  for (size_t i = 0; i < map.vertices.size(); ++i) {
    out += i > 0 ? "," : "";
    out +=
        placed.country[i] == nullptr ? "null" : FixedText(plot.Of(placed.country[i]->centre).x, 2);
  }
  out += "],\n\"y\":[";
  for (size_t i = 0; i < map.vertices.size(); ++i) {
    out += i > 0 ? "," : "";
    out +=
        placed.country[i] == nullptr ? "null" : FixedText(plot.Of(placed.country[i]->centre).y, 2);
  }
  out += "],\n\"lon\":[";
  for (size_t i = 0; i < map.vertices.size(); ++i) {
    out += i > 0 ? "," : "";
    out += placed.country[i] == nullptr ? "null" : ShortestText(placed.country[i]->centre.lon);
  }
  out += "],\n\"lat\":[";
  for (size_t i = 0; i < map.vertices.size(); ++i) {
    out += i > 0 ? "," : "";
    out += placed.country[i] == nullptr ? "null" : ShortestText(placed.country[i]->centre.lat);
  }
  // These values let a reader repeat Plot::Of for points of its own: x = centreX + X * scale and y
  // = top + (topY - Y) * scale, where X and Y are Equal Earth on the unit sphere.
  out += "],\n\"projection\":{\"scale\":" + ShortestText(WorldScale()) +
         ",\"centreX\":" + ShortestText(kWorldPlotLeft + kWorldPlotWidth / 2) +
         ",\"top\":" + ShortestText(kWorldPlotTop) +
         ",\"topY\":" + ShortestText(world::EqualEarth({0, kWorldNorth}).y) + "}";
  out += ",\n\"note\":" + draw::JsonString(MissingNote(map, placed)) + "}";
  return out;
}

}  // namespace wosnet
