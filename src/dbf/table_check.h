// Checks of a table file when it is opened: its header, descriptors and size
// must agree with each other, and a step that reads a table of an earlier run
// names the columns it needs. Tables come back from other programs, so
// nothing in them is trusted before it has been checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/column.h"

namespace wosnet {

// What a table file says about itself, as Table::Open reads it.
struct TableFileShape {
  int64_t file_size = 0;
  int header_length = 0;         // header bytes 8-9
  int record_length = 0;         // header bytes 10-11
  uint32_t stored_count = 0;     // header bytes 4-7
  int descriptors_end = -1;      // offset of the 0x0D after the descriptors; -1 when none
  std::string_view header_rest;  // the header bytes after that 0x0D
  const std::vector<ColumnSpec>* columns = nullptr;
};

// What is wrong with the file's layout ("record length 90, columns 89"), or
// the empty text when nothing is.
std::string LayoutDamage(const TableFileShape& shape);

// A column a step reads from a table it did not make in the same run: the
// table must have it, with this type, or it is not opened.
struct ColumnNeed {
  const char* name;  // as the step writes it
  char type;         // 'C', 'N' or 'M'
};

// What is wrong with the columns for a step that needs `needs` ("column
// CSNR missing", "column NR is N, not C"), or the empty text.
std::string ColumnDamage(const std::vector<ColumnSpec>& columns,
                         const std::vector<ColumnNeed>& needs);

}  // namespace wosnet
