// Page measures, notes and trim presets of the page setup dialog.
#include <gtest/gtest.h>

#include "model/HouseStyles.h"
#include "platform/TextConvert.h"
#include "typeset/pagesetup/PageMeasures.h"
#include "typeset/pagesetup/TrimPresets.h"

using namespace typeset;

namespace {

// Pins down the numbers and exact wording that page setup derives from a PageSetup. Most tests
// start from DefaultSetup(), change a few fields and compare the returned text or number, so a
// reworded message or a changed default shows up here. Lengths are held in points, 72 to the inch,
// and the unit argument affects how they are written. The preset tests at the end cover matching a
// page to a row, applying a row and the order of the menu.
constexpr auto kIn = MeasureUnit::kInches;
constexpr auto kMm = MeasureUnit::kMillimetres;

// A new book's page: the default layout, house style and hyphenation.
PageSetup DefaultSetup() { return MakePageSetup(PageLayout{}, HouseStyle{}, true, true); }

std::string Narrow(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

}  // namespace

// Inches keep three decimals and millimetres one, and then trailing zeros go: 27 pt is 0.375 in,
// but 9.525 mm is written as 9.5, and 54 pt is 19.05 mm, written as 19.
TEST(PageMeasuresTest, LengthsAreWrittenWithoutTrailingZeros) {
  const struct {
    double points;
    MeasureUnit unit;
    const char16_t* text;
  } cases[] = {{432, kIn, u"6"},   {432, kMm, u"152.4"}, {54, kIn, u"0.75"}, {54, kMm, u"19"},
               {27, kIn, u"0.375"}, {27, kMm, u"9.5"},  {36, kMm, u"12.7"}, {72, kMm, u"25.4"},
               // a negative zero, or a value that rounds to zero, has no sign
               {-0.0, kIn, u"0"},   {-0.0001, kIn, u"0"}, {-0.04, kMm, u"0"}, {-0.36, kIn, u"-0.005"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FormatLength(c.points, c.unit), c.text) << c.points;
  }
  // Without a decimal point the zeros belong to the number, so 600 must not shrink to 6.
  EXPECT_EQ(TrimDecimalZeros("600"), "600");
}

TEST(PageMeasuresTest, TypedNumbersAcceptADecimalCommaAndNothingElse) {
  EXPECT_EQ(ParseNumberText(u"6,5"), 6.5);
  EXPECT_EQ(ParseNumberText(u"  6.25 "), 6.25);
  // The whole text has to be a finite number. A unit or a fraction sign after the digits, blanks
  // alone, and 1e999, which overflows a double, all give an empty result.
  for (const char16_t* bad : {u"6.5 in", u"abc", u"", u"   ", u"1e999", u"inf", u"6\u00BD"}) {
    EXPECT_FALSE(ParseNumberText(bad).has_value()) << Narrow(bad);
  }
  // 150 mm / 25.4 * 72 is about 425.197 pt.
  EXPECT_NEAR(PointsFromUnits(150, kMm), 425.1968, 1e-3);
}

TEST(PageMeasuresTest, PageCountEstimateAndKdpMinimums) {
  PageSetupFacts facts;
  facts.textCharacters = 300000;
  EXPECT_EQ(EstimatePageCount(DefaultSetup(), facts), 150);
  EXPECT_EQ(EstimatePageCount(DefaultSetup(), PageSetupFacts{}), 24);  // an empty book
  // The character count is still set here, so this shows that the page count of the last export
  // wins over the estimate of 150.
  facts.lastExportPageCount = 320;
  EXPECT_EQ(EstimatePageCount(DefaultSetup(), facts), 320);
  // 320 pages fall in the band from 301 to 500, whose minimum of 45 pt is 0.625 in.
  EXPECT_EQ(KdpMinimumLine(DefaultSetup(), facts, kIn), u"KDP minimum for the last export's 320 pages: 0.625 in");
  // The rows stand on both sides of each band edge: 150 pages still need 27 pt, 151 already need
  // 36. Each band adds 9 pt, an eighth of an inch.
  const struct {
    int32_t pages;
    double minimum;
  } table[] = {{24, 27}, {150, 27}, {151, 36}, {300, 36}, {301, 45}, {500, 45}, {501, 54}, {700, 54}, {701, 63}};
  for (const auto& row : table) EXPECT_EQ(KdpInsideMinimum(row.pages), row.minimum) << row.pages;
  EXPECT_EQ(DescribeTextBlock(DefaultSetup(), kIn),
            u"Text block: 4.75 \u00D7 7.5 in\nLines per page: 36\nAbout 62 characters per line");
}

TEST(PageMeasuresTest, PrintNotesFollowThePage) {
  const PageSetupFacts empty;
  EXPECT_EQ(CollectPrintNotes(DefaultSetup(), true, empty, kIn), u"");

  PageSetup inside = DefaultSetup();
  inside.insideMargin = 26.995;  // within the tolerance of 27 pt
  EXPECT_EQ(CollectPrintNotes(inside, true, empty, kIn), u"");
  // Now 0.02 pt short instead of 0.005, which is enough for the note. With no facts about the book
  // the estimate is 24 pages, hence the 27 pt (0.375 in) minimum in the text.
  inside.insideMargin = 26.98;
  EXPECT_EQ(CollectPrintNotes(inside, true, empty, kIn),
            u"Note: the inside margin is below Amazon KDP's minimum of 0.375 in for about 24 pages. Allowed here; "
            u"the button above writes it in.");
  inside.binding = kBindingSingleSided;  // never an inside note
  EXPECT_EQ(CollectPrintNotes(inside, true, empty, kIn), u"");

  PageSetup thin = DefaultSetup();
  thin.binding = kBindingSingleSided;
  thin.bodySize = 10;
  // 10 pt is about 3.5 mm, under the 6.4 mm limit. On a single-sided page the note calls the
  // outside margin "right".
  thin.outsideMargin = 10;
  thin.topMargin = 10;
  EXPECT_EQ(CollectPrintNotes(thin, false, empty, kMm),
            u"Note: these margins are below Amazon KDP's minimum of 6.4 mm: right, top. Allowed here.");
  // The same page with the second argument true also warns about the running head: the 10 pt top
  // margin is under 0.278 in, which is about 20 pt. The text is searched, not compared whole, as
  // other notes may stand beside it.
  EXPECT_NE(CollectPrintNotes(thin, true, empty, kIn).find(u"Warning: the top margin is under 0.278 in, so the "
                                                            u"running head will touch"),
            std::u16string::npos);

  PageSetup large = DefaultSetup();
  // 612 x 792 pt is 8.5 x 11 in, which still passes; 0.6 pt more width brings the note.
  large.trimWidth = 612;
  large.trimHeight = 792;
  EXPECT_EQ(CollectPrintNotes(large, true, empty, kIn), u"");
  large.trimWidth = 612.6;
  // rfind with position 0 can match at the start alone, so this is a starts-with test.
  EXPECT_EQ(CollectPrintNotes(large, true, empty, kIn).rfind(u"Note: this trim is larger", 0), 0u);
}

TEST(PageMeasuresTest, GeometryCheckRefusesLessThanAnInchOfText) {
  PageSetup page = DefaultSetup();
  // 432 - 2 * 198 leaves 36 pt, half an inch, for text.
  page.insideMargin = page.outsideMargin = 198;  // 2.75 in each on a 6 in page
  EXPECT_EQ(ValidatePageGeometry(page, kIn),
            u"The trim width (6 in) leaves less than 1 in for text after the inside and outside margins together "
            u"(5.5 in). Make the page wider or the margins narrower.");
  page.trimWidth = 100;
  page.insideMargin = page.outsideMargin = 14;  // exactly 72 pt of text passes
  EXPECT_FALSE(ValidatePageGeometry(page, kIn).has_value());
  // 100 - 28.2 leaves 71.8 pt, just under the limit. The height fails too, as margins of 800 pt
  // exceed the page, so the message shows which check comes first.
  page.insideMargin = page.outsideMargin = 14.1;
  page.topMargin = page.bottomMargin = 400;  // the width is reported first
  EXPECT_EQ(ValidatePageGeometry(page, kIn)->rfind(u"The trim width", 0), 0u);
  // The width now leaves 80 pt and passes, which lets the height error through.
  page.insideMargin = page.outsideMargin = 10;
  EXPECT_EQ(ValidatePageGeometry(page, kIn)->rfind(u"The trim height", 0), 0u);
}

TEST(PageMeasuresTest, SummaryOfThePage) {
  EXPECT_EQ(PageSetupSummary(DefaultSetup()), u"6 \u00D7 9 in, facing pages, 11 pt");
  PageSetup page = DefaultSetup();
  // This trim comes out as 148 x 210 mm, so the summary picks its unit from the trim; no unit is
  // passed in.
  page.trimWidth = 419.53;
  page.trimHeight = 595.28;
  page.binding = kBindingSingleSided;
  page.bodySize = 10.5;
  EXPECT_EQ(PageSetupSummary(page), u"148 \u00D7 210 mm, single-sided, 10.5 pt");
  page.trimWidth = 396;
  page.trimHeight = 612;
  EXPECT_EQ(PageSetupSummary(page), u"5.5 \u00D7 8.5 in, single-sided, 10.5 pt");
  // 432.72 pt is 6.01 in. That is no longer written in inches, and both sides change to whole
  // millimetres: 152.65 becomes 153 and 215.9 becomes 216.
  page.trimWidth = 432.72;
  EXPECT_EQ(PageSetupSummary(page), u"153 \u00D7 216 mm, single-sided, 10.5 pt");
}

TEST(TrimPresetsTest, ANewBookIsUsTradeAndPresetsApplyTheirValuesOnly) {
  EXPECT_EQ(FindMatchingPreset(DefaultSetup()), 2);
  // 111 mm in points, compared exactly: a preset computed in another way could differ in the last
  // bits and fail here.
  EXPECT_EQ(PageSetupPresets()[5].setup.trimWidth, 314.6456692913386);

  PageSetup page = DefaultSetup();
  // Binding and chapter start are the book's own choices, set before the preset so that the checks
  // below can show it leaves them alone.
  page.binding = kBindingSingleSided;
  page.chapterStart = kChapterSamePage;
  ApplyPreset(page, 11);  // A4
  EXPECT_EQ(page.binding, kBindingSingleSided);
  EXPECT_EQ(page.chapterStart, kChapterSamePage);
  EXPECT_EQ(page.insideMargin, 90);
  EXPECT_EQ(page.outsideMargin, 80);
  EXPECT_EQ(page.topMargin, 70);
  EXPECT_EQ(page.bottomMargin, 70);
  EXPECT_EQ(page.bodySize, 12);
  // The book's heads are the Prose style's, not A4's, so A4 is not recognised.
  EXPECT_EQ(FindMatchingPreset(page), -1);
  page.versoHead = kHeadTitle;
  EXPECT_EQ(FindMatchingPreset(page), 11);
  // Matching looks beyond sizes and margins: this one flag turns the page back into a custom one.
  page.blankLineSceneBreak = true;
  EXPECT_EQ(FindMatchingPreset(page), -1);
}

TEST(TrimPresetsTest, MenuListsTheRowsSuitedToTheBookFirst) {
  const auto rows = [](int family) {
    std::vector<std::string> names;
    // Preset 2 is passed as the current one, so its row gets the star. Entries that are neither
    // header nor row are skipped.
    for (const PresetMenuEntry& entry : PresetMenuEntries(2, family)) {
      if (entry.kind == PresetMenuEntry::kHeader) names.push_back("[" + Narrow(entry.text) + "]");
      if (entry.kind == PresetMenuEntry::kRow) {
        names.push_back(std::to_string(entry.command) + (entry.checked ? "*" : ""));
      }
    }
    return names;
  };
  // A row's command is 2000 plus its preset index, and 1999, the custom row, fits index -1.
  EXPECT_EQ(rows(0), (std::vector<std::string>{"[United States (inches)]", "2000", "2001", "2002*", "2003", "2004",
                                               "[Europe (millimetres)]", "2005", "2006", "2007", "2008", "2009",
                                               "2010", "2011", "1999"}));
  // Suited rows move up within their own group, and both parts keep their order: 2, 3, 4 come
  // before 0, 1.
  EXPECT_EQ(rows(1), (std::vector<std::string>{"[United States (inches)]", "2002*", "2003", "2004", "2000", "2001",
                                               "[Europe (millimetres)]", "2008", "2009", "2010", "2011", "2005",
                                               "2006", "2007", "1999"}));
  // With no matching preset the custom row is checked. The header takes entry 0, so preset 2 is
  // entry 3.
  const auto entries = PresetMenuEntries(-1, 0);
  EXPECT_EQ(entries[3].text, u"6 x 9 in (US Trade)   (Prose, Technical)");
  EXPECT_EQ(entries[4].text, u"7 x 10 in   (Technical)");
  EXPECT_EQ(entries.back().text, u"Custom (keep the current values)");
  EXPECT_TRUE(entries.back().checked);
}
