// Recoding of an export: UTF-16 code units to UTF-8 (an unpaired surrogate
// or an odd last byte becomes U+FFFD), and CR line ends to CR LF.
#include "import/recoding.h"

#include <cstdint>

#include "base/utf8.h"

namespace wosnet {
namespace {

constexpr std::string_view kUtf16Little = "\xFF\xFE";
constexpr std::string_view kUtf16Big = "\xFE\xFF";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr uint32_t kReplacement = 0xFFFD;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// Looks only at the first line end: "a\rb\n" gives true, "a\nb\r" false. A CR that is the head's
// last byte also gives false, since the byte after it is unknown.
bool NeedsRecoding(std::string_view head) {
  if (StartsWith(head, kUtf16Little) || StartsWith(head, kUtf16Big)) return true;
  const size_t end = head.find_first_of("\r\n");
  return end != std::string_view::npos && head[end] == '\r' && end + 1 < head.size() &&
         head[end + 1] != '\n';
}

std::string RecodedHead(std::string_view head) {
  std::string out;
  Recoder recoder;
  recoder.Feed(head, out);
  return out;
}

// Holds bytes in start_ until two are there, enough to tell a UTF-16 mark even when it is split
// between calls.
void Recoder::Feed(std::string_view bytes, std::string& out) {
  if (encoding_ == Encoding::kUnknown) {
    start_.append(bytes);
    if (start_.size() < kUtf16Little.size()) return;
    std::string start;
    // start_ is emptied and encoding_ set before the inner call, so that call goes straight to the
    // conversion and recurses no further.
    start.swap(start_);
    std::string_view text = start;
    if (StartsWith(text, kUtf16Little) || StartsWith(text, kUtf16Big)) {
      encoding_ = StartsWith(text, kUtf16Little) ? Encoding::kUtf16Little : Encoding::kUtf16Big;
      text.remove_prefix(kUtf16Little.size());
      Text(kUtf8Mark, out);
    } else {
      encoding_ = Encoding::kAsIs;
    }
    Feed(text, out);
    return;
  }
  if (encoding_ == Encoding::kAsIs) {
    Text(bytes, out);
  } else {
    Decode(bytes, out);
  }
}

// The order matters: leftover start bytes, then the cut character, then a held CR. The replacement
// goes through Text so that a CR held before it is settled first.
void Recoder::Finish(std::string& out) {
  if (encoding_ == Encoding::kUnknown) {
    encoding_ = Encoding::kAsIs;
    std::string start;
    start.swap(start_);
    Text(start, out);
  }
  if (!carry_.empty()) {
    std::string last;
    AppendUtf8(last, kReplacement);
    carry_.clear();
    Text(last, out);
  }
  // With "a\r" as the whole input no next byte ever settled the line ends, so the CR goes out
  // unchanged.
  if (cr_held_) out += line_ends_ == LineEnds::kCrAlone ? "\r\n" : "\r";
  cr_held_ = false;
}

void Recoder::Decode(std::string_view bytes, std::string& out) {
  // Leftover bytes go in front of the new ones, so a code unit or surrogate pair split between two
  // calls is decoded whole.
  std::string data = std::move(carry_);
  data.append(bytes);
  carry_.clear();
  std::string decoded;
  decoded.reserve(data.size());
  const size_t used = AppendUtf8FromUtf16(decoded, data, encoding_ == Encoding::kUtf16Big);
  carry_.assign(data, used, std::string::npos);
  Text(decoded, out);
}

// The line ends: the first one tells whether lines end with CR alone; then
// every CR ends a line (a CR LF stays one line end).
void Recoder::Text(std::string_view text, std::string& out) {
  size_t i = 0;
  while (i < text.size()) {
    if (line_ends_ == LineEnds::kAsIs) {
      if (cr_held_) out += '\r';
      cr_held_ = false;
      out.append(text.substr(i));
      return;
    }
    // Copies the run up to the next CR in one go; the CR itself is then held below.
    if (line_ends_ == LineEnds::kCrAlone && !cr_held_) {
      const size_t cr = text.find('\r', i);
      const size_t end = cr == std::string_view::npos ? text.size() : cr;
      out.append(text.substr(i, end - i));
      i = end;
      if (i == text.size()) return;
    }
    const char c = text[i];
    if (cr_held_) {
      cr_held_ = false;
      if (line_ends_ == LineEnds::kUnknown) {
        line_ends_ = c == '\n' ? LineEnds::kAsIs : LineEnds::kCrAlone;
      }
      if (line_ends_ == LineEnds::kAsIs) {
        out += '\r';
        // i stays on c, so the next pass copies c with the rest of the text.
        continue;
      }
      out += "\r\n";
      // The LF was just written as part of CR LF, so it is skipped. Any other c goes on below: in
      // "\r\r" the second CR is held in turn, giving two line ends.
      if (c == '\n') {
        ++i;
        continue;
      }
    }
    if (c == '\r') {
      cr_held_ = true;
    } else {
      // An LF before any CR settles the matter: in "a\nb\rc" the later CR passes unchanged.
      if (c == '\n' && line_ends_ == LineEnds::kUnknown) line_ends_ = LineEnds::kAsIs;
      out += c;
    }
    ++i;
  }
}

}  // namespace wosnet
