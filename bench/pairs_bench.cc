// Pair counting micro-benchmark: a generated author-level unit list with a
// few hyper-authored documents goes through the vertex vocabulary and the
// pair count, timed against a plain hash-map count of the same pairs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bench_util.h"
#include "network/pairs.h"
#include "network/vocabulary.h"
#include "store/store.h"

namespace wosnet::bench {
namespace {

using Document = std::vector<uint32_t>;  // indexes into the name list

// `count` distinct author names such as "KOWALSKIEWO JM", in random order.
std::vector<std::string> MakeNames(size_t count, std::mt19937_64& random) {
  std::uniform_int_distribution<int> letter('A', 'Z');
  std::uniform_int_distribution<int> surname_length(4, 14);
  std::uniform_int_distribution<int> initials(1, 2);
  std::unordered_set<std::string> seen;
  std::vector<std::string> names;
  while (names.size() < count) {
    std::string name;
    for (int i = surname_length(random); i > 0; --i) name += static_cast<char>(letter(random));
    name += ' ';
    for (int i = initials(random); i > 0; --i) name += static_cast<char>(letter(random));
    if (seen.insert(name).second) names.push_back(std::move(name));
  }
  return names;
}

// `size` distinct names drawn from the `name_count` names.
Document Draw(size_t size, size_t name_count, std::mt19937_64& random) {
  std::uniform_int_distribution<uint32_t> pick(0, static_cast<uint32_t>(name_count - 1));
  std::unordered_set<uint32_t> taken;
  Document document;
  while (document.size() < size) {
    const uint32_t name = pick(random);
    if (taken.insert(name).second) document.push_back(name);
  }
  return document;
}

// cs1.dbf (nr C 8, csnr N 6, cs C 254, country C 80): one record per author
// of every document, the documents numbered from 1.
void WriteUnitList(const std::filesystem::path& dir, const std::vector<Document>& documents,
                   const std::vector<std::string>& names) {
  NullConsole console;
  Store store(console, dir);
  store.CreateTable("cs1",
                    {{"nr", 'C', 8}, {"csnr", 'N', 6}, {"cs", 'C', 254}, {"country", 'C', 80}});
  for (size_t d = 0; d < documents.size(); ++d) {
    const std::string nr = std::to_string(d + 1);
    int position = 0;
    for (uint32_t name : documents[d]) {
      store.AppendBlank();
      store.Write(0, nr);
      store.WriteNumber(1, ++position);
      store.Write(3, names[name]);
    }
  }
  store.CloseAll();
}

struct Timing {
  double seconds = 0;
  size_t edges = 0;
};

// The vertex vocabulary and the pair count of cs1.dbf in `dir`, as a run does them.
Timing StoreCount(const std::filesystem::path& dir) {
  NullConsole console;
  Stopwatch clock;
  Store store(console, dir);
  store.Select(1);
  store.Use("cs1");
  VertexVocabulary(store);
  PairCounting(store, "3");
  store.Select(3);
  const auto edges = static_cast<size_t>(store.RecCount());
  store.FullReset();
  return {clock.Seconds(), edges};
}

// The same pairs counted in a hash map keyed by the two vertex numbers,
// which are worked out beforehand (untimed).
Timing MapCount(const std::vector<Document>& documents, const std::vector<std::string>& names) {
  std::vector<uint32_t> order(names.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return names[a] < names[b]; });
  std::vector<uint32_t> vertex(names.size());
  for (uint32_t rank = 0; rank < order.size(); ++rank) vertex[order[rank]] = rank + 1;
  std::vector<std::vector<uint32_t>> numbered;
  numbered.reserve(documents.size());
  for (const Document& document : documents) {
    std::vector<uint32_t> numbers;
    numbers.reserve(document.size());
    for (uint32_t name : document) numbers.push_back(vertex[name]);
    numbered.push_back(std::move(numbers));
  }

  Stopwatch clock;
  std::unordered_map<uint64_t, std::pair<int, double>> edges;
  for (const std::vector<uint32_t>& numbers : numbered) {
    const double weight = PairWeight("3", static_cast<int64_t>(numbers.size()));
    for (size_t i = 0; i < numbers.size(); ++i) {
      for (size_t j = i + 1; j < numbers.size(); ++j) {
        const uint64_t low = std::min(numbers[i], numbers[j]);
        const uint64_t high = std::max(numbers[i], numbers[j]);
        auto& edge = edges[(low << 32) | high];
        edge.first += 1;
        edge.second += weight;
      }
    }
  }
  return {clock.Seconds(), edges.size()};
}

uint64_t PairTotal(const std::vector<Document>& documents) {
  uint64_t pairs = 0;
  for (const Document& document : documents) pairs += document.size() * (document.size() - 1) / 2;
  return pairs;
}

void Compare(const char* what, const std::vector<Document>& documents,
             const std::vector<std::string>& names, const std::filesystem::path& dir) {
  size_t units = 0;
  for (const Document& document : documents) units += document.size();
  WriteUnitList(dir, documents, names);
  const Timing store = StoreCount(dir);
  const Timing map = MapCount(documents, names);
  std::printf("%s: %zu documents, %zu units, %llu pairs, %zu edges (map %zu)\n", what,
              documents.size(), units, static_cast<unsigned long long>(PairTotal(documents)),
              store.edges, map.edges);
  std::printf(
      "  vocabulary + pair count %8.3fs  unordered_map %8.3fs  ratio %6.2f  (target <= 3.00)\n",
      store.seconds, map.seconds, store.seconds / map.seconds);
  std::fflush(stdout);
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::filesystem::remove(entry.path());
  }
}

}  // namespace
}  // namespace wosnet::bench

// Arguments (such as --benchmark_min_time from bench/run.sh) are ignored:
// every figure is measured once, at the sizes below times BENCH_SCALE
// (the hyper-authored documents keep their 3,000 authors).
int main(int /*argc*/, char** argv) {
  using namespace wosnet::bench;
  return RunBench("pairs_bench", argv, [](const std::filesystem::path& dir) {
    std::mt19937_64 random(20261215);
    const std::vector<std::string> names = MakeNames(static_cast<size_t>(Scaled(50'000)), random);
    const size_t hyper_size = std::min<size_t>(3'000, names.size());

    // Documents of 1 to 20 authors, with three of 3,000 spread among them.
    std::uniform_int_distribution<size_t> authors(1, 20);
    const int64_t document_count = Scaled(20'000);
    std::vector<Document> documents;
    for (int64_t d = 0; d < document_count; ++d) {
      if (d % (document_count / 3 + 1) == document_count / 6) {
        documents.push_back(Draw(hyper_size, names.size(), random));
      }
      documents.push_back(Draw(std::min(authors(random), names.size()), names.size(), random));
    }
    // BENCH_HYPER_ONLY=1 measures the single hyper-authored document alone.
    if (std::getenv("BENCH_HYPER_ONLY") == nullptr) Compare("mixed", documents, names, dir);

    const std::vector<Document> one = {Draw(hyper_size, names.size(), random)};
    Compare("one hyper-authored document", one, names, dir);
  });
}
