// Books, folders and outside checkers for the export tests.
#pragma once

#include "tests/support/ShellCommand.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/BookData.h"
#include "platform/ImageCodec.h"

namespace exporttest {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder : public testing_support::TempFolder {
 public:
  TempFolder() : testing_support::TempFolder("qf-export") {}
  const std::filesystem::path& path() const { return Path(); }
};

// Binary mode keeps line ends and picture bytes as they are. A file that cannot be opened gives an
// empty string, not an error.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  // The unnamed stream closes at the end of this statement, so the file can be read back as soon
  // as the function returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::filesystem::path DataPath(const std::string& name) {
  return std::filesystem::path(QUILLFERN_TEST_DATA_DIR) / "formats" / name;
}

// Compares with a file of expected text; QUILLFERN_UPDATE_GOLDEN=1 rewrites it.
inline void ExpectGolden(const std::string& actual, const std::string& name) {
  const auto path = DataPath(name);
  // Only the variable's presence counts: a value of 0 rewrites the file too.
  if (std::getenv("QUILLFERN_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path, actual);
  }
  // After a rewrite this reads the new file back, so an update run passes if the write worked.
  EXPECT_EQ(actual, ReadFile(path)) << "differs from " << path;
}

using CommandResult = testsupport::ShellRun;

// Runs a shell command; its standard output and error together.
inline CommandResult RunCommand(const std::string& command) { return testsupport::RunShell(command + " 2>&1"); }

// Single quotes keep spaces and dollar signs from the shell; the path itself must hold no single
// quote.
inline std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The archive's entry names in stored order.
inline std::vector<std::string> ZipEntries(const std::filesystem::path& path) {
  std::vector<std::string> names;
  // unzip prints one name to a line. Its error text arrives in the same output, so a broken
  // archive can yield lines that are no entry names.
  std::istringstream lines(RunCommand("unzip -Z1 " + Quote(path)).output);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  return names;
}

// The entry's bytes come back through standard output, without a temporary file. unzip reads the
// name as a pattern, so brackets and asterisks in it are not literal.
inline std::string ZipEntry(const std::filesystem::path& path, const std::string& name) {
  return RunCommand("unzip -p " + Quote(path) + " '" + name + "'").output;
}

// A block with a single version that shares the block's id; the defaults make it an ordinary body
// paragraph.
inline BookBlock TextBlock(uint32_t id, std::u16string text, uint8_t structure = kStructureBody,
                           int32_t style = kStyleParagraph, uint32_t kind = kBlockText) {
  BookBlock block;
  block.id = id;
  block.kind = kind;
  block.structure = structure;
  block.paragraphStyle = style;
  BlockVersion version;
  version.id = id;
  version.SetText(std::move(text));
  block.versions.push_back(std::move(version));
  return block;
}

// Holds just the picture's id; the test must put the picture into the pool under that id.
inline BookBlock PictureBlock(uint32_t id, uint32_t pictureId) {
  BookBlock block;
  block.id = id;
  block.kind = kBlockPicture;
  block.picture.pictureId = pictureId;
  return block;
}

// A PNG of `width` x `height` in two colours.
inline PictureAsset Picture(int width, int height) {
  platform::RasterImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows follow one another without padding: at width 60, the pixel x = 2, y = 1 starts at
      // byte (60 + 2) * 4 = 248.
      auto* p = &image.pixels[(static_cast<size_t>(y) * width + x) * 4];
      // Grows from left to right and stays below 255: at width 60, column 30 gives 127 and the
      // last column 250.
      p[0] = static_cast<uint8_t>(x * 255 / width);
      p[1] = static_cast<uint8_t>(y * 255 / height);
      p[2] = 128;
      p[3] = 255;
    }
  PictureAsset asset;
  asset.bytes = platform::EncodePng(image).bytes;
  asset.width = width;
  asset.height = height;
  return asset;
}

}  // namespace exporttest
