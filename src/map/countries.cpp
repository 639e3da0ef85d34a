#include "map/countries.h"

#include <array>
#include <string>

#include "network/case_fold.h"

namespace wosnet {
namespace {

struct Entry {
  std::string_view unit;
  Country country;
};

// Units in lower case, as FoldCase gives them.
constexpr std::array<Entry, 3> kCountries{{
    {"england", {"GB", "GBR", 826, "United Kingdom"}},
    {"peoples r china", {"CN", "CHN", 156, "China"}},
    {"usa", {"US", "USA", 840, "United States"}},
}};

}  // namespace

const Country* FindCountry(std::string_view unit) {
  const std::string key = FoldCase(unit);
  for (const Entry& entry : kCountries) {
    if (entry.unit == key) return &entry.country;
  }
  return nullptr;
}

bool IsHistoricalState(std::string_view /*unit*/) { return false; }

}  // namespace wosnet
