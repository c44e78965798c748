// Tests of installed families through the test fontconfig configuration.
#include "typeset/SystemFonts.h"

#include <gtest/gtest.h>

#include "platform/TextConvert.h"

namespace typeset {
namespace {

// Lookup goes by the exact family name. A change of case or a missing space finds nothing, and a
// family that is not found reports false in every flag and 0 in fsType.
TEST(SystemFonts, FindSystemFontFamily) {
  // The Split Family row has a bold and an italic but no regular face, and its outline, embedding
  // and subsetting flags are expected false along with hasRegular.
  const struct {
    const char16_t* name;
    bool installed, trueType, embeddable, regular, bold, italic, boldItalic;
    uint16_t fsType;
  } cases[] = {
      {u"Liberation Serif", true, true, true, true, true, true, true, 0},
      {u"Times New Roman", true, true, true, true, true, true, true, 0},  // through its stand-in
      {u"Restricted Serif", true, true, false, true, false, false, false, 2},
      {u"Cff Serif", true, false, true, true, false, false, false, 8},
      {u"Split Family", true, false, false, false, true, true, false, 0},
      {u"liberation serif", false, false, false, false, false, false, false, 0},
      {u"LiberationSerif", false, false, false, false, false, false, false, 0},
      {u"Nowhere Sans", false, false, false, false, false, false, false, 0},
      {u"", false, false, false, false, false, false, false, 0},
  };
  for (const auto& c : cases) {
    const SystemFamilyInfo info = FindSystemFontFamily(c.name);
    // Copying each char16_t into a char suits these names because they are all ASCII; the trace
    // then names the failing row.
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    EXPECT_EQ(info.installed, c.installed);
    EXPECT_EQ(info.trueTypeOutlines, c.trueType);
    EXPECT_EQ(info.embeddable, c.embeddable);
    EXPECT_EQ(info.subsettable, c.regular);  // no test font sets the no-subsetting bit
    EXPECT_EQ(info.hasRegular, c.regular);
    EXPECT_EQ(info.hasBold, c.bold);
    EXPECT_EQ(info.hasItalic, c.italic);
    EXPECT_EQ(info.hasBoldItalic, c.boldItalic);
    EXPECT_EQ(info.fsType, c.fsType);
  }
}

// A single refusing bit decides: 0x208 holds the permitted 8 but is refused for its 0x200, and
// 0x12 is refused for its 2.
TEST(SystemFonts, EmbeddingBits) {
  const std::pair<uint16_t, bool> cases[] = {{0, true},      {2, false},     {4, true},     {8, true},
                                             {0x12, false},  {0x200, false}, {0x100, true}, {0x208, false}};
  for (const auto& [fsType, permitted] : cases) EXPECT_EQ(EmbeddingPermitted(fsType), permitted) << fsType;
}

TEST(SystemFonts, LoadSystemFaceTakesExactStyles) {
  // The two flags ask for bold and then italic.
  auto bold = LoadSystemFace(u"Liberation Serif", true, false);
  ASSERT_TRUE(bold);
  EXPECT_TRUE(bold->Metrics().bold);
  EXPECT_FALSE(bold->Metrics().italic);
  EXPECT_FALSE(bold->loadedFromFile);
  EXPECT_TRUE(LoadSystemFace(u"Liberation Serif", true, true)->Metrics().italic);
  // Restricted Serif has only a regular face, so a request for another style yields null rather
  // than the regular in its place.
  EXPECT_EQ(LoadSystemFace(u"Restricted Serif", true, false), nullptr);
  EXPECT_EQ(LoadSystemFace(u"Restricted Serif", false, true), nullptr);
  // Having bold and italic as separate faces does not satisfy a request for both at once.
  EXPECT_EQ(LoadSystemFace(u"Split Family", true, true), nullptr);
  EXPECT_EQ(LoadSystemFace(u"Georgia", false, false), nullptr);  // no stand-in in the test fonts
  EXPECT_EQ(LoadSystemFace(u"Segoe UI", false, false)->Metrics().familyName, u"DejaVu Sans");
  EXPECT_EQ(LoadSystemFace(u"Consolas", false, false)->Metrics().familyName, u"Inconsolata");
}

TEST(SystemFonts, FallbackFaces) {
  FontSet set;
  // The argument names the monospace family alone; the symbol and interface fallbacks are filled
  // by the same call.
  set.AddFallbackFaces(u"Consolas");
  EXPECT_TRUE(set.IsLoaded(kMonospace));
  EXPECT_EQ(set.slots[kSymbolFallback]->Metrics().familyName, u"DejaVu Sans");
  EXPECT_TRUE(set.IsLoaded(kInterfaceFallback));

  // The TrueType Inconsolata wins over Debian's CFF one.
  EXPECT_TRUE(set.slots[kMonospace]->Metrics().trueTypeOutlines);
  EXPECT_TRUE(set.notices.empty());

  // A set that is itself named Segoe UI gets no interface fallback. The symbol fallback still
  // loads, although the monospace family passed here is one that cannot be embedded.
  FontSet segoe;
  segoe.name = u"Segoe UI";
  segoe.AddFallbackFaces(u"Restricted Serif");
  EXPECT_TRUE(segoe.IsLoaded(kSymbolFallback));
  EXPECT_FALSE(segoe.IsLoaded(kInterfaceFallback));
}

// A monospace family a PDF could not embed is left out with a notice naming
// it, and monospace text falls back to the body face.
TEST(SystemFonts, UnembeddableMonospaceFallsBackToBody) {
  // The two families fail for different reasons, Restricted Serif by its fsType of 2 and Cff Serif
  // by its lack of TrueType outlines, yet they share one notice text.
  for (const char16_t* family : {u"Restricted Serif", u"Cff Serif"}) {
    FontSet set;
    set.AddFallbackFaces(family);
    EXPECT_FALSE(set.IsLoaded(kMonospace));
    EXPECT_EQ(set.ResolveSlot(kMonospace), kBodyRegular);
    // This has to be an assertion, since the next check indexes the first notice.
    ASSERT_EQ(set.notices.size(), 1u);
    EXPECT_EQ(set.notices[0], "The monospace font " + platform::Utf16ToUtf8(family) +
                                  " cannot be embedded in a PDF (it has no TrueType outlines or its licence does not "
                                  "permit embedding); the body font is used instead.");
  }
}

// The table gives names without asking whether they are installed: Georgia maps to Gelasio here,
// while loading Georgia from the test fonts yields null. Its keys are case-sensitive too, and an
// unknown name gives an empty list.
TEST(SystemFonts, Aliases) {
  EXPECT_EQ(FontAliases(u"Georgia"), std::vector<std::u16string>{u"Gelasio"});
  EXPECT_EQ(FontAliases(u"Segoe UI Symbol"), (std::vector<std::u16string>{u"DejaVu Sans", u"Noto Sans Symbols 2"}));
  EXPECT_TRUE(FontAliases(u"georgia").empty());
}

}  // namespace
}  // namespace typeset
