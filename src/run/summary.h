// The run summary, written to standard output after everything else: what
// was read, what was made, warnings a user must see, the tables with their
// row counts, the network's size, where the files are and the time taken.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "import/export_reader.h"
#include "network/network_files.h"
#include "network/unit_identity.h"
#include "run/map_files.h"

namespace wosnet {

// What a run did, filled in by the run driver.
struct RunReport {
  bool ran = false;       // the import or the network ran (not a run ended at once)
  bool imported = false;  // the tables were built from an export
  bool named = false;     // the exports were named on the command line
  std::vector<ExportFile> inputs;
  ImportCounts counts;
  char level = 'C';
  int equation = 3;
  MapReport map;
  std::string thesaurus;        // the thesaurus used, as named; empty: none
  UnitChanges units;            // what the unit rules changed
  EdgeLinesWritten edge_lines;  // of each network file
  // A run refused before it touched a file: the message (exit status 2).
  std::string refusal;
  // The CSV copies of the tables written (--csv), in order.
  std::vector<std::string> csv_files;
  // The files that failed, the run going on after Default: "mtrx.net (Write error)".
  std::vector<std::string> failed;
  // The lock said that the network step of an earlier run never finished.
  bool network_unfinished_before = false;
};

// What the run left in the folder, read back from the files' headers.
struct FolderFacts {
  std::vector<std::pair<std::string, int64_t>> tables;  // name and rows
  int64_t vertices = -1;                                // from mtrx.net; -1 when it is missing
  int64_t edges = -1;                                   // rows of edgelist.dbf
  // The fractional network files there (fmtrx0.net to fmtrx9.net), this
  // run's and those an earlier run left.
  std::vector<std::string> fractional_files;
  std::string folder;  // the working folder, absolute
};

// Reads the row counts of the run's tables and the network's size in `dir`.
FolderFacts ReadFolderFacts(const std::string& dir, bool imported);

// The summary's lines; `colour` adds ANSI colours for a terminal.
std::string SummaryText(const RunReport& report, const FolderFacts& facts, double seconds,
                        bool colour);

}  // namespace wosnet
