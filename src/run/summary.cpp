// The run summary: counts from the import, row counts from the DBF headers,
// the vertex count from the network file's first line.
#include "run/summary.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/byte_file.h"
#include "base/utf8.h"
#include "dbf/format.h"

namespace wosnet {
namespace {

// These names, and their order, match kImportTableFiles in table_files.h: a table added to one
// list only would get its companion files without a summary row, or the reverse. The order here is
// the order of the rows in the summary.
constexpr const char* kImportTables[] = {"data.dbf", "core.dbf", "au.dbf",   "af.dbf",
                                         "em.dbf",   "cs.dbf",   "csau.dbf", "cr.dbf",
                                         "de.dbf",   "id.dbf",   "wc.dbf",   "wc10.dbf"};
constexpr const char* kNetworkTables[] = {"cs1.dbf", "words.dbf", "edgelist.dbf"};

constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kYellow = "\x1b[33m";
constexpr std::string_view kPlain = "\x1b[0m";

// The first bytes of a file; empty when it cannot be read.
std::string Head(const std::string& path, size_t n) {
  ByteFile file = ByteFile::OpenForReading(path);
  if (!file.is_open()) return {};
  std::string bytes(n, '\0');
  // Cuts off the zero padding when the file is shorter than n, so that a caller can tell a short
  // file by the size.
  bytes.resize(file.Read(bytes.data(), n));
  return bytes;
}

// The record count of a DBF header; -1 when the file is missing or short.
int64_t RowCount(const std::string& path) {
  const std::string header = Head(path, kDbfHeaderBytes);
  // Decode needs a whole header. The -1 keeps a missing table apart from one with 0 rows, which is
  // still listed.
  if (header.size() < static_cast<size_t>(kDbfHeaderBytes)) return -1;
  return DbfHeader::Decode(header.data()).record_count;
}

// The words may carry a verb, so that a whole phrase agrees with the number: 1 gives "1 record
// repeats", 2 gives "2 records repeat". Zero takes the plural.
std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The world map's line: how many units it places, and the first of those it
// cannot (the most documents first).
std::string WorldMapLine(const MapReport& map) {
  constexpr size_t kNamesShown = 5;
  std::string out = "World map: " + std::to_string(map.placed) + " of " +
                    Plural(static_cast<int64_t>(map.vertices), "country", "countries") + " placed";
  if (map.unplaced.empty()) return out;
  out += "; " + std::to_string(map.unplaced.size()) + " not placed: ";
  // With 7 unplaced units the first five are named and " and 2 more" follows; with exactly five
  // nothing is added.
  for (size_t i = 0; i < map.unplaced.size() && i < kNamesShown; ++i) {
    out += (i == 0 ? "" : ", ") + ShownText(map.unplaced[i]);
  }
  if (map.unplaced.size() > kNamesShown) {
    out += " and " + std::to_string(map.unplaced.size() - kNamesShown) + " more";
  }
  return out;
}

const char* LevelName(char level) {
  return level == 'A' ? "author" : level == 'I' ? "institution" : "country";
}

const char* KindName(ExportKind kind) {
  return kind == ExportKind::kTabDelimited ? "tab-delimited, converted to plain text"
                                           : "plain text";
}

}  // namespace

// Counts are taken from the files as they stand on disk, so this belongs after the run has
// finished writing them. Nothing here fails on a missing file: its table is left out, or its count
// stays -1.
FolderFacts ReadFolderFacts(const std::string& dir, bool imported) {
  FolderFacts facts;
  const std::filesystem::path folder(dir);
  auto add = [&](const char* name) {
    const int64_t rows = RowCount((folder / name).string());
    if (rows >= 0) facts.tables.emplace_back(name, rows);
  };
  // Without an import the tables of that step are an earlier run's, and the summary lists these
  // rows under "Tables written".
  if (imported) {
    for (const char* name : kImportTables) add(name);
  }
  for (const char* name : kNetworkTables) add(name);
  facts.edges = RowCount((folder / "edgelist.dbf").string());
  const std::string first = Head((folder / "mtrx.net").string(), 64);
  long long vertices = 0;
  // The text "*Vertices 57" gives 57, and reading stops at the first character that is not a
  // digit. An empty string from a missing file matches nothing, so vertices stays -1.
  if (std::sscanf(first.c_str(), "*Vertices %lld", &vertices) == 1) facts.vertices = vertices;
  for (char digit = '0'; digit <= '9'; ++digit) {
    const std::string name = std::string("fmtrx") + digit + ".net";
    std::error_code missing;
    // The overload with an error code does not throw; a file that cannot be examined counts as
    // absent.
    if (std::filesystem::exists(folder / name, missing)) facts.fractional_files.push_back(name);
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  facts.folder = (error ? folder : absolute.lexically_normal()).string();
  // Normalizing "/data/run/." leaves "/data/run/", so the last separator is dropped. The size test
  // keeps a bare "/" from becoming empty.
  if (facts.folder.size() > 1 && (facts.folder.back() == '/' || facts.folder.back() == '\\')) {
    facts.folder.pop_back();
  }
  return facts;
}

// Builds the text from its arguments alone, reading no file. What happened comes from the report,
// what lies in the folder from the facts; most optional parts are left out when there is nothing
// to tell.
std::string SummaryText(const RunReport& report, const FolderFacts& facts, double seconds,
                        bool colour) {
  std::string text;
  auto line = [&](const std::string& content) {
    text += content;
    text += '\n';
  };
  auto warning = [&](const std::string& content) {
    // The colour is reset before the line break, so the next line starts plain.
    line(colour ? std::string(kYellow) + "Warning: " + content + std::string(kPlain)
                : "Warning: " + content);
  };
  line("");
  line(colour ? std::string(kBold) + "Run summary" + std::string(kPlain) : "Run summary");
  if (report.imported) {
    for (const ExportFile& input : report.inputs) {
      line("Read: " + ShownText(input.name) + " (" + KindName(input.kind) + ")");
    }
    const ImportCounts& counts = report.counts;
    line("Records read: " + std::to_string(counts.records));
    for (const auto& [name, rows] : facts.tables) {
      // The number of documents is the row count of core.dbf, not an import counter; if that table
      // is missing the line is left out.
      if (name == "core.dbf") line("Documents made: " + std::to_string(rows));
    }
    // Repeats are skipped only for exports named on the command line, and then the count is shown
    // even when it is 0. Otherwise they are kept, and the warning further down reports them.
    if (report.named) {
      line("Records skipped as duplicates (UT read before): " + std::to_string(counts.skipped));
    }
    if (counts.unpaired > 0) {
      warning(Plural(counts.unpaired, "PT or ER line does", "PT or ER lines do") +
              " not pair up: documents may be merged or cut short (a damaged export)");
    }
    if (!report.named && counts.repeated_ut > 0) {
      warning(Plural(counts.repeated_ut, "record repeats", "records repeat") +
              " a UT read before; all are kept (name the export files on the command line to "
              "skip repeats)");
    }
    // An input without any records gets no warning about addresses.
    if (counts.records > 0 && counts.addresses == 0) {
      warning("no address (C1) in the input: no country or institution network possible");
    }
  } else {
    line("Tables of an earlier run used (the database management was skipped)");
  }
  // A file that failed is named as failed, never as written.
  auto failed = [&](const std::string& name) {
    for (const std::string& entry : report.failed) {
      // Entries look like "mtrx.net (Write error)". Comparing up to and including " (", here 10
      // characters, matches the whole name and not merely the start of a longer one.
      if (entry.compare(0, name.size() + 2, name + " (") == 0) return true;
    }
    return false;
  };
  if (report.network_unfinished_before) {
    warning(
        "the network step of an earlier run in this folder did not finish; this run "
        "wrote the network anew");
  }
  if (!report.failed.empty()) {
    std::string names;
    for (const std::string& entry : report.failed) names += (names.empty() ? "" : ", ") + entry;
    warning("not written whole (the run went on after Default): " + names);
  }
  line("Tables written (rows):");
  for (const auto& [name, rows] : facts.tables) {
    if (failed(name)) continue;
    std::string padded = "  " + name;
    // Counts start at the 17th character. The longest name listed, edgelist.dbf, takes 14 with its
    // indent and keeps two spaces; a name over 14 characters would be cut.
    padded.resize(16, ' ');
    line(padded + std::to_string(rows));
  }
  // Equation 3 gives fmtrx3.net. The name serves twice: for this run's edge count, and to tell
  // this run's file from those left earlier.
  const std::string fractional_file = "fmtrx" + std::to_string(report.equation) + ".net";
  // A failed mtrx.net may still have a readable first line, so a vertex count alone does not prove
  // that the file was written.
  if (facts.vertices >= 0 && !failed("mtrx.net")) {
    // Each file's own count: the fractional one leaves out the edges whose
    // count shows as 0.000000.
    std::string network = "Network at " + std::string(LevelName(report.level)) +
                          " level: " + Plural(facts.vertices, "vertex", "vertices") + "; " +
                          Plural(report.edge_lines.whole, "edge", "edges") + " in mtrx.net";
    if (!failed(fractional_file)) {
      network += ", " + std::to_string(report.edge_lines.fractional) + " in " + fractional_file;
    }
    line(network);
  }
  std::string earlier;
  for (const std::string& name : facts.fractional_files) {
    // With equation 3 and both fmtrx1.net and fmtrx3.net in the folder, only fmtrx1.net is listed.
    if (name != fractional_file) earlier += (earlier.empty() ? "" : ", ") + name;
  }
  if (!earlier.empty()) line("Left from an earlier run (not written by this one): " + earlier);
  const UnitChanges& units = report.units;
  if (units.case_joined > 0 || units.renames_joined > 0) {
    std::string joined = "Countries joined:";
    if (units.case_joined > 0) {
      joined += " " + Plural(units.case_joined, "spelling", "spellings") + " differing in case";
    }
    if (units.renames_joined > 0) {
      // The comma is needed only after the first part: 2 and 1 give "2 spellings differing in
      // case, 1 old name to the new one".
      joined += std::string(units.case_joined > 0 ? "," : "") + " " +
                Plural(units.renames_joined, "old name", "old names") + " to the new one";
    }
    line(joined);
  }
  // Shown whenever a thesaurus was used, even with zero counts, so that one that matched nothing
  // can be noticed.
  if (!report.thesaurus.empty()) {
    line("Thesaurus " + ShownText(report.thesaurus) + ": " +
         Plural(units.replaced, "unit", "units") + " replaced, " +
         Plural(units.removed, "unit", "units") + " removed (" +
         Plural(units.rows_removed, "record", "records") + " left out of cs1.dbf)");
  }
  if (report.map.written) {
    const MapReport& map = report.map;
    std::string shown = "Map: " + Plural(static_cast<int64_t>(map.vertices), "vertex", "vertices") +
                        " of " + std::to_string(map.network_vertices) + ", " +
                        Plural(static_cast<int64_t>(map.links), "link", "links") + ", " +
                        Plural(static_cast<int64_t>(map.clusters), "cluster", "clusters");
    char quality[64];
    // to_chars writes a point whatever the locale and adds no closing null, so the string is made
    // from the range up to end. A quality of 0.5 shows as 0.5000.
    const auto end =
        std::to_chars(quality, quality + sizeof quality, map.quality, std::chars_format::fixed, 4)
            .ptr;
    line(shown + " (quality " + std::string(quality, end) + ")");
    if (map.documents_left_out > 0) {
      line("  " + Plural(map.documents_left_out, "document", "documents") +
           " with more units than --map-max-units make no link of the map");
    }
    // The world map line makes sense only when the map's units are countries and there is at least
    // one to place.
    if (map.countries && map.vertices > 0) line(WorldMapLine(map));
    std::string names;
    for (const std::string& name : map.files) names += (names.empty() ? "" : ", ") + name;
    line("Map files: " + names);
  }
  if (!report.csv_files.empty()) {
    std::string names;
    for (const std::string& name : report.csv_files) names += (names.empty() ? "" : ", ") + name;
    line("CSV files: " + names);
  }
  line("Files in: " + ShownText(facts.folder));
  char elapsed[32];
  // One decimal is kept: 12.34 seconds shows as "12.3 s".
  std::snprintf(elapsed, sizeof elapsed, "%.1f s", seconds);
  line(std::string("Elapsed time: ") + elapsed);
  return text;
}

}  // namespace wosnet
