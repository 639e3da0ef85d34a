// map.svg: the whole file of a small hand-made map against its expected
// bytes, and a table of properties of bigger made-up maps (links drawn,
// background, colour by year, clusters beyond the palette, escaping).
#include "map/svg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "map/golden_file.h"
#include "map/synthetic_map.h"

namespace wosnet {
namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The text between `<g id="name"` and its `</g>` (groups hold no groups).
std::string Group(const std::string& svg, const std::string& name) {
  const size_t start = svg.find("<g id=\"" + name + "\"");
  if (start == std::string::npos) return "";
  return svg.substr(start, svg.find("</g>", start) - start);
}

// Three authors of two clusters: one large, two small that collide with
// each other's labels, one label with a letter beyond ASCII, one that needs
// escaping.
Map SmallMap() {
  Map map;
  map.settings.level = 'A';
  map.settings.equation = 1;
  map.settings.inputs = {"kthwos-1.txt"};
  map.settings.min_documents = 2;
  map.settings.max_vertices = 500;
  map.network_vertices = 10;
  map.network_links = 12;
  map.quality = 0.25;
  auto vertex = [](const char* label, int64_t documents, double x, double y, uint32_t cluster) {
    MapVertex v;
    v.label = label;
    v.documents = documents;
    v.x = x;
    v.y = y;
    v.cluster = cluster;
    v.has_year = true;
    v.year = 2000 + static_cast<double>(documents);
    return v;
  };
  map.vertices = {vertex("SMITH J", 8, -1, 0, 1), vertex("G\xC3\xB6RAN <A&B>", 2, 1, 0.01, 2),
                  vertex("BROWN K", 2, 1, 0, 2)};
  map.links = {{0, 1, 0.5, 1}, {0, 2, 1.5, 3}, {1, 2, 0.25, 1}};
  map.clusters = {{1, "SMITH J", 1, 8}, {2, "G\xC3\xB6RAN <A&B>", 2, 4}};
  return map;
}

TEST(SvgFile, SmallMapGivesTheExpectedBytes) {
  testing::ExpectGoldenFile(SvgFile(SmallMap()), "tests/map/small_map.svg");
}

struct Case {
  const char* name;
  size_t vertices;
  uint32_t clusters;
  size_t links_drawn;
  bool white;
  bool by_year;
};

TEST(SvgFile, Properties) {
  static const Case kCases[] = {
      {"no links drawn", 50, 3, 0, false, false},
      {"one link", 50, 3, 1, false, false},
      {"default 1000 of more", 600, 5, 1000, true, false},
      {"more asked than there are", 20, 2, 1000, false, true},
      {"clusters beyond the palette", 300, 25, 1000, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Map map = testing::SyntheticMap(c.vertices, c.clusters, 3, {"UnivOxford", "A & <B>"});
    map.settings.links_drawn = c.links_drawn;
    map.settings.white_background = c.white;
    map.settings.colour_by_year = c.by_year;
    const std::string svg = SvgFile(map);
    EXPECT_EQ(svg, SvgFile(map));
    EXPECT_EQ(Count(Group(svg, "links"), "<line "), std::min(c.links_drawn, map.links.size()));
    EXPECT_EQ(Count(Group(svg, "vertices"), "<circle "), c.vertices);
    EXPECT_EQ(Count(svg, "id=\"background\""), c.white ? 1u : 0u);
    EXPECT_EQ(Count(svg, "<stop "), c.by_year ? 17u : 0u);
    EXPECT_EQ(Count(svg, "more clusters"), c.clusters > 18 ? 1u : 0u);
    EXPECT_EQ(Count(svg, "\"-0.00\""), 0u);
    EXPECT_EQ(Count(svg, "A &amp; &lt;B&gt;"), 2u);  // its label and its cluster's
    EXPECT_EQ(Count(Group(svg, "labels"), "<text "), Count(svg, "<text ") -
                                                         Count(Group(svg, "legend"), "<text ") -
                                                         Count(Group(svg, "caption"), "<text "));
    EXPECT_GT(Count(Group(svg, "labels"), "<text "), 1u);
  }
}

}  // namespace
}  // namespace wosnet
