// The tables for the programs people open them with: a code page file
// (`core.cpg` holding "UTF-8") beside each table of a UTF-8 export, which
// GDAL, QGIS and ArcGIS read, and with --csv each table as a CSV file.
#pragma once

#include <string>
#include <vector>

#include "import/export_reader.h"
#include "store/store.h"

namespace wosnet {

// The tables of a run that a user opens, in the order the run writes them:
// the import's, the network's, the map's.
inline constexpr const char* kImportTableFiles[] = {"data.dbf", "core.dbf", "au.dbf",   "af.dbf",
                                                    "em.dbf",   "cs.dbf",   "csau.dbf", "cr.dbf",
                                                    "de.dbf",   "id.dbf",   "wc.dbf",   "wc10.dbf"};
inline constexpr const char* kNetworkTableFiles[] = {"cs1.dbf", "words.dbf", "edgelist.dbf"};
inline constexpr const char* kMapTableFile = "clusters.dbf";

// Whether the tables made from these exports hold UTF-8: every export is
// well-formed UTF-8 (or UTF-16 with its mark, which the import converts to
// UTF-8) and at least one has a byte outside ASCII or a byte-order mark. A
// file that cannot be read counts as not UTF-8.
bool ExportsAreUtf8(const std::vector<ExportFile>& files);

// What the run writes beside its tables, and what it wrote.
struct TableFiles {
  bool imported = false;               // the import's tables are this run's
  bool utf8 = false;                   // the tables hold UTF-8 (ExportsAreUtf8 of the import)
  bool map = false;                    // clusters.dbf is this run's
  bool csv = false;                    // --csv
  std::vector<std::string> csv_files;  // written, in order
};

// After the run has closed its tables: for each table the run wrote, its
// .cpg when the tables hold UTF-8 (one left by an earlier run is removed
// otherwise), and with `csv` its .csv; without, a .csv of an earlier run is
// removed, as it no longer shows the table. A run that reuses the import's
// tables takes their encoding from core.cpg, and with `csv` writes theirs
// too. A CSV file that cannot be written raises BASE/2006 "Create error"
// (Retry, Default: without that file); a table that cannot be read
// DBFNTX/1001 "Open error".
void WriteTableFiles(Store& store, TableFiles& files);

}  // namespace wosnet
