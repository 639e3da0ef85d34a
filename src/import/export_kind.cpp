// Recognising an input file by its first bytes: signatures of binary files,
// the header row of a tab-delimited export, tagged record lines, and the
// marks of other tools' exports.
#include "import/export_kind.h"

#include <algorithm>
#include <vector>

#include "base/byte_file.h"
#include "base/platform.h"
#include "import/recoding.h"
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

Recognised Other(std::string looks_like) {
  Recognised recognised;
  recognised.looks_like = std::move(looks_like);
  return recognised;
}

Recognised NoRecord(std::string holds) {
  Recognised recognised = Other(std::move(holds));
  recognised.no_record = true;
  return recognised;
}

Recognised Export(ExportKind kind) {
  Recognised recognised;
  recognised.kind = kind;
  return recognised;
}

// Whether a line holds only blanks (or nothing).
bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

Recognised RecogniseText(std::string_view head, std::string_view text, bool whole);

}  // namespace

Recognised RecogniseExport(std::string_view head, bool whole) {
  const bool recode = NeedsRecoding(head);
  Recognised recognised =
      RecogniseText(head, recode ? RecodedHead(head) : std::string(head), whole);
  recognised.recode = recode && recognised.kind != ExportKind::kOther;
  return recognised;
}

namespace {

// The kind of a file from its first bytes as they are (`head`) and as text
// (`text`, recoded where needed).
Recognised RecogniseText(std::string_view head, std::string_view text, bool whole) {
  // Signatures of binary files.
  if (StartsWith(head, "%PDF")) return Other("a PDF document");
  if (StartsWith(head, "PK\x03\x04")) return Other("a ZIP archive (such as an .xlsx workbook)");
  if (StartsWith(head, "\xD0\xCF\x11\xE0")) return Other("a Microsoft Office file (such as .xls)");
  if (StartsWith(head, "{\\rtf")) return Other("an RTF document");

  const size_t line_end = text.find('\n');
  if (IsTabDelimitedHeader(text.substr(0, line_end))) {
    // A header row alone, or followed by blank lines only, holds no record.
    if (whole) {
      bool row = false;
      for (std::string_view line : Lines(text.substr(std::min(line_end, text.size())))) {
        row = row || !IsBlank(line);
      }
      if (!row) return NoRecord("the header row of a tab-delimited export, no data row");
    }
    return Export(ExportKind::kTabDelimited);
  }

  // The text with any byte-order mark removed.
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return Other(text.empty() && whole ? "an empty file" : "a file of blank lines");
  }

  // Tagged records: a "PT " line, in any case. A header or "ER" lines
  // without one hold no record, unless more may follow the head.
  const std::vector<std::string_view> lines = Lines(text);
  bool record_ends = false;
  for (std::string_view line : lines) {
    if (HasTag(line, "PT ")) return Export(ExportKind::kPlainText);
    record_ends = record_ends || IsRecordEnd(line);
  }
  const std::string_view first = lines.empty() ? text : lines.front();
  const bool header = HasTag(first, "FN ") || HasTag(first, "VR ");
  if (header || record_ends) {
    if (!whole) return Export(ExportKind::kPlainText);
    const char* holds = header && record_ends ? "a Web of Science header and ER lines"
                        : header              ? "a Web of Science header (FN, VR lines)"
                                              : "ER lines";
    return NoRecord(std::string(holds) + ", no PT line");
  }

  // Bytes no text holds: random bytes may look like anything below.
  if (Count(text, '\0') > 0 || std::count_if(text.begin(), text.end(), [](char c) {
                                 return static_cast<unsigned char>(c) < 8;
                               }) > 0) {
    return Other("a binary file");
  }

  // Other tools' exports.
  for (std::string_view line : lines) {
    if (StartsWith(line, "TY  - ")) return Other("a RIS file");
    if (StartsWith(line, "PMID- ")) return Other("a PubMed (MEDLINE) file");
    if (line.size() > 1 && line[0] == '@' && line.find('{') != std::string_view::npos) {
      return Other("a BibTeX file");
    }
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

}  // namespace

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
