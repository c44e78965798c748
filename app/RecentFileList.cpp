// The recent-file list and its settings values.
#include "app/RecentFileList.h"

#include <algorithm>

#include "platform/TextConvert.h"

namespace app {
namespace {

constexpr std::u16string_view kSection = u"Recent File List";

// Turns a zero-based index into a one-based value name: 0 gives "File1" and 3 gives "File4".
// std::to_string yields ASCII digits, which widen to char16_t unchanged.
std::u16string EntryName(size_t index) {
  std::u16string name = u"File";
  for (char c : std::to_string(index + 1)) name += static_cast<char16_t>(c);
  return name;
}

}  // namespace

RecentFileList::RecentFileList(platform::ISettingsStore& settings) : settings_(settings) {}

void RecentFileList::Load() {
  paths_.clear();
  for (size_t i = 0; i < kMaxEntries; ++i) {
    const std::u16string value = settings_.GetString(kSection, EntryName(i), u"");
    if (value.empty()) continue;
    std::filesystem::path path(platform::Utf16ToUtf8(value));
    // Of two equal stored paths the one with the lower number, the newer, stays.
    if (std::find(paths_.begin(), paths_.end(), path) == paths_.end()) paths_.push_back(std::move(path));
  }
}

void RecentFileList::Add(std::filesystem::path path) {
  if (path.empty()) return;
  // Erasing before inserting moves a known path to the front without growing the list.
  std::erase(paths_, path);
  paths_.insert(paths_.begin(), std::move(path));
  if (paths_.size() > kMaxEntries) paths_.resize(kMaxEntries);
  Write();
}

void RecentFileList::Remove(std::filesystem::path path) {
  std::erase(paths_, path);
  Write();
}

void RecentFileList::Write() {
  // Visits all four slots, not just the used ones: with two paths left, the old File3 and File4
  // are deleted.
  for (size_t i = 0; i < kMaxEntries; ++i) {
    if (i < paths_.size()) {
      settings_.WriteString(kSection, EntryName(i), platform::Utf8ToUtf16(paths_[i].string()));
    } else {
      settings_.DeleteValue(kSection, EntryName(i));
    }
  }
}

}  // namespace app
