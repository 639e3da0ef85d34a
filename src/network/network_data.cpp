// The network as plain data: one walk of the unit list, its units looked up
// in the vertex vocabulary, with the year and times cited of each document.
#include "network/network_data.h"

#include <algorithm>
#include <charconv>

#include "base/utf8.h"
#include "base/value.h"
#include "network/vertex_table.h"

namespace wosnet {
namespace {

// A document's year and times cited, where core.dbf holds them.
struct DocumentScores {
  int32_t year = 0;        // 0: none
  int64_t citations = -1;  // -1: none
};

// The number of a document number "n123"; 0 when it has none.
size_t DocumentIndex(std::string_view nr) {
  nr = TrimTrailingView(nr);
  if (nr.size() < 2 || nr[0] != 'n') return 0;
  size_t index = 0;
  const auto [end, error] = std::from_chars(nr.data() + 1, nr.data() + nr.size(), index);
  return error == std::errc() && end == nr.data() + nr.size() ? index : 0;
}

// A whole number at the start of a column's text (blanks before it allowed).
bool LeadingNumber(std::string_view text, int64_t& value) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const auto [end, error] = std::from_chars(text.data() + first, text.data() + text.size(), value);
  return error == std::errc() && end != text.data() + first;
}

std::vector<DocumentScores> ReadScores(Store& store) {
  std::vector<DocumentScores> scores;
  if (!store.FileExists("core.dbf")) return scores;
  store.Use("core");
  const int nr = store.FieldIndex("nr");
  const int py = store.FieldIndex("py");
  const int tc = store.FieldIndex("tc");
  if (nr < 0) return scores;
  scores.reserve(static_cast<size_t>(store.RecCount()) + 1);
  for (store.GoTop(); !store.Eof(); store.Skip()) {
    const size_t index = DocumentIndex(store.ReadRaw(nr));
    if (index == 0) continue;
    if (index >= scores.size()) scores.resize(index + 1);
    int64_t value = 0;
    if (py >= 0 && LeadingNumber(store.ReadRaw(py), value) && value > 0 && value < 10000) {
      scores[index].year = static_cast<int32_t>(value);
    }
    if (tc >= 0 && LeadingNumber(store.ReadRaw(tc), value) && value >= 0) {
      scores[index].citations = value;
    }
  }
  return scores;
}

}  // namespace

NetworkData ReadNetworkData(Store& store, size_t max_units) {
  OperationScope scope(store, "NETWORKDATA", __LINE__);
  NetworkData data;
  store.Select(2);
  store.Use("words");
  const Vocabulary vocabulary(store);
  const auto n = static_cast<size_t>(vocabulary.size());
  data.vertices.resize(n);
  for (size_t v = 0; v < n; ++v) {
    data.vertices[v].number =
        static_cast<uint32_t>(vocabulary[static_cast<uint32_t>(v + 1)].number);
    data.vertices[v].label = LabelText(vocabulary[static_cast<uint32_t>(v + 1)].word);
  }
  store.Select(1);
  const std::vector<DocumentScores> scores = ReadScores(store);
  std::vector<double> year_sum(n, 0.0);
  std::vector<int64_t> year_count(n, 0);
  std::vector<double> citation_sum(n, 0.0);
  std::vector<int64_t> citation_count(n, 0);

  store.Use("cs1");
  const int nr = store.FieldIndex("nr");
  const int country = store.FieldIndex("country");
  std::string group_nr;
  std::vector<uint32_t> members;
  std::vector<uint32_t> distinct;
  auto close_group = [&] {
    distinct.assign(members.begin(), members.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const size_t document = DocumentIndex(group_nr);
    const DocumentScores none;
    const DocumentScores& score = document < scores.size() ? scores[document] : none;
    for (const uint32_t v : distinct) {
      ++data.vertices[v].documents;
      if (score.year > 0) {
        year_sum[v] += score.year;
        ++year_count[v];
      }
      if (score.citations >= 0) {
        citation_sum[v] += static_cast<double>(score.citations);
        ++citation_count[v];
      }
    }
    ++data.documents;
    if (max_units == 0 || distinct.size() <= max_units) {
      data.members.insert(data.members.end(), members.begin(), members.end());
      data.starts.push_back(data.members.size());
    } else {
      ++data.documents_left_out;
    }
    members.clear();
  };
  if (nr >= 0 && country >= 0) {
    for (store.GoTop(); !store.Eof(); store.Skip()) {
      const std::string_view record_nr = store.ReadRaw(nr);
      if (!members.empty() && record_nr != group_nr) close_group();
      if (members.empty()) group_nr.assign(record_nr);
      const uint32_t found = vocabulary.Find(store.ReadRaw(country));
      // Every unit is in the vocabulary; a unit that were not would make
      // no vertex of the map.
      if (found > 0) members.push_back(found - 1);
    }
    if (!members.empty()) close_group();
  }
  for (size_t v = 0; v < n; ++v) {
    NetworkVertex& vertex = data.vertices[v];
    vertex.has_year = year_count[v] > 0;
    if (vertex.has_year) vertex.year = year_sum[v] / static_cast<double>(year_count[v]);
    vertex.has_citations = citation_count[v] > 0;
    if (vertex.has_citations) {
      vertex.citations = citation_sum[v] / static_cast<double>(citation_count[v]);
    }
  }
  store.CloseArea();
  return data;
}

}  // namespace wosnet
