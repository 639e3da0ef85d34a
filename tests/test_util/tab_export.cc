// Writing a plain-text export out as a tab-delimited one, for round trips.
#include "tab_export.h"

#include <map>
#include <set>
#include <vector>

namespace wosnet::testing {
namespace {

// The columns of the current export, in its order, with their full names.
const std::vector<std::pair<std::string, std::string>> kColumns = {
    {"PT", "Publication Type"},
    {"AU", "Authors"},
    {"BA", "Book Authors"},
    {"BE", "Book Editors"},
    {"GP", "Book Group Authors"},
    {"AF", "Author Full Names"},
    {"BF", "Book Author Full Names"},
    {"CA", "Group Authors"},
    {"TI", "Article Title"},
    {"SO", "Source Title"},
    {"SE", "Book Series Title"},
    {"BS", "Book Series Subtitle"},
    {"LA", "Language"},
    {"DT", "Document Type"},
    {"CT", "Conference Title"},
    {"CY", "Conference Date"},
    {"CL", "Conference Location"},
    {"SP", "Conference Sponsor"},
    {"HO", "Conference Host"},
    {"DE", "Author Keywords"},
    {"ID", "Keywords Plus"},
    {"AB", "Abstract"},
    {"C1", "Addresses"},
    {"C3", "Affiliations"},
    {"RP", "Reprint Addresses"},
    {"EM", "Email Addresses"},
    {"RI", "Researcher Ids"},
    {"OI", "ORCIDs"},
    {"FU", "Funding Orgs"},
    {"FP", "Funding Name Preferred"},
    {"FX", "Funding Text"},
    {"CR", "Cited References"},
    {"NR", "Cited Reference Count"},
    {"TC", "Times Cited, WoS Core"},
    {"Z9", "Times Cited, All Databases"},
    {"U1", "180 Day Usage Count"},
    {"U2", "Since 2013 Usage Count"},
    {"PU", "Publisher"},
    {"PI", "Publisher City"},
    {"PA", "Publisher Address"},
    {"SN", "ISSN"},
    {"EI", "eISSN"},
    {"BN", "ISBN"},
    {"J9", "Journal Abbreviation"},
    {"JI", "Journal ISO Abbreviation"},
    {"PD", "Publication Date"},
    {"PY", "Publication Year"},
    {"VL", "Volume"},
    {"IS", "Issue"},
    {"PN", "Part Number"},
    {"SU", "Supplement"},
    {"SI", "Special Issue"},
    {"MA", "Meeting Abstract"},
    {"BP", "Start Page"},
    {"EP", "End Page"},
    {"AR", "Article Number"},
    {"DI", "DOI"},
    {"DL", "DOI Link"},
    {"D2", "Book DOI"},
    {"EA", "Early Access Date"},
    {"PG", "Number of Pages"},
    {"WC", "WoS Categories"},
    {"WE", "Web of Science Index"},
    {"SC", "Research Areas"},
    {"GA", "IDS Number"},
    {"PM", "Pubmed Id"},
    {"OA", "Open Access Designations"},
    {"HC", "Highly Cited Status"},
    {"HP", "Hot Paper Status"},
    {"DA", "Date of Export"},
    {"UT", "UT (Unique WOS ID)"},
};

// Repeated lines under these tags are separate entries and get joined with "; ". Lines of any
// other tag count as one wrapped text and get joined with a space.
bool IsList(const std::string& tag) {
  return tag == "AU" || tag == "AF" || tag == "BA" || tag == "BF" || tag == "BE" || tag == "CR" ||
         tag == "C1";
}

// Expects whole UTF-8 sequences, as IsUtf8 checks them: the lead byte alone decides how many bytes
// are read. The result starts with the byte-order mark FF FE.
std::string Utf16(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  // Low byte first, to match the mark.
  auto unit = [&](unsigned u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    unsigned code = c;
    size_t n = 1;
    // The lead byte gives the sequence length and the top bits of the code point. For E2 82 AC, n
    // is 3 and code starts as 2, then becomes 0x82 and finally 0x20AC, written as AC 20.
    if (c >= 0xF0) {
      code = c & 0x07, n = 4;
    } else if (c >= 0xE0) {
      code = c & 0x0F, n = 3;
    } else if (c >= 0xC0) {
      code = c & 0x1F, n = 2;
    }
    // The mask also drops the sign bits that a signed char brings in when it widens.
    for (size_t k = 1; k < n; ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    i += n;
    // Code points past 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, which gives 0xD83D
    // and 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      unit(0xD800 + (code >> 10));
      unit(0xDC00 + (code & 0x3FF));
    } else {
      unit(code);
    }
  }
  return out;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // A continuation byte in lead position, or a byte from 0xF8 up, gives 0 and is refused.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > bytes.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// Works in two passes: the lines are first gathered by tag for each record, then written as rows.
// The header needs the first pass finished, since tags outside kColumns add columns at the end.
std::string PlainToTabDelimited(std::string_view plain, TabHeader header, TabEncoding encoding,
                                std::string_view line_end) {
  // The mark is taken off so that it doesn't stick to the first line, and remembered for the UTF-8
  // result.
  const bool marked = plain.substr(0, 3) == "\xEF\xBB\xBF";
  if (marked) plain.remove_prefix(3);
  // Records as tag -> lines.
  std::vector<std::map<std::string, std::vector<std::string>>> records;
  std::vector<std::string> extra_tags;  // tags not among the columns above
  std::set<std::string> known;
  for (const auto& column : kColumns) known.insert(column.first);
  std::string tag;
  bool in_record = false;
  while (!plain.empty()) {
    size_t end = plain.find('\n');
    std::string line(plain.substr(0, end));
    // A last line without a newline is still taken, and leaves plain empty to end the loop.
    plain.remove_prefix(end == std::string_view::npos ? plain.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only a PT line opens a record, so lines ahead of the first one and between ER and the next
    // PT are skipped.
    if (line.rfind("PT ", 0) == 0) {
      records.emplace_back();
      in_record = true;
    }
    if (!in_record) continue;
    if (line == "ER") {
      in_record = false;
      continue;
    }
    if (line.rfind("   ", 0) != 0 && line.size() >= 2) {
      tag = line.substr(0, 2);
      // Adding the tag to known keeps it from getting a second column; extra columns stand in
      // order of first appearance.
      if (!known.count(tag)) {
        known.insert(tag);
        extra_tags.push_back(tag);
      }
      // substr(3) throws on a line of two characters, so a bare tag is stored as an empty value.
      records.back()[tag].push_back(line.size() > 3 ? line.substr(3) : "");
    } else if (!tag.empty()) {
      // A continuation line belongs to the last tag seen.
      records.back()[tag].push_back(line.size() > 3 ? line.substr(3) : "");
    }
  }
  std::vector<std::pair<std::string, std::string>> columns = kColumns;
  // No full name is known for these, so the tag heads the column in both header styles.
  for (const std::string& extra : extra_tags) columns.emplace_back(extra, extra);

  std::string out;
  for (size_t i = 0; i < columns.size(); ++i) {
    out += i ? "\t" : "";
    out += header == TabHeader::kTags ? columns[i].first : columns[i].second;
  }
  out += line_end;
  for (const auto& record : records) {
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i) out += '\t';
      const auto it = record.find(columns[i].first);
      // The tab is already out, so a missing field leaves an empty cell and later cells stay in
      // their columns.
      if (it == record.end()) continue;
      const bool list = IsList(columns[i].first);
      for (size_t k = 0; k < it->second.size(); ++k) {
        std::string value = it->second[k];
        // Done per address before joining: "X." and "Y." become "X; Y".
        if (columns[i].first == "C1" && !value.empty() && value.back() == '.') value.pop_back();
        if (k) out += list ? "; " : " ";
        out += value;
      }
    }
    out += line_end;
  }
  // Utf16 adds its own mark, so marked matters only for UTF-8.
  if (encoding == TabEncoding::kUtf16) return Utf16(out);
  return marked ? "\xEF\xBB\xBF" + out : out;
}

}  // namespace wosnet::testing
