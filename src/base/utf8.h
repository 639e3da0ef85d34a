// Text for files that want UTF-8 (the map's, the tables' CSV copies): bytes
// that are well-formed UTF-8 stay as they are, anything else is read as
// Latin-1 (or Windows-1252), as an older export's bytes are, and converted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wosnet {

// The bytes a well-formed UTF-8 sequence with this lead byte has (1 for
// ASCII, 0 for a byte that cannot lead), and the range its second byte must
// fall in (no overlong forms, no surrogates, nothing beyond U+10FFFF).
struct Utf8Lead {
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};
Utf8Lead Utf8LeadOf(unsigned char lead);

// The length of the well-formed UTF-8 sequence at the start of `text`; 0
// when it does not start with one (or is empty).
size_t Utf8SequenceLength(std::string_view text);

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing beyond U+10FFFF).
bool IsUtf8(std::string_view text);

// `text` as UTF-8: itself when well-formed; without its last character when
// only that is cut short and the text fills `width` bytes (a column of that
// width cut it); else every byte as the Latin-1 character of that number.
std::string Utf8Text(std::string_view text, size_t width = 0);

// Appends `text` to `out` by the rule of Utf8Text, a text that is not UTF-8
// read as Windows-1252: Latin-1 with the characters Windows puts at 0x80 to
// 0x9F (the euro sign, curly quotes, dashes, ...), the five bytes it leaves
// unassigned there taken as Latin-1.
void AppendUtf8FromWindows1252(std::string_view text, size_t width, std::string& out);

// Whether a byte stream, given in pieces of any size, is well-formed UTF-8
// (a sequence may be split between pieces), and whether it holds any byte
// that is not ASCII.
class Utf8Check {
 public:
  void Add(std::string_view bytes);
  bool well_formed() const { return !broken_ && carry_.empty(); }
  bool non_ascii() const { return non_ascii_; }
  bool broken() const { return broken_; }  // not UTF-8, whatever follows

 private:
  std::string carry_;  // the start of a sequence that the last piece cut
  bool broken_ = false;
  bool non_ascii_ = false;
};

}  // namespace wosnet
