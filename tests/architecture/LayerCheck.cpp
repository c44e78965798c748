// Reads include lines and the layer table, and reports what breaks the layers.
#include "LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace architecture {
namespace {

bool IsSourceFile(const fs::path& path) {
  const auto ext = path.extension();
  return ext == ".h" || ext == ".cpp" || ext == ".hpp";
}

// Window folders are "ui" and "<subsystem>/ui"; every other folder is engine code.
bool IsWindowFolder(const std::string& folder) { return folder == "ui" || folder.ends_with("/ui"); }

// The header named by an #include line, or "" for any other line.
std::string IncludedHeader(const std::string& line) {
  size_t pos = line.find_first_not_of(" \t");
  if (pos == std::string::npos || line[pos] != '#') return "";
  pos = line.find_first_not_of(" \t", pos + 1);
  // Whitespace on either side of the # is skipped first, so "#  include <wx/dc.h>" is read like
  // the plain form and gives "wx/dc.h".
  if (pos == std::string::npos || line.compare(pos, 7, "include") != 0) return "";
  pos = line.find_first_of("<\"", pos + 7);
  if (pos == std::string::npos) return "";
  const size_t end = line.find_first_of(">\"", pos + 1);
  return end == std::string::npos ? "" : line.substr(pos + 1, end - pos - 1);
}

// The deepest listed folder that holds `path` (a path relative to the root,
// with '/' separators), or "" when none does.
std::string OwningFolder(const LayerTable& table, const std::string& path) {
  std::string best;
  for (const auto& folder : table.layers) {
    // The slash test keeps a layer "app" from claiming "apple/A.h", and the size test before it
    // keeps that index inside the path. The longest match wins: with layers "llm" and "llm/ui",
    // the path "llm/ui/Dlg.h" belongs to "llm/ui" in whichever order they are listed.
    if (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/' &&
        folder.size() > best.size()) {
      best = folder;
    }
  }
  return best;
}

// The path with links and dot segments resolved, so that two spellings of one
// folder compare equal.
fs::path Resolved(const fs::path& path) {
  // The error_code form reports failure without throwing, and the path may end in parts that don't
  // exist yet. On failure only the spelling is tidied, with no links followed.
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : resolved;
}

bool IsBuildFolder(const fs::path& folder, const std::set<fs::path>& buildFolders) {
  std::error_code error;
  return fs::exists(folder / "CMakeCache.txt", error) || buildFolders.contains(Resolved(folder));
}

// The position in the table is the height of the layer, lowest first. A folder that is not listed
// gets layers.size(), one past the highest layer, and CheckLinks tests for that value.
size_t LayerIndex(const LayerTable& table, const std::string& folder) {
  return static_cast<size_t>(std::find(table.layers.begin(), table.layers.end(), folder) - table.layers.begin());
}

}  // namespace

// Takes lines such as "layer llm" and "target llm llmcore: platformcore", where the words after
// the target's name are the libraries it links. Lines of another kind are ignored. The order of
// the layer lines matters, since LayerIndex compares by it.
LayerTable ParseLayerTable(const std::string& text) {
  LayerTable table;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, folder, name;
    words >> kind >> folder;
    if (kind == "layer") {
      table.layers.push_back(folder);
    } else if (kind == "target") {
      words >> name;
      if (name.ends_with(':')) name.pop_back();
      table.targetFolder[name] = folder;
      // Creates the entry even for a target that links nothing, so both maps hold the same names,
      // which the at() in CheckLinks depends on.
      auto& links = table.targetLinks[name];
      for (std::string lib; words >> lib;) links.push_back(lib);
    }
  }
  return table;
}

std::vector<std::string> CheckLinks(const LayerTable& table) {
  std::vector<std::string> problems;
  for (const auto& [name, links] : table.targetLinks) {
    const std::string& folder = table.targetFolder.at(name);
    const size_t own = LayerIndex(table, folder);
    if (own == table.layers.size()) problems.push_back(name + " is in " + folder + ", which is not a layer");
    for (const auto& lib : links) {
      const auto found = table.targetFolder.find(lib);
      if (found == table.targetFolder.end()) {
        // Equal counts as a problem too: a target may link only into strictly lower layers, so two
        // targets of one folder may not link each other.
        problems.push_back(name + " links " + lib + ", which no layer declares");
      } else if (LayerIndex(table, found->second) >= own) {
        problems.push_back(name + " (" + folder + ") links " + lib + " (" + found->second + "), which is not below it");
      }
    }
  }
  return problems;
}

// Walks the links from all targets of the folder at once, directly and through other libraries.
// Those targets start out as seen, so the folder itself is never in the result, and a cycle of
// links still ends.
std::set<std::string> ReachableFolders(const LayerTable& table, const std::string& folder) {
  std::set<std::string> folders;
  std::vector<std::string> pending;
  for (const auto& [name, owner] : table.targetFolder) {
    if (owner == folder) pending.push_back(name);
  }
  std::set<std::string> seen(pending.begin(), pending.end());
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    const auto links = table.targetLinks.find(name);
    if (links == table.targetLinks.end()) continue;
    for (const auto& lib : links->second) {
      const auto owner = table.targetFolder.find(lib);
      // The owner is tested first, so a library without a declared target is passed over and never
      // followed.
      if (owner == table.targetFolder.end() || !seen.insert(lib).second) continue;
      folders.insert(owner->second);
      pending.push_back(lib);
    }
  }
  return folders;
}

std::vector<std::string> CheckIncludes(const fs::path& root, const LayerTable& table,
                                       const std::set<std::string>& skip,
                                       const std::vector<fs::path>& buildFolders) {
  std::vector<std::string> problems;
  std::set<fs::path> builds;
  for (const auto& folder : buildFolders) builds.insert(Resolved(folder));
  std::map<std::string, std::set<std::string>> reachable;
  std::set<std::string> built;
  for (const auto& [name, owner] : table.targetFolder) built.insert(owner);
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), root).generic_string();
    // The skip names and the leading dot are compared with the first part of the path:
    // "tests/app_ui/fit" is tested as "tests".
    const std::string top = relative.substr(0, relative.find('/'));
    if (it->is_directory() && (skip.contains(top) || top.starts_with(".") || IsBuildFolder(it->path(), builds))) {
      // Keeps the iterator from entering this folder; the loop's ++it then goes on to the next
      // entry beside it.
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || !IsSourceFile(it->path())) continue;
    const std::string folder = OwningFolder(table, relative);
    if (folder.empty()) {
      problems.push_back(relative + " is in no layer");
      continue;
    }
    // A folder this build leaves out (window folders without wx) has no
    // recorded links to check its includes against.
    if (!built.contains(folder)) continue;
    // Worked out once for each folder, as its files all share the same links.
    if (!reachable.contains(folder)) reachable[folder] = ReachableFolders(table, folder);

    std::ifstream in(it->path());
    for (std::string line; std::getline(in, line);) {
      const std::string header = IncludedHeader(line);
      if (header.empty()) continue;
      const std::string where = relative + " includes " + header;
      // Has to come before the owner lookup, which finds no layer for a toolkit header and would
      // let it pass as an outside library's.
      if (!IsWindowFolder(folder) && (header.starts_with("wx/") || header.starts_with("gtk/"))) {
        problems.push_back(where + ": engine code sees a window header");
        continue;
      }
      const std::string target = OwningFolder(table, header);
      if (target.empty()) continue;  // an outside library's header
      const size_t at = header.find("/detail/");
      // For "llm/detail/Parse.h" the owner is "llm", so files in "llm" and in folders below it,
      // such as "llm/ui", may include it and others may not. Without a detail part the owner is
      // the including folder itself, which makes the next test false.
      const std::string detailOwner = at == std::string::npos ? folder : header.substr(0, at);
      if (folder != detailOwner && !folder.starts_with(detailOwner + "/")) {
        problems.push_back(where + ": another folder's detail/");
      } else if (target != folder && !reachable[folder].contains(target)) {
        // Both cases are errors; the table order only picks the wording, telling an include that
        // points up from one that lacks a link.
        const bool upward = LayerIndex(table, target) > LayerIndex(table, folder);
        problems.push_back(where + (upward ? ": a layer above" : ": a folder its libraries do not link"));
      }
    }
  }
  // Directory iteration has no set order, so sorting keeps the report the same from run to run.
  std::sort(problems.begin(), problems.end());
  return problems;
}

// Reads the list between the first heading and the next one of any level. An item like "-
// `llm/ui/` windows" gives "llm/ui"; one without the slash before the closing backtick is left
// out.
std::vector<std::string> DocumentedLayers(const std::string& markdown) {
  std::vector<std::string> folders;
  std::istringstream lines(markdown);
  bool inFirstSection = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("#")) {
      if (inFirstSection) break;
      inFirstSection = true;
      continue;
    }
    if (!inFirstSection || !line.starts_with("- `")) continue;
    const size_t end = line.find("/`", 3);
    if (end != std::string::npos) folders.push_back(line.substr(3, end - 3));
  }
  return folders;
}

}  // namespace architecture
