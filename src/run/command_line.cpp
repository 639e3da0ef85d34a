// Parsing the command line with CLI11: --help and --version end the run at
// once with status 0, anything not understood with a usage message and
// status 2.
#include "run/command_line.h"

#include <CLI/CLI.hpp>
#include <map>
#include <sstream>

namespace wosnet {
namespace {

constexpr char kVersion[] = "wosnet 1.0";
constexpr char kDescription[] =
    "Web of Science exports to dBASE tables and a Pajek co-authorship network.\n"
    "Without FILE it reads data.txt in the working folder and asks three questions;\n"
    "every output file is written to the working folder.";
constexpr char kFilesHelp[] =
    "Web of Science exports (\"Plain text\" or \"Tab delimited\", mixed) read in order as "
    "one export instead of data.txt; a record whose UT was read before is skipped";

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  CommandLine& line = parsed.line;
  CLI::App app(kDescription, "wosnet");
  app.set_version_flag("--version", kVersion);
  app.add_option("FILE", line.files, kFilesHelp);
  std::string level;
  // The full words, or the letters the form takes.
  const std::map<std::string, char> levels = {
      {"author", 'A'}, {"institution", 'I'}, {"country", 'C'}, {"a", 'A'}, {"i", 'I'}, {"c", 'C'}};
  app.add_option("--level", level,
                 "network level, also as its letter a, i or c (answers the dialogue)")
      ->check(
          CLI::IsMember(std::vector<std::string>{"author", "institution", "country", "a", "i", "c"},
                        CLI::ignore_case))
      ->option_text("author|institution|country");
  int equation = 0;
  app.add_option("--equation", equation,
                 "normalisation: 1 for 1/(n-1), 2 for 1/n^2, 3 for 2/(n(n-1)) (answers the "
                 "dialogue)")
      ->check(CLI::IsMember(std::vector<int>{1, 2, 3}))
      ->option_text("1|2|3");
  app.add_flag("--reuse-tables", line.reuse_tables,
               "skip the database management: build the network from the tables of an "
               "earlier run (answers the dialogue)");
  std::string thesaurus;
  app.add_option("--thesaurus", thesaurus,
                 "a VOSviewer thesaurus (label<TAB>replace by) that replaces or, with an empty "
                 "replacement, removes units; without it thesaurus.txt in the working folder "
                 "is used when there is one")
      ->option_text("FILE");
  std::string author_names;
  app.add_option("--author-names", author_names,
                 "author units from surname and first initial (the default) or from the full "
                 "names (AF) where a document has them")
      ->check(CLI::IsMember(std::vector<std::string>{"initials", "full"}, CLI::ignore_case))
      ->option_text("initials|full");
  app.add_flag("--csv", line.csv,
               "every table also as a CSV file (core.csv, au.csv, ...: UTF-8 with a "
               "byte-order mark, for spreadsheets)");

  app.add_flag("--echo-network", line.echo_network,
               "show the text of the network files on the screen as they are written (a run "
               "with options or named exports otherwise shows only its progress)");

  MapChoices& map = line.map;
  app.add_flag(
      "--no-map", [&map](int64_t) { map.enabled = false; },
      "write no map files (clusters, layout, map.svg, map.html, ...)");
  app.add_option("--map-min-documents", map.min_documents,
                 "the map shows units of at least this many documents")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--map-max-vertices", map.max_vertices,
                 "the map shows at most this many units, the largest by total link strength "
                 "(0: all)")
      ->capture_default_str();
  app.add_flag(
      "--map-all-components", [&map](int64_t) { map.largest_component = false; },
      "the map shows every connected component, not only the largest");
  app.add_option("--map-max-units", map.max_units,
                 "documents with more units than this make no link of the map (0: no limit; "
                 "default 25 at author level, no limit at the others)");
  app.add_option("--map-min-cluster-size", map.min_cluster_size,
                 "clusters of fewer units join the cluster they are most linked to")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--map-links", map.links_drawn, "map.svg draws this many of the strongest links")
      ->capture_default_str();
  app.add_option("--map-world-links", map.world_links_drawn,
                 "worldmap.svg (country level) draws this many of the strongest links as arcs")
      ->capture_default_str();
  std::string colour = "cluster";
  app.add_option("--map-colour", colour, "map.svg colours the units by cluster or by year")
      ->check(CLI::IsMember(std::vector<std::string>{"cluster", "year"}, CLI::ignore_case))
      ->option_text("cluster|year");
  app.add_flag("--map-white", map.white_background,
               "map.svg on a white background instead of a transparent one");

  std::ostringstream out;
  std::ostringstream err;
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    parsed.exit_status = app.exit(e, out, err);
  } catch (const CLI::CallForVersion& e) {
    parsed.exit_status = app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    err << "wosnet: " << e.what() << "\n"
        << "Usage: wosnet [--level author|institution|country] [--equation 1|2|3] "
           "[--reuse-tables] [--thesaurus FILE] [--author-names initials|full] [--no-map]\n"
           "       [--map-...] [--echo-network] [FILE...]\n"
        << "Run 'wosnet --help' for more.\n";
    parsed.exit_status = kUsageStatus;
  }
  if (!parsed.exit_status && line.reuse_tables && !line.files.empty()) {
    err << "wosnet: --reuse-tables builds the network from the tables of an earlier run and "
           "reads no export; leave out either.\n";
    parsed.exit_status = kUsageStatus;
  }
  if (!parsed.exit_status) {
    line.any_argument = argc > 1;
    if (!level.empty()) {
      std::string lower = level;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      line.level = levels.at(lower);
    }
    if (equation != 0) line.equation = equation;
    for (char& c : colour) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    map.colour_by_year = colour == "year";
    if (!thesaurus.empty()) line.thesaurus = thesaurus;
    // "initials" or "full" in any case, as the check let it through.
    line.full_author_names =
        !author_names.empty() && (author_names[0] == 'f' || author_names[0] == 'F');
  }
  parsed.out = out.str();
  parsed.err = err.str();
  return parsed;
}

}  // namespace wosnet
