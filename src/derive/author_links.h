// Author-address links: CSAU turns the author list of one address line into
// rows of csau.dbf, matching each name against the full-name table af.dbf
// (index au8) and, failing that, the author table au.dbf (index au9).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/store.h"

namespace wosnet {

// Work areas in which the address pass keeps the tables that Csau works on
// open, with their indexes controlling, for the whole pass.
inline constexpr int kLinkArea = 4;      // csau.dbf
inline constexpr int kFullNameArea = 5;  // af.dbf, ordered by au8 on au
inline constexpr int kAuthorArea = 6;    // au.dbf, ordered by au9 on upper(au)

// Appends one link row (nr, afnr, csnr) to csau.dbf for every name of the
// author list ("[" followed by names separated by ";") found among the names
// of the document `document_number`. Moves the positions of af.dbf and
// au.dbf; the caller's work area is current again on return.
void Csau(Store& store, std::string_view author_list, std::string_view document_number,
          int address_position);

struct CsauColumns;  // the columns of csau.dbf a link row fills (author_links.cpp)

// CSAU for a walk that takes the documents in the order of core.dbf. A
// common full name is shared by many documents, and CSAU's scan passes over
// the entries of all of them; the linker reads the full-name entries of the
// current document once instead, in record order, and gives the same rows.
// It does so when af.dbf holds its rows in one block per document in the
// order of core.dbf (as the text pass writes it) and otherwise links exactly
// as Csau. A scan that CSAU makes over the entries of every document (a name
// sought in au.dbf, where the export has no full names, or in af.dbf when its
// rows are in another order) is made once per name and kept.
class AuthorLinker {
 public:
  // Needs core.dbf open in `document_area` (its position is kept) and af.dbf
  // in kFullNameArea.
  AuthorLinker(Store& store, int document_area);
  ~AuthorLinker();

  // The walk has moved to this document (the next row of core.dbf).
  void StartDocument(std::string_view document_number);
  // As Csau for the current document.
  void Link(std::string_view author_list, std::string_view document_number, int address_position);

  struct Entry {
    std::string name;  // trailing spaces removed
    double position;   // aunr
  };
  // The full-name entries of one document in record order, and once there
  // are many (a document with thousands of authors) their order by name.
  struct DocumentEntries {
    std::vector<Entry> in_order;
    std::vector<uint32_t> by_name;  // indices into in_order, by name, then in order
    // Whether a name among these entries needs no seek: af.dbf is ordered
    // by its whole column au and no name in it holds a byte below a space,
    // so that the seek of a name af.dbf holds in full always lands on an
    // entry of exactly that name.
    bool found_without_seek = false;
  };

  // What the scan from one sought name finds, kept for the whole walk
  // (af.dbf and au.dbf do not change in it): a common name is scanned once,
  // not once for every document that bears it.
  struct Scan {
    bool seek_found = false;
    // The aunr of every entry the scan passes, by document number (trailing
    // spaces removed), in the scan's order.
    std::unordered_map<std::string, std::vector<double>> by_document;
  };
  struct ScanCache {
    std::unordered_map<std::string, Scan> full_names;   // by the name sought in af.dbf
    std::unordered_map<std::string, Scan> short_names;  // by the key sought in au.dbf
    size_t entries = 0;                                 // kept in all scans
  };

 private:
  std::string_view DocumentAt(int64_t record);
  CsauColumns& Columns();
  void LoadDocument();

  Store& store_;
  int name_column_ = 0;
  int nr_column_ = 0;
  int position_column_ = 0;
  bool in_document_order_ = false;
  int64_t record_count_ = 0;
  int64_t cursor_ = 1;  // the first af.dbf record not yet passed
  bool started_ = false;
  bool loaded_ = false;
  std::string document_;  // current document number, trailing spaces removed
  DocumentEntries entries_;
  ScanCache scans_;
  std::unique_ptr<CsauColumns> link_;  // found once for the whole walk
};

}  // namespace wosnet
