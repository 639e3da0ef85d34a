// Tests of the country table: names that are hard to place (case, renamed
// states, the parts of the United Kingdom, abbreviations, states of the
// past), the table's own consistency, and every country unit of the real
// exports, which must name a country or be expected not to.
#include "map/countries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "derive/derive.h"
#include "import/export_kind.h"
#include "import/import.h"
#include "network/units.h"
#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ScriptedConsole;
using testing::SourcePath;
using testing::TempDir;

TEST(CountriesTest, NamesHardToPlace) {
  struct Case {
    const char* unit;
    const char* iso3;  // nullptr: no country
  };
  const Case cases[] = {
      // Case and blanks.
      {"USA", "USA"},
      {"usa", "USA"},
      {"  USA  ", "USA"},
      {"PEOPLES R CHINA", "CHN"},
      {"Peoples R China", "CHN"},
      {"ESPA\xC3\x91"
       "A",
       "ESP"},  // a capital outside ASCII folds too
      {"T\xC3\x9CRKIYE", "TUR"},
      // Renamed states: old and new name, one country.
      {"Turkey", "TUR"},
      {"Turkiye", "TUR"},
      {"Swaziland", "SWZ"},
      {"Eswatini", "SWZ"},
      {"Macedonia", "MKD"},
      {"North Macedonia", "MKD"},
      {"Zaire", "COD"},
      {"Burma", "MMR"},
      // The parts of the United Kingdom, merged into "UK" by the network.
      {"UK", "GBR"},
      {"England", "GBR"},
      {"SCOTLAND", "GBR"},
      {"Wales", "GBR"},
      {"North Ireland", "GBR"},
      // Web of Science's abbreviations.
      {"U Arab Emirates", "ARE"},
      {"Bosnia & Herceg", "BIH"},
      {"Papua N Guinea", "PNG"},
      {"Cote Ivoire", "CIV"},
      {"Dem Rep Congo", "COD"},
      {"Rep Congo", "COG"},
      {"Byelarus", "BLR"},
      {"Trinid & Tobago", "TTO"},
      {"Cent Afr Republ", "CAF"},
      {"Sao Tome & Prin", "STP"},
      {"St Kitts & Nevi", "KNA"},
      {"South Korea", "KOR"},
      {"North Korea", "PRK"},
      // Territories with a code of their own, and Kosovo.
      {"Taiwan", "TWN"},
      {"HONG KONG", "HKG"},
      {"Macau", "MAC"},
      {"French Guiana", "GUF"},
      {"Kosovo", "XKX"},
      // The state code that ends an old US address; other languages.
      {"MA", "USA"},
      {"DC", "USA"},
      {"PR", "PRI"},
      {"Estados Unidos", "USA"},
      {"EE. UU", "USA"},
      {"Per\xC3\xBA", "PER"},
      {"Peru\xCC\x81", "PER"},  // decomposed
      {"Pa\xC3\xADses Bajos", "NLD"},
      // No country: an address that names none, a state of the past.
      {"Istanbul", nullptr},
      {"EU", nullptr},
      {"Univ Oxford", nullptr},
      {"", nullptr},
      {"USSR", nullptr},
      {"FED REP GER", nullptr},
      {"Czechoslovakia", nullptr},
      {"Yugoslavia", nullptr},
  };
  for (const Case& c : cases) {
    const Country* country = FindCountry(c.unit);
    if (c.iso3 == nullptr) {
      EXPECT_EQ(country, nullptr) << c.unit << " -> " << country->iso3;
    } else {
      ASSERT_NE(country, nullptr) << c.unit;
      EXPECT_EQ(country->iso3, c.iso3) << c.unit;
    }
  }
}

TEST(CountriesTest, CodesOfSomeCountries) {
  struct Case {
    const char* unit;
    Country country;
  };
  const Case cases[] = {
      {"USA", {"US", "USA", 840, "United States"}},
      {"UK", {"GB", "GBR", 826, "United Kingdom"}},
      {"Peoples R China", {"CN", "CHN", 156, "China"}},
      {"Taiwan", {"TW", "TWN", 158, "Taiwan"}},
      {"Hong Kong", {"HK", "HKG", 344, "Hong Kong"}},
      {"Macao", {"MO", "MAC", 446, "Macao"}},
      {"Kosovo", {"XK", "XKX", 383, "Kosovo"}},
      {"Afghanistan", {"AF", "AFG", 4, "Afghanistan"}},
      {"Cote Ivoire", {"CI", "CIV", 384, "C\xC3\xB4te d'Ivoire"}},
      {"Turkey", {"TR", "TUR", 792, "T\xC3\xBCrkiye"}},
  };
  for (const Case& c : cases) {
    const Country* country = FindCountry(c.unit);
    ASSERT_NE(country, nullptr) << c.unit;
    EXPECT_EQ(country->iso2, c.country.iso2) << c.unit;
    EXPECT_EQ(country->iso3, c.country.iso3) << c.unit;
    EXPECT_EQ(country->numeric, c.country.numeric) << c.unit;
    EXPECT_EQ(country->name, c.country.name) << c.unit;
  }
  EXPECT_EQ(NumericCode(*FindCountry("Afghanistan")), "004");
  EXPECT_EQ(NumericCode(*FindCountry("Armenia")), "051");
  EXPECT_EQ(NumericCode(*FindCountry("USA")), "840");
}

TEST(CountriesTest, HistoricalStatesAreNoCountry) {
  for (const char* unit : {"USSR", "ussr", "Soviet Union", "Czechoslovakia", "YUGOSLAVIA",
                           "FED REP GER", "Ger Dem Rep", "Serbia Monteneg", "NETH ANTILLES"}) {
    EXPECT_TRUE(IsHistoricalState(unit)) << unit;
    EXPECT_EQ(FindCountry(unit), nullptr) << unit;
  }
  for (const char* unit : {"Russia", "Germany", "Serbia", "Istanbul", ""}) {
    EXPECT_FALSE(IsHistoricalState(unit)) << unit;
  }
}

// Each country once, its codes of the right form and its own, and found
// under its own short name.
TEST(CountriesTest, TableIsConsistent) {
  std::set<std::string_view> iso2;
  std::set<std::string_view> iso3;
  std::set<int> numeric;
  for (const Country& country : AllCountries()) {
    EXPECT_EQ(country.iso2.size(), 2u) << country.name;
    EXPECT_EQ(country.iso3.size(), 3u) << country.name;
    EXPECT_TRUE(country.numeric > 0 && country.numeric < 1000) << country.name;
    EXPECT_TRUE(iso2.insert(country.iso2).second) << country.iso2;
    EXPECT_TRUE(iso3.insert(country.iso3).second) << country.iso3;
    EXPECT_TRUE(numeric.insert(country.numeric).second) << country.numeric;
    EXPECT_EQ(FindCountry(country.name), &country) << country.name;
    EXPECT_FALSE(IsHistoricalState(country.name)) << country.name;
  }
  EXPECT_EQ(AllCountries().size(), 250u);  // ISO 3166-1's 249 and Kosovo
}

MapVertex Vertex(uint32_t number, std::string label, int64_t documents) {
  MapVertex v;
  v.number = number;
  v.label = std::move(label);
  v.documents = documents;
  return v;
}

TEST(CountriesTest, UnplacedUnitsMostDocumentsFirst) {
  Map map;
  map.settings.level = 'C';
  map.vertices = {Vertex(1, "USA", 9),        Vertex(2, "Istanbul", 2), Vertex(3, "USSR", 5),
                  Vertex(4, "EU", 2),         Vertex(5, "UK", 1),       Vertex(6, "EU", 2),
                  Vertex(7, "FED REP GER", 1)};
  const std::vector<UnplacedUnit> unplaced = UnplacedUnits(map);
  std::vector<std::string> got;
  for (const UnplacedUnit& unit : unplaced) {
    got.push_back(unit.label + "/" + std::to_string(unit.number) + "/" +
                  std::to_string(unit.documents) + (unit.historical ? "/historical" : ""));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"USSR/3/5/historical", "EU/4/2", "EU/6/2",
                                           "Istanbul/2/2", "FED REP GER/7/1/historical"}));
  map.settings.level = 'I';
  EXPECT_TRUE(UnplacedUnits(map).empty());
}

// The country units of an export, as the network steps leave them in cs1.dbf
// (UK parts merged, spellings and renamed states joined).
std::set<std::string> CountryUnits(const std::filesystem::path& export_path) {
  TempDir dir;
  ScriptedConsole console("x");
  Store store(console, dir.path());
  Recognised recognised;
  int os_error = 0;
  EXPECT_TRUE(RecogniseExportFile(export_path.string(), recognised, os_error)) << export_path;
  ImportInput input;
  input.files.push_back({export_path.string(), export_path.filename().string(), recognised.kind});
  input.named = true;
  EXPECT_TRUE(Import(store, input));
  DeriveTables(store);
  store.FullReset();
  UnitLists(store, 'C');
  std::set<std::string> units;
  const int country = store.FieldIndex("country");
  store.ForEach([&] {
    std::string unit(store.ReadRaw(country));
    unit.erase(unit.find_last_not_of(' ') + 1);
    units.insert(unit);
  });
  store.FullReset();
  return units;
}

// The units of an export placed nowhere: "historical <unit>" or "<unit>".
std::set<std::string> Unplaced(const std::filesystem::path& export_path) {
  std::set<std::string> unplaced;
  for (const std::string& unit : CountryUnits(export_path)) {
    if (FindCountry(unit) != nullptr) continue;
    unplaced.insert(IsHistoricalState(unit) ? "historical " + unit : unit);
  }
  return unplaced;
}

// The units of the exports that name no country on purpose, from
// tests/map/unplaced_units.txt: "export TAB unit" per line ("historical
// <unit>" for a state of the past), '#' lines are comments.
std::map<std::string, std::set<std::string>> ExpectedUnplaced() {
  std::ifstream in(SourcePath("tests/map/unplaced_units.txt"), std::ios::binary);
  EXPECT_TRUE(in) << "tests/map/unplaced_units.txt";
  std::map<std::string, std::set<std::string>> expected;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    expected[line.substr(0, tab)].insert(line.substr(tab + 1));
  }
  return expected;
}

void ExpectExportsPlaced(const std::filesystem::path& folder) {
  const auto expected = ExpectedUnplaced();
  std::vector<std::filesystem::path> exports;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".txt" && entry.path().filename() != "SOURCES.md") {
      exports.push_back(entry.path());
    }
  }
  std::sort(exports.begin(), exports.end());
  ASSERT_FALSE(exports.empty()) << folder;
  for (const auto& path : exports) {
    const std::string name = path.filename().string();
    const auto found = expected.find(name);
    const std::set<std::string> want =
        found == expected.end() ? std::set<std::string>{} : found->second;
    const std::set<std::string> got = Unplaced(path);
    std::string listed;
    for (const std::string& unit : got) listed += name + "\t" + unit + "\n";
    EXPECT_EQ(got, want) << "units placed nowhere:\n" << listed;
  }
}

TEST(CountryUnitsTest, EveryUnitOfTheTestExportsIsPlaced) {
  ExpectExportsPlaced(SourcePath("tests/data"));
}

// More exports, kept outside the project, named by WOSNET_MORE_EXPORTS (a
// folder of *.txt exports), e.g.
//   WOSNET_MORE_EXPORTS=/path/to/exports build/countries_test
// Skipped when it is not set.
TEST(CountryUnitsTest, EveryUnitOfMoreExportsIsPlaced) {
  const char* folder = std::getenv("WOSNET_MORE_EXPORTS");
  if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "WOSNET_MORE_EXPORTS is not set";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  ExpectExportsPlaced(folder);
}

}  // namespace
}  // namespace wosnet
