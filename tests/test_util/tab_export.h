// A test helper that writes a plain-text (tagged) export out as the Web of
// Science writes the same records as a tab-delimited export: a header row of
// tags or full field names, one row per record, the one-per-line fields
// joined with "; " (addresses without their final "."), wrapped fields joined
// with a space; in UTF-8 (with a byte-order mark when the plain text has
// one) or in UTF-16LE with a byte-order mark.
#pragma once

#include <string>
#include <string_view>

namespace wosnet::testing {

enum class TabHeader { kTags, kFullNames };
enum class TabEncoding { kUtf8, kUtf16 };

std::string PlainToTabDelimited(std::string_view plain, TabHeader header, TabEncoding encoding,
                                std::string_view line_end = "\r\n");

// Whether the bytes are valid UTF-8 (only such text can be written as UTF-16).
bool IsUtf8(std::string_view bytes);

}  // namespace wosnet::testing
