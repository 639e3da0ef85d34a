// The tab-delimited export to the tagged layout: headers, quoting, encodings,
// line ends, list and address fields, wrapping, and bytes fed in any pieces.

#include "import/tab_delimited.h"

#include <gtest/gtest.h>

#include <string>

namespace wosnet {
namespace {

constexpr char kHead[] = "FN Clarivate Analytics Web of Science\nVR 1.0\n";

TEST(TabDelimitedTest, RowsBecomeTaggedRecords) {
  struct Case {
    const char* what;
    std::string input;
    std::string expected;
  };
  const std::string wrapped_title =
      "TI Mapping the application of Geographic Information System (GIS) in real\n"
      "   estate: a bibliometric analysis\n";
  const Case cases[] = {
      {"tags, LF", "PT\tAU\tTI\tUT\nJ\tSmith, J; Doe, K\tA title\tWOS:1\n",
       std::string(kHead) + "PT J\nAU Smith, J\n   Doe, K\nTI A title\nUT WOS:1\nER\n\nEF\n"},
      {"full names, CR LF, fields in tagged order",
       "Publication Type\tUT (Unique WOS ID)\tArticle Title\tWeb of Science Record\r\n"
       "J\tWOS:1\tA title\tyes\r\n",
       std::string(kHead) + "PT J\nTI A title\nUT WOS:1\nER\n\nEF\n"},
      {"UTF-8 mark kept, blank rows and empty fields left out",
       "\xEF\xBB\xBFPT\tAU\tDE\n\nB\tAb, C\t\n\t\t\n",
       "\xEF\xBB\xBF" + std::string(kHead) + "PT B\nAU Ab, C\nER\n\nEF\n"},
      {"quoted fields, doubled quote, quote inside a plain field",
       "PT\tTI\tSO\tDE\nJ\t\"A \"\"quoted\"\" title; with a semicolon\"\t\"Smart\" cities\t\"\"\n",
       std::string(kHead) +
           "PT J\nTI A \"quoted\" title; with a semicolon\nSO \"Smart\" cities\nER\n\nEF\n"},
      {"a quote that never closes stays", "PT\tTI\tSO\nJ\t\"Unclosed title\tSource\n",
       std::string(kHead) + "PT J\nTI \"Unclosed title\nSO Source\nER\n\nEF\n"},
      {"addresses split outside the author list, each with its period",
       "PT\tC1\nJ\t[Smith, J; Doe, K] Univ A, Paris, France; [Roe, L] Univ B, Oslo, Norway\n",
       std::string(kHead) + "PT J\nC1 [Smith, J; Doe, K] Univ A, Paris, France.\n"
                            "   [Roe, L] Univ B, Oslo, Norway.\nER\n\nEF\n"},
      {"wrapped at 75 bytes; abstract on one line",
       "PT\tTI\tAB\nJ\tMapping the application of Geographic Information System (GIS) in real "
       "estate: a bibliometric analysis\t" +
           std::string(120, 'a') + " b\n",
       std::string(kHead) + "PT J\n" + wrapped_title + "AB " + std::string(120, 'a') +
           " b\nER\n\nEF\n"},
      {"Windows-1252 bytes kept", "PT\tAU\nJ\tMu\xDFhoff, O\n",
       std::string(kHead) + "PT J\nAU Mu\xDFhoff, O\nER\n\nEF\n"},
      {"UTF-16LE with a pair of surrogates",
       std::string("\xFF\xFEP\0T\0\t\0T\0I\0\n\0J\0\t\0\xFC\0\x3D\xD8\x00\xDE\r\0\n\0", 28),
       "\xEF\xBB\xBF" + std::string(kHead) + "PT J\nTI \xC3\xBC\xF0\x9F\x98\x80\nER\n\nEF\n"},
      {"last row without a line end", "PT\tPY\nJ\t2020",
       std::string(kHead) + "PT J\nPY 2020\nER\n\nEF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ConvertTabDelimited(c.input), c.expected);
    // The same bytes fed one at a time.
    std::string out;
    TabDelimitedConverter converter(out);
    for (char byte : c.input) converter.Feed(std::string_view(&byte, 1));
    converter.Finish();
    EXPECT_EQ(out, c.expected);
  }
}

TEST(TabDelimitedTest, HeadersAndColumnNames) {
  EXPECT_TRUE(IsTabDelimitedHeader("PT\tAU\tBA"));
  EXPECT_TRUE(IsTabDelimitedHeader("\xEF\xBB\xBFPublication Type\tAuthors\r"));
  EXPECT_TRUE(IsTabDelimitedHeader(std::string("\xFF\xFEP\0T\0\t\0A\0U\0", 12)));
  EXPECT_TRUE(IsTabDelimitedHeader("\"PT\"\t\"AU\""));
  EXPECT_FALSE(IsTabDelimitedHeader("PT J"));
  EXPECT_FALSE(IsTabDelimitedHeader("Authors\tTitle"));
  EXPECT_EQ(TagOfColumn("Times Cited, All Databases"), "Z9");
  EXPECT_EQ(TagOfColumn("UT (Unique WOS ID)"), "UT");
  EXPECT_EQ(TagOfColumn(" AF "), "AF");
  EXPECT_EQ(TagOfColumn("Web of Science Record"), "");
}

}  // namespace
}  // namespace wosnet
