// The document pass: one core.dbf record per document of data.dbf, with its
// number and the values of the single-line tags. The documents are found by
// a walk over data.dbf, or gathered beforehand while data.dbf was loaded.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace wosnet {

class Store;

// Finds the documents in the tag lines given in record order: a document
// begins after a "PT " line (the first after any tag containing "PT") and
// runs to the next one or to the last line. Keeps them, in little more room
// than their single-line values take, up to a limit.
class DocumentCollector {
 public:
  static constexpr size_t kCapturedCount = 22;
  static constexpr size_t kMostKeptBytes = size_t{32} << 20;

  struct Document;
  using Sink = std::function<void(const Document&)>;

  // With a sink each document goes there as it ends; without, it is kept.
  explicit DocumentCollector(Sink sink = nullptr) : sink_(std::move(sink)) {}

  // Before the first line: the width of data.dbf's text column. A value's
  // trailing blanks are dropped here and given back as documents are read.
  void Start(size_t data_width);

  // The next tag line (tag and text as data.dbf holds them).
  void Line(std::string_view tag, std::string_view data);
  // After the last line.
  void End();
  // Forgets the documents (they are no longer those of data.dbf).
  void Drop() {
    usable_ = false;
    kept_ = std::string();
  }

  // True when every document was kept and the lines given are those of a
  // table with `lines` records.
  bool Usable(int64_t lines) const { return usable_ && started_ && ended_ && lines == lines_; }

  // One document: its last line and the text of each captured tag's last
  // line as data.dbf holds it; a tag not captured reads " ".
  struct Document {
    int64_t last_line = 0;
    std::array<std::string, kCapturedCount> values;
  };
  // The first line of the first document (past the last line when none).
  int64_t first_line() const { return first_line_; }
  // Reads the next kept document; false after the last.
  bool Next(Document& document);

 private:
  void JoinReprintPiece(std::string_view piece);
  void EndDocument(int64_t last_line);

  Sink sink_;
  size_t data_width_ = 0;
  bool started_ = false;
  int64_t lines_ = 0;
  int64_t first_line_ = 0;  // 0 until a tag containing "PT" is seen
  bool in_document_ = false;
  bool usable_ = true;
  bool ended_ = false;
  uint32_t captured_ = 0;                           // bit i: values_[i] holds a line
  std::array<std::string, kCapturedCount> values_;  // without trailing blanks
  // The reprint address's line was broken by the input normaliser: its next
  // piece, a continuation line, joins it.
  bool reprint_goes_on_ = false;
  std::string kept_;    // the documents, one after another
  size_t read_at_ = 0;  // where Next reads in kept_
};

// Fills core.dbf; ends with a full reset. With `collected` usable for
// data.dbf as it stands, its documents are written without a walk.
void DocumentPass(Store& store, DocumentCollector* collected = nullptr);

// "n" followed by the document's ordinal ("n1", "n2", ...).
std::string DocumentNumber(int64_t ordinal);

}  // namespace wosnet
