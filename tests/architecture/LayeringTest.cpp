// Keeps the layers honest: every include and every link of the program goes
// to a folder below it that its libraries name, engine code never sees a
// window header, and no folder reaches into another folder's detail/. Also
// keeps number text in one place: only the platform calls std::to_chars.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "LayerCheck.h"
#include "tests/support/TempFolder.h"

namespace architecture {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = QUILLFERN_SOURCE_DIR;
const fs::path kFixture = kRoot / "tests" / "architecture" / "fixture";
const std::set<std::string> kOutsideTheProgram = {"tests", "bench", "tools", "cmake", "scripts", "resources", "docs"};

LayerTable ReadTable(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return ParseLayerTable(text.str());
}

std::string Lines(const std::vector<std::string>& problems) {
  std::string text;
  for (const auto& problem : problems) text += problem + "\n";
  return text;
}

TEST(Layering, TheProgramKeepsItsLayers) {
  const LayerTable table = ReadTable(QUILLFERN_LAYER_TABLE);
  ASSERT_GE(table.layers.size(), 3u);
  EXPECT_EQ(table.layers.front(), "platform");
  EXPECT_TRUE(table.targetFolder.contains("quillfern_model"));
  EXPECT_EQ(Lines(CheckLinks(table)), "");
  EXPECT_EQ(Lines(CheckIncludes(kRoot, table, kOutsideTheProgram, {QUILLFERN_BINARY_DIR})), "");
}

// The architecture document names every layer, top first, in the order the
// build declares them, so a reader never learns an order the build breaks.
TEST(Layering, TheArchitectureDocumentListsTheLayersInTheBuildsOrder) {
  const LayerTable table = ReadTable(QUILLFERN_LAYER_TABLE);
  std::ifstream in(kRoot / "docs" / "architecture.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::vector<std::string> documented = DocumentedLayers(text.str());
  const std::vector<std::string> built(table.layers.rbegin(), table.layers.rend());
  EXPECT_EQ(Lines(documented), Lines(built));
  EXPECT_EQ(DocumentedLayers("# Layers\n\nTop first.\n\n- `high/ui/` Windows.\n- `low/` Engines.\n\n"
                             "## Beside\n\n- `tools/` Builders.\n"),
            (std::vector<std::string>{"high/ui", "low"}));
}

TEST(Layering, ReachIsTransitiveAndDownward) {
  const LayerTable table = ReadTable(QUILLFERN_LAYER_TABLE);
  const auto document = ReachableFolders(table, "document");
  EXPECT_TRUE(document.contains("model"));
  EXPECT_TRUE(document.contains("platform"));
  EXPECT_FALSE(document.contains("app"));
  EXPECT_TRUE(ReachableFolders(table, "platform").empty());
}

TEST(Layering, ReportsEveryKindOfBreach) {
  const LayerTable table = ReadTable(kFixture / "layers.txt");
  EXPECT_EQ(CheckLinks(table), std::vector<std::string>{});
  const std::vector<std::string> expected = {
      "mid/Mid.cpp includes high/ui/Window.h: a layer above",
      "mid/Mid.cpp includes low/detail/Private.h: another folder's detail/",
      "mid/Mid.cpp includes side/Side.h: a folder its libraries do not link",
      "mid/Mid.cpp includes wx/string.h: engine code sees a window header",
      "stray/Stray.cpp is in no layer",
  };
  EXPECT_EQ(CheckIncludes(kFixture, table, {}), expected);
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Build folders inside the tree hold generated sources (CMake's compiler
// probe, generated tables) that belong to no layer; they are known by their
// cache file or their path, never by their names.
TEST(Layering, SkipsBuildFoldersWhateverTheirNames) {
  const fs::path root = testing_support::MakeTempFolder("quillfern-layers");
  fs::remove_all(root);
  fs::copy(kFixture, root, fs::copy_options::recursive);
  WriteFile(root / "out" / "CMakeCache.txt", "CMAKE_HOME_DIRECTORY:INTERNAL=..\n");
  WriteFile(root / "out" / "CMakeFiles" / "3.25.1" / "CompilerIdCXX" / "CMakeCXXCompilerId.cpp", "int main() {}\n");
  WriteFile(root / "out" / "low" / "generated" / "Table.cpp", "#include \"high/ui/Window.h\"\n");
  WriteFile(root / "made" / "typeset" / "generated" / "HyphenationTable.cpp", "#include <wx/string.h>\n");
  const LayerTable table = ReadTable(kFixture / "layers.txt");
  const std::vector<std::string> expected = {
      "mid/Mid.cpp includes high/ui/Window.h: a layer above",
      "mid/Mid.cpp includes low/detail/Private.h: another folder's detail/",
      "mid/Mid.cpp includes side/Side.h: a folder its libraries do not link",
      "mid/Mid.cpp includes wx/string.h: engine code sees a window header",
      "stray/Stray.cpp is in no layer",
  };
  // "made" has no cache file yet (a build folder being configured): named by
  // its path, spelt another way.
  EXPECT_EQ(CheckIncludes(root, table, {}, {root / "low" / ".." / "made"}), expected);
  EXPECT_EQ(CheckIncludes(root, table, {}).size(), expected.size() + 1);  // made/... is in no layer
  fs::remove_all(root);
}

// A failed std::to_chars leaves its buffer unwritten, and a site that uses
// the result unchecked writes those bytes into a file; the platform's number
// text checks every result, so every other folder goes through it.
TEST(Layering, OnlyThePlatformsNumberTextCallsToChars) {
  const LayerTable table = ReadTable(QUILLFERN_LAYER_TABLE);
  std::set<std::string> folders;
  for (const auto& layer : table.layers) folders.insert(layer.substr(0, layer.find('/')));
  std::vector<std::string> sites;
  for (const auto& folder : folders) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
      const std::string relative = fs::relative(entry.path(), kRoot).generic_string();
      const auto extension = entry.path().extension();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      if (relative == "platform/Numbers.h") continue;
      std::ifstream in(entry.path());
      int number = 0;
      for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.find("std::to_chars(") != std::string::npos) sites.push_back(relative + ":" + std::to_string(number));
      }
    }
  }
  EXPECT_EQ(Lines(sites), "");
}

TEST(Layering, ReportsLinksThatGoUpOrSideways) {
  const LayerTable table = ParseLayerTable(
      "layer low\nlayer mid\nlayer high\n"
      "target low fx_low: fx_high\n"  // a cycle through fx_high
      "target mid fx_mid: fx_low fx_mid2 fx_missing\n"
      "target mid fx_mid2: fx_low\n"
      "target high fx_high: fx_mid\n");
  const std::vector<std::string> expected = {
      "fx_low (low) links fx_high (high), which is not below it",
      "fx_mid (mid) links fx_mid2 (mid), which is not below it",
      "fx_mid links fx_missing, which no layer declares",
  };
  EXPECT_EQ(CheckLinks(table), expected);
}

}  // namespace
}  // namespace architecture
