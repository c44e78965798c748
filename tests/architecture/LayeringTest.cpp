// Keeps the layers honest: engine code never sees wxWidgets or a window
// header, and no folder reaches into another folder's private detail/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = QUILLFERN_SOURCE_DIR;

bool IsSourceFile(const fs::path& path) {
  const auto ext = path.extension();
  return ext == ".h" || ext == ".cpp" || ext == ".hpp";
}

bool IsOutsideTheProgram(const fs::path& relative) {
  const auto top = relative.begin()->string();
  return top == "tests" || top == "bench" || top == "tools" || top == "cmake" || top.rfind("build", 0) == 0 ||
         top.front() == '.';
}

bool IsWindowCode(const fs::path& relative) {
  for (const auto& part : relative) {
    if (part == "ui") return true;
  }
  return false;
}

// The header named by an #include line, or "" for any other line.
std::string IncludedHeader(const std::string& line) {
  size_t pos = line.find_first_not_of(" \t");
  if (pos == std::string::npos || line[pos] != '#') return "";
  pos = line.find_first_not_of(" \t", pos + 1);
  if (pos == std::string::npos || line.compare(pos, 7, "include") != 0) return "";
  pos = line.find_first_of("<\"", pos + 7);
  if (pos == std::string::npos) return "";
  const size_t end = line.find_first_of(">\"", pos + 1);
  return end == std::string::npos ? "" : line.substr(pos + 1, end - pos - 1);
}

std::vector<std::pair<fs::path, std::string>> Includes() {
  std::vector<std::pair<fs::path, std::string>> found;
  for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
    const auto relative = fs::relative(it->path(), kRoot);
    if (it->is_directory() && IsOutsideTheProgram(relative)) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || !IsSourceFile(it->path())) continue;
    std::ifstream in(it->path());
    std::string line;
    while (std::getline(in, line)) {
      if (std::string header = IncludedHeader(line); !header.empty()) found.emplace_back(relative, header);
    }
  }
  return found;
}

}  // namespace

TEST(Layering, EngineCodeNeverIncludesWindowCode) {
  const auto includes = Includes();
  ASSERT_FALSE(includes.empty());
  for (const auto& [file, header] : includes) {
    if (IsWindowCode(file)) continue;
    EXPECT_FALSE(header.rfind("wx/", 0) == 0) << file << " includes " << header;
    EXPECT_EQ(header.find("/ui/"), std::string::npos) << file << " includes " << header;
    EXPECT_FALSE(header.rfind("gtk/", 0) == 0) << file << " includes " << header;
  }
}

TEST(Layering, DetailHeadersStayInsideTheirFolder) {
  for (const auto& [file, header] : Includes()) {
    const auto at = header.find("/detail/");
    if (at == std::string::npos) continue;
    const std::string owner = header.substr(0, at);
    const std::string folder = file.parent_path().string();
    EXPECT_TRUE(folder == owner || folder.rfind(owner + "/", 0) == 0) << file << " reaches into " << header;
  }
}
