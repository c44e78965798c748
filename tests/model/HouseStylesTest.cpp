// Tests: The built-in house-style table, its lookups, display names and comparisons.
#include "model/HouseStyles.h"

#include <gtest/gtest.h>

#include "model/DefaultToGeorgia.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

using namespace model;

namespace {

// One column of the built-in table, scales written as their shortest decimal
// form so that 0.8 and 0.7999999999999999 cannot be confused.
struct Expected {
  const char* id;
  uint32_t family;
  const char* paragraphScale;
  uint8_t opening, sink;
  const char* titleScale;
  uint8_t titleCase;
  bool titleBold;
  const char* subtitleScale;
  uint8_t subtitleCase;
  const char* spaceBelowLines;
  uint8_t numbering;
  const char* numberScale;
  uint8_t numberCase;
  const char* h2Scale;
  const char* h3Scale;
  uint8_t headingCase, firstLine, afterBreak, sceneBreak;
  const char* sceneScale;
  uint8_t dropCap;
  const char16_t* bodyFont;
  int32_t verso, recto;
  const char16_t* titleFont;
  const char16_t* headingFont;
};

constexpr auto P = kFamilyProse;
constexpr auto T = kFamilyTechnical;
constexpr auto As = kCaseAsTyped;
constexpr auto SC = kCaseSmallCaps;
constexpr auto ACS = kCaseAllCapsSpaced;
constexpr auto A = kHeadAuthor;
constexpr auto CT = kHeadChapterTitle;

// id, family, paragraph, opening, sink, title scale/case/bold, subtitle
// scale/case, space below, numbering/scale/case, h2, h3, heading case,
// first line, after break, scene break, scene scale, drop cap, body font,
// verso, recto, title font, heading font.
const Expected kTable[] = {
    {"prose.standard", P, "1.0", kOpeningPlain, kSinkNone, "1.0", As, true, "1.0", As, "0.0", kNumberingNone, "1.0", As,
     "0.7999999999999999", "0.9000000000000001", As, kParagraphNone, kParagraphNone, kSceneAsterisks, "1.0",
     kDropCapPlain, u"Crimson Pro", A, CT, u"", u""},
    {"epub.prose.standard", P, "1.0", kOpeningPlain, kSinkNone, "1.0", As, true, "1.0", As, "0.0", kNumberingDigits,
     "1.0", As, "0.7999999999999999", "0.9000000000000001", As, kParagraphNone, kParagraphNone, kSceneAsterisks, "1.0",
     kDropCapPlain, u"Crimson Pro", A, CT, u"", u""},
    {"prose.classic", P, "1.0", kOpeningClassic, kSinkThird, "1.0", As, false, "1.0", As, "3.0",
     kNumberingChapterWords, "1.0", SC, "0.7666666666666666", "0.8571428571428571", SC,
     kParagraphDropCapAndShortLeadIn, kParagraphShortLeadIn, kSceneAsterisks, "1.0", kDropCapPlain, u"EB Garamond", A,
     CT, u"", u""},
    {"epub.prose.classic", P, "1.0", kOpeningClassic, kSinkThird, "1.0", As, false, "1.0", As, "3.0",
     kNumberingChapterWords, "1.0", SC, "0.7666666666666666", "0.8571428571428571", SC, kParagraphShortLeadIn,
     kParagraphShortLeadIn, kSceneAsterisks, "1.0", kDropCapPlain, u"EB Garamond", A, CT, u"", u""},
    {"prose.modern", P, "1.0", kOpeningNumeral, kSinkQuarter, "0.8749999999999999", As, true, "1.0", As, "2.0",
     kNumberingDigits, "0.8333333333333334", As, "0.7999999999999999", "0.9000000000000001", As, kParagraphLeadIn,
     kParagraphNone, kSceneBlankLine, "1.0", kDropCapPlain, u"Lora", A, CT, u"Source Sans 3 Light", u""},
    {"prose.minimal", P, "1.0", kOpeningClassic, kSinkSixth, "0.75", As, false, "1.0", As, "2.0", kNumberingDigits,
     "1.2", ACS, "0.7333333333333334", "0.8571428571428571", SC, kParagraphNone, kParagraphNone, kSceneBlankLine, "1.0",
     kDropCapPlain, u"Crimson Pro", A, CT, u"", u""},
    {"prose.ornate", P, "1.0", kOpeningClassic, kSinkThird, "0.75", ACS, false, "1.0", As, "3.0", kNumberingRoman,
     "1.0", SC, "0.7333333333333334", "0.8571428571428571", SC, kParagraphDropCap, kParagraphLeadIn, kSceneFleuron,
     "1.0", kDropCapOrnamental, u"Libre Caslon Text", A, CT, u"Marcellus", u""},
    {"prose.elegant", P, "1.0", kOpeningClassic, kSinkThird, "1.0", As, false, "1.0", As, "3.0",
     kNumberingChapterWords, "1.0", SC, "0.7666666666666666", "0.8571428571428571", SC,
     kParagraphDropCapAndShortLeadIn, kParagraphShortLeadIn, kSceneAsterisks, "1.0", kDropCapItalic, u"EB Garamond",
     A, CT, u"Cormorant Garamond", u""},
    {"prose.romantic", P, "1.0", kOpeningClassic, kSinkQuarter, "1.0", As, false, "1.0", As, "3.0",
     kNumberingChapterWords, "1.0", SC, "0.7666666666666666", "0.8571428571428571", SC, kParagraphDropCap,
     kParagraphNone, kSceneFleuron, "1.0", kDropCapFlourish, u"Lora", A, CT, u"Cormorant Garamond Italic", u""},
    {"prose.heritage", P, "1.0", kOpeningClassic, kSinkThird, "1.0", As, false, "1.0", As, "3.0",
     kNumberingChapterWords, "1.0", SC, "0.7666666666666666", "0.8571428571428571", SC,
     kParagraphDropCapAndShortLeadIn, kParagraphShortLeadIn, kSceneAsterisks, "1.0", kDropCapInscriptional,
     u"Libre Caslon Text", A, CT, u"Cinzel", u""},
    {"prose.contemporary", P, "1.0", kOpeningPlain, kSinkNone, "1.0", As, true, "1.0", As, "0.0", kNumberingNone,
     "1.0", As, "0.7999999999999999", "0.9000000000000001", As, kParagraphDropCap, kParagraphNone, kSceneAsterisks,
     "1.0", kDropCapRaised, u"Libre Baskerville", A, CT, u"", u""},
    {"technical.standard", T, "1.0", kOpeningPlain, kSinkNone, "1.0", As, true, "1.0", As, "0.0", kNumberingNone,
     "1.0", As, "0.8666666666666667", "0.942857142857143", As, kParagraphNone, kParagraphNone, kSceneAsterisks, "1.0",
     kDropCapPlain, u"Crimson Pro", A, CT, u"Source Sans 3 Semibold", u"=title"},
    {"technical.clean", T, "1.0", kOpeningClassicLeft, kSinkSixth, "1.0", As, false, "1.0", As, "2.0", kNumberingNone,
     "1.0", SC, "0.8333333333333334", "0.942857142857143", As, kParagraphNone, kParagraphNone, kSceneRule, "1.0",
     kDropCapPlain, u"Lora", A, CT, u"Rosario", u"=title"},
};

double Exact(const char* text) {
  double value = std::nan("");
  std::from_chars(text, text + std::char_traits<char>::length(text), value);
  return value;
}

HouseStyle Builtin(const char* id) { return FindBuiltInHouseStyle(id); }

}  // namespace

TEST(HouseStyles, BuiltInTableHoldsEveryValueInOrder) {
  const auto& table = BuiltInHouseStyles();
  ASSERT_EQ(table.size(), std::size(kTable));
  for (size_t i = 0; i < table.size(); ++i) {
    const HouseStyle& s = table[i];
    const Expected& e = kTable[i];
    SCOPED_TRACE(e.id);
    EXPECT_EQ(s.id, e.id);
    EXPECT_EQ(s.family, e.family);
    EXPECT_EQ(s.paragraphScale, Exact(e.paragraphScale));
    EXPECT_EQ(s.opening, e.opening);
    EXPECT_EQ(s.sink, e.sink);
    EXPECT_EQ(s.titleScale, Exact(e.titleScale));
    EXPECT_EQ(s.titleCase, e.titleCase);
    EXPECT_EQ(s.titleBold, e.titleBold);
    EXPECT_EQ(s.subtitleScale, Exact(e.subtitleScale));
    EXPECT_EQ(s.subtitleCase, e.subtitleCase);
    EXPECT_EQ(s.spaceBelowLines, Exact(e.spaceBelowLines));
    EXPECT_EQ(s.numbering, e.numbering);
    EXPECT_EQ(s.numberScale, Exact(e.numberScale));
    EXPECT_EQ(s.numberCase, e.numberCase);
    EXPECT_EQ(s.h2Scale, Exact(e.h2Scale));
    EXPECT_EQ(s.h3Scale, Exact(e.h3Scale));
    EXPECT_EQ(s.headingCase, e.headingCase);
    EXPECT_EQ(s.firstLine, e.firstLine);
    EXPECT_EQ(s.afterBreak, e.afterBreak);
    EXPECT_EQ(s.sceneBreak, e.sceneBreak);
    EXPECT_EQ(s.sceneScale, Exact(e.sceneScale));
    EXPECT_EQ(s.dropCap, e.dropCap);
    EXPECT_EQ(s.bodyFont, e.bodyFont);
    EXPECT_EQ(s.verso, e.verso);
    EXPECT_EQ(s.recto, e.recto);
    EXPECT_EQ(s.titleFont, e.titleFont);
    EXPECT_EQ(s.headingFont, e.headingFont);
  }
  // The table is built once: callers keep references into it.
  EXPECT_EQ(&BuiltInHouseStyles(), &table);
}

TEST(HouseStyles, LookupsMatchIdsExactly) {
  for (const Expected& e : kTable) {
    EXPECT_TRUE(IsBuiltInHouseStyle(e.id)) << e.id;
    EXPECT_EQ(FindBuiltInHouseStyle(e.id).id, e.id);
  }
  for (const char* id : {"Prose.standard", "prose.standard ", "", "user:Roman", "custom", "prose"}) {
    EXPECT_FALSE(IsBuiltInHouseStyle(id)) << id;
    EXPECT_EQ(&FindBuiltInHouseStyle(id), &BuiltInHouseStyles().front()) << id;
  }
}

TEST(HouseStyles, FormatsOfferTheirStylesInTableOrder) {
  std::vector<std::string> print;
  std::vector<std::string> epub;
  for (const HouseStyle& s : BuiltInHouseStyles()) {
    if (IsHouseStyleForFormat(s, false)) print.push_back(s.id);
    if (IsHouseStyleForFormat(s, true)) epub.push_back(s.id);
  }
  EXPECT_EQ(print, (std::vector<std::string>{"prose.standard", "prose.classic", "prose.modern", "prose.minimal",
                                              "prose.ornate", "prose.elegant", "prose.romantic", "prose.heritage",
                                              "prose.contemporary", "technical.standard", "technical.clean"}));
  EXPECT_EQ(epub, (std::vector<std::string>{"epub.prose.standard", "epub.prose.classic", "prose.modern",
                                             "prose.minimal", "prose.ornate", "technical.standard",
                                             "technical.clean"}));
}

TEST(HouseStyles, NameFromId) {
  const std::pair<const char*, const char16_t*> cases[] = {
      {"prose.classic", u"Classic"}, {"prose.standard", u"Standard"}, {"custom", u"Custom"},
      {"a.b.c.minimal", u"Minimal"}, {"", u""},                       {"prose.", u""},
      {"x.\xE9t\xE9", u"\u00C9t\u00E9"},  // bytes widened one by one, then upper-cased
  };
  for (const auto& [id, name] : cases) EXPECT_EQ(HouseStyleNameFromId(id), name) << id;
}

TEST(HouseStyles, DisplayName) {
  std::vector<SavedHouseStyle> saved(3);
  saved[0].displayName = u"Damaged";  // not loaded: never used
  saved[0].style.id = "user:Roman";
  saved[1].displayName = u"Roman Shown";
  saved[1].style.id = "user:Roman";
  saved[1].loaded = true;
  saved[2].displayName = u"Later";
  saved[2].style.id = "user:Roman";
  saved[2].loaded = true;

  const std::pair<const char*, const char16_t*> cases[] = {
      {"prose.standard", u"Prose Standard"},
      {"epub.prose.standard", u"Prose Standard"},
      {"technical.standard", u"Technical Standard"},
      {"epub.prose.classic", u"Classic"},
      {"technical.clean", u"Clean"},
      {"user:Roman", u"Roman Shown"},
      {"user:Caf\xC3\xA9 No\xC3\xAFr", u"Caf\u00E9 No\u00EFr"},  // not loaded: the name from the id
      {"user:", u""},
      {"custom", u"Custom"},
      {"damaged:3", u"Custom"},
      {"Prose.standard", u"Custom"},
  };
  for (const auto& [id, name] : cases) {
    HouseStyle style;
    style.id = id;
    EXPECT_EQ(HouseStyleDisplayName(style, saved), name) << id;
  }
  EXPECT_EQ(FindSavedHouseStyle(saved, "user:Roman"), &saved[1]);
  EXPECT_EQ(FindSavedHouseStyle(saved, "user:roman"), nullptr);
}

TEST(HouseStyles, DefaultToGeorgia) {
  EXPECT_EQ(model::DefaultToGeorgia(u""), u"Georgia");
  EXPECT_EQ(model::DefaultToGeorgia(u"Lora"), u"Lora");
  EXPECT_EQ(model::DefaultToGeorgia(u" "), u" ");
}

TEST(HouseStyles, EqualsIgnoringFontsLooksPastDefaultsAndInertSettings) {
  HouseStyle emptyBody = Builtin("prose.standard");
  emptyBody.bodyFont.clear();
  HouseStyle georgia = emptyBody;
  georgia.bodyFont = u"Georgia";
  georgia.id = "user:Other";  // ids are not compared
  EXPECT_TRUE(emptyBody.EqualsIgnoringFonts(georgia, true));
  EXPECT_TRUE(georgia.EqualsIgnoringFonts(emptyBody, true));
  georgia.titleFont = u"Lora";
  EXPECT_FALSE(emptyBody.EqualsIgnoringFonts(georgia, true));
  EXPECT_TRUE(emptyBody.EqualsIgnoringFonts(georgia, false));

  // Technical has no drop caps, so a drop cap there is the same as none.
  struct Case {
    uint32_t family;
    uint8_t firstA, firstB;
    bool equal;
  };
  const Case cases[] = {
      {kFamilyTechnical, kParagraphDropCap, kParagraphNone, true},
      {kFamilyTechnical, kParagraphDropCapAndLeadIn, kParagraphLeadIn, true},
      {kFamilyTechnical, kParagraphDropCapAndShortLeadIn, kParagraphShortLeadIn, true},
      {kFamilyTechnical, kParagraphDropCapAndLeadIn, kParagraphShortLeadIn, false},
      {kFamilyProse, kParagraphDropCap, kParagraphNone, false},
      {7, kParagraphDropCap, kParagraphNone, false},  // an unknown family behaves as Prose
  };
  for (const Case& c : cases) {
    HouseStyle a = Builtin("technical.standard");
    a.family = c.family;
    HouseStyle b = a;
    a.firstLine = c.firstA;
    b.firstLine = c.firstB;
    EXPECT_EQ(a.EqualsIgnoringFonts(b, true), c.equal) << c.family << " " << int(c.firstA);
    a.afterBreak = c.firstA;  // the after-break treatment is normalised the same way
    b.afterBreak = c.firstB;
    EXPECT_EQ(a.EqualsIgnoringFonts(b, true), c.equal) << c.family << " " << int(c.firstA);
  }

  HouseStyle nan = Builtin("prose.standard");
  nan.sceneScale = std::nan("");
  EXPECT_FALSE(nan.EqualsIgnoringFonts(nan, true));
}

TEST(HouseStyles, DiffersFromBase) {
  HouseStyle saved = Builtin("prose.modern");
  saved.id = "user:Mine";
  saved.h2Scale = 0.5;
  const std::vector<HouseStyle> savedStyles{saved};

  const auto edit = [](const char* id, auto change) {
    HouseStyle s = Builtin(id);
    s.id = id;
    change(s);
    return s;
  };
  struct Case {
    const char* name;
    HouseStyle style;
    bool compareFonts;
    bool differs;
  };
  const Case cases[] = {
      {"unchanged", Builtin("prose.classic"), true, false},
      {"drop-cap style with a drop cap", edit("prose.classic", [](HouseStyle& s) { s.dropCap = kDropCapOrnamental; }),
       true, true},
      {"drop-cap style without one", edit("prose.standard", [](HouseStyle& s) { s.dropCap = kDropCapOrnamental; }),
       true, false},
      {"drop cap only after a break", edit("prose.standard", [](HouseStyle& s) {
         s.afterBreak = kParagraphDropCap;
         s.dropCap = kDropCapItalic;
       }), true, true},
      {"0.8 is not 0.7999999999999999", edit("prose.standard", [](HouseStyle& s) { s.h2Scale = 0.8; }), true, true},
      {"font under PDF", edit("prose.standard", [](HouseStyle& s) { s.bodyFont = u"Lora"; }), true, true},
      {"font under EPUB", edit("prose.standard", [](HouseStyle& s) { s.bodyFont = u"Lora"; }), false, false},
      {"saved base unchanged", saved, true, false},
      {"saved base changed", edit("prose.modern", [](HouseStyle& s) { s.id = "user:Mine"; }), true, true},
      {"no base", edit("prose.standard", [](HouseStyle& s) { s.id = "user:Gone"; }), true, true},
      {"custom id", edit("prose.standard", [](HouseStyle& s) { s.id = "custom"; }), false, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.style.DiffersFromBase(savedStyles, c.compareFonts), c.differs) << c.name;

  // A built-in id finds the built-in base even when a saved style claims it.
  HouseStyle impostor = Builtin("prose.standard");
  impostor.titleBold = false;
  EXPECT_FALSE(Builtin("prose.standard").DiffersFromBase({impostor}, true));
}
