// Tests of the input normaliser: the chunk edits on whole inputs, streaming
// in arbitrary blocks, and the line bounds the tag-line table relies on.
#include "import/normalise.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

namespace wosnet {
namespace {

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// The worked example: 'TI ' with a 250-character title starting at byte 23.
TEST(NormaliseBytesTest, LongTitleIsBrokenIntoTwoPieces) {
  std::string title;
  for (int i = 0; i < 250; ++i) title.push_back(static_cast<char>('a' + i % 26));
  std::string input = "PT J\r\nAU Smith, J\r\nTI " + title + "\r\nER\r\n\r\nEF\r\n";
  ASSERT_EQ(input.size(), 284u);

  std::string expected = "PT J\r\nAU Smith, J\r\nTI " + title.substr(0, 178) + "|||\r\n" + "   " +
                         title.substr(178) + "\r\nER\r\n\r\nEF\r\n";
  EXPECT_EQ(NormaliseBytes(input), expected);
}

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(NormaliseBytesTest, ChunkEdits) {
  const std::string a96 = Repeat('a', 96);
  const std::string x100 = Repeat('x', 100);
  const Case cases[] = {
      {"empty input: one line of 100 spaces and the marker", "", Repeat(' ', 100) + "|||\r\n"},
      {"99-byte line whose CR LF straddles a chunk boundary", "TI " + a96 + "\r\nER\r\n",
       "TI " + a96 + "|||\r\n   \r\nER\r\n"},
      {"FF FE removed", "\xFF\xFEPT J\r\nER\r\n", "PT J\r\nER\r\n"},
      {"UTF-8 byte-order mark kept",
       "\xEF\xBB\xBF"
       "FN x\r\n",
       "\xEF\xBB\xBF"
       "FN x\r\n"},
      {"size a multiple of 100 adds a line of spaces",
       [] {
         std::string s;
         for (int i = 0; i < 25; ++i) s += "abc\n";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 25; ++i) s += "abc\r\n";
         return s + std::string(100, ' ') + "|||\r\n";
       }()},
      {"LF alone becomes CR LF", "PT J\nAU X\n", "PT J\r\nAU X\r\n"},
      {"CR CR LF stays, CR CR becomes CR", "a\r\r\nb\r\rc\r\r\rd\n", "a\r\r\nb\rc\r\rd\r\n"},
      {"last line without line end in a chunk holding LF", "PT J\r\nER  ", "PT J\r\nER"},
      {"last chunk without LF keeps its filling spaces before the marker", x100 + Repeat('y', 50),
       x100 + "|||\r\n   " + Repeat('y', 50) + Repeat(' ', 50) + "|||\r\n"},
      {"removed FF keeps the straddling CR as an extra byte",
       "\xFF" + Repeat('a', 98) + "\r\nER\r\n", Repeat('a', 98) + "\r|||\r\n   \r\nER\r\n"},
      {"spaces at the end of a chunk stay before the marker",
       "TI " + Repeat('w', 96) + " next words\r\n",
       "TI " + Repeat('w', 96) + " |||\r\n   next words\r\n"},
      {"a lone CR stays in the line", "AB a\rb\r\n", "AB a\rb\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormaliseBytes(c.input), c.expected) << c.name;
  }
}

// Random inputs made of the bytes the edits care about.
std::string RandomInput(std::mt19937& random, size_t size) {
  static const char kAlphabet[] = {'\r', '\n', '\r', '\n', '\xFF', '\xFE',
                                   ' ',  'a',  'b',  '\0', '\x1A'};
  std::uniform_int_distribution<int> pick(0, sizeof(kAlphabet) * 4);
  std::string input(size, ' ');
  for (char& c : input) {
    int k = pick(random);
    c = k < static_cast<int>(sizeof(kAlphabet)) ? kAlphabet[k] : static_cast<char>('c' + k % 20);
  }
  return input;
}

// Lines as exports have them, each ending in CR LF, now and then with a
// line end, CR, LF or byte 0xFF out of place.
std::string RandomLines(std::mt19937& random, size_t size) {
  std::string input;
  while (input.size() < size) {
    input += std::string(random() % 120, static_cast<char>('a' + random() % 26));
    static const char* const kOddEnds[] = {"\n", "\r", "\r\r\n", "\xFF\r\n"};
    const size_t end = random() % 12;
    input += end < std::size(kOddEnds) ? kOddEnds[end] : "\r\n";
  }
  return input;
}

// The edits written from their rules, one after another, over each chunk.
std::string ModelNormalise(std::string_view input) {
  std::string result;
  for (size_t start = 0;; start += kChunkSize) {
    const std::string_view chunk = input.substr(std::min(start, input.size()), kChunkSize);
    std::string kept;
    for (char c : chunk) {
      if (c != '\xFF' && c != '\xFE') kept += c;
    }
    kept += std::string(kChunkSize - chunk.size(), ' ');
    if (kept.size() == kChunkSize && kept.back() == '\r') kept.pop_back();
    std::string with_crlf;
    for (char c : kept) with_crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string edited;
    for (size_t i = 0; i < with_crlf.size(); ++i) {
      edited += with_crlf[i];
      if (with_crlf[i] == '\r' && i + 1 < with_crlf.size() && with_crlf[i + 1] == '\r') ++i;
    }
    if (kept.find('\n') == std::string::npos) edited += "|||\r\n   ";
    if (chunk.size() < kChunkSize) {
      while (!edited.empty() && edited.back() == ' ') edited.pop_back();
      return result + edited;
    }
    result += edited;
  }
}

TEST(NormaliserTest, EditsFollowTheirRules) {
  std::mt19937 random(5);
  for (int round = 0; round < 400; ++round) {
    std::string input = RandomInput(random, random() % 1500);
    if (round % 4 == 0) input.insert(random() % (input.size() + 1), Repeat('q', random() % 400));
    ASSERT_EQ(NormaliseBytes(input), ModelNormalise(input)) << "round " << round;
    const std::string lines = RandomLines(random, random() % 3000);
    ASSERT_EQ(NormaliseBytes(lines), ModelNormalise(lines)) << "lines, round " << round;
  }
}

TEST(NormaliserTest, FeedingInBlocksGivesTheSameBytes) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string input = RandomInput(random, random() % 1200);
    std::string whole = NormaliseBytes(input);
    std::string out;
    Normaliser normaliser(out);
    std::string_view rest = input;
    while (!rest.empty()) {
      size_t n = std::min<size_t>(rest.size(), random() % 150);
      normaliser.Feed(rest.substr(0, n));
      rest.remove_prefix(n);
    }
    normaliser.Finish();
    ASSERT_EQ(out, whole) << "round " << round;
  }
}

// No line holds more than 202 bytes before its CR LF; a piece after a break
// begins with three spaces; every marker stands right before a CR LF.
TEST(NormaliserTest, LinesStayWithinTheirBounds) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    std::string input = RandomInput(random, random() % 2000);
    if (round % 3 == 0) input += Repeat('z', random() % 700);  // long lines
    std::string out = NormaliseBytes(input);
    size_t start = 0;
    bool after_break = false;
    while (start < out.size()) {
      size_t end = out.find("\r\n", start);
      if (end == std::string::npos) end = out.size();
      std::string_view line(out.data() + start, end - start);
      ASSERT_LE(line.size(), 202u) << "round " << round;
      if (after_break) {
        ASSERT_EQ(line.substr(0, 3), "   ");
        ASSERT_LE(line.size(), 106u);
      }
      after_break = line.ends_with("|||");  // the input holds no '|'
      start = end + 2;
    }
  }
}

}  // namespace
}  // namespace wosnet
