// A drawing compared whole with the file of its expected bytes in the source
// tree; on a difference the drawing made is left in the temporary folder, to
// look at or to take as the new expected file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace wosnet::testing {

inline void ExpectGoldenFile(const std::string& actual, const std::string& relative_path) {
  const std::filesystem::path expected_path =
      std::filesystem::path(WOSNET_SOURCE_DIR) / relative_path;
  std::ifstream file(expected_path, std::ios::binary);
  std::stringstream expected;
  expected << file.rdbuf();
  if (actual == expected.str()) return;
  const std::filesystem::path name = expected_path.filename();
  const auto actual_path = std::filesystem::temp_directory_path() /
                           (name.stem().string() + ".actual" + name.extension().string());
  std::ofstream(actual_path, std::ios::binary) << actual;
  ADD_FAILURE() << "the bytes differ from " << expected_path << "; written: " << actual_path;
}

}  // namespace wosnet::testing
