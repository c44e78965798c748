// Tests of export metadata, crop sizes and the locale questions.
#include "typeset/ExportMetadata.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace typeset {
namespace {

TEST(ExportMetadata, TitleAuthorAndLanguage) {
  BookData book;
  // With no book title and no path, the fixed fallback title is used, and an unset language reads
  // as "en".
  EXPECT_EQ(GetExportMetadata(book, u"").title, u"Quillfern Export");
  EXPECT_EQ(GetExportMetadata(book, u"").language, u"en");
  // With no book title, the file name supplies one. Folders are cut off at a slash or a backslash,
  // and only the last extension goes, so "Harbour 2.final.qfk" keeps its ".final".
  EXPECT_EQ(GetExportMetadata(book, u"/home/a/Harbour 2.final.qfk").title, u"Harbour 2.final");
  EXPECT_EQ(GetExportMetadata(book, u"C:\\Books\\Tide.qfk").title, u"Tide");
  EXPECT_EQ(GetExportMetadata(book, u"/home/a/README").title, u"README");
  // Cutting the extension from ".qfk" leaves nothing, so this path ends at the same fallback as an
  // empty one.
  EXPECT_EQ(GetExportMetadata(book, u"/home/a/.qfk").title, u"Quillfern Export");
  book.title = u"Sea";
  book.author = u"Ann";
  book.language = u"de";
  // Fields set in the book win over both the path and the defaults.
  const ExportMetadata m = GetExportMetadata(book, u"/x/Other.qfk");
  EXPECT_EQ(m.title, u"Sea");
  EXPECT_EQ(m.author, u"Ann");
  EXPECT_EQ(m.language, u"de");
}

TEST(ExportMetadata, HeadingLevelOfStyle) {
  const std::pair<int32_t, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}};
  for (const auto& [style, level] : cases) EXPECT_EQ(HeadingLevelOfStyle(style), level);
}

PictureEditStep Step(uint32_t kind, float x, float y, float w, float h) {
  PictureEditStep step;
  step.kind = kind;
  // A crop keeps x, y, width and height in the first four slots.
  const float values[] = {x, y, w, h};
  // The slots hold raw 32-bit words, so each float is stored by its bits. A numeric conversion
  // would lose fractions and could not carry the NaN and negative values used below.
  for (int i = 0; i < 4; ++i) step.slots[i] = std::bit_cast<uint32_t>(values[i]);
  return step;
}

TEST(ExportMetadata, CroppedPictureSize) {
  PictureAsset asset;
  asset.width = 100, asset.height = 50;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Crops apply in order, each to what the last one left: two crops at x 10 with oversized widths
  // take 100 to 90 and then to 80. Fractions are cut (20.7 gives 20), a negative y counts as 0
  // without shortening the height, and neither side drops below 1. The step of kind 2 changes
  // nothing, so the crop after it still sees 100 and leaves 10.
  const struct {
    std::vector<PictureEditStep> steps;
    int32_t width, height;
  } cases[] = {
      {{}, 100, 50},
      {{Step(1, 10, 0, 1000, 1000), Step(1, 10, 0, 1000, 1000)}, 80, 50},
      {{Step(1, 0, 0, 0, 0)}, 1, 1},
      {{Step(1, 500, 500, 10, 10)}, 1, 1},
      {{Step(1, 10.9f, -5, 20.7f, 30)}, 20, 30},
      {{Step(2, 10, 10, 5, 5), Step(1, 90, 0, 50, 5)}, 10, 5},
      {{Step(1, nan, 1e30f, -1e30f, nan)}, 1, 1},
  };
  for (const auto& c : cases) {
    // No row expects -1, so a call that left its outputs unset would fail here.
    int32_t w = -1, h = -1;
    CroppedPictureSize(asset, c.steps, w, h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
  asset.width = 300, asset.height = 200;
  int32_t w = -1, h = -1;
  CroppedPictureSize(asset, {Step(1, 10, 10, 100, 50)}, w, h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 50);
}

TEST(ExportMetadata, BritishEnglishLocaleNames) {
  // Case is ignored, either separator works, and an encoding or modifier after the region does not
  // matter. The region must match as a whole, which is why "en-gbx" fails.
  const std::pair<const char*, bool> cases[] = {
      {"en-GB", true},        {"en-GB-oxendict", true}, {"en_AU", true},  {"en_GB.UTF-8", true},
      {"EN-ie", true},        {"en_NZ@euro", true},     {"en-ZA", true},  {"en-US", false},
      {"en-gbx", false},      {"en", false},            {"", false},      {"C", false},
      {"en_US.UTF-8", false}, {"de_DE.UTF-8", false},
  };
  for (const auto& [name, british] : cases) EXPECT_EQ(IsBritishEnglishLocaleName(name), british) << name;
}

TEST(ExportMetadata, LocaleQuestionsReadTheEnvironment) {
  const char* saved = std::getenv("LC_ALL");
  // The text is copied because a later setenv may invalidate the pointer from getenv. After this
  // line the pointer only tells whether the variable was set.
  const std::string old = saved ? saved : "";
  setenv("LC_ALL", "en_GB.UTF-8", 1);
  EXPECT_TRUE(IsBritishEnglishLocale());
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_FALSE(IsBritishEnglishLocale());
  EXPECT_TRUE(IsMetricLocale());
  // A locale name the system does not know must answer false and not fail.
  setenv("LC_ALL", "xx_NOWHERE", 1);
  EXPECT_FALSE(IsMetricLocale());
  // Unset and empty are different states, so each is put back as it was. The checks above are
  // EXPECT and do not return early, so this also runs after a failed one.
  if (saved) {
    setenv("LC_ALL", old.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

}  // namespace
}  // namespace typeset
