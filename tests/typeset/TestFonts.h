// Where the typeset tests find their fonts: a private fontconfig
// configuration and a stand-in shipped folder, set before any font lookup.
#pragma once

#include <filesystem>

namespace typeset::test {

inline std::filesystem::path TestFonts() { return QUILLFERN_TEST_FONTS; }
inline std::filesystem::path InstalledFonts() { return TestFonts() / "installed"; }
inline std::filesystem::path ShippedFonts() { return TestFonts() / "shipped"; }
inline std::filesystem::path FontFiles() { return TestFonts() / "files"; }

}  // namespace typeset::test
