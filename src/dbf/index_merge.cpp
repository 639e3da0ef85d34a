// An index over many records, built without holding every key: sorted in
// runs written to a scratch file, the runs merged straight into the index
// file, which then serves the entries; and brought back into memory when an
// entry has to change.
#include <algorithm>
#include <bit>
#include <cstring>

#include "base/write_behind.h"
#include "dbf/index.h"
#include "dbf/index_file.h"
#include "dbf/key_sort.h"

namespace wosnet {

namespace {

constexpr size_t kRunReadBytes = 1 << 18;  // read ahead of each run in the merge, at most
constexpr size_t kMergeBytes = 64 << 20;   // read ahead of all runs together, at most

// The index file written entry by entry in key order (key, then record
// number): behind the header, in large writes; a repeated key once in a
// unique index; one sample key in `stride` entries kept in `entries`. Finish
// writes the header again with the count of entries.
class EntryWriter {
 public:
  EntryWriter(platform::Handle file, IndexFileEntries& entries, std::string header, size_t width,
              bool unique)
      : file_(file), entries_(entries), out_(std::move(header)), width_(width), unique_(unique) {
    entries_.first_offset = out_.size();
  }

  void Add(const char* entry) {
    if (unique_ && written_ > 0 && std::memcmp(last_key_.data(), entry, width_) == 0) return;
    if (unique_) last_key_.assign(entry, width_);
    if (written_ % entries_.stride == 0) {
      entries_.sample_keys.append(entry, width_);
      entries_.sample_records.push_back(GetU32(entry + width_));
    }
    out_.append(entry, width_ + 4);
    ++written_;
    if (out_.size() >= kIndexWriteChunk) offset_ += writes_.Write(file_, out_, offset_);
  }

  // True when every write is done and none failed.
  bool Finish(std::string header) {
    writes_.Write(file_, out_, offset_);
    writes_.Write(file_, header, 0);
    entries_.count = written_;
    return writes_.Settle() == 0;
  }
  size_t written() const { return written_; }

 private:
  platform::Handle file_;
  IndexFileEntries& entries_;
  QueuedWrites writes_;
  std::string out_;
  uint64_t offset_ = 0;
  size_t width_;
  bool unique_;
  std::string last_key_;
  size_t written_ = 0;
};

}  // namespace

bool Index::BuildInFile(int64_t count, const RecordSource& record_at) {
  const size_t width = key_spec_.width;
  const size_t entry_bytes = width + 4;
  const FileBuildLimits limits = file_build_limits();
  // Every run but the last goes through a scratch file; with one run there is
  // none.
  const std::string runs_path = path_ + ".runs";
  platform::File runs;
  if (count > limits.run_records) {
    runs = platform::File(platform::Create(runs_path));
    if (!runs.is_open()) return false;
  }
  bool ok = true;
  QueuedWrites run_writes;

  // 1. Runs of limits.run_records records, each sorted and written out in
  // order; the last one kept in memory (`last_run`), where the merge takes it.
  std::vector<uint64_t> run_begin;
  std::string last_run;
  {
    std::string keys;
    std::string out;
    uint64_t offset = 0;
    for (int64_t first = 1; first <= count && ok; first += limits.run_records) {
      const int64_t n = std::min<int64_t>(limits.run_records, count - first + 1);
      const bool last = first + n > count;
      keys.resize(static_cast<size_t>(n) * width);
      for (int64_t i = 0; i < n; ++i) {
        KeyInto(record_at(first + i), &keys[static_cast<size_t>(i) * width]);
      }
      run_begin.push_back(offset);
      std::string& entries = last ? last_run : out;
      if (last) entries.reserve(static_cast<size_t>(n) * entry_bytes);
      char number[4];
      for (const uint32_t position : SortedPositions(keys.data(), static_cast<size_t>(n), width)) {
        entries.append(keys.data() + static_cast<size_t>(position) * width, width);
        PutU32(number, static_cast<uint32_t>(first + position));
        entries.append(number, 4);
        if (!last && out.size() >= kIndexWriteChunk) {
          offset += run_writes.Write(runs.get(), out, offset);
        }
      }
      if (!last) offset += run_writes.Write(runs.get(), out, offset);
    }
    run_begin.push_back(offset);
    const bool runs_written = run_writes.Settle() == 0;
    ok = ok && runs_written;
  }

  // 2. The runs merged into the index file; equal keys keep record order, as
  // each run has its records in order and runs follow each other.
  auto file_entries = std::make_unique<IndexFileEntries>();
  platform::File file(ok ? platform::Create(path_) : platform::kNoHandle);
  ok = ok && file.is_open();
  if (ok) {
    struct Run {
      uint64_t next;  // file offset of the first entry not yet read
      uint64_t end;
      std::string buffer;
      size_t at = 0;  // in the buffer
      const char* Entry() const { return buffer.data() + at; }
    };
    std::vector<Run> merging(run_begin.size() - 1);
    // Many runs share the read-ahead budget, so that the merge's memory stays
    // bounded however many records there are.
    const size_t run_bytes =
        std::min(kRunReadBytes, kMergeBytes / std::max<size_t>(1, merging.size()));
    const size_t run_read = std::max<size_t>(1, run_bytes / entry_bytes) * entry_bytes;
    auto fill = [&](Run& run) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(run_read, run.end - run.next));
      run.buffer.resize(n);
      run.at = 0;
      if (n > 0 &&
          platform::ReadAt(runs.get(), run.buffer.data(), n, run.next) != static_cast<int64_t>(n)) {
        ok = false;
        run.buffer.clear();
      }
      run.next += n;
    };
    auto later = [&](size_t a, size_t b) {  // heap order: the smallest entry on top
      const int c = std::memcmp(merging[a].Entry(), merging[b].Entry(), width);
      if (c != 0) return c > 0;
      return GetU32(merging[a].Entry() + width) > GetU32(merging[b].Entry() + width);
    };
    std::vector<size_t> heap;
    for (size_t r = 0; r < merging.size(); ++r) {
      merging[r].next = run_begin[r];
      merging[r].end = run_begin[r + 1];
      if (r + 1 == merging.size()) {
        merging[r].buffer = std::move(last_run);  // nothing more to read
      } else {
        fill(merging[r]);
      }
      if (!merging[r].buffer.empty()) heap.push_back(r);
    }
    std::make_heap(heap.begin(), heap.end(), later);

    // One sample key in `stride` entries: 32, or more where that would keep
    // over limits.most_samples of them.
    file_entries->stride = SampleStride(count);
    EntryWriter entries(file.get(), *file_entries, HeaderOf(key_spec_, unique_, 0), width, unique_);
    while (!heap.empty() && ok) {
      std::pop_heap(heap.begin(), heap.end(), later);
      Run& run = merging[heap.back()];
      entries.Add(run.Entry());
      run.at += entry_bytes;
      if (run.at == run.buffer.size()) fill(run);
      if (run.buffer.empty()) {
        heap.pop_back();
      } else {
        std::push_heap(heap.begin(), heap.end(), later);
      }
    }
    // Every queued write is done before either file closes.
    const bool index_written =
        entries.Finish(HeaderOf(key_spec_, unique_, static_cast<uint32_t>(entries.written())));
    ok = ok && index_written;
  }
  if (runs.is_open()) {
    (void)runs.Close();  // a scratch file, erased next
    platform::Erase(runs_path);
  }
  if (!ok) return false;
  KeepInFile(std::move(file_entries), std::move(file), count, record_at);
  return true;
}

bool Index::BuildInOrder(int64_t count, const EntrySource& entries, const RecordSource& record_at) {
  if (count <= file_build_limits().in_memory_records) return false;
  platform::File file(platform::Create(path_));
  if (!file.is_open()) return false;
  const size_t width = key_spec_.width;
  auto file_entries = std::make_unique<IndexFileEntries>();
  file_entries->stride = SampleStride(count);
  EntryWriter writer(file.get(), *file_entries, HeaderOf(key_spec_, unique_, 0), width, unique_);
  std::string entry(width + 4, ' ');
  int64_t visited = 0;
  entries([&](uint32_t record, const char* key) {
    if (++visited > count) return;
    std::memcpy(entry.data(), key, width);
    PutU32(entry.data() + width, record);
    writer.Add(entry.data());
  });
  // Every queued write is done before the file serves the entries.
  const bool written =
      writer.Finish(HeaderOf(key_spec_, unique_, static_cast<uint32_t>(writer.written())));
  if (!written || visited != count) return false;
  file_.reset();
  cached_record_ = 0;
  KeepInFile(std::move(file_entries), std::move(file), count, record_at);
  return true;
}

size_t Index::SampleStride(int64_t count) {
  return std::max(IndexFileEntries::kSampleStride,
                  std::bit_ceil(static_cast<size_t>(count) / file_build_limits().most_samples + 1));
}

void Index::KeepInFile(std::unique_ptr<IndexFileEntries> entries, platform::File file,
                       int64_t count, const RecordSource& record_at) {
  entries->file = std::move(file);
  entries->path = path_;
  entries->width = key_spec_.width;
  entries->entry_bytes = key_spec_.width + 4;
  entries->record_count = count;
  entries->record_at = record_at;
  entries->sample_keys.shrink_to_fit();
  entries->sample_records.shrink_to_fit();
  file_ = std::move(entries);
  keys_ = std::string();
  blocks_.clear();
  blocks_.shrink_to_fit();
  changed_ = false;
}

bool Index::CopyBuilt(const std::string& source, int64_t count, const RecordSource& record_at) {
  // Built in memory: the copy would gain nothing.
  if (count <= file_build_limits().in_memory_records) return false;
  platform::File from(platform::OpenRead(source));
  if (!from.is_open()) return false;
  const size_t width = key_spec_.width;
  const size_t entry_bytes = width + 4;
  // The header must be the one this index's build would write: the same key
  // expression, type, width and uniqueness, and an entry for every record
  // (at most one for each in a unique index).
  char fixed[kIndexHeaderBytes];
  IndexFileHeader header;
  size_t expression_length = 0;
  if (platform::ReadAt(from.get(), fixed, sizeof fixed, 0) != static_cast<int64_t>(sizeof fixed) ||
      !IndexFileHeader::Decode(fixed, &header, &expression_length)) {
    return false;
  }
  const uint32_t entries = header.entries;
  const std::string expected = HeaderOf(key_spec_, unique_, entries);
  std::string head(expected.size(), '\0');
  const uint64_t size = expected.size() + static_cast<uint64_t>(entries) * entry_bytes;
  if ((unique_ ? entries > count : entries != count) ||
      platform::Size(from.get()) != static_cast<int64_t>(size) ||
      platform::ReadAt(from.get(), head.data(), head.size(), 0) !=
          static_cast<int64_t>(head.size()) ||
      head != expected) {
    return false;
  }

  platform::File file(platform::Create(path_));
  if (!file.is_open()) return false;
  auto file_entries = std::make_unique<IndexFileEntries>();
  const size_t stride = SampleStride(count);
  file_entries->stride = stride;
  file_entries->first_offset = expected.size();
  file_entries->count = entries;
  QueuedWrites writes;
  const size_t chunk_entries = kIndexWriteChunk / entry_bytes + 1;
  std::string chunk;
  uint64_t offset = expected.size();
  size_t entry = 0;
  bool ok = writes.Write(file.get(), head, 0) == expected.size();
  while (ok && entry < entries) {
    const size_t take = std::min<size_t>(chunk_entries, entries - entry);
    chunk.resize(take * entry_bytes);
    if (platform::ReadAt(from.get(), chunk.data(), chunk.size(), offset) !=
        static_cast<int64_t>(chunk.size())) {
      ok = false;
      break;
    }
    for (size_t i = (stride - entry % stride) % stride; i < take; i += stride) {
      const char* sample = chunk.data() + i * entry_bytes;
      file_entries->sample_keys.append(sample, width);
      file_entries->sample_records.push_back(GetU32(sample + width));
    }
    entry += take;
    offset += writes.Write(file.get(), chunk, offset);
  }
  // Every queued write is done before the file serves the entries.
  ok = writes.Settle() == 0 && ok;
  if (!ok) return false;
  KeepInFile(std::move(file_entries), std::move(file), count, record_at);
  return true;
}

bool Index::LoadEntries(int64_t record) {
  std::unique_ptr<IndexFileEntries> entries = std::move(file_);
  const size_t width = key_spec_.width;
  // The keys as indexed; a record without an entry (a repeated key of a
  // unique index) has the key its bytes give.
  keys_.assign(static_cast<size_t>(entries->record_count) * width, ' ');
  std::vector<bool> has_entry(static_cast<size_t>(entries->record_count) + 1, false);
  blocks_.clear();
  for (size_t i = 0; i < entries->count; i += kMaxBlock) {
    std::vector<uint32_t> block;
    const size_t end = std::min(entries->count, i + kMaxBlock);
    for (size_t e = i; e < end; ++e) {
      const char* entry = entries->Entry(e);
      const uint32_t r = GetU32(entry + width);
      std::memcpy(keys_.data() + static_cast<size_t>(r - 1) * width, entry, width);
      has_entry[r] = true;
      block.push_back(r);
    }
    blocks_.push_back(std::move(block));
  }
  for (int64_t r = 1; r <= entries->record_count; ++r) {
    if (!has_entry[r]) StoreKey(r, entries->record_at(r));
  }
  cached_record_ = 0;
  return record >= 1 && record <= entries->record_count && has_entry[record];
}

}  // namespace wosnet
