// Which exports give UTF-8 tables (and so a .cpg beside each table).
#include "run/table_files.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace wosnet {
namespace {

using testing::TempDir;
using testing::WriteFile;

TEST(ExportsAreUtf8Test, DecidedByEveryExportsBytes) {
  TempDir dir;
  WriteFile(dir / "ascii.txt", "PT J\r\nAU Smith, J\r\nER\r\n");
  WriteFile(dir / "utf8.txt", "PT J\r\nAU Ols\xC3\xA9n, P\r\nER\r\n");
  WriteFile(dir / "marked.txt", "\xEF\xBB\xBFPT J\r\nAU Smith, J\r\nER\r\n");
  WriteFile(dir / "latin1.txt", "PT J\r\nAU Ols\xE9n, P\r\nER\r\n");
  WriteFile(dir / "utf16.txt", std::string("\xFF\xFEP\0T\0", 6));
  // A character cut by a 4 MB read is still one character.
  std::string long_export(4 << 20, 'a');
  long_export.replace(long_export.size() - 1, 1, "\xC3\xA9");
  WriteFile(dir / "long.txt", long_export);
  const struct {
    std::vector<std::string> files;
    bool utf8;
  } cases[] = {
      {{"utf8.txt"}, true},
      {{"marked.txt"}, true},
      {{"utf16.txt"}, true},
      {{"long.txt"}, true},
      {{"ascii.txt"}, false},  // nothing says UTF-8
      {{"ascii.txt", "utf8.txt"}, true},
      {{"latin1.txt"}, false},
      {{"utf8.txt", "latin1.txt"}, false},
      {{"utf8.txt", "missing.txt"}, false},
  };
  for (const auto& c : cases) {
    std::vector<ExportFile> files;
    std::string names;
    for (const std::string& name : c.files) {
      files.push_back(ExportFile{dir / name, name});
      names += name + " ";
    }
    EXPECT_EQ(ExportsAreUtf8(files), c.utf8) << names;
  }
}

}  // namespace
}  // namespace wosnet
