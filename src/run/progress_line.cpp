// Step labels and the bar of the progress line.
#include "run/progress_line.h"

#include <algorithm>
#include <utility>

namespace wosnet {
namespace {

// Operations that share a label show as one step, so the text stays the same while control passes
// between them.
constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
    {"NORMALISE", "Import: reading the exports"},
    {"GENERATE", "Import: reading the exports"},
    {"LOADTAGS", "Import: tag lines"},
    {"DOCUMENTS", "Import: documents"},
    {"TEXTPASS", "Import: authors and text fields"},
    {"ADDRESSES", "Tables: addresses"},
    {"REFERENCES", "Tables: cited references"},
    {"KEYWORDLISTS", "Tables: keywords and categories"},
    {"ABSTRACTFILE", "Tables: abstracts"},
    {"SC09", "Tables: category profile"},
    {"BATCHFILE", "Tables: batch file"},
    {"UNITLISTS", "Network: units"},
    {"VOCABULARY", "Network: vertices"},
    {"PAIRCOUNTING", "Network: counting pairs"},
    {"NETWORKFILES", "Network: writing the files"},
    {"NETWORKDATA", "Map"},
    {"MAP", "Map"},
};

// The longest label above has 31 characters, which leaves at least three spaces before the bar.
constexpr size_t kLabelWidth = 34;
constexpr int kBarWidth = 36;

}  // namespace

// Only an exact match counts; an operation without a label gives an empty view.
std::string_view StepLabel(std::string_view operation) {
  for (const auto& [name, label] : kLabels) {
    if (name == operation) return label;
  }
  return {};
}

// A negative percentage means no known progress: the label comes back alone, unpadded and without
// a bar.
std::string ProgressLine(std::string_view label, int percent) {
  std::string line(label.substr(0, kLabelWidth));
  if (percent < 0) return line;
  percent = std::min(percent, 100);
  line.resize(kLabelWidth, ' ');
  // Whole-number division rounds down, so 50 fills 18 cells and 99 fills 35; the bar is full only
  // at 100.
  const int filled = percent * kBarWidth / 100;
  line += '[';
  line.append(static_cast<size_t>(filled), '#');
  line.append(static_cast<size_t>(kBarWidth - filled), '.');
  line += "] ";
  std::string number = std::to_string(percent);
  // The limits above keep the number to three digits at most; a longer one would wrap this
  // unsigned subtraction.
  line.append(3 - number.size(), ' ');
  line += number + "%";
  return line;
}

}  // namespace wosnet
