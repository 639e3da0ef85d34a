// The network built from tables of an earlier run that another program has
// changed: each damaged cs.dbf or au.dbf is refused when it is opened, with
// the table and what is wrong in the alert, and Quit ends the run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "network/network.h"
#include "store/alert.h"
#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;
using testing::WriteFile;

// cs.dbf: header length 162 (four descriptors at 32, 64, 96, 128; 0x0D at
// 160), record length 349 (nr 8, csnr 6, cs 254, country 80), two records.
// au.dbf: three descriptors, 0x0D at 128, record length 93.
void MakeTables(Store& store) {
  store.Select(1);
  store.CreateTable("cs",
                    {{"nr", 'C', 8}, {"csnr", 'N', 6}, {"cs", 'C', 254}, {"country", 'C', 80}});
  for (const char* country : {"Italy", "Peru"}) {
    store.AppendBlank();
    store.Write("nr", "n1");
    store.WriteNumber("csnr", 1);
    store.Write("cs", std::string("Inst, City, ") + country);
    store.Write("country", country);
  }
  store.CreateTable("au", {{"nr", 'C', 8}, {"au", 'C', 80}, {"aunr", 'N', 4}});
  for (const char* author : {"Rossi, M", "Quispe, A"}) {
    store.AppendBlank();
    store.Write("nr", "n1");
    store.Write("au", author);
    store.WriteNumber("aunr", 1);
  }
  store.CloseAll();
}

struct Case {
  const char* what;
  const char* table;
  char level;
  std::function<void(std::string&)> damage;
  const char* message;
};

void Put16(std::string& bytes, size_t at, int value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

const Case kCases[] = {
    {"renamed column", "cs", 'C', [](std::string& b) { b.replace(64, 4, "CSNO"); },
     "Error DBFNTX/1001  Open error: cs.dbf (column CSNR missing)"},
    {"renamed unit column", "cs", 'I', [](std::string& b) { b.replace(128, 7, "COUNTRX"); },
     "Error DBFNTX/1001  Open error: cs.dbf (column COUNTRY missing)"},
    {"author column renamed", "au", 'A', [](std::string& b) { b[64] = 'X'; },
     "Error DBFNTX/1001  Open error: au.dbf (column AU missing)"},
    {"number column saved as text", "cs", 'C', [](std::string& b) { b[64 + 11] = 'C'; },
     "Error DBFNTX/1001  Open error: cs.dbf (column CSNR is C, not N)"},
    {"header length one more", "cs", 'C', [](std::string& b) { Put16(b, 8, 163); },
     "Error DBFNTX/1001  Open error: cs.dbf (header length 163, descriptors end at 161)"},
    {"header length one less", "cs", 'C', [](std::string& b) { Put16(b, 8, 160); },
     "Error DBFNTX/1001  Open error: cs.dbf (header length 160, descriptors end at 161)"},
    {"no end of the descriptors", "cs", 'C', [](std::string& b) { b[160] = 'X'; },
     "Error DBFNTX/1001  Open error: cs.dbf (no end of the column descriptors)"},
    {"record length one more", "cs", 'C', [](std::string& b) { Put16(b, 10, 350); },
     "Error DBFNTX/1001  Open error: cs.dbf (record length 350, columns 349)"},
    {"column wider than the record", "cs", 'C', [](std::string& b) { b[16 + 96] = 'x'; },
     "Error DBFNTX/1001  Open error: cs.dbf (record length 349, columns 215)"},
    {"column of width 0", "cs", 'C', [](std::string& b) { b[16 + 64] = 0; },
     "Error DBFNTX/1001  Open error: cs.dbf (column CSNR has width 0)"},
    {"record count too high", "cs", 'C', [](std::string& b) { b[4] = 3; },
     "Error DBFNTX/1001  Open error: cs.dbf (record count 3, file of 861 bytes)"},
    {"last record cut short", "cs", 'C', [](std::string& b) { b.resize(b.size() - 10); },
     "Error DBFNTX/1001  Open error: cs.dbf (record count 2, file of 851 bytes)"},
    {"file too short", "cs", 'C', [](std::string& b) { b.resize(20); },
     "Error DBFNTX/1001  Open error: cs.dbf (not a table: file too short)"},
};

TEST(DamagedTablesTest, EachDamageIsNamedAndQuitEndsTheRun) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ScriptedConsole console;
    Store store(console, dir.path());
    MakeTables(store);
    const std::string file = dir / (std::string(c.table) + ".dbf");
    std::string bytes = ReadFile(file);
    c.damage(bytes);
    WriteFile(file, bytes);
    console.alert_answers = {"Quit"};
    try {
      BuildNetwork(store, c.level, "3");
      ADD_FAILURE() << "the run went on";
    } catch (const QuitRun& quit) {
      EXPECT_EQ(quit.failure().Message(), c.message);
    }
    ASSERT_EQ(console.alerts.size(), 1u);
    EXPECT_EQ(console.alerts[0], std::vector<std::string>{c.message});
    store.FullReset();
  }
}

// Tables saved back by other programs may leave a larger zero area after the
// descriptors or no end-of-file byte: they are read as they are.
TEST(DamagedTablesTest, SoundVariantsOfTheLayoutAreRead) {
  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  MakeTables(store);
  std::string bytes = ReadFile(dir / "cs.dbf");
  bytes.pop_back();                           // no 0x1A
  bytes.insert(162, std::string(263, '\0'));  // a zero area before the records
  Put16(bytes, 8, 162 + 263);
  WriteFile(dir / "cs.dbf", bytes);
  BuildNetwork(store, 'C', "3");
  store.FullReset();
  EXPECT_TRUE(console.alerts.empty());
  EXPECT_EQ(ReadFile(dir / "mtrx.net"),
            "*Vertices   2\r\n1 \"Italy\"\r\n2 \"Peru\"\r\n*Edges\r\n1   2   1\r\n");
}

}  // namespace
}  // namespace wosnet
