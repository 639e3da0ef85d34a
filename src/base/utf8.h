// Text for files that want UTF-8 (the network's labels, the map's, the
// tables' CSV copies): bytes that are well-formed UTF-8 stay, anything else is
// read as an older export's single-byte code page and converted; and text for
// a terminal.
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

// `text` as a label every reader takes as the same text: well-formed UTF-8
// with no control character. Each well-formed sequence stays; each other
// byte is read as Windows-1252 (which Latin-1 text is, but for its C1
// range); control characters (C0 but tab, DEL, C1, and the five bytes
// Windows-1252 leaves undefined) become a space. A text cut to a column is
// cut before a whole character (CutText), so a sequence cut short at its
// end is a stray byte like any other.
std::string LabelText(std::string_view text);

// Appends `text` as a terminal may be sent it: every control character
// shown as a visible escape ("\x1B"), so that a file's bytes cannot move
// the cursor, set colours or the window's title. Line ends (CR, LF) and tab
// pass; C0 and DEL bytes, C1 characters in UTF-8 ("\xC2\x9B") and stray
// bytes 0x80 to 0x9F (C1 controls to an 8-bit terminal) are escaped; other
// bytes pass as they are.
void AppendShown(std::string& out, std::string_view text);
std::string ShownText(std::string_view text);

// The code point Windows-1252 gives the byte `byte`, or 0 for the five
// bytes it leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t Windows1252(unsigned char byte);

// Appends the UTF-8 bytes of the code point `code` (below 0x110000).
void AppendUtf8(std::string& out, char32_t code);

// Appends the UTF-8 of the UTF-16 code units of `data`, little- or
// big-endian; a surrogate without its pair becomes U+FFFD. Returns the bytes
// used: an odd last byte, or a high surrogate whose pair is still to come,
// is left for the next piece.
size_t AppendUtf8FromUtf16(std::string& out, std::string_view data, bool big_endian);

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
