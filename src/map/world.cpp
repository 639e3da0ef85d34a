// The world map's geometry.
#include "map/world.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "map/world/countries_110m_txt.h"

namespace wosnet::world {
namespace {

constexpr double kHalfPi = kPi / 2;
// 2 pi as the sum of two doubles, so that the reduction loses no bits.
constexpr double kTwoPiHigh = 6.28318530717958623200;
constexpr double kTwoPiLow = 2.44929359829470635445e-16;
constexpr double kDegree = kPi / 180;
constexpr double kSqrt3 = 1.73205080756887729353;

// Equal Earth's polynomial coefficients.
constexpr double kA1 = 1.340264, kA2 = -0.081106, kA3 = 0.000893, kA4 = 0.003796;

// x reduced to [-pi, pi].
double Reduced(double x) {
  // A value already in range comes back bit for bit, both ends included.
  if (x >= -kPi && x <= kPi) return x;
  // Adding a half before the floor picks the nearest whole number of turns: for x = 7, 7 / 6.283 +
  // 0.5 = 1.61 gives one turn and a result of about 0.717.
  const double turns = std::floor(x / kTwoPiHigh + 0.5);
  return (x - turns * kTwoPiHigh) - turns * kTwoPiLow;
}

// sin x and cos x for |x| <= pi/2 by their Taylor polynomials (to x^27 and
// x^26: the first term left out is below 1e-18 there), in Horner's form.
double SinSeries(double x) {
  const double x2 = x * x;
  double sum = 0;
  // From the highest power down, each pass multiplies by the ratio of the x^n term to the one
  // before it, so no factorial is formed and the small terms are added first.
  for (int n = 27; n >= 3; n -= 2) sum = (sum + 1) * (-x2 / (static_cast<double>(n) * (n - 1)));
  return x * (1 + sum);
}
double CosSeries(double x) {
  const double x2 = x * x;
  double sum = 0;
  for (int n = 26; n >= 2; n -= 2) sum = (sum + 1) * (-x2 / (static_cast<double>(n) * (n - 1)));
  return 1 + sum;
}

// The coefficients of arcsin's series, (2n)! / (4^n (n!)^2 (2n + 1)).
constexpr int kArcSineTerms = 30;
// Computed at compile time from a running ratio instead of factorials; the series starts 1, 1/6,
// 3/40.
constexpr std::array<double, kArcSineTerms> kArcSineCoefficients = [] {
  std::array<double, kArcSineTerms> c{};
  double ratio = 1;  // (2n)! / (4^n (n!)^2)
  for (int n = 0; n < kArcSineTerms; ++n) {
    if (n > 0) ratio *= static_cast<double>(2 * n - 1) / static_cast<double>(2 * n);
    c[static_cast<size_t>(n)] = ratio / static_cast<double>(2 * n + 1);
  }
  return c;
}();

// arcsin v for |v| <= 1/2 by its series (the first term left out is below
// 1e-19 there).
double ArcSineSeries(double v) {
  const double v2 = v * v;
  double sum = 0;
  for (int n = kArcSineTerms - 1; n >= 0; --n)
    sum = sum * v2 + kArcSineCoefficients[static_cast<size_t>(n)];
  return v * sum;
}

struct Vector3 {
  double x = 0, y = 0, z = 0;
};

Vector3 UnitVector(GeoPoint point) {
  const double lat = point.lat * kDegree, lon = point.lon * kDegree;
  const double c = Cosine(lat);
  return {c * Cosine(lon), c * Sine(lon), Sine(lat)};
}

// The vector must not be zero, since its length divides; GreatCircle replaces a sum near zero
// before it calls this.
Vector3 Normalised(Vector3 v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / length, v.y / length, v.z / length};
}

// The latitude comes from z against the distance to the axis, because the arcsine of z alone loses
// digits near the poles. Where x and y are both 0 the longitude comes out as 0.
GeoPoint GeoOf(Vector3 v) {
  return {ArcTangent2(v.y, v.x) / kDegree,
          ArcTangent2(v.z, std::sqrt(v.x * v.x + v.y * v.y)) / kDegree};
}

// Both 180 and -180 stay as they are, so a point on the antimeridian keeps the side of the map it
// was given on.
double Longitude(double lon) {
  while (lon > 180) lon -= 360;
  while (lon < -180) lon += 360;
  return lon;
}

// One country per line: numeric code, centre longitude and latitude in tenths of a degree, then
// the rings. The order of the lines is kept, and FindWorldCountry's search needs it to ascend by
// code.
std::vector<WorldCountry> ParseOutlines() {
  std::vector<WorldCountry> countries;
  std::string_view rest = kWorldOutlines;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line[0] == '#') continue;
    // Whole numbers separated by spaces; '|' starts a ring.
    WorldCountry country;
    std::vector<int> numbers;
    int field = 0;
    // Within a ring each pair is a step from the point before it, the first from (0, 0): "100 200
    // 5 -3" gives (10.0, 20.0) and (10.5, 19.7). The '|' before the first ring finds no numbers
    // yet and adds nothing.
    auto flush_ring = [&]() {
      if (numbers.size() < 2) return;
      std::vector<GeoPoint> ring;
      int x = 0, y = 0;
      for (size_t k = 0; k + 1 < numbers.size(); k += 2) {
        x += numbers[k], y += numbers[k + 1];
        ring.push_back({x / 10.0, y / 10.0});
      }
      country.rings.push_back(std::move(ring));
    };
    const char* p = line.data();
    const char* const stop = line.data() + line.size();
    while (p < stop) {
      if (*p == ' ') {
        ++p;
        continue;
      }
      if (*p == '|') {
        flush_ring();
        numbers.clear();
        ++p;
        continue;
      }
      int value = 0;
      const auto [next, error] = std::from_chars(p, stop, value);
      // A token that is not a number ends the line; what was read before it is kept.
      if (error != std::errc() || next == p) break;
      p = next;
      if (field == 0) {
        country.numeric = value;
      } else if (field == 1) {
        country.centre.lon = value / 10.0;
      } else if (field == 2) {
        country.centre.lat = value / 10.0;
      } else {
        numbers.push_back(value);
      }
      ++field;
    }
    // No '|' follows the last ring, so it is added here.
    flush_ring();
    countries.push_back(std::move(country));
  }
  return countries;
}

}  // namespace

double Sine(double radians) {
  double x = Reduced(radians);
  // sin(pi - x) = sin x folds the outer quarters into the range of the series: 3 becomes about
  // 0.1416.
  if (x > kHalfPi) x = kPi - x;
  if (x < -kHalfPi) x = -kPi - x;
  return SinSeries(x);
}

double Cosine(double radians) {
  const double x = std::fabs(Reduced(radians));
  return x <= kHalfPi ? CosSeries(x) : -CosSeries(kPi - x);
}

double ArcSine(double value) {
  const double v = std::fabs(value);
  // The series converges quickly only for small arguments. Above 1/2 the identity below brings the
  // argument back under 1/2 (v = 1 gives 0, hence pi/2), and fmin stops a value that rounding left
  // just over 1 from putting a negative number under the root.
  if (v <= 0.5) return ArcSineSeries(value);
  // arcsin v = pi/2 - 2 arcsin sqrt((1 - v) / 2); 1 - v is exact here.
  const double angle = kHalfPi - 2 * ArcSineSeries(std::sqrt((1 - std::fmin(v, 1.0)) / 2));
  return value < 0 ? -angle : angle;
}

double ArcTangent2(double y, double x) {
  const double r = std::sqrt(x * x + y * y);
  if (r == 0) return 0;
  // The arcsine is taken of the smaller coordinate, which keeps it away from 1, where its slope
  // grows without bound and would magnify rounding errors.
  if (std::fabs(y) <= std::fabs(x)) {
    const double a = ArcSine(std::fabs(y) / r);
    const double angle = x >= 0 ? a : kPi - a;
    return y < 0 ? -angle : angle;
  }
  const double angle = kHalfPi - ArcSine(x / r);
  return y < 0 ? -angle : angle;
}

PlanePoint EqualEarth(GeoPoint point) {
  const double lambda = Longitude(point.lon) * kDegree;
  // This is the sine of the parametric latitude; it is at most 0.866 in size, so cos_theta stays
  // at 1/2 or more.
  const double s = kSqrt3 / 2 * Sine(point.lat * kDegree);
  const double theta = ArcSine(s);
  const double t2 = theta * theta, t6 = t2 * t2 * t2;
  const double cos_theta = std::sqrt(1 - s * s);
  PlanePoint out;
  // The polynomial in the divisor is the derivative of the one that gives y.
  out.x = 2 * kSqrt3 * lambda * cos_theta /
          (3 * (9 * kA4 * t6 * t2 + 7 * kA3 * t6 + 3 * kA2 * t2 + kA1));
  out.y = theta * (kA4 * t6 * t2 + kA3 * t6 + kA2 * t2 + kA1);
  return out;
}

double EqualEarthMaxX() { return EqualEarth({180, 0}).x; }
double EqualEarthMaxY() { return EqualEarth({0, 90}).y; }

// The vector is built on the first call and not changed afterwards, so pointers into it stay valid
// and can be compared or subtracted to get a country's index.
const std::vector<WorldCountry>& WorldCountries() {
  static const std::vector<WorldCountry> countries = ParseOutlines();
  return countries;
}

// Binary search for the first entry whose code is not below `numeric`, which is then checked for
// equality.
const WorldCountry* FindWorldCountry(int numeric) {
  const std::vector<WorldCountry>& countries = WorldCountries();
  size_t low = 0, high = countries.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (countries[middle].numeric < numeric) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < countries.size() && countries[low].numeric == numeric ? &countries[low] : nullptr;
}

std::string_view OutlinesOrigin() {
  std::string_view origin = kWorldOutlines.substr(0, kWorldOutlines.find('\n'));
  if (origin.starts_with("# ")) origin.remove_prefix(2);
  return origin;
}

std::vector<GeoPoint> GreatCircle(GeoPoint a, GeoPoint b, int segments) {
  // Repeated halving needs a power of two: 5 segments become 8, while 0 or less becomes 1 and
  // leaves just the two ends.
  size_t count = 1;
  while (count < static_cast<size_t>(std::max(segments, 1))) count *= 2;
  std::vector<Vector3> points(count + 1);
  points[0] = UnitVector(a);
  points[count] = UnitVector(b);
  // From coarse to fine, so that both neighbours are set before a midpoint reads them: with 8
  // segments point 4 comes first, then 2 and 6, then the odd ones.
  for (size_t step = count / 2; step >= 1; step /= 2) {
    for (size_t i = step; i < count; i += 2 * step) {
      const Vector3 p = points[i - step], q = points[i + step];
      Vector3 sum{p.x + q.x, p.y + q.y, p.z + q.z};
      if (sum.x * sum.x + sum.y * sum.y + sum.z * sum.z < 1e-20) {
        // Antipodes: through the pole on a's side, perpendicular to a.
        const double pole = p.z >= 0 ? 1 : -1;
        // The part of the pole's direction that is perpendicular to p. When p is itself a pole
        // this vanishes too, and the arc is led through longitude 0 on the equator.
        sum = {-p.z * p.x * pole, -p.z * p.y * pole, (1 - p.z * p.z) * pole};
        if (sum.x * sum.x + sum.y * sum.y + sum.z * sum.z < 1e-20) sum = {1, 0, 0};
      }
      points[i] = Normalised(sum);
    }
  }
  std::vector<GeoPoint> arc(count + 1);
  for (size_t i = 0; i <= count; ++i) arc[i] = GeoOf(points[i]);
  // The ends are taken from the input again, free of rounding; an end at a pole also keeps its own
  // longitude.
  arc[0] = {Longitude(a.lon), a.lat};
  arc[count] = {Longitude(b.lon), b.lat};
  return arc;
}

std::vector<std::vector<GeoPoint>> CutAtAntimeridian(const std::vector<GeoPoint>& arc) {
  std::vector<std::vector<GeoPoint>> pieces(1);
  for (size_t i = 0; i < arc.size(); ++i) {
    if (i > 0 && std::fabs(arc[i].lon - arc[i - 1].lon) > 180) {
      const GeoPoint p = arc[i - 1], q = arc[i];
      // From 170 to -170 degrees the edge is 180 and q_lon is 190, so t = 10 / 20 and the cut lies
      // at the mean of the two latitudes. The next piece starts at -180 at that same latitude.
      const double edge = p.lon > 0 ? 180 : -180;
      const double q_lon = q.lon + 2 * edge;  // q on p's side
      const double t = (edge - p.lon) / (q_lon - p.lon);
      const double lat = p.lat + t * (q.lat - p.lat);
      pieces.back().push_back({edge, lat});
      pieces.push_back({{-edge, lat}});
    }
    pieces.back().push_back(arc[i]);
  }
  return pieces;
}

}  // namespace wosnet::world
