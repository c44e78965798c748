// Book styles made from house styles, font-family resolution and the
// one-line spec of a forced style.
#include "typeset/style/BookStyle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/HouseStyles.h"
#include "typeset/style/StyleFile.h"

namespace {

using typeset::BookStyle;
using typeset::HouseStyleFromSpec;
using typeset::MakeBookStyle;

// Both flags are on here. DropCapsLeadInsAndTargets passes false for both and gets neither running
// heads nor justified Word text. The defaults of 11 pt and 1.35 make a line of 14.85 pt, the unit
// behind most spacing values below.
BookStyle Make(const HouseStyle& house, uint8_t target = typeset::kTargetPrintPdf, double body = 11,
               double lineScale = 1.35) {
  return MakeBookStyle(house, true, true, target, body, lineScale);
}

TEST(BookStyle, PlainOpeningKeepsItsPresetSpacesAndDefaultSizes) {
  HouseStyle house;  // prose.standard: Plain, every scale 1, titleBold
  const BookStyle style = Make(house);
  const typeset::ChapterOpeningStyle& o = style.opening;
  EXPECT_EQ(o.kind, 0);
  EXPECT_EQ(o.number, (typeset::TextRole{.size = 11, .bold = true, .spaceBefore = 20, .spaceAfter = 4}));
  // Heading sizes are given for a 12-pt body and scaled to the real one: 22 pt at 12 becomes about
  // 20.17 pt at 11.
  EXPECT_DOUBLE_EQ(o.title.size, 11.0 * 22 / 12);
  EXPECT_EQ(o.title.spaceAfter, -6);  // negative: the subtitle is pulled up
  EXPECT_TRUE(o.subtitle.italic);
  EXPECT_DOUBLE_EQ(o.spaceAfterSubtitle, 11 * 1.35);
  EXPECT_TRUE(o.defaultSpaceBelow);
  EXPECT_EQ(o.extraSpaceAbove, 0);
  // The question is asked against a body size, so a style made for 11 pt doesn't count as default
  // when compared with 12.
  EXPECT_TRUE(style.UsesDefaultHeadingSizes(11));
  EXPECT_FALSE(style.UsesDefaultHeadingSizes(12));

  // A line count above zero replaces the preset space below: 1.5 lines of 14.85 pt make 22.275 pt.
  // That alone is enough to leave the default sizes.
  house.spaceBelowLines = 1.5;
  const BookStyle spaced = Make(house);
  EXPECT_FALSE(spaced.opening.defaultSpaceBelow);
  EXPECT_NEAR(spaced.opening.spaceBelow, 22.275, 1e-12);
  EXPECT_FALSE(spaced.UsesDefaultHeadingSizes(11));

  // The style is reset before each change so that one setting at a time has to turn the answer to
  // false.
  house = HouseStyle{};
  house.titleFont = u"Cinzel";  // a title face moves the opening off the body face
  EXPECT_FALSE(Make(house).UsesDefaultHeadingSizes(11));
  house = HouseStyle{};
  house.titleBold = false;
  EXPECT_FALSE(Make(house).UsesDefaultHeadingSizes(11));
}

TEST(BookStyle, OpeningPresets) {
  HouseStyle house;
  house.opening = model::kOpeningFlourish;
  const BookStyle flourish = Make(house);
  house.opening = model::kOpeningClassic;
  const BookStyle classic = Make(house);
  // The comparison covers the whole style, and the next check shows that its kind is Classic, so
  // Flourish leaves no trace of its own in the result.
  EXPECT_EQ(flourish, classic);
  EXPECT_EQ(classic.opening.kind, model::kOpeningClassic);
  EXPECT_EQ(classic.opening.number.textCase, model::kCaseSmallCaps);
  EXPECT_DOUBLE_EQ(classic.opening.number.tracking, 0.12);
  EXPECT_EQ(classic.opening.title.alignment, typeset::kTextCentre);
  // Spaces are counted in body lines: three lines above are 44.55 pt, two below 29.7 pt.
  EXPECT_DOUBLE_EQ(classic.opening.extraSpaceAbove, 3 * 11 * 1.35);
  EXPECT_DOUBLE_EQ(classic.opening.spaceBelow, 2 * 11 * 1.35);
  EXPECT_FALSE(classic.opening.defaultSpaceBelow);
  EXPECT_FALSE(classic.UsesDefaultHeadingSizes(11));

  house.opening = model::kOpeningRuled;
  // As-typed counts as no choice by the house, so the Ruled preset keeps its spaced capitals and
  // their tracking of 0.2.
  house.titleCase = model::kCaseAsTyped;
  BookStyle ruled = Make(house);
  EXPECT_EQ(ruled.opening.title.textCase, model::kCaseAllCapsSpaced);
  EXPECT_DOUBLE_EQ(ruled.opening.title.tracking, 0.2);
  EXPECT_TRUE(ruled.opening.ruleBetween && ruled.opening.numeralOnly);
  // Tracking follows the case that wins: small capitals bring 0.12, and the preset's 0.2 must not
  // linger.
  house.titleCase = model::kCaseSmallCaps;  // the house's case wins over the preset
  ruled = Make(house);
  EXPECT_EQ(ruled.opening.title.textCase, model::kCaseSmallCaps);
  EXPECT_DOUBLE_EQ(ruled.opening.title.tracking, 0.12);

  house = HouseStyle{};
  house.opening = model::kOpeningInline;
  house.titleBold = false;
  house.titleScale = 2;
  const BookStyle inlined = Make(house);
  EXPECT_FALSE(inlined.opening.title.bold);  // titleBold overrides the preset
  EXPECT_TRUE(inlined.opening.number.bold);
  // The house scale multiplies the preset size rather than replacing it: 1.4 * 11 * 2 = 30.8 pt.
  EXPECT_DOUBLE_EQ(inlined.opening.title.size, 1.4 * 11 * 2);
  EXPECT_EQ(inlined.opening.title.alignment, typeset::kTextLeft);
  EXPECT_TRUE(inlined.opening.numberInline && inlined.opening.ruleAtEnd);

  house = HouseStyle{};
  house.opening = model::kOpeningRight;
  house.sink = model::kSinkThird;
  EXPECT_EQ(Make(house).opening.title.alignment, typeset::kTextRight);
  EXPECT_DOUBLE_EQ(Make(house).opening.sink, 1.0 / 3);

  // The unknown kind is stored unchanged, so code that switches on it has to cope with such a
  // value. The title still gets a usable size, 11 * 1.6 = 17.6 pt.
  house.opening = 42;  // out of range: the common part only, and no sink for an odd value
  house.sink = 9;
  const BookStyle odd = Make(house);
  EXPECT_EQ(odd.opening.kind, 42);
  EXPECT_DOUBLE_EQ(odd.opening.title.size, 11 * 1.6);
  EXPECT_EQ(odd.opening.sink, 0);
}

TEST(BookStyle, DropCapsLeadInsAndTargets) {
  HouseStyle house;
  house.firstLine = model::kParagraphDropCapAndShortLeadIn;
  house.afterBreak = model::kParagraphLeadIn;
  BookStyle style = Make(house);
  EXPECT_TRUE(style.dropCapFirst && style.leadInFirst && style.leadInAfterBreak);
  // The short lead-in carries a count of three words. The ordinary lead-in stores 0 although its
  // flag is on, so the flag, not the count, tells whether there is one.
  EXPECT_EQ(style.leadInWordsFirst, 3);
  EXPECT_EQ(style.leadInWordsAfterBreak, 0);
  EXPECT_DOUBLE_EQ(style.leadInTracking, 0.12);

  // The technical family overrides the paragraph setting: a drop cap is asked for and not given.
  // Paragraphs are set apart by 7.8 pt of space instead of an indent.
  house.family = model::kFamilyTechnical;
  house.firstLine = model::kParagraphDropCap;
  style = Make(house);
  EXPECT_FALSE(style.dropCapFirst);
  EXPECT_FALSE(style.leadInFirst);
  EXPECT_EQ(style.paragraphIndent, 0);
  EXPECT_DOUBLE_EQ(style.paragraphSpacing, 7.8);

  house.family = model::kFamilyProse;
  // Whether a drop cap survives depends on its kind and the target together. A plain one is left
  // out of EPUB but kept in the screen print layout; an ornamental one is kept in EPUB and the
  // screen e-book layout, yet not in Word output.
  house.dropCap = model::kDropCapPlain;
  EXPECT_FALSE(Make(house, typeset::kTargetEpub).dropCapFirst);
  EXPECT_TRUE(Make(house, typeset::kTargetScreenPrintLayout).dropCapFirst);
  house.dropCap = model::kDropCapOrnamental;
  EXPECT_TRUE(Make(house, typeset::kTargetEpub).dropCapFirst);
  EXPECT_TRUE(Make(house, typeset::kTargetScreenEbookLayout).dropCapFirst);
  EXPECT_FALSE(Make(house, typeset::kTargetDocx).dropCapFirst);

  house.paragraphScale = 1.5;
  // The indent is 18 pt at scale 1, so 1.5 gives 27.
  EXPECT_DOUBLE_EQ(Make(house).paragraphIndent, 27);

  // With both flags off, the running heads go and the text is ragged. EPUB, checked below, ignores
  // the flag and justifies anyway.
  const BookStyle docx = MakeBookStyle(house, false, false, typeset::kTargetDocx, 12, 1.2);
  EXPECT_EQ(docx.versoHead, model::kHeadNone);
  EXPECT_EQ(docx.rectoHead, model::kHeadNone);
  EXPECT_FALSE(docx.justify);
  EXPECT_EQ(Make(house).rectoHead, model::kHeadChapterTitle);
  // The e-book layouts always justify.
  EXPECT_TRUE(MakeBookStyle(house, false, false, typeset::kTargetEpub, 12, 1.4).justify);
}

TEST(BookStyle, SceneBreaksAndHeadings) {
  struct Case {
    uint8_t sceneBreak;
    std::u16string text;
  };
  // The last row uses 17, which is none of the named kinds, to show that an odd value is
  // tolerated.
  const Case cases[] = {{model::kSceneAsterisks, u"* * *"}, {model::kSceneBlankLine, u""},
                        {model::kSceneDinkus, u"\u2042"},   {model::kSceneFleuron, u"\u2766"},
                        {model::kSceneRule, u""},           {17, u""}};
  for (const Case& c : cases) {
    HouseStyle house;
    house.sceneBreak = c.sceneBreak;
    EXPECT_EQ(Make(house).sceneText, c.text) << int(c.sceneBreak);
  }

  // Heading settings reach levels 2 and 3 but not level 1, which stays bold and in the body face
  // (slot 0) at 12 * 22 / 12 = 22 pt. Level 3 takes the heading face, slot 2.
  HouseStyle house;
  house.headingCase = model::kCaseSmallCaps;
  house.titleBold = false;
  house.headingFont = u"Rosario";
  const BookStyle style = Make(house, typeset::kTargetPrintPdf, 12);
  EXPECT_DOUBLE_EQ(style.heading1.size, 22);
  EXPECT_TRUE(style.heading1.bold);
  EXPECT_EQ(style.heading1.faceSlot, 0);
  EXPECT_DOUBLE_EQ(style.heading2.size, 12.0 * 18 / 12 * house.h2Scale);
  // titleBold also governs level 2, so switching it off for the title changes this heading too.
  EXPECT_FALSE(style.heading2.bold);
  EXPECT_DOUBLE_EQ(style.heading3.tracking, 0.12);
  EXPECT_EQ(style.heading3.faceSlot, 2);
}

TEST(BookStyle, ResolvesFontFamilies) {
  HouseStyle house;
  house.titleFont = u"Cormorant Garamond Italic";
  // This marker makes headings follow the title font. Since the title names an italic cut of a
  // shipped family, headings get the family name without the Italic. A face that isn't shipped is
  // passed on unchanged.
  house.headingFont = u"=title";
  typeset::StyleFontFamilies families = typeset::ResolveStyleFontFamilies(house, typeset::kTargetPrintPdf);
  EXPECT_EQ(families.body, u"Georgia");
  EXPECT_EQ(families.title, u"Cormorant Garamond Italic");
  EXPECT_EQ(families.heading, u"Cormorant Garamond");  // the shipped cut's family

  house.titleFont = u"Some Installed Face";
  EXPECT_EQ(typeset::ResolveStyleFontFamilies(house, 0).heading, u"Some Installed Face");
  house.titleFont.clear();
  EXPECT_EQ(typeset::ResolveStyleFontFamilies(house, 0).heading, u"");
  // The marker is matched by exact case, so this spelling is taken for a font name.
  house.headingFont = u"=Title";  // not the marker
  EXPECT_EQ(typeset::ResolveStyleFontFamilies(house, 0).heading, u"=Title");

  house.bodyFont = u"Lora";
  house.titleFont = u"Cinzel";
  // The target decides which choices count. Word output and the body-only target keep Lora, while
  // EPUB swaps it for Libre Baskerville.
  families = typeset::ResolveStyleFontFamilies(house, typeset::kTargetDocx);
  EXPECT_EQ(families.body, u"Lora");
  EXPECT_EQ(families.title, u"Cinzel");
  EXPECT_EQ(families.heading, u"");
  families = typeset::ResolveStyleFontFamilies(house, typeset::kTargetEpub);
  EXPECT_EQ(families.body, u"Libre Baskerville");
  EXPECT_EQ(families.title, u"");
  families = typeset::ResolveStyleFontFamilies(house, typeset::kTargetBodyOnly);
  EXPECT_EQ(families.body, u"Lora");
  EXPECT_EQ(families.title, u"");

  // MakeBookStyle stores the resolved families and points text at them by slot. The chapter number
  // shares slot 1 with the title, so a title font changes both.
  const BookStyle style = Make(house);
  EXPECT_EQ(style.titleFamily, u"Cinzel");
  EXPECT_EQ(style.opening.title.faceSlot, 1);
  EXPECT_EQ(style.opening.number.faceSlot, 1);
  EXPECT_EQ(style.bodyFont, u"Lora");
}

TEST(HouseStyleFromSpec, AppliesSettingsOverABuiltInStyle) {
  HouseStyle style;
  ASSERT_TRUE(HouseStyleFromSpec("technical.clean", style));
  EXPECT_TRUE(style.Equals(model::FindBuiltInHouseStyle("technical.clean")));

  ASSERT_TRUE(HouseStyleFromSpec("", style));
  EXPECT_TRUE(style.Equals(model::BuiltInHouseStyles().front()));

  // Blanks around keys and values are trimmed and empty items skipped. An item splits at its first
  // equals sign, so the doubled one leaves the value \"=title\". The scene key is a short form of
  // sceneBreak, and numbers may have a plus sign or an exponent.
  ASSERT_TRUE(HouseStyleFromSpec(" \tprose.classic ; sink = Third;;titleBold=0 ; bodyFont= EB Garamond ;"
                                 "headingFont==title;titleFont=;scene=Dinkus;h2Scale=+0.75;numberScale=1e-1",
                                 style));
  HouseStyle expected = model::FindBuiltInHouseStyle("prose.classic");
  expected.sink = model::kSinkThird;
  expected.titleBold = false;
  expected.bodyFont = u"EB Garamond";
  expected.headingFont = u"=title";
  expected.titleFont = u"";
  expected.sceneBreak = model::kSceneDinkus;
  expected.h2Scale = 0.75;
  expected.numberScale = 0.1;
  EXPECT_TRUE(style.Equals(expected));  // the id stays the built-in one

  // With no name before the first semicolon the base is prose.standard. It replaces the whole
  // style, so nothing of the prose.classic settings above carries over.
  ASSERT_TRUE(HouseStyleFromSpec(";sceneBreak=Fleuron;titleBold=1", style));
  EXPECT_EQ(style.id, "prose.standard");
  EXPECT_EQ(style.sceneBreak, model::kSceneFleuron);
  EXPECT_TRUE(style.titleBold);
}

// A spec has no upper limit: a scale the style file would refuse is taken
// as it is, and the file written from it is refused when read back.
TEST(HouseStyleFromSpec, TakesLargeScalesAsTheyAre) {
  HouseStyle style;
  ASSERT_TRUE(HouseStyleFromSpec("prose.standard;titleScale=250;spaceBelowLines=1000;sceneScale=100", style));
  EXPECT_EQ(style.titleScale, 250);
  EXPECT_EQ(style.spaceBelowLines, 1000);
  EXPECT_EQ(style.sceneScale, 100);
  std::u16string name;
  HouseStyle read;
  std::string error;
  // Writing doesn't check the value; the reader does, and its message gives the line and the key.
  EXPECT_FALSE(typeset::ParseStyleFile(typeset::WriteStyleFile(u"Forced", style), name, read, &error));
  EXPECT_EQ(error, "line 7: bad value for \"titleScale\"");
}

// A forced style's scales are taken as given, yet nothing they make is
// larger than a PDF's largest page side (14400 pt): a title scale of 250
// makes a title 250 times the preset, one of 1e62 a title of 14400 pt.
TEST(BookStyle, ScalesMakeNothingLargerThanThePage) {
  // The expected results are in points. The scene scale is stored as a factor, so it is compared
  // after multiplying by the 11-pt body; at the limit the factor is 14400 / 11, about 1309.09.
  struct Case {
    const char* settings;
    double title, number, subtitle, heading2, heading3, spaceBelow, paragraphIndent, sceneSize;
  };
  // Classic at body 11 with lines of 14.85 pt: title 17.6, number and
  // subtitle 11, headings 13.2 and 11.55, space below two lines, indent 18.
  const Case cases[] = {
      {"", 17.6, 11, 11, 13.2, 11.55, 29.7, 18, 11},
      {"titleScale=250;spaceBelowLines=100;h2Scale=250", 4400, 11, 11, 4125, 11.55, 1485, 18, 11},
      {"titleScale=1e62;numberScale=1e300;subtitleScale=1309.1;h2Scale=1e9;h3Scale=1e62;spaceBelowLines=1e300;"
       "paragraphScale=1e62;sceneScale=1e62",
       14400, 14400, 14400, 14400, 14400, 14400, 14400, 14400},
      {"titleScale=1e-300;sceneScale=1e-300;paragraphScale=1e-300", 17.6e-300, 11, 11, 13.2, 11.55, 29.7, 18e-300,
       11e-300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    HouseStyle house;
    ASSERT_TRUE(HouseStyleFromSpec(std::string("prose.standard;opening=Classic;") + c.settings, house));
    const BookStyle style = Make(house);
    // The tolerance is relative, because a fixed one would accept almost anything for the values
    // near 1e-300.
    const auto near = [](double expected) { return testing::DoubleNear(expected, std::fabs(expected) * 1e-12); };
    EXPECT_THAT(style.opening.title.size, near(c.title));
    EXPECT_THAT(style.opening.number.size, near(c.number));
    EXPECT_THAT(style.opening.subtitle.size, near(c.subtitle));
    EXPECT_THAT(style.heading2.size, near(c.heading2));
    EXPECT_THAT(style.heading3.size, near(c.heading3));
    EXPECT_THAT(style.opening.spaceBelow, near(c.spaceBelow));
    EXPECT_THAT(style.paragraphIndent, near(c.paragraphIndent));
    EXPECT_THAT(11 * style.sceneScale, near(c.sceneSize));
  }
}

TEST(HouseStyleFromSpec, RefusesTheWholeTextForOneBadItem) {
  // Names, keys and values are case-sensitive. Scales must be finite and above zero, with a point
  // as decimal mark and nothing after the number. Font names may not hold control characters or
  // broken UTF-8, and bodyFont must have a value, whereas titleFont may be cleared.
  const char* specs[] = {
      "prose.nonexistent",
      "Prose.Classic",
      "user:Mine",
      "prose.classic;sink",
      "prose.classic;sink=Third;colour=red",
      "prose.classic;=Third",
      "prose.classic;name=Mine",
      "prose.classic;verso=Title",
      "prose.classic;recto=Author",
      "prose.classic;sink=third",
      "prose.classic;titleScale=0",
      "prose.classic;titleScale=-2",
      "prose.classic;titleScale=nan",
      "prose.classic;titleScale=inf",
      "prose.classic;titleScale=1,5",
      "prose.classic;titleScale=2x",
      "prose.classic;spaceBelowLines=-1",
      "prose.classic;titleBold=yes",
      "prose.classic;titleBold=TRUE",
      "prose.classic;sink=",
      "prose.classic;titleScale=",
      "technical.clean;bodyFont=",
      "technical.clean;bodyFont=a\x01z",
      "technical.clean;titleFont=\xC3",
  };
  for (const char* spec : specs) {
    SCOPED_TRACE(spec);
    // The style starts with values no spec here would produce. Some specs have a valid base or
    // first item, so a parser that wrote as it went would already have changed the id before
    // meeting the bad item.
    HouseStyle style = model::FindBuiltInHouseStyle("prose.modern");
    style.bodyFont = u"kept";
    EXPECT_FALSE(HouseStyleFromSpec(spec, style));
    EXPECT_EQ(style.id, "prose.modern");
    EXPECT_EQ(style.bodyFont, u"kept");
  }
  HouseStyle style;
  // Unlike the scales, this setting may be zero; only negative values are refused.
  EXPECT_TRUE(HouseStyleFromSpec("prose.classic;spaceBelowLines=0", style));
}

}  // namespace
