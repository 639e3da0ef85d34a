// MAIN, the run driver: banner, dialogue, the optional record import with the
// options saved to temp.mem across it, the network construction and the
// final full reset, in the order the run performs them.

#include "run/driver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/byte_file.h"
#include "base/value.h"
#include "derive/abstracts.h"
#include "derive/addresses.h"
#include "derive/derive.h"
#include "derive/references.h"
#include "import/import.h"
#include "network/network.h"
#include "network/pairs.h"
#include "run/folder_lock.h"
#include "run/map_files.h"
#include "run/table_files.h"
#include "store/whole_file.h"

namespace wosnet {
namespace {

// The banner of a dialogue run on data.txt.
constexpr std::array<std::string_view, 10> kBanner = {
    "",
    "   Analysis of co-authorship networks at the level of authors, ",
    "   institutional or international relations for sets of ",
    "   documents from Web-of-Science in the plain text format (tagged). ",
    "   The input file has to be named \"data.txt\". ",
    "   This version is limited to input files not larger than 2 GByte.",
    "",
    "   The output files are called \"mtrx.net\" for whole-number counting",
    "   and \"fmtrx.net\" for fractional counting.",
    "",
};

// The banner of a run for scripts: what it reads, on at most kInputRows rows
// of kBannerWidth characters, and the files it writes.
constexpr char kScriptKinds[] =
    "   documents from Web of Science, exported as plain text or tab-delimited. ";
constexpr char kInputLead[] = "   Input: ";
constexpr size_t kInputIndent = 10;
constexpr size_t kInputRows = 3;
constexpr size_t kBannerWidth = 76;
constexpr char kInputTables[] = "   Input: the tables of an earlier run in this folder.";
constexpr char kInputUnlessSkipped[] = "   (unless the database management is skipped below)";
constexpr char kWholeFile[] =
    "   The output files are called \"mtrx.net\" for whole-number counting";
constexpr char kMapFilesLine[] = "   The map is drawn in \"map.svg\" and \"map.html\".";

// The form: prompts at column 1, fields at column 53.
constexpr int kPromptColumn = 1;
constexpr int kFieldColumn = 53;
constexpr int kSkipRow = 14;
constexpr int kLevelRow = 15;
constexpr int kEquationNoteRow = 18;
constexpr int kEquationRow = 19;
constexpr char kSkipPrompt[] = "Do you wish to skip the database management? (Y/N) ";
constexpr char kLevelPrompt[] = "(A)uthor, (I)nstitutional or (C)ountry level?      ";
constexpr char kEquationNote[] = "Normalization using 1/ (n-1) (Eq. 1) or            ";
constexpr char kEquationPrompt[] = "1/(n^2) (Eq. 2) or 2/(n * (n-1)) (Eq. 3; default)  ";

constexpr char kNoInput[] = " There is no file data.txt.                 ";
// A pipe would keep the read waiting for a writer forever, a device such as
// /dev/zero would fill the disk; a folder has no bytes to read.
constexpr char kNotAFile[] = " data.txt is a pipe or a device, not a file. ";
constexpr char kAFolder[] = " data.txt is a folder, not a file.           ";
constexpr char kImportUnfinished[] =
    " The import of an earlier run did not finish: its tables are incomplete. ";
constexpr char kPressAnyKey[] = "Press any key to continue...";
constexpr char kOperating[] = "      The computer is operating on the files.";

// Text files the run writes in the working folder: a named export must not be
// one of them.
constexpr const char* kWrittenTextFiles[] = {"data2.txt",         "abstract.txt", "batch.txt",
                                             "temp.txt",          "words.txt",    "temp.txt.ahead",
                                             "abstract.txt.ahead"};

// temp.mem: 32-byte variable headers, each followed by its value.
constexpr size_t kHeaderSize = 32;
constexpr unsigned char kTextType = 0xC3;    // 'C' with the high bit set
constexpr unsigned char kNumberType = 0xCE;  // 'N' with the high bit set
constexpr char kOptionsEnd = 0x1A;

bool IsEquation(char digit) { return digit >= '1' && digit <= '3'; }

std::string VariableHeader(std::string_view name, unsigned char type, unsigned char size_low,
                           unsigned char size_high) {
  std::string header(kHeaderSize, '\0');
  header.replace(0, name.size(), name);
  header[11] = static_cast<char>(type);
  header[16] = static_cast<char>(size_low);
  header[17] = static_cast<char>(size_high);
  return header;
}

void AppendText(std::string& bytes, std::string_view name, std::string_view text) {
  const size_t size = text.size() + 1;  // the characters and one NUL byte
  bytes += VariableHeader(name, kTextType, size & 0xFF, (size >> 8) & 0xFF);
  bytes += text;
  bytes += '\0';
}

void AppendNumber(std::string& bytes, std::string_view name, const Number& number) {
  const int shown = number.width + (number.decimals > 0 ? number.decimals + 1 : 0);
  bytes += VariableHeader(name, kNumberType, static_cast<unsigned char>(shown),
                          static_cast<unsigned char>(number.decimals));
  const double value = number.value();
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

double ReadDouble(std::string_view bytes) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The pieces laid out from "   Input: " on, each row as full as fits.
std::vector<std::string> InputRows(const std::vector<std::string>& pieces) {
  std::vector<std::string> rows = {kInputLead};
  for (const std::string& piece : pieces) {
    std::string& row = rows.back();
    if (row.size() == kInputIndent) {
      row += piece;
    } else if (row.size() + 1 + piece.size() <= kBannerWidth) {
      row += " " + piece;
    } else {
      rows.push_back(std::string(kInputIndent, ' ') + piece);
    }
  }
  return rows;
}

// The names, separated by commas, on at most kInputRows rows: as many as
// fit, then "and N more" for the rest.
std::vector<std::string> NamesOnRows(const std::vector<std::string>& names) {
  // No more names than two characters each fit.
  for (size_t shown = std::min(names.size(), kInputRows * kBannerWidth / 2); shown > 0; --shown) {
    std::vector<std::string> pieces(names.begin(), names.begin() + static_cast<long>(shown));
    for (size_t i = 0; i + 1 < shown; ++i) pieces[i] += ",";
    if (shown < names.size()) {
      pieces.push_back("and " + std::to_string(names.size() - shown) + " more");
    }
    std::vector<std::string> rows = InputRows(pieces);
    if (rows.size() <= kInputRows || shown == 1) return rows;
  }
  return {kInputLead};
}

}  // namespace

std::vector<std::string> BannerLines(const CommandLine& line) {
  if (!line.for_script()) return {kBanner.begin(), kBanner.end()};
  std::vector<std::string> lines = {"", std::string(kBanner[1]), std::string(kBanner[2]),
                                    kScriptKinds};
  if (line.reuse_tables) {
    lines.push_back(kInputTables);
  } else {
    const std::vector<std::string> names =
        line.files.empty() ? std::vector<std::string>{"data.txt"} : line.files;
    for (std::string& row : NamesOnRows(names)) lines.push_back(std::move(row));
    if (!line.answers_dialogue()) lines.push_back(kInputUnlessSkipped);
  }
  lines.push_back("");
  lines.push_back(kWholeFile);
  if (line.answers_dialogue()) {
    lines.push_back("   and \"fmtrx" + std::to_string(line.equation.value_or(3)) +
                    ".net\" for fractional counting.");
  } else {
    lines.push_back(
        "   and \"fmtrxN.net\" for fractional counting (N: the equation chosen below).");
  }
  if (line.map.enabled) lines.push_back(kMapFilesLine);
  lines.push_back("");
  return lines;
}

void ShowBanner(Output& out, const CommandLine& line) {
  for (const std::string& text : BannerLines(line)) out.LineOut({text});
}

RunOptions AskOptions(Console& console) {
  RunOptions options;
  console.WriteAt(kSkipRow, kPromptColumn, kSkipPrompt);
  console.WriteAt(kLevelRow, kPromptColumn, kLevelPrompt);
  console.WriteAt(kEquationNoteRow, kPromptColumn, kEquationNote);
  console.WriteAt(kEquationRow, kPromptColumn, kEquationPrompt);

  std::vector<Console::Field> fields = {
      {kSkipRow, kFieldColumn, options.vyes, false},
      {kLevelRow, kFieldColumn, options.vinst, false},
      {kEquationRow, kFieldColumn, static_cast<char>('0' + options.veq), true},
  };
  console.Form(fields);
  // A digit without a normalisation is refused: the equation field gets its
  // value back and the form goes on over that field alone until it ends with
  // 1, 2 or 3, Enter or Esc.
  while (!IsEquation(fields[2].value)) {
    std::vector<Console::Field> equation = {fields[2]};
    equation[0].value = static_cast<char>('0' + options.veq);
    console.Form(equation);
    fields[2].value = equation[0].value;
  }

  options.vyes = fields[0].value;
  options.vinst = fields[1].value;
  options.veq = fields[2].value - '0';
  options.vinst = Upper(std::string_view(&options.vinst, 1))[0];
  return options;
}

std::string OptionsFileBytes(const RunOptions& options) {
  std::string bytes;
  bytes.reserve(kOptionsFileSize);
  AppendNumber(bytes, "VEQ", Number::Integer(options.veq));
  AppendText(bytes, "VINST", std::string_view(&options.vinst, 1));
  AppendText(bytes, "VYES", std::string_view(&options.vyes, 1));
  bytes += kOptionsEnd;
  return bytes;
}

void SaveOptions(Store& store, const RunOptions& options) {
  // A file that could not be written whole would end the import with
  // options read back wrong.
  (void)WriteWholeFile(store, kOptionsFile, OptionsFileBytes(options));
}

void RestoreOptions(Store& store, RunOptions& options) {
  ByteFile file = ByteFile::OpenForReading(store.PathOf(kOptionsFile));
  if (!file.is_open()) return;
  std::string bytes;
  char buffer[512];
  for (size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  (void)file.Close();  // read only

  std::string_view rest = bytes;
  while (rest.size() >= kHeaderSize && rest.front() != kOptionsEnd) {
    const std::string_view header = rest.substr(0, kHeaderSize);
    const std::string_view name = header.substr(0, std::min(header.find('\0'), size_t{11}));
    const auto type = static_cast<unsigned char>(header[11]);
    const size_t low = static_cast<unsigned char>(header[16]);
    const size_t high = static_cast<unsigned char>(header[17]);
    const size_t size = type == kNumberType ? 8 : (low | (high << 8));
    rest.remove_prefix(kHeaderSize);
    if (rest.size() < size) break;
    const std::string_view value = rest.substr(0, size);
    rest.remove_prefix(size);

    if (type == kNumberType && name == "VEQ") {
      options.veq = static_cast<int>(ReadDouble(value));
    } else if (type == kTextType && size >= 2) {
      if (name == "VINST") options.vinst = value[0];
      if (name == "VYES") options.vyes = value[0];
    }
  }
}

RunOptions OptionsOf(const CommandLine& line) {
  RunOptions options;
  options.vyes = line.reuse_tables ? 'Y' : 'N';
  options.vinst = line.level.value_or(options.vinst);
  options.veq = line.equation.value_or(options.veq);
  return options;
}

// Documents of more authors make no link of an author map by default.
constexpr size_t kAuthorMaxUnits = 25;

MapSettings MapSettingsOf(const MapChoices& choices, const RunReport& report) {
  MapSettings settings;
  settings.level = report.level;
  settings.equation = report.equation;
  for (const ExportFile& input : report.inputs) settings.inputs.push_back(input.name);
  settings.min_documents = choices.min_documents;
  settings.largest_component = choices.largest_component;
  settings.max_vertices = choices.max_vertices;
  settings.max_units = choices.max_units.value_or(report.level == 'A' ? kAuthorMaxUnits : 0);
  settings.min_cluster_size = choices.min_cluster_size;
  // Authors repel each other less strongly, as VOSviewer lays out
  // co-authorship maps of authors.
  settings.repulsion = report.level == 'A' ? -1 : 1;
  settings.links_drawn = choices.links_drawn;
  settings.world_links_drawn = choices.world_links_drawn;
  settings.colour_by_year = choices.colour_by_year;
  settings.white_background = choices.white_background;
  return settings;
}

const char* NotARegularFile(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_type type = std::filesystem::status(path, error).type();
  switch (type) {
    case std::filesystem::file_type::directory:
      return "a folder";
    case std::filesystem::file_type::fifo:
      return "a pipe";
    case std::filesystem::file_type::socket:
      return "a socket";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
      return "a device";
    case std::filesystem::file_type::unknown:
      return error ? nullptr : "a special file";
    default:
      return nullptr;  // a file, or nothing of that name
  }
}

bool CheckExport(const std::string& path, const std::string& name, ExportFile& file,
                 RunReport& report, bool refuse_unreadable) {
  // Looked at before it is opened: opening a pipe would wait for a writer.
  if (const char* what = NotARegularFile(path)) {
    report.refusal = "wosnet: " + name + " is " + what + ", not a file.\n";
    return false;
  }
  Recognised recognised;
  int os_error = 0;
  if (!RecogniseExportFile(path, recognised, os_error)) {
    file = ExportFile{path, name, ExportKind::kPlainText};
    if (!refuse_unreadable) return true;
    report.refusal = "wosnet: cannot read " + name + ": " + std::strerror(os_error) + "\n";
    return false;
  }
  if (recognised.kind == ExportKind::kOther && recognised.no_record) {
    report.refusal = "wosnet: " + name + " holds no record: " + recognised.looks_like + ".\n";
    return false;
  }
  if (recognised.kind == ExportKind::kOther) {
    report.refusal = "wosnet: " + name + " looks like " + recognised.looks_like +
                     ", not a Web of Science export.\n" + kWhatIsRead + "\n";
    return false;
  }
  file = ExportFile{path, name, recognised.kind, recognised.recode};
  return true;
}

namespace {

// The thesaurus named on the command line, or else thesaurus.txt in the
// folder when there is one; false, with the message in the report, when it
// cannot be read or has a bad line.
bool ReadThesaurus(Store& store, const CommandLine& line, RunReport& run,
                   std::optional<Thesaurus>& thesaurus) {
  std::string path;
  std::string name;
  if (line.thesaurus) {
    path = name = *line.thesaurus;
  } else if (store.FileExists(kThesaurusFile)) {
    path = store.PathOf(kThesaurusFile);
    name = kThesaurusFile;
  } else {
    return true;
  }
  if (const char* what = NotARegularFile(path)) {
    run.refusal = "wosnet: " + name + " is " + what + ", not a file.\n";
    return false;
  }
  std::string message;
  thesaurus = Thesaurus::Read(path, name, message);
  if (!thesaurus) {
    run.refusal = "wosnet: " + message + "\n";
    return false;
  }
  run.thesaurus = name;
  return true;
}

// The status of a run that reached its end: 0, or kFailedFileStatus when a
// file failed and Default went on without it (the report names each).
int Finished(Store& store, RunReport& run) {
  run.failed.clear();
  for (const Store::FailedFile& failed : store.failed_files()) {
    run.failed.push_back(failed.name + " (" + failed.description + ")");
  }
  return run.failed.empty() ? 0 : kFailedFileStatus;
}

// A message screen as that of the missing input: the text, the prompt, one
// key; a run for scripts shows the text alone and goes on at once.
void ShowMessage(Store& store, std::string_view text, bool wait) {
  Console& console = store.console();
  console.Clear();
  console.WriteAt(10, 10, text);
  if (!wait) return;
  store.out().LineOut({kPressAnyKey});
  const int key = console.WaitKey();
  if (key >= 32 && key <= 255) {
    const char shown = static_cast<char>(key);
    console.Write(std::string_view(&shown, 1));
  }
}

}  // namespace

int RunProgram(Store& store, const CommandLine& line, RunReport* report, FolderLock* lock) {
  OperationScope scope(store, "MAIN", __LINE__);
  Console& console = store.console();
  RunReport own_report;
  RunReport& run = report != nullptr ? *report : own_report;

  // Exports named on the command line are looked at before anything is shown
  // or written.
  ImportInput input;
  input.named = !line.files.empty();
  for (const std::string& path : line.files) {
    for (const char* written : kWrittenTextFiles) {
      std::error_code error;
      if (std::filesystem::equivalent(path, store.PathOf(written), error)) {
        run.refusal = "wosnet: " + path + " is a file this run writes (" + written +
                      "); copy it elsewhere or rename it first.\n";
        return kUsageStatus;
      }
    }
    ExportFile file;
    if (!CheckExport(path, path, file, run, true)) return kUsageStatus;
    input.files.push_back(file);
  }
  // So is the thesaurus: a bad line stops the run before any table changes.
  std::optional<Thesaurus> thesaurus;
  if (!ReadThesaurus(store, line, run, thesaurus)) return kUsageStatus;

  // A run for scripts waits for no key and keeps the network text off the
  // screen, unless asked for it.
  const bool wait = !line.for_script();
  input.introduction = wait;
  console.Clear();
  ShowBanner(store.out(), line);
  RunOptions options = line.answers_dialogue() ? OptionsOf(line) : AskOptions(console);

  if (options.vyes == 'N' || options.vyes == 'n') {
    if (!input.named) {
      // Nothing to read: the message, and a status that tells a script so.
      if (!store.FileExists("data.txt")) {
        ShowMessage(store, kNoInput, wait);
        return kUsageStatus;
      }
      if (const char* what = NotARegularFile(store.PathOf("data.txt"))) {
        ShowMessage(store, std::string_view(what) == "a folder" ? kAFolder : kNotAFile, wait);
        return kUsageStatus;
      }
      // A data.txt that cannot be read is refused before a file is touched.
      ExportFile file;
      if (!CheckExport(store.PathOf("data.txt"), "data.txt", file, run, true)) {
        return kUsageStatus;
      }
      input.files.push_back(file);
    }
    run.ran = true;
    run.named = input.named;
    run.inputs = input.files;
    console.Clear();
    const bool unfinished_before = lock != nullptr && lock->import_unfinished();
    SaveOptions(store, options);
    // The reference pass runs ahead while the import goes on; leaving
    // early stops it and leaves cr.dbf as it was.
    // So does the abstract file, once the text pass has written the
    // abstracts; leaving early removes what it wrote. (The reference pass,
    // which it waits for, is stopped first.)
    // The text pass keeps the lines the address pass reads, which then need
    // not walk data.dbf again, and notes its index au.ntx, which the address
    // pass copies instead of building it again as au8.ntx.
    std::optional<AbstractsAhead> abstracts;
    std::optional<ReferencesAhead> references;
    KeptTagLines address_lines = AddressLinesToKeep();
    IndexNote author_index;
    // The mark goes on only once the import begins to change the tables.
    auto tables_changing = [&] {
      if (lock != nullptr) lock->SetImportRunning(true);
    };
    if (Import(
            store, input, &run.counts, [&] { references.emplace(store.dir()); },
            ImportSteps::kOverlapped, &address_lines, &author_index, tables_changing)) {
      run.imported = true;
      abstracts.emplace(store.dir(), references ? &*references : nullptr);
      DeriveTables(store, references ? &*references : nullptr, &*abstracts, &address_lines,
                   &author_index);
      if (lock != nullptr) lock->SetImportRunning(false);
    } else if (lock != nullptr) {
      lock->SetImportRunning(unfinished_before);  // nothing was imported
    }
    store.out().SetConsoleEcho(true);
    RestoreOptions(store, options);
  } else if (lock != nullptr && lock->import_unfinished()) {
    // The tables are partly an interrupted import's: a network of them
    // would pass for a complete one.
    ShowMessage(store, kImportUnfinished, wait);
    return 1;
  }
  run.ran = true;
  run.level = options.vinst == 'A' || options.vinst == 'I' ? options.vinst : 'C';
  run.equation = options.veq;

  const std::string equation = NumberText(Number::Integer(options.veq));

  console.Clear();
  store.out().LineOut({""});
  store.out().LineOut({kOperating});
  store.out().LineOut({""});
  if (!wait && !line.echo_network) store.out().SetConsoleEcho(false);

  UnitRules rules;
  rules.author_names = line.full_author_names ? AuthorNames::kFull : AuthorNames::kInitials;
  rules.thesaurus = thesaurus ? &*thesaurus : nullptr;
  run.network_unfinished_before = lock != nullptr && lock->network_unfinished_before();
  if (lock != nullptr) lock->SetNetworkRunning(true);
  try {
    run.units = BuildNetwork(store, options.vinst, equation, rules, &run.edge_lines);
  } catch (const ScratchRoomShort&) {
    // Refused before any file of the network was written: nothing is left unfinished.
    if (lock != nullptr) lock->SetNetworkRunning(false);
    throw;
  }
  // The fractional file closes now and takes its name, before the map.
  store.out().OpenAlternate("");
  if (lock != nullptr) lock->SetNetworkRunning(false);
  if (line.map.enabled) {
    WriteMapFiles(store, MapSettingsOf(line.map, run), run.map);
  }
  store.FullReset();
  // Beside the closed tables: their code page files, and the CSV copies.
  TableFiles table_files;
  table_files.imported = run.imported;
  table_files.utf8 = run.imported && ExportsAreUtf8(run.inputs);
  table_files.map = line.map.enabled;
  table_files.csv = line.csv;
  WriteTableFiles(store, table_files);
  run.csv_files = table_files.csv_files;
  return Finished(store, run);
}

}  // namespace wosnet
