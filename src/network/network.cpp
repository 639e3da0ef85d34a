// Network construction: the four steps in the order they meet through files
// (cs1.dbf, words.dbf, edgelist.dbf, then the network files).
#include "network/network.h"

#include "network/network_files.h"
#include "network/pairs.h"
#include "network/units.h"
#include "network/vocabulary.h"

namespace wosnet {

void BuildNetwork(Store& store, char level, std::string_view equation) {
  UnitLists(store, level);
  VertexVocabulary(store);
  PairCounting(store, equation);
  NetworkFiles(store, equation);
}

}  // namespace wosnet
