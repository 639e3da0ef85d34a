// What an input file is: a Web of Science "Plain text" export, a "Tab
// delimited" one, or something else (another tool's export, a binary file, an
// empty file), told from its first bytes.
#pragma once

#include <string>
#include <string_view>

namespace wosnet {

enum class ExportKind { kPlainText, kTabDelimited, kOther };

struct Recognised {
  ExportKind kind = ExportKind::kOther;
  // For kOther, what the file looks like, e.g. "a BibTeX file", "empty";
  // with `no_record`, what an export without any record holds instead.
  std::string looks_like;
  // An export (a header, ER lines, a tab-delimited header row) with no record.
  bool no_record = false;
  // UTF-16 text or lines ended by CR alone: read through the recoder
  // (import/recoding.h).
  bool recode = false;
};

// How many bytes of a file are looked at.
inline constexpr size_t kRecogniseBytes = 1 << 20;

// Tells the kind from the first bytes of a file; `whole` says that they are
// the whole file. A tagged export that is merely damaged (a lost tag, a
// record cut short, tags in lower case) is still plain text; one without any
// record is not. UTF-16 (with its byte-order mark) and CR line ends are
// recognised through their recoding.
Recognised RecogniseExport(std::string_view head, bool whole);

// Reads the first bytes of the file and tells its kind; false (with the
// system's error number) when the file cannot be read.
bool RecogniseExportFile(const std::string& path, Recognised& recognised, int& os_error);

// The text that says what the program reads, for a message about a file of
// another kind.
inline constexpr char kWhatIsRead[] =
    "wosnet reads Web of Science exports saved as \"Plain text\" or \"Tab delimited\" "
    "(UTF-8 or Win/UTF-16).";

}  // namespace wosnet
