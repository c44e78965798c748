// The shipped font files a test needs, from resources/fonts of the source
// tree. They are fetched by set-up, not kept in the repository, so a test
// whose expected values depend on them skips, naming the set-up step, in a
// checkout where set-up has not fetched them:
//
//   SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf", "CinzelDecorative-Bold.ttf");
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace testing_support {

inline std::filesystem::path ShippedFontsSourceFolder() {
  return std::filesystem::path(QUILLFERN_SOURCE_DIR) / "resources" / "fonts";
}

// The files of `names` missing from the shipped folder, separated by ", ".
inline std::string MissingShippedFonts(std::initializer_list<const char*> names) {
  std::string missing;
  for (const char* name : names) {
    std::error_code error;
    if (std::filesystem::is_regular_file(ShippedFontsSourceFolder() / name, error)) continue;
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  return missing;
}

}  // namespace testing_support

#define SKIP_WITHOUT_SHIPPED_FONTS(...)                                                                  \
  if (const std::string missingFonts = ::testing_support::MissingShippedFonts({__VA_ARGS__});         \
      !missingFonts.empty())                                                                           \
  GTEST_SKIP() << "shipped fonts missing from " << ::testing_support::ShippedFontsSourceFolder().string() \
               << " (" << missingFonts << "); run bash scripts/setup.sh to fetch them"
