// A table's records on their way between memory and the file: the page
// cache with its write-back, the append buffer, and the header rewrite.
#include <algorithm>
#include <vector>

#include "dbf/table.h"

namespace wosnet {

namespace {

constexpr int64_t kReadAheadPages = 64;  // pages one read brings in on a walk in order

}  // namespace

const char* Table::RecordOnPage(int64_t record) const {
  const int64_t n = record - 1;
  const int64_t number = n / records_per_page_;
  Page& slot = SlotOf(number);
  const Page& page = slot.number == number ? slot : LoadPage(number);
  hot_first_ = number * records_per_page_ + 1;
  hot_bytes_ = page.bytes.data();
  return page.bytes.data() + static_cast<size_t>(n % records_per_page_) * record_length_;
}

Table::Page& Table::LoadPage(int64_t page) const {
  Page& slot = SlotOf(page);
  if (slot.number == page) return slot;
  ForgetHotPage();  // its slot may be among those refilled
  // A walk in record order reads the pages after this one with the same call,
  // up to the first one already cached (it may hold newer bytes).
  int64_t run = 1;
  if (page == last_loaded_page_ + 1) {
    const int64_t last_page = (file_records_ - 1) / records_per_page_;
    while (run < kReadAheadPages && page + run <= last_page &&
           SlotOf(page + run).number != page + run) {
      ++run;
    }
  }
  std::vector<Page*> victims;
  for (int64_t i = 0; i < run; ++i) {
    Page& victim = SlotOf(page + i);
    if (victim.dirty) victims.push_back(&victim);
  }
  WritePages(victims);

  const size_t page_bytes = static_cast<size_t>(records_per_page_) * record_length_;
  const int64_t first = page * records_per_page_;
  const int64_t count = std::min(run * records_per_page_, file_records_ - first);
  const size_t bytes = static_cast<size_t>(count) * record_length_;
  const uint64_t offset = header_length_ + static_cast<uint64_t>(first) * record_length_;
  writes_.SettleRange(offset, bytes);  // a write of these bytes may be on its way
  if (run == 1) {
    slot.bytes.resize(page_bytes);
    const int64_t got = platform::ReadAt(file_.get(), slot.bytes.data(), bytes, offset);
    if (got < static_cast<int64_t>(bytes)) {
      std::fill(slot.bytes.begin() + std::max<int64_t>(got, 0), slot.bytes.end(), ' ');
    }
  } else {
    // Straight into the pages' slots, the last one cut to the bytes there are.
    std::vector<platform::Buffer> parts;
    size_t left = bytes;
    for (int64_t i = 0; i < run; ++i) {
      Page& target = SlotOf(page + i);
      target.bytes.resize(page_bytes);
      target.number = page + i;
      target.dirty = false;
      parts.push_back({target.bytes.data(), std::min(left, page_bytes)});
      left -= parts.back().size;
    }
    int64_t got = platform::ReadAtInto(file_.get(), parts.data(), parts.size(), offset);
    got = std::max<int64_t>(got, 0);
    for (int64_t i = 0; i < run; ++i) {
      // Past the end of what was read, the page is blank.
      Page& target = SlotOf(page + i);
      const int64_t start = i * static_cast<int64_t>(page_bytes);
      const size_t kept = static_cast<size_t>(std::clamp<int64_t>(got - start, 0, page_bytes));
      std::fill(target.bytes.begin() + kept, target.bytes.end(), ' ');
    }
  }
  slot.number = page;
  slot.dirty = false;
  last_loaded_page_ = page + run - 1;
  return slot;
}

void Table::WritePage(Page& page) const {
  const int64_t first = page.number * records_per_page_;
  const int64_t count = std::min(records_per_page_, file_records_ - first);
  write_buffer_.assign(page.bytes.data(), static_cast<size_t>(count) * record_length_);
  writes_.Write(file_.get(), write_buffer_,
                header_length_ + static_cast<uint64_t>(first) * record_length_);
  page.dirty = false;
}

void Table::WritePages(std::vector<Page*>& pages) const {
  std::sort(pages.begin(), pages.end(),
            [](const Page* a, const Page* b) { return a->number < b->number; });
  // Pages with consecutive numbers lie back to back in the file (only the
  // last page of the file is short): each such run goes out in writes of
  // about kTailBytes, gathered in one buffer that the write takes over.
  const size_t page_bytes = static_cast<size_t>(records_per_page_) * record_length_;
  size_t begin = 0;
  while (begin < pages.size()) {
    size_t end = begin + 1;
    while (end < pages.size() && pages[end]->number == pages[end - 1]->number + 1 &&
           (end - begin + 1) * page_bytes <= kTailBytes) {
      ++end;
    }
    if (end - begin == 1) {
      WritePage(*pages[begin]);
    } else {
      const int64_t first = pages[begin]->number * records_per_page_;
      const int64_t count =
          std::min(static_cast<int64_t>(end - begin) * records_per_page_, file_records_ - first);
      const size_t bytes = static_cast<size_t>(count) * record_length_;
      write_buffer_.clear();
      for (size_t i = begin; i < end; ++i) {
        write_buffer_.append(pages[i]->bytes.data(),
                             std::min(page_bytes, bytes - write_buffer_.size()));
        pages[i]->dirty = false;
      }
      writes_.Write(file_.get(), write_buffer_,
                    header_length_ + static_cast<uint64_t>(first) * record_length_);
    }
    begin = end;
  }
}

char* Table::MutableRecordAt(int64_t record) {
  if (record > file_records_) {
    return tail_.data() + static_cast<size_t>(record - file_records_ - 1) * record_length_;
  }
  const int64_t n = record - 1;
  const int64_t number = n / records_per_page_;
  Page& slot = SlotOf(number);
  Page& page = slot.number == number ? slot : LoadPage(number);
  page.dirty = true;
  return page.bytes.data() + static_cast<size_t>(n % records_per_page_) * record_length_;
}

void Table::FlushTail() {
  if (tail_.empty()) return;
  const int64_t before = file_records_;
  file_records_ += static_cast<int64_t>(tail_.size()) / record_length_;
  writes_.Write(file_.get(), tail_,
                header_length_ + static_cast<uint64_t>(before) * record_length_);
  tail_.clear();
  // The page that held the last records of the file now has more.
  if (before % records_per_page_ != 0) {
    const int64_t page = (before - 1) / records_per_page_;
    Page& slot = SlotOf(page);
    if (slot.number == page) {
      if (slot.dirty) {
        const int64_t saved = file_records_;
        file_records_ = before;
        WritePage(slot);
        file_records_ = saved;
      }
      ForgetHotPage();
      slot.number = -1;
    }
  }
}

void Table::FlushRecords() {
  std::vector<Page*> dirty;
  for (Page& page : pages_) {
    if (page.dirty) dirty.push_back(&page);
  }
  WritePages(dirty);
  FlushTail();
  if (memo_) memo_->Flush();
}

void Table::RewriteHeader() {
  FlushRecords();
  RestampDbfHeader(header_.data(), static_cast<uint32_t>(record_count_));
  const uint64_t end = header_length_ + static_cast<uint64_t>(record_count_) * record_length_;
  char eof = kEndOfFile;
  SettleWrites();
  if (platform::WriteAt(file_.get(), header_.data(), kDbfHeaderBytes, 0) != kDbfHeaderBytes ||
      platform::WriteAt(file_.get(), &eof, 1, end) != 1 ||
      !platform::Truncate(file_.get(), end + 1)) {
    NoteWriteError(path_, platform::LastError());
  }
  count_changed_ = false;
}

}  // namespace wosnet
