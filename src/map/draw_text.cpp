#include "map/draw_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "base/utf8.h"
#include "map/caption.h"
#include "map/frame.h"
#include "map/text.h"

namespace wosnet::draw {
namespace {

// Advance widths in thousandths of an em of the characters from ' ' to '~':
// the larger of DejaVu Sans's and Liberation Sans's, rounded up.
constexpr std::array<uint16_t, 95> kAsciiAdvance{
    318, 401, 460, 838, 637, 951, 780, 275, 391, 391, 500, 838, 318, 361,  318, 337, 637, 637, 637,
    637, 637, 637, 637, 637, 637, 637, 337, 337, 838, 838, 838, 557, 1016, 685, 687, 723, 771, 667,
    611, 778, 752, 295, 500, 667, 558, 863, 749, 788, 667, 788, 723, 667,  611, 732, 685, 989, 686,
    667, 686, 391, 337, 391, 838, 557, 500, 613, 635, 550, 635, 616, 353,  635, 634, 278, 278, 580,
    278, 975, 634, 612, 635, 635, 412, 521, 393, 634, 592, 818, 592, 592,  525, 637, 337, 637, 838};

// The advance of a code point outside ASCII: Latin letters up to U+017F
// take at most 840, the widest of them and everything else (CJK is one em)
// 1000; two-letter ligatures (U+01C4 to U+01CC, U+01F1 to U+01F3) 1430.
uint32_t Advance(uint32_t code_point) {
  if (code_point >= 32 && code_point < 127) return kAsciiAdvance[code_point - 32];
  if (code_point < 32 || (code_point >= 127 && code_point < 0xA0)) return 0;
  if ((code_point >= 0x1C4 && code_point <= 0x1CC) || (code_point >= 0x1F1 && code_point <= 0x1F3))
    return 1430;
  if (code_point < 0x180) {
    switch (code_point) {
      case 0xA9:
      case 0xAE:
      case 0xBC:
      case 0xBD:
      case 0xBE:
      case 0xC6:
      case 0xE6:
      case 0x126:
      case 0x152:
      case 0x153:
      case 0x174:
        return 1070;
      default:
        return 840;
    }
  }
  return 1000;
}

// The code point of a well-formed sequence of `length` bytes.
uint32_t CodePoint(std::string_view text, size_t length) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (length == 1) return lead;
  uint32_t value = lead & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i)
    value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
  return value;
}

}  // namespace

std::string Grouped(int64_t value) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  std::string text = value < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string Shortened(std::string_view text, size_t max_characters) {
  size_t characters = 0;
  size_t end = 0;
  size_t cut = 0;  // where the first max_characters - 1 code points end
  while (end < text.size()) {
    const size_t length = std::max<size_t>(Utf8SequenceLength(text.substr(end)), 1);
    if (characters + 1 == max_characters) cut = end;
    end += length;
    ++characters;
  }
  if (characters <= max_characters || max_characters == 0) return std::string(text);
  std::string out(text.substr(0, cut));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out + "\xE2\x80\xA6";
}

std::string JsonString(std::string_view text) {
  // JsonEscaped leaves < > & and the line separators as they are.
  const std::string escaped = JsonEscaped(text);
  std::string out = "\"";
  out.reserve(escaped.size() + 2);
  for (size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c == '<' || c == '>' || c == '&') {
      out += c == '<' ? "\\u003c" : c == '>' ? "\\u003e" : "\\u0026";
    } else if (c == '\xE2' && i + 2 < escaped.size() && escaped[i + 1] == '\x80' &&
               (escaped[i + 2] == '\xA8' || escaped[i + 2] == '\xA9')) {
      out += escaped[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

double TextWidth(std::string_view text, double font_size) {
  uint64_t thousandths = 0;
  while (!text.empty()) {
    const size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      thousandths += 1000;
      text.remove_prefix(1);
      continue;
    }
    thousandths += Advance(CodePoint(text, length));
    text.remove_prefix(length);
  }
  return static_cast<double>(thousandths) * font_size / 1000.0;
}

// `text` shortened until it fits `width` at `font_size`.
std::string Fitted(const std::string& text, double font_size, double width) {
  std::string fitted = text;
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) characters += (text[i] & 0xC0) != 0x80;
  while (characters > 1 && TextWidth(fitted, font_size) > width) {
    fitted = Shortened(text, --characters);
  }
  return fitted;
}

// `text` in lines that fit `width` at `font_size`, broken at spaces; a word
// wider than the line is shortened.
std::vector<std::string> Wrapped(std::string_view text, double font_size, double width) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    const size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    if (word.empty()) continue;
    const std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (line.empty() || TextWidth(longer, font_size) <= width) {
      line = longer;
    } else {
      lines.push_back(Fitted(line, font_size, width));
      line = std::string(word);
    }
  }
  if (!line.empty()) lines.push_back(Fitted(line, font_size, width));
  return lines;
}

std::vector<std::string> DrawingCaption(const Map& map, size_t links_shown, size_t at_edge) {
  std::vector<std::string> lines = CaptionSentences(map, true);
  const char level = map.settings.level;
  std::string drawn =
      "Drawn: " +
      (links_shown == map.links.size()
           ? "all " + Grouped(static_cast<int64_t>(links_shown))
           : "the " + Grouped(static_cast<int64_t>(links_shown)) + " strongest of " +
                 Grouped(static_cast<int64_t>(map.links.size()))) +
      (map.links.size() == 1 ? " link" : " links");
  if (at_edge > 0) {
    drawn += "; " + Grouped(static_cast<int64_t>(at_edge)) + " " +
             std::string(at_edge == 1 ? UnitName(level) : UnitsName(level)) +
             " far from the rest (beyond " + ShortestText(kFrameRadiusFactor) +
             " times the 90th percentile distance from the centre) drawn ringed in a band along "
             "the edge, in " +
             (at_edge == 1 ? "its direction"
                           : "their directions, spread along it where they would overlap");
  }
  lines.push_back(drawn + ".");
  return lines;
}

std::vector<uint32_t> LargestFirst(const Map& map) {
  std::vector<uint32_t> order(map.vertices.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const MapVertex& va = map.vertices[a];
    const MapVertex& vb = map.vertices[b];
    if (va.documents != vb.documents) return va.documents > vb.documents;
    if (va.strength != vb.strength) return va.strength > vb.strength;
    return a < b;
  });
  return order;
}

YearRange YearPercentiles(const Map& map) {
  std::vector<double> years;
  for (const MapVertex& vertex : map.vertices) {
    if (vertex.has_year) years.push_back(vertex.year);
  }
  YearRange range;
  if (years.empty()) return range;
  std::sort(years.begin(), years.end());
  const size_t last = years.size() - 1;
  range.any = true;
  range.low = years[last / 10];
  range.high = years[last * 9 / 10];
  return range;
}

std::string SvgOpening(const MapSettings& settings, double width, double height,
                       const std::vector<std::string>& sentences) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out +=
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      "version=\"1.1\" width=\"" +
      FixedText(width, 0) + "pt\" height=\"" + FixedText(height, 0) + "pt\" viewBox=\"0 0 " +
      FixedText(width, 0) + " " + FixedText(height, 0) + "\" font-family=\"sans-serif\">\n";
  out += "<title>" + XmlEscaped(MapTitle(settings)) + "</title>\n<desc>";
  for (size_t i = 0; i < sentences.size(); ++i)
    out += (i > 0 ? " " : "") + XmlEscaped(sentences[i]);
  out += "</desc>\n";
  if (settings.white_background) {
    out += "<rect id=\"background\" x=\"0\" y=\"0\" width=\"" + FixedText(width, 0) +
           "\" height=\"" + FixedText(height, 0) + "\" fill=\"#ffffff\"/>\n";
  }
  return out;
}

}  // namespace wosnet::draw
