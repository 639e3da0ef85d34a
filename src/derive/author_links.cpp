// CSAU: looks every name of an address line's author list up in the
// full-name table, or through its short upper-case form in the author table,
// and links the entries of the same document to the address position.
#include "derive/author_links.h"

#include <string>

#include "store/value.h"

namespace wosnet {
namespace {

// The short form a name takes in the author table: upper-cased and cut after
// the surname, the ", " and two more characters ('Miller, Anna' gives
// 'MILLER, AN'); the first three characters of a name without ", ".
std::string FallbackKey(std::string_view name) {
  const std::string upper = Upper(TrimTrailing(name));
  const size_t comma = FirstPosition(", ", upper);
  return Substring(upper, 1, static_cast<int64_t>(comma) + 3);
}

// From the entry the seek found, in the current table's index order, links
// every entry whose name is exactly the key and whose document is this one.
void LinkEntries(Store& store, std::string_view key, std::string_view document_number,
                 int address_position) {
  const int area = store.selected();
  const int name_column = store.FieldIndex("au");
  const int nr_column = store.FieldIndex("nr");
  const int position_column = store.FieldIndex("aunr");
  const std::string wanted_name = TrimTrailing(key);
  const std::string wanted_document = TrimTrailing(document_number);
  while (!store.Eof() && TrimTrailing(store.ReadRaw(name_column)) == wanted_name) {
    if (TrimTrailing(store.ReadRaw(nr_column)) == wanted_document) {
      const double name_position = store.ReadNumber(position_column);
      store.Select(kLinkArea);
      store.AppendBlank();
      store.Write("nr", document_number);
      store.WriteNumber("afnr", name_position);
      store.WriteNumber("csnr", address_position);
      store.Select(area);
    }
    store.Skip();
  }
}

}  // namespace

void Csau(Store& store, std::string_view author_list, std::string_view document_number,
          int address_position) {
  OperationScope scope(store, "CSAU", __LINE__);
  const int caller_area = store.selected();
  // Without its "[" and with a closing ";", every name ends with a ";".
  std::string remainder = Substring(author_list, 2) + ";";
  for (size_t semicolon = FirstPosition(";", remainder); semicolon > 0;
       semicolon = FirstPosition(";", remainder)) {
    const std::string name = TrimLeading(remainder.substr(0, semicolon - 1));
    remainder.erase(0, semicolon);
    store.Select(kFullNameArea);
    if (store.Seek(name)) {
      LinkEntries(store, name, document_number, address_position);
      continue;
    }
    const std::string key = FallbackKey(name);
    store.Select(kAuthorArea);
    store.Seek(key);
    LinkEntries(store, key, document_number, address_position);
  }
  store.Select(caller_area);
}

}  // namespace wosnet
