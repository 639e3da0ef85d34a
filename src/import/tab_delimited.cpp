// The tab-delimited export to the tagged layout: bytes are decoded (UTF-16
// to UTF-8), cut into quoted or plain fields and rows, and each row written
// as one tagged record under the tags of the header row.
#include "import/tab_delimited.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "base/utf8.h"

namespace wosnet {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Mark = "\xFF\xFE";
constexpr std::string_view kContinuation = "   ";
constexpr std::string_view kListSeparator = "; ";

// Full field names of the current export and their tags.
constexpr std::array<std::pair<std::string_view, std::string_view>, 75> kColumnTags = {{
    {"Publication Type", "PT"},
    {"Authors", "AU"},
    {"Book Authors", "BA"},
    {"Book Editors", "BE"},
    {"Book Group Authors", "GP"},
    {"Author Full Names", "AF"},
    {"Book Author Full Names", "BF"},
    {"Group Authors", "CA"},
    {"Article Title", "TI"},
    {"Source Title", "SO"},
    {"Book Series Title", "SE"},
    {"Book Series Subtitle", "BS"},
    {"Language", "LA"},
    {"Document Type", "DT"},
    {"Conference Title", "CT"},
    {"Conference Date", "CY"},
    {"Conference Location", "CL"},
    {"Conference Sponsor", "SP"},
    {"Conference Host", "HO"},
    {"Author Keywords", "DE"},
    {"Keywords Plus", "ID"},
    {"Abstract", "AB"},
    {"Addresses", "C1"},
    {"Affiliations", "C3"},
    {"Reprint Addresses", "RP"},
    {"Email Addresses", "EM"},
    {"Researcher Ids", "RI"},
    {"ORCIDs", "OI"},
    {"Funding Orgs", "FU"},
    {"Funding Name Preferred", "FP"},
    {"Funding Text", "FX"},
    {"Cited References", "CR"},
    {"Cited Reference Count", "NR"},
    {"Times Cited, WoS Core", "TC"},
    {"Times Cited, All Databases", "Z9"},
    {"180 Day Usage Count", "U1"},
    {"Since 2013 Usage Count", "U2"},
    {"Publisher", "PU"},
    {"Publisher City", "PI"},
    {"Publisher Address", "PA"},
    {"ISSN", "SN"},
    {"eISSN", "EI"},
    {"ISBN", "BN"},
    {"Journal Abbreviation", "J9"},
    {"Journal ISO Abbreviation", "JI"},
    {"Publication Date", "PD"},
    {"Publication Year", "PY"},
    {"Volume", "VL"},
    {"Issue", "IS"},
    {"Part Number", "PN"},
    {"Supplement", "SU"},
    {"Special Issue", "SI"},
    {"Meeting Abstract", "MA"},
    {"Start Page", "BP"},
    {"End Page", "EP"},
    {"Article Number", "AR"},
    {"DOI", "DI"},
    {"DOI Link", "DL"},
    {"Book DOI", "D2"},
    {"Early Access Date", "EA"},
    {"Number of Pages", "PG"},
    {"WoS Categories", "WC"},
    {"Web of Science Index", "WE"},
    {"Research Areas", "SC"},
    {"IDS Number", "GA"},
    {"Pubmed Id", "PM"},
    {"Open Access Designations", "OA"},
    {"Highly Cited Status", "HC"},
    {"Hot Paper Status", "HP"},
    {"Date of Export", "DA"},
    {"UT (Unique WOS ID)", "UT"},
    {"UT (Unique ID)", "UT"},
    {"Web of Science Record", ""},
    {"Book Series", "SE"},
    {"Keywords", "ID"},
}};

// The order of the fields in a record of the tagged layout.
constexpr std::string_view kTaggedOrder[] = {
    "PT", "AU", "BA", "AF", "BF", "BE", "CA", "GP", "TI", "SO", "SE", "BS", "LA", "DT", "CT",
    "CY", "CL", "SP", "HO", "DE", "ID", "AB", "C1", "C3", "RP", "EM", "RI", "OI", "FU", "FP",
    "FX", "CR", "NR", "TC", "Z9", "U1", "U2", "PU", "PI", "PA", "SN", "EI", "BN", "J9", "JI",
    "PD", "PY", "VL", "IS", "PN", "SU", "SI", "MA", "BP", "EP", "AR", "DI", "DL", "D2", "EA",
    "PG", "WC", "WE", "SC", "GA", "UT", "PM", "OA", "HC", "HP", "DA"};

bool IsTagCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The tags whose values the tagged layout writes one per line.
bool IsListTag(std::string_view tag) {
  return tag == "AU" || tag == "AF" || tag == "BA" || tag == "BF" || tag == "BE" || tag == "CR";
}

// The tags whose one value the tagged layout writes on one line however long;
// the others it wraps at a space so that no line is longer than kWrapWidth.
bool IsUnwrappedTag(std::string_view tag) {
  return tag == "AB" || tag == "RP" || tag == "SP" || tag == "WE";
}
constexpr size_t kWrapWidth = 75;

// One field over tagged lines: words are put on a line while it stays within
// the width; a word longer than that has a line of its own.
void AppendWrapped(std::string& out, std::string_view tag, std::string_view value) {
  out += tag;
  out += ' ';
  size_t line = tag.size() + 1;
  bool first = true;
  while (true) {
    const size_t end = value.find(' ');
    const std::string_view word = value.substr(0, end);
    if (first) {
      first = false;
    } else if (line + 1 + word.size() <= kWrapWidth) {
      out += ' ';
      ++line;
    } else {
      out += '\n';
      out += kContinuation;
      line = kContinuation.size();
    }
    out += word;
    line += word.size();
    if (end == std::string_view::npos) break;
    value.remove_prefix(end + 1);
  }
  out += '\n';
}

// Decodes UTF-16LE code units to UTF-8; an odd byte or a high surrogate
// without its pair yet stays in `carry`.
void DecodeUtf16(std::string& carry, std::string_view bytes, std::string& out) {
  std::string data = std::move(carry);
  data.append(bytes);
  carry.clear();
  const size_t used = AppendUtf8FromUtf16(out, data, false);
  carry.assign(data, used, std::string::npos);
}

// Writes one address list: "[A; B] Univ X, City, Country; [C] Univ Y, ..."
// gives one line per address, each ending with ".".
void AppendAddresses(std::string& out, std::string_view value) {
  bool first = true;
  auto line = [&](std::string_view address) {
    address = Trimmed(address);
    if (address.empty()) return;
    out += first ? std::string_view("C1 ") : kContinuation;
    out += address;
    if (address.back() != '.') out += '.';
    out += '\n';
    first = false;
  };
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '[') ++depth;
    if (value[i] == ']' && depth > 0) --depth;
    if (depth == 0 && value.compare(i, kListSeparator.size(), kListSeparator) == 0) {
      line(value.substr(start, i - start));
      start = i + kListSeparator.size();
      i = start - 1;
    }
  }
  line(value.substr(start));
}

void AppendList(std::string& out, std::string_view tag, std::string_view value) {
  bool first = true;
  while (true) {
    const size_t end = value.find(kListSeparator);
    const std::string_view item = Trimmed(value.substr(0, end));
    if (!item.empty()) {
      if (first) {
        out += tag;
        out += ' ';
      } else {
        out += kContinuation;
      }
      out += item;
      out += '\n';
      first = false;
    }
    if (end == std::string_view::npos) break;
    value.remove_prefix(end + kListSeparator.size());
  }
}

}  // namespace

std::string_view TagOfColumn(std::string_view name) {
  name = Trimmed(name);
  if (name.size() == 2 && IsTagCharacter(name[0]) && IsTagCharacter(name[1])) return name;
  for (const auto& [column, tag] : kColumnTags) {
    if (column == name) return tag;
  }
  return {};
}

bool IsTabDelimitedHeader(std::string_view first_line) {
  std::string text;
  if (first_line.substr(0, 2) == kUtf16Mark) {
    // The header's names are ASCII: every other byte.
    for (size_t i = 2; i < first_line.size(); i += 2) text += first_line[i];
  } else {
    if (first_line.substr(0, 3) == kUtf8Mark) first_line.remove_prefix(3);
    text = first_line;
  }
  const size_t tab = text.find('\t');
  if (tab == std::string::npos) return false;
  std::string_view first = Trimmed(std::string_view(text).substr(0, tab));
  if (first.size() >= 2 && first.front() == '"' && first.back() == '"') {
    first = first.substr(1, first.size() - 2);
  }
  return first == "PT" || first == "Publication Type";
}

// Decides the encoding from the first bytes gathered (a UTF-16 or UTF-8
// byte-order mark, or none) and converts them.
void TabDelimitedConverter::TakeStart() {
  std::string start;
  start.swap(start_);
  std::string_view text = start;
  if (text.substr(0, kUtf16Mark.size()) == kUtf16Mark) {
    encoding_ = Encoding::kUtf16;
    text.remove_prefix(kUtf16Mark.size());
    marked_ = true;
  } else {
    encoding_ = Encoding::kByteText;
    if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
      text.remove_prefix(kUtf8Mark.size());
      marked_ = true;
    }
  }
  Feed(text);
}

void TabDelimitedConverter::Feed(std::string_view bytes) {
  if (encoding_ == Encoding::kUnknown) {
    start_.append(bytes);
    if (start_.size() >= kUtf8Mark.size()) TakeStart();
    return;
  }
  if (encoding_ == Encoding::kUtf16) {
    std::string decoded;
    DecodeUtf16(utf16_, bytes, decoded);
    FeedText(decoded);
  } else {
    FeedText(bytes);
  }
}

void TabDelimitedConverter::FeedText(std::string_view text) {
  for (char c : text) {
    if (quoted_) {
      // A quoted field ends with a quote before a tab or the line end; a
      // field that only starts with a quote is taken as it is.
      if (!quote_seen_ && c == '"') {
        quote_seen_ = true;
        raw_ += c;
        continue;
      }
      if (quote_seen_ && c == '"') {
        quote_seen_ = false;
        field_ += '"';
        raw_ += c;
        continue;
      }
      if (quote_seen_ && (c == '\t' || c == '\n' || c == '\r')) {
        quoted_ = false;
        quote_seen_ = false;
      } else if (c == '\t' || c == '\n' || quote_seen_) {
        field_ = std::move(raw_);
        quoted_ = false;
        quote_seen_ = false;
      } else {
        field_ += c;
        raw_ += c;
        continue;
      }
    }
    if (c == '\t') {
      EndField();
    } else if (c == '\n') {
      EndField();
      EndRow();
    } else if (c == '"' && !field_started_) {
      quoted_ = true;
      field_started_ = true;
      raw_.assign(1, c);
    } else {
      field_ += c;
      field_started_ = true;
    }
  }
}

void TabDelimitedConverter::EndField() {
  row_.push_back(std::move(field_));
  field_.clear();
  quoted_ = false;
  quote_seen_ = false;
  field_started_ = false;
}

void TabDelimitedConverter::EndRow() {
  if (!header_read_) {
    for (const std::string& name : row_) tags_.emplace_back(TagOfColumn(name));
    // The columns in the order of the tagged layout's fields; columns of
    // other tags follow in their own order.
    for (std::string_view tag : kTaggedOrder) {
      for (size_t i = 0; i < tags_.size(); ++i) {
        if (tags_[i] == tag) order_.push_back(i);
      }
    }
    for (size_t i = 0; i < tags_.size(); ++i) {
      if (std::find(std::begin(kTaggedOrder), std::end(kTaggedOrder), tags_[i]) ==
          std::end(kTaggedOrder)) {
        order_.push_back(i);
      }
    }
    header_read_ = true;
    if (marked_) out_ += kUtf8Mark;
    out_ += "FN Clarivate Analytics Web of Science\nVR 1.0\n";
  } else {
    bool any = false;
    for (const std::string& field : row_) any = any || !Trimmed(field).empty();
    if (any) WriteRecord();
  }
  row_.clear();
}

void TabDelimitedConverter::WriteRecord() {
  // The record starts with its publication type, wherever its column is.
  std::string_view type;
  for (size_t i = 0; i < row_.size() && i < tags_.size(); ++i) {
    if (tags_[i] == "PT") type = Trimmed(row_[i]);
  }
  out_ += "PT ";
  out_ += type;
  out_ += '\n';
  for (const size_t i : order_) {
    if (i >= row_.size()) continue;
    const std::string& tag = tags_[i];
    if (tag.empty() || tag == "PT") continue;
    std::string& field = row_[i];
    // A line end inside a quoted field would end the tagged line.
    for (char& c : field) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    const std::string_view value = Trimmed(field);
    if (value.empty()) continue;
    if (tag == "C1") {
      AppendAddresses(out_, value);
    } else if (IsListTag(tag)) {
      AppendList(out_, tag, value);
    } else if (IsUnwrappedTag(tag)) {
      out_ += tag;
      out_ += ' ';
      out_ += value;
      out_ += '\n';
    } else {
      AppendWrapped(out_, tag, value);
    }
  }
  out_ += "ER\n\n";
  ++records_;
}

void TabDelimitedConverter::Finish() {
  if (encoding_ == Encoding::kUnknown) TakeStart();       // fewer bytes than a mark
  if (quoted_ && !quote_seen_) field_ = std::move(raw_);  // no closing quote
  if (!field_.empty() || field_started_ || !row_.empty()) {
    EndField();
    EndRow();
  }
  if (header_read_) out_ += "EF\n";
}

std::string ConvertTabDelimited(std::string_view input) {
  std::string out;
  TabDelimitedConverter converter(out);
  converter.Feed(input);
  converter.Finish();
  return out;
}

}  // namespace wosnet
