// Inputs as users have them, through the whole run: tab-delimited exports
// converted to the tables of the plain-text export of the same records,
// files of other kinds refused, several named exports with an overlap, the
// command line, and the run summary's counts.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "import/tab_delimited.h"
#include "run/driver.h"
#include "run_binary.h"
#include "store/store.h"
#include "tab_export.h"
#include "test_util.h"

namespace wosnet {
namespace {

namespace fs = std::filesystem;
using testing::PlainToTabDelimited;
using testing::ReadDbfMasked;
using testing::ReadFile;
using testing::ScriptedConsole;
using testing::SourcePath;
using testing::TabEncoding;
using testing::TabHeader;
using testing::TempDir;
using testing::WriteFile;

// Outputs that depend on the records alone, however the input normaliser
// broke their lines: every broken text keeps all its pieces (the reprint
// address, the cited references) and the abstract leaves out the spaces of
// its last line's column, so the document table, the memo file, the
// abstract file and the cited references are compared too.
const char* const kRecordFiles[] = {
    "au.dbf",   "af.dbf",     "em.dbf",   "cs.dbf",    "csau.dbf",     "de.dbf",    "id.dbf",
    "wc.dbf",   "wc10.dbf",   "wc10.vec", "batch.txt", "cs1.dbf",      "words.dbf", "edgelist.dbf",
    "mtrx.net", "fmtrx3.net", "core.dbf", "core.dbt",  "abstract.txt", "cr.dbf"};

std::string FileBytes(const fs::path& path) {
  return path.extension() == ".dbf" ? ReadDbfMasked(path) : ReadFile(path);
}

// Runs the whole program in `dir` with the keys and the command line.
int RunIn(const TempDir& dir, const std::string& keys, const CommandLine& line = {},
          RunReport* report = nullptr, std::string* transcript = nullptr) {
  ScriptedConsole console(keys);
  Store store(console, dir.path());
  const int status = RunProgram(store, line, report);
  if (transcript != nullptr) *transcript = console.transcript;
  return status;
}

void ExpectSameFiles(const TempDir& dir, const TempDir& reference) {
  for (const char* file : kRecordFiles) {
    EXPECT_EQ(FileBytes(dir.path() / file), FileBytes(reference.path() / file)) << file;
  }
}

// Plain-text exports, each laid out otherwise than its conversion in some
// way (kthwos has abstracts in paragraphs, bibliometrix no empty line
// between records, tethne CR LF line ends and an older header line, each of
// which shifts the normaliser's breaks of long fields). sci2-1.txt is left
// out: the Web of Science wrapped fields at another width in 2007.
const char* const kExports[] = {"bibliometrix-1.txt", "izsle-1.txt", "kthwos-1.txt", "remnev-1.txt",
                                "tethne-1.txt"};

TEST(InputsTest, TabDelimitedExportsGiveTheTablesOfThePlainText) {
  struct Variant {
    TabHeader header;
    TabEncoding encoding;
    const char* line_end;
    const char* what;
  };
  const Variant variants[] = {
      {TabHeader::kTags, TabEncoding::kUtf16, "\r\n", "tags, UTF-16, CR LF"},
      {TabHeader::kFullNames, TabEncoding::kUtf8, "\n", "full names, UTF-8, LF"},
      {TabHeader::kTags, TabEncoding::kUtf8, "\r\n", "tags, UTF-8, CR LF"},
      {TabHeader::kFullNames, TabEncoding::kUtf16, "\n", "full names, UTF-16, LF"},
      {TabHeader::kTags, TabEncoding::kUtf8, "\r", "tags, UTF-8, CR"},
      {TabHeader::kFullNames, TabEncoding::kUtf16, "\r", "full names, UTF-16, CR"},
  };
  for (const char* name : kExports) {
    const std::string plain = ReadFile(SourcePath(std::string("tests/data/") + name));
    TempDir reference;
    WriteFile(reference / "data.txt", plain);
    ASSERT_EQ(RunIn(reference, "NI3"), 0) << name;
    for (const Variant& v : variants) {
      SCOPED_TRACE(std::string(name) + ": " + v.what);
      ASSERT_TRUE(testing::IsUtf8(plain));
      TempDir dir;
      WriteFile(dir / "data.txt", PlainToTabDelimited(plain, v.header, v.encoding, v.line_end));
      RunReport report;
      std::string transcript;
      ASSERT_EQ(RunIn(dir, "NI3", {}, &report, &transcript), 0);
      EXPECT_NE(transcript.find("Tab-delimited export, converted to plain text: data.txt"),
                std::string::npos);
      ExpectSameFiles(dir, reference);
    }
    // UTF-16 big-endian, as some editors save it.
    SCOPED_TRACE(std::string(name) + ": tags, UTF-16 big-endian");
    std::string big = PlainToTabDelimited(plain, TabHeader::kTags, TabEncoding::kUtf16);
    for (size_t i = 0; i + 1 < big.size(); i += 2) std::swap(big[i], big[i + 1]);
    TempDir dir;
    WriteFile(dir / "data.txt", big);
    ASSERT_EQ(RunIn(dir, "NI3"), 0);
    ExpectSameFiles(dir, reference);
  }
}

// Valid UTF-8 as UTF-16 with its byte-order mark (in place of a UTF-8 one),
// little- or big-endian.
std::string Utf16(std::string_view utf8, bool big_endian) {
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  std::string out;
  auto unit = [&](uint32_t u) {
    const char high = static_cast<char>(u >> 8);
    const char low = static_cast<char>(u & 0xFF);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
  };
  unit(0xFEFF);
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    i += static_cast<size_t>(length);
    if (code >= 0x10000) {
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      unit(code);
    }
  }
  return out;
}

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  for (size_t at = 0;;) {
    const size_t found = text.find(from, at);
    out.append(text, at, found == std::string::npos ? std::string::npos : found - at);
    if (found == std::string::npos) return out;
    out += to;
    at = found + from.size();
  }
}

// A plain-text export saved as UTF-16 (Notepad's "Unicode", little- or
// big-endian) gives the tables of the UTF-8 text with its byte-order mark,
// and one with CR line ends those of the text with CR LF: every file byte
// for byte, the memo and the abstract file included.
TEST(InputsTest, Utf16AndCrLineEndsGiveTheTablesOfTheUtf8Export) {
  for (const char* name : {"izsle-1.txt", "tethne-2.txt", "bibliometrix-1.txt"}) {
    std::string plain = ReadFile(SourcePath(std::string("tests/data/") + name));
    if (plain.rfind("\xEF\xBB\xBF", 0) != 0) plain = "\xEF\xBB\xBF" + plain;
    const std::string crlf = Replaced(Replaced(plain, "\r\n", "\n"), "\n", "\r\n");
    struct Variant {
      const char* what;
      std::string bytes;
      const std::string& same_as;
    };
    const Variant variants[] = {
        {"UTF-16 little-endian", Utf16(plain, false), plain},
        {"UTF-16 big-endian", Utf16(plain, true), plain},
        {"CR", Replaced(crlf, "\r\n", "\r"), crlf},
        {"UTF-16 little-endian, CR", Utf16(Replaced(crlf, "\r\n", "\r"), false), crlf},
    };
    std::map<const std::string*, std::unique_ptr<TempDir>> references;
    for (const Variant& v : variants) {
      SCOPED_TRACE(std::string(name) + ": " + v.what);
      std::unique_ptr<TempDir>& reference = references[&v.same_as];
      if (reference == nullptr) {
        reference = std::make_unique<TempDir>();
        WriteFile(*reference / "data.txt", v.same_as);
        ASSERT_EQ(RunIn(*reference, "NI3"), 0);
      }
      TempDir dir;
      WriteFile(dir / "data.txt", v.bytes);
      RunReport report;
      ASSERT_EQ(RunIn(dir, "NI3", {}, &report), 0) << report.refusal;
      EXPECT_GT(report.counts.records, 0);
      ExpectSameFiles(dir, *reference);
    }
  }
}

// An input with no record of any kind is refused as one: what it holds,
// status 2, the files of an earlier run as they were. Random bytes are
// called binary, whatever they happen to hold.
TEST(InputsTest, InputsWithoutARecordAreRefusedAlike) {
  std::string random;
  uint32_t state = 12345;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1103515245u + 12345u;
    random += static_cast<char>(state >> 24);
  }
  random.replace(1000, 12, "\n@misc{x, y\n");  // as random bytes may hold
  const std::string tab_header = PlainToTabDelimited(
      "FN Clarivate Analytics Web of Science\nVR 1.0\nEF\n", TabHeader::kTags, TabEncoding::kUtf8);
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"bare ER lines", "ER\n\nER\n\nEF\n", "holds no record: ER lines, no PT line."},
      {"header alone", "FN Clarivate Analytics Web of Science\nVR 1.0\nEF\n",
       "holds no record: a Web of Science header (FN, VR lines), no PT line."},
      {"header and ER lines", "FN Clarivate Analytics Web of Science\nVR 1.0\nER\n\nEF\n",
       "holds no record: a Web of Science header and ER lines, no PT line."},
      {"tab-delimited header alone", tab_header,
       "holds no record: the header row of a tab-delimited export, no data row."},
      {"tab-delimited header, CR", Replaced(tab_header, "\r\n", "\r") + "\r\r",
       "holds no record: the header row of a tab-delimited export, no data row."},
      {"header, UTF-16", Utf16("FN Clarivate Analytics Web of Science\r\nVR 1.0\r\n", false),
       "holds no record: a Web of Science header (FN, VR lines), no PT line."},
      {"random bytes", random, "looks like a binary file, not a Web of Science export."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "data.txt", c.bytes);
    WriteFile(dir / "core.dbf", "an earlier run's table");
    RunReport report;
    EXPECT_EQ(RunIn(dir, "NC3", {}, &report), 2);
    EXPECT_EQ(report.refusal.rfind(std::string("wosnet: data.txt ") + c.message, 0), 0u)
        << report.refusal;
    EXPECT_FALSE(report.ran);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"core.dbf", "data.txt"}));
    EXPECT_EQ(ReadFile(dir.path() / "core.dbf"), "an earlier run's table");
  }
}

// The converted text of a current export is that export, byte for byte.
TEST(InputsTest, ConversionGivesThePlainTextLayout) {
  const std::string plain = ReadFile(SourcePath("tests/data/remnev-1.txt"));
  for (TabHeader header : {TabHeader::kTags, TabHeader::kFullNames}) {
    const std::string converted =
        ConvertTabDelimited(PlainToTabDelimited(plain, header, TabEncoding::kUtf8));
    EXPECT_EQ(converted, plain + "\n");  // the export lacks its last line end
  }
}

// A real tab-delimited export, saved again by a spreadsheet program: fields in
// double quotes, Windows-1252 text.
TEST(InputsTest, RealTabDelimitedExportIsConverted) {
  TempDir dir;
  fs::copy_file(SourcePath("tests/data/frontiers-tab-1.txt"), dir.path() / "data.txt");
  RunReport report;
  ASSERT_EQ(RunIn(dir, "NC3", {}, &report), 0);
  EXPECT_EQ(report.counts.records, 1000);
  EXPECT_EQ(report.counts.unpaired, 0);
  EXPECT_EQ(testing::ReadFile(dir.path() / "data.txt"),
            ReadFile(SourcePath("tests/data/frontiers-tab-1.txt")));
  const std::string normalised = ReadFile(dir.path() / "data2.txt");
  // Quotes gone, the single-byte 'ß' kept as its byte.
  EXPECT_NE(normalised.find("AU Bonke, V\r\n   Siebrecht-Scholl, D\r\n   Musshoff, O\r\n"),
            std::string::npos);
  EXPECT_NE(normalised.find("Mu\xDF"
                            "hoff, Oliver/AAZ-186"),
            std::string::npos);
  EXPECT_NE(normalised.find("C1 [Bonke, Vanessa; Musshoff, Oliver] Georg August Univ"),
            std::string::npos);
  const std::string core = ReadFile(dir.path() / "core.dbf");
  EXPECT_EQ(static_cast<unsigned char>(core[4]) | static_cast<unsigned char>(core[5]) << 8, 1000);
  EXPECT_NE(core.find("The profitability of mixed cropping with winter faba bean"),
            std::string::npos);
}

// Files of other kinds: a message naming what the file looks like, status 2,
// and the files of an earlier run as they were.
TEST(InputsTest, OtherKindsOfFileAreRefusedAndNothingIsTouched) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* looks_like;
  };
  const Case cases[] = {
      {"empty", "", "an empty file"},
      {"blank lines", "\r\n\r\n", "a file of blank lines"},
      {"Scopus CSV",
       "\xEF\xBB\xBF\"Authors\",\"Author full names\",\"Title\",\"Year\",\"Source title\",\"EID\"\n"
       "\"Smith J.\",\"Smith, John\",\"A title\",\"2020\",\"J X\",\"2-s2.0-1\"\n",
       "a Scopus CSV export"},
      {"CSV", "id,title,year\n1,A title,2020\n", "a CSV file"},
      {"BibTeX", "@article{smith2020,\n  title={A title},\n  year={2020}\n}\n", "a BibTeX file"},
      {"RIS", "TY  - JOUR\nAU  - Smith, J\nTI  - A title\nER  - \n", "a RIS file"},
      {"PubMed", "PMID- 123456\nTI  - A title.\nAU  - Smith J\n", "a PubMed (MEDLINE) file"},
      {"PDF", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", "a PDF document"},
      {"xlsx", std::string("PK\x03\x04\x14\x00\x06\x00", 8), "a ZIP archive"},
      {"binary",
       std::string("\x7F"
                   "ELF\x02\x01\x01\x00\x00\x00",
                   10),
       "a binary file"},
      {"other tab-delimited", "name\tyear\tcity\nA\t2020\tB\n",
       "a tab-delimited file without Web of Science columns"},
      {"prose", "Dear colleague,\nplease find the records attached.\n",
       "a text file with no Web of Science record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "data.txt", c.bytes);
    WriteFile(dir / "core.dbf", "an earlier run's table");
    WriteFile(dir / "temp.mem", "an earlier run's answers");
    RunReport report;
    EXPECT_EQ(RunIn(dir, "NC3", {}, &report), 2);
    EXPECT_EQ(report.refusal.rfind(std::string("wosnet: data.txt looks like ") + c.looks_like, 0),
              0u)
        << report.refusal;
    EXPECT_NE(report.refusal.find("reads Web of Science exports saved as \"Plain text\" or "
                                  "\"Tab delimited\""),
              std::string::npos);
    EXPECT_FALSE(report.ran);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"core.dbf", "data.txt", "temp.mem"}));
    EXPECT_EQ(ReadFile(dir.path() / "core.dbf"), "an earlier run's table");
    EXPECT_EQ(ReadFile(dir.path() / "temp.mem"), "an earlier run's answers");
  }
}

// `records` records of a plain-text export, from the first (0-based).
std::string Records(const std::string& plain, size_t first, size_t count) {
  std::string out = "FN Clarivate Analytics Web of Science\nVR 1.0\n";
  size_t at = plain.find("\nPT ");
  for (size_t i = 0; at != std::string::npos && i < first + count; ++i) {
    const size_t end = plain.find("\nER\n", at) + 4;
    if (i >= first) out += plain.substr(at + 1, end - at - 1) + "\n";
    at = plain.find("\nPT ", end - 1);
  }
  return out + "EF\n";
}

// Named exports, plain and tab-delimited mixed and overlapping, read as the
// one export of their records: data.txt is neither needed nor touched.
TEST(InputsTest, SeveralNamedExportsWithAnOverlap) {
  const std::string plain = ReadFile(SourcePath("tests/data/kthwos-1.txt"));
  TempDir reference;
  WriteFile(reference / "data.txt", Records(plain, 0, 95));
  RunReport reference_report;
  ASSERT_EQ(RunIn(reference, "NI3", {}, &reference_report), 0);
  ASSERT_EQ(reference_report.counts.records, 95);

  TempDir exports;
  WriteFile(exports / "first.txt", Records(plain, 0, 60));
  WriteFile(exports / "second.txt",
            PlainToTabDelimited(Records(plain, 40, 55), TabHeader::kFullNames, TabEncoding::kUtf8));
  WriteFile(exports / "third.txt", Records(plain, 90, 5));  // all five read before
  TempDir dir;
  WriteFile(dir / "data.txt", "not read");
  CommandLine line;
  line.files = {exports / "first.txt", exports / "second.txt", exports / "third.txt"};
  RunReport report;
  ASSERT_EQ(RunIn(dir, "NI3", line, &report), 0);
  EXPECT_EQ(report.counts.records, 120);
  EXPECT_EQ(report.counts.skipped, 25);
  EXPECT_EQ(report.counts.unpaired, 0);
  EXPECT_EQ(ReadFile(dir.path() / "data.txt"), "not read");
  EXPECT_EQ(ReadDbfMasked(dir.path() / "core.dbf").size(),
            ReadDbfMasked(reference.path() / "core.dbf").size());
  ExpectSameFiles(dir, reference);

  // The same file twice: the second copy is skipped whole.
  TempDir again;
  line.files = {exports / "first.txt", exports / "first.txt"};
  ASSERT_EQ(RunIn(again, "NI3", line, &report), 0);
  EXPECT_EQ(report.counts.records, 120);
  EXPECT_EQ(report.counts.skipped, 60);

  // A named file that is missing, of another kind, or one the run writes.
  line.files = {exports / "first.txt", exports / "missing.txt"};
  EXPECT_EQ(RunIn(again, "NI3", line, &report), 2);
  EXPECT_NE(report.refusal.find("cannot read " + exports / "missing.txt"), std::string::npos);
  WriteFile(again / "data2.txt", Records(plain, 0, 1));
  line.files = {again / "data2.txt"};
  EXPECT_EQ(RunIn(again, "NI3", line, &report), 2);
  EXPECT_NE(report.refusal.find("is a file this run writes (data2.txt)"), std::string::npos);
}

// The options answer the dialogue: no form, the same run.
TEST(InputsTest, OptionsAnswerTheDialogue) {
  const std::string plain = ReadFile(SourcePath("tests/data/bibliometrix-1.txt"));
  TempDir keyed;
  WriteFile(keyed / "data.txt", plain);
  ASSERT_EQ(RunIn(keyed, "NA1"), 0);

  TempDir dir;
  WriteFile(dir / "data.txt", plain);
  CommandLine line;
  line.level = 'A';
  line.equation = 1;
  std::string transcript;
  ASSERT_EQ(RunIn(dir, "", line, nullptr, &transcript), 0);
  EXPECT_EQ(transcript.find("Do you wish to skip"), std::string::npos);
  for (const char* file : {"temp.mem", "mtrx.net", "fmtrx1.net", "words.dbf"}) {
    EXPECT_EQ(FileBytes(dir.path() / file), FileBytes(keyed.path() / file)) << file;
  }

  // --reuse-tables: the network again from these tables, at country level.
  fs::remove(dir.path() / "data.txt");
  line = CommandLine{};
  line.reuse_tables = true;
  line.level = 'C';
  RunReport report;
  ASSERT_EQ(RunIn(dir, "", line, &report), 0);
  EXPECT_FALSE(report.imported);
  EXPECT_TRUE(fs::exists(dir.path() / "fmtrx3.net"));
  EXPECT_EQ(ReadFile(dir.path() / "mtrx.net").rfind("*Vertices   9\r\n1 \"Brazil\"", 0), 0u);
}

TEST(InputsTest, SummaryCountsAndWarnings) {
  // Record 2 lost its PT line in a damaged export ("nullPT J"), so it merges
  // into record 1; record 3 repeats the UT of record 1; no addresses.
  const std::string input =
      "FN Clarivate Analytics Web of Science\nVR 1.0\n"
      "PT J\nAU Smith, J\nTI One\nUT WOS:1\nER\n\n"
      "nullPT J\nAU Doe, K\nTI Two\nUT WOS:2\nER\n\n"
      "PT J\nAU Roe, L\n   Poe, M\nTI Three\nUT WOS:1\nER\n\nEF\n";
  TempDir dir;
  WriteFile(dir / "data.txt", input);
  RunReport report;
  ASSERT_EQ(RunIn(dir, "NA3", {}, &report), 0);
  const FolderFacts facts = ReadFolderFacts(dir.path().string(), report.imported);
  EXPECT_EQ(SummaryText(report, facts, 1.25, false),
            "\n"
            "Run summary\n"
            "Read: data.txt (plain text)\n"
            "Records read: 2\n"
            "Documents made: 2\n"
            "Warning: 1 PT or ER line does not pair up: documents may be merged or cut short (a "
            "damaged export)\n"
            "Warning: 1 record repeats a UT read before; all are kept (name the export files on "
            "the command line to skip repeats)\n"
            "Warning: no address (C1) in the input: no country or institution network possible\n"
            "Tables written (rows):\n"
            "  data.dbf      22\n"
            "  core.dbf      2\n"
            "  au.dbf        4\n"
            "  af.dbf        0\n"
            "  em.dbf        0\n"
            "  cs.dbf        0\n"
            "  csau.dbf      0\n"
            "  cr.dbf        0\n"
            "  de.dbf        0\n"
            "  id.dbf        0\n"
            "  wc.dbf        0\n"
            "  wc10.dbf      224\n"
            "  cs1.dbf       4\n"
            "  words.dbf     4\n"
            "  edgelist.dbf  2\n"
            "Network at author level: 4 vertices; 2 edges in mtrx.net, 2 in fmtrx3.net\n"
            "Map: 2 vertices of 4, 1 link, 1 cluster (quality 0.0000)\n"
            "Map files: mtrx.clu, mtrx.vec, map.txt, network.txt, map.json, map.gexf, map.svg, "
            "map.html, clusters.dbf\n"
            "Files in: " +
                facts.folder +
                "\n"
                "Elapsed time: 1.2 s\n");
  // Named, the repeated record is skipped and counted instead.
  TempDir named;
  CommandLine line;
  line.files = {dir / "data.txt"};
  ASSERT_EQ(RunIn(named, "NA3", line, &report), 0);
  EXPECT_EQ(report.counts.records, 2);
  EXPECT_EQ(report.counts.skipped, 1);
  const std::string text =
      SummaryText(report, ReadFolderFacts(named.path().string(), true), 0, false);
  EXPECT_NE(text.find("Records skipped as duplicates (UT read before): 1\n"), std::string::npos);
  EXPECT_EQ(text.find("repeats a UT"), std::string::npos);
}

// --- the program as a process ---------------------------------------------

using testing::Outcome;
using testing::RunBinary;

TEST(InputsTest, CommandLineOfTheProgram) {
  struct Case {
    const char* arguments;
    int status;
    const char* out_has;
    const char* err_has;
  };
  const Case cases[] = {
      {"--help", 0, "--level author|institution|country", ""},
      {"--version", 0, "wosnet 1.0", ""},
      {"--colour", 2, "", "Usage: wosnet"},
      {"--level town", 2, "", "Usage: wosnet"},
      {"--equation 4", 2, "", "Usage: wosnet"},
      {"--reuse-tables x.txt", 2, "", "--reuse-tables builds the network"},
      {"data.txt", 2, "", "wosnet: data.txt looks like a BibTeX file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    TempDir dir;
    WriteFile(dir / "data.txt", "@book{a,\n}\n");
    const Outcome outcome = RunBinary(dir.path(), c.arguments, "NC3");
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.out.find(c.out_has), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find(c.err_has), std::string::npos) << outcome.err;
    if (c.status != 0 || std::string(c.arguments) != "data.txt") {
      EXPECT_EQ(outcome.out.find("Do you wish"), std::string::npos) << "no dialogue";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
}

// A run for scripts with a pipe for its screen: the banner of the run, no
// introduction and no key wait, no network text unless asked for it, and
// nothing of the progress line.
TEST(InputsTest, RunForScriptsLogsItsScreensOnly) {
  TempDir dir;
  fs::copy_file(SourcePath("examples/data.txt"), dir.path() / "data.txt");
  const std::string banner =
      "\n"
      "\n   Analysis of co-authorship networks at the level of authors, "
      "\n   institutional or international relations for sets of "
      "\n   documents from Web of Science, exported as plain text or tab-delimited. "
      "\n   Input: data.txt"
      "\n"
      "\n   The output files are called \"mtrx.net\" for whole-number counting"
      "\n   and \"fmtrx2.net\" for fractional counting."
      "\n";  // the last line, empty, is a line end
  const std::string screens =
      " Processing. Please wait."
      "\n Processing. Please wait."
      "\n Processing. Please wait."
      "\n"
      "\n      The computer is operating on the files."
      "\n";
  // The keys are never read.
  Outcome outcome = RunBinary(dir.path(), "--level c --equation 2 --no-map", "xyz");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out.substr(0, outcome.out.find("\nRun summary\n")), banner + screens);

  outcome = RunBinary(dir.path(), "--level c --equation 2 --no-map --echo-network", "");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The plain screen ends its lines with LF alone.
  std::string network = ReadFile(dir.path() / "mtrx.net") + ReadFile(dir.path() / "fmtrx2.net");
  for (size_t at; (at = network.find("\r\n")) != std::string::npos;) network.erase(at, 1);
  EXPECT_EQ(outcome.out.substr(0, outcome.out.find("\nRun summary\n")), banner + screens + network);

  // A missing data.txt: the message alone.
  fs::remove(dir.path() / "data.txt");
  outcome = RunBinary(dir.path(), "--level c --no-map", "");
  EXPECT_NE(outcome.out.find("\n           There is no file data.txt."), std::string::npos)
      << outcome.out;
  EXPECT_EQ(outcome.out.find("Press any key"), std::string::npos) << outcome.out;
}

// A piped run prints the summary after everything else, with no colour.
TEST(InputsTest, SummaryComesLastOnStandardOutput) {
  TempDir dir;
  fs::copy_file(SourcePath("examples/data.txt"), dir.path() / "data.txt");
  const Outcome outcome = RunBinary(dir.path(), "", "NC3");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const size_t at = outcome.out.find("\nRun summary\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(outcome.out.rfind("*Edges"), at);
  EXPECT_NE(outcome.out.find("Records read: 8\nDocuments made: 8\n", at), std::string::npos);
  EXPECT_NE(outcome.out.find(
                "Network at country level: 9 vertices; 6 edges in mtrx.net, 6 in fmtrx3.net\n", at),
            std::string::npos);
  EXPECT_EQ(outcome.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(outcome.out.substr(outcome.out.rfind("Elapsed time: ")).back(), '\n');
}

}  // namespace
}  // namespace wosnet
