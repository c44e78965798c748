// Tests of the shipped-family table, the shipped-face cache and font sets.
#include "typeset/ShippedFonts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <iostream>

#include "TestFonts.h"

namespace typeset {
namespace {

namespace fs = std::filesystem;

// Runs a test against another shipped folder, restoring the test one after.
class ShippedFolder {
 public:
  explicit ShippedFolder(const fs::path& folder) { SetShippedFontsFolder(folder); }
  ~ShippedFolder() { SetShippedFontsFolder(test::ShippedFonts()); }
};

TEST(ShippedFonts, TableLookups) {
  const auto& table = GetBundledFontFamilies();
  ASSERT_EQ(table.size(), 16u);
  EXPECT_EQ(table.front().name, u"EB Garamond");
  EXPECT_EQ(FindBundledFontFamily(u"Cormorant Garamond Italic")->baseFamily, u"Cormorant Garamond");
  EXPECT_FALSE(FindBundledFontFamily(u"Cardo")->boldItalicFile.has_value());
  EXPECT_EQ(FindBundledFontFamily(u"eb garamond"), nullptr);
  EXPECT_EQ(FindBundledFontFamily(u"Lora "), nullptr);
  EXPECT_TRUE(FindBundledFontFamily(u"Marcellus")->IsAvailable());
  EXPECT_FALSE(FindBundledFontFamily(u"Lora")->IsAvailable());
  EXPECT_EQ(ShippedDisplayFontPath(1), test::ShippedFonts() / "PinyonScript-Regular.ttf");
  EXPECT_EQ(ShippedDisplayFontPath(3), test::ShippedFonts() / "");
}

TEST(ShippedFonts, PrivateFontFilesListsEachExistingFileOnce) {
  const std::vector<fs::path> expected = {
      test::ShippedFonts() / "LibreBaskerville-Regular.ttf", test::ShippedFonts() / "LibreBaskerville-Italic.ttf",
      test::ShippedFonts() / "LibreBaskerville-BoldItalic.ttf", test::ShippedFonts() / "Cinzel-Regular.ttf",
      test::ShippedFonts() / "Marcellus-Regular.ttf", test::ShippedFonts() / "CormorantGaramond-MediumItalic.ttf"};
  EXPECT_EQ(PrivateFontFiles(), expected);
}

TEST(ShippedFonts, FaceCacheRemembersFirstAnswer) {
  // A folder of this test's own, removed at the end.
  std::string pattern = (fs::temp_directory_path() / "shipped-cache-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  struct Remover {
    fs::path path;
    ~Remover() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } remover{folder};
  fs::copy_file(test::ShippedFonts() / "Marcellus-Regular.ttf", folder / "Marcellus-Regular.ttf");
  ShippedFolder use(folder);

  EXPECT_EQ(LoadShippedFontFace(std::nullopt), nullptr);
  const auto face = LoadShippedFontFace(u"Marcellus-Regular.ttf");
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->loadedFromFile);
  EXPECT_EQ(LoadShippedFontFace(u"Lora-Regular.ttf"), nullptr);

  fs::remove(folder / "Marcellus-Regular.ttf");
  fs::copy_file(test::ShippedFonts() / "Marcellus-Regular.ttf", folder / "Lora-Regular.ttf");
  EXPECT_EQ(LoadShippedFontFace(u"Marcellus-Regular.ttf"), face);
  EXPECT_EQ(LoadShippedFontFace(u"Lora-Regular.ttf"), nullptr);
}

TEST(ShippedFonts, BuildFontSetFillsSlotsFromShippedAndInstalledFamilies) {
  const auto set = BuildFontSet({u"Libre Baskerville", u"Marcellus", u"Liberation Serif"});
  ASSERT_TRUE(set);
  EXPECT_EQ(set->name, u"Libre Baskerville");
  const std::vector<uint8_t> loaded = {0, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14};
  for (uint8_t slot = 0; slot < kFontSlotCount; ++slot) {
    EXPECT_EQ(set->IsLoaded(slot), std::find(loaded.begin(), loaded.end(), slot) != loaded.end()) << int(slot);
  }
  // Marcellus has only a regular: its bold is its regular, its italic the body's.
  EXPECT_EQ(set->ResolveSlot(kTitleBold), kTitleRegular);
  EXPECT_EQ(set->ResolveSlot(kTitleItalic), kBodyItalic);
  // The body has no bold file: bold text uses the regular face.
  EXPECT_EQ(set->ResolveSlot(kBodyBold), kBodyRegular);
  EXPECT_TRUE(set->Face(kBodyRegular).loadedFromFile);
  EXPECT_FALSE(set->Face(kHeadingRegular).loadedFromFile);

  EXPECT_EQ(BuildFontSet({u"Nowhere Sans", u"Marcellus", u""}), nullptr);
}

// Title and heading families pass the body's embedding test; one that fails
// falls back to the body with a notice naming it.
TEST(ShippedFonts, BuildFontSetLeavesOutUnembeddableFamilies) {
  const auto set = BuildFontSet({u"Liberation Serif", u"Restricted Serif", u"Cff Serif"});
  ASSERT_TRUE(set);
  for (uint8_t slot = kTitleRegular; slot <= kHeadingBoldItalic; ++slot) EXPECT_FALSE(set->IsLoaded(slot));
  EXPECT_EQ(set->ResolveSlot(kTitleRegular), kBodyRegular);
  EXPECT_EQ(set->ResolveSlot(kHeadingBold), kBodyBold);
  const std::string why =
      " cannot be embedded in a PDF (it has no TrueType outlines or its licence does not permit embedding); ";
  EXPECT_EQ(set->notices, (std::vector<std::string>{"The title font Restricted Serif" + why + "the body font is used instead.",
                                                    "The heading font Cff Serif" + why + "the body font is used instead."}));

  // A body that fails makes no set (the caller tries the next candidate).
  EXPECT_EQ(BuildFontSet({u"Cff Serif", u"", u""}), nullptr);
  EXPECT_EQ(BuildFontSet({u"Restricted Serif", u"", u""}), nullptr);
}

TEST(ShippedFonts, MakeFontSetSkipsUnusableBodies) {
  const struct {
    const char16_t* body;
    const char16_t* used;
  } cases[] = {
      {u"Liberation Serif", u"Liberation Serif"},
      {u"Restricted Serif", u"Libre Baskerville"},
      {u"Cff Serif", u"Libre Baskerville"},
      {u"Split Family", u"Libre Baskerville"},
      {u"Lora", u"Libre Baskerville"},  // shipped but missing here
      {u"", u"Libre Baskerville"},
  };
  for (const auto& c : cases) {
    std::u16string used = u"stale";
    const auto set = MakeFontSet({c.body, u"", u""}, u"Libre Baskerville", u"Georgia", &used);
    ASSERT_TRUE(set);
    EXPECT_EQ(used, c.used);
    EXPECT_EQ(set->name, c.used);
  }
}

TEST(ShippedFonts, MakeFontSetWithoutAnyUsableBody) {
  std::u16string used = u"stale";
  EXPECT_EQ(MakeFontSet({u"Restricted Serif", u"", u""}, u"Lora", u"Georgia", &used), nullptr);
  EXPECT_TRUE(used.empty());

  // Without the shipped folder, installed families still make sets.
  ShippedFolder use(fs::path(testing::TempDir()) / "no-such-folder");
  EXPECT_TRUE(PrivateFontFiles().empty());
  EXPECT_FALSE(FindBundledFontFamily(u"Marcellus")->IsAvailable());
  EXPECT_TRUE(MakeFontSet({u"Times New Roman", u"", u""}, u"Libre Baskerville", u"Georgia", &used));
  EXPECT_EQ(used, u"Times New Roman");
}

// A shipped family whose file is missing falls back; the user is told once,
// with the file's name and the command that fetches the fonts.
TEST(ShippedFonts, MissingShippedFileIsToldOnce) {
  // Setting the folder starts a fresh record of what is missing from it.
  ShippedFolder use(test::ShippedFonts());
  EXPECT_EQ(TakeMissingShippedFontNotice(), u"");
  std::u16string used;
  ASSERT_TRUE(MakeFontSet({u"Lora", u"", u""}, u"Libre Baskerville", u"Georgia", &used));
  EXPECT_EQ(used, u"Libre Baskerville");
  const std::u16string notice = TakeMissingShippedFontNotice();
  EXPECT_NE(notice.find(u"Lora-Regular.ttf"), std::u16string::npos);
  EXPECT_NE(notice.find(u"Lora is shown in another typeface"), std::u16string::npos);
  EXPECT_NE(notice.find(u"bash scripts/setup.sh"), std::u16string::npos);
  EXPECT_EQ(TakeMissingShippedFontNotice(), u"");
  // The same family asked for again is not told again.
  ASSERT_TRUE(MakeFontSet({u"Lora", u"", u""}, u"Libre Baskerville", u"Georgia", &used));
  EXPECT_EQ(TakeMissingShippedFontNotice(), u"");
}

TEST(ShippedFonts, PrimeGlyphs) {
  EXPECT_TRUE(FontHasPrimeGlyphs(u"Liberation Serif"));
  EXPECT_TRUE(FontHasPrimeGlyphs(u"Nowhere Sans"));  // through Libre Baskerville
  ShippedFolder use(fs::path(testing::TempDir()) / "no-such-folder");
  EXPECT_FALSE(FontHasPrimeGlyphs(u"Nowhere Sans"));
}

// The folder that set-up fills from the font packages: every row the packages
// offer is there.
TEST(ShippedFonts, SetUpGathersEveryShippedFamily) {
  const fs::path folder = fs::path(QUILLFERN_SOURCE_DIR) / "resources" / "fonts";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "scripts/setup-fonts.sh has not run";
  ShippedFolder use(folder);
  for (const ShippedFontEntry& row : GetBundledFontFamilies()) {
    std::cout << "  shipped family " << std::string(row.name.begin(), row.name.end())
              << (row.IsAvailable() ? ": available" : ": missing") << "\n";
    EXPECT_TRUE(row.IsAvailable());
  }
  for (int typeface = 0; typeface < 3; ++typeface) EXPECT_TRUE(fs::is_regular_file(ShippedDisplayFontPath(typeface)));
  EXPECT_TRUE(fs::is_regular_file(folder / "aliases" / "Gelasio-Regular.ttf"));
}

}  // namespace
}  // namespace typeset
