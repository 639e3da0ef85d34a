#include "map/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "map/caption.h"
#include "map/draw_text.h"
#include "map/frame.h"
#include "map/palette.h"
#include "map/text.h"

namespace wosnet {
namespace {

constexpr size_t kLabelCharacters = 30;
constexpr double kLegendLeft = kSvgPlotLeft + kSvgPlotSize + 16;
constexpr double kLegendWidth = kSvgWidth - kLegendLeft - 8;
constexpr double kCaptionFontSize = 8;
constexpr double kCaptionLineHeight = 10;
constexpr double kLegendFontSize = 8;
constexpr double kLegendRowHeight = 12;
constexpr double kLegendLineHeight = 9.5;
// A label's box around its centre line, in em: room for accents above
// capitals and for descenders, for the baseline placed at +0.35 em.
constexpr double kLabelAbove = 0.60;
constexpr double kLabelBelow = 0.62;
constexpr double kLabelBaseline = 0.35;

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Overlaps(const Box& other) const {
    return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
  }
};

// The labels placed so far, in a grid of square cells over the plot, so
// that a new label is tested against its neighbours only.
class BoxGrid {
 public:
  static constexpr double kCell = 20;
  static constexpr int kCells = static_cast<int>(kSvgPlotSize / kCell) + 1;

  bool Collides(const Box& box) const {
    bool collides = false;
    ForCells(box, [&](int cell) {
      for (uint32_t index : cells_[static_cast<size_t>(cell)]) {
        if (boxes_[index].Overlaps(box)) collides = true;
      }
    });
    return collides;
  }
  void Add(const Box& box) {
    const auto index = static_cast<uint32_t>(boxes_.size());
    boxes_.push_back(box);
    ForCells(box, [&](int cell) { cells_[static_cast<size_t>(cell)].push_back(index); });
  }

 private:
  static int CellOf(double coordinate, double origin) {
    const int cell = static_cast<int>((coordinate - origin) / kCell);
    return std::clamp(cell, 0, kCells - 1);
  }
  template <typename Visit>
  void ForCells(const Box& box, Visit visit) const {
    const int cx0 = CellOf(box.x0, kSvgPlotLeft), cx1 = CellOf(box.x1, kSvgPlotLeft);
    const int cy0 = CellOf(box.y0, kSvgPlotTop), cy1 = CellOf(box.y1, kSvgPlotTop);
    for (int cy = cy0; cy <= cy1; ++cy) {
      for (int cx = cx0; cx <= cx1; ++cx) visit(cy * kCells + cx);
    }
  }

  std::vector<Box> boxes_;
  std::vector<std::vector<uint32_t>> cells_ = std::vector<std::vector<uint32_t>>(kCells * kCells);
};

// Where each vertex is drawn, its radius and its label's font size, and
// the plot's height (its width is kSvgPlotSize; the layout's x axis is its
// longest, and a flat map gets a lower plot).
struct Placement {
  std::vector<double> x, y, radius, font_size;
  std::vector<uint8_t> at_edge;
  size_t edge_count = 0;
  double plot_height = kSvgPlotSize;
};

Placement Place(const Map& map) {
  const size_t n = map.vertices.size();
  Placement placement;
  placement.x.resize(n);
  placement.y.resize(n);
  placement.radius.resize(n);
  placement.font_size.resize(n);
  if (n == 0) return placement;
  double documents = 0;
  for (const MapVertex& vertex : map.vertices) documents += static_cast<double>(vertex.documents);
  const double mean = std::max(documents / static_cast<double>(n), 1.0);
  // The radius of a vertex of mean documents: smaller when many share the plot.
  const double base =
      std::clamp(0.42 * std::sqrt(kSvgPlotSize * kSvgPlotSize / static_cast<double>(n)), 1.5, 8.0);
  double largest = 0;
  for (size_t i = 0; i < n; ++i) {
    const double relative = std::sqrt(static_cast<double>(map.vertices[i].documents) / mean);
    placement.radius[i] = std::clamp(base * relative, std::max(1.2, 0.45 * base), 4 * base);
    placement.font_size[i] = std::clamp(6.5 + 1.6 * relative, 6.5, 13.0);
    largest = std::max(largest, placement.radius[i]);
  }
  MapFrame frame = FrameOf(map);
  placement.at_edge = std::move(frame.at_edge);
  placement.edge_count = frame.edge_count;
  const double pad = 2 * (largest + 2);
  const double room = kSvgPlotSize - pad;
  const double span_x = frame.max_x - frame.min_x, span_y = frame.max_y - frame.min_y;
  const double span = std::max(span_x, span_y);
  const double scale = span > 0 ? room / span : 0;
  placement.plot_height = std::clamp(span_y * scale + pad, 0.6 * kSvgPlotSize, kSvgPlotSize);
  const double centre_x = (frame.min_x + frame.max_x) / 2;
  const double centre_y = (frame.min_y + frame.max_y) / 2;
  for (size_t i = 0; i < n; ++i) {
    placement.x[i] = kSvgPlotLeft + kSvgPlotSize / 2 + (frame.x[i] - centre_x) * scale;
    // The map's y axis points up, the picture's down.
    placement.y[i] = kSvgPlotTop + placement.plot_height / 2 - (frame.y[i] - centre_y) * scale;
  }
  return placement;
}

// The `count` strongest links, the weakest of them first (so that the
// strong ones lie on top); ties by (from, to).
std::vector<uint32_t> StrongestLinks(const Map& map, size_t count) {
  std::vector<uint32_t> order(map.links.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  auto stronger = [&](uint32_t a, uint32_t b) {
    if (map.links[a].strength != map.links[b].strength) {
      return map.links[a].strength > map.links[b].strength;
    }
    return a < b;  // links are in (from, to) order
  };
  count = std::min(count, order.size());
  if (count < order.size()) {
    std::nth_element(order.begin(), order.begin() + static_cast<ptrdiff_t>(count), order.end(),
                     stronger);
    order.resize(count);
  }
  std::sort(order.begin(), order.end(), stronger);
  std::reverse(order.begin(), order.end());
  return order;
}

Rgb YearColour(const MapVertex& vertex, const draw::YearRange& range) {
  if (!vertex.has_year) return kNoScoreColour;
  if (range.high <= range.low) return Viridis(0.5);
  return Viridis((vertex.year - range.low) / (range.high - range.low));
}

void AppendText(std::string& out, double x, double y, double font_size, std::string_view text,
                std::string_view extra = {}) {
  out += "<text x=\"" + FixedText(x, 2) + "\" y=\"" + FixedText(y, 2) + "\" font-size=\"" +
         FixedText(font_size, 2) + "\"";
  out += extra;
  out += ">" + XmlEscaped(text) + "</text>\n";
}

// A legend row of at most two lines; the y of the next row.
double AppendLegendRow(std::string& out, double left, double y, const std::string& text) {
  std::vector<std::string> lines =
      draw::Wrapped(text, kLegendFontSize, kLegendLeft + kLegendWidth - left);
  if (lines.size() > 2) {
    std::string rest = lines[1];
    for (size_t i = 2; i < lines.size(); ++i) rest += " " + lines[i];
    lines.resize(2);
    lines[1] = draw::Fitted(rest, kLegendFontSize, kLegendLeft + kLegendWidth - left);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    AppendText(out, left + (i > 0 ? 6 : 0), y + kLegendLineHeight * static_cast<double>(i),
               kLegendFontSize, lines[i]);
  }
  return y + kLegendRowHeight + kLegendLineHeight * static_cast<double>(lines.size() - 1);
}

// The legend beside the plot; the y below its last row.
double AppendLegend(std::string& out, const Map& map, const draw::YearRange& years,
                    size_t at_edge) {
  double y = kSvgPlotTop + 12;
  out += "<g id=\"legend\" fill=\"#1a1a1a\">\n";
  if (map.settings.colour_by_year) {
    AppendText(out, kLegendLeft, y, 9, "Average publication year", " font-weight=\"bold\"");
    y += 8;
    out += "<defs><linearGradient id=\"viridis\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">\n";
    for (size_t i = 0; i < kViridis.size(); ++i) {
      out += "<stop offset=\"" + FixedText(static_cast<double>(i) / 16.0, 4) + "\" stop-color=\"" +
             HexColour(kViridis[i]) + "\"/>\n";
    }
    out += "</linearGradient></defs>\n";
    const double bar_width = kLegendWidth - 24;
    out += "<rect x=\"" + FixedText(kLegendLeft, 2) + "\" y=\"" + FixedText(y, 2) + "\" width=\"" +
           FixedText(bar_width, 2) + "\" height=\"10\" fill=\"url(#viridis)\"/>\n";
    y += 20;
    if (years.any) {
      AppendText(out, kLegendLeft, y, kLegendFontSize, FixedText(years.low, 1));
      AppendText(out, kLegendLeft + bar_width, y, kLegendFontSize, FixedText(years.high, 1),
                 " text-anchor=\"end\"");
    }
    y += 11;
    AppendText(out, kLegendLeft, y, 7, "clipped at the 10th and 90th percentiles");
    y += 10;
    out += "<circle cx=\"" + FixedText(kLegendLeft + 4, 2) + "\" cy=\"" + FixedText(y - 2.5, 2) +
           "\" r=\"3.5\" fill=\"" + HexColour(kNoScoreColour) + "\"/>\n";
    AppendText(out, kLegendLeft + 12, y, 7, "no year");
    y += 20;
  }
  AppendText(out, kLegendLeft, y, 9, "Clusters", " font-weight=\"bold\"");
  y += kLegendRowHeight + 2;
  const size_t named = std::min(map.clusters.size(), kClusterPalette.size());
  for (size_t i = 0; i < named; ++i) {
    const MapCluster& cluster = map.clusters[i];
    const double text_left = kLegendLeft + (map.settings.colour_by_year ? 0 : 12);
    if (!map.settings.colour_by_year) {
      out += "<circle cx=\"" + FixedText(kLegendLeft + 4, 2) + "\" cy=\"" + FixedText(y - 2.8, 2) +
             "\" r=\"4\" fill=\"" + HexColour(ClusterColour(cluster.number)) + "\"/>\n";
    }
    y = AppendLegendRow(out, text_left, y,
                        std::to_string(cluster.number) + " " + cluster.label + " (" +
                            draw::Grouped(cluster.vertices) + ")");
  }
  if (map.clusters.size() > named) {
    int64_t vertices = 0;
    for (size_t i = named; i < map.clusters.size(); ++i) vertices += map.clusters[i].vertices;
    if (!map.settings.colour_by_year) {
      out += "<circle cx=\"" + FixedText(kLegendLeft + 4, 2) + "\" cy=\"" + FixedText(y - 2.8, 2) +
             "\" r=\"4\" fill=\"" + HexColour(kOtherClusterColour) + "\"/>\n";
    }
    const double text_left = kLegendLeft + (map.settings.colour_by_year ? 0 : 12);
    y = AppendLegendRow(
        out, text_left, y,
        draw::Grouped(static_cast<int64_t>(map.clusters.size() - named)) +
            (map.clusters.size() - named == 1 ? " more cluster (" : " more clusters (") +
            draw::Grouped(vertices) + ")");
  }
  if (at_edge > 0) {
    y += 6;
    out += "<circle cx=\"" + FixedText(kLegendLeft + 4, 2) + "\" cy=\"" + FixedText(y - 2.8, 2) +
           "\" r=\"4\" fill=\"none\" stroke=\"#1a1a1a\" stroke-width=\"1\" "
           "stroke-dasharray=\"1.5 1\"/>\n";
    y = AppendLegendRow(out, kLegendLeft + 12, y,
                        "far from the rest, drawn in a band along the edge in its direction");
  }
  out += "</g>\n";
  return y;
}

}  // namespace

std::string SvgFile(const Map& map) {
  const Placement placement = Place(map);
  const std::vector<uint32_t> largest_first = draw::LargestFirst(map);
  const std::vector<uint32_t> links = StrongestLinks(map, map.settings.links_drawn);
  const draw::YearRange years = draw::YearPercentiles(map);
  const bool by_year = map.settings.colour_by_year;
  std::vector<Rgb> colour(map.vertices.size());
  for (size_t i = 0; i < map.vertices.size(); ++i) {
    colour[i] =
        by_year ? YearColour(map.vertices[i], years) : ClusterColour(map.vertices[i].cluster);
  }

  // The legend and the caption first: with the plot they give the height.
  std::string legend;
  const double legend_bottom = AppendLegend(legend, map, years, placement.edge_count);
  const std::vector<std::string> sentences =
      draw::DrawingCaption(map, links.size(), placement.edge_count);
  std::vector<std::string> caption;
  for (const std::string& sentence : sentences) {
    for (std::string& line :
         draw::Wrapped(sentence, kCaptionFontSize, kSvgWidth - 2 * kSvgPlotLeft))
      caption.push_back(std::move(line));
  }
  const double caption_top =
      std::max(kSvgPlotTop + placement.plot_height, legend_bottom) + 12 + kCaptionFontSize;
  const double height =
      std::ceil(caption_top + kCaptionLineHeight * static_cast<double>(caption.size()));

  std::string out;
  out.reserve(256 * map.vertices.size() + 128 * links.size() + 8192);
  out += draw::SvgOpening(map.settings, kSvgWidth, height, sentences);

  // Links under the circles: width and opacity by strength.
  double strongest = 0;
  for (uint32_t link : links) strongest = std::max(strongest, map.links[link].strength);
  out += "<g id=\"links\" stroke-linecap=\"round\">\n";
  for (uint32_t index : links) {
    const NetworkLink& link = map.links[index];
    // The square root, so that the many weak links still show.
    const double t = strongest > 0 ? std::sqrt(link.strength / strongest) : 1;
    const uint32_t cluster = map.vertices[link.from].cluster;
    const bool same = !by_year && cluster == map.vertices[link.to].cluster;
    const Rgb stroke = same ? ClusterColour(cluster) : Rgb{160, 160, 160};
    out += "<line x1=\"" + FixedText(placement.x[link.from], 2) + "\" y1=\"" +
           FixedText(placement.y[link.from], 2) + "\" x2=\"" + FixedText(placement.x[link.to], 2) +
           "\" y2=\"" + FixedText(placement.y[link.to], 2) + "\" stroke=\"" + HexColour(stroke) +
           "\" stroke-width=\"" + FixedText(0.3 + 2.0 * t, 3) + "\" stroke-opacity=\"" +
           FixedText(0.25 + 0.45 * t, 3) + "\"/>\n";
  }
  out += "</g>\n";

  // Circles, the largest first, so that small ones stay visible on top.
  out += "<g id=\"vertices\" stroke=\"#ffffff\" stroke-width=\"0.4\">\n";
  for (uint32_t i : largest_first) {
    out += "<circle cx=\"" + FixedText(placement.x[i], 2) + "\" cy=\"" +
           FixedText(placement.y[i], 2) + "\" r=\"" + FixedText(placement.radius[i], 2) +
           "\" fill=\"" + HexColour(colour[i]) + "\"/>\n";
  }
  out += "</g>\n";
  // The vertices drawn at the edge, ringed.
  if (placement.edge_count > 0) {
    out +=
        "<g id=\"edge\" fill=\"none\" stroke=\"#1a1a1a\" stroke-width=\"1\" "
        "stroke-dasharray=\"1.5 1\">\n";
    for (uint32_t i : largest_first) {
      if (!placement.at_edge[i]) continue;
      out += "<circle cx=\"" + FixedText(placement.x[i], 2) + "\" cy=\"" +
             FixedText(placement.y[i], 2) + "\" r=\"" + FixedText(placement.radius[i] + 2, 2) +
             "\"/>\n";
    }
    out += "</g>\n";
  }

  // Labels, the largest vertices first, each only where it meets no label
  // placed before it; kept inside the plot. Drawn twice: a white halo, then
  // the text.
  BoxGrid placed;
  out += "<defs>\n<g id=\"labels\" text-anchor=\"middle\">\n";
  for (uint32_t i : largest_first) {
    const std::string text = draw::Shortened(map.vertices[i].label, kLabelCharacters);
    if (text.empty()) continue;
    const double size = placement.font_size[i];
    const double width = draw::TextWidth(text, size);
    if (width > kSvgPlotSize) continue;
    const double left =
        std::clamp(placement.x[i] - width / 2, kSvgPlotLeft, kSvgPlotLeft + kSvgPlotSize - width);
    const double centre_y = std::clamp(placement.y[i], kSvgPlotTop + kLabelAbove * size,
                                       kSvgPlotTop + placement.plot_height - kLabelBelow * size);
    const Box box{left, centre_y - kLabelAbove * size, left + width, centre_y + kLabelBelow * size};
    if (placed.Collides(box)) continue;
    placed.Add(box);
    AppendText(out, left + width / 2, centre_y + kLabelBaseline * size, size, text);
  }
  out += "</g>\n</defs>\n";
  out +=
      "<use xlink:href=\"#labels\" fill=\"#ffffff\" stroke=\"#ffffff\" stroke-width=\"1.6\" "
      "stroke-linejoin=\"round\" opacity=\"0.8\"/>\n";
  out += "<use xlink:href=\"#labels\" fill=\"#1a1a1a\"/>\n";

  out += legend;

  out += "<g id=\"caption\" fill=\"#1a1a1a\">\n";
  for (size_t i = 0; i < caption.size(); ++i) {
    AppendText(out, kSvgPlotLeft, caption_top + kCaptionLineHeight * static_cast<double>(i),
               kCaptionFontSize, caption[i]);
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace wosnet
