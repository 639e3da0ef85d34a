// The Web of Science "Tab delimited" export turned into the "Plain text"
// (tagged) layout that the import reads: a header row of field tags or full
// field names, then one record per row. Text in UTF-8 with a byte-order mark
// or UTF-16 little-endian with one (the "Win" variant, turned into UTF-8);
// fields may be in double quotes, as a spreadsheet program saves them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wosnet {

// The two-letter tag of a column name of a tab-delimited header ("AU" or
// "Authors" give "AU"); empty for a column the tagged layout has no tag for.
std::string_view TagOfColumn(std::string_view name);

// Whether the first line of a file (byte-order mark and quotes allowed) is
// the header of a tab-delimited export.
bool IsTabDelimitedHeader(std::string_view first_line);

// Converts a tab-delimited export as its bytes are fed, appending the tagged
// layout to `out` as the Web of Science writes it (UTF-8, LF line ends, a
// byte-order mark when the input has one): "FN"/"VR" lines, then per row
// "PT ..." to "ER" and an empty line with the fields in their tagged order,
// and "EF" at Finish(). The fields that the tagged
// layout writes one value per line (authors, editors, cited references,
// addresses, affiliations) are split at "; "; an address list only outside
// its "[author list]", each address ending with ".". The other fields are
// wrapped at a space as that layout wraps them (lines of at most 75 bytes),
// but for the abstract, reprint address, sponsor and index, one line each.
// A field in double quotes (a doubled one inside) loses its quotes when the
// closing quote stands before a tab or the line end.
// Bytes of a single-byte text are kept as they are. Memory holds one row.
class TabDelimitedConverter {
 public:
  explicit TabDelimitedConverter(std::string& out) : out_(out) {}

  void Feed(std::string_view bytes);
  void Finish();

  // Rows converted so far.
  long long records() const { return records_; }

 private:
  void TakeStart();
  void FeedText(std::string_view text);  // UTF-8 or single-byte text
  void EndField();
  void EndRow();
  void WriteRecord();

  std::string& out_;
  enum class Encoding { kUnknown, kByteText, kUtf16 } encoding_ = Encoding::kUnknown;
  std::string start_;        // the first bytes, until the byte-order mark is known
  bool marked_ = false;      // the input began with a byte-order mark: so does the output
  std::string utf16_;        // an odd byte or an unpaired surrogate carried over
  std::string field_;        // the field being read
  std::string raw_;          // a quoted field's bytes, quotes included
  bool quoted_ = false;      // inside a quoted field
  bool quote_seen_ = false;  // a quote inside a quoted field: its end or a doubled one
  bool field_started_ = false;
  std::vector<std::string> row_;
  std::vector<std::string> tags_;  // one per column; empty when the header is not read yet
  std::vector<size_t> order_;      // the columns in the order their fields are written
  bool header_read_ = false;
  long long records_ = 0;
};

// The tagged layout of a whole tab-delimited export held in memory.
std::string ConvertTabDelimited(std::string_view input);

}  // namespace wosnet
