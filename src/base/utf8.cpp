// Well-formed UTF-8, and Latin-1 and Windows-1252 converted to it.
#include "base/utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wosnet {

Utf8Lead Utf8LeadOf(unsigned char lead) {
  Utf8Lead shape;
  if (lead < 0x80) {
    shape.length = 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    shape.length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    shape.length = 3;
    if (lead == 0xE0) shape.low = 0xA0;
    if (lead == 0xED) shape.high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    shape.length = 4;
    if (lead == 0xF0) shape.low = 0x90;
    if (lead == 0xF4) shape.high = 0x8F;
  }
  return shape;
}

namespace {

// How many bytes at the start of `text` (at most the sequence's length)
// agree with a well-formed sequence of the lead's shape.
size_t AgreeingBytes(std::string_view text, const Utf8Lead& shape) {
  const size_t have = std::min(shape.length, text.size());
  for (size_t k = 1; k < have; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if (k == 1 ? next < shape.low || next > shape.high : next < 0x80 || next > 0xBF) return k;
  }
  return have;
}

// The length of the well-formed UTF-8 at the start of `text`, and whether
// what follows is only a character cut short at its end.
size_t WellFormedPrefix(std::string_view text, bool& cut_at_end) {
  cut_at_end = false;
  size_t i = 0;
  while (i < text.size()) {
    const Utf8Lead shape = Utf8LeadOf(static_cast<unsigned char>(text[i]));
    if (shape.length == 0) return i;
    const std::string_view rest = text.substr(i);
    const size_t agree = AgreeingBytes(rest, shape);
    if (agree < shape.length) {
      cut_at_end = agree == rest.size();
      return i;
    }
    i += shape.length;
  }
  return i;
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const Utf8Lead shape = Utf8LeadOf(static_cast<unsigned char>(text[0]));
  return shape.length > 0 && AgreeingBytes(text, shape) == shape.length ? shape.length : 0;
}

bool IsUtf8(std::string_view text) {
  bool cut = false;
  return WellFormedPrefix(text, cut) == text.size();
}

char32_t Windows1252(unsigned char byte) {
  // 0x80 to 0x9F; the rest of the code page is Latin-1.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

size_t AppendUtf8FromUtf16(std::string& out, std::string_view data, bool big_endian) {
  constexpr char32_t kReplacement = 0xFFFD;
  auto unit_at = [&](size_t i) -> char32_t {
    const char32_t first = static_cast<unsigned char>(data[i]);
    const char32_t second = static_cast<unsigned char>(data[i + 1]);
    return big_endian ? (first << 8) | second : first | (second << 8);
  };
  size_t i = 0;
  while (i + 2 <= data.size()) {
    const char32_t unit = unit_at(i);
    if (unit >= 0xD800 && unit < 0xDC00) {
      if (i + 4 > data.size()) break;  // wait for the pair
      const char32_t low = unit_at(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 4;
      } else {
        AppendUtf8(out, kReplacement);
        i += 2;
      }
      continue;
    }
    AppendUtf8(out, unit >= 0xDC00 && unit < 0xE000 ? kReplacement : unit);
    i += 2;
  }
  return i;
}

std::string LabelText(std::string_view text) {
  std::string label;
  label.reserve(text.size() + 8);
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const size_t length = Utf8SequenceLength(text.substr(i));
    if (length == 1) {
      label += byte < 0x20 && byte != '\t' ? ' ' : byte == 0x7F ? ' ' : static_cast<char>(byte);
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      label += ' ';  // a C1 control character
    } else if (length > 1) {
      label.append(text.substr(i, length));
    } else {
      const char32_t code = Windows1252(byte);
      if (code == 0) {
        label += ' ';
      } else {
        AppendUtf8(label, code);
      }
    }
    i += length > 0 ? length : 1;
  }
  return label;
}

namespace {

void AppendEscape(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

// Whether a byte may need an escape: below 0x20 but tab, CR and LF; DEL;
// anything from 0x80 (where a character's bytes say whether it must).
bool MayNeedEscape(unsigned char byte) {
  return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte >= 0x7F;
}

}  // namespace

void AppendShown(std::string& out, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    // The bytes that pass as they are go over in one piece.
    size_t plain = i;
    while (plain < text.size() && !MayNeedEscape(static_cast<unsigned char>(text[plain]))) {
      ++plain;
    }
    out.append(text.substr(i, plain - i));
    i = plain;
    if (i == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[i]);
    const size_t length = byte < 0x80 ? 1 : Utf8SequenceLength(text.substr(i));
    if (length == 1) {
      AppendEscape(out, byte);  // a C0 control or DEL
      ++i;
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      AppendEscape(out, byte);  // a C1 control in UTF-8
      AppendEscape(out, static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else if (length > 1) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      if (byte <= 0x9F) {
        AppendEscape(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++i;
    }
  }
}

std::string ShownText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendShown(out, text);
  return out;
}

}  // namespace wosnet

namespace wosnet {
namespace {

// What Windows-1252 puts at 0x80 to 0x9F; the unassigned five stay Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendCodePoint(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The number of ASCII bytes at the start of `text`, eight at a time.
size_t AsciiPrefix(std::string_view text) {
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & 0x8080808080808080ULL) != 0) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

}  // namespace

void AppendUtf8FromWindows1252(std::string_view text, size_t width, std::string& out) {
  bool cut = false;
  const size_t good = WellFormedPrefix(text, cut);
  if (good == text.size() || (cut && width > 0 && text.size() == width)) {
    out.append(text.substr(0, good));
    return;
  }
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    AppendCodePoint(c >= 0x80 && c < 0xA0 ? kWindows1252High[c - 0x80] : c, out);
  }
}

void Utf8Check::Add(std::string_view bytes) {
  if (broken_) return;
  // A sequence cut at the end of the last piece goes on in this one (rare:
  // at most once a piece).
  std::string joined;
  if (!carry_.empty()) {
    joined = carry_ + std::string(bytes);
    carry_.clear();
    bytes = joined;
  }
  while (!bytes.empty()) {
    const size_t ascii = AsciiPrefix(bytes);
    bytes.remove_prefix(ascii);
    if (bytes.empty()) return;
    non_ascii_ = true;
    const Utf8Lead shape = Utf8LeadOf(static_cast<unsigned char>(bytes[0]));
    const size_t agree = shape.length == 0 ? 0 : AgreeingBytes(bytes, shape);
    if (shape.length > 0 && agree == shape.length) {
      bytes.remove_prefix(shape.length);
    } else if (shape.length > 0 && agree == bytes.size()) {
      carry_ = std::string(bytes);  // the rest comes with the next piece
      return;
    } else {
      broken_ = true;
      return;
    }
  }
}

}  // namespace wosnet
