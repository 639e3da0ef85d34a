// The dBASE III file formats as bytes: the DBF header and its column
// descriptors, the DBT memo file's first block, and the names of the files.
// Every offset of these layouts is written here and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_coding.h"
#include "dbf/column.h"

namespace wosnet {

// DBF layout constants.
constexpr int kDbfHeaderBytes = 32;
constexpr int kDbfDescriptorBytes = 32;
constexpr uint8_t kDbfVersion = 0x03;
constexpr uint8_t kDbfVersionWithMemo = 0x83;
constexpr char kDbfEndOfHeader = 0x0D;
constexpr char kEndOfFile = 0x1A;
constexpr char kLiveMark = ' ';
constexpr char kDeletedMark = '*';
// DBT layout constants.
constexpr int kMemoBlockBytes = 512;
constexpr int kMemoReferenceWidth = 10;

// The 32-byte DBF header: version, date of the last change (year - 1900,
// month, day), record count (4 bytes), header length and record length
// (2 bytes each), then zeros.
struct DbfHeader {
  uint8_t version = kDbfVersion;
  uint32_t record_count = 0;
  int header_length = 0;
  int record_length = 0;

  // The header bytes, dated today.
  std::string Encode() const;
  // Reads the lengths and count of kDbfHeaderBytes bytes.
  static DbfHeader Decode(const char* bytes);
};
// Sets today's date and the record count in header bytes read from a file,
// leaving the rest as it was.
void RestampDbfHeader(char* header, uint32_t record_count);

// A character column wider than 255 keeps the high byte of its width in the
// decimals byte of its descriptor (and in FIELD_DEC of a structure table).
struct CharacterWidthBytes {
  int low = 0;
  int high = 0;
};
constexpr CharacterWidthBytes SplitCharacterWidth(int width) {
  return {width & 0xFF, (width >> 8) & 0xFF};
}
constexpr int JoinCharacterWidth(int low, int high) { return low + 256 * high; }

// A column descriptor: the stored name (NUL-padded to 11 bytes), the type at
// 11, the width at 16 and the decimals at 17, the rest zeros.
void EncodeDescriptor(const ColumnSpec& column, char* descriptor);  // kDbfDescriptorBytes
ColumnSpec DecodeDescriptor(const char* descriptor);

// The bytes of a new, empty table file: header, descriptors, 0x0D 0x00, 0x1A.
std::string EncodeEmptyTable(const std::vector<ColumnSpec>& columns);

// Block 0 of a memo file: next free block (4 bytes), block size (4 bytes),
// creator tag, zeros to kMemoBlockBytes.
std::string EncodeMemoHeader(uint32_t next_free);
// The next free block of a memo file's first four bytes.
inline uint32_t DecodeMemoNextFree(const char* first) { return GetU32(first); }

// `name` with `extension` (".dbf") added when its last component has none.
std::string WithDefaultExtension(std::string_view name, std::string_view extension);
// `name` with its extension replaced by `extension` (the memo file name).
std::string WithExtension(std::string_view name, std::string_view extension);

// Upper-cased and cut to 10 characters: the column name as a header stores it.
constexpr size_t kColumnNameBytes = 10;
std::string StoredColumnName(std::string_view name);
// The same written into `out`, without a string: columns are looked up by
// name on every row of some steps.
std::string_view StoredColumnNameInto(std::string_view name, char (&out)[kColumnNameBytes]);

// Writes a new table file, replacing an existing one. False with *os_error
// set when it cannot be created or written.
[[nodiscard]] bool CreateTableFile(const std::string& path, const std::vector<ColumnSpec>& columns,
                                   int* os_error);
// Writes a new 512-byte memo file, replacing an existing one.
[[nodiscard]] bool CreateMemoFile(const std::string& path, int* os_error);

}  // namespace wosnet
