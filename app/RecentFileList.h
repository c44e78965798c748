// The File menu's list of recently opened and saved documents: four paths,
// newest first, kept in the settings section "Recent File List" as "File1"
// to "File4" and written the moment the list changes.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/SettingsStore.h"

namespace app {

class RecentFileList {
 public:
  static constexpr size_t kMaxEntries = 4;

  explicit RecentFileList(platform::ISettingsStore& settings);
  // Reads the list; empty values and gaps are skipped.
  void Load();
  // Puts `path` first (removing an earlier entry of the same path), drops the
  // oldest beyond four and writes the list. The path is taken by value: a
  // caller may pass one of the list's own entries.
  void Add(std::filesystem::path path);
  // Removes `path` (a file that no longer opens) and writes the list.
  void Remove(std::filesystem::path path);
  const std::vector<std::filesystem::path>& Paths() const { return paths_; }

 private:
  void Write();

  platform::ISettingsStore& settings_;
  std::vector<std::filesystem::path> paths_;
};

}  // namespace app
