// An index one step built, noted for a later step that builds the same index
// again, over the same table with the same key: that step copies the file
// instead of sorting the table once more. The text pass's au.ntx on af.dbf is
// the address pass's au8.ntx, and no step in between writes af.dbf.
//
// The note holds while the table has as many records as when it was taken,
// no other index has been built since (none can have written over the file)
// and no alert has been shown since: an alert's wait is where the files could
// change under the run. The copy itself checks that the file is one the same
// build would have written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wosnet {

class IndexNote {
 public:
  // The store's counts of the alerts shown and the indexes built so far.
  struct Counts {
    int64_t alerts_shown = 0;
    int64_t indexes_built = 0;
    bool operator==(const Counts&) const = default;
  };

  // Notes the index just built over a table: the files' paths, the key
  // expression and uniqueness, the table's record count, and the counts.
  void Take(std::string index_path, std::string table_path, std::string_view key_expression,
            bool unique, int64_t records, Counts counts) {
    index_path_ = std::move(index_path);
    table_path_ = std::move(table_path);
    key_expression_ = std::string(key_expression);
    unique_ = unique;
    records_ = records;
    counts_ = counts;
  }

  // Whether the noted index is the one asked for now: the same table, key
  // and uniqueness, the same record count, and the same counts (no alert and
  // no other index since).
  bool Holds(std::string_view table_path, std::string_view key_expression, bool unique,
             int64_t records, Counts counts) const {
    return !index_path_.empty() && table_path == table_path_ && key_expression == key_expression_ &&
           unique == unique_ && records == records_ && counts == counts_;
  }
  const std::string& index_path() const { return index_path_; }

 private:
  std::string index_path_;  // empty: nothing noted
  std::string table_path_;
  std::string key_expression_;
  bool unique_ = false;
  int64_t records_ = 0;
  Counts counts_;
};

}  // namespace wosnet
