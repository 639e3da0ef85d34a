// The world map's geometry: the Equal Earth projection (Savric, Patterson and
// Jenny 2018) with trigonometry of our own, the countries' outlines and
// centres (Natural Earth via world-atlas, embedded), and great-circle arcs.
#pragma once

#include <string_view>
#include <vector>

namespace wosnet::world {

// Sine, cosine and arcsine by polynomials of our own (no C library), within a
// few units in the last place, the same bits on every platform.
double Sine(double radians);    // any argument; accurate for |x| up to a few pi
double Cosine(double radians);  // likewise
double ArcSine(double value);   // for |value| <= 1, in [-pi/2, pi/2]
// The angle of (x, y) from the x axis, in (-pi, pi]; 0 for (0, 0).
double ArcTangent2(double y, double x);

inline constexpr double kPi = 3.14159265358979323846;

// A place on the earth, in degrees.
struct GeoPoint {
  double lon = 0;
  double lat = 0;
};

// A point of the projection's plane: x east, y north, on a sphere of radius 1
// (x within about +-2.7064, y within +-1.3173).
struct PlanePoint {
  double x = 0;
  double y = 0;
};

// Equal Earth of `point`, its longitude taken in [-180, 180].
PlanePoint EqualEarth(GeoPoint point);

// The projection's bounds on the unit sphere: |x| at the equator at 180
// degrees, |y| at the poles.
double EqualEarthMaxX();
double EqualEarthMaxY();

// A country of the outlines: its ISO 3166-1 numeric code, its centre and its
// rings (none for a country too small for 1:110m), in degrees.
struct WorldCountry {
  int numeric = 0;
  GeoPoint centre;
  std::vector<std::vector<GeoPoint>> rings;
};

// Every country of the outlines, in order of numeric code (parsed once from
// the embedded data file).
const std::vector<WorldCountry>& WorldCountries();

// The country of that numeric code, or nullptr.
const WorldCountry* FindWorldCountry(int numeric);

// The data file's first line: where the outlines come from and their licence.
std::string_view OutlinesOrigin();

// The great-circle arc from `a` to `b` as `segments` + 1 points, evenly
// spaced along it (halved on the sphere, so only sqrt is needed); each
// point's longitude in [-180, 180]. `segments` is rounded up to a power of
// two. Antipodes give the arc over the pole nearer to `a`.
std::vector<GeoPoint> GreatCircle(GeoPoint a, GeoPoint b, int segments);

// The arc's pieces after cutting it where it crosses the antimeridian: each
// piece keeps to one side, ending and beginning at +-180 degrees.
std::vector<std::vector<GeoPoint>> CutAtAntimeridian(const std::vector<GeoPoint>& arc);

}  // namespace wosnet::world
