// Tests: the Publish dialog's arithmetic and editing rules without windows:
// visible pages, the page grid, pager texts, EPUB ranges, the thumbnail
// queue, option stepping, the Custom slot, Reset, Save as preset, and the
// DOCX page's presets and margins.
#include <gtest/gtest.h>

#include <set>

#include "model/HouseStyles.h"
#include "publish/DocxPage.h"
#include "publish/HouseStyleEditing.h"
#include "publish/PreviewLayout.h"

using namespace publish;
using model::FindBuiltInHouseStyle;

namespace {

// Single-sided screens start at page screen * perScreen + 1, so screen 2 of four starts at 9.
// Facing screens start at screen * perScreen, so screen 1 starts at 4 and screen 0 holds page 0,
// an empty place to the left of page 1. With one page per screen the facing flag changes nothing:
// screen 0 shows page 1. EPUB text has no fixed pages, so its list is empty.
TEST(PreviewLayout, VisiblePagesForOneFourAndFacing) {
  struct Case {
    int format, perScreen;
    bool singleSided;
    int screen;
    std::vector<int32_t> pages;
  } cases[] = {
      {kExportPdf, 1, false, 0, {1}},          {kExportPdf, 1, true, 8, {9}},
      {kExportPdf, 4, true, 0, {1, 2, 3, 4}},  {kExportPdf, 4, true, 2, {9, 10, 11, 12}},
      {kExportPdf, 4, false, 0, {0, 1, 2, 3}}, {kExportDocx, 4, false, 1, {4, 5, 6, 7}},
      {kExportEpub, 4, false, 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VisiblePageNumbers(c.format, c.perScreen, c.singleSided, c.screen), c.pages) << c.perScreen << c.screen;
  }
  // From four to one on pages 9-12 single-sided shows page 9; from one to
  // four on page 10 with facing pages shows the screen of pages 8-11.
  EXPECT_EQ(ScreenShowingPage(9, 1, true), 8);
  // Facing pages count from 0, so page 10 is on screen 10 / 4 = 2.
  EXPECT_EQ(ScreenShowingPage(10, 4, false), 2);
  EXPECT_EQ(VisiblePageNumbers(kExportPdf, 4, false, 2), (std::vector<int32_t>{8, 9, 10, 11}));
  // Single-sided pages count from 1, so (10 - 1) / 4 also gives 2, but that screen holds pages
  // 9-12 instead of 8-11.
  EXPECT_EQ(ScreenShowingPage(10, 4, true), 2);
}

TEST(PreviewLayout, PageGridFitsPagesAndSpreads) {
  // 6 x 9 in pages (aspect 1.5) in a 620 x 600 pane with 16-pixel gaps.
  const PageGrid one = LayoutPageGrid(620, 600, 432, 648, 1, false, 0, 16);
  // The assertion stops the test here on a wrong count, because the next lines index into the
  // slots.
  ASSERT_EQ(one.slots.size(), 1u);
  // Height is the tighter limit: 600 - 2 * 16 = 568, and 568 / 1.5 is cut to a width of 378 with
  // height 567. The page is then centred: (620 - 378) / 2 = 121 on the left and 16 at the top.
  EXPECT_EQ(one.slots[0], (PreviewSlot{121, 16, 499, 583, 1}));
  // The scale follows from the whole-pixel width, 378, and not from the unrounded 378.67, so drawn
  // text agrees with the slot.
  EXPECT_DOUBLE_EQ(one.scale, 378.0 / 432);

  // Two spreads stacked; page 0 (left of page 1) gets no slot.
  const PageGrid facing = LayoutPageGrid(620, 600, 432, 648, 4, false, 0, 16);
  ASSERT_EQ(facing.slots.size(), 3u);
  // Two rows need three gaps: (600 - 48) / 2 = 276 high and 276 / 1.5 = 184 wide. The spine lies
  // at the pane's middle, 310, so page 1 takes the right half, 310 to 494, even though nothing
  // stands to its left.
  EXPECT_EQ(facing.slots[0], (PreviewSlot{310, 16, 494, 292, 1}));
  // The second row starts one gap below the first, 292 + 16 = 308, and the two pages of a spread
  // touch at 310 without a gap.
  EXPECT_EQ(facing.slots[1], (PreviewSlot{126, 308, 310, 584, 2}));
  EXPECT_EQ(facing.slots[2], (PreviewSlot{310, 308, 494, 584, 3}));

  // Four single pages in a wide pane: one row of four wins.
  const PageGrid four = LayoutPageGrid(1000, 300, 432, 648, 4, true, 1, 16);
  ASSERT_EQ(four.slots.size(), 4u);
  // Screen 1 of four single-sided pages begins at 1 * 4 + 1 = 5.
  EXPECT_EQ(four.slots[0].page, 5);
  EXPECT_EQ(four.slots[3].page, 8);
  // Equal tops prove the single row. A two-by-two grid would leave (300 - 48) / 2 = 126 pixels of
  // height for each page, well below the 268 that one row gives.
  EXPECT_EQ(four.slots[0].top, four.slots[3].top);
  EXPECT_EQ(four.slots[0].right - four.slots[0].left, 178);  // (300 - 32) / 1.5
}

// The label names the pages the screen shows of the book: every place of the
// screen while the book's end is not known (-1), those up to its last page
// once it is.
TEST(PreviewLayout, PagerLabels) {
  struct Case {
    int format;
    int screen;
    // These are the places of the screen as the visible-page rule gives them, so a facing first
    // screen begins with 0. The label leaves that place out: {0, 1, 2, 3} reads as pages 1 to 3.
    // For EPUB the list is empty and the label counts screens from one instead.
    std::vector<int32_t> pages;
    int32_t lastPage;
    std::u16string label;
  } cases[] = {
      {kExportEpub, 0, {}, -1, u"Screen 1"},
      {kExportEpub, 2, {}, 4, u"Screen 3"},
      {kExportPdf, 0, {1}, -1, u"Page 1"},
      {kExportPdf, 0, {0, 1, 2, 3}, -1, u"Pages 1\u20133"},
      {kExportDocx, 2, {9, 10, 11, 12}, -1, u"Pages 9\u201312"},
      {kExportPdf, 0, {}, -1, u""},
      // The last screen of a five-page PDF with facing pages.
      {kExportPdf, 1, {4, 5, 6, 7}, 5, u"Pages 4\u20135"},
      // A two-page DOCX, single-sided, and one of a single page.
      {kExportDocx, 0, {1, 2, 3, 4}, 2, u"Pages 1\u20132"},
      {kExportDocx, 0, {1, 2, 3, 4}, 1, u"Page 1"},
      {kExportPdf, 0, {0, 1, 2, 3}, 1, u"Page 1"},
      {kExportPdf, 2, {8, 9, 10, 11}, 11, u"Pages 8\u201311"},
      {kExportPdf, 2, {8, 9, 10, 11}, 40, u"Pages 8\u201311"},
      // A book without pages, and a screen past the end.
      {kExportPdf, 0, {0, 1, 2, 3}, 0, u""},
      {kExportDocx, 3, {13, 14, 15, 16}, 12, u""},
  };
  for (const Case& c : cases) {
    // The range is cut at the last page before the wording is chosen. {1, 2, 3, 4} with last page
    // 1 keeps one page and gets the singular "Page 1", and a range with nothing left gives an
    // empty label.
    EXPECT_EQ(PagerPositionText(c.format, c.screen, c.pages, c.lastPage), c.label)
        << "screen " << c.screen << ", last page " << c.lastPage;
  }
}

// Builds a block with a single version of the given length, so that a test can set the character
// count of a chunk exactly.
BookBlock TextBlock(size_t length) {
  BookBlock block;
  BlockVersion version;
  version.SetText(std::u16string(length, u'x'));
  block.versions.push_back(version);
  return block;
}

TEST(PreviewLayout, NextPreviewChunkStopsAtFortyBlocksOrEightThousandCharacters) {
  std::vector<BookBlock> shortBlocks(100, TextBlock(10));
  // The result is the index just past the chunk, so 40 means blocks 0 to 39. Ten characters each
  // make 400, far below the character limit, so the block count decides.
  EXPECT_EQ(NextPreviewChunk(shortBlocks, 0), 40u);
  // Only ten blocks remain, so the chunk ends at the end of the book and not at 130.
  EXPECT_EQ(NextPreviewChunk(shortBlocks, 90), 100u);
  EXPECT_EQ(NextPreviewChunk(shortBlocks, 100), 100u);
  // A start at or past the end comes back unchanged. A caller can therefore take "result equals
  // start" as the sign that nothing is left.
  EXPECT_EQ(NextPreviewChunk(shortBlocks, 150), 150u);
  std::vector<BookBlock> longBlocks(10, TextBlock(3000));
  // The block that crosses 8000 characters still belongs to the chunk, so a chunk holds at least
  // one block however long that block is.
  EXPECT_EQ(NextPreviewChunk(longBlocks, 0), 3u);  // 3000, 6000, 9000
  std::vector<BookBlock> pictures(5, TextBlock(5000));
  // If their text counted, 5000 and then 10000 characters would end the chunk after two blocks.
  for (BookBlock& block : pictures) block.kind = kBlockPicture;
  EXPECT_EQ(NextPreviewChunk(pictures, 0), 5u) << "pictures count no characters";
}

TEST(ThumbnailQueue, CurrentFamilyFirstAndFailuresSkipped) {
  const std::vector<model::HousePresetEntry> builtIn = BuiltInPresetEntries(kExportPdf);
  model::SavedHouseStyle saved;
  saved.loaded = true;
  saved.displayName = u"Mine";
  saved.style = FindBuiltInHouseStyle("technical.clean");
  // The copied style brings the built-in id along, so it is replaced. Otherwise the saved style
  // and the built-in one would share an id in the queue's done and failed sets.
  saved.style.id = "user:Mine";
  model::SavedHouseStyle damaged;
  damaged.displayName = u"Broken";
  const std::vector<model::HousePresetEntry> savedEntries = SavedPresetEntries({saved, damaged});
  ASSERT_EQ(savedEntries.size(), 2u);
  // The number is not the position in the list: the damaged style is second, yet it gets 0.
  EXPECT_EQ(savedEntries[1].id, "damaged:0");

  std::set<std::string> done, failed;
  // The sets are captured by reference, so each call sees what the loop has added since the last
  // one.
  const auto next = [&](bool custom, int family) {
    return NextThumbnailId(custom, family, builtIn, savedEntries, [&](const std::string& id) { return done.contains(id); },
                           [&](const std::string& id) { return failed.contains(id); });
  };
  std::vector<std::string> order;
  // An empty id ends the loop. Since every id handed out goes into one of the two sets, the loop
  // can end only if the queue skips both the done and the failed ones.
  for (std::string id = next(true, 1); !id.empty(); id = next(true, 1)) {
    // Every third id counts as failed. The third is "technical.clean", and the queue must still
    // move on to "user:Mine" after it.
    order.push_back(id);
    (order.size() % 3 == 0 ? failed : done).insert(id);
  }
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], "custom");
  EXPECT_EQ(order[1], "technical.standard");
  EXPECT_EQ(order[2], "technical.clean");
  EXPECT_EQ(order[3], "user:Mine");
  EXPECT_EQ(order[4], builtIn[0].id) << "then the other family";
  // A damaged style has nothing to draw, so its entry is listed but never queued.
  EXPECT_EQ(std::count(order.begin(), order.end(), "damaged:0"), 0);
  // Custom, the built-in styles and the one readable saved style, each handed out once.
  EXPECT_EQ(order.size(), 1 + builtIn.size() + 1);
  EXPECT_EQ(next(true, 0), "") << "failed ids are not asked for again";
  // Custom was the first id, so the loop put it in the done set. Removing it from both sets keeps
  // this step right even if the order of failures above changes.
  failed.erase("custom");
  done.erase("custom");
  // Once an id is in neither set it is asked for again, here with the other family current.
  EXPECT_EQ(next(true, 0), "custom");
}

HouseStyleEditing Editing(const char* id, int format = kExportPdf) {
  ExportOptions options;
  options.houseStyle = FindBuiltInHouseStyle(id);
  return HouseStyleEditing(format, options, {});
}

TEST(HouseStyleEditing, ScalesStepBetweenPresets) {
  HouseStyleEditing edit = Editing("prose.standard");
  EXPECT_EQ(edit.OptionValueText(11), u"80%");
  // The style's 0.7999999999999999 is taken as the lowest preset, 0.8. An exact comparison would
  // find a higher preset to step to first and would need an extra press.
  EXPECT_FALSE(edit.MinusEnabled(11));
  EXPECT_TRUE(edit.PlusEnabled(11));
  EXPECT_EQ(edit.StepOption(11, +1), OptionOutcome::kChanged);
  EXPECT_EQ(edit.Style().h2Scale, 0.9) << "0.8 lies within the tolerance of 0.7999999999999999";
  // Option 11 writes both heading scales together.
  EXPECT_EQ(edit.Style().h3Scale, 0.9);
  EXPECT_EQ(edit.StepOption(11, -1), OptionOutcome::kChanged);
  EXPECT_EQ(edit.Style().h2Scale, 0.8);

  // A value between presets moves to the nearest preset in the direction of the step: 1.2 goes
  // down to 1.15 or up to 1.3. At the ends, 0.8 and 1.3, a step outwards leaves the value alone.
  struct Case {
    double from;
    int delta;
    double to;
  } cases[] = {{0.75, +1, 0.8}, {1.2, -1, 1.15}, {1.2, +1, 1.3}, {1.3, +1, 1.3}, {0.8, -1, 0.8}, {1.0, +1, 1.15}};
  for (const Case& c : cases) {
    // The field is set directly because stepping could never reach a value such as 0.75 or 1.2.
    edit.Style().paragraphScale = c.from;
    const OptionOutcome outcome = edit.StepOption(0, c.delta);
    EXPECT_EQ(edit.Style().paragraphScale, c.to) << c.from << " " << c.delta;
    // The outcome must tell a step that changed the style from one that met the end of the scale.
    EXPECT_EQ(outcome, c.from == c.to ? OptionOutcome::kNothing : OptionOutcome::kChanged);
  }
  edit.Style().titleScale = 1.15;
  // In floating point 1.15 * 100 comes out just below 115, so the text has to be rounded; cutting
  // off the fraction would show 114%.
  EXPECT_EQ(edit.OptionValueText(4), u"115%");
}

TEST(HouseStyleEditing, DropCapRulesByFamily) {
  HouseStyleEditing prose = Editing("prose.standard");
  ASSERT_FALSE(prose.DropCapOptionShown());
  const HouseStyle before = prose.Style();
  // Stepping an option that is not shown must leave the style untouched, which the comparison with
  // the copy confirms.
  EXPECT_EQ(prose.StepOption(kOptionDropCap, +1), OptionOutcome::kNothing);
  EXPECT_TRUE(prose.Style().Equals(before));
  prose.SetOptionSelection(12, 1);  // "Drop cap"
  EXPECT_EQ(prose.Style().firstLine, model::kParagraphDropCap);
  // The drop-cap option appears as soon as the paragraph opening includes a drop cap.
  EXPECT_TRUE(prose.DropCapOptionShown());
  EXPECT_EQ(prose.OptionValueText(kOptionDropCap), u"Plain");
  prose.StepOption(kOptionDropCap, +1);
  EXPECT_EQ(prose.OptionValueText(kOptionDropCap), u"Raised");

  HouseStyleEditing technical = Editing("technical.standard");
  // The technical menu offers no drop cap, so a style that has one can only come from elsewhere.
  // The menu then shows the lead-in half of the combined value and hides the drop-cap option.
  technical.Style().firstLine = model::kParagraphDropCapAndLeadIn;
  EXPECT_EQ(technical.OptionItems(12).size(), 3u);
  EXPECT_EQ(technical.OptionValueText(12), u"Lead-in (small capitals)");
  EXPECT_FALSE(technical.DropCapOptionShown());
  technical.SetOptionSelection(12, 0);  // "Plain" keeps the drop cap the style has
  EXPECT_EQ(technical.Style().firstLine, model::kParagraphDropCap);

  HouseStyleEditing epub = Editing("epub.prose.standard", kExportEpub);
  EXPECT_EQ(epub.OptionItems(kOptionDropCap), std::vector<std::u16string>{u"Ornamental"});
  // A raised drop cap is not among the EPUB choices. The stored value stays, and the text says
  // that it has no effect there.
  epub.Style().dropCap = model::kDropCapRaised;
  EXPECT_EQ(epub.OptionValueText(kOptionDropCap), u"None in EPUB");
}

TEST(HouseStyleEditing, MenusWrapAndTheLanguageDoesNot) {
  HouseStyleEditing edit = Editing("prose.standard");
  edit.Style().opening = model::kOpeningPlain;
  edit.StepOption(1, -1);
  // Stepping back from the first entry wraps to the last. That is Display, so Flourish is not part
  // of the cycle.
  EXPECT_EQ(edit.OptionValueText(1), u"Display");
  edit.Style().opening = model::kOpeningFlourish;
  EXPECT_EQ(edit.OptionValueText(1), u"Flourish");
  // From Flourish, a value outside the cycle, a step forward lands on the first entry and a step
  // back, below, on the last.
  edit.StepOption(1, +1);
  EXPECT_EQ(edit.OptionValueText(1), u"Plain");
  edit.Style().opening = model::kOpeningFlourish;
  edit.StepOption(1, -1);
  EXPECT_EQ(edit.OptionValueText(1), u"Display");

  edit.Options().language = u"";
  // An empty language is treated as "en", the first entry, so stepping down finds nothing.
  EXPECT_EQ(edit.OptionValueText(kOptionLanguage), u"en");
  EXPECT_EQ(edit.StepOption(kOptionLanguage, -1), OptionOutcome::kNothing);
  EXPECT_EQ(edit.StepOption(kOptionLanguage, +1), OptionOutcome::kChanged);
  EXPECT_EQ(edit.Options().language, u"en-GB");
  edit.Options().language = u"zh";
  // Past the last listed language the step changes nothing and returns a request to ask for one
  // instead of wrapping round.
  EXPECT_EQ(edit.StepOption(kOptionLanguage, +1), OptionOutcome::kAskLanguage);
  EXPECT_EQ(edit.Options().language, u"zh");
  edit.Options().language = u"fi";
  // A language that is not in the list is put in front of it, so that the menu has a row to
  // select.
  EXPECT_EQ(edit.OptionItems(kOptionLanguage).front(), u"fi");
  EXPECT_EQ(edit.OptionSelection(kOptionLanguage), 0);
}

TEST(HouseStyleEditing, CustomSlotResetAndSaveAsPreset) {
  HouseStyleEditing edit = Editing("prose.standard");
  EXPECT_FALSE(edit.CanReset());
  EXPECT_EQ(edit.StyleLabel(), u"Prose Standard");
  edit.StepOption(0, +1);
  // Copies the edited style into the Custom slot and returns true when the slot changed. The
  // generation counts those changes, so the repeated call leaves it at 1.
  EXPECT_TRUE(edit.FollowCustomSlot());
  EXPECT_FALSE(edit.FollowCustomSlot()) << "an equal slot is left alone";
  EXPECT_EQ(edit.CustomGeneration(), 1);
  EXPECT_EQ(edit.StyleLabel(), u"Custom");
  EXPECT_EQ(edit.CustomiseTitle(), u"Customise: Custom (from Prose Standard)");
  EXPECT_EQ(edit.GallerySelectedId(), "custom");
  ASSERT_TRUE(edit.CanReset());
  EXPECT_TRUE(edit.Reset());
  EXPECT_EQ(edit.StyleLabel(), u"Prose Standard");
  EXPECT_TRUE(edit.Options().customStyle.has_value()) << "Reset keeps the Custom preset";
  // The slot outlives Reset, so the edits can be brought back by selecting Custom.
  EXPECT_TRUE(edit.SelectPreset("custom"));
  EXPECT_EQ(edit.StyleLabel(), u"Custom");

  // An empty or unknown id is refused, and the tests below go on from an unchanged selection.
  EXPECT_FALSE(edit.SelectPreset(""));
  EXPECT_FALSE(edit.SelectPreset("no.such"));
  EXPECT_TRUE(edit.SelectPreset("prose.classic"));
  edit.Style().titleBold = !edit.Style().titleBold;
  EXPECT_EQ(edit.SaveAsDefaultName(), u"Classic (mine)");
  model::SavedHouseStyle saved;
  saved.loaded = true;
  saved.displayName = u"Classic (mine)";
  saved.style = edit.Style();
  saved.style.id = "user:Classic (mine)";
  // The saved list must be refreshed before AfterSave, which needs the new entry to select it by
  // name.
  edit.SetSaved({saved});
  EXPECT_TRUE(edit.AfterSave(u"Classic (mine)", true));
  EXPECT_EQ(edit.Style().id, "user:Classic (mine)");
  // Once the edits live in a saved style, this call empties the slot, and the style counts as
  // unmodified.
  EXPECT_FALSE(edit.Options().customStyle.has_value());
  EXPECT_FALSE(edit.Modified());
  EXPECT_EQ(edit.StyleLabel(), u"Classic (mine)");
  EXPECT_EQ(AllPresetIds(kExportPdf, edit.Saved()).back(), "user:Classic (mine)");

  // In a PDF a preset of the other family can be chosen directly.
  EXPECT_TRUE(Editing("prose.classic").SelectPreset("technical.clean"));
  const std::vector<std::string> epubIds = AllPresetIds(kExportEpub, {});
  EXPECT_EQ(std::count(epubIds.begin(), epubIds.end(), "prose.classic"), 0);
}

// A first argument of 0 reads as US and 1 as British. The next two are the counts to fix and to
// check, and two zeros give a sentence of their own.
TEST(HouseStyleEditing, QuoteSummary) {
  EXPECT_EQ(QuoteSummaryText(0, 0, 0), u"Quotes: US \u2014 change in House Style > Quotes\nNo quote problems");
  EXPECT_EQ(QuoteSummaryText(1, 3, 2), u"Quotes: British \u2014 change in House Style > Quotes\n3 to fix, 2 to check");
}

TEST(DocxPage, PresetsAndUnits) {
  const PageGeometry pdf{500, 700, 0, 40, 30, 50, 60};
  // Index 4 is the choice that takes over the PDF page as it is. Indexes 0 to 3 are fixed pages
  // that can be recognised again from their measurements.
  EXPECT_EQ(MakeDocxPagePreset(4, pdf), pdf);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(DocxPagePresetIndex(MakeDocxPagePreset(i, pdf)), i);
  EXPECT_EQ(DocxPagePresetIndex(pdf), -1);
  const PageGeometry a4 = MakeDocxPagePreset(1, pdf);
  // A page that matches whole millimetres is shown in millimetres even where the locale flag, the
  // second argument, says inches.
  EXPECT_TRUE(DocxPageUsesMillimetres(a4, false));
  EXPECT_EQ(DocxPagePresetText(DocxPagePresetIndex(a4)), u"A4 (210 \u00D7 297 mm)");
  EXPECT_EQ(DocxPageSummary(a4, false, false), u"210 \u00D7 297 mm, single-sided, no page numbers");
  EXPECT_EQ(DocxPageSummary(MakeDocxPagePreset(3, pdf), true, true), u"6 \u00D7 9 in, facing pages, page numbers");
  EXPECT_FALSE(DocxPageUsesMillimetres(MakeDocxPagePreset(0, pdf), true));
  // 600 points are 8.33 inches or 211.67 millimetres, so neither unit fits and the flag decides.
  const PageGeometry odd{600, 800, 1, 72, 72, 72, 72};
  EXPECT_TRUE(DocxPageUsesMillimetres(odd, true)) << "neither quarter inches nor millimetres: the locale";
  EXPECT_FALSE(DocxPageUsesMillimetres(odd, false));
}

TEST(DocxPage, MarginTextBothWays) {
  // 54 / 72 = 0.75. Trailing zeros are dropped, so 72 points read as "1".
  EXPECT_EQ(FormatDocxMargin(54, false), u"0.75");
  EXPECT_EQ(FormatDocxMargin(70.86614173228347, true), u"25");
  EXPECT_EQ(FormatDocxMargin(72, false), u"1");
  struct Case {
    const char16_t* text;
    bool mm;
    // An empty value means the text must be refused. Exponents are refused by their form, since
    // 1e2 would be a permitted 100, while 1000 is refused by its size and 999.9 still passes. A
    // comma works as a decimal sign and blanks around the number are ignored.
    std::optional<double> points;
  } cases[] = {
      {u"12,5", true, 12.5 * kPointsPerMillimetre}, {u" 1.5 ", false, 108.0}, {u"0", false, 0.0},
      {u"1e3", true, std::nullopt},  {u"1e2", true, std::nullopt},  {u"1000", true, std::nullopt},
      {u"-1", true, std::nullopt},
      {u"", true, std::nullopt},     {u"12mm", true, std::nullopt}, {u"nan", false, std::nullopt},
      {u"999.9", false, 999.9 * 72},
  };
  for (const Case& c : cases) {
    const std::optional<double> parsed = ParseDocxMargin(c.text, c.mm);
    // Asserted first, because the comparison below reads both optionals. The message narrows each
    // code unit to a char, which suffices for the plain ASCII texts above.
    ASSERT_EQ(parsed.has_value(), c.points.has_value()) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    if (parsed) {
      EXPECT_DOUBLE_EQ(*parsed, *c.points);
    }
  }
}

TEST(DocxPage, UsablePages) {
  EXPECT_TRUE(IsUsableDocxPage({612, 792, 1, 72, 72, 72, 72}));
  EXPECT_FALSE(IsUsableDocxPage({612, 792, 1, 400, 300, 72, 72})) << "400 + 300 on a 612-point page";
  // The same rule for the height: 400 + 400 = 800 exceeds 792.
  EXPECT_FALSE(IsUsableDocxPage({612, 792, 1, 72, 72, 400, 400}));
  // Too narrow even with no margins at all.
  EXPECT_FALSE(IsUsableDocxPage({71, 792, 1, 0, 0, 0, 0}));
  EXPECT_FALSE(IsUsableDocxPage({612, 792, 1, -1, 72, 72, 72}));
  // Infinity passes every comparison with the margins, so it needs a check of its own.
  EXPECT_FALSE(IsUsableDocxPage({612, std::numeric_limits<double>::infinity(), 1, 1, 1, 1, 1}));
}

}  // namespace

namespace {

TEST(PreviewLayout, EpubScreensBreakBeforeLinesThatDoNotFit) {
  // Lines of 30 pixels from y 40; an 800-pixel screen keeps a 40-pixel
  // margin, so 720 usable pixels hold 24 lines.
  std::vector<LineSpan> lines;
  // Line i runs from 40 + 30 * i to 70 + 30 * i, without gaps, and the last one ends at 1840.
  for (int i = 0; i < 60; ++i) lines.push_back({40 + 30 * i, 70 + 30 * i});
  EpubScreens screens = EpubScreenStarts(lines, 800, 1);
  EXPECT_EQ(screens.margin, 40);
  // The third argument is the screen wanted, counted from 0, and the starts run one further so
  // that its end is known too: 40 + 720 = 760 and 760 + 720 = 1480. The search stops there, which
  // is why the result is not complete.
  EXPECT_EQ(screens.starts, (std::vector<int32_t>{40, 760, 1480}));
  EXPECT_FALSE(screens.complete);
  screens = EpubScreenStarts(lines, 800, 5);
  EXPECT_TRUE(screens.complete);
  EXPECT_EQ(screens.starts.size(), 3u) << "60 lines make three screens";

  // A paragraph taller than the usable height is cut one usable height on.
  const std::vector<LineSpan> tall = {{10, 30}, {30, 2000}};
  screens = EpubScreenStarts(tall, 800, 1);
  EXPECT_EQ(screens.margin, 10);
  // The margin is the first line's top, 10, leaving 800 - 20 = 780 usable pixels. The tall line
  // does not fit below the first and starts a screen at 30; being taller than a screen, it is cut
  // at 30 + 780 = 810.
  EXPECT_EQ(screens.starts, (std::vector<int32_t>{10, 30, 810}));

  screens = EpubScreenStarts({}, 800, 0);
  // Without lines there is still one screen, so a caller can rely on a first start.
  EXPECT_EQ(screens.starts, std::vector<int32_t>{0});
  EXPECT_TRUE(screens.complete);
}

}  // namespace
