// Tests of the subject-category profile: wc10.dbf and wc10.vec for an input
// without categories and for the prefix rules of the category seek.
#include "derive/category_profile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "import/generate.h"
#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadDbfMasked;
using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;

// The vector file for the given counts (category name to count; others 0).
std::string ExpectedVector(const std::map<std::string, int>& counts) {
  std::string bytes = "\r\n*Vertices 224";
  for (std::string_view name : kCategories) {
    auto it = counts.find(std::string(name));
    bytes += "\r\n" + std::to_string(it == counts.end() ? 0 : it->second);
  }
  return bytes + "\r\n\x1A";
}

// wc10.dbf: sc C 60, number N 6; a category never counted keeps the blank
// number of its appended row.
std::string ExpectedProfileTable(const std::map<std::string, int>& counts) {
  std::string bytes(32, '\0');
  bytes[0] = 0x03;
  bytes[4] = static_cast<char>(kCategoryCount);
  bytes[8] = 98;   // header length 32 + 2 x 32 + 2
  bytes[10] = 67;  // record length 1 + 60 + 6
  for (auto [name, type, width] : {std::tuple{"SC", 'C', 60}, std::tuple{"NUMBER", 'N', 6}}) {
    std::string descriptor(32, '\0');
    descriptor.replace(0, std::string_view(name).size(), name);
    descriptor[11] = type;
    descriptor[16] = static_cast<char>(width);
    bytes += descriptor;
  }
  bytes += std::string("\x0D\x00", 2);
  for (std::string_view name : kCategories) {
    std::string number(6, ' ');
    auto it = counts.find(std::string(name));
    if (it != counts.end()) {
      const std::string digits = std::to_string(it->second);
      number.replace(6 - digits.size(), digits.size(), digits);
    }
    bytes += " " + std::string(name) + std::string(60 - name.size(), ' ') + number;
  }
  return bytes + '\x1A';
}

class Sc09Test : public ::testing::Test {
 protected:
  Sc09Test() : store_(console_, dir_.path()) {
    store_.out().SetConsoleEcho(false);
    Generate(store_);
  }

  // wc.dbf with one row per category item, all of document n1.
  void MakeCategoryTable(const std::vector<std::string>& items) {
    store_.Select(1);
    store_.CreateTable("wc", {{"nr", 'C', 8}, {"wc", 'C', 60}, {"wcnr", 'N', 4}});
    int place = 0;
    for (const std::string& item : items) {
      store_.AppendBlank();
      store_.Write("nr", "n1");
      store_.Write("wc", item);
      store_.WriteNumber("wcnr", ++place);
    }
    store_.CloseAll();
  }

  TempDir dir_;
  ScriptedConsole console_;
  Store store_;
};

TEST_F(Sc09Test, CategoryListIsInByteOrder) {
  for (size_t i = 1; i < kCategories.size(); ++i) EXPECT_LT(kCategories[i - 1], kCategories[i]);
  EXPECT_EQ(kCategories.front(), "ACOUSTICS");
  EXPECT_EQ(kCategories[98], "HISTORY & PHILOSOPHY OF SCIENCE");
  EXPECT_EQ(kCategories.back(), "ZOOLOGY");
}

TEST_F(Sc09Test, NoCategoriesGiveZeroCounts) {
  MakeCategoryTable({});
  Sc09(store_);
  const std::string vector = ReadFile(dir_ / "wc10.vec");
  EXPECT_EQ(vector.size(), 690u);
  EXPECT_EQ(vector, ExpectedVector({}));
  EXPECT_EQ(ReadDbfMasked(dir_ / "wc10.dbf"), ExpectedProfileTable({}));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "sc.ntx"));
}

TEST_F(Sc09Test, CountsByPrefixSeekOnTheUpperCasedKey) {
  MakeCategoryTable({
      "HISTORY",                                // the name itself, not a longer one
      "ENGINEERING",                            // first name that begins with it
      "Computer Science",                       // idem, after upper-casing
      "",                                       // empty item: the first name
      "Information Science & Library Science",  // any letter case
      "WOMEN'S STUDIES",
      "Zoology",
      "ZOOLOGY",  // twice in one document counts twice
      "NOT A CATEGORY",
      "ACOUSTICS AND MORE",  // a name with extra text
      " ACOUSTICS",          // a leading space
      "PSYCHOLOGY",
      "Psychology, Social",
  });
  Sc09(store_);
  const std::map<std::string, int> counts = {
      {"HISTORY", 1},
      {"ENGINEERING, AEROSPACE", 1},
      {"COMPUTER SCIENCE, ARTIFICIAL INTELLIGENCE", 1},
      {"ACOUSTICS", 1},
      {"INFORMATION SCIENCE & LIBRARY SCIENCE", 1},
      {"WOMEN'S STUDIES", 1},
      {"ZOOLOGY", 2},
      {"PSYCHOLOGY", 1},
      {"PSYCHOLOGY, SOCIAL", 1},
  };
  EXPECT_EQ(ReadFile(dir_ / "wc10.vec"), ExpectedVector(counts));
  EXPECT_EQ(ReadDbfMasked(dir_ / "wc10.dbf"), ExpectedProfileTable(counts));
}

TEST_F(Sc09Test, LeavesTempStructureAndWritesTheBatchFile) {
  MakeCategoryTable({});
  Sc09(store_);
  std::string structure = ReadDbfMasked(dir_ / "temp.dbf");
  ASSERT_EQ(structure.size(), 162u + 2 * 18 + 1);
  // Names and types as written; FIELD_DEC never written stays blank.
  EXPECT_EQ(structure.substr(162, 36),
            " sc        c 60   "
            " number    n  6   ");
  EXPECT_EQ(ReadFile(dir_ / "batch.txt"), "\x1A");
}

}  // namespace
}  // namespace wosnet
