// Tests of ordered lookup: key order and ties, the unique switch, seeks with
// the prefix rule, numeric keys, keeping an index current while records are
// appended and rewritten, and reading an index file back.
#include "dbf/index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <random>

#include "base/value.h"
#include "store/store.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ScriptedConsole;
using testing::TempDir;

class IndexTest : public ::testing::Test {
 protected:
  void CountryTable(std::initializer_list<const char*> countries) {
    store_.CreateTable("cs", {{"nr", 'C', 8, 0}, {"country", 'C', 80, 0}});
    for (const char* country : countries) {
      store_.AppendBlank();
      store_.Write("country", country);
    }
  }

  // Record numbers in controlling order, from the first record to the end.
  std::vector<int64_t> Walk() {
    std::vector<int64_t> records;
    for (store_.GoTop(); !store_.Eof(); store_.Skip(1)) records.push_back(store_.RecNo());
    return records;
  }

  TempDir dir_;
  ScriptedConsole console_;
  Store store_{console_, dir_.path()};
};

TEST_F(IndexTest, KeysInByteOrderWithTiesByRecordNumber) {
  CountryTable({"USA", "Belgium", "belgium", "Belgium"});
  store_.BuildIndex("country", "country");
  EXPECT_EQ(store_.RecNo(), 2);  // at the first entry
  EXPECT_EQ(Walk(), (std::vector<int64_t>{2, 4, 1, 3}));
  EXPECT_TRUE(store_.FileExists("country.ntx"));

  // Backwards from the end of the table.
  store_.Skip(-1);
  EXPECT_EQ(store_.RecNo(), 3);
  store_.Skip(-1);
  EXPECT_EQ(store_.RecNo(), 1);

  store_.SetUniqueIndexing(true);
  store_.BuildIndex("ucountry", "country");
  store_.SetUniqueIndexing(false);
  EXPECT_EQ(Walk(), (std::vector<int64_t>{2, 1, 3}));

  store_.CloseIndexes();
  store_.GoTop();
  EXPECT_EQ(store_.RecNo(), 1);
  EXPECT_EQ(Walk(), (std::vector<int64_t>{1, 2, 3, 4}));
}

// Keys that repeat a great deal and keys that mostly differ are ordered
// alike: byte order (bytes above 0x7F after the others), ties by record
// number, one entry per key when unique.
TEST_F(IndexTest, RepeatedAndDistinctKeysInOneOrder) {
  for (const int pool : {40, 4000}) {
    SCOPED_TRACE(pool);
    store_.CreateTable("cs", {{"nr", 'C', 8, 0}, {"country", 'C', 24, 0}});
    std::mt19937 random(pool);
    std::vector<std::pair<std::string, int64_t>> expected;
    for (int64_t r = 1; r <= 5000; ++r) {
      const unsigned n = static_cast<unsigned>(random() % pool);
      // Equal for the first sixteen bytes; some begin with a byte above 0x7F.
      std::string key =
          (n % 7 == 0 ? "\xC3\x96" : "") + std::string("Same sixteen byt ") + std::to_string(n);
      key.resize(24, ' ');
      store_.AppendBlank();
      store_.Write("country", key);
      expected.emplace_back(key, r);
    }
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
      const int c = std::memcmp(a.first.data(), b.first.data(), 24);
      return c != 0 ? c < 0 : a.second < b.second;
    });
    std::vector<int64_t> order;
    for (const auto& entry : expected) order.push_back(entry.second);
    store_.BuildIndex("country", "country");
    EXPECT_EQ(Walk(), order);

    std::vector<int64_t> unique_order;
    for (size_t i = 0; i < expected.size(); ++i) {
      if (i == 0 || expected[i].first != expected[i - 1].first)
        unique_order.push_back(expected[i].second);
    }
    store_.SetUniqueIndexing(true);
    store_.BuildIndex("ucountry", "country");
    store_.SetUniqueIndexing(false);
    EXPECT_EQ(Walk(), unique_order);
    store_.CloseAll();
  }
}

TEST_F(IndexTest, SeekFollowsThePrefixRule) {
  CountryTable({"USA", "Belgium", "belgium", "Belgium"});
  store_.BuildIndex("country", "country");
  struct Case {
    std::string key;
    bool found;
    int64_t record;
  };
  const Case cases[] = {
      {"Bel", true, 2},         {"Belgium ", true, 2}, {"belgium", true, 3},
      {"USA", true, 1},         {"Bz", false, 5},      {"", true, 2},
      {"Belgium  x", false, 5}, {"A", false, 5},       {"zzz", false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("key '" + c.key + "'");
    store_.Goto(1);
    EXPECT_EQ(store_.Seek(c.key), c.found);
    EXPECT_EQ(store_.Found(), c.found);
    EXPECT_EQ(store_.RecNo(), c.record);
    EXPECT_EQ(store_.Eof(), !c.found);
  }
  // Walking on from a seek goes on in key order.
  store_.Seek("Belgium");
  store_.Skip(1);
  EXPECT_EQ(store_.RecNo(), 4);
  EXPECT_FALSE(store_.Found());
}

TEST_F(IndexTest, LongKeyIsCutToTheKeyWidth) {
  store_.CreateTable("words", {{"word", 'C', 50, 0}, {"varname", 'C', 10, 0}});
  const std::string long_text = std::string(50, 'a') + std::string(30, 'b');
  for (const std::string& word : {std::string(49, 'a') + "b", std::string(50, 'a')}) {
    store_.AppendBlank();
    store_.Write("word", word);
  }
  store_.BuildIndex("words", "word");
  EXPECT_TRUE(store_.Seek(long_text));
  EXPECT_EQ(store_.RecNo(), 2);
}

TEST_F(IndexTest, EmptyTableAndEmptyKey) {
  CountryTable({});
  store_.BuildIndex("country", "country");
  EXPECT_TRUE(store_.Eof());
  EXPECT_FALSE(store_.Seek(""));
  EXPECT_TRUE(store_.Eof());
}

TEST_F(IndexTest, NumericKeysSortByValue) {
  store_.CreateTable("words", {{"word", 'C', 5, 0}, {"varnr", 'N', 6, 0}});
  for (int v : {10, 2, 11, 1, 9}) {
    store_.AppendBlank();
    store_.WriteNumber("varnr", v);
  }
  store_.BuildIndex("varnr", "varnr");
  std::vector<double> values;
  for (store_.GoTop(); !store_.Eof(); store_.Skip(1)) values.push_back(store_.ReadNumber("varnr"));
  EXPECT_EQ(values, (std::vector<double>{1, 2, 9, 10, 11}));
  EXPECT_TRUE(store_.Seek("10"));
  EXPECT_EQ(store_.RecNo(), 1);
}

TEST_F(IndexTest, UpperKeyIgnoresCase) {
  store_.CreateTable("au", {{"au", 'C', 10, 0}});
  for (const char* name : {"smith, j", "Adams, B", "SMITH, A"}) {
    store_.AppendBlank();
    store_.Write("au", name);
  }
  store_.BuildIndex("au9", "upper(au)");
  EXPECT_EQ(Walk(), (std::vector<int64_t>{2, 3, 1}));
  EXPECT_TRUE(store_.Seek("SMITH, J"));
  EXPECT_EQ(store_.RecNo(), 1);
  EXPECT_EQ(store_.Read("au"), "smith, j  ");
  EXPECT_FALSE(store_.Seek("smith"));
}

// The edge-table pattern: appends under an open index, the key written after
// the append, seeks for keys just written; checked against a model.
TEST_F(IndexTest, AppendsAndKeyWritesKeepTheIndexCurrent) {
  store_.CreateTable("edgelist", {{"both", 'C', 12, 0}, {"val", 'N', 6, 0}});
  store_.BuildIndex("both", "both");
  std::multimap<std::string, int64_t> model;  // key -> record
  std::map<int64_t, std::string> key_of;
  std::mt19937 random(11);
  for (int i = 0; i < 6000; ++i) {
    std::string key =
        "v" + std::to_string(random() % 400) + "v" + std::to_string(random() % 9) + "_";
    key.resize(12, ' ');
    if (store_.Seek(key)) {
      store_.WriteNumber("val", store_.ReadNumber("val") + 1);
      EXPECT_EQ(model.find(key)->second, store_.RecNo());
      continue;
    }
    EXPECT_EQ(model.count(key), 0u);
    store_.AppendBlank();
    store_.Write("both", key);
    store_.WriteNumber("val", 1);
    model.emplace(key, store_.RecNo());
    key_of[store_.RecNo()] = key;
  }
  // Rewriting keys of existing records moves their entries.
  for (int64_t r = 1; r <= store_.RecCount(); r += 7) {
    store_.Goto(r);
    std::string key = "a" + std::to_string(r % 50);
    key.resize(12, ' ');
    store_.Write("both", key);
    auto range = model.equal_range(key_of[r]);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == r) {
        model.erase(it);
        break;
      }
    }
    model.emplace(key, r);
  }
  std::vector<std::pair<std::string, int64_t>> expected(model.begin(), model.end());
  std::sort(expected.begin(), expected.end());
  std::vector<std::pair<std::string, int64_t>> walked;
  for (store_.GoTop(); !store_.Eof(); store_.Skip(1)) {
    walked.emplace_back(store_.Read("both"), store_.RecNo());
  }
  EXPECT_EQ(walked, expected);

  // The index file written at close holds the same order.
  store_.CloseAll();
  store_.Use("edgelist");
  store_.OpenIndex("both");
  walked.clear();
  for (store_.GoTop(); !store_.Eof(); store_.Skip(1)) {
    walked.emplace_back(store_.Read("both"), store_.RecNo());
  }
  EXPECT_EQ(walked, expected);
}

// An index over this many records is sorted in runs, merged into its file
// and read from there; its file, walks and seeks must be those of an index
// kept in memory, and it must come back into memory on the first key write.
// An index of 300,000 records, built in sorted runs merged into its file and
// read from there: its order, its file's entries, seeks, walks both ways, the
// unique switch, and a key write that brings it back into memory.
void CheckLargeIndexKeptInItsFile(Store& store, const TempDir& dir) {
  constexpr int64_t kRecords = 300000;
  store.CreateTable("cs", {{"nr", 'C', 8, 0}, {"country", 'C', 24, 0}});
  std::mt19937 random(5);
  std::vector<std::string> keys;  // by record, from 1
  keys.emplace_back();
  for (int64_t r = 1; r <= kRecords; ++r) {
    // Many ties, and keys that differ only after their sixteenth byte.
    std::string key = "Country of the world " + std::to_string(random() % 3000);
    key.resize(24, ' ');
    keys.push_back(key);
    store.AppendBlank();
    store.Write("country", key);
  }
  std::vector<std::pair<std::string, int64_t>> expected;
  for (int64_t r = 1; r <= kRecords; ++r) expected.emplace_back(keys[r], r);
  std::sort(expected.begin(), expected.end());
  auto walk = [&] {
    std::vector<std::pair<std::string, int64_t>> walked;
    for (store.GoTop(); !store.Eof(); store.Skip(1)) {
      walked.emplace_back(store.Read("country"), store.RecNo());
    }
    return walked;
  };
  // The entries of the file: each key and its record number, little-endian.
  auto entries_of = [](const std::vector<std::pair<std::string, int64_t>>& order) {
    std::string bytes;
    for (const auto& [key, record] : order) {
      bytes += key;
      for (int b = 0; b < 4; ++b) bytes += static_cast<char>((record >> (8 * b)) & 0xFF);
    }
    return bytes;
  };

  store.BuildIndex("country", "country");
  EXPECT_EQ(walk(), expected);
  std::string file = testing::ReadFile(dir.path() / "country.ntx");
  ASSERT_GE(file.size(), 22u);
  EXPECT_EQ(file.substr(file.size() - expected.size() * 28), entries_of(expected));
  EXPECT_EQ(file.substr(0, 22).substr(16, 4), std::string("\xE0\x93\x04\x00", 4));
  EXPECT_FALSE(store.FileExists("country.ntx.runs"));

  // Seeks: the first entry of a key or prefix; backwards from the end.
  for (const std::string& wanted :
       {keys[77], keys[kRecords], std::string("Country of the world 12")}) {
    auto first =
        std::lower_bound(expected.begin(), expected.end(), std::make_pair(wanted, int64_t{0}));
    ASSERT_TRUE(store.Seek(wanted)) << wanted;
    EXPECT_EQ(store.RecNo(), first->second);
  }
  EXPECT_FALSE(store.Seek("Country of the worlds"));
  EXPECT_FALSE(store.Seek("Z"));
  walk();  // to the end
  store.Skip(-1);
  EXPECT_EQ(store.RecNo(), expected.back().second);
  store.Skip(-1);
  EXPECT_EQ(store.RecNo(), expected[expected.size() - 2].second);

  // Unique: the first record of each key.
  store.SetUniqueIndexing(true);
  store.BuildIndex("ucountry", "country");
  store.SetUniqueIndexing(false);
  std::vector<std::pair<std::string, int64_t>> distinct;
  for (const auto& entry : expected) {
    if (distinct.empty() || distinct.back().first != entry.first) distinct.push_back(entry);
  }
  EXPECT_EQ(walk(), distinct);
  file = testing::ReadFile(dir.path() / "ucountry.ntx");
  EXPECT_EQ(file.substr(file.size() - distinct.size() * 28), entries_of(distinct));

  // A key write and an append bring the index into memory and keep it current.
  store.BuildIndex("country", "country");
  store.Goto(10);
  std::string rewritten = "Aaa";
  rewritten.resize(24, ' ');
  store.Write("country", rewritten);
  store.AppendBlank();
  store.Write("country", keys[10]);
  expected.erase(
      std::find(expected.begin(), expected.end(), std::make_pair(keys[10], int64_t{10})));
  expected.emplace_back(rewritten, 10);
  expected.emplace_back(keys[10], kRecords + 1);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(walk(), expected);
  store.CloseAll();
  file = testing::ReadFile(dir.path() / "country.ntx");
  EXPECT_EQ(file.substr(file.size() - expected.size() * 28), entries_of(expected));
}

TEST_F(IndexTest, LargeIndexKeptInItsFile) { CheckLargeIndexKeptInItsFile(store_, dir_); }

// The same with many small runs (and a merge whose read-ahead is shared out
// among them) and one sample key in 512 entries.
TEST_F(IndexTest, LargeIndexFromManyRunsWithWideSampleStride) {
  Index::FileBuildLimits& limits = Index::file_build_limits();
  const Index::FileBuildLimits saved = limits;
  limits = {.run_records = 4099, .most_samples = 1000};
  CheckLargeIndexKeptInItsFile(store_, dir_);
  limits = saved;
}

// The same sorted in one run: the merge takes it from memory, with no
// scratch file.
TEST_F(IndexTest, LargeIndexFromOneRun) {
  Index::FileBuildLimits& limits = Index::file_build_limits();
  const Index::FileBuildLimits saved = limits;
  limits.run_records = 1 << 20;
  CheckLargeIndexKeptInItsFile(store_, dir_);
  limits = saved;
}

// An index given its order by the caller (records in key order and their
// keys) is the index a sort makes, file bytes included: kept in its file
// when large, built in memory when small, with and without the unique switch.
// A source that visits too few records is not trusted: the index is sorted.
TEST(IndexInOrderTest, KnownOrderGivesTheSortedIndex) {
  for (const int64_t records : {int64_t{1000}, int64_t{300000}}) {
    for (const bool unique : {false, true}) {
      SCOPED_TRACE(std::to_string(records) + (unique ? " unique" : ""));
      TempDir dir;
      ScriptedConsole console{"x"};
      Store store{console, dir.path()};
      store.CreateTable("cs", {{"nr", 'C', 8, 0}, {"country", 'C', 24, 0}});
      std::mt19937 random(7);
      std::vector<std::string> keys(1);  // by record, from 1
      for (int64_t r = 1; r <= records; ++r) {
        std::string key = "Country " + std::to_string(random() % 5000);
        key.resize(24, ' ');
        keys.push_back(key);
        store.AppendBlank();
        store.Write("country", key);
      }
      store.SetUniqueIndexing(unique);
      store.BuildIndex("sorted", "country");
      std::vector<uint32_t> order(static_cast<size_t>(records));
      std::iota(order.begin(), order.end(), 1u);
      std::stable_sort(order.begin(), order.end(),
                       [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
      auto visit_order = [&](size_t skipped) {
        return [&, skipped](const Store::IndexEntryVisit& visit) {
          for (size_t i = skipped; i < order.size(); ++i) visit(order[i], keys[order[i]].data());
        };
      };
      store.BuildIndexInOrder("short", "country", records, visit_order(1));
      store.BuildIndexInOrder("given", "country", records, visit_order(0));
      std::vector<int64_t> walked;
      for (store.GoTop(); !store.Eof(); store.Skip(1)) walked.push_back(store.RecNo());
      ASSERT_TRUE(store.Seek(keys[records / 2]));
      EXPECT_EQ(keys[static_cast<size_t>(store.RecNo())], keys[records / 2]);
      store.CloseAll();
      EXPECT_EQ(testing::ReadFile(dir.path() / "given.ntx"),
                testing::ReadFile(dir.path() / "sorted.ntx"));
      EXPECT_EQ(testing::ReadFile(dir.path() / "short.ntx"),
                testing::ReadFile(dir.path() / "sorted.ntx"));
      std::vector<int64_t> expected;
      for (const uint32_t r : order) {
        if (!unique || expected.empty() || keys[static_cast<size_t>(expected.back())] != keys[r]) {
          expected.push_back(r);
        }
      }
      EXPECT_EQ(walked, expected);
    }
  }
}

// A noted index is copied while the note holds, and built otherwise. The
// source file's entries are put out of order first, which a copy carries over
// and a build does not, so the file made tells which it was.
TEST(IndexNoteTest, NotedIndexIsCopiedWhileTheNoteHolds) {
  constexpr int64_t kRecords = 150000;
  struct Case {
    const char* name;
    std::function<void(Store&)> between;  // after the note is taken
    const char* key = "country";
    bool unique = false;
    bool copied;
  };
  const std::vector<Case> cases = {
      {"nothing in between", [](Store&) {}, "country", false, true},
      {"one sample key in 256 entries",
       [](Store&) { Index::file_build_limits().most_samples = 1000; }, "country", false, true},
      {"an alert since", [](Store& store) { store.OpenIndex("missing"); }, "country", false, false},
      {"a record more", [](Store& store) { store.AppendBlank(); }, "country", false, false},
      {"another index since", [](Store& store) { store.BuildIndex("other", "nr"); }, "country",
       false, false},
      {"another key", [](Store&) {}, "upper(country)", false, false},
      {"unique", [](Store&) {}, "country", true, false},
      {"a source cut short",
       [](Store& store) { std::filesystem::resize_file(store.PathOf("first.ntx"), 1000); },
       "country", false, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ScriptedConsole console;
    console.alert_answers = {"Default"};
    Store store(console, dir.path());
    store.CreateTable("cs", {{"nr", 'C', 8, 0}, {"country", 'C', 24, 0}});
    std::mt19937 random(7);
    for (int64_t r = 1; r <= kRecords; ++r) {
      store.AppendBlank();
      store.Write("country", "Country " + std::to_string(random() % 5000));
    }
    IndexNote note;
    store.BuildIndex("first", "country", nullptr, &note);
    store.CloseAll();
    // The first two entries' record numbers swapped: no build writes that.
    std::string source = testing::ReadFile(dir.path() / "first.ntx");
    const size_t entries = source.size() - 28 * kRecords;
    std::swap_ranges(source.begin() + entries + 24, source.begin() + entries + 28,
                     source.begin() + entries + 28 + 24);
    testing::WriteFile(dir.path() / "first.ntx", source);
    store.Use("cs");
    c.between(store);
    const int64_t records = store.RecCount();
    store.SetUniqueIndexing(c.unique);
    store.BuildIndex("second", c.key, &note, nullptr);
    store.SetUniqueIndexing(false);
    Index::file_build_limits() = Index::FileBuildLimits();
    // Where the seeks land and how many entries a walk meets (not the first
    // key, whose entries were swapped).
    auto seeks = [&] {
      std::vector<int64_t> found;
      for (int k = 1; k < 5000; k += 97) {
        const std::string key = "Country " + std::to_string(k);
        store.Seek(c.key[0] == 'u' ? Upper(key) : key);
        found.push_back(store.RecNo());
      }
      int64_t walked = 0;
      for (store.GoTop(); !store.Eof(); store.Skip(1)) ++walked;
      found.push_back(walked);
      store.CloseAll();
      return found;
    };
    const std::vector<int64_t> found = seeks();
    const std::string made = testing::ReadFile(dir.path() / "second.ntx");
    store.Use("cs");
    store.SetUniqueIndexing(c.unique);
    store.BuildIndex("built", c.key);
    store.SetUniqueIndexing(false);
    EXPECT_EQ(found, seeks()) << c.name;
    // (Compared as a whole, but not printed: the files are megabytes.)
    EXPECT_TRUE(made == (c.copied ? source : testing::ReadFile(dir.path() / "built.ntx")))
        << c.name;
    if (!c.unique) {
      EXPECT_EQ(found.back(), records) << c.name;
    }
  }
}

TEST_F(IndexTest, OpenIndexReadsTheFileBack) {
  CountryTable({"USA", "Belgium", "belgium", "Belgium"});
  store_.SetUniqueIndexing(true);
  store_.BuildIndex("ucountry", "country");
  store_.SetUniqueIndexing(false);
  store_.CloseAll();
  store_.Use("cs");
  EXPECT_EQ(store_.RecNo(), 1);
  store_.OpenIndex("ucountry");
  EXPECT_EQ(store_.RecNo(), 2);
  EXPECT_EQ(Walk(), (std::vector<int64_t>{2, 1, 3}));
  EXPECT_TRUE(store_.Seek("bel"));

  console_.alert_answers = {"Default"};
  store_.OpenIndex("missing");
  ASSERT_EQ(console_.alerts.size(), 1u);
  EXPECT_EQ(
      console_.alerts[0],
      (std::vector<std::string>{"Error DBFNTX/1003  Open error: missing.ntx", "(DOS Error 2)"}));
}

TEST_F(IndexTest, PackRebuildsTheIndex) {
  CountryTable({"USA", "Belgium", "France", "Austria"});
  store_.BuildIndex("country", "country");
  store_.Seek("Belgium");
  store_.MarkDeleted();
  store_.Pack();
  EXPECT_EQ(store_.RecNo(), 1);
  EXPECT_EQ(Walk(), (std::vector<int64_t>{3, 2, 1}));
  EXPECT_FALSE(store_.Seek("Belgium"));
}

TEST_F(IndexTest, IndexCreateFailure) {
  CountryTable({"USA"});
  std::filesystem::create_directory(dir_.path() / "country.ntx");
  console_.alert_answers = {"Default"};
  store_.BuildIndex("country", "country");
  ASSERT_EQ(console_.alerts.size(), 1u);
  EXPECT_EQ(console_.alerts[0][0], "Error DBFNTX/1006  Create error: country.ntx");
  store_.GoTop();
  EXPECT_EQ(Walk(), (std::vector<int64_t>{1}));  // no index
}

}  // namespace
}  // namespace wosnet
