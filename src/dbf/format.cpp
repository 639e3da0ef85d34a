/*
 * Turns table and memo layouts into bytes and back, and writes the opening bytes of new files. An
 * empty table is built whole in memory, header first, then a descriptor for each column and the
 * closing marks, and goes to disk in one write. Column names pass through one trimming,
 * upper-casing and cutting step, both for storing and for lookup, so the two forms compare equal.
 * A layout too long for its 16-bit fields throws, while a failed write returns false with the OS
 * error. Nothing here keeps state between calls.
 */
#include "dbf/format.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/platform.h"
#include "base/value.h"

namespace wosnet {

namespace {

constexpr char kMemoTag[8] = {'T', 'a', 'b', 's', 't', 'o', 'r', '\0'};

// Descriptor offsets.
constexpr int kDescriptorNameBytes = 11;
constexpr int kDescriptorType = 11;
constexpr int kDescriptorWidth = 16;
constexpr int kDescriptorDecimals = 17;

// A dot counts only after the last slash of either kind, so "data.old/stock" has no extension.
bool HasExtension(std::string_view name) {
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.find_last_of('.');
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

void PutToday(char* header) {
  const platform::Date today = platform::LocalDate();
  // One byte holds the year: 2024 is stored as 124.
  header[1] = static_cast<char>(today.year - 1900);
  header[2] = static_cast<char>(today.month);
  header[3] = static_cast<char>(today.day);
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, int* os_error) {
  platform::File file(platform::Create(path));
  if (!file.is_open()) {
    *os_error = platform::LastError();
    return false;
  }
  // Success needs the full byte count and a good Close, since a write error may show only when the
  // file is closed. After a short write Close is not called here.
  const bool ok = platform::WriteAt(file.get(), bytes.data(), bytes.size(), 0) ==
                      static_cast<int64_t>(bytes.size()) &&
                  file.Close();
  if (!ok) *os_error = platform::LastError();
  return ok;
}

}  // namespace

std::string DbfHeader::Encode() const {
  std::string header(kDbfHeaderBytes, '\0');
  header[0] = static_cast<char>(version);
  PutToday(header.data());
  PutU32(&header[4], record_count);
  // PutU16 has room for 65535 at most; EncodeEmptyTable checks both lengths before it encodes.
  PutU16(&header[8], header_length);
  PutU16(&header[10], record_length);
  return header;
}

DbfHeader DbfHeader::Decode(const char* bytes) {
  DbfHeader header;
  header.version = static_cast<uint8_t>(bytes[0]);
  header.record_count = GetU32(bytes + 4);
  header.header_length = static_cast<int>(GetU16(bytes + 8));
  header.record_length = static_cast<int>(GetU16(bytes + 10));
  return header;
}

void RestampDbfHeader(char* header, uint32_t record_count) {
  PutToday(header);
  PutU32(header + 4, record_count);
}

// The caller passes zeroed bytes: only the name's own characters are copied, at most 10, so the
// NUL after them is the one already there.
void EncodeDescriptor(const ColumnSpec& column, char* descriptor) {
  const std::string name = StoredColumnName(column.name);
  std::memcpy(descriptor, name.data(), name.size());
  descriptor[kDescriptorType] = column.type;
  descriptor[kDescriptorWidth] = static_cast<char>(column.width & 0xFF);
  if (column.type == 'N') descriptor[kDescriptorDecimals] = static_cast<char>(column.decimals);
  // A character column of width 300 stores 44 in the width byte and 1 here; decoding gives 44 +
  // 256 * 1 = 300.
  if (column.type == 'C') {
    descriptor[kDescriptorDecimals] = static_cast<char>(SplitCharacterWidth(column.width).high);
  }
}

ColumnSpec DecodeDescriptor(const char* descriptor) {
  ColumnSpec column;
  // The length is bounded because a name filling all 11 bytes has no NUL to stop at.
  column.name = std::string(descriptor, strnlen(descriptor, kDescriptorNameBytes));
  column.type = descriptor[kDescriptorType];
  // Without the unsigned cast a width above 127 would come out negative where char is signed.
  column.width = static_cast<uint8_t>(descriptor[kDescriptorWidth]);
  column.decimals = static_cast<uint8_t>(descriptor[kDescriptorDecimals]);
  if (column.type == 'C') {
    column.width = JoinCharacterWidth(column.width, column.decimals);
    column.decimals = 0;
  }
  return column;
}

std::string EncodeEmptyTable(const std::vector<ColumnSpec>& columns) {
  DbfHeader header;
  // The 1 is the mark byte, live or deleted, before the columns. Columns of 20 and 8 give a record
  // length of 29 and a header length of 32 + 64 + 2 = 98.
  header.record_length = 1;
  bool memo = false;
  for (const ColumnSpec& column : columns) {
    header.record_length += column.width;
    memo = memo || column.type == 'M';
  }
  header.version = memo ? kDbfVersionWithMemo : kDbfVersion;
  header.header_length =
      kDbfHeaderBytes + kDbfDescriptorBytes * static_cast<int>(columns.size()) + 2;
  if (header.record_length > 0xFFFF || header.header_length > 0xFFFF) {
    throw std::length_error("table record or header longer than 65535 bytes");
  }
  std::string bytes = header.Encode();
  for (const ColumnSpec& column : columns) {
    char descriptor[kDbfDescriptorBytes] = {};
    EncodeDescriptor(column, descriptor);
    bytes.append(descriptor, sizeof descriptor);
  }
  bytes += kDbfEndOfHeader;
  bytes += '\0';
  bytes += kEndOfFile;
  return bytes;
}

std::string EncodeMemoHeader(uint32_t next_free) {
  std::string header(kMemoBlockBytes, '\0');
  PutU32(&header[0], next_free);
  PutU32(&header[4], kMemoBlockBytes);
  std::memcpy(&header[8], kMemoTag, sizeof(kMemoTag));
  return header;
}

std::string WithDefaultExtension(std::string_view name, std::string_view extension) {
  std::string result(name);
  if (!HasExtension(name)) result += extension;
  return result;
}

std::string WithExtension(std::string_view name, std::string_view extension) {
  std::string_view base = name;
  if (HasExtension(name)) base = name.substr(0, name.find_last_of('.'));
  return std::string(base) + std::string(extension);
}

// The result points into `out`, has no NUL at its end and lives no longer than that buffer. A
// blank name gives an empty view.
std::string_view StoredColumnNameInto(std::string_view name, char (&out)[kColumnNameBytes]) {
  const std::string_view trimmed = TrimTrailingView(TrimLeadingView(name));
  const size_t length = std::min(trimmed.size(), kColumnNameBytes);
  std::memcpy(out, trimmed.data(), length);
  UpperInPlace(out, length);
  return std::string_view(out, length);
}

std::string StoredColumnName(std::string_view name) {
  char stored[kColumnNameBytes];
  return std::string(StoredColumnNameInto(name, stored));
}

bool CreateTableFile(const std::string& path, const std::vector<ColumnSpec>& columns,
                     int* os_error) {
  std::string bytes;
  try {
    // Encoding comes before the file is created, so a layout that is too long leaves an existing
    // file untouched.
    bytes = EncodeEmptyTable(columns);
  } catch (const std::length_error&) {
    throw std::length_error("table record or header longer than 65535 bytes: " + path);
  }
  return WriteWholeFile(path, bytes, os_error);
}

bool CreateMemoFile(const std::string& path, int* os_error) {
  // Block 0 is the header itself, so the first free block is 1.
  return WriteWholeFile(path, EncodeMemoHeader(1), os_error);
}

}  // namespace wosnet
