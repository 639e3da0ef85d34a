// Unit lists: copies the addresses (institution and country level) or the
// author names (author level) into cs1.dbf, drops the reprint rows, merges
// the parts of the United Kingdom and re-cases institution names.
#include "network/units.h"

#include <algorithm>
#include <initializer_list>

#include "base/value.h"

namespace wosnet {
namespace {

constexpr int64_t kReprintPosition = 999;
constexpr int kUnitWidth = 80;  // the `country` column of cs1.dbf

// The columns each level reads from the tables of the import, which may come
// from an earlier run and may have been saved back by another program.
const std::vector<ColumnNeed> kAddressColumns = {
    {"nr", 'C'}, {"csnr", 'N'}, {"cs", 'C'}, {"country", 'C'}};
const std::vector<ColumnNeed> kAuthorColumns = {{"nr", 'C'}, {"au", 'C'}};

// Removes every `mark` from t; each removal capitalises the character after
// it and lower-cases everything further right.
std::string JoinAt(std::string t, char mark) {
  for (size_t pos = t.find(mark); pos != std::string::npos; pos = t.find(mark)) {
    const std::string left = t.substr(0, pos);
    const std::string right = t.substr(pos + 1);
    t = left + Upper(Substring(right, 1, 1)) + Lower(Substring(right, 2));
  }
  return t;
}

// Whether the country, upper-cased and trimmed, begins with one of the words.
bool BeginsWithAny(std::string_view country, std::initializer_list<std::string_view> words) {
  const std::string text = Upper(TrimTrailing(country));
  for (std::string_view word : words) {
    if (PrefixEquals(text, word)) return true;
  }
  return false;
}

// cs1.dbf with the structure of cs.dbf, filled with one record per author
// of au.dbf; au.dbf stays open in work area 2.
void ListAuthors(Store& store) {
  store.Select(1);
  store.Use("cs", kAddressColumns);
  store.EraseFile("cs1.dbf");
  store.CopyStructure("cs1");
  store.Use("cs1");
  const int unit_nr = store.FieldIndex("nr");
  const int unit_country = store.FieldIndex("country");

  store.Select(2);
  store.Use("au", kAuthorColumns);
  const int author_nr = store.FieldIndex("nr");
  const int author_name = store.FieldIndex("au");
  for (store.GoTop(); !store.Eof(); store.Skip()) {
    const std::string nr = store.Read(author_nr);
    const std::string unit = AuthorUnit(store.Read(author_name));
    store.Select(1);
    store.AppendBlank();
    store.Write(unit_nr, nr);
    store.Write(unit_country, unit);
    store.Select(2);
  }

  store.Select(1);
  store.Use("cs1");
}

// cs1.dbf as a copy of every record of cs.dbf.
void ListAddresses(Store& store) {
  store.Select(1);
  store.Use("cs", kAddressColumns);
  store.EraseFile("cs1.dbf");
  store.CopyAllRecords("cs1");
  store.Use("cs1");
}

void DropReprintRows(Store& store) {
  const int csnr = store.FieldIndex("csnr");
  store.DeleteAll([&] { return store.ReadNumber(csnr) == kReprintPosition; });
  store.Pack();
}

// England, Scotland, Wales and North Ireland become the one country "UK".
// Only country units are merged: an author or institution whose name merely
// begins with one of these words keeps its own vertex.
void MergeUk(Store& store) {
  const int country = store.FieldIndex("country");
  for (auto words : {std::initializer_list<std::string_view>{"ENGLAND", "SCOTLAND"},
                     std::initializer_list<std::string_view>{"WALES", "NORTH IRELAND"}}) {
    store.ForEach([&] { store.Write(country, "UK"); },
                  [&] { return BeginsWithAny(store.ReadRaw(country), words); });
  }
}

// Every unit becomes the institution named at the start of its address.
void NameInstitutions(Store& store) {
  const int cs = store.FieldIndex("cs");
  const int country = store.FieldIndex("country");
  store.ForEach([&] { store.Write(country, InstitutionName(store.ReadRaw(cs))); });
}

}  // namespace

namespace {

// When `end` falls inside a well-formed UTF-8 multi-byte character of
// `text`, the position after that character; otherwise `end` itself.
size_t EndOfUtf8Character(std::string_view text, size_t end) {
  if (end == 0 || end >= text.size()) return end;
  auto continuation = [&](size_t i) {
    return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  };
  if (!continuation(end)) return end;
  size_t start = end;
  while (start > 0 && end - start < 3 && continuation(start)) --start;
  const unsigned char lead = static_cast<unsigned char>(text[start]);
  const size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                                                       : 0;
  if (length == 0 || start + length <= end) return end;
  for (size_t i = start + 1; i < start + length; ++i) {
    if (!continuation(i)) return end;
  }
  return start + length;
}

}  // namespace

std::string AuthorUnit(std::string_view name) {
  const size_t comma = FirstPosition(",", name);
  if (comma == 0) return Lower(name);
  size_t end = std::min(name.size(), comma + 2);
  // Exports are UTF-8: an initial such as 'Ö' is two bytes. A cut inside a
  // valid multi-byte character would leave a broken byte sequence that
  // network readers reject, so the character is kept whole.
  end = EndOfUtf8Character(name, end);
  return Lower(name.substr(0, end));
}

std::string InstitutionName(std::string_view address) {
  const int64_t comma = static_cast<int64_t>(FirstPosition(",", address));
  std::string column = Upper(Substring(address, 1, comma - 1));
  column.resize(kUnitWidth, ' ');  // as stored in the 80-character column
  column = Upper(Substring(column, 1, 1)) + Lower(Substring(column, 2));
  std::string t = TrimTrailing(column);
  t = JoinAt(std::move(t), ' ');
  t = JoinAt(std::move(t), '&');
  return t;
}

void UnitLists(Store& store, char level) {
  OperationScope scope(store, "UNITLISTS", __LINE__);
  if (level == 'A') {
    ListAuthors(store);
  } else {
    ListAddresses(store);
  }
  DropReprintRows(store);
  if (level != 'A' && level != 'I') MergeUk(store);
  store.GoTop();
  if (level == 'I') NameInstitutions(store);
}

}  // namespace wosnet
