// Thesaurus: reads the lines of a VOSviewer thesaurus file and checks them
// before any unit is touched, so that a bad file stops the run whole.
#include "network/thesaurus.h"

#include <vector>

#include "base/byte_file.h"
#include "base/platform.h"
#include "base/utf8.h"
#include "network/case_fold.h"

namespace wosnet {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeader = "label\treplace by";

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

struct Line {
  size_t number;
  std::string label;
  std::string replace_by;
  std::string key;
};

std::string At(std::string_view name, size_t line) {
  return std::string(name) + " line " + std::to_string(line) + ": ";
}

}  // namespace

std::optional<Thesaurus> Thesaurus::Parse(std::string_view bytes, std::string_view name,
                                          std::string& message) {
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    bytes.remove_prefix(kByteOrderMark.size());
  }
  std::vector<Line> lines;
  std::unordered_map<std::string, size_t> first_line;  // label key -> line number
  size_t number = 0;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    if (number == 1) {
      if (FoldCase(TrimBlanks(line)) != kHeader) {
        message =
            At(name, number) + "a thesaurus begins with the header line 'label<TAB>replace by'";
        return std::nullopt;
      }
      continue;
    }
    if (IsBlankLine(line)) continue;
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      message = At(name, number) + "no tab between the label and its replacement";
      return std::nullopt;
    }
    if (line.find('\t', tab + 1) != std::string_view::npos) {
      message =
          At(name, number) + "more than one tab: a line holds a label, one tab and the replacement";
      return std::nullopt;
    }
    Line entry{number, std::string(TrimBlanks(line.substr(0, tab))),
               std::string(TrimBlanks(line.substr(tab + 1))), ""};
    if (entry.label.empty()) {
      message = At(name, number) + "the label is empty";
      return std::nullopt;
    }
    entry.key = LabelKey(entry.label);
    const auto [seen, added] = first_line.emplace(entry.key, number);
    if (!added) {
      message = At(name, number) + "the label '" + ShownText(entry.label) +
                "' is listed twice (also on line " + std::to_string(seen->second) + ")";
      return std::nullopt;
    }
    lines.push_back(std::move(entry));
  }
  Thesaurus thesaurus;
  for (const Line& line : lines) {
    if (!line.replace_by.empty()) {
      const std::string target = LabelKey(line.replace_by);
      const auto other = first_line.find(target);
      if (target != line.key && other != first_line.end()) {
        message = At(name, line.number) + "'" + ShownText(line.label) + "' is replaced by '" +
                  ShownText(line.replace_by) + "', which line " + std::to_string(other->second) +
                  " replaces in turn; give the final unit on both lines";
        return std::nullopt;
      }
    }
    thesaurus.lines_.emplace(line.key, line.replace_by);
  }
  return thesaurus;
}

std::optional<Thesaurus> Thesaurus::Read(const std::string& path, std::string_view name,
                                         std::string& message) {
  ByteFile file = ByteFile::OpenForReading(path);
  if (!file.is_open()) {
    message =
        "cannot read " + std::string(name) + ": " + platform::ErrorText(platform::LastError());
    return std::nullopt;
  }
  std::string bytes;
  char buffer[1 << 16];
  for (size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  if (file.error() != 0) {
    message = "cannot read " + std::string(name) + ": " + platform::ErrorText(file.error());
    return std::nullopt;
  }
  (void)file.Close();  // read only
  return Parse(bytes, name, message);
}

const std::string* Thesaurus::Find(std::string_view unit) const {
  const auto found = lines_.find(LabelKey(unit));
  return found == lines_.end() ? nullptr : &found->second;
}

}  // namespace wosnet
