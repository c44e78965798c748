// Font files that the program's windows draw with by family name, added for
// this process alone (other programs do not see them).
#pragma once

#include <filesystem>
#include <vector>

namespace ui {

// Adds each file to the fonts that window text is laid out with, so that a
// family of those files can be asked for by its name. Call on the UI thread,
// before the first window opens. A file that cannot be added is passed over;
// a file added before is not added again. Answers how many were added now.
int AddPrivateFontFiles(const std::vector<std::filesystem::path>& files);

}  // namespace ui
