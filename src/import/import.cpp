// IMPORT: the introductory screen, the missing-input prompt, then the steps
// from data.txt to the filled import tables, each ending with a full reset.
// The derived tables follow in the run driver.
#include "import/import.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/step_timer.h"
#include "import/documents.h"
#include "import/generate.h"
#include "import/normalise.h"
#include "import/normalise_ahead.h"
#include "import/tag_lines.h"
#include "import/text_fields.h"
#include "store/store.h"

namespace wosnet {
namespace {

constexpr std::string_view kProgress = "Processing. Please wait.";
constexpr std::string_view kConverting = "Tab-delimited export, converted to plain text: ";

// The introductory screen, one line output per line.
constexpr std::string_view kIntroduction[] = {
    "",
    "The data are from ISI's Web-of-Science in the format \"Plain text\".",
    "The program assumes a file with input and with the name \"data.txt\".",
    "",
    "Note that the default name for the saved file is \"savedrecs.txt\". ",
    "This is too long a filename for this program to handle. ",
    "Rename it into \"data.txt\", please.",
    "",
    "The output is the organization of this information in files which allow for ",
    "relational database management (e.g., MS Access) or separate analysis as ",
    "spreadsheets. These files are in the dBASE-format.",
    "",
    "The program uses a lot of diskspace which is given free thereafter.",
    "Without sufficient diskspace an error is generated and the routine stops.",
    "",
};

void ShowIntroduction(Store& store) {
  for (std::string_view line : kIntroduction) store.out().LineOut({line});
  store.out().LineOut({"Any key >"});
  int key = store.console().WaitKey();
  if (key >= 32 && key <= 255) {
    std::string echo(1, static_cast<char>(key));
    store.out().ContinuedOut({echo});
  }
}

// Asks until data.txt exists or the user answers "N"; false for "N".
bool AwaitInput(Store& store) {
  if (store.FileExists("data.txt")) return true;
  Console& console = store.console();
  std::vector<Console::Field> answer = {{11, 25, ' ', false}};
  console.Clear();
  for (;;) {
    console.WriteAt(10, 10, " There is no file data.txt");
    console.WriteAt(11, 10, " Retry? (Y/N) ");
    console.Form(answer);
    if (answer[0].value == 'n' || answer[0].value == 'N') return false;
    if (store.FileExists("data.txt")) return true;
    // Piped keys have run out: nobody can answer again, so take it as "N".
    if (console.InputEnded()) return false;
  }
}

// Thrown at an alert of the load when the normaliser ahead did not write
// data2.txt whole: the load is given up and the steps run again in turn.
struct NormaliserFailed {};

// NORMALISE, GENERATE and LOADTAGS, with data2.txt loaded while a thread of
// its own writes it. The screen shows nothing of it until data2.txt is
// whole: an alert of GENERATE or LOADTAGS waits for that, and the load's
// message shows before the load's first alert or after the load, as it
// would after the steps in turn. False, with the tables closed unasked, when
// data2.txt was not written whole: the steps then run in turn, and the
// normaliser's alerts show at their place.
bool LoadWhileNormalising(Store& store, const ImportInput& input, ImportCounts& counts,
                          DocumentCollector* documents, StepTimer& timer,
                          const std::function<void()>& tables_changing) {
  NormaliseAhead ahead(store.dir(), input, counts);
  if (!ahead.Started()) return false;
  timer.Lap("NORMALISE");
  struct GateScope {
    Store& store;
    ~GateScope() { store.SetAlertGate(nullptr); }
  } gate_scope{store};
  bool loading = false;
  bool message_shown = false;
  auto whole = [&] {
    if (!ahead.Finish()) return false;
    if (loading && !message_shown) ShowLoadMessage(store);
    message_shown = message_shown || loading;
    return true;
  };
  std::function<void()> gate = [&] {
    if (!whole()) throw NormaliserFailed{};
    if (!message_shown) store.SetAlertGate(gate);  // for the load's first alert
  };
  store.SetAlertGate(gate);
  try {
    if (tables_changing) tables_changing();
    Generate(store);
    timer.Lap("GENERATE");
    loading = true;
    LoadTagLines(store, documents, &ahead);
    timer.Lap("LOADTAGS");
  } catch (const NormaliserFailed&) {
    store.SetAlertGate(nullptr);
    (void)store.CloseAfterQuit();
    return false;
  }
  store.SetAlertGate(nullptr);
  if (!whole()) return false;
  counts = ahead.counts();
  return true;
}

}  // namespace

bool Import(Store& store, const ImportInput& input, ImportCounts* counts,
            const std::function<void()>& documents_done, ImportSteps steps,
            KeptTagLines* kept_lines, IndexNote* author_index,
            const std::function<void()>& tables_changing) {
  OperationScope scope(store, "IMPORT", __LINE__);
  store.FullReset();
  store.console().Clear();

  // The introductory screen and the missing-input prompt.
  if (input.introduction) ShowIntroduction(store);
  if (!input.named && !AwaitInput(store)) {
    store.FullReset();
    return false;
  }

  // Progress message; from here only positioned text reaches the screen.
  store.console().Clear();
  store.console().WriteAt(12, 1, kProgress);
  int row = 13;
  for (const ExportFile& file : input.files) {
    if (file.kind != ExportKind::kTabDelimited) continue;
    store.console().WriteAt(row++, 1, std::string(kConverting) + file.name);
  }
  store.out().SetConsoleEcho(false);

  StepTimer timer;
  ImportCounts unused;
  ImportCounts& counted = counts != nullptr ? *counts : unused;
  // The documents are found while data.dbf is loaded, not by a walk after.
  auto documents = std::make_unique<DocumentCollector>();
  if (steps != ImportSteps::kOverlapped ||
      !LoadWhileNormalising(store, input, counted, documents.get(), timer, tables_changing)) {
    NormaliseInput(store, input, counted);
    timer.Lap("NORMALISE");
    if (tables_changing) tables_changing();
    Generate(store);
    timer.Lap("GENERATE");
    documents = std::make_unique<DocumentCollector>();
    LoadTagLines(store, documents.get());
    timer.Lap("LOADTAGS");
  }
  DocumentPass(store, documents.get());
  documents.reset();
  timer.Lap("DOCUMENTS");
  if (documents_done) documents_done();
  TextPass(store, kept_lines, author_index);
  timer.Lap("TEXTPASS");
  return true;
}

}  // namespace wosnet
