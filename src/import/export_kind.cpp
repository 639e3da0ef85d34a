// Recognising an input file by its first bytes: signatures of binary files,
// the header row of a tab-delimited export, tagged record lines, and the
// marks of other tools' exports.
#include "import/export_kind.h"

#include <algorithm>
#include <vector>

#include "base/byte_file.h"
#include "base/platform.h"
#include "import/tab_delimited.h"

namespace wosnet {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the line starts with the tag (two letters and a space), in any case.
bool HasTag(std::string_view line, std::string_view tag) {
  if (line.size() < tag.size()) return false;
  for (size_t i = 0; i < tag.size(); ++i) {
    if (UpperAscii(line[i]) != tag[i]) return false;
  }
  return true;
}

// Whether the line is the record end "ER" (spaces and a CR may follow).
bool IsRecordEnd(std::string_view line) {
  if (!HasTag(line, "ER")) return false;
  for (char c : line.substr(2)) {
    if (c != ' ' && c != '\r') return false;
  }
  return true;
}

// The lines of the text; the last one may be cut short by the head's end.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

size_t Count(std::string_view text, char c) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

Recognised Other(std::string looks_like) { return {ExportKind::kOther, std::move(looks_like)}; }

}  // namespace

Recognised RecogniseExport(std::string_view head, bool whole) {
  // Signatures of binary files.
  if (StartsWith(head, "%PDF")) return Other("a PDF document");
  if (StartsWith(head, "PK\x03\x04")) return Other("a ZIP archive (such as an .xlsx workbook)");
  if (StartsWith(head, "\xD0\xCF\x11\xE0")) return Other("a Microsoft Office file (such as .xls)");
  if (StartsWith(head, "{\\rtf")) return Other("an RTF document");

  const size_t line_end = head.find('\n');
  if (IsTabDelimitedHeader(head.substr(0, line_end))) return {ExportKind::kTabDelimited, ""};

  // The text with any byte-order mark removed; UTF-16 seen through its ASCII.
  std::string narrowed;
  std::string_view text = head;
  if (StartsWith(text, "\xFF\xFE")) {
    for (size_t i = 2; i < text.size(); i += 2) narrowed += text[i];
    text = narrowed;
  } else if (StartsWith(text, "\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return Other(text.empty() && whole ? "an empty file" : "a file of blank lines");
  }

  // Tagged records: a "PT " line or an "ER" line, in any case.
  const std::vector<std::string_view> lines = Lines(text);
  for (std::string_view line : lines) {
    if (HasTag(line, "PT ") || IsRecordEnd(line)) return {ExportKind::kPlainText, ""};
  }
  const std::string_view first = lines.empty() ? text : lines.front();
  if (HasTag(first, "FN ") || HasTag(first, "VR ")) {
    // A header with no record yet: the records may come after the head.
    if (whole) return Other("a Web of Science export with no record");
    return {ExportKind::kPlainText, ""};
  }

  // Other tools' exports.
  for (std::string_view line : lines) {
    if (StartsWith(line, "TY  - ")) return Other("a RIS file");
    if (StartsWith(line, "PMID- ")) return Other("a PubMed (MEDLINE) file");
    if (line.size() > 1 && line[0] == '@' && line.find('{') != std::string_view::npos) {
      return Other("a BibTeX file");
    }
  }
  if (Count(text, '\0') > 0 || std::count_if(text.begin(), text.end(), [](char c) {
                                 return static_cast<unsigned char>(c) < 8;
                               }) > 0) {
    return Other("a binary file");
  }
  if (first.find("Authors") != std::string_view::npos &&
      (first.find("Source title") != std::string_view::npos ||
       first.find("EID") != std::string_view::npos)) {
    return Other("a Scopus CSV export");
  }
  if (Count(first, '\t') >= 2) return Other("a tab-delimited file without Web of Science columns");
  if (Count(first, ',') >= 2 || Count(first, ';') >= 2) return Other("a CSV file");
  return Other("a text file with no Web of Science record");
}

bool RecogniseExportFile(const std::string& path, Recognised& recognised, int& os_error) {
  ByteFile file = ByteFile::OpenForReading(path);
  if (!file.is_open()) {
    os_error = platform::LastError();
    return false;
  }
  std::string head(kRecogniseBytes, '\0');
  size_t size = 0;
  while (size < head.size()) {
    const size_t got = file.Read(head.data() + size, head.size() - size);
    if (got == 0) break;
    size += got;
  }
  if (file.error() != 0) {
    os_error = file.error();
    return false;
  }
  // One byte more tells whether the head is the whole file.
  char more = 0;
  const bool whole = size < head.size() || file.Read(&more, 1) == 0;
  head.resize(size);
  recognised = RecogniseExport(head, whole);
  return true;
}

}  // namespace wosnet
