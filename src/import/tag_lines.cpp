// The tag-line table: a fixed-width load of data2.txt into data.dbf, each
// line's first three bytes going to fieldn and the rest to data.
#include "import/tag_lines.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "import/documents.h"
#include "store/store.h"

namespace wosnet {

void ShowLoadMessage(Store& store) { store.console().WriteAt(13, 1, "Processing. Please wait."); }

void LoadTagLines(Store& store, DocumentCollector* documents, GrowingFile* growing) {
  OperationScope scope(store, "LOADTAGS", __LINE__);
  const int64_t alerts_before = store.alerts_shown();

  // 1. Progress message; console echo is already off.
  if (growing == nullptr) ShowLoadMessage(store);

  // 2. The empty tag-line table in work area 1.
  store.Select(1);
  store.Use("data");
  store.Zap();

  // 3. Each line of data2.txt becomes one record, and 4. its first three
  // characters go to fieldn and the rest of `data` moves up by three, in the
  // same step: data := line[3, 210), fieldn := line[0, 3), as a walk
  // rewriting the loaded records would leave them.
  const int data = store.FieldIndex("data");
  const int fieldn = store.FieldIndex("fieldn");
  const std::vector<ColumnSpec>& columns = store.Columns();
  // Where each column's bytes sit in a line: the columns side by side.
  std::vector<size_t> offsets;
  size_t record_width = 0;
  for (const ColumnSpec& column : columns) {
    offsets.push_back(record_width);
    record_width += static_cast<size_t>(column.width);
  }
  const size_t data_offset = offsets[data];
  const size_t data_width = static_cast<size_t>(columns[data].width);
  const size_t tag_offset = offsets[fieldn];
  const size_t tag_width = static_cast<size_t>(columns[fieldn].width);
  // The documents are found from each line's tag and text as put in the
  // record (the columns are data, then fieldn, as data.dbf is made).
  if (documents != nullptr && columns.size() == 2 && data_offset == 0 && tag_offset == data_width &&
      tag_width <= 4) {
    documents->Start(data_width);
  } else {
    documents = nullptr;
  }
  // Bytes put at an offset of the record, cut at its end.
  auto put = [](char* record, size_t width, size_t offset, std::string_view bytes) {
    if (offset < width)
      std::memcpy(record + offset, bytes.data(), std::min(bytes.size(), width - offset));
  };
  store.ImportSdf(
      "data2.txt",
      [&](std::string_view line, char* record, size_t width) {
        const std::string_view loaded = line.substr(0, std::min(line.size(), data_width));
        const std::string_view tag = loaded.substr(0, std::min(loaded.size(), tag_width));
        put(record, width, data_offset, loaded.substr(tag.size()));
        put(record, width, tag_offset, tag);
        if (documents != nullptr) {
          // The columns as the record now holds them: the bytes put, then blanks.
          char padded_tag[4] = {' ', ' ', ' ', ' '};
          std::memcpy(padded_tag, tag.data(), tag.size());  // at most tag_width, at most 4
          documents->Line(std::string_view(padded_tag, tag_width), loaded.substr(tag.size()));
        }
      },
      13, 26, growing);  // the percentage after the message
  if (documents != nullptr) documents->End();

  // 5. First record, then the full reset closes data.dbf.
  store.GoTop();
  store.FullReset();
  // An alert (a write that failed, Retry or Default) may have left data.dbf
  // other than the lines it was given.
  if (documents != nullptr && store.alerts_shown() != alerts_before) documents->Drop();
}

}  // namespace wosnet
