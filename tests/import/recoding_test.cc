// The recoder of exports: UTF-16 of either byte order to UTF-8, CR line ends
// to CR LF, everything else as it is; the same bytes however the input is
// cut into blocks.

#include "import/recoding.h"

#include <gtest/gtest.h>

#include <string>

namespace wosnet {
namespace {

std::string Recoded(std::string_view input, size_t block) {
  Recoder recoder;
  std::string out;
  for (size_t at = 0; at < input.size(); at += block) recoder.Feed(input.substr(at, block), out);
  recoder.Finish(out);
  return out;
}

TEST(RecodingTest, RecodesTheSameInEveryBlockSize) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string input;
    std::string output;
    bool needs_recoding;
  };
  const Case cases[] = {
      {"CR LF as it is", "PT J\r\nAU A\rB\r\n", "PT J\r\nAU A\rB\r\n", false},
      {"LF as it is", "PT J\nAU A\r", "PT J\nAU A\r", false},
      {"CR alone", "PT J\rAU A\r\rER\r", "PT J\r\nAU A\r\n\r\nER\r\n", true},
      {"CR alone, then a CR LF", "PT J\rAU A\r\nER", "PT J\r\nAU A\r\nER", true},
      {"UTF-8 mark, CR alone", "\xEF\xBB\xBFPT J\rER", "\xEF\xBB\xBFPT J\r\nER", true},
      {"UTF-16 little-endian", "\xFF\xFEP\0T\0\r\0\n\0\xE9\0"s, "\xEF\xBB\xBFPT\r\n\xC3\xA9", true},
      {"UTF-16 big-endian, CR alone", "\xFE\xFF\0P\0\r\0T"s, "\xEF\xBB\xBFP\r\nT", true},
      {"a surrogate pair", "\xFE\xFF\xD8\x3D\xDE\x00"s, "\xEF\xBB\xBF\xF0\x9F\x98\x80", true},
      {"an unpaired surrogate",
       "\xFF\xFE\x00\xD8"
       "a\0"s,
       "\xEF\xBB\xBF\xEF\xBF\xBD"
       "a",
       true},
      {"an odd last byte",
       "\xFF\xFE"
       "a\0b"s,
       "\xEF\xBB\xBF"
       "a\xEF\xBF\xBD",
       true},
      {"one byte", "\xFF", "\xFF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NeedsRecoding(c.input), c.needs_recoding);
    for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{1000}}) {
      EXPECT_EQ(Recoded(c.input, block), c.output) << "blocks of " << block;
    }
  }
}

}  // namespace
}  // namespace wosnet
