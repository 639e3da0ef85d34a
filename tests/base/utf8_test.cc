// Tests of the UTF-8 text of the map's files: well-formed UTF-8 kept, a
// character cut short at the end left out, anything else read as Latin-1.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace wosnet {
namespace {

TEST(Utf8Text, KeepsCutsOrConverts) {
  struct Case {
    const char* name;
    std::string text;
    bool well_formed;
    std::string utf8;
    size_t width = 0;
  };
  const Case cases[] = {
      {"ASCII", "UnivOxford", true, "UnivOxford"},
      {"UTF-8 kept", "G\xC3\xB6teborg", true, "G\xC3\xB6teborg"},
      {"four bytes kept", "\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"Latin-1 converted", "G\xF6teborg", false, "G\xC3\xB6teborg"},
      {"Latin-1 at the end", "Orebro \xD6", false, "Orebro \xC3\x96"},
      {"cut by its column", "Malm\xC3", false, "Malm", 5},
      {"three bytes cut after two", "x\xE2\x82", false, "x", 3},
      {"short of its column: Latin-1", "Malm\xC3", false, "Malm\xC3\x83", 50},
      {"overlong form", "\xC0\xAF", false, "\xC3\x80\xC2\xAF"},
      {"surrogate", "\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xC2\x80"},
      {"lone continuation", "a\x80z", false, "a\xC2\x80z"},
      {"empty", "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsUtf8(c.text), c.well_formed);
    EXPECT_EQ(Utf8Text(c.text, c.width), c.utf8);
  }
}

// Windows-1252 where Latin-1 has control characters; its five unassigned
// bytes stay Latin-1. UTF-8 and a cut character follow Utf8Text's rule.
TEST(Utf8Text, Windows1252Converted) {
  const struct {
    std::string text;
    size_t width;
    std::string utf8;
  } cases[] = {
      {"\x93quoted\x94 \x80 \x96", 0, "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC \xE2\x80\x93"},
      {"\x81\x8D\x8F\x90\x9D", 0, "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"G\xF6teborg \x9F", 0, "G\xC3\xB6teborg \xC5\xB8"},
      {"G\xC3\xB6teborg", 0, "G\xC3\xB6teborg"},
      {"Malm\xC3", 5, "Malm"},
  };
  for (const auto& c : cases) {
    std::string out = "<";
    AppendUtf8FromWindows1252(c.text, c.width, out);
    EXPECT_EQ(out, "<" + c.utf8) << c.text;
  }
}

// A stream checked in pieces, cut at every place, gives the answer of the
// whole text.
TEST(Utf8Check, AnyCutOfTheStream) {
  const struct {
    std::string text;
    bool well_formed;
    bool non_ascii;
  } cases[] = {
      {"PT J\r\nAU Smith, J\r\n", true, false},
      {"\xEF\xBB\xBFPT J\r\n", true, true},
      {"AU Ols\xC3\xA9n, P\r\nC1 \xF0\x9F\x98\x80 \xE2\x82\xAC", true, true},
      {"AU Ols\xE9n, P\r\n", false, true},
      {"ends cut \xE2\x82", false, true},
      {"surrogate \xED\xA0\x80 x", false, true},
      {"", true, false},
  };
  for (const auto& c : cases) {
    for (size_t cut = 0; cut <= c.text.size(); ++cut) {
      for (size_t second = cut; second <= c.text.size(); ++second) {
        Utf8Check check;
        check.Add(std::string_view(c.text).substr(0, cut));
        check.Add(std::string_view(c.text).substr(cut, second - cut));
        check.Add(std::string_view(c.text).substr(second));
        EXPECT_EQ(check.well_formed(), c.well_formed)
            << c.text << " cut at " << cut << ", " << second;
        EXPECT_EQ(check.non_ascii(), c.non_ascii) << c.text << " cut at " << cut << ", " << second;
      }
    }
  }
}

}  // namespace
}  // namespace wosnet
