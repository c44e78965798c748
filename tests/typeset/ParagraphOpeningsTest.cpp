// The planning of drop caps and lead-ins across blocks and items.
#include "typeset/style/ParagraphOpenings.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/HouseStyles.h"

namespace {

using typeset::BlockExportClass;
using typeset::MarkdownItem;
using typeset::OpeningSettings;
using typeset::ParagraphOpening;
using typeset::PlanParagraphOpenings;

// Follows a pending opening (drop cap, lead-in, number of lead-in words) as it is handed from
// block to block. PlanParagraphOpenings takes what is pending, fills the plan for one block's
// items and returns what the next block inherits. PlanLast chains these calls, so a test describes
// a short book as a list of blocks and looks at the plan of its last one. Blocks have to be
// planned in reading order, since each result depends on the state left by those before it. This
// constant is the state in which nothing is pending.
constexpr ParagraphOpening kCleared{};

// Everything is switched on, and the word counts differ (3 at a chapter, 0 after a break), so a
// result shows which of the two openings it came from. A test switches off what it needs to.
OpeningSettings Settings(uint32_t family = 0) {
  return {.dropCapFirst = true, .leadInFirst = true, .leadInAfterBreak = true, .leadInWordsFirst = 3,
          .leadInWordsAfterBreak = 0, .family = family};
}

// Both flags matter to the plan: a heading without content clears what is pending if it begins a
// chapter, and leaves it alone if it does not.
BlockExportClass Chapter(bool content = true, bool begins = true) {
  return {.kind = typeset::kExportChapter, .headingHasContent = content, .beginsChapter = begins};
}
BlockExportClass Text() { return {.kind = typeset::kExportText}; }

MarkdownItem Item(int32_t kind, std::string text = "Words here.", uint32_t level = 0) {
  MarkdownItem item;
  item.kind = kind;
  item.level = level;
  item.text = std::move(text);
  return item;
}
MarkdownItem Para(std::string text = "It was a dark night.") { return Item(typeset::kItemParagraph, std::move(text)); }

// Plans the blocks in order from the cleared state; the plan of the last.
std::vector<ParagraphOpening> PlanLast(const std::vector<std::pair<BlockExportClass, std::vector<MarkdownItem>>>& blocks,
                                       const OpeningSettings& settings = Settings()) {
  ParagraphOpening pending;
  std::vector<ParagraphOpening> plan;
  // Each call replaces the contents of plan and does not append. That is why index 0 in the tests
  // is the last block's first item, even after earlier blocks with items.
  for (const auto& [block, items] : blocks) pending = PlanParagraphOpenings(pending, block, items, settings, &plan);
  return plan;
}

TEST(ParagraphOpenings, ChapterArmsItsFirstParagraphOnly) {
  const auto plan = PlanLast({{Chapter(), {}}, {Text(), {Para(), Para()}}});
  // One entry per item, including those that get no opening; the plan is read by item index.
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0], (ParagraphOpening{true, true, 3}));
  EXPECT_EQ(plan[1], kCleared);
  // The next block gets nothing either.
  EXPECT_EQ(PlanLast({{Chapter(), {}}, {Text(), {Para()}}, {Text(), {Para()}}})[0], kCleared);
}

TEST(ParagraphOpenings, WhatStandsBetweenUsesUpTheOpening) {
  struct Case {
    const char* name;
    std::vector<std::pair<BlockExportClass, std::vector<MarkdownItem>>> blocks;
    ParagraphOpening expected;  // of the last block's last item
  };
  // The variants below differ from a plain text block in one field each, so a failing case points
  // at the field that caused it.
  BlockExportClass empty = Text();
  empty.hasText = false;
  BlockExportClass titlePage = Text();
  titlePage.isTitlePage = true;
  BlockExportClass heading1 = Text(), heading2 = Text();
  heading1.headingLevel = 1;
  heading2.headingLevel = 2;
  BlockExportClass picture{.kind = typeset::kExportPicture};
  // A default-constructed class stands for a block that is not printed. Unlike a picture, it must
  // leave the pending opening as it is.
  BlockExportClass notPrinted{};
  // Here the flag sits on the item, inside an ordinary text block, while titlePage above marks a
  // whole block. Both use the opening up.
  MarkdownItem onTitle = Para();
  onTitle.onTitlePage = true;
  const Case cases[] = {
      {"bullet list then paragraph",
       {{Chapter(), {}}, {Text(), {Item(typeset::kItemBullet), Item(typeset::kItemBullet), Para()}}},
       kCleared},
      {"quotation clears the words too", {{Chapter(), {}}, {Text(), {Item(typeset::kItemQuote), Para()}}}, kCleared},
      {"heading without content on a new page", {{Chapter(false), {}}, {Text(), {Para()}}}, kCleared},
      {"heading without content on the same page keeps what was pending",
       {{Chapter(), {}}, {Chapter(false, false), {}}, {Text(), {Para()}}},
       {true, true, 3}},
      {"empty text block cancels", {{Chapter(), {}}, {empty, {}}, {Text(), {Para()}}}, kCleared},
      {"picture clears", {{Chapter(), {}}, {picture, {}}, {Text(), {Para()}}}, kCleared},
      {"not printed passes through", {{Chapter(), {}}, {notPrinted, {}}, {Text(), {Para()}}}, {true, true, 3}},
      {"heading 1 block arms", {{heading1, {}}, {Text(), {Para()}}}, {true, true, 3}},
      {"heading 2 block passes through", {{Chapter(), {}}, {heading2, {}}, {Text(), {Para()}}}, {true, true, 3}},
      {"heading 1 item arms", {{Text(), {Item(typeset::kItemHeading, "Part", 1), Para()}}}, {true, true, 3}},
      {"paragraph on a title page", {{Chapter(), {}}, {Text(), {onTitle, Para()}}}, kCleared},
      {"title-page block clears", {{Chapter(), {}}, {titlePage, {Para()}}, {Text(), {Para()}}}, kCleared},
      {"a line of dashes uses it up unseen", {{Chapter(), {}}, {Text(), {Para("----"), Para()}}}, kCleared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = PlanLast(c.blocks);
    ASSERT_FALSE(plan.empty());
    // The last item is compared because some cases put other items before the paragraph: after two
    // bullets, the paragraph is the third entry. The assertion before it keeps back() off an empty
    // plan.
    EXPECT_EQ(plan.back(), c.expected);
  }
}

TEST(ParagraphOpenings, SceneBreaksArmALeadInOnly) {
  BlockExportClass scene = Text();
  scene.isSceneBreak = true;
  scene.sceneBreakMark = true;
  OpeningSettings settings = Settings();
  // Raised from 0 so that the expected 3 shows the count being taken from the after-break setting.
  settings.leadInWordsAfterBreak = 3;
  EXPECT_EQ(PlanLast({{scene, {}}, {Text(), {Para()}}}, settings)[0], (ParagraphOpening{false, true, 3}));
  // A house style whose after-break opening is a drop cap plans nothing.
  settings.leadInAfterBreak = false;
  // The chapter has armed a drop cap and three words by the time the scene break comes. The
  // cleared result shows that the break discards them and does not let them through to the next
  // paragraph.
  EXPECT_EQ(PlanLast({{Chapter(), {}}, {scene, {}}, {Text(), {Para()}}}, settings)[0], kCleared);
  // A scene break with text of its own plans its own paragraphs.
  EXPECT_EQ(PlanLast({{scene, {Para(), Para()}}}, Settings())[0], (ParagraphOpening{false, true, 0}));
}

// The settings still ask for a drop cap; family 1 alone suppresses it. The lead-in and its three
// words stay as for family 0.
TEST(ParagraphOpenings, TechnicalFamilyTakesLeadInsButNoDropCaps) {
  const auto plan = PlanLast({{Chapter(), {}}, {Text(), {Para()}}}, Settings(1));
  EXPECT_EQ(plan[0], (ParagraphOpening{false, true, 3}));
}

TEST(ParagraphOpenings, PlansFitTheirBlocks) {
  // An empty plan and one with nothing set fit any block, even when the sizes differ (3 entries
  // for 4 items), as there is nothing to misplace. Once an entry carries an opening, the sizes
  // must agree: 2 entries fit 2 items but not 3.
  const std::vector<ParagraphOpening> none, quiet(3), opening{{true, false, 0}, {}};
  EXPECT_TRUE(typeset::ParagraphOpeningsFit(none, 4));
  EXPECT_TRUE(typeset::ParagraphOpeningsFit(quiet, 4));
  EXPECT_TRUE(typeset::ParagraphOpeningsFit(opening, 2));
  EXPECT_FALSE(typeset::ParagraphOpeningsFit(opening, 3));
}

TEST(ParagraphOpenings, SettingsComeFromTheBookStyle) {
  HouseStyle house;
  // This one choice has to switch on both the drop cap and the lead-in, and its short lead-in
  // becomes 3 words. The plain lead-in after a break gives a count of 0 with its flag still on, so
  // a count of 0 does not mean that there is no lead-in.
  house.firstLine = model::kParagraphDropCapAndShortLeadIn;
  house.afterBreak = model::kParagraphLeadIn;
  const OpeningSettings settings =
      OpeningSettings::From(typeset::MakeBookStyle(house, true, true, typeset::kTargetPrintPdf, 11, 1.35));
  EXPECT_TRUE(settings.dropCapFirst && settings.leadInFirst && settings.leadInAfterBreak);
  EXPECT_EQ(settings.leadInWordsFirst, 3);
  EXPECT_EQ(settings.leadInWordsAfterBreak, 0);
}

}  // namespace
