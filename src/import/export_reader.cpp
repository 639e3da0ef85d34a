// Joining the exports into one tagged export, counting as it goes: lines are
// cut at LF; a record runs from its "PT " line to its "ER" line and is held
// until then when records with a UT read before are left out.
#include "import/export_reader.h"

#include <algorithm>
#include <cstring>

#include "base/platform.h"

namespace wosnet {
namespace {

// Bytes of a line that the counts look at (a UT is about 20).
constexpr size_t kHeadSize = 128;
constexpr size_t kBlockSize = 4 << 20;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Whether the line is the two-letter line `tag` alone (a line end and
// trailing spaces allowed).
bool IsBareTag(std::string_view line, std::string_view tag) {
  if (!StartsWith(line, tag)) return false;
  return line.find_first_not_of(" \r\n", tag.size()) == std::string_view::npos;
}

std::string_view TrimmedEnd(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

bool LineCounter::Line(std::string_view line) {
  line = line.substr(0, kHeadSize);
  // Most lines are continuation lines or carry a tag no count looks at.
  if (line.empty()) return false;
  const char first = line.front();
  if (first != 'P' && first != 'E' && first != 'U' && first != 'C') return false;
  if (StartsWith(line, "PT ")) {
    if (in_record_) ++counts_.unpaired;  // the record before has no "ER"
    ++counts_.records;
    in_record_ = true;
  } else if (IsBareTag(line, "ER")) {
    if (!in_record_) ++counts_.unpaired;  // an "ER" with no "PT " before it
    in_record_ = false;
  } else if (StartsWith(line, "UT ")) {
    const std::string_view ut = TrimmedEnd(line.substr(3));
    if (!ut.empty() && !uts_.emplace(ut).second) {
      ++counts_.repeated_ut;
      return true;
    }
  } else if (StartsWith(line, "C1 ")) {
    ++counts_.addresses;
  }
  return false;
}

void LineCounter::Scan(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (end != std::string_view::npos && head_.empty() && !head_full_) {
      Line(piece);  // a whole line in this block
    } else {
      if (!head_full_) {
        head_.append(piece.substr(0, kHeadSize - head_.size()));
        head_full_ = head_.size() == kHeadSize;
      }
      if (end != std::string_view::npos) {
        Line(head_);
        head_.clear();
        head_full_ = false;
      }
    }
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
}

void LineCounter::Finish() {
  if (!head_.empty()) Line(head_);
  head_.clear();
  head_full_ = false;
  if (in_record_) ++counts_.unpaired;  // the last record is cut short
  in_record_ = false;
}

ExportReader::ExportReader(std::string data_txt, const ImportInput& input, ImportCounts& counts)
    : files_(input.files), skip_repeated_ut_(input.named), counts_(counts), counter_(counts) {
  counts_ = ImportCounts{};
  if (files_.empty()) files_.push_back({std::move(data_txt), "data.txt", ExportKind::kPlainText});
  pass_through_ = !skip_repeated_ut_ && files_.size() == 1 &&
                  files_[0].kind == ExportKind::kPlainText && !files_[0].recode;
}

ExportReader::~ExportReader() = default;

bool ExportReader::Open() { return OpenFile(0); }

bool ExportReader::OpenFile(size_t index) {
  current_ = index;
  file_ = ByteFile::OpenForReading(files_[index].path);
  if (!file_.is_open()) {
    error_ = platform::LastError();
    failed_name_ = files_[index].name;
    return false;
  }
  converter_.reset();
  recoder_.reset();
  if (files_[index].recode) recoder_ = std::make_unique<Recoder>();
  if (files_[index].kind == ExportKind::kTabDelimited) {
    converter_ = std::make_unique<TabDelimitedConverter>(converted_);
  }
  return true;
}

size_t ExportReader::Read(char* buffer, size_t n) {
  for (;;) {
    if (pending_at_ < pending_.size()) {
      const size_t take = std::min(n, pending_.size() - pending_at_);
      std::memcpy(buffer, pending_.data() + pending_at_, take);
      pending_at_ += take;
      return take;
    }
    pending_.clear();
    pending_at_ = 0;
    if (ended_ || error_ != 0) return 0;
    if (pass_through_) {
      const size_t got = file_.Read(buffer, n);
      if (got == 0) {
        if (file_.error() != 0) {
          error_ = file_.error();
          failed_name_ = files_[current_].name;
          return 0;
        }
        counter_.Finish();
        ended_ = true;
        return 0;
      }
      counter_.Scan(std::string_view(buffer, got));
      return got;
    }
    if (!Fill() && error_ != 0) return 0;
  }
}

bool ExportReader::Fill() {
  if (!file_.is_open() && !OpenFile(current_)) return false;
  if (block_.empty()) block_.resize(kBlockSize);
  const size_t got = file_.Read(block_.data(), block_.size());
  if (got == 0) {
    if (file_.error() != 0) {
      error_ = file_.error();
      failed_name_ = files_[current_].name;
      return false;
    }
    EndOfFile();
    return !ended_;
  }
  std::string_view bytes(block_.data(), got);
  if (recoder_ != nullptr) {
    recoded_.clear();
    recoder_->Feed(bytes, recoded_);
    bytes = recoded_;
  }
  if (converter_ != nullptr) {
    converter_->Feed(bytes);
    TaggedText(converted_, false);
    converted_.clear();
  } else {
    TaggedText(bytes, false);
  }
  return true;
}

void ExportReader::EndOfFile() {
  if (recoder_ != nullptr) {
    // What the recoder held back ends the file's text.
    recoded_.clear();
    recoder_->Finish(recoded_);
    if (converter_ != nullptr) {
      converter_->Feed(recoded_);
    } else {
      TaggedText(recoded_, false);
    }
  }
  if (converter_ != nullptr) {
    converter_->Finish();
    TaggedText(converted_, true);
    converted_.clear();
  } else {
    TaggedText({}, true);
  }
  if (in_record_) EndRecord();
  (void)file_.Close();  // read only
  if (++current_ == files_.size()) {
    counter_.Finish();
    ended_ = true;
  }
}

void ExportReader::TaggedText(std::string_view text, bool last_piece) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      partial_.append(text);
      break;
    }
    if (partial_.empty()) {
      WholeLine(text.substr(0, end + 1));
    } else {
      partial_.append(text.substr(0, end + 1));
      WholeLine(partial_);
      partial_.clear();
    }
    text.remove_prefix(end + 1);
  }
  if (last_piece && !partial_.empty()) {
    // A file's last line without its end; the next file starts a new line.
    if (current_ + 1 < files_.size()) partial_ += '\n';
    WholeLine(partial_);
    partial_.clear();
  }
}

void ExportReader::WholeLine(std::string_view line) {
  const bool repeated = counter_.Line(line);
  if (StartsWith(line, "PT ")) {
    if (in_record_) EndRecord();
    in_record_ = true;
    record_repeated_ = false;
  }
  if (in_record_) {
    record_ += line;
    record_repeated_ = record_repeated_ || repeated;
    if (IsBareTag(line, "ER")) EndRecord();
    return;
  }
  // Between records: one export's header and end, not each file's.
  std::string_view tag_line = line;
  if (StartsWith(tag_line, kUtf8Mark)) tag_line.remove_prefix(kUtf8Mark.size());
  if (current_ > 0 && (StartsWith(tag_line, "FN ") || StartsWith(tag_line, "VR "))) return;
  if (current_ + 1 < files_.size() && IsBareTag(tag_line, "EF")) return;
  pending_ += line;
}

void ExportReader::EndRecord() {
  if (skip_repeated_ut_ && record_repeated_) {
    ++counts_.skipped;
  } else {
    pending_ += record_;
  }
  record_.clear();
  in_record_ = false;
  record_repeated_ = false;
}

}  // namespace wosnet
