// The map step: read, make, write.
#include "run/map_files.h"

#include "base/step_timer.h"
#include "map/countries.h"
#include "map/gexf.h"
#include "map/html.h"
#include "map/make_map.h"
#include "map/pajek_partition.h"
#include "map/svg.h"
#include "map/vosviewer.h"
#include "map/worldmap.h"
#include "network/network_data.h"
#include "store/whole_file.h"

namespace wosnet {
namespace {

// clusters.dbf: one row per cluster of the map.
void WriteClusterTable(Store& store, const Map& map) {
  store.Select(1);
  store.EraseFile("clusters.dbf");
  store.CreateTable("clusters", {{"cluster", 'N', 6, 0},
                                 {"vertices", 'N', 8, 0},
                                 {"documents", 'N', 10, 0},
                                 {"label", 'C', 254, 0}});
  // One row per cluster, in the order the map holds them; the names passed to the writes must
  // match the columns created above.
  for (const MapCluster& cluster : map.clusters) {
    store.AppendBlank();
    store.WriteNumber("cluster", cluster.number);
    store.WriteNumber("vertices", static_cast<double>(cluster.vertices));
    store.WriteNumber("documents", static_cast<double>(cluster.documents));
    store.Write("label", cluster.label);
  }
  store.CloseArea();
}

}  // namespace

// Reading, making and formatting all work in memory, so a failure there leaves the eight files of
// the loop below as they were. The step count given to the console must stay at four in each call.
void WriteMapFiles(Store& store, const MapSettings& settings, MapReport& report) {
  OperationScope scope(store, "MAP", __LINE__);
  StepTimer timer;
  // The progress display counts the four parts: read, make, format, write.
  Console& console = store.console();
  const NetworkData network = ReadNetworkData(store, settings.max_units);
  timer.Lap("MAP.READ");
  console.StepDone(1, 4);
  const Map map = MakeMap(network, settings);
  timer.Lap("MAP.MAKE");
  console.StepDone(2, 4);
  // The order here must be that of the first eight names in kMapFiles, because the loop pairs
  // bytes and names by position alone. The ninth name, clusters.dbf, is not reached by the loop:
  // that table is written row by row further down.
  const std::string files[] = {
      PartitionFile(map), VectorFile(network), VosviewerMapFile(map), VosviewerNetworkFile(map),
      VosviewerJson(map), GexfFile(map),       SvgFile(map),          HtmlFile(map)};
  timer.Lap("MAP.FORMAT");
  console.StepDone(3, 4);
  size_t k = 0;
  for (const std::string& bytes : files) {
    const char* name = kMapFiles[k++];
    // A file that reports false is left out of the list, and the loop goes on to the next one.
    if (WriteWholeFile(store, name, bytes)) report.files.push_back(name);
  }
  if (map.settings.level == 'C' && WriteWholeFile(store, "worldmap.svg", WorldMapSvg(map))) {
    report.files.push_back("worldmap.svg");
  }
  WriteClusterTable(store, map);
  report.files.push_back("clusters.dbf");
  timer.Lap("MAP.WRITE");
  console.StepDone(4, 4);
  // Set only after the last write, so an exception on the way leaves it false even though some
  // file names may already be listed.
  report.written = true;
  report.vertices = map.vertices.size();
  report.network_vertices = map.network_vertices;
  report.links = map.links.size();
  report.clusters = map.clusters.size();
  report.quality = map.quality;
  report.documents_left_out = network.documents_left_out;
  if (settings.level == 'C') {
    report.countries = true;
    for (UnplacedUnit& unit : UnplacedUnits(map)) report.unplaced.push_back(std::move(unit.label));
    // Counted by subtraction, which needs the list to start empty: 40 vertices shown with 3
    // unplaced gives 37 placed.
    report.placed = map.vertices.size() - report.unplaced.size();
  }
}

}  // namespace wosnet
