// The recipe canvas's layout, scroll bars and hit tests, with every text
// wrapping to a fixed height.
#include "agents/AgentCanvasLayout.h"

#include <gtest/gtest.h>

namespace agents {
namespace {

// Every wrapped text is 30 pixels high.
int FixedHeight(AgentCanvasFont, std::u16string_view, int) { return 30; }

// Every other field keeps its default, so the rows and heights expected below rest on the step's
// type and on whether it is expanded.
AgentRecipeStep StepOf(AgentStepType type, bool expanded) {
  AgentRecipeStep step;
  step.type = type;
  step.expanded = expanded;
  return step;
}

// Lays out at 96 DPI with the palette unscrolled. The recipe comes in by reference, so the case of
// a null recipe has to call LayoutAgentRecipeCanvas itself.
AgentCanvasLayout Layout(const AgentRecipe& recipe, CanvasRect client = {0, 0, 600, 400}, int cardScroll = 0) {
  return LayoutAgentRecipeCanvas(&recipe, client, cardScroll, 0, AgentCanvasMetrics::ForDpi(96), FixedHeight);
}

// The rectangles are left, top, right, bottom and chain downwards: a tile is 75 high with a gap of
// 8, so the second starts at 107 + 8 = 115, and cards are 12 apart, 49 + 12 = 61.
TEST(AgentCanvasLayoutTest, PaletteAndCardGeometry) {
  AgentRecipe recipe;
  recipe.steps = {StepOf(AgentStepType::Collapse, false), StepOf(AgentStepType::Collapse, true)};
  const AgentCanvasLayout layout = Layout(recipe);
  ASSERT_TRUE(layout.laidOut);
  ASSERT_EQ(layout.palette.size(), 8u);
  EXPECT_EQ(layout.palette[0].type, AgentStepType::Note);
  EXPECT_EQ(layout.palette[0].tile, (CanvasRect{14, 32, 102, 107}));
  EXPECT_EQ(layout.palette[1].tile.top, 115);
  // Caption 30 high, 6 above the tile's bottom; the glyph above it.
  EXPECT_EQ(layout.palette[0].caption, (CanvasRect{22, 71, 94, 101}));
  EXPECT_EQ(layout.palette[0].glyph, (CanvasRect{24, 40, 92, 65}));
  EXPECT_EQ(layout.cardsLeft, 138);

  // A collapsed card is one row unit; an expanded Collapse card adds its
  // toggle row, its explanation (30 + 6) and 20.
  EXPECT_EQ(layout.cards[0].card, (CanvasRect{138, 24, 561, 49}));
  EXPECT_TRUE(layout.cards[0].rows.empty());
  EXPECT_EQ(layout.cards[1].card, (CanvasRect{138, 61, 561, 61 + 25 + 25 + 36 + 20}));
  ASSERT_EQ(layout.cards[1].rows.size(), 2u);
  // The rows start 10 below the 25 high header, 61 + 25 + 10 = 96, and are inset by 10 on both
  // sides of the card.
  EXPECT_EQ(layout.cards[1].rows[0].rowRect, (CanvasRect{148, 96, 551, 121}));
  EXPECT_EQ(layout.cards[1].rows[0].controlRect, (CanvasRect{479, 100, 541, 117}));
  EXPECT_EQ(layout.cards[1].toggle, (CanvasRect{527, 65, 551, 82}));
  EXPECT_EQ(layout.cards[1].title, (CanvasRect{204, 61, 519, 86}));
  // Card 1 ends at 61 + 106 = 167; the drop zone follows after the same gap of 12 and is 50 high.
  EXPECT_EQ(layout.dropZone, (CanvasRect{138, 179, 561, 229}));
  EXPECT_EQ(layout.cardContentHeight, 179 + 50);
  EXPECT_EQ(layout.paletteContentHeight, 32 + 8 * 75 + 7 * 8 + 8 + 24);
}

TEST(AgentCanvasLayoutTest, EmptyRecipeNarrowCanvasAndNoRecipe) {
  const AgentRecipe empty;
  const AgentCanvasLayout layout = Layout(empty);
  EXPECT_TRUE(layout.cards.empty());
  // Without cards the drop zone moves up to where the first card would start, and a drop on it
  // gets index 0.
  EXPECT_EQ(layout.dropZone, (CanvasRect{149, 24, 576, 74}));
  EXPECT_EQ(layout.cardContentHeight, 74);
  EXPECT_EQ(DropIndexAt(layout, 300, 50, AgentCanvasMetrics::ForDpi(96)), 0);

  AgentRecipe one;
  one.steps = {StepOf(AgentStepType::Note, false)};
  // By the margins of the 600 pixel case this card would end at 250 - 39 = 211 and be 73 wide; it
  // is held at 140 instead.
  EXPECT_EQ(Layout(one, {0, 0, 250, 300}).cards[0].card.Width(), 140);

  // No recipe or no width leaves laidOut false, and a hit test on such a layout answers None.
  EXPECT_FALSE(LayoutAgentRecipeCanvas(nullptr, {0, 0, 600, 400}, 0, 0, {}, FixedHeight).laidOut);
  EXPECT_FALSE(Layout(one, {0, 0, 0, 400}).laidOut);
  EXPECT_EQ(HitTestAgentRecipeCanvas(Layout(one, {0, 0, 0, 400}), 150, 30).kind, AgentCanvasHitKind::None);
}

TEST(AgentCanvasLayoutTest, DropIndexFollowsCardMiddles) {
  AgentRecipe recipe;
  recipe.steps = {StepOf(AgentStepType::Collapse, false), StepOf(AgentStepType::Note, false)};
  const AgentCanvasLayout layout = Layout(recipe);
  const AgentCanvasMetrics m = AgentCanvasMetrics::ForDpi(96);
  // Card 0 spans 24..49 (middle 36), card 1 61..86 (middle 73).
  const struct {
    // A drop above a card's middle goes before it, one below goes after it: y 40 is past 36 and
    // gives 1, 72 is still 1, 80 gives 2. Below the last card means append. The last two points
    // lie left and right of the cards and give -1.
    int x, y, index;
  } cases[] = {{300, 30, 0}, {300, 40, 1}, {300, 72, 1}, {300, 80, 2}, {300, 300, 2}, {50, 30, -1}, {590, 30, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(DropIndexAt(layout, c.x, c.y, m), c.index);
  }
  // The step is signed, down being positive, and grows towards the edge: 10 pixels from the bottom
  // gives 13, 35 from the top only -4. A pointer that has left the canvas still scrolls.
  EXPECT_EQ(DragAutoScroll(layout, 300, 390, m), 13);
  EXPECT_EQ(DragAutoScroll(layout, 300, 35, m), -4);
  EXPECT_EQ(DragAutoScroll(layout, 300, -100, m), -24);
  EXPECT_EQ(DragAutoScroll(layout, 300, 200, m), 0);
}

TEST(AgentCanvasLayoutTest, HitTests) {
  AgentRecipe recipe;
  AgentRecipeStep variation = StepOf(AgentStepType::SetActiveVariation, true);
  AgentRecipeStep disabled = StepOf(AgentStepType::AddSummaryPoints, true);
  disabled.summaryPoints.enabled = false;
  recipe.steps = {variation, disabled};
  const AgentCanvasLayout layout = Layout(recipe);
  const StepFieldRow& slider = layout.cards[0].rows[1];
  // The slider checks below make sense for this row only, so the test stops if another one is
  // second.
  ASSERT_EQ(slider.part, StepFieldPart::Variation);
  const CanvasRect track = slider.controlRect;
  const int middleY = (track.top + track.bottom) / 2;

  AgentRecipeCanvasHit hit = HitTestAgentRecipeCanvas(layout, track.right - 1, middleY);
  EXPECT_EQ(hit.kind, AgentCanvasHitKind::Field);
  EXPECT_EQ(hit.stepIndex, 0);
  EXPECT_EQ(hit.part, StepFieldPart::Variation);
  // One pixel inside the right edge already counts as the end value, 9.
  EXPECT_EQ(hit.value, 9);
  EXPECT_EQ(HitTestAgentRecipeCanvas(layout, track.left, middleY).value, 0);
  // Half of 9 is 4.5 and comes out as 5. A position beyond the track is held at the end value.
  EXPECT_EQ(SliderValueAt(slider, track.left + track.Width() / 2), 5);
  EXPECT_EQ(SliderValueAt(slider, track.right + 500), 9);

  const AgentStepCard& card = layout.cards[0];
  hit = HitTestAgentRecipeCanvas(layout, card.toggle.left + 2, card.toggle.top + 2);
  EXPECT_EQ(hit.kind, AgentCanvasHitKind::ToggleExpand);
  // The toggle lies within the header, so its hit keeps onHeader as a hit on the title does; only
  // the kind tells them apart.
  EXPECT_TRUE(hit.onHeader);
  hit = HitTestAgentRecipeCanvas(layout, card.title.left + 5, card.title.top + 5);
  EXPECT_EQ(hit.kind, AgentCanvasHitKind::Card);
  EXPECT_TRUE(hit.onHeader);

  // The disabled step's text field is never hit; its Enabled toggle is.
  const AgentStepCard& grey = layout.cards[1];
  const CanvasRect field = grey.rows[1].controlRect;
  hit = HitTestAgentRecipeCanvas(layout, field.left + 2, field.top + 2);
  // The point falls through to the card's body, so the hit still names the step but not the field.
  EXPECT_EQ(hit.kind, AgentCanvasHitKind::Card);
  EXPECT_FALSE(hit.onHeader);
  EXPECT_EQ(hit.stepIndex, 1);
  const CanvasRect toggle = grey.rows[0].controlRect;
  hit = HitTestAgentRecipeCanvas(layout, toggle.left + 2, toggle.top + 2);
  // This toggle has to stay live, or a disabled step could not be turned on again from its card.
  EXPECT_EQ(hit.part, StepFieldPart::Enabled);

  hit = HitTestAgentRecipeCanvas(layout, layout.palette[6].tile.left + 3, layout.palette[6].tile.top + 3);
  EXPECT_EQ(hit.kind, AgentCanvasHitKind::PaletteItem);
  // A palette hit carries the step type instead of a step index, which stays -1.
  EXPECT_EQ(hit.stepType, static_cast<int>(AgentStepType::AiLoopText));
  EXPECT_EQ(hit.stepIndex, -1);
}

TEST(AgentCanvasLayoutTest, TextBoxAndNoteButtons) {
  AgentRecipe recipe;
  recipe.steps = {StepOf(AgentStepType::AiLoopSummarize, true), StepOf(AgentStepType::Note, true)};
  const AgentCanvasLayout layout = Layout(recipe);
  const StepFieldRow& prompt = layout.cards[0].rows[3];
  EXPECT_EQ(prompt.rowRect.Height(), 100);
  const CanvasRect& b = prompt.buttonRect;
  // The button is 58 by 17, measured from the row's bottom right corner.
  EXPECT_EQ(b, (CanvasRect{prompt.rowRect.right - 72, prompt.rowRect.bottom - 29, prompt.rowRect.right - 14,
                           prompt.rowRect.bottom - 12}));
  EXPECT_EQ(HitTestAgentRecipeCanvas(layout, b.left + 1, b.top + 1).part, StepFieldPart::EditPrompt);
  EXPECT_EQ(HitTestAgentRecipeCanvas(layout, prompt.controlRect.left + 1, prompt.controlRect.top + 1).part,
            StepFieldPart::Prompt);
  // An empty note is max(50, 25 + 10) + 25 high.
  const StepFieldRow& note = layout.cards[1].rows[0];
  EXPECT_EQ(note.rowRect.Height(), 75);
  EXPECT_EQ(HitTestAgentRecipeCanvas(layout, note.buttonRect.left + 1, note.buttonRect.top + 1).part,
            StepFieldPart::EditNote);
}

TEST(AgentCanvasLayoutTest, ScrollBarsAndWheel) {
  AgentRecipe recipe;
  for (int i = 0; i < 12; ++i) recipe.steps.push_back(StepOf(AgentStepType::Collapse, false));
  const AgentCanvasMetrics m = AgentCanvasMetrics::ForDpi(96);
  // Twelve cards: 24 + 12 × 37 + 50 = 518 of content in 400.
  AgentCanvasLayout layout = Layout(recipe);
  EXPECT_EQ(layout.cardContentHeight, 518);
  EXPECT_EQ(MaxCardScroll(layout), 118);
  const AgentCanvasScrollBar top = CardScrollBar(layout, 0, m);
  ASSERT_TRUE(top.shown);
  EXPECT_EQ(top.track, (CanvasRect{582, 10, 596, 390}));
  // The thumb takes the client's share of the content: 380 × 400 / 518 is 293 in whole pixels.
  EXPECT_EQ(top.thumb, (CanvasRect{582, 10, 596, 10 + 380 * 400 / 518}));
  layout = Layout(recipe, {0, 0, 600, 400}, 118);
  // The content height must not depend on the scroll position, or the scroll range would change
  // while scrolling.
  EXPECT_EQ(layout.cardContentHeight, 518);
  EXPECT_EQ(CardScrollBar(layout, 118, m).thumb.bottom, 390);
  // The thumb can travel 380 - 293 = 87 pixels for 118 of scroll. A drag of 1000 is held at the
  // end; one of 43 gives 43 × 118 / 87 = 58.
  EXPECT_EQ(ThumbDragScroll(top, 0, 118, 1000), 118);
  EXPECT_EQ(ThumbDragScroll(top, 0, 118, (380 - 293) / 2), 58);
  EXPECT_FALSE(CardScrollBar(Layout({}), 0, m).shown);

  int remainder = 0;
  // A notch is 120 units and 48 pixels, and smaller turns add up in remainder until they reach it.
  // A positive turn scrolls up, hence the minus sign.
  EXPECT_EQ(WheelScrollStep(remainder, 40), 0);
  EXPECT_EQ(WheelScrollStep(remainder, 40), 0);
  EXPECT_EQ(WheelScrollStep(remainder, 40), -48);
  EXPECT_EQ(remainder, 0);
  EXPECT_EQ(WheelScrollStep(remainder, 100), 0);
  // A turn the other way drops the 100 left over. Kept, it would make 100 - 240 = -140, one notch
  // and 48 instead of 96.
  EXPECT_EQ(WheelScrollStep(remainder, -240), 96);
}

}  // namespace
}  // namespace agents
