// Tests of the address pass and of CSAU: whole records of cs.dbf and
// csau.dbf built from hand-made tag lines, and a run on a real export.
#include "derive/addresses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/value.h"
#include "derive/author_links.h"
#include "import/documents.h"
#include "import/generate.h"
#include "import/normalise.h"
#include "import/tag_lines.h"
#include "import/text_fields.h"
#include "store/kept_lines.h"
#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadFile;
using testing::ScriptedConsole;
using testing::SourcePath;
using testing::TempDir;
using testing::WriteFile;

// A character value as stored: filled with spaces to the width.
std::string C(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}
// A whole number as stored in a numeric column of the width.
std::string N(int64_t value, size_t width) {
  std::string digits = std::to_string(value);
  return std::string(width - digits.size(), ' ') + digits;
}

std::string CsRecord(std::string_view nr, int64_t csnr, std::string_view cs,
                     std::string_view country) {
  return " " + C(nr, 8) + N(csnr, 6) + C(cs, 254) + C(country, 80);
}
std::string CsauRecord(std::string_view nr, int64_t afnr, int64_t csnr) {
  return " " + C(nr, 8) + N(afnr, 6) + N(csnr, 6);
}

// The records of a DBF file, deletion mark first; checks that the header's
// record count and the file length agree with them.
std::vector<std::string> Records(const std::string& path) {
  const std::string bytes = ReadFile(path);
  uint32_t count = 0;
  uint16_t header = 0;
  uint16_t length = 0;
  std::memcpy(&count, bytes.data() + 4, 4);
  std::memcpy(&header, bytes.data() + 8, 2);
  std::memcpy(&length, bytes.data() + 10, 2);
  EXPECT_EQ(bytes.size(), header + size_t{count} * length + 1) << path;
  EXPECT_EQ(bytes.back(), '\x1a') << path;
  std::vector<std::string> records;
  for (uint32_t i = 0; i < count; ++i) records.push_back(bytes.substr(header + i * length, length));
  return records;
}

struct Name {
  std::string nr;
  std::string name;
  int position;
};

// The tables the address pass reads, made by hand with the import's columns.
class AddressPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.CreateTable("data", {{"data", 'C', 210}, {"fieldn", 'C', 3}});
    store_.CreateTable("core", {{"nr", 'C', 8}, {"ti", 'C', 254}});
    const std::vector<ColumnSpec> names = {{"nr", 'C', 8}, {"au", 'C', 80}, {"aunr", 'N', 4}};
    store_.CreateTable("au", names);
    store_.CreateTable("af", names);
    store_.CreateTable("cs",
                       {{"nr", 'C', 8}, {"csnr", 'N', 6}, {"cs", 'C', 254}, {"country", 'C', 80}});
    store_.CreateTable("csau", {{"nr", 'C', 8}, {"afnr", 'N', 6}, {"csnr", 'N', 6}});
    store_.CloseAll();
  }

  // Tag lines as in data2.txt: the first three bytes are the tag. Every
  // "PT " line adds a document row, numbered "n1", "n2", ... unless the
  // numbers are given.
  void Lines(const std::vector<std::string>& lines, const std::vector<std::string>& numbers = {}) {
    store_.Use("data");
    int documents = 0;
    for (const std::string& line : lines) {
      store_.AppendBlank();
      store_.Write("fieldn", Substring(line, 1, 3));
      store_.Write("data", Substring(line, 4));
      if (line.starts_with("PT ")) ++documents;
    }
    store_.Use("core");
    for (int i = 1; i <= documents; ++i) {
      store_.AppendBlank();
      store_.Write("nr", numbers.empty() ? "n" + std::to_string(i) : numbers[i - 1]);
    }
    store_.CloseAll();
  }

  void Names(std::string_view table, const std::vector<Name>& names) {
    store_.Use(table);
    for (const Name& name : names) {
      store_.AppendBlank();
      store_.Write("nr", name.nr);
      store_.Write("au", name.name);
      store_.WriteNumber("aunr", name.position);
    }
    store_.CloseAll();
  }

  std::vector<std::string> Cs() { return Records(dir_ / "cs.dbf"); }
  std::vector<std::string> Links() { return Records(dir_ / "csau.dbf"); }

  TempDir dir_;
  ScriptedConsole console_;
  Store store_{console_, dir_.path()};
};

TEST_F(AddressPassTest, WorkedExampleKeepsOrdinaryRowsAndDropsRepeatedReprint) {
  Lines({"PT J", "AU Miller, A",
         "C1 [Miller, Anna] Univ Utrecht, Dept Chem, NL-3584 CH Utrecht, Netherlands.",
         "   [Jones, Peter B.] Univ Maryland, Dept Phys, College Pk, MD 20742 USA.",
         "RP Miller, A (reprint author), Univ Utrecht, Dept Chem, Padualaan 8, NL-3584 CH "
         "Utrecht, Netherlands.",
         "ER"});
  Names("af", {{"n1", "Miller, Anna", 1}, {"n1", "Jones, Peter B.", 2}});
  AddressPass(store_);

  EXPECT_EQ(Cs(),
            (std::vector<std::string>{
                CsRecord("n1", 1, "Univ Utrecht, Dept Chem, NL-3584 CH Utrecht, Netherlands",
                         "Netherlands"),
                CsRecord("n1", 2, "Univ Maryland, Dept Phys, College Pk, MD 20742 USA", "USA"),
            }));
  EXPECT_EQ(Links(), (std::vector<std::string>{CsauRecord("n1", 1, 1), CsauRecord("n1", 2, 2)}));
  for (const char* index : {"au8.ntx", "au9.ntx", "nr.ntx"}) {
    EXPECT_TRUE(store_.FileExists(index)) << index;
  }
  EXPECT_FALSE(store_.InUse());
}

TEST_F(AddressPassTest, ReprintRowsFollowTheirRules) {
  Lines({"PT J", "RP Smith, J (reprint author), Kuwait Univ, Dept Phys, Kuwait, Kuwait", "PT J",
         "RP Smith, J (reprint author), Kuwait Univ, Dept Phys, Kuwait, Kuwait.", "PT J",
         "RP Smith, J (reprint author), Univ Luxembourg, L-1511 Luxembourg, Luxembourg", "PT J",
         "RP Smith, J, Harvard Univ, Dept Phys, Cambridge, MA 02138 USA.", "PT J",
         "RP Smith, J (reprint author), Nowhere",
         // Continuation lines join with a space, a broken piece without one.
         "PT J", "RP Smith, J (reprint author), Univ Gent, Dept Bio,", "   Gent, Belgium.", "PT J",
         "RP Smith, J (reprint author), Univ Ge|||", "   nt, Gent, Belgium.",
         // A different country keeps the reprint row; so does an ordinary
         // address without a comma.
         "PT J", "C1 Univ Gent, Dept Bio, Gent, Belgium.",
         "RP Smith, J (reprint author), Univ Gent, Dept Bio, Gent, Netherlands.", "PT J",
         "C1 Nowhere Institute", "RP Smith, J (reprint author), Lab, Nowhere Institute"});
  AddressPass(store_);

  EXPECT_EQ(
      Cs(),
      (std::vector<std::string>{
          CsRecord("n1", 999, "Kuwait Univ, Dept Phys, Kuwait", "Kuwait"),
          CsRecord("n2", 999, "Kuwait Univ, Dept Phys, Kuwait, Kuwait", "Kuwait"),
          CsRecord("n3", 999, "Univ Luxembourg, L-1511 Luxembourg, Luxembourg", "Luxembourg"),
          CsRecord("n4", 999, "Smith, J, Harvard Univ, Dept Phys, Cambridge, MA 02138 USA", "USA"),
          CsRecord("n6", 999, "Univ Gent, Dept Bio, Gent, Belgium", "Belgium"),
          CsRecord("n7", 999, "Univ Gent, Gent, Belgium", "Belgium"),
          CsRecord("n8", 1, "Univ Gent, Dept Bio, Gent, Belgium", "Belgium"),
          CsRecord("n8", 999, "Univ Gent, Dept Bio, Gent, Netherlands", "Netherlands"),
          CsRecord("n9", 1, "Nowhere Institute", "Nowhere Institute"),
          CsRecord("n9", 999, "Lab, Nowhere Institute", "Nowhere Institute"),
      }));
}

// The reprint check goes by the index nr: rows of documents with the same
// number count as one document's, wherever they stand. Documents numbered in
// increasing order, in any other order, and with a number that comes again;
// cs.dbf keeps the index nr over the rows left.
TEST_F(AddressPassTest, ReprintCheckGoesByTheDocumentNumber) {
  const std::vector<std::string> lines = {
      "PT J",
      "C1 Univ Gent, Dept Bio, Gent, Belgium.",
      "PT J",
      "C1 Univ Gent, Dept Bio, Gent, Belgium.",
      "RP Smith, J (reprint author), Univ Gent, Dept Bio, Gent, Belgium.",
      "PT J",
      "RP Smith, J (reprint author), Univ Gent, Dept Chem, Gent, Belgium.",
      "PT J",
      "C1 ",
      "RP Smith, J (reprint author), Lab, Nowhere Institute"};
  struct Case {
    std::vector<std::string> numbers;
    bool third_reprint_kept;
  };
  for (const Case& c : {Case{{"1", "2", "3", "4"}, true}, Case{{"4", "3", "2", "1"}, true},
                        Case{{"7", "8", "7", "9"}, false}}) {
    SCOPED_TRACE(c.numbers[0] + c.numbers[1] + c.numbers[2] + c.numbers[3]);
    SetUp();
    Lines(lines, c.numbers);
    AddressPass(store_);
    std::vector<std::string> expected = {
        CsRecord(c.numbers[0], 1, "Univ Gent, Dept Bio, Gent, Belgium", "Belgium"),
        CsRecord(c.numbers[1], 1, "Univ Gent, Dept Bio, Gent, Belgium", "Belgium")};
    if (c.third_reprint_kept) {
      expected.push_back(
          CsRecord(c.numbers[2], 999, "Univ Gent, Dept Chem, Gent, Belgium", "Belgium"));
    }
    expected.push_back(CsRecord(c.numbers[3], 999, "Lab, Nowhere Institute", "Nowhere Institute"));
    EXPECT_EQ(Cs(), expected);
    store_.Use("cs");
    store_.BuildIndex("fresh", "nr");
    store_.CloseAll();
    EXPECT_EQ(ReadFile(dir_ / "nr.ntx"), ReadFile(dir_ / "fresh.ntx"));
  }
}

TEST_F(AddressPassTest, CountriesAndPositions) {
  Lines({"PT J", "TI A title", "C1 Chinese Acad Sci, Beijing 100864, PEOPLES R CHINA",
         "   Univ Maryland, College Pk, MD 20742 USA.", "   Stanford Univ, Stanford, CA 94305",
         "   Univ Oxford, Oxford, UK", "   Nowhere Institute", "   Univ X, Netherlands..",
         "   Univ Y, Dept Z, New York, NY USA", "PT J", "AB No addresses here.", "PT J",
         "C1 Univ Z, Paris, France."});
  AddressPass(store_);

  EXPECT_EQ(
      Cs(),
      (std::vector<std::string>{
          CsRecord("n1", 1, "Chinese Acad Sci, Beijing 100864, PEOPLES R CHINA", "PEOPLES R CHINA"),
          CsRecord("n1", 2, "Univ Maryland, College Pk, MD 20742 USA", "USA"),
          CsRecord("n1", 3, "Stanford Univ, Stanford, CA 94305", "USA"),
          CsRecord("n1", 4, "Univ Oxford, Oxford, UK", "UK"),
          CsRecord("n1", 5, "Nowhere Institute", "Nowhere Institute"),
          CsRecord("n1", 6, "Univ X, Netherlands.", "Netherlands."),
          CsRecord("n1", 7, "Univ Y, Dept Z, New York, NY USA", "USA"),
          CsRecord("n3", 1, "Univ Z, Paris, France", "France"),
      }));
}

// Lines broken by the normaliser end with "|||" and go on in a continuation line.
TEST_F(AddressPassTest, BrokenLinesAreJoined) {
  Lines({"PT J",
         // An author list broken into three pieces is joined whole.
         "C1 [Miller, Anna; Jones, Pe|||", "   ter B.] Univ Utrecht, Dept Chem, NL-35|||",
         "   84 CH Utrecht, Netherlands.",
         // Without an author list only one following piece is joined; the
         // third piece is an address of its own.
         "   Univ Maryland, Dept Ph|||", "   ys, College Pk, MD 20742 U|||", "   SA.",
         // A last piece that holds "[" is passed over.
         "   [Brown, Carl] Univ Leiden, |||", "   [x] Leiden, Netherlands.",
         "   Univ Gent, Gent, Belgium."});
  Names("af", {{"n1", "Miller, Anna", 1}, {"n1", "Jones, Peter B.", 2}, {"n1", "Brown, Carl", 3}});
  AddressPass(store_);

  EXPECT_EQ(Cs(), (std::vector<std::string>{
                      CsRecord("n1", 1, "Univ Utrecht, Dept Chem, NL-3584 CH Utrecht, Netherlands",
                               "Netherlands"),
                      CsRecord("n1", 2, "Univ Maryland, Dept Phys, College Pk, MD 20742 U", "USA"),
                      CsRecord("n1", 3, "SA", "SA"),
                      CsRecord("n1", 4, "Univ Leiden,", ""),
                      CsRecord("n1", 5, "Univ Gent, Gent, Belgium", "Belgium"),
                  }));
  EXPECT_EQ(Links(), (std::vector<std::string>{CsauRecord("n1", 1, 1), CsauRecord("n1", 2, 1),
                                               CsauRecord("n1", 3, 4)}));
}

// A "|||" that stands in the text itself is no break: the tagged line after it
// is not swallowed and keeps its own meaning, so the next document keeps its
// number.
TEST_F(AddressPassTest, MarkerInTextLeavesTheNextTaggedLine) {
  Lines({"PT J", "C1 Univ A ||| Lab B, Paris, France", "PT J",
         "C1 [Miller, Anna] Univ C ||| Lab D, Rome, Italy", "PT J", "C1 Univ E, Oslo, Norway|||",
         "RP Smith, J (reprint author), Univ F, Bergen, Norway", "PT J", "C1 Univ G, Lima, Peru"});
  Names("af", {{"n2", "Miller, Anna", 1}});
  AddressPass(store_);

  EXPECT_EQ(Cs(), (std::vector<std::string>{
                      CsRecord("n1", 1, "Univ A  Lab B, Paris, France", "France"),
                      CsRecord("n2", 1, "Univ C  Lab D, Rome, Italy", "Italy"),
                      CsRecord("n3", 1, "Univ E, Oslo, Norway", "Norway"),
                      CsRecord("n3", 999, "Univ F, Bergen, Norway", "Norway"),
                      CsRecord("n4", 1, "Univ G, Lima, Peru", "Peru"),
                  }));
  EXPECT_EQ(Links(), (std::vector<std::string>{CsauRecord("n2", 1, 1)}));
}

TEST_F(AddressPassTest, AuthorListEdges) {
  Lines({"PT J",
         "C1 [Smith, John] ",                       // only an author list: row removed
         "   [Smith, John Univ Q, Quito, Ecuador",  // "[" without "]"
         "   []  Univ R, Rabat, Morocco", "PT J", "C1 [Smith, John] Univ S, Sofia, Bulgaria"});
  Names("af", {{"n1", "Smith, John", 1}, {"n2", "Smith, John", 2}});
  AddressPass(store_);

  EXPECT_EQ(Cs(), (std::vector<std::string>{
                      CsRecord("n1", 2, "[Smith, John Univ Q, Quito, Ecuador", "Ecuador"),
                      CsRecord("n1", 3, "Univ R, Rabat, Morocco", "Morocco"),
                      CsRecord("n2", 1, "Univ S, Sofia, Bulgaria", "Bulgaria"),
                  }));
  // The link of the removed first address stays.
  EXPECT_EQ(Links(), (std::vector<std::string>{CsauRecord("n1", 1, 1), CsauRecord("n2", 2, 1)}));
}

TEST_F(AddressPassTest, NoDocumentNoRows) {
  Lines({"FN Clarivate Analytics Web of Science", "C1 Univ A, Paris, France"});
  AddressPass(store_);
  EXPECT_TRUE(Cs().empty());
}

// CSAU on its own and through the linker of the address pass, over the
// tables the address pass keeps open: the same rows either way, also when
// af.dbf is not in document order and the linker falls back to CSAU.
enum class LinkMode { kCsau, kLinker, kLinkerUnordered };

class CsauTest : public AddressPassTest, public ::testing::WithParamInterface<LinkMode> {
 protected:
  // The tables CSAU works on, open in their areas as the address pass keeps
  // them, with work area 1 current.
  void OpenLinkTables() {
    store_.Select(2);
    store_.Use("core");
    store_.Select(kLinkArea);
    store_.Use("csau");
    store_.Select(kFullNameArea);
    store_.Use("af");
    store_.BuildIndex("au8", "au");
    store_.Select(kAuthorArea);
    store_.Use("au");
    store_.BuildIndex("au9", "upper(au)");
    store_.Select(1);
  }

  // Links one author list of document n1 at the address position, through
  // CSAU or through a linker that starts at n1.
  void LinkOne(std::string_view list, int position) {
    if (GetParam() == LinkMode::kCsau) {
      Csau(store_, list, "n1      ", position);
    } else {
      AuthorLinker linker(store_, 2);
      linker.StartDocument("n1      ");
      linker.Link(list, "n1      ", position);
    }
  }
};

TEST_P(CsauTest, LinksNamesOfTheSameDocument) {
  Lines({"PT J", "PT J", "PT J", "PT J"});
  std::vector<Name> full_names = {{"n1", "Miller, Anna", 1}, {"n1", "Jones, Peter B.", 2},
                                  {"n1", "Wang, Lin", 3},    {"n2", "Green, Tom", 1},
                                  {"n3", "Miller, Anna", 1}, {"n3", "Kim, A", 2},
                                  {"n3", "Kim, A", 3}};
  if (GetParam() == LinkMode::kLinkerUnordered) {
    std::rotate(full_names.begin(), full_names.begin() + 4, full_names.end());
  }
  Names("af", full_names);
  Names("au", {{"n1", "MILLER, AN", 4},
               {"n1", "JONES, PE", 5},
               {"n1", "BRO", 6},
               {"n1", "SMITH, JA", 7},
               {"n1", "Smith, JA", 8},
               {"n1", "WANG, LI", 9},
               {"n2", "GREEN, TO", 2},
               {"n4", "SMITH, J", 1}});
  OpenLinkTables();

  const struct {
    std::string list;
    std::string nr;
    int position;
  } calls[] = {
      {"[Miller, Anna; Jones, Peter B.", "n1      ", 1},  // two rows from af
      {"[Miller, Ann", "n1      ", 4},      // a prefix finds 'Miller, Anna' in af: no row
      {"[Wang, Li", "n1      ", 5},         // found as prefix of 'Wang, Lin': no fallback
      {"[Green, Tom", "n1      ", 6},       // af entry of another document only: no row
      {"[Miller, Annabel", "n1      ", 7},  // fallback 'MILLER, AN'
      {"[Jones, Penelope", "n1      ", 8},  // fallback 'JONES, PE'
      {"[Brown", "n1      ", 9},            // fallback 'BRO'
      {"[SMITH, JA", "n1      ", 10},       // upper-case short name only; 'Smith, JA' fails
      {"[", "n1      ", 12},                // an empty name links nothing
      {"[Miller, Anna", "n3      ", 2},     // the same name in another document
      {"[Kim, A;  Kim, A", "n3      ", 3},  // leading spaces; duplicates
      {"[Smith, J", "n4      ", 11},        // fallback 'SMITH, J'
  };
  if (GetParam() == LinkMode::kCsau) {
    for (const auto& call : calls) Csau(store_, call.list, call.nr, call.position);
  } else {
    AuthorLinker linker(store_, 2);
    EXPECT_EQ(store_.selected(), 1);
    for (const char* document : {"n1      ", "n2      ", "n3      ", "n4      "}) {
      linker.StartDocument(document);
      for (const auto& call : calls) {
        if (call.nr == document) linker.Link(call.list, call.nr, call.position);
      }
    }
  }
  EXPECT_EQ(store_.selected(), 1);
  store_.CloseAll();

  EXPECT_EQ(Links(), (std::vector<std::string>{
                         CsauRecord("n1", 1, 1), CsauRecord("n1", 2, 1), CsauRecord("n1", 4, 7),
                         CsauRecord("n1", 5, 8), CsauRecord("n1", 6, 9), CsauRecord("n1", 7, 10),
                         CsauRecord("n3", 1, 2), CsauRecord("n3", 2, 3), CsauRecord("n3", 3, 3),
                         CsauRecord("n3", 2, 3), CsauRecord("n3", 3, 3), CsauRecord("n4", 1, 11)}));
}

// A document with more authors than the linker scans one by one: names
// repeated out of name order still link in record order.
TEST_P(CsauTest, ManyAuthorsOfOneDocument) {
  Lines({"PT J"});
  std::vector<Name> full_names;
  for (int i = 1; i <= 40; ++i) {
    const std::string name = i == 7 || i == 33 ? "Kim, A" : "Zeta, " + std::to_string(100 - i);
    full_names.push_back({"n1", name, i});
  }
  Names("af", full_names);
  Names("au", {});
  OpenLinkTables();
  LinkOne("[Zeta, 61; Kim, A; Zeta, 99; Zeta, 6", 2);
  store_.CloseAll();
  EXPECT_EQ(Links(), (std::vector<std::string>{CsauRecord("n1", 39, 2), CsauRecord("n1", 7, 2),
                                               CsauRecord("n1", 33, 2), CsauRecord("n1", 1, 2)}));
}

// A full name with a byte below a space right after a shorter one comes
// first in the index: the seek of the shorter name lands on it, finds the
// name not exact, and links nothing, through the linker as through CSAU.
TEST_P(CsauTest, NameFollowedByAByteBelowASpace) {
  Lines({"PT J", "PT J"});
  std::vector<Name> full_names = {{"n1", "Kim, A", 1}, {"n1", "Lee, B", 2}, {"n2", "Kim, A\tB", 1}};
  if (GetParam() == LinkMode::kLinkerUnordered) std::swap(full_names[0], full_names[2]);
  Names("af", full_names);
  Names("au", {});
  OpenLinkTables();
  LinkOne("[Kim, A; Lee, B", 1);
  store_.CloseAll();
  EXPECT_EQ(Links(), (std::vector<std::string>{CsauRecord("n1", 2, 1)}));
}

// An export without full names: every name is sought by its short form in
// au.dbf, whose scan passes over the entries of every document with that
// form; it ends at the first entry not exactly the key ('Smith, J' of n3),
// so that n4's entry, after it in the index, is not linked either. The
// linker scans each form once for all documents and links the same rows.
TEST_P(CsauTest, ShortNamesSharedByManyDocuments) {
  Lines({"PT J", "PT J", "PT J", "PT J", "PT J"});
  Names("af", {});
  Names("au", {{"n1", "SMITH, J", 1},
               {"n1", "BRO", 2},
               {"n2", "SMITH, J", 2},
               {"n2", "SMITH, J", 3},
               {"n3", "Smith, J", 1},
               {"n4", "SMITH, J", 1},
               {"n5", "BRO", 4}});
  OpenLinkTables();
  const struct {
    const char* list;
    const char* nr;
  } calls[] = {{"[Smith, J; Brown", "n1      "},
               {"[Smith, J", "n2      "},
               {"[Smith, J", "n3      "},
               {"[Smith, J", "n4      "},
               {"[Smith, John; Brown", "n5      "}};
  if (GetParam() == LinkMode::kCsau) {
    for (const auto& call : calls) Csau(store_, call.list, call.nr, 1);
  } else {
    AuthorLinker linker(store_, 2);
    for (const auto& call : calls) {
      linker.StartDocument(call.nr);
      linker.Link(call.list, call.nr, 1);
      linker.Link(call.list, call.nr, 2);
    }
  }
  store_.CloseAll();
  std::vector<std::string> expected = {CsauRecord("n1", 1, 1), CsauRecord("n1", 2, 1),
                                       CsauRecord("n2", 2, 1), CsauRecord("n2", 3, 1),
                                       CsauRecord("n5", 4, 1)};
  if (GetParam() != LinkMode::kCsau) {
    expected = {CsauRecord("n1", 1, 1), CsauRecord("n1", 2, 1), CsauRecord("n1", 1, 2),
                CsauRecord("n1", 2, 2), CsauRecord("n2", 2, 1), CsauRecord("n2", 3, 1),
                CsauRecord("n2", 2, 2), CsauRecord("n2", 3, 2), CsauRecord("n5", 4, 1),
                CsauRecord("n5", 4, 2)};
  }
  EXPECT_EQ(Links(), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, CsauTest,
                         ::testing::Values(LinkMode::kCsau, LinkMode::kLinker,
                                           LinkMode::kLinkerUnordered));

// The import's own steps on a real export, then the address pass.
TEST(AddressPassExport, RealExport) {
  TempDir dir;
  ScriptedConsole console;
  Store store(console, dir.path());
  WriteFile(dir / "data.txt", ReadFile(SourcePath("tests/data/bibliometrix-1.txt")));
  NormaliseInput(store);
  Generate(store);
  LoadTagLines(store);
  DocumentPass(store);
  TextPass(store);
  AddressPass(store);

  // One ordinary row per C1 address line; the reprint rows that repeat one
  // of them are gone.
  const std::string input = ReadFile(dir / "data.txt");
  std::vector<std::string> records = Records(dir / "cs.dbf");
  ASSERT_FALSE(records.empty());
  size_t ordinary = 0;
  for (const std::string& record : records) {
    if (record.substr(9, 6) != "   999") ++ordinary;
  }
  size_t c1_lines = 0;
  bool in_c1 = false;
  for (size_t start = 0; start < input.size();) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const std::string_view line(input.data() + start, end - start);
    in_c1 = line.starts_with("C1 ") || (in_c1 && line.starts_with("   "));
    if (in_c1) ++c1_lines;
    start = end + 1;
  }
  EXPECT_EQ(ordinary, c1_lines);
  // Samples checked by hand against the export.
  EXPECT_EQ(records[0],
            CsRecord("n1", 1,
                     "Univ Technol Sarawak, Sch Built Environm, Jalan Univ, Sibu 96000, "
                     "Sarawak, Malaysia",
                     "Malaysia"));
  bool found_turkey = false;
  for (const std::string& record : records) {
    if (record == CsRecord("n2", 1, "Sinop Univ, Fac Educ, Sinop, Turkey", "Turkey")) {
      found_turkey = true;
    }
  }
  EXPECT_TRUE(found_turkey);
  EXPECT_FALSE(Records(dir / "csau.dbf").empty());
}

// What the import's steps up to the address pass leave in cs.dbf and
// csau.dbf (their date bytes masked) and the alerts, with the address lines
// kept by the text pass or read from data.dbf.
struct AddressOutcome {
  std::string cs, csau;
  std::vector<std::vector<std::string>> alerts;
  bool operator==(const AddressOutcome&) const = default;
};

AddressOutcome AddressesOf(const std::string& input, bool keep, bool* kept_whole = nullptr,
                           size_t budget = KeptTagLines::kBudget) {
  TempDir dir;
  ScriptedConsole console;
  console.alert_answers = {"Default", "Default", "Default"};
  WriteFile(dir / "data.txt", input);
  {
    Store store(console, dir.path());
    store.out().SetConsoleEcho(false);
    KeptTagLines lines({"PT ", "C1 ", "RP "}, budget);
    NormaliseInput(store);
    Generate(store);
    LoadTagLines(store);
    DocumentPass(store);
    TextPass(store, keep ? &lines : nullptr);
    if (kept_whole != nullptr) *kept_whole = lines.WholeFor(Records(dir / "data.dbf").size());
    AddressPass(store, keep ? &lines : nullptr);
  }
  auto masked = [&](const char* name) {
    std::string bytes = ReadFile(dir / name);
    if (bytes.size() > 3) bytes.replace(1, 3, "xxx");
    return bytes;
  };
  return {masked("cs.dbf"), masked("csau.dbf"), console.alerts};
}

// The address pass reads the same lines from those the text pass kept as
// from data.dbf: lines whose tags begin with two spaces after an address or
// reprint group, joined broken lines, a marker before a tagged line. Where
// the walks would begin on different lines, or the lines pass the budget,
// nothing is kept and the pass reads data.dbf.
TEST(AddressPassExport, LinesKeptByTheTextPassGiveTheSameTables) {
  const std::string long_address =
      "[Doe, John] " + std::string(150, 'A') + " Univ, " + std::string(120, 'B') + ", Boston, USA.";
  const std::string groups =
      "PT J\nAU Miller, A\n   Smith, B\nAF Miller, Anna\n   Smith, Bob\nTI A title\n"
      "C1 [Miller, Anna; Smith, Bob] Univ Utrecht, Dept Chem, NL-3584 CH Utrecht, Netherlands.\n"
      "   [Smith, Bob] Kuwait Univ, Kuwait, Kuwait.\n"
      "  X an odd line after the addresses\n   its continuation\n"
      "RP Miller, A (corresponding author), Univ Utrecht, Dept Chem, NL-3584 CH\n"
      "   Utrecht, Netherlands.\n  Y another odd line\nER\n\n"
      "PT J\nAU Doe, J\nAF Doe, John\nC1 " +
      long_address +
      "\n"
      "C1 [Doe, John] Univ A, City|||\n   Part, USA.\n"
      "C1 Univ Without Brackets, Town|||\nSO A JOURNAL\n   [Doe, John] not an address\n"
      "RP Doe, J (reprint author), Univ A, City, USA.\nER\n\n"
      "PT J\nAU Roe, R\nAF Roe, Rita\nRP Roe, R (reprint author), Inst X, Lyon, France.\n"
      "C1 [Roe, Rita] Inst X, Lyon, France.\nER\nEF\n";
  struct Case {
    const char* name;
    std::string input;
    bool whole;  // the kept lines serve the pass
  };
  const std::vector<Case> cases = {
      {"groups", groups, true},
      {"a real export", ReadFile(SourcePath("tests/data/bibliometrix-1.txt")), true},
      {"another", ReadFile(SourcePath("tests/data/remnev-1.txt")), true},
      {"a tag holding PT before the first PT line", "XPT first\n" + groups, false},
      {"no PT line", "AU Miller, A\nC1 [Miller, A] Univ Utrecht, Utrecht, Netherlands.\nER\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AddressOutcome read = AddressesOf(c.input, false);
    bool whole = false;
    EXPECT_TRUE(AddressesOf(c.input, true, &whole) == read);
    EXPECT_EQ(whole, c.whole);
    if (!c.whole) continue;
    EXPECT_TRUE(AddressesOf(c.input, true, &whole, 256) == read);  // past a small budget
    EXPECT_FALSE(whole);
  }
}

}  // namespace
}  // namespace wosnet
