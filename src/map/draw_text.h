// Text for the map's drawings (map.svg, map.html): numbers grouped in
// thousands, labels shortened, JSON that can stand inside a script element,
// the width a label takes in a sans-serif font, and the caption.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "map/map.h"

namespace wosnet::draw {

// 1234567 as "1,234,567".
std::string Grouped(int64_t value);

// At most `max_characters` code points of well-formed `text`, the last one
// an ellipsis when it was cut.
std::string Shortened(std::string_view text, size_t max_characters);

// A JSON string with its quotes; < > & and U+2028/U+2029 as \u escapes,
// so that the text can stand inside an HTML script element.
std::string JsonString(std::string_view text);

// The advance width of well-formed `text` at `font_size`, from a table of
// widths no smaller than those of DejaVu Sans and Liberation Sans (Arial's
// metrics), so that a box of this width holds the text in either.
double TextWidth(std::string_view text, double font_size);

// `text` shortened until it fits `width` at `font_size`.
std::string Fitted(const std::string& text, double font_size, double width);

// `text` in lines that fit `width` at `font_size`, broken at spaces; a word
// wider than the line is shortened.
std::vector<std::string> Wrapped(std::string_view text, double font_size, double width);

// The opening of an SVG figure `width` by `height` points: the XML
// declaration, the svg element, the map's title, the caption's sentences as
// its description and, when asked for, the white background.
std::string SvgOpening(const MapSettings& settings, double width, double height,
                       const std::vector<std::string>& sentences);

// The caption of a drawing: the map's sentences (the inputs by file name),
// then what the drawing shows: the links drawn of how many, and how many
// units far from the rest are drawn at the edge.
std::vector<std::string> DrawingCaption(const Map& map, size_t links_shown, size_t at_edge);

// The map's vertices (indexes), the largest first: by documents, then total
// link strength, then index. Labels are placed in this order.
std::vector<uint32_t> LargestFirst(const Map& map);

// The 10th and 90th percentiles (nearest rank, lower) of the vertices'
// average years, which the colours by year are clipped at.
struct YearRange {
  bool any = false;  // whether any vertex has a year
  double low = 0;
  double high = 0;
};
YearRange YearPercentiles(const Map& map);

}  // namespace wosnet::draw
