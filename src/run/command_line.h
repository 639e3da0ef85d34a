// The command line: export files to read instead of data.txt, and options
// that answer the dialogue for scripts. Parsed with CLI11.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wosnet {

// What the map is made of and how it is drawn; the run's defaults.
struct MapChoices {
  bool enabled = true;            // --no-map leaves every map file out
  int64_t min_documents = 1;      // of a unit shown
  size_t max_vertices = 1000;     // the strongest by total link strength; 0: all
  bool largest_component = true;  // only the largest connected component
  // Documents with more units make no link of the map (0: no limit); by
  // default 25 at author level, as VOSviewer leaves out documents of more
  // than 25 authors, and no limit at the others.
  std::optional<size_t> max_units;
  size_t min_cluster_size = 1;    // smaller clusters join their best neighbour
  size_t links_drawn = 1000;      // in map.svg, the strongest
  bool colour_by_year = false;    // map.svg coloured by average publication year
  bool white_background = false;  // map.svg on white instead of transparent
  // In worldmap.svg (country level), the strongest.
  size_t world_links_drawn = 200;
};

struct CommandLine {
  std::vector<std::string> files;        // exports to read, in order; empty: data.txt
  std::optional<char> level;             // 'A', 'I' or 'C'
  std::optional<int> equation;           // 1, 2 or 3
  bool reuse_tables = false;             // skip the database management
  std::optional<std::string> thesaurus;  // --thesaurus FILE
  bool full_author_names = false;        // --author-names full
  bool csv = false;                      // --csv: every table also as a CSV file
  bool echo_network = false;             // --echo-network
  bool any_argument = false;             // the parser met an option or a file
  MapChoices map;

  // Whether an option answers the dialogue, so that the form is not shown.
  bool answers_dialogue() const { return level || equation || reuse_tables; }
  // Whether the run is one for scripts (exports named or an option given):
  // its banner tells what this run reads and writes, it waits for no key,
  // and the network text is shown only with --echo-network.
  bool for_script() const {
    return any_argument || !files.empty() || answers_dialogue() || echo_network;
  }
};

// The outcome of parsing: run with `line`, or end at once with `exit_status`
// after writing `out` to standard output and `err` to standard error
// (--help, --version, a usage error).
struct ParsedCommandLine {
  CommandLine line;
  std::optional<int> exit_status;
  std::string out;
  std::string err;
};

// The status of a usage error.
inline constexpr int kUsageStatus = 2;

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace wosnet
