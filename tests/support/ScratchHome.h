// A home folder of a test's own: HOME and the XDG configuration and data
// folders point into a fresh temporary folder for the program's code, so
// settings, documents, the last script and autosaves never reach the real
// home. Removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"

namespace testing_support {

class ScratchHome {
 public:
  explicit ScratchHome(std::string_view prefix = "quillfern-home")
      : folder_(prefix),
        home_("HOME", folder_.Path().string()),
        config_("XDG_CONFIG_HOME", (folder_.Path() / ".config").string()),
        data_("XDG_DATA_HOME", (folder_.Path() / ".local/share").string()) {}

  const std::filesystem::path& Path() const { return folder_.Path(); }

 private:
  TempFolder folder_;
  ScopedVariable home_;
  ScopedVariable config_;
  ScopedVariable data_;
};

}  // namespace testing_support
