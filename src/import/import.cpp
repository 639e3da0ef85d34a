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

}  // namespace

bool Import(Store& store, const ImportInput& input, ImportCounts* counts,
            const std::function<void()>& documents_done) {
  OperationScope scope(store, "IMPORT", __LINE__);
  store.FullReset();
  store.console().Clear();

  // The introductory screen and the missing-input prompt.
  ShowIntroduction(store);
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
  NormaliseInput(store, input, counts != nullptr ? *counts : unused);
  timer.Lap("NORMALISE");
  Generate(store);
  timer.Lap("GENERATE");
  // The documents are found while data.dbf is loaded, not by a walk after.
  auto documents = std::make_unique<DocumentCollector>();
  LoadTagLines(store, documents.get());
  timer.Lap("LOADTAGS");
  DocumentPass(store, documents.get());
  documents.reset();
  timer.Lap("DOCUMENTS");
  if (documents_done) documents_done();
  TextPass(store);
  timer.Lap("TEXTPASS");
  return true;
}

}  // namespace wosnet
