// Checks of a table file when it is opened, and of the columns a step needs.
#include "dbf/table_check.h"

#include <algorithm>

#include "dbf/format.h"

namespace wosnet {

namespace {

std::string Text(int64_t n) { return std::to_string(n); }

}  // namespace

std::string LayoutDamage(const TableFileShape& shape) {
  const std::vector<ColumnSpec>& columns = *shape.columns;
  if (shape.file_size < kDbfHeaderBytes + 1) return "not a table: file too short";
  if (shape.descriptors_end < 0) return "no end of the column descriptors";
  if (columns.empty()) return "no columns";
  // The records begin after the 0x0D; a writer may leave zeros between (a
  // 0x00 by dBASE III, a larger zero area by others), but a record never.
  if (shape.header_length < shape.descriptors_end + 1) {
    return "header length " + Text(shape.header_length) + ", descriptors end at " +
           Text(shape.descriptors_end + 1);
  }
  if (std::any_of(shape.header_rest.begin(), shape.header_rest.end(),
                  [](char c) { return c != '\0' && c != kDbfEndOfHeader; })) {
    return "header length " + Text(shape.header_length) + ", descriptors end at " +
           Text(shape.descriptors_end + 1);
  }
  int64_t widths = 1;
  for (const ColumnSpec& column : columns) {
    if (column.width < 1) return "column " + column.name + " has width 0";
    widths += column.width;
  }
  if (widths != shape.record_length) {
    return "record length " + Text(shape.record_length) + ", columns " + Text(widths);
  }
  if (shape.file_size < shape.header_length) {
    return "file of " + Text(shape.file_size) + " bytes, header length " +
           Text(shape.header_length);
  }
  // The records, then at most the end-of-file byte.
  const int64_t room = shape.file_size - shape.header_length;
  const int64_t records = room / shape.record_length;
  const int64_t rest = room - records * shape.record_length;
  if (records != static_cast<int64_t>(shape.stored_count) || rest > 1) {
    return "record count " + Text(shape.stored_count) + ", file of " + Text(shape.file_size) +
           " bytes";
  }
  return std::string();
}

std::string ColumnDamage(const std::vector<ColumnSpec>& columns,
                         const std::vector<ColumnNeed>& needs) {
  for (const ColumnNeed& need : needs) {
    const std::string name = StoredColumnName(need.name);
    auto found = std::find_if(columns.begin(), columns.end(),
                              [&](const ColumnSpec& column) { return column.name == name; });
    if (found == columns.end()) return "column " + name + " missing";
    if (found->type != need.type) {
      return "column " + name + " is " + std::string(1, found->type) + ", not " +
             std::string(1, need.type);
    }
    if (need.type == 'N' && found->decimals > 0 && found->decimals + 2 > found->width) {
      return "column " + name + " is N " + Text(found->width) + "," + Text(found->decimals);
    }
  }
  return std::string();
}

}  // namespace wosnet
