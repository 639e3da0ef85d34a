// The world map's geometry and worldmap.svg: our trigonometry against the C
// library's, the embedded outlines, great-circle arcs and their cut at the
// antimeridian, the whole file of a small country map against its expected
// bytes, and what the figure shows of units that name no country. The
// projection itself is checked against Python's math by projection_check.py,
// which reads the points the last test writes.
#include "map/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "map/golden_file.h"
#include "map/text.h"
#include "map/worldmap.h"

namespace wosnet {
namespace {

using world::GeoPoint;

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string Group(const std::string& svg, const std::string& name) {
  const size_t start = svg.find("<g id=\"" + name + "\"");
  if (start == std::string::npos) return "";
  return svg.substr(start, svg.find("</g>", start) - start);
}

TEST(WorldTrigonometry, AgreesWithTheCLibrary) {
  double worst_sine = 0, worst_cosine = 0, worst_arcsine = 0, worst_atan = 0;
  for (int k = -4000; k <= 4000; ++k) {
    const double x = k * 0.00237;  // about -9.5 to 9.5 radians
    worst_sine = std::max(worst_sine, std::fabs(world::Sine(x) - std::sin(x)));
    worst_cosine = std::max(worst_cosine, std::fabs(world::Cosine(x) - std::cos(x)));
    const double v = k / 4000.0;
    worst_arcsine = std::max(worst_arcsine, std::fabs(world::ArcSine(v) - std::asin(v)));
    const double angle = k * (world::kPi / 4000);
    const double y = std::sin(angle) * 3, x2 = std::cos(angle) * 3;
    worst_atan = std::max(worst_atan, std::fabs(world::ArcTangent2(y, x2) - std::atan2(y, x2)));
  }
  EXPECT_LT(worst_sine, 1e-15);
  EXPECT_LT(worst_cosine, 1e-15);
  EXPECT_LT(worst_arcsine, 1e-15);
  EXPECT_LT(worst_atan, 2e-15);
  EXPECT_EQ(world::ArcSine(1), world::kPi / 2);
  EXPECT_EQ(world::ArcTangent2(0, 0), 0);
  EXPECT_EQ(world::ArcTangent2(0, -1), world::kPi);
}

TEST(WorldOutlines, EveryCountryHasACentreAndTheSmallOnesToo) {
  const auto& countries = world::WorldCountries();
  EXPECT_GE(countries.size(), 230u);
  size_t with_rings = 0;
  for (size_t c = 0; c < countries.size(); ++c) {
    const world::WorldCountry& country = countries[c];
    if (c > 0) {
      EXPECT_LT(countries[c - 1].numeric, country.numeric);
    }
    EXPECT_LE(std::fabs(country.centre.lon), 180) << country.numeric;
    EXPECT_LE(std::fabs(country.centre.lat), 90) << country.numeric;
    with_rings += !country.rings.empty();
    for (const auto& ring : country.rings) {
      ASSERT_GE(ring.size(), 3u) << country.numeric;
      double west = 180, east = -180;
      for (const GeoPoint& p : ring) west = std::min(west, p.lon), east = std::max(east, p.lon);
      EXPECT_GE(west, -180) << country.numeric;
      EXPECT_LE(east, 180) << country.numeric;
      // Rings that world-atlas joins across the antimeridian come cut.
      EXPECT_LE(east - west, 180) << country.numeric;
    }
  }
  EXPECT_GE(with_rings, 170u);
  // Singapore, Malta, Bahrain, Hong Kong: too small for 1:110m, centred.
  for (int small : {702, 470, 48, 344, 446}) {
    const world::WorldCountry* country = world::FindWorldCountry(small);
    ASSERT_NE(country, nullptr) << small;
    EXPECT_TRUE(country->rings.empty()) << small;
  }
  EXPECT_EQ(world::FindWorldCountry(10), nullptr);  // Antarctica left out
  const world::WorldCountry* usa = world::FindWorldCountry(840);
  ASSERT_NE(usa, nullptr);
  EXPECT_NEAR(usa->centre.lon, -99, 3);
  EXPECT_NEAR(usa->centre.lat, 39, 3);
  EXPECT_NE(world::OutlinesOrigin().find("world-atlas 2.0.2"), std::string_view::npos);
  EXPECT_NE(world::OutlinesOrigin().find("public domain"), std::string_view::npos);
}

TEST(GreatCircle, EvenlySpacedOnTheSphereAndCutAtTheAntimeridian) {
  const std::vector<GeoPoint> quarter = world::GreatCircle({0, 0}, {90, 0}, 3);
  ASSERT_EQ(quarter.size(), 5u);  // 3 segments rounded up to 4
  for (size_t k = 0; k < quarter.size(); ++k) {
    EXPECT_NEAR(quarter[k].lon, 22.5 * static_cast<double>(k), 1e-12);
    EXPECT_NEAR(quarter[k].lat, 0, 1e-12);
  }
  // From Stockholm to Tokyo: the arc's steps of one length, its middle
  // north of both ends (a great circle bows to the pole).
  const std::vector<GeoPoint> arc = world::GreatCircle({18.1, 59.3}, {139.7, 35.7}, 16);
  ASSERT_EQ(arc.size(), 17u);
  EXPECT_EQ(arc.front().lon, 18.1);
  EXPECT_EQ(arc.back().lat, 35.7);
  auto chord = [](GeoPoint a, GeoPoint b) {
    const double d = world::kPi / 180;
    const double ax = std::cos(a.lat * d) * std::cos(a.lon * d),
                 ay = std::cos(a.lat * d) * std::sin(a.lon * d);
    const double bx = std::cos(b.lat * d) * std::cos(b.lon * d),
                 by = std::cos(b.lat * d) * std::sin(b.lon * d);
    const double az = std::sin(a.lat * d), bz = std::sin(b.lat * d);
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by) + (az - bz) * (az - bz));
  };
  for (size_t k = 1; k < arc.size(); ++k)
    EXPECT_NEAR(chord(arc[k - 1], arc[k]), chord(arc[0], arc[1]), 1e-9) << k;
  EXPECT_GT(arc[8].lat, 59.3);
  EXPECT_TRUE(world::CutAtAntimeridian(arc).size() == 1);

  // Across the Pacific, from Japan to the United States: two pieces that meet
  // at the same latitude on the two edges.
  const auto pieces =
      world::CutAtAntimeridian(world::GreatCircle({139.7, 35.7}, {-122.4, 37.8}, 32));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].back().lon, 180);
  EXPECT_EQ(pieces[1].front().lon, -180);
  EXPECT_EQ(pieces[0].back().lat, pieces[1].front().lat);
  EXPECT_GT(pieces[0].back().lat, 40);
  for (const GeoPoint& p : pieces[0]) EXPECT_GT(p.lon, 0);
  for (const GeoPoint& p : pieces[1]) EXPECT_LT(p.lon, 0);
  // Antipodes still give an arc of points on the sphere.
  for (const GeoPoint& p : world::GreatCircle({0, 10}, {180, -10}, 8)) {
    EXPECT_TRUE(std::isfinite(p.lon) && std::isfinite(p.lat));
  }
}

// Four countries, one unit that names none and a former state; links of
// every kind, among them one to each unit off the map.
Map SmallCountryMap() {
  Map map;
  map.settings.level = 'C';
  map.settings.equation = 3;
  map.settings.inputs = {"kthwos-1.txt"};
  map.settings.world_links_drawn = 4;
  map.network_vertices = 6;
  map.network_links = 7;
  map.quality = 0.3;
  auto vertex = [](const char* label, int64_t documents, uint32_t cluster) {
    MapVertex v;
    v.label = label;
    v.documents = documents;
    v.cluster = cluster;
    v.strength = static_cast<double>(documents);
    return v;
  };
  map.vertices = {vertex("USA", 120, 1), vertex("Peoples R China", 80, 2), vertex("England", 30, 1),
                  vertex("Atlantis <&>", 5, 2)};
  map.links = {{0, 1, 20.5, 25}, {0, 2, 8, 9}, {0, 3, 30, 31}, {1, 2, 2.25, 3}, {1, 3, 1, 1}};
  map.clusters = {{1, "USA; England", 2, 140}, {2, "Peoples R China", 2, 82}};
  return map;
}

TEST(WorldMapSvg, SmallMapGivesTheExpectedBytes) {
  testing::ExpectGoldenFile(WorldMapSvg(SmallCountryMap()), "tests/map/small_world.svg");
}

TEST(WorldMapSvg, UnitsOffTheMapAreListedAndTheirLinksLeftOut) {
  Map map = SmallCountryMap();
  std::string svg = WorldMapSvg(map);
  // Three links between countries on the map (those to Atlantis cannot be drawn).
  EXPECT_EQ(Count(Group(svg, "links"), "<path"), 3u);
  EXPECT_EQ(Count(Group(svg, "vertices"), "<circle"), 3u);
  EXPECT_NE(Group(svg, "note").find("Not on the map: 1 unit"), std::string::npos);
  EXPECT_NE(Group(svg, "note").find("Atlantis &lt;&amp;&gt; (5 documents)"), std::string::npos);
  EXPECT_NE(svg.find("the 3 strongest of 5 links, as great-circle arcs"), std::string::npos);
  EXPECT_EQ(svg.find("id=\"background\""), std::string::npos);
  // Fewer arcs asked for: the strongest; white on request.
  map.settings.world_links_drawn = 1;
  map.settings.white_background = true;
  svg = WorldMapSvg(map);
  EXPECT_EQ(Count(Group(svg, "links"), "<path"), 1u);
  EXPECT_NE(svg.find("id=\"background\""), std::string::npos);
  // Every unit on the map: no note.
  map.vertices.pop_back();
  map.links = {{0, 1, 20.5, 25}, {0, 2, 8, 9}, {1, 2, 2.25, 3}};
  svg = WorldMapSvg(map);
  EXPECT_EQ(Group(svg, "note").find("<text"), std::string::npos);
  EXPECT_EQ(svg, WorldMapSvg(map));
}

// The points projection_check.py compares with Python's math: a grid over
// the world and the edges, as "lon lat x y" in the shortest form.
TEST(WorldProjection, WritesThePointsForThePythonCheck) {
  const char* dir = std::getenv("WOSNET_WORLD_DIR");
  if (dir == nullptr) GTEST_SKIP() << "WOSNET_WORLD_DIR not set";
  std::filesystem::create_directories(dir);
  std::ofstream file(std::filesystem::path(dir) / "projection.txt", std::ios::binary);
  file << "scale " << ShortestText(WorldScale()) << "\n";
  for (int lat = -900; lat <= 900; lat += 25) {
    for (int lon = -1800; lon <= 1800; lon += 45) {
      const GeoPoint point{lon / 10.0, lat / 10.0};
      const world::PlanePoint p = world::EqualEarth(point);
      file << ShortestText(point.lon) << " " << ShortestText(point.lat) << " " << ShortestText(p.x)
           << " " << ShortestText(p.y) << "\n";
    }
  }
  ASSERT_TRUE(file.good());
}

// Units that name one country ("Spain" and "España" in SciELO's exports) are
// one circle at its centre, with their documents and links added.
TEST(WorldMapSvg, UnitsOfOneCountryAreOneCircle) {
  Map map = SmallCountryMap();
  auto vertex = [](const char* label, int64_t documents) {
    MapVertex v;
    v.label = label;
    v.documents = documents;
    v.cluster = 1;
    v.strength = static_cast<double>(documents);
    return v;
  };
  map.vertices = {vertex("Spain", 10), vertex("USA", 12),
                  vertex("Espa\xC3\xB1"
                         "a",
                         5)};
  map.links = {{0, 1, 2, 2}, {1, 2, 1, 1}, {0, 2, 0.5, 1}};
  map.clusters = {{1, "USA; Spain", 3, 27}};
  const std::string svg = WorldMapSvg(map);
  EXPECT_EQ(Count(Group(svg, "vertices"), "<circle"), 2u);
  // One arc, Spain to the USA, of strength 3: the strongest, drawn widest.
  EXPECT_EQ(Count(Group(svg, "links"), "<path"), 1u);
  EXPECT_NE(Group(svg, "links").find("stroke-width=\"3.000\""), std::string::npos);
  EXPECT_NE(Group(svg, "labels").find(">Spain<"), std::string::npos);
  EXPECT_EQ(Group(svg, "labels").find("Espa"), std::string::npos);
  EXPECT_NE(svg.find("Units that name one country are drawn as one circle, their documents and "
                     "links added (1 country)."),
            std::string::npos);
  // Spain's 15 documents against the USA's 12: Spain's circle is the largest.
  EXPECT_NE(svg.find(">15</text>"), std::string::npos);
}

}  // namespace
}  // namespace wosnet
