// A table to CSV in one pass: the records are read in large runs, each row
// made in an output buffer that is written behind in large pieces.
#include "dbf/table_csv.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "base/byte_file.h"
#include "base/platform.h"
#include "base/utf8.h"
#include "dbf/format.h"
#include "dbf/memo_file.h"

namespace wosnet {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kReadBytes = 4 << 20;   // records read at a time, about
constexpr size_t kWriteBytes = 4 << 20;  // output gathered before a write

// `text` without its trailing spaces, eight bytes at a time over a wide
// column's blank end.
std::string_view WithoutTrailingSpaces(std::string_view text) {
  constexpr uint64_t kSpaces = 0x2020202020202020ULL;
  size_t end = text.size();
  while (end >= 8) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + end - 8, sizeof word);
    if (word != kSpaces) break;
    end -= 8;
  }
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

std::string_view WithoutLeadingSpaces(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// One field: as UTF-8, quoted when it holds a quote, a comma or a line end.
// `width` is the column's for a character value (a sequence cut at the end
// of a full column is left out), 0 for others.
void AppendField(std::string_view value, size_t width, std::string& out, std::string& scratch) {
  // Eight bytes at a time: any byte with its high bit, any byte equal to a
  // quote, comma, CR or LF (a byte of x ^ c*kOnes is zero where it equals c).
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  auto any_zero = [](uint64_t x) { return (x - kOnes) & ~x & kHigh; };
  uint64_t high = 0;
  uint64_t specials = 0;
  size_t i = 0;
  for (; i + 8 <= value.size(); i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, value.data() + i, sizeof word);
    high |= word;
    specials |= any_zero(word ^ (kOnes * '"')) | any_zero(word ^ (kOnes * ',')) |
                any_zero(word ^ (kOnes * '\r')) | any_zero(word ^ (kOnes * '\n'));
  }
  bool ascii = (high & kHigh) == 0;
  bool quote = specials != 0;
  for (; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    ascii &= c < 0x80;
    quote |= (c == '"') | (c == ',') | (c == '\r') | (c == '\n');
  }
  if (!ascii) {
    // The conversion adds no ASCII byte, so `quote` still holds.
    scratch.clear();
    AppendUtf8FromWindows1252(value, width, scratch);
    value = scratch;
  }
  if (!quote) {
    out.append(value);
    return;
  }
  out += '"';
  for (size_t quote_at; (quote_at = value.find('"')) != std::string_view::npos;) {
    out.append(value.substr(0, quote_at + 1));
    out += '"';
    value.remove_prefix(quote_at + 1);
  }
  out.append(value);
  out += '"';
}

// The block number of a memo reference; 0 (block 0 is the memo file's
// header) when the reference is blank or not a number.
uint32_t MemoBlock(std::string_view reference) {
  uint32_t block = 0;
  for (const char c : WithoutTrailingSpaces(WithoutLeadingSpaces(reference))) {
    if (c < '0' || c > '9') return 0;
    block = block * 10 + static_cast<uint32_t>(c - '0');
  }
  return block;
}

// Reads exactly n bytes unless the file ends first; returns the count.
size_t ReadUpTo(ByteFile& file, char* buffer, size_t n) {
  size_t got = 0;
  while (got < n) {
    const size_t step = file.Read(buffer + got, n - got);
    if (step == 0) break;
    got += step;
  }
  return got;
}

bool Fail(const std::string& path, int error, int* os_error, std::string* failed_path) {
  *os_error = error;
  *failed_path = path;
  return false;
}

}  // namespace

bool WriteTableCsv(const std::string& table_path, const std::string& csv_path, int* os_error,
                   std::string* failed_path) {
  ByteFile table = ByteFile::OpenForReading(table_path);
  if (!table.is_open()) return Fail(table_path, platform::LastError(), os_error, failed_path);
  char header_bytes[kDbfHeaderBytes];
  if (ReadUpTo(table, header_bytes, sizeof header_bytes) != sizeof header_bytes) {
    return Fail(table_path, table.error(), os_error, failed_path);
  }
  const DbfHeader header = DbfHeader::Decode(header_bytes);
  if (header.header_length <= kDbfHeaderBytes || header.record_length < 1) {
    return Fail(table_path, 0, os_error, failed_path);
  }
  std::string descriptors(static_cast<size_t>(header.header_length - kDbfHeaderBytes), '\0');
  if (ReadUpTo(table, descriptors.data(), descriptors.size()) != descriptors.size()) {
    return Fail(table_path, table.error(), os_error, failed_path);
  }
  std::vector<ColumnSpec> columns;
  std::vector<size_t> offsets;
  size_t offset = 1;  // after the deletion mark
  bool has_memo = false;
  for (size_t at = 0;
       at + kDbfDescriptorBytes <= descriptors.size() && descriptors[at] != kDbfEndOfHeader;
       at += kDbfDescriptorBytes) {
    columns.push_back(DecodeDescriptor(descriptors.data() + at));
    offsets.push_back(offset);
    offset += static_cast<size_t>(columns.back().width);
    has_memo |= columns.back().type == 'M';
  }
  const auto record_length = static_cast<size_t>(header.record_length);
  if (offset > record_length) return Fail(table_path, 0, os_error, failed_path);

  std::unique_ptr<MemoFile> memo;
  if (has_memo) {
    const std::string memo_path = WithExtension(table_path, ".dbt");
    int memo_error = 0;
    memo = MemoFile::Open(memo_path, &memo_error, FileUse::kSharedReading);
    if (memo == nullptr) return Fail(memo_path, memo_error, os_error, failed_path);
  }

  ByteFile csv = ByteFile::Create(csv_path);
  if (!csv.is_open()) return Fail(csv_path, platform::LastError(), os_error, failed_path);
  std::string out;
  out.reserve(kWriteBytes + (1 << 16));
  std::string scratch;
  out.append(kByteOrderMark);
  for (size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) out += ',';
    AppendField(columns[c].name, 0, out, scratch);
  }
  out.append(kLineEnd);

  const size_t per_read = std::max<size_t>(1, kReadBytes / record_length);
  std::string records(per_read * record_length, '\0');
  bool write_failed = false;
  for (uint64_t left = header.record_count; left > 0 && !write_failed;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, per_read));
    const size_t got = ReadUpTo(table, records.data(), want * record_length) / record_length;
    for (size_t r = 0; r < got; ++r) {
      const std::string_view record(records.data() + r * record_length, record_length);
      if (record[0] == kDeletedMark) continue;
      for (size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) out += ',';
        const ColumnSpec& column = columns[c];
        const std::string_view raw = record.substr(offsets[c], static_cast<size_t>(column.width));
        if (column.type == 'M') {
          const uint32_t block = MemoBlock(raw);
          if (block > 0) AppendField(memo->Read(block), 0, out, scratch);
        } else if (column.type == 'C') {
          AppendField(WithoutTrailingSpaces(raw), raw.size(), out, scratch);
        } else {
          AppendField(WithoutTrailingSpaces(WithoutLeadingSpaces(raw)), 0, out, scratch);
        }
      }
      out.append(kLineEnd);
      if (out.size() >= kWriteBytes) {
        const size_t size = out.size();
        if (csv.WriteTaking(out) != size) write_failed = true;
        out.reserve(kWriteBytes + (1 << 16));
        if (write_failed) break;
      }
    }
    if (got < want) break;  // the file is shorter than its header says
    left -= want;
  }
  if (table.error() != 0) return Fail(table_path, table.error(), os_error, failed_path);
  const size_t size = out.size();
  if (!write_failed && csv.Write(out) == size && csv.Close()) return true;
  const int error = csv.error();
  return Fail(csv_path, error != 0 ? error : platform::LastError(), os_error, failed_path);
}

}  // namespace wosnet
