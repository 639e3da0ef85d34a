// The walk over the tag lines of data.dbf (work area 1) in step with the
// document table core.dbf (work area 2), as the address and reference passes
// make it: the current line, its tag and text, and the current document number.
// The lines may come from those an earlier walk kept (store/kept_lines.h)
// instead of the table: the walk then sees only those, and their text
// without trailing spaces.
#pragma once

#include <string>
#include <string_view>

#include "base/value.h"
#include "store/kept_lines.h"
#include "store/store.h"

namespace wosnet {

class TagLineWalk {
 public:
  static constexpr int kTagArea = 1;       // data.dbf
  static constexpr int kDocumentArea = 2;  // core.dbf
  static constexpr std::string_view kContinuationTag = "   ";

  // Both tables must be open in their areas. `kept` serves the lines when
  // they are whole for data.dbf as it is open.
  explicit TagLineWalk(Store& store, const KeptTagLines* kept = nullptr) : store_(store) {
    store_.Select(kTagArea);
    data_column_ = store_.FieldIndex("data");
    tag_column_ = store_.FieldIndex("fieldn");
    if (kept != nullptr && data_column_ >= 0 && tag_column_ >= 0 && store_.InUse() &&
        kept->WholeFor(store_.RecCount())) {
      kept_ = kept;
    }
    store_.Select(kDocumentArea);
    document_column_ = store_.FieldIndex("nr");
  }

  // Goes to the line after the first "PT " line and takes the number of the
  // first document; false when there is no "PT " line.
  bool Start() {
    store_.Select(kTagArea);
    if (kept_ != nullptr) {  // kept from the line after it
      store_.Select(kDocumentArea);
      document_number_ = store_.Read(document_column_);
      return true;
    }
    if (!store_.Locate([this] { return store_.ReadRaw(tag_column_) == "PT "; })) return false;
    store_.Select(kDocumentArea);
    document_number_ = store_.Read(document_column_);
    NextLine();
    return true;
  }

  // On a "PT " line: the next document's number, and the line after it.
  void NextDocument() {
    store_.Select(kDocumentArea);
    store_.Skip();
    document_number_ = store_.Read(document_column_);
    NextLine();
  }

  bool AtEnd() {
    store_.Select(kTagArea);
    return kept_ != nullptr ? line_ >= kept_->size() : store_.Eof();
  }
  std::string_view Tag() {
    store_.Select(kTagArea);
    return kept_ != nullptr ? kept_->Tag(line_) : store_.ReadRaw(tag_column_);
  }
  std::string_view Data() {
    store_.Select(kTagArea);
    return kept_ != nullptr ? kept_->Data(line_) : store_.ReadRaw(data_column_);
  }
  void NextLine() {
    store_.Select(kTagArea);
    if (kept_ != nullptr) {
      ++line_;
    } else {
      store_.Skip();
    }
  }
  bool AtContinuationLine() { return !AtEnd() && TagCode(Tag()) == TagCode(kContinuationTag); }

  // The current document's number, eight characters as read from core.dbf.
  const std::string& document_number() const { return document_number_; }

 private:
  Store& store_;
  int data_column_ = 0;
  int tag_column_ = 0;
  int document_column_ = 0;
  std::string document_number_;
  const KeptTagLines* kept_ = nullptr;
  size_t line_ = 0;  // in kept_
};

}  // namespace wosnet
