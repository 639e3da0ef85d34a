// Tests of the abstract file: the capture temp.txt and abstract.txt for
// documents with and without abstracts, the 512-byte block copy at its edges,
// and the removal of the program's index files.
#include "derive/abstracts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "import/generate.h"
#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;
using testing::WriteFile;

// Appends one document per (nr, abstract) pair to core.dbf, in order.
void AppendDocuments(Store& store,
                     const std::vector<std::pair<std::string, std::string>>& documents) {
  store.Select(1);
  store.Use("core");
  for (const auto& [nr, abstract] : documents) {
    store.AppendBlank();
    store.Write("nr", nr);
    store.Write("ab", abstract);
  }
  store.CloseAll();
}

class AbstractFileTest : public ::testing::Test {
 protected:
  AbstractFileTest() : store_(console_, dir_.path()) {
    store_.out().SetConsoleEcho(false);
    Generate(store_);
  }

  void AddDocuments(const std::vector<std::pair<std::string, std::string>>& documents) {
    AppendDocuments(store_, documents);
  }

  TempDir dir_;
  ScriptedConsole console_;
  Store store_;
};

TEST_F(AbstractFileTest, WritesOneLinePerDocumentWithAnAbstract) {
  AddDocuments({{"n1", "First abstract."},
                {"n2", ""},
                {"n3", "Third abstract, with spaces at its end.   "},
                {"n4", " begins with a space"},
                {"n1234567", "Eight-character number."}});
  AbstractFile(store_);

  const std::string lines =
      "n1      | First abstract.\r\n"
      "n3      | Third abstract, with spaces at its end.\r\n"
      "n1234567| Eight-character number.";
  EXPECT_EQ(ReadFile(dir_ / "temp.txt"), "\r\n" + lines);
  EXPECT_EQ(ReadFile(dir_ / "abstract.txt"), lines);
  EXPECT_TRUE(console_.transcript.empty());
}

TEST_F(AbstractFileTest, NoAbstractsGiveEmptyFiles) {
  WriteFile(dir_ / "abstract.txt", "old content");
  AddDocuments({{"n1", ""}, {"n2", "  "}});
  AbstractFile(store_);
  EXPECT_EQ(ReadFile(dir_ / "temp.txt"), "");
  EXPECT_EQ(ReadFile(dir_ / "abstract.txt"), "");
}

TEST_F(AbstractFileTest, CopiesWholeBlocksAndSpacesAtBlockBoundaries) {
  // "n1      | " is 10 bytes after the opening CR LF.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> documents;
  };
  const std::string at_boundary = std::string(499, 'a') + " " + std::string(40, 'b');
  std::vector<std::pair<std::string, std::string>> many;  // about 4.6 MB
  for (int i = 1; i <= 9000; ++i) many.emplace_back("n" + std::to_string(i), std::string(500, 'z'));
  const std::vector<Case> cases = {
      {"exactly one block", {{"n1", std::string(500, 'x')}}},
      {"exactly two blocks", {{"n1", std::string(500, 'x')}, {"n2", std::string(500, 'y')}}},
      {"space as the last byte of a block", {{"n1", at_boundary}}},
      {"space as the first byte of a block", {{"n1", "c" + at_boundary}}},
      {"more blocks than one read takes", many},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ScriptedConsole console;
    Store store(console, dir.path());
    store.out().SetConsoleEcho(false);
    Generate(store);
    store.Select(1);
    store.Use("core");
    std::string lines;
    for (const auto& [nr, abstract] : c.documents) {
      store.AppendBlank();
      store.Write("nr", nr);
      store.Write("ab", abstract);
      lines += "\r\n" + (nr + std::string(8 - nr.size(), ' ')) + "| " + abstract;
    }
    store.CloseAll();
    AbstractFile(store);
    EXPECT_EQ(ReadFile(dir / "temp.txt"), lines);
    EXPECT_EQ(ReadFile(dir / "abstract.txt"), lines.substr(2));
  }
}

// abstract.txt that cannot be made (here a folder has its name) is reported,
// and Default goes on.
TEST_F(AbstractFileTest, AbstractFileThatCannotBeCreatedIsReported) {
  AddDocuments({{"n1", "An abstract."}});
  std::filesystem::create_directory(dir_.path() / "abstract.txt");
  console_.alert_answers = {"Default"};
  AbstractFile(store_);
  ASSERT_EQ(console_.alerts.size(), 1u);
  EXPECT_EQ(console_.alerts[0][0], "Error BASE/1004  Create error: abstract.txt");
  EXPECT_EQ(ReadFile(dir_ / "temp.txt"), "\r\nn1      | An abstract.");
}

TEST_F(AbstractFileTest, DeletesTheProgramsIndexFilesOnly) {
  const std::vector<std::string> indexes = {"au.ntx",    "au8.ntx",     "au9.ntx",      "nr.ntx",
                                            "sc.ntx",    "country.ntx", "ucountry.ntx", "words.ntx",
                                            "varnr.ntx", "both.ntx"};
  for (const std::string& name : indexes) WriteFile(dir_ / name, "x");
  WriteFile(dir_ / "other.ntx", "x");
  WriteFile(dir_ / "AU.NTX.bak", "x");
  AddDocuments({{"n1", "Text."}});
  AbstractFile(store_);
  for (const std::string& name : indexes)
    EXPECT_FALSE(std::filesystem::exists(dir_ / name)) << name;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "other.ntx"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "AU.NTX.bak"));
}

// A folder with the import tables, core.dbf holding these documents.
void MakeDocuments(const std::filesystem::path& dir,
                   const std::vector<std::pair<std::string, std::string>>& documents) {
  ScriptedConsole console;
  Store store(console, dir);
  store.out().SetConsoleEcho(false);
  Generate(store);
  AppendDocuments(store, documents);
}

// What the step leaves, run with or without the file written ahead: the
// two files, the alerts and every scratch file left over.
struct StepOutcome {
  std::string capture, abstracts;
  std::vector<std::vector<std::string>> alerts;
  std::vector<std::string> scratch;
  bool operator==(const StepOutcome&) const = default;
};

StepOutcome RunStep(const std::vector<std::pair<std::string, std::string>>& documents, bool ahead,
                    bool abstract_txt_is_a_folder = false) {
  TempDir dir;
  MakeDocuments(dir.path(), documents);
  if (abstract_txt_is_a_folder) std::filesystem::create_directory(dir.path() / "abstract.txt");
  ScriptedConsole console;
  console.alert_answers = {"Default"};
  {
    Store store(console, dir.path());
    store.out().SetConsoleEcho(false);
    std::optional<AbstractsAhead> written_ahead;
    if (ahead) written_ahead.emplace(dir.path(), nullptr);
    AbstractFile(store, written_ahead ? &*written_ahead : nullptr);
  }
  StepOutcome outcome{ReadFile(dir / "temp.txt"),
                      abstract_txt_is_a_folder ? "" : ReadFile(dir / "abstract.txt"),
                      console.alerts,
                      {}};
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().extension() == ".ahead") outcome.scratch.push_back(entry.path().string());
  }
  return outcome;
}

// The files written ahead on a thread of their own are those the step
// writes at its place, and take their names there; a file that cannot be
// made ahead is made at the step's place, with its alert.
TEST(AbstractsAheadTest, FilesWrittenAheadAreThoseOfTheStep) {
  std::vector<std::pair<std::string, std::string>> many;  // more than one read of the copy
  for (int i = 1; i <= 9000; ++i) many.emplace_back("n" + std::to_string(i), std::string(500, 'z'));
  const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
      {{"n1", "First abstract."}, {"n2", ""}, {"n3", "Third, with spaces.   "}},
      {{"n1", ""}, {"n2", "  "}},
      {},
      many,
  };
  for (const auto& documents : cases) {
    const StepOutcome in_place = RunStep(documents, false);
    EXPECT_TRUE(RunStep(documents, true) == in_place) << documents.size();
  }
  const StepOutcome in_place = RunStep(cases[0], false, true);
  ASSERT_EQ(in_place.alerts.size(), 1u);
  EXPECT_TRUE(RunStep(cases[0], true, true) == in_place);
}

// A run that leaves before the step keeps the files it had and no scratch
// file.
TEST(AbstractsAheadTest, FilesNotTakenAreRemoved) {
  TempDir dir;
  MakeDocuments(dir.path(), {{"n1", "An abstract."}});
  WriteFile(dir / "abstract.txt", "old");
  { AbstractsAhead ahead(dir.path(), nullptr); }
  EXPECT_EQ(ReadFile(dir / "abstract.txt"), "old");
  EXPECT_FALSE(std::filesystem::exists(dir / "temp.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "temp.txt.ahead"));
  EXPECT_FALSE(std::filesystem::exists(dir / "abstract.txt.ahead"));
}

}  // namespace
}  // namespace wosnet
