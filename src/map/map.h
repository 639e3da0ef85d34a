// The map of a network: the vertices a map shows, with their weights,
// scores, positions and clusters, the links between them, and the clusters
// with their labels. The algorithms fill it; each writer turns one finished
// map into one file format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "network/network_data.h"

namespace wosnet {

// A vertex of the map: the network's vertex with its place and cluster.
struct MapVertex : NetworkVertex {
  double x = 0;
  double y = 0;
  uint32_t cluster = 0;  // from 1, in order of size; 0 before clustering
};

// What the run chose, as the files' captions and parameters report it.
struct MapSettings {
  char level = 'C';                 // 'A', 'I' or 'C'
  int equation = 3;                 // 1, 2 or 3
  std::vector<std::string> inputs;  // the exports' file names, as given
  // Selection.
  int64_t min_documents = 1;
  bool largest_component = true;
  size_t max_vertices = 0;  // 0: no limit
  size_t max_units = 0;     // documents with more distinct units make no link; 0: no limit
  // Clustering.
  double resolution = 1.0;
  double randomness = 0.01;
  int iterations = 10;
  int starts = 10;
  size_t min_cluster_size = 1;
  // Layout.
  int attraction = 2;
  int repulsion = 1;
  uint64_t seed = 0;
  // Drawing.
  size_t links_drawn = 1000;
  size_t world_links_drawn = 200;  // worldmap.svg's arcs
  bool colour_by_year = false;
  bool white_background = false;
};

// One cluster of the map.
struct MapCluster {
  uint32_t number = 0;  // from 1, the largest first
  std::string label;    // made from its members (UTF-8)
  int64_t vertices = 0;
  int64_t documents = 0;  // distinct documents of its members
};

// A finished map: the selected vertices in vertex-number order, with their
// positions and clusters, the links between them (indexes into `vertices`,
// in ascending order of (from, to)), and the clusters in number order.
struct Map {
  MapSettings settings;
  size_t network_vertices = 0;     // of the whole network, before selection
  size_t network_links = 0;        // among the selected vertices, before the component
  int64_t documents_left_out = 0;  // with more distinct units than max_units
  std::vector<MapVertex> vertices;
  std::vector<NetworkLink> links;
  std::vector<MapCluster> clusters;
  double quality = 0;  // of the clustering (constant Potts model)
};

}  // namespace wosnet
