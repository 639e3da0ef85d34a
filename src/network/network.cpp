// Network construction: the four steps in the order they meet through files
// (cs1.dbf, words.dbf, edgelist.dbf, then the network files).
#include "network/network.h"

#include <cstdlib>

#include "base/step_timer.h"
#include "network/network_files.h"
#include "network/pairs.h"
#include "network/units.h"
#include "network/vocabulary.h"

namespace wosnet {
namespace {

// WOSNET_EDGES_IN_MEMORY=n lowers the number of edges counted in memory, so
// that tests take the way through scratch files on small networks.
size_t EdgesInMemory() {
  const char* text = std::getenv("WOSNET_EDGES_IN_MEMORY");
  if (text == nullptr) return kEdgesInMemory;
  const unsigned long long n = std::strtoull(text, nullptr, 10);
  return n > 0 ? static_cast<size_t>(n) : kEdgesInMemory;
}

}  // namespace

UnitChanges BuildNetwork(Store& store, char level, std::string_view equation,
                         const UnitRules& rules, EdgeLinesWritten* edge_lines) {
  StepTimer timer;
  const UnitChanges changes = UnitLists(store, level, rules);
  timer.Lap("UNITLISTS");
  VertexVocabulary(store);
  timer.Lap("VOCABULARY");
  const EdgeRows written = PairCounting(store, equation, EdgesInMemory());
  timer.Lap("PAIRCOUNTING");
  const EdgeLinesWritten lines = NetworkFiles(store, equation, written);
  if (edge_lines != nullptr) *edge_lines = lines;
  timer.Lap("NETWORKFILES");
  return changes;
}

}  // namespace wosnet
