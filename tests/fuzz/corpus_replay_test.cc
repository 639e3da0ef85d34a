// Replays the fuzz corpus without libFuzzer: every file under
// tests/fuzz/corpus/<target>/ goes through its target once, so inputs that
// once broke the program stay fixed in the ordinary test run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ReadFile;
using testing::SourcePath;

std::vector<std::filesystem::path> CorpusFiles(const char* target) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(
           SourcePath(std::string("tests/fuzz/corpus/") + target))) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(CorpusReplayTest, NormaliserKeepsItsPropertiesOnEveryCorpusFile) {
  const auto files = CorpusFiles("normalise");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    fuzz::CheckNormalise(ReadFile(file));  // aborts when a property breaks
  }
}

TEST(CorpusReplayTest, WholeRunGoesThroughEveryCorpusFile) {
  const auto files = CorpusFiles("import");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    fuzz::RunWholeImport(ReadFile(file));
  }
}

TEST(CorpusReplayTest, NetworkCountsAgreeUnderBudgetsOnEveryCorpusFile) {
  const auto files = CorpusFiles("budget");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    fuzz::CountsAgreeUnderBudgets(ReadFile(file));  // aborts on a difference
  }
}

TEST(CorpusReplayTest, NetworkFromTablesGoesThroughEveryCorpusFile) {
  const auto files = CorpusFiles("tables");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    fuzz::BuildNetworkFromTables(ReadFile(file));
  }
}

// The properties themselves: the model and the checks accept the worked
// example and notice a broken result.
TEST(CorpusReplayTest, ModelFollowsTheChunkSteps) {
  std::string title(250, 't');
  std::string input = "PT J\r\nAU Smith, J\r\nTI " + title + "\r\nER\r\n\r\nEF\r\n";
  ASSERT_EQ(input.size(), 284u);
  EXPECT_EQ(fuzz::ModelNormalise(input), "PT J\r\nAU Smith, J\r\nTI " + title.substr(0, 178) +
                                             "|||\r\n   " + title.substr(178) +
                                             "\r\nER\r\n\r\nEF\r\n");
  EXPECT_EQ(fuzz::ModelNormalise(""), std::string(100, ' ') + "|||\r\n");
  EXPECT_TRUE(fuzz::KeptInOrder("abc", "a|||\n   bc"));
  EXPECT_FALSE(fuzz::KeptInOrder("abc", "acb"));
  EXPECT_FALSE(fuzz::KeptInOrder("abc", "ab"));
}

}  // namespace
}  // namespace wosnet
