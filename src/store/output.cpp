// Printing: line output and continued output to the console and the two
// capture files. Capture files are buffered and flushed in large blocks; a
// failed write is kept and reported with the alert when the file closes.

#include "store/output.h"

#include <string>
#include <utility>

#include "base/byte_file.h"
#include "base/platform.h"
#include "store/alert.h"
#include "store/store.h"

namespace wosnet {
namespace {

constexpr size_t kFlushSize = 256 * 1024;
constexpr char kEndOfFileMark = 0x1A;
constexpr std::string_view kTemporarySuffix = ".tmp";

// True when the last component of the name has a "." (an extension).
bool HasExtension(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

}  // namespace

// One open capture file: its name for the alerts, the file and the bytes
// printed but not yet written. A file written under a temporary name knows
// both paths: it takes its own name when it closes whole.
class Output::CaptureFile {
 public:
  CaptureFile(std::string name, ByteFile file, bool end_mark, std::string temporary_path = {},
              std::string final_path = {})
      : name_(std::move(name)),
        file_(std::move(file)),
        end_mark_(end_mark),
        temporary_path_(std::move(temporary_path)),
        final_path_(std::move(final_path)) {
    buffer_.reserve(kFlushSize);
  }

  const std::string& name() const { return name_; }
  void MarkComplete() { complete_ = true; }

  void Write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushSize) Flush();
  }

  // Writes what is buffered (and the end mark when the file has one) and
  // closes the file; returns the OS error number of the first failed write.
  // A file under a temporary name then takes its own name; when it failed,
  // it goes, and so does an earlier file of its own name, which would pass
  // for this run's.
  int Close() {
    if (end_mark_) buffer_.push_back(kEndOfFileMark);
    Flush();
    (void)file_.Close();  // a failure is in error()
    int error = file_.error();
    if (temporary_path_.empty()) return error;
    if (error == 0 && !complete_) {
      (void)platform::Erase(temporary_path_);  // cut short: the earlier file stays
      return 0;
    }
    if (error == 0 && !platform::Rename(temporary_path_, final_path_)) {
      error = platform::LastError();
    }
    if (error != 0) {
      (void)platform::Erase(temporary_path_);
      (void)platform::Erase(final_path_);
    }
    return error;
  }

 private:
  void Flush() {
    if (!buffer_.empty()) (void)file_.WriteTaking(buffer_);  // a failure shows at the close
    buffer_.clear();
  }

  std::string name_;
  ByteFile file_;
  bool end_mark_;
  std::string temporary_path_;  // empty: written under its own name
  std::string final_path_;
  bool complete_ = false;
  std::string buffer_;
};

Output::Output(Store& store) : store_(store) {}

Output::~Output() {
  // The end of the run (or Quit): close like a normal end, with no alert.
  if (alternate_) alternate_->Close();
  if (printer_) printer_->Close();
}

void Output::LineOut(std::initializer_list<std::string_view> items) {
  line_.assign("\r\n");
  bool first = true;
  for (std::string_view item : items) {
    if (!first) line_.push_back(' ');
    line_.append(item);
    first = false;
  }
  Emit(line_);
}

void Output::ContinuedOut(std::initializer_list<std::string_view> items) {
  if (items.size() == 1) {
    Emit(*items.begin());
    return;
  }
  std::string text;
  bool first = true;
  for (std::string_view item : items) {
    if (!first) text.push_back(' ');
    text.append(item);
    first = false;
  }
  Emit(text);
}

void Output::Emit(std::string_view bytes) {
  if (bytes.empty()) return;
  if (console_echo_) store_.console().Write(bytes);
  if (alternate_on_ && alternate_) alternate_->Write(bytes);
  if (printer_on_ && printer_) printer_->Write(bytes);
}

// Closes the open file of this kind, then creates the named one, asking
// again (Retry) or going on without it (Default) when it cannot be created.
void Output::OpenCapture(std::unique_ptr<CaptureFile>& file, std::string_view name,
                         std::string_view extension, bool end_mark, Naming naming, int subcode) {
  CloseCapture(file, subcode);
  if (name.empty()) return;
  std::string file_name(name);
  if (!HasExtension(file_name)) file_name.append(extension);
  const std::string final_path = store_.PathOf(file_name);
  const std::string path =
      naming == Naming::kWhenWhole ? final_path + std::string(kTemporarySuffix) : final_path;
  ByteFile created;
  if (store_.Retrying(
          [&] { return (created = ByteFile::Create(path)).is_open(); },
          [&] { return Failure::Create("TERM", subcode, file_name, created.error()); })) {
    if (naming == Naming::kWhenWhole) {
      file =
          std::make_unique<CaptureFile>(file_name, std::move(created), end_mark, path, final_path);
    } else {
      file = std::make_unique<CaptureFile>(file_name, std::move(created), end_mark);
    }
  }
}

// Closes the file of this kind if one is open (the alternate file with its
// end mark). A write that failed while it was open is reported now; the bytes
// cannot be written again, so the choices are Quit and Default.
void Output::CloseCapture(std::unique_ptr<CaptureFile>& file, int subcode) {
  if (!file) return;
  std::unique_ptr<CaptureFile> closing = std::move(file);
  const int error = closing->Close();
  if (error == 0) return;
  store_.Alert(Failure::Write("TERM", subcode, closing->name(), error));
}

void Output::OpenAlternate(std::string_view name, EndMark end_mark, Naming naming) {
  OpenCapture(alternate_, name, ".txt", end_mark == EndMark::kWith, naming, 2013);
}

void Output::OpenPrinter(std::string_view name) {
  OpenCapture(printer_, name, ".prn", false, Naming::kAtOnce, 2014);
}

void Output::AlternateComplete() {
  if (alternate_) alternate_->MarkComplete();
}

void Output::CloseCaptures() {
  alternate_on_ = false;
  printer_on_ = false;
  CloseCapture(alternate_, 2013);
  CloseCapture(printer_, 2014);
}

}  // namespace wosnet
