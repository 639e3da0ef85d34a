// Recoding of an export before it is read: text saved as UTF-16 (little- or
// big-endian, told by its byte-order mark) becomes UTF-8 with a UTF-8 mark,
// and lines ended by CR alone (told by the first line end) end with CR LF.
// Any other text passes as it is.
#pragma once

#include <string>
#include <string_view>

namespace wosnet {

// Whether a file that begins with `head` needs recoding: a UTF-16 byte-order
// mark, or a first line end that is a CR without LF.
bool NeedsRecoding(std::string_view head);

// The recoded text of a whole head (the start of a file); a character or a
// line end cut by the head's end is left out.
std::string RecodedHead(std::string_view head);

// Recodes a file's bytes as they are fed; the output goes to `out`.
class Recoder {
 public:
  void Feed(std::string_view bytes, std::string& out);
  // The end of the file: what is held back goes out.
  void Finish(std::string& out);

 private:
  enum class Encoding { kUnknown, kAsIs, kUtf16Little, kUtf16Big };
  enum class LineEnds { kUnknown, kAsIs, kCrAlone };
  void Text(std::string_view text, std::string& out);
  void Decode(std::string_view bytes, std::string& out);

  Encoding encoding_ = Encoding::kUnknown;
  LineEnds line_ends_ = LineEnds::kUnknown;
  std::string start_;     // the first bytes, until the encoding is known
  std::string carry_;     // an odd byte or a high surrogate waiting for its pair
  bool cr_held_ = false;  // a CR whose next byte is not known yet
};

}  // namespace wosnet
