// Points fontconfig and the shipped-font folder at the test fonts before any
// test runs, so results do not depend on the machine's fonts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestFonts.h"
#include "typeset/ShippedFonts.h"

namespace {

class TestFontsEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    setenv("FONTCONFIG_FILE", (typeset::test::TestFonts() / "fonts.conf").c_str(), 1);
    typeset::SetShippedFontsFolder(typeset::test::ShippedFonts());
  }
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new TestFontsEnvironment);

}  // namespace
