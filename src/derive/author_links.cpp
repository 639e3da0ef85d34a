// CSAU: looks every name of an address line's author list up in the
// full-name table, or through its short upper-case form in the author table,
// and links the entries of the same document to the address position.
#include "derive/author_links.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "base/value.h"
#include "dbf/index.h"
#include "dbf/table.h"

namespace wosnet {
namespace {

// True when `stored` without its trailing spaces is exactly `wanted`, which
// has none.
bool SameText(std::string_view stored, std::string_view wanted) {
  if (!stored.starts_with(wanted)) return false;
  return stored.find_first_not_of(' ', wanted.size()) == std::string_view::npos;
}

}  // namespace

// The columns of csau.dbf a link row fills.
struct CsauColumns {
  explicit CsauColumns(Store& store) {
    const int area = store.selected();
    store.Select(kLinkArea);
    nr = store.FieldIndex("nr");
    afnr = store.FieldIndex("afnr");
    csnr = store.FieldIndex("csnr");
    // Rows made whole and appended at once where nr is text and both
    // places numbers, as the address pass makes the table.
    if (store.InUse()) {
      row.emplace(store);
      if (!row->Holds(nr, 'C') || !row->Holds(afnr, 'N') || !row->Holds(csnr, 'N')) row.reset();
    }
    store.Select(area);
  }
  int nr, afnr, csnr;
  std::optional<WholeRow> row;
};

namespace {

void AppendLink(Store& store, CsauColumns& link, std::string_view document_number,
                double name_position, int address_position) {
  const int area = store.selected();
  store.Select(kLinkArea);
  const std::optional<std::string_view> name_shown =
      link.row ? link.row->WholeNumber(link.afnr, name_position) : std::nullopt;
  const std::optional<std::string_view> address_shown =
      name_shown ? link.row->WholeNumber(link.csnr, address_position) : std::nullopt;
  if (address_shown) {
    link.row->Begin();
    link.row->Put(link.nr, document_number);
    link.row->Put(link.afnr, *name_shown);
    link.row->Put(link.csnr, *address_shown);
    link.row->End();
    store.Select(area);
    return;
  }
  store.AppendBlank();
  if (link.nr >= 0 && link.afnr >= 0 && link.csnr >= 0) {
    store.Write(link.nr, document_number);
    store.WriteNumber(link.afnr, name_position);
    store.WriteNumber(link.csnr, address_position);
  } else {  // a missing column is reported by name
    store.Write("nr", document_number);
    store.WriteNumber("afnr", name_position);
    store.WriteNumber("csnr", address_position);
  }
  store.Select(area);
}

// The short form a name takes in the author table: upper-cased and cut after
// the surname, the ", " and two more characters ('Miller, Anna' gives
// 'MILLER, AN'); the first three characters of a name without ", ".
std::string FallbackKey(std::string_view name) {
  const std::string upper = Upper(TrimTrailingView(name));
  const size_t comma = FirstPosition(", ", upper);
  return Substring(upper, 1, static_cast<int64_t>(comma) + 3);
}

// From the entry the seek found, in the current table's index order, links
// every entry whose name is exactly the key and whose document is this one.
void LinkEntries(Store& store, CsauColumns& link, std::string_view key,
                 std::string_view document_number, int address_position) {
  const int name_column = store.FieldIndex("au");
  const int nr_column = store.FieldIndex("nr");
  const int position_column = store.FieldIndex("aunr");
  const std::string_view wanted_name = TrimTrailingView(key);
  const std::string_view wanted_document = TrimTrailingView(document_number);
  while (!store.Eof() && SameText(store.ReadRaw(name_column), wanted_name)) {
    if (SameText(store.ReadRaw(nr_column), wanted_document)) {
      AppendLink(store, link, document_number, store.ReadNumber(position_column), address_position);
    }
    store.Skip();
  }
}

// The scan of LinkEntries from the seek of `key`, made once and kept in
// `scans`; nullptr when the cache is full (the caller then scans itself).
const AuthorLinker::Scan* CachedScan(Store& store, AuthorLinker::ScanCache& cache,
                                     std::unordered_map<std::string, AuthorLinker::Scan>& scans,
                                     std::string_view key) {
  const std::string sought(key);
  if (const auto kept = scans.find(sought); kept != scans.end()) return &kept->second;
  // About a million entries (some 120 MB when each is a document of its
  // own); past that a name is scanned as before.
  constexpr size_t kMostEntries = size_t{1} << 20;
  if (cache.entries >= kMostEntries) return nullptr;
  AuthorLinker::Scan scan;
  scan.seek_found = store.Seek(key);
  const int name_column = store.FieldIndex("au");
  const int nr_column = store.FieldIndex("nr");
  const int position_column = store.FieldIndex("aunr");
  const std::string_view wanted_name = TrimTrailingView(key);
  while (!store.Eof() && SameText(store.ReadRaw(name_column), wanted_name)) {
    scan.by_document[std::string(TrimTrailingView(store.ReadRaw(nr_column)))].push_back(
        store.ReadNumber(position_column));
    ++cache.entries;
    store.Skip();
  }
  return &scans.emplace(sought, std::move(scan)).first->second;
}

// Links this document's entries of a kept scan.
void LinkScanned(Store& store, CsauColumns& link, const AuthorLinker::Scan& scan,
                 std::string_view document_number, int address_position) {
  const auto found = scan.by_document.find(std::string(TrimTrailingView(document_number)));
  if (found == scan.by_document.end()) return;
  for (const double position : found->second) {
    AppendLink(store, link, document_number, position, address_position);
  }
}

// Links the entries of this document named exactly `wanted_name`, in record
// order; false when there is none.
bool LinkDocumentEntries(Store& store, CsauColumns& link,
                         const AuthorLinker::DocumentEntries& entries, std::string_view wanted_name,
                         std::string_view document_number, int address_position) {
  const std::vector<AuthorLinker::Entry>& in_order = entries.in_order;
  bool linked = false;
  if (entries.by_name.empty()) {
    for (const AuthorLinker::Entry& entry : in_order) {
      if (entry.name == wanted_name) {
        AppendLink(store, link, document_number, entry.position, address_position);
        linked = true;
      }
    }
    return linked;
  }
  auto at = std::lower_bound(
      entries.by_name.begin(), entries.by_name.end(), wanted_name,
      [&](uint32_t entry, std::string_view key) { return in_order[entry].name < key; });
  for (; at != entries.by_name.end() && in_order[*at].name == wanted_name; ++at) {
    AppendLink(store, link, document_number, in_order[*at].position, address_position);
    linked = true;
  }
  return linked;
}

// True when a byte of `text` comes before a space; eight bytes at a time (a
// byte below 0x20 is the only one whose high bit the subtraction sets while
// its own is clear).
bool HoldsByteBelowSpace(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    if (((word - kOnes * ' ') & ~word & kHighBits) != 0) return true;
  }
  for (; at < text.size(); ++at) {
    if (static_cast<unsigned char>(text[at]) < ' ') return true;
  }
  return false;
}

// Links every name of the author list. With `entries` (the full-name entries
// of this document, in record order) a name found in the full-name table is
// linked from them; otherwise from the scan of the index, kept in `scans`
// when given.
void LinkList(Store& store, CsauColumns& link, std::string_view author_list,
              std::string_view document_number, int address_position,
              const AuthorLinker::DocumentEntries* entries,
              AuthorLinker::ScanCache* scans = nullptr) {
  const int caller_area = store.selected();
  // Without its "[" and with a closing ";", every name ends with a ";".
  std::string list = Substring(author_list, 2) + ";";
  std::string_view remainder = list;
  store.Select(kFullNameArea);
  const int name_column = store.FieldIndex("au");
  for (size_t semicolon = FirstPosition(";", remainder); semicolon > 0;
       semicolon = FirstPosition(";", remainder)) {
    const std::string_view name = TrimLeadingView(remainder.substr(0, semicolon - 1));
    remainder.remove_prefix(semicolon);
    store.Select(kFullNameArea);
    if (entries == nullptr && scans != nullptr) {
      if (const AuthorLinker::Scan* scan = CachedScan(store, *scans, scans->full_names, name)) {
        if (scan->seek_found) {
          LinkScanned(store, link, *scan, document_number, address_position);
          continue;
        }
        store.Select(kAuthorArea);
        if (const AuthorLinker::Scan* short_scan =
                CachedScan(store, *scans, scans->short_names, FallbackKey(name))) {
          LinkScanned(store, link, *short_scan, document_number, address_position);
          continue;
        }
        store.Select(kFullNameArea);
      }
    }
    if (entries != nullptr && entries->found_without_seek &&
        LinkDocumentEntries(store, link, *entries, TrimTrailingView(name), document_number,
                            address_position)) {
      continue;
    }
    if (store.Seek(name)) {
      if (entries == nullptr) {
        LinkEntries(store, link, name, document_number, address_position);
        continue;
      }
      // The entries with exactly this name follow each other in the index,
      // in record order, from the one the seek found; the scan links those
      // of this document.
      const std::string_view wanted_name = TrimTrailingView(name);
      if (!SameText(store.ReadRaw(name_column), wanted_name)) continue;
      LinkDocumentEntries(store, link, *entries, wanted_name, document_number, address_position);
      continue;
    }
    const std::string key = FallbackKey(name);
    store.Select(kAuthorArea);
    if (scans != nullptr) {
      if (const AuthorLinker::Scan* scan = CachedScan(store, *scans, scans->short_names, key)) {
        LinkScanned(store, link, *scan, document_number, address_position);
        continue;
      }
    }
    store.Seek(key);
    LinkEntries(store, link, key, document_number, address_position);
  }
  store.Select(caller_area);
}

}  // namespace

void Csau(Store& store, std::string_view author_list, std::string_view document_number,
          int address_position) {
  OperationScope scope(store, "CSAU", __LINE__);
  CsauColumns link(store);
  LinkList(store, link, author_list, document_number, address_position, nullptr);
}

AuthorLinker::AuthorLinker(Store& store, int document_area) : store_(store) {
  const int caller_area = store_.selected();
  store_.Select(kFullNameArea);
  name_column_ = store_.FieldIndex("au");
  nr_column_ = store_.FieldIndex("nr");
  position_column_ = store_.FieldIndex("aunr");
  record_count_ = store_.RecCount();

  // The documents are numbered "n1", "n2", ... in core.dbf; af.dbf must hold
  // the rows of each in one block, the blocks in that order.
  store_.Select(document_area);
  const int document_column = store_.FieldIndex("nr");
  const int64_t document_position = store_.RecNo();
  in_document_order_ = true;
  bool below_space = false;  // in a name of af.dbf
  int64_t ordinal = 0;
  int64_t record = 1;
  for (store_.GoTop(); !store_.Eof(); store_.Skip()) {
    const std::string document = TrimTrailing(store_.ReadRaw(document_column));
    if (!document.starts_with('n') || document.substr(1) != std::to_string(++ordinal)) {
      in_document_order_ = false;
      break;
    }
    while (record <= record_count_ && SameText(DocumentAt(record), document)) {
      if (name_column_ >= 0 && HoldsByteBelowSpace(store_.ReadRaw(name_column_))) {
        below_space = true;
      }
      ++record;
    }
    store_.Select(document_area);
  }
  if (record <= record_count_) in_document_order_ = false;
  store_.Select(kFullNameArea);
  const Table* names = store_.current_table();
  const KeySpec* key = names != nullptr ? names->ControllingKey() : nullptr;
  entries_.found_without_seek = in_document_order_ && !below_space && key != nullptr &&
                                name_column_ >= 0 && key->column == name_column_ && !key->upper &&
                                key->type == 'C' &&
                                key->width == names->columns()[name_column_].width;
  store_.Select(document_area);
  store_.Goto(document_position);
  store_.Select(caller_area);
}

AuthorLinker::~AuthorLinker() = default;

CsauColumns& AuthorLinker::Columns() {
  if (link_ == nullptr) link_ = std::make_unique<CsauColumns>(store_);
  return *link_;
}

std::string_view AuthorLinker::DocumentAt(int64_t record) {
  store_.Select(kFullNameArea);
  store_.Goto(record);
  return store_.ReadRaw(nr_column_);
}

void AuthorLinker::StartDocument(std::string_view document_number) {
  if (!in_document_order_) return;
  const int caller_area = store_.selected();
  // Pass over the block of the previous document when it was not read.
  if (started_ && !loaded_) {
    while (cursor_ <= record_count_ && SameText(DocumentAt(cursor_), document_)) ++cursor_;
  }
  started_ = true;
  loaded_ = false;
  document_ = TrimTrailing(document_number);
  entries_.in_order.clear();
  entries_.by_name.clear();
  store_.Select(caller_area);
}

void AuthorLinker::LoadDocument() {
  std::vector<Entry>& in_order = entries_.in_order;
  while (cursor_ <= record_count_ && SameText(DocumentAt(cursor_), document_)) {
    in_order.push_back(
        {TrimTrailing(store_.ReadRaw(name_column_)), store_.ReadNumber(position_column_)});
    ++cursor_;
  }
  // Every name of the document's address lines is looked up among its
  // entries: by name once they are many.
  constexpr size_t kScannedEntries = 32;
  if (in_order.size() > kScannedEntries) {
    std::vector<uint32_t>& by_name = entries_.by_name;
    by_name.resize(in_order.size());
    for (uint32_t i = 0; i < by_name.size(); ++i) by_name[i] = i;
    std::stable_sort(by_name.begin(), by_name.end(),
                     [&](uint32_t a, uint32_t b) { return in_order[a].name < in_order[b].name; });
  }
  loaded_ = true;
}

void AuthorLinker::Link(std::string_view author_list, std::string_view document_number,
                        int address_position) {
  OperationScope scope(store_, "CSAU", __LINE__);
  if (!in_document_order_ || !started_ || TrimTrailingView(document_number) != document_) {
    LinkList(store_, Columns(), author_list, document_number, address_position, nullptr, &scans_);
    return;
  }
  if (!loaded_) {
    const int caller_area = store_.selected();
    LoadDocument();
    store_.Select(caller_area);
  }
  LinkList(store_, Columns(), author_list, document_number, address_position, &entries_, &scans_);
}

}  // namespace wosnet
