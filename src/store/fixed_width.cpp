// Fixed-width text transfer: the export walks the table and writes its lines
// through a large buffer; the import reads the file in large blocks, splits
// it at CR LF pairs only and appends a record per line.
#include "store/fixed_width.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/platform.h"
#include "base/value.h"
#include "dbf/table.h"
#include "store/progress.h"
#include "store/store.h"

namespace wosnet {

namespace {

constexpr size_t kChunkBytes = 4 << 20;

// Bytes kept past a line's first W: enough to tell whether a cut at W
// splits a UTF-8 character.
constexpr size_t kCharacterTail = 3;

// Builds one record from the lines of the text file: the line's first W
// bytes, padded with spaces, each numeric slice turned into its number. A
// UTF-8 character that runs over the end of a text column is left out whole:
// the column ends where a cut of its slice would, and the bytes of that
// character in the next column are blanked too.
class LineImporter {
 public:
  LineImporter(Store& store, Table& table, const SdfLineShape* shape)
      : store_(store), table_(table), shape_(shape) {
    width_ = static_cast<size_t>(table.record_length()) - 1;
    line_.reserve(width_);
  }

  void Add(const char* bytes, size_t n) {
    length_ += n;
    const size_t kept = width_ + kCharacterTail;
    if (line_.size() < kept) line_.append(bytes, std::min(n, kept - line_.size()));
  }
  bool empty() const { return length_ == 0; }

  // Ends the line gathered with Add.
  void EndLine() {
    Record(line_);
    line_.clear();
    length_ = 0;
  }

  // A whole line, when nothing was gathered for it.
  void WholeLine(std::string_view line) {
    Record(line.substr(0, std::min(line.size(), width_ + kCharacterTail)));
  }

 private:
  // Appends the record of a line cut to the record width (the line may
  // hold a few bytes more). The record is made in place, at the end of the
  // table.
  void Record(std::string_view line) {
    char* record = table_.BeginAppend();
    record[0] = kLiveMark;
    const auto& columns = table_.columns();
    if (shape_ != nullptr) {
      (*shape_)(line.substr(0, std::min(line.size(), width_)), record + 1, width_);
    } else {
      const std::string_view kept = line.substr(0, std::min(line.size(), width_));
      if (!kept.empty()) std::memcpy(record + 1, kept.data(), kept.size());
      for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].type != 'C') continue;
        const size_t from = static_cast<size_t>(table_.column_offset(static_cast<int>(c))) - 1;
        if (from >= kept.size()) continue;
        const size_t width = static_cast<size_t>(columns[c].width);
        const std::string_view slice = line.substr(from);
        const size_t filled = std::min(slice.size(), width);
        const size_t cut = CutLength(slice, width);
        if (cut < filled) std::memset(record + 1 + from + cut, ' ', filled - cut);
        const size_t tail = std::min(KeepWholeLength(line, from) - from, filled);
        if (tail > 0) std::memset(record + 1 + from, ' ', tail);
      }
    }
    std::string too_wide;
    for (size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].type != 'N') continue;
      char* at = record + table_.column_offset(static_cast<int>(c));
      bool fits = true;
      std::string display = NumberDisplay(TextToNumber(std::string_view(at, columns[c].width)),
                                          columns[c].width, columns[c].decimals, &fits);
      std::memcpy(at, display.data(), columns[c].width);
      if (!fits && too_wide.empty()) too_wide = columns[c].name;
    }
    table_.EndAppend();
    if (!too_wide.empty()) store_.Alert(Failure::DataWidth(too_wide));
  }

 private:
  Store& store_;
  Table& table_;
  const SdfLineShape* shape_;
  size_t width_ = 0;
  std::string line_;   // the first W bytes of the line and a few more
  size_t length_ = 0;  // the line's whole length so far
};

}  // namespace

void ExportSdf(Store& store, Table& table, std::string_view name,
               const std::vector<std::string>& columns) {
  std::vector<int> fields;
  for (const std::string& column : columns) {
    int field = table.FieldIndex(column);
    if (field < 0) throw std::invalid_argument("no column " + column + " to export");
    fields.push_back(field);
  }
  const std::string file = WithDefaultExtension(name, ".txt");
  platform::Handle handle = platform::kNoHandle;
  if (!store.Retrying(
          [&] { return (handle = platform::Create(store.PathOf(file))) != platform::kNoHandle; },
          [&] { return Failure::Create("SDF", 1004, file, platform::LastError()); })) {
    return;
  }
  platform::File closer(handle);  // closes when the transfer ends, Quit included
  std::string buffer;
  uint64_t offset = 0;
  int write_error = 0;
  bool write_failed = false;
  auto flush = [&]() {
    if (!write_failed && platform::WriteAt(handle, buffer.data(), buffer.size(), offset) !=
                             static_cast<int64_t>(buffer.size())) {
      write_failed = true;
      write_error = platform::LastError();
    }
    offset += buffer.size();
    buffer.clear();
  };
  bool any_line = false;
  for (table.GoTop(); !table.Eof(); table.Skip(1)) {
    for (int field : fields) {
      const ColumnSpec& column_spec = table.columns()[field];
      std::string_view raw = table.RawColumn(field);
      if (column_spec.type != 'N') {
        buffer += raw;
        continue;
      }
      bool fits = true;
      buffer += NumberDisplay(TextToNumber(raw), column_spec.width, column_spec.decimals, &fits);
      if (!fits) store.Alert(Failure::DataWidth(column_spec.name));
    }
    buffer += "\r\n";
    any_line = true;
    if (buffer.size() >= kChunkBytes) flush();
  }
  if (any_line) buffer += kEndOfFile;
  flush();
  if (write_failed) {
    // The lines that failed are gone: Quit, or Default to go on without them.
    store.Alert(Failure::Write("SDF", 1011, file, write_error));
  }
}

void ImportSdf(Store& store, Table& table, std::string_view name, const SdfLineShape* shape,
               SdfProgress shown_at, GrowingFile* growing) {
  const std::string file = WithDefaultExtension(name, ".txt");
  platform::Handle handle = platform::kNoHandle;
  if (!store.Retrying(
          [&] { return (handle = platform::OpenRead(store.PathOf(file))) != platform::kNoHandle; },
          [&] { return Failure::Open("SDF", 1001, file, platform::LastError()); })) {
    return;
  }
  platform::File closer(handle);  // closes when the transfer ends, Quit included
  bool whole = growing == nullptr;
  uint64_t size = 0;
  // The size of the whole file, less its end-of-file mark, which belongs to
  // no line.
  auto take_whole_size = [&](uint64_t file_size) {
    size = file_size;
    char last = 0;
    if (size > 0 && platform::ReadAt(handle, &last, 1, size - 1) == 1 && last == kEndOfFile) {
      --size;
    }
  };
  if (whole) take_whole_size(static_cast<uint64_t>(std::max<int64_t>(platform::Size(handle), 0)));

  LineImporter lines(store, table, shape);
  const uint64_t total = whole ? size : growing->expected_size();
  ProgressMeter progress(store.console(), shown_at.row, shown_at.col,
                         shown_at.row > 0 ? static_cast<int64_t>(total) : 0);
  std::string chunk(
      static_cast<size_t>(std::min<uint64_t>(whole ? size : kChunkBytes, kChunkBytes)), '\0');
  bool pending_cr = false;  // a CR ended the previous chunk
  for (uint64_t offset = 0;;) {
    uint64_t readable = size;
    if (!whole) {
      // The last byte so far may turn out to be the end-of-file mark: it is
      // read once a byte follows it.
      const uint64_t written = growing->WaitBeyond(offset + 1, &whole);
      if (whole) {
        take_whole_size(written);
        readable = size;
      } else {
        readable = written - 1;
      }
    }
    if (offset >= readable) {
      if (whole) break;
      continue;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), readable - offset));
    if (platform::ReadAt(handle, chunk.data(), n, offset) != static_cast<int64_t>(n)) break;
    offset += n;
    const char* at = chunk.data();
    const char* end = at + n;
    if (pending_cr) {
      pending_cr = false;
      if (*at == '\n') {
        lines.EndLine();
        ++at;
      } else {
        lines.Add("\r", 1);
      }
    }
    while (at < end) {
      const char* cr = static_cast<const char*>(std::memchr(at, '\r', end - at));
      if (cr == nullptr) {
        lines.Add(at, end - at);
        break;
      }
      if (cr + 1 != end && cr[1] == '\n' && lines.empty()) {
        lines.WholeLine(std::string_view(at, cr - at));
        at = cr + 2;
        progress.Update(static_cast<int64_t>(offset - n) + (at - chunk.data()));
        continue;
      }
      lines.Add(at, cr - at);
      if (cr + 1 == end) {
        pending_cr = true;
        break;
      }
      if (cr[1] == '\n') {
        lines.EndLine();
        at = cr + 2;
        progress.Update(static_cast<int64_t>(offset - n) + (at - chunk.data()));
      } else {
        lines.Add(cr, 1);
        at = cr + 1;
      }
    }
  }
  if (pending_cr) lines.Add("\r", 1);
  if (!lines.empty()) lines.EndLine();
}

}  // namespace wosnet
