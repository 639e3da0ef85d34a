// Network construction: the four steps in the order they meet through files
// (cs1.dbf, words.dbf, edgelist.dbf, then the network files).
#include "network/network.h"

#include "base/step_timer.h"
#include "network/network_files.h"
#include "network/pairs.h"
#include "network/units.h"
#include "network/vocabulary.h"

namespace wosnet {

void BuildNetwork(Store& store, char level, std::string_view equation) {
  StepTimer timer;
  UnitLists(store, level);
  timer.Lap("UNITLISTS");
  VertexVocabulary(store);
  timer.Lap("VOCABULARY");
  const EdgeRows written = PairCounting(store, equation);
  timer.Lap("PAIRCOUNTING");
  NetworkFiles(store, equation, written);
  timer.Lap("NETWORKFILES");
}

}  // namespace wosnet
