// One saved export style as listed from the user's styles folder: the style
// read from its file, or a damaged entry that only shows the file.
#pragma once

#include <filesystem>
#include <string>

#include "model/BookData.h"

namespace model {

struct SavedHouseStyle {
  std::u16string displayName;  // the file's "name", else the file name without its extension
  std::filesystem::path filePath;
  HouseStyle style;            // id "user:" + UTF-8 name when loaded; a fresh style otherwise
  bool loaded = false;         // false for a damaged entry, which is never used as a style
  std::string error;           // UTF-8; empty when loaded
};

}  // namespace model
