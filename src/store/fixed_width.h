// Fixed-width text transfer: one line per record, the columns side by side
// at fixed positions, lines ended by CR LF; the export ends with 0x1A.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wosnet {

class Store;
class Table;

// Gives an imported line its final shape: from the line's first
// record-width bytes to the bytes that are cut into the columns, written over
// the record's `width` bytes, which come blank.
using SdfLineShape = std::function<void(std::string_view line, char* record, size_t width)>;

// Writes the listed columns of every record of `table`, in controlling
// order, to the text file `name` (".txt" added without extension). Ends at
// the end of the table. Failure: SDF/1004 (Quit, Retry, Default).
void ExportSdf(Store& store, Table& table, std::string_view name,
               const std::vector<std::string>& columns);

// Where the percentage of the file read shows (row 0: nowhere).
struct SdfProgress {
  int row = 0;
  int col = 0;
};

// A text file that is still being written: how far it may be read.
class GrowingFile {
 public:
  virtual ~GrowingFile() = default;
  // Waits until the file holds more than `read` bytes or will grow no more;
  // returns the bytes it holds, with *whole set once no more will come.
  virtual uint64_t WaitBeyond(uint64_t read, bool* whole) = 0;
  // About the size the file will have, for the percentage shown.
  virtual uint64_t expected_size() const = 0;
};

// Appends one record to `table` per line of the text file `name`, cutting
// the line (shaped first, with `shape`) into the table's columns. With
// `growing`, the file is read as far as it is written, until it is whole.
// Failure: SDF/1001 (Quit, Retry, Default).
void ImportSdf(Store& store, Table& table, std::string_view name,
               const SdfLineShape* shape = nullptr, SdfProgress shown_at = {},
               GrowingFile* growing = nullptr);

}  // namespace wosnet
