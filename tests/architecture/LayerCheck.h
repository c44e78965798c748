// Checks a source tree against its declared layers: the order of folders,
// and which of the project's libraries each folder's targets link.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace architecture {

// The layer table the build writes: lines "layer <folder>", lowest first,
// and "target <folder> <name>: <linked libraries of the project>".
struct LayerTable {
  std::vector<std::string> layers;
  std::map<std::string, std::string> targetFolder;              // target name -> folder
  std::map<std::string, std::vector<std::string>> targetLinks;  // target name -> linked targets
};

LayerTable ParseLayerTable(const std::string& text);

// Every link to a library that is unknown or not in a lower layer.
std::vector<std::string> CheckLinks(const LayerTable& table);

// The folders whose headers code in `folder` may include: those of the
// libraries its targets link, directly or through each other.
std::set<std::string> ReachableFolders(const LayerTable& table, const std::string& folder);

// Every include under `root` that goes up or sideways where the table does
// not allow it, every window header seen by engine code, every reach into
// another folder's detail/, and every source file in a folder the table does
// not list. Folders named in `skip` (tests, benchmarks, tools) are not read,
// nor hidden folders, nor folders the table lists without a target (not built
// in this build). Build folders inside the tree are not read whatever their
// names: those at the paths in `buildFolders` and any folder that holds a
// CMakeCache.txt.
std::vector<std::string> CheckIncludes(const std::filesystem::path& root, const LayerTable& table,
                                       const std::set<std::string>& skip,
                                       const std::vector<std::filesystem::path>& buildFolders = {});

// The folders a document lists as its layers, in the order it gives them:
// every item "- `<folder>/` ..." of its first section, top layer first.
std::vector<std::string> DocumentedLayers(const std::string& markdown);

}  // namespace architecture
