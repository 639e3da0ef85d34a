// Well-formed UTF-8, and Latin-1 converted to it.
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

std::string Utf8Text(std::string_view text, size_t width) {
  bool cut = false;
  const size_t good = WellFormedPrefix(text, cut);
  if (good == text.size() || (cut && width > 0 && text.size() == width)) {
    return std::string(text.substr(0, good));
  }
  std::string converted;
  converted.reserve(text.size() * 2);
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < 0x80) {
      converted += byte;
    } else {
      converted += static_cast<char>(0xC0 | (c >> 6));
      converted += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return converted;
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
