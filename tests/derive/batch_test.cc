// Tests of the batch lookup file: whole batch.txt contents for documents with
// and without authors, sources with "&", and an input with no documents.
#include "derive/batch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "import/generate.h"
#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;

struct Author {
  std::string nr;
  std::string au;
  int aunr;
};

class BatchFileTest : public ::testing::Test {
 protected:
  // MakeInput opens core and au with Use and never creates them, so Generate has to run here
  // first.
  BatchFileTest() : store_(console_, dir_.path()) {
    store_.out().SetConsoleEcho(false);
    Generate(store_);
  }

  // Rows are stored in the order given, and a column missing from a document's map keeps the blank
  // of its appended row. CloseAll at the end leaves BatchFile to open the tables itself.
  void MakeInput(const std::vector<std::map<std::string, std::string>>& documents,
                 const std::vector<Author>& authors) {
    store_.Select(1);
    store_.Use("core");
    for (const auto& document : documents) {
      store_.AppendBlank();
      for (const auto& [column, value] : document) store_.Write(column, value);
    }
    store_.Use("au");
    for (const Author& author : authors) {
      store_.AppendBlank();
      store_.Write("nr", author.nr);
      store_.Write("au", author.au);
      store_.WriteNumber("aunr", author.aunr);
    }
    store_.CloseAll();
  }

  // Declared before store_, as is console_, because the constructor builds store_ from both;
  // members are initialised in this order and destroyed in reverse.
  TempDir dir_;
  ScriptedConsole console_;
  Store store_;
};

TEST_F(BatchFileTest, WritesOneLookupLinePerDocument) {
  // The author rows are deliberately out of document order, and n1 has two of them, of which the
  // one with aunr 1 must be taken. A source with "&" gives way to j9, as for n2, or leaves the
  // field empty when there is no j9, as for n3.
  MakeInput({{{"nr", "n1"}, {"so", "SCIENTOMETRICS"}, {"py", "1998"}, {"vl", "43"}, {"bp", "5"}},
             {{"nr", "n2"},
              {"so", "JOURNAL OF PHYSICS & CHEMISTRY"},
              {"j9", "J PHYS CHEM"},
              {"py", "2001"},
              {"vl", "7"},
              {"bp", "101"}},
             {{"nr", "n3"}, {"so", "ARTS & HUMANITIES"}, {"py", "2010"}},
             {{"nr", "n10"}, {"so", "Journal Of Documentation"}, {"bp", "e12"}}},
            {{"n10", "O'Neil, Mary Ann,", 1},
             {"n1", "Miller, A", 1},
             {"n3", "Van der Berg, K", 1},
             {"n1", "Smith, B", 2}});
  BatchFile(store_);
  // The line break comes before each line, so none stands between the last "|" and the end byte.
  // Missing values keep their separators: n2 has no author and shows "||" before its number.
  EXPECT_EQ(ReadFile(dir_ / "batch.txt"),
            "\r\nscientometrics|1998|43|5|miller a|n1|"
            "\r\nj phys chem|2001|7|101||n2|"
            "\r\n|2010|||van der berg k|n3|"
            "\r\njournal of documentation|||e12|o'neil mary ann|n10|"
            "\x1A");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "nr.ntx"));
}

TEST_F(BatchFileTest, NoDocumentsGiveOnlyTheEndOfFileByte) {
  // An author row without a document must not produce a line.
  MakeInput({}, {{"n1", "Miller, A", 1}});
  BatchFile(store_);
  EXPECT_EQ(ReadFile(dir_ / "batch.txt"), "\x1A");
}

}  // namespace
}  // namespace wosnet
