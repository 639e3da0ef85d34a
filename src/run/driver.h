// MAIN, the run driver: the opening banner, the dialogue of three questions,
// the record import with the options carried across it in temp.mem, the
// network construction and the final clean-up.
#pragma once

#include <string>
#include <vector>

#include "map/map.h"
#include "run/command_line.h"
#include "run/summary.h"
#include "store/console.h"
#include "store/output.h"
#include "store/store.h"

namespace wosnet {

// The run options, as the dialogue leaves them.
struct RunOptions {
  char vyes = 'N';   // "N"/"n" runs the record import, anything else skips it
  char vinst = 'I';  // 'A' author, 'I' institution, anything else country
  int veq = 3;       // normalisation equation: 1, 2 or 3
};

// The options save file and its size with the three options.
inline constexpr char kOptionsFile[] = "temp.mem";
inline constexpr size_t kOptionsFileSize = 109;

// The opening banner: for a dialogue run on data.txt the program's own; for
// a run for scripts one true for it, naming the exports it reads (or the
// tables of an earlier run) and the network file names it writes.
std::vector<std::string> BannerLines(const CommandLine& line);
// Writes the opening banner by line output.
void ShowBanner(Output& out, const CommandLine& line = {});
// Lays out the form and runs it over the three fields; `vinst` comes back
// upper-cased. The equation field takes only 1, 2 or 3: another digit is
// refused, the field shows its value again and the form stays on it.
RunOptions AskOptions(Console& console);
// The bytes of temp.mem for the options: VEQ, VINST, VYES, then 0x1A.
std::string OptionsFileBytes(const RunOptions& options);
// Writes temp.mem (BASE/2006 "Create error" when it cannot be created).
void SaveOptions(Store& store, const RunOptions& options);
// Reads temp.mem back: every option saved there takes its saved value, the
// others keep theirs. A missing or short file changes nothing.
void RestoreOptions(Store& store, RunOptions& options);

// The options that the command line gives instead of the dialogue.
RunOptions OptionsOf(const CommandLine& line);

// The map's settings for the run's choices, level, equation and inputs.
MapSettings MapSettingsOf(const MapChoices& choices, const RunReport& report);

// Tells whether the file is an export the program reads and which kind:
// false, with the message in `report.refusal`, when it is something else or
// (with `refuse_unreadable`) cannot be read; otherwise an unreadable file is
// taken as plain text, for the import's open to report. `name` is the
// file's name in messages.
bool CheckExport(const std::string& path, const std::string& name, ExportFile& file,
                 RunReport& report, bool refuse_unreadable);
// What the path is when it is not a regular file (after links): "a folder",
// "a pipe", "a device", "a socket", "a special file"; nullptr for a file or
// nothing there.
const char* NotARegularFile(const std::string& path);

// The status of a run that went on after a Default at a file's failure.
inline constexpr int kFailedFileStatus = 3;

class FolderLock;  // run/folder_lock.h

// The whole run, from the banner to the full reset; returns the exit status
// of a normal end (0), 2 when an input was refused before any file was
// touched or there is no data.txt (the message, if any, is in the report),
// 1 when the network is asked of tables that an unfinished import left
// behind, or kFailedFileStatus when the run ended after a Default at a file's
// failure (the report's `failed` names each such file). The command line may
// name the exports and answer the dialogue. A Quit at the error alert leaves
// as QuitRun. `lock`, when given, is the run's hold on its folder, which
// keeps track of the import.
int RunProgram(Store& store, const CommandLine& line = {}, RunReport* report = nullptr,
               FolderLock* lock = nullptr);

}  // namespace wosnet
