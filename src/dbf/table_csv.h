// A table as a CSV file (RFC 4180) for spreadsheets: UTF-8 with a byte-order
// mark, CR LF line ends, the column names as the header row, one row per
// live record, memo texts inline.
#pragma once

#include <string>

namespace wosnet {

// Writes the table `table_path` (and its memo file, when it has a memo
// column) as the CSV file `csv_path`, replacing it. Each value as the table
// holds it: character columns without their trailing blanks, numbers as
// their text without the padding blanks (a number never written is empty),
// a memo column as its text. A value that is not well-formed UTF-8 is read
// as Windows-1252 and converted; a character cut short at the end of a full
// column is left out. A value with a double quote, a comma, a CR or an LF is
// quoted, its quotes doubled. Records marked for deletion are left out, as
// dBASE readers leave them out.
//
// False when a file cannot be read or written: *failed_path is the file and
// *os_error the OS error number (0 for a table file that is not a table).
[[nodiscard]] bool WriteTableCsv(const std::string& table_path, const std::string& csv_path,
                                 int* os_error, std::string* failed_path);

}  // namespace wosnet
