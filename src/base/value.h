// src/base, the bottom layer: values, byte coding, the platform calls, byte
// files, write-behind, the step timer and failures as values. It knows no
// table and no console.
//
// Value rules: byte-string texts, numbers with display attributes, the
// comparisons and text operations every step uses, the number display and
// the text-to-number conversion. Texts are raw bytes; only A-Z/a-z have a case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wosnet {

// A number together with its display attributes (width of the integer part
// and decimals). Values from counting or integer arithmetic are integral.
struct Number {
  bool integral = true;
  int64_t int_value = 0;  // when integral
  double real_value = 0;  // when not integral
  int width = 10;         // display width of the integer part
  int decimals = 0;

  double value() const { return integral ? static_cast<double>(int_value) : real_value; }
  // Integer constant / record count: width 10 (20 outside +-999,999,999), 0 decimals.
  static Number Integer(int64_t v);
  // Quotient or power: width 10 (20 when large), 2 decimals.
  static Number Quotient(double v);
  // A value read from a numeric column N w,d.
  static Number FromColumn(double v, int column_width, int column_decimals);
};

// "=": true when b is a prefix of a (every text equals the empty text).
bool PrefixEquals(std::string_view a, std::string_view b);
// "==": same length and bytes.
bool ExactEquals(std::string_view a, std::string_view b);
// Prefix ordering: -1 LESS, 0 EQUAL, 1 GREATER.
int PrefixCompare(std::string_view a, std::string_view b);
// A text of at most three bytes (a tag such as "PT ") as one number, so that
// a line's tag is compared with many without a call each: equal texts give
// equal numbers, and every longer text the same number no such text gives.
constexpr uint32_t TagCode(std::string_view text) {
  if (text.size() > 3) return 0xFFFFFFFFu;
  auto byte = [text](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(text[i]));
  };
  // A stored tag column is three bytes wide: no loop for it.
  if (text.size() == 3) return 3u << 24 | byte(0) | byte(1) << 8 | byte(2) << 16;
  uint32_t code = static_cast<uint32_t>(text.size()) << 24;
  for (size_t i = 0; i < text.size(); ++i) {
    code |= byte(i) << (8 * i);
  }
  return code;
}

inline bool PrefixLess(std::string_view a, std::string_view b) { return PrefixCompare(a, b) < 0; }
inline bool PrefixGreater(std::string_view a, std::string_view b) {
  return PrefixCompare(a, b) > 0;
}
inline bool PrefixLessEq(std::string_view a, std::string_view b) {
  return PrefixCompare(a, b) <= 0;
}
// "$": needle occurs in haystack; an empty needle gives false.
bool Contains(std::string_view needle, std::string_view haystack);

// 1-based position of the first/last occurrence of t in s; 0 when absent,
// when t is empty or longer than s.
size_t FirstPosition(std::string_view t, std::string_view s);
size_t LastPosition(std::string_view t, std::string_view s);
// Substring with the start rules (0 acts as 1, negative counts from the end).
std::string Substring(std::string_view s, int64_t start);
std::string Substring(std::string_view s, int64_t start, int64_t count);
std::string ReplaceAll(std::string_view s, std::string_view f, std::string_view r);
std::string TrimTrailing(std::string_view s);  // spaces (0x20) only
std::string TrimLeading(std::string_view s);   // space, TAB, LF, CR
// The same three as views into s, for walks that keep no copy.
std::string_view SubstringView(std::string_view s, int64_t start, int64_t count);
std::string_view TrimTrailingView(std::string_view s);
std::string_view TrimLeadingView(std::string_view s);
// Where a text cut to at most `width` bytes ends: at `width`, except that a
// well-formed UTF-8 multi-byte character the cut would split is left out
// whole, so that no stored value ends in a broken character. Bytes that are
// not well-formed UTF-8 (a single-byte export) are cut at `width` as before.
// Every cut of a text to a column's or a label's width goes through it.
size_t CutLength(std::string_view s, size_t width);
inline std::string_view CutText(std::string_view s, size_t width) {
  return s.substr(0, CutLength(s, width));
}
// Where a text cut after `end` bytes ends when a well-formed UTF-8 character
// that the cut would split is kept whole instead (`end` otherwise).
size_t KeepWholeLength(std::string_view s, size_t end);
// ASCII letters a-z upper-cased in place, every other byte kept.
void UpperInPlace(char* text, size_t n);
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
std::string Spaces(int64_t n);

// Number display of x in w characters with d decimals. Sets *fits to false
// (and returns w "*") when the digits and sign do not fit.
std::string NumberDisplay(double x, int w, int d, bool* fits = nullptr);
std::string NumberDisplay(int64_t x, int w, int d, bool* fits = nullptr);
// The display of a whole number 0 <= x < 10^w without decimals (at most 15
// digits) written straight into out[0..w): what NumberDisplay gives for it.
// False, and nothing written, for any other number or layout.
bool WholeNumberDisplayInto(double x, int w, int d, char* out);
// Default form: the number's own width and decimals (plus point and decimals).
std::string NumberDisplay(const Number& n, bool* fits = nullptr);
// The default form with the leading blanks removed ("3", "0.333333").
std::string NumberText(const Number& n);

// Text-to-number conversion: the number at the start of s, 0 when none.
double TextToNumber(std::string_view s);

// Division under the zero-divisor rule: a zero divisor gives 0.
double Divide(double a, double b);

}  // namespace wosnet
