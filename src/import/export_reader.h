// The exports a run reads, joined into the one plain-text (tagged) export
// that the input normaliser takes: data.txt as it is, or the files named on
// the command line in turn, tab-delimited ones converted, a record whose UT
// was read before left out. Counts what a user must know about the input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/byte_file.h"
#include "import/export_kind.h"
#include "import/recoding.h"
#include "import/tab_delimited.h"

namespace wosnet {

struct ExportFile {
  std::string path;  // as opened
  std::string name;  // as shown in messages
  ExportKind kind = ExportKind::kPlainText;
  bool recode = false;  // UTF-16 or CR line ends: read through the recoder
};

// What the import reads. With no file: data.txt of the working folder, read
// as a plain-text export, every byte as it is.
struct ImportInput {
  std::vector<ExportFile> files;
  // The files were named on the command line: data.txt is neither needed nor
  // read, and a record whose UT was read before (in an earlier file or
  // earlier in the same one) is left out. Otherwise every record is kept.
  bool named = false;
  // The introductory screen and its key wait come first (not in a run for
  // scripts).
  bool introduction = true;
};

// What the input held, counted on the tagged lines as the import gets them.
struct ImportCounts {
  int64_t records = 0;      // "PT " lines: records read
  int64_t skipped = 0;      // records left out, their UT read before
  int64_t repeated_ut = 0;  // records kept whose UT was read before
  int64_t unpaired = 0;     // "PT " and "ER" lines that do not pair up
  int64_t addresses = 0;    // "C1 " lines
};

// Counts on lines: the first bytes of each line are enough.
class LineCounter {
 public:
  explicit LineCounter(ImportCounts& counts) : counts_(counts) {}
  // One line (its first bytes at least, without or with its line end);
  // returns true for a UT line whose UT was read before.
  bool Line(std::string_view line);
  // Scans bytes that are passed on as they are, line by line.
  void Scan(std::string_view bytes);
  // The end of the input: a record still open lacks its "ER".
  void Finish();

 private:
  ImportCounts& counts_;
  std::unordered_set<std::string> uts_;
  bool in_record_ = false;
  std::string head_;  // the first bytes of the line being scanned
  bool head_full_ = false;
};

class ExportReader {
 public:
  // `data_txt` is the path of data.txt, read when `input` names no file.
  ExportReader(std::string data_txt, const ImportInput& input, ImportCounts& counts);
  ~ExportReader();

  // Opens the first file; false (see error()) when it cannot be opened.
  bool Open();
  // Fills the buffer with the next bytes of the joined export; 0 at its end
  // or when a file cannot be opened or read (error() is then set).
  size_t Read(char* buffer, size_t n);
  int error() const { return error_; }
  // The name of the file that could not be opened or read.
  const std::string& failed_name() const { return failed_name_; }

 private:
  bool OpenFile(size_t index);
  // Reads one block of the current file into pending_; false at the end of
  // the last file or on failure.
  bool Fill();
  void EndOfFile();
  void TaggedText(std::string_view text, bool last_piece);
  void WholeLine(std::string_view line);
  void EndRecord();

  std::vector<ExportFile> files_;
  bool skip_repeated_ut_;  // the files were named
  ImportCounts& counts_;
  LineCounter counter_;
  bool pass_through_ = false;  // data.txt: bytes go out as they are

  size_t current_ = 0;
  ByteFile file_;
  std::unique_ptr<TabDelimitedConverter> converter_;
  std::unique_ptr<Recoder> recoder_;
  std::string recoded_;    // recoded text of the current block
  std::string converted_;  // tagged text out of the converter
  std::string partial_;    // a line not yet ended
  std::string record_;     // a record held until its UT is known
  bool in_record_ = false;
  bool record_repeated_ = false;
  std::string pending_;  // bytes ready for Read
  size_t pending_at_ = 0;
  std::vector<char> block_;
  bool ended_ = false;
  int error_ = 0;
  std::string failed_name_;
};

}  // namespace wosnet
