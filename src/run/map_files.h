// The map step of a run: the network read back as plain data, made into a
// map (clusters and layout), and written in the formats other tools read
// beside the network files, with the figure and the page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map/map.h"
#include "store/store.h"

namespace wosnet {

// What the map step made, for the run summary.
struct MapReport {
  bool written = false;
  size_t vertices = 0;          // shown
  size_t network_vertices = 0;  // of mtrx.net
  size_t links = 0;             // among the vertices shown
  size_t clusters = 0;
  double quality = 0;
  int64_t documents_left_out = 0;  // with more units than the limit
  // At country level: how many of the units shown the world map places, and
  // the labels of the others, the most documents first.
  bool countries = false;
  size_t placed = 0;
  std::vector<std::string> unplaced;
  std::vector<std::string> files;  // written, in order
};

// The files the map step writes, in the order it writes them.
inline constexpr const char* kMapFiles[] = {"mtrx.clu",    "mtrx.vec", "map.txt",
                                            "network.txt", "map.json", "map.gexf",
                                            "map.svg",     "map.html", "clusters.dbf"};

// Makes the map of the network the run has just built (cs1.dbf, words.dbf,
// core.dbf) and writes its files.
void WriteMapFiles(Store& store, const MapSettings& settings, MapReport& report);

}  // namespace wosnet
