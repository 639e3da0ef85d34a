// Tests of well-formed UTF-8, of labels (stray bytes read as Windows-1252,
// controls as spaces) and of text for a terminal (controls shown as
// escapes).
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace wosnet {
namespace {

TEST(IsUtf8, TellsWellFormedText) {
  struct Case {
    const char* name;
    std::string text;
    bool well_formed;
  };
  const Case cases[] = {
      {"ASCII", "UnivOxford", true},
      {"two, three and four bytes", "G\xC3\xB6teborg \xE6\x9D\x8E \xF0\x9F\x98\x80", true},
      {"Latin-1", "G\xF6teborg", false},
      {"cut at the end", "Malm\xC3", false},
      {"overlong form", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lone continuation", "a\x80z", false},
      {"empty", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsUtf8(c.text), c.well_formed);
  }
}

// Each label is well-formed UTF-8 with no control character; the bytes of
// well-formed sequences stay, each other byte is read as Windows-1252.
TEST(LabelText, KeepsUtf8ReadsStrayBytesAsWindows1252AndBlanksControls) {
  struct Case {
    const char* name;
    std::string text;
    std::string label;
  };
  const Case cases[] = {
      {"ASCII and a tab", "Univ\tOxford", "Univ\tOxford"},
      {"UTF-8 kept", "G\xC3\xB6teborg \xE6\x9D\x8E \xF0\x9F\x98\x80",
       "G\xC3\xB6teborg \xE6\x9D\x8E \xF0\x9F\x98\x80"},
      {"NUL, ESC, BEL, DEL", std::string("a\0b\x1B]0;t\x07\x7F", 10), "a b ]0;t  "},
      {"C1 in UTF-8", "x\xC2\x85y\xC2\x9Bz\xC2\xA0", "x y z\xC2\xA0"},
      {"Latin-1 letters",
       "M\xFCller \xC9"
       "cole",
       "M\xC3\xBCller \xC3\x89"
       "cole"},
      {"Windows-1252 quotes and euro", "\x93q\x94 \x80", "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC"},
      {"undefined Windows-1252 bytes", "a\x81\x8D\x8F\x90\x9Dz", "a     z"},
      {"UTF-8 beside a stray byte", "Caf\xC3\xA9 \xE9", "Caf\xC3\xA9 \xC3\xA9"},
      {"sequence cut at the end", "Malm\xC3", "Malm\xC3\x83"},
      {"three bytes cut after two", "x\xE2\x82", "x\xC3\xA2\xE2\x80\x9A"},
      {"overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"quotes and backslashes kept", "\"a\\b\"", "\"a\\b\""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LabelText(c.text), c.label);
    EXPECT_TRUE(IsUtf8(LabelText(c.text)));
  }
}

// What a terminal is sent: control characters as visible escapes, line ends,
// tabs and every printable character as they are.
TEST(ShownText, EscapesControlsKeepsLineEndsAndText) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"title sequence",
       "a\x1B]0;title\x07"
       "b",
       "a\\x1B]0;title\\x07b"},
      {"NUL and DEL", std::string("\0\x7F", 2), "\\x00\\x7F"},
      {"line ends and tab pass", "a\tb\r\nc\n", "a\tb\r\nc\n"},
      {"C1 in UTF-8",
       "x\xC2\x9B"
       "2J",
       "x\\xC2\\x9B"
       "2J"},
      {"stray C1 bytes",
       "\x9B"
       "31m\x85",
       "\\x9B"
       "31m\\x85"},
      {"UTF-8 and Latin-1 letters pass", "G\xC3\xB6teborg \xE2\x82\xAC M\xFCller",
       "G\xC3\xB6teborg \xE2\x82\xAC M\xFCller"},
      {"a continuation byte of a character passes", "\xE2\x80\x9C", "\xE2\x80\x9C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShownText(c.text), c.shown);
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
