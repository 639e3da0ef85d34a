// Tests of the value rules: prefix comparisons, the text operations, the
// number display with its rounding and overflow, and text-to-number.

#include "base/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace wosnet {
namespace {

TEST(ValueTest, PrefixComparisons) {
  struct Case {
    std::string a, b;
    int order;  // PrefixCompare(a, b)
  };
  const Case cases[] = {
      {"", "", 0},      {"abc", "", 0},    {"", "a", -1},     {"ab ", "ab", 0}, {"ab", "ab ", -1},
      {"abc", "ab", 0}, {"ab", "abc", -1}, {"abd", "abc", 1}, {"", " ", -1},    {"  x", " ", 0},
      {"\tx", " ", -1}, {"x", " ", 1},     {"\xE9", "z", 1},  {"B", "a", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.a + "' vs '" + c.b + "'");
    EXPECT_EQ(PrefixCompare(c.a, c.b), c.order);
    EXPECT_EQ(PrefixEquals(c.a, c.b), c.order == 0);
    EXPECT_EQ(PrefixLess(c.a, c.b), c.order < 0);
    EXPECT_EQ(PrefixGreater(c.a, c.b), c.order > 0);
    EXPECT_EQ(PrefixLessEq(c.a, c.b), c.order <= 0);
  }
  EXPECT_FALSE(ExactEquals("ab", "ab "));
  EXPECT_TRUE(ExactEquals(std::string("a\0b", 3), std::string("a\0b", 3)));
  EXPECT_FALSE(ExactEquals(std::string("a\0b", 3), std::string("a\0c", 3)));
}

TEST(ValueTest, ContainsAndPositions) {
  EXPECT_FALSE(Contains("", "abc"));
  EXPECT_FALSE(Contains("abc", "ab"));
  EXPECT_TRUE(Contains("b", "abc"));
  EXPECT_TRUE(Contains("abc", "abc"));

  EXPECT_EQ(FirstPosition(",", "a,b,c"), 2u);
  EXPECT_EQ(LastPosition(",", "a,b,c"), 4u);
  EXPECT_EQ(FirstPosition(",", "abc"), 0u);
  EXPECT_EQ(LastPosition(",", "abc"), 0u);
  EXPECT_EQ(FirstPosition("", "abc"), 0u);
  EXPECT_EQ(FirstPosition("abcd", "abc"), 0u);
  EXPECT_EQ(LastPosition("aa", "aaaa"), 3u);
  // No comma: the text before it is empty and the text after it is everything.
  const std::string s = "no comma";
  const int64_t comma = static_cast<int64_t>(FirstPosition(",", s));
  EXPECT_EQ(Substring(s, 1, comma - 1), "");
  EXPECT_EQ(Substring(s, comma + 1), s);
}

// Every text of up to six bytes over a small alphabet, against every needle
// of up to three bytes: the positions are those of the standard searches.
// FirstPosition and LastPosition (1-based, 0 for none) agree with the
// standard searches.
void ExpectPositionsAgree(const std::string& needle, const std::string& text) {
  const size_t first = text.find(needle);
  const size_t last = text.rfind(needle);
  ASSERT_EQ(FirstPosition(needle, text), first == std::string::npos ? 0 : first + 1)
      << '"' << needle << "\" in \"" << text << '"';
  ASSERT_EQ(LastPosition(needle, text), last == std::string::npos ? 0 : last + 1)
      << '"' << needle << "\" in \"" << text << '"';
}

TEST(ValueTest, PositionsAgreeWithTheStandardSearches) {
  const std::string alphabet = "a, ";
  auto all_texts = [&](size_t longest) {
    std::vector<std::string> texts{""};
    for (size_t i = 0; i < texts.size(); ++i) {
      if (texts[i].size() == longest) continue;
      for (char c : alphabet) texts.push_back(texts[i] + c);
    }
    return texts;
  };
  const std::vector<std::string> needles = all_texts(3);
  for (const std::string& text : all_texts(6)) {
    for (const std::string& needle : needles) {
      if (needle.empty()) continue;
      ExpectPositionsAgree(needle, text);
      if (HasFatalFailure()) return;
      ASSERT_EQ(Contains(needle, text), text.find(needle) != std::string::npos);
    }
  }
}

// Long texts (the searches test many starts at once) against needles of
// one to five bytes, found anywhere: near the ends, many times, or not at all.
TEST(ValueTest, PositionsInLongTextsAgreeWithTheStandardSearches) {
  const std::string alphabet = "a, b";
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % bound;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text(next(80), ' ');
    for (char& c : text) c = alphabet[next(static_cast<uint32_t>(alphabet.size()))];
    std::string needle(1 + next(5), ' ');
    for (char& c : needle) c = alphabet[next(static_cast<uint32_t>(alphabet.size()))];
    if (text.size() > needle.size() && next(2) == 0) {
      needle = text.substr(next(static_cast<uint32_t>(text.size() - needle.size())), needle.size());
    }
    ExpectPositionsAgree(needle, text);
    if (HasFatalFailure()) return;
    std::string replaced;
    for (size_t at = 0; at <= text.size();) {
      const size_t found = text.find(needle, at);
      replaced.append(text, at, found == std::string::npos ? std::string::npos : found - at);
      if (found == std::string::npos) break;
      replaced += '#';
      at = found + needle.size();
    }
    ASSERT_EQ(ReplaceAll(text, needle, "#"), replaced)
        << '"' << needle << "\" in \"" << text << '"';
  }
}

// Tags of every length up to three, read at run time, have the codes of the
// same texts known when compiling; a longer text has none of them.
TEST(ValueTest, TagCodes) {
  static constexpr uint32_t kCodes[] = {TagCode(""),    TagCode("P"),   TagCode("PT"),
                                        TagCode("PT "), TagCode("   "), TagCode("\xFFT\x01")};
  const std::vector<std::string> texts = {"", "P", "PT", "PT ", "   ", "\xFFT\x01"};
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(TagCode(texts[i]), kCodes[i]) << i;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(kCodes[i], kCodes[j]) << i << ' ' << j;
  }
  EXPECT_EQ(TagCode(std::string("PT  ")), TagCode("PT X"));
  EXPECT_NE(TagCode(std::string("PT  ")), TagCode("PT "));
}

TEST(ValueTest, Substring) {
  struct Case {
    std::string s;
    int64_t start;
    int64_t count;  // -99: no count
    std::string expected;
  };
  const Case cases[] = {
      {"abcdef", -4, -99, "cdef"}, {"abc", -10, -99, "abc"},
      {"abc", 0, 2, "ab"},         {"abc", 4, -99, ""},
      {"abc", 3, -99, "c"},        {"abc", 2, 10, "bc"},
      {"abc", 1, 0, ""},           {"abc", 1, -1, ""},
      {"abcdef", -4, 2, "cd"},     {"", 1, -99, ""},
      {"abc", -3, 1, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s + " " + std::to_string(c.start) + " " + std::to_string(c.count));
    const std::string got =
        c.count == -99 ? Substring(c.s, c.start) : Substring(c.s, c.start, c.count);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(ValueTest, TextOperations) {
  EXPECT_EQ(ReplaceAll("a|||b", "|||", ""), "ab");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAll("\r\r\r", "\r\r", "\r"), "\r\r");
  EXPECT_EQ(ReplaceAll("aaaa", "aa", "a"), "aa");
  EXPECT_EQ(ReplaceAll("ab", "abc", ""), "ab");
  EXPECT_EQ(ReplaceAll("x, y, z", ", ", ";"), "x;y;z");

  EXPECT_EQ(TrimTrailing("ab\t "), "ab\t");
  EXPECT_EQ(TrimTrailing("   "), "");
  // Blank runs longer than a word, and a non-blank inside the last eight.
  EXPECT_EQ(TrimTrailing("x" + std::string(19, ' ')), "x");
  EXPECT_EQ(TrimTrailing(std::string(16, ' ') + "y" + std::string(3, ' ')),
            std::string(16, ' ') + "y");
  EXPECT_EQ(TrimTrailing(std::string(24, ' ')), "");
  // One non-blank byte at every place of texts up to 40 bytes long.
  for (size_t length = 1; length <= 40; ++length) {
    for (size_t at = 0; at < length; ++at) {
      std::string text(length, ' ');
      text[at] = '\xA0';
      ASSERT_EQ(TrimTrailing(text), text.substr(0, at + 1)) << length << ' ' << at;
    }
  }
  EXPECT_EQ(TrimLeading("\t\r\n x "), "x ");
  EXPECT_EQ(TrimLeading("\vx"), "\vx");  // vertical tab is not blank
  EXPECT_EQ(Upper("a\xE9z{"), "A\xE9Z{");
  EXPECT_EQ(Lower("A\xC9Z@"), "a\xC9z@");
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(Spaces(0), "");
  EXPECT_EQ(Spaces(-2), "");
}

// A cut to a width never ends inside a well-formed UTF-8 character: the
// character is left out whole. Anything else is cut where it stands.
TEST(ValueTest, CutsKeepUtf8CharactersWhole) {
  struct Case {
    const char* what;
    std::string text;
    size_t width;
    size_t cut;   // CutLength
    size_t kept;  // KeepWholeLength
  };
  const std::string a49(49, 'a');
  const Case cases[] = {
      {"ASCII", "abcdef", 3, 3, 3},
      {"shorter than the width", "ab", 5, 2, 2},
      {"two-byte character split", a49 + "\xC3\xA9x", 50, 49, 51},
      {"cut right after a character", a49 + "\xC3\xA9x", 51, 51, 51},
      {"cut right before a character", a49 + "\xC3\xA9x", 49, 49, 49},
      {"three bytes, cut after one", "ab\xE6\x9D\x8Ez", 3, 2, 5},
      {"three bytes, cut after two", "ab\xE6\x9D\x8Ez", 4, 2, 5},
      {"four bytes, cut after three", "a\xF0\x9F\x98\x80", 4, 1, 5},
      {"Latin-1 byte", a49 + "\xE9x", 50, 50, 50},
      {"Latin-1 bytes that look like a lead", a49 + "\xC3(", 50, 50, 50},
      {"character broken at the end of the text", a49 + "\xE6\x9D", 50, 50, 50},
      {"continuation bytes without a lead", "ab\x80\x80\x80\x80\x80", 4, 4, 4},
      {"overlong form", "a\xC0\xAF", 2, 2, 2},
      {"encoded surrogate", "a\xED\xA0\x80", 2, 2, 2},
      {"above U+10FFFF", "a\xF4\x90\x80\x80", 3, 3, 3},
      {"empty", "", 4, 0, 0},
      {"width 0", "\xC3\xA9", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CutLength(c.text, c.width), c.cut);
    EXPECT_EQ(CutText(c.text, c.width), c.text.substr(0, c.cut));
    EXPECT_EQ(KeepWholeLength(c.text, c.width), c.kept);
  }
}

TEST(ValueTest, NumberDisplayWithWidthAndDecimals) {
  struct Case {
    double x;
    int w, d;
    std::string expected;
    bool fits;
  };
  const Case cases[] = {
      {0.0078125, 8, 6, "0.007813", true},  // exact half goes away from zero
      {-0.0078125, 9, 6, "-0.007813", true},
      {8.995, 4, 2, "9.00", true},  // 8.99499999999999921... rounds up
      {1.005, 4, 2, "1.01", true},
      {8.165, 4, 2, "8.16", true},  // ...4999999999991: seventeenth digit 1
      {0.015, 4, 2, "0.02", true},
      {0.0049999999999999992, 4, 2, "0.00", true},  // hidden 4, nothing shown yet
      {1.0044999, 6, 4, "1.0045", true},
      {1.00444, 6, 4, "1.0044", true},
      {-0.0000001, 8, 6, "0.000000", true},  // shows only zeros: no sign
      {-0.5, 10, 2, "     -0.50", true},
      {0.5, 4, 2, "0.50", true},
      {0.5, 3, 2, "***", false},  // never '.50'
      {1234567, 6, 0, "******", false},
      {123456, 6, 0, "123456", true},
      {-12345, 6, 0, "-12345", true},
      {-123456, 6, 0, "******", false},
      {100000, 12, 6, "************", false},
      {99999.9999995, 12, 6, "************", false},  // the carry makes a sixth digit
      {99999.999999, 12, 6, "99999.999999", true},
      {9.999, 5, 2, "10.00", true},
      {0.7, 3, 0, "  1", true},
      {0.4, 3, 0, "  0", true},
      {1.0 / 3, 13, 2, "         0.33", true},
      {0.333333, 12, 6, "    0.333333", true},
      {2.5, 12, 6, "    2.500000", true},
      {1.0 / 3, 25, 20, "   0.33333333333333330000", true},  // 16 significant digits
      {0.1, 25, 20, "   0.10000000000000000000", true},
      {1180591620717411303424.0, 25, 0, "   1180591620717411000000", true},
      {1e-300, 6, 2, "  0.00", true},
      {0.0, 6, 2, "  0.00", true},
      {-0.0, 6, 2, "  0.00", true},
      {NAN, 4, 0, "****", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " w" + std::to_string(c.w) + " d" + std::to_string(c.d));
    bool fits = !c.fits;
    EXPECT_EQ(NumberDisplay(c.x, c.w, c.d, &fits), c.expected);
    EXPECT_EQ(fits, c.fits);
  }
}

TEST(ValueTest, IntegersShowExactly) {
  bool fits = false;
  EXPECT_EQ(NumberDisplay(int64_t{3}, 10, 0, &fits), "         3");
  EXPECT_TRUE(fits);
  EXPECT_EQ(NumberDisplay(int64_t{-7}, 6, 2, &fits), " -7.00");
  EXPECT_EQ(NumberDisplay(INT64_MIN, 20, 0, &fits), "-9223372036854775808");
  EXPECT_TRUE(fits);
  EXPECT_EQ(NumberDisplay(int64_t{1234567890123456789}, 20, 0), " 1234567890123456789");
  EXPECT_EQ(NumberDisplay(int64_t{1000}, 3, 0, &fits), "***");
  EXPECT_FALSE(fits);
}

// Every integer display against the same layout made from the decimal text.
TEST(ValueTest, IntegerDisplaysAgreeWithTheirDecimalText) {
  std::vector<int64_t> values;
  for (int64_t x = -1100; x <= 1100; ++x) values.push_back(x);
  for (int64_t x : {INT64_MIN, INT64_MAX, int64_t{-999999999}, int64_t{1000000000}}) {
    values.push_back(x);
  }
  for (int64_t x : values) {
    for (int w = -1; w <= 22; ++w) {
      for (int d = -1; d <= 4; ++d) {
        const std::string digits = std::to_string(x);
        const int int_width = d > 0 ? w - d - 1 : w;
        std::string expected;
        if (static_cast<int>(digits.size()) > int_width) {
          expected.assign(w > 0 ? static_cast<size_t>(w) : 0, '*');
        } else {
          expected = std::string(static_cast<size_t>(int_width) - digits.size(), ' ') + digits;
          if (d > 0) expected += "." + std::string(static_cast<size_t>(d), '0');
        }
        bool fits = false;
        ASSERT_EQ(NumberDisplay(x, w, d, &fits), expected) << x << ' ' << w << ' ' << d;
        ASSERT_EQ(fits, static_cast<int>(digits.size()) <= int_width) << x << ' ' << w << ' ' << d;
      }
    }
  }
}

// The whole-number display written in place is NumberDisplay's, and is
// taken for every whole number from 0 that fits a column without decimals.
TEST(ValueTest, WholeNumberDisplayInPlaceAgreesWithNumberDisplay) {
  std::vector<double> values = {-0.0,   0.5,   -1,    1e15 - 1, 1e15,    123456789012345.0,
                                2.5e-9, 1e300, -1e15, NAN,      INFINITY};
  for (int x = 0; x <= 1100; ++x) values.push_back(x);
  for (const double x : values) {
    for (int w = -1; w <= 22; ++w) {
      for (int d = -1; d <= 2; ++d) {
        std::string out(w > 0 ? static_cast<size_t>(w) : 0, '?');
        const bool whole = x >= 0 && x == std::trunc(x) && x < 1e15 && d <= 0 && w > 0 &&
                           std::to_string(static_cast<int64_t>(x)).size() <= static_cast<size_t>(w);
        ASSERT_EQ(WholeNumberDisplayInto(x, w, d, out.data()), whole) << x << ' ' << w << ' ' << d;
        if (whole) {
          ASSERT_EQ(out, NumberDisplay(x, w, d)) << x << ' ' << w << ' ' << d;
        } else {
          ASSERT_EQ(out, std::string(out.size(), '?')) << x << ' ' << w << ' ' << d;
        }
      }
    }
  }
}

TEST(ValueTest, DefaultFormFollowsTheOrigin) {
  struct Case {
    Number n;
    std::string expected;
  };
  const Case cases[] = {
      {Number::Integer(3), "         3"},
      {Number::Integer(-999999999), "-999999999"},
      {Number::Integer(1000000000), "          1000000000"},
      {Number::Quotient(1.0 / 3), "         0.33"},
      {Number::Quotient(Divide(20000000000.0, 2)), "         10000000000.00"},
      {Number::Quotient(-1000000000.0), "         -1000000000.00"},
      {Number::FromColumn(0, 6, 0), "     0"},
      {Number::FromColumn(999, 6, 0), "   999"},
      {Number::FromColumn(0.333333, 12, 6), "    0.333333"},
      {Number::FromColumn(2.5, 12, 6), "    2.500000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberDisplay(c.n), c.expected);
  }
  EXPECT_EQ(NumberText(Number::Quotient(1.0 / 3)), "0.33");
  EXPECT_EQ(NumberText(Number::FromColumn(2.5, 12, 6)), "2.500000");
  EXPECT_EQ(NumberText(Number::Integer(3)), "3");
  // Display attributes play no part in the value.
  EXPECT_EQ(Number::FromColumn(999, 6, 0).value(), Number::Integer(999).value());
}

TEST(ValueTest, TextToNumber) {
  struct Case {
    std::string s;
    double expected;
  };
  const Case cases[] = {
      {" 12ab", 12},
      {"-3.5", -3.5},
      {"", 0},
      {"1997", 1997},
      {"99999", 99999},
      {"12,5", 12},
      {"- 12", 0},
      {" -12", -12},
      {".5", 0.5},
      {"1e5", 1},
      {"0x1F", 0},
      {"   ", 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"1997a", 1997},
      {"0042", 42},
      {"+7", 7},
      {"\t\r\n 8", 8},
      {"5.", 5},
      {"1.2.3", 1.2},
      {"0.333333", 0.333333},
      {"-0.000001", -0.000001},
      {"12345678901234567890", 12345678901234567890.0},
      {"0.1234567890123456789", 0.1234567890123456789},
      {".0000000000000000000000001", 1e-25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.s + "'");
    EXPECT_EQ(TextToNumber(c.s), c.expected);  // the nearest double, exactly
  }
  // Not bounded by a terminating byte: only the view is read.
  EXPECT_EQ(TextToNumber(std::string_view("123456", 3)), 123);
}

TEST(ValueTest, DivideByZeroGivesZero) {
  EXPECT_EQ(Divide(1, 0), 0);
  EXPECT_EQ(Divide(2, 1 * 0), 0);
  EXPECT_EQ(Divide(1, 4), 0.25);
  EXPECT_EQ(Divide(-3, 2), -1.5);
}

}  // namespace
}  // namespace wosnet
