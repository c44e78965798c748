// The chapter outline drawer: its arithmetic (cards, tab, thumb, slide,
// wheel, drop rules, statistics) and, in the main window, opening it, moving
// a chapter by dragging its card, and Undo putting the chapter back.
#include "app/ui/ChapterOutlinePanel.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "blockview/ui/BlockPane.h"
#include "document/DocumentLifecycle.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "platform/ui/MessageBox.h"
#include "tests/app_ui/CommandWindow.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"

using namespace appui;
namespace fs = std::filesystem;

namespace {

app::OutlineChapter Group(std::vector<std::uint32_t> ids, bool frontMatter = false, std::u16string preview = u"") {
  app::OutlineChapter group;
  group.blockIds = std::move(ids);
  group.firstBlockId = group.blockIds.empty() ? 0 : group.blockIds.front();
  group.frontMatter = frontMatter;
  group.preview = std::move(preview);
  return group;
}

TEST(OutlineGeometryTest, CardsStackWithOrWithoutPreview) {
  const auto rows = LayoutOutlineRows({Group({1}, false, u"Opening words"), Group({2})}, OutlineTextHeights{17, 15, 14});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].card, (::ui::Rect{10, 10, 264, 10 + 8 + 17 + 4 + 45 + 4 + 14 + 8}));
  EXPECT_EQ(rows[0].previewRect.Height(), 45);
  EXPECT_EQ(rows[1].card.top, rows[0].card.bottom + 8);
  EXPECT_TRUE(rows[1].previewRect.IsEmpty());
  EXPECT_EQ(rows[1].card.Height(), 8 + 17 + 4 + 14 + 8);
  EXPECT_EQ(OutlineContentHeight(rows), rows[1].card.bottom + 10);
  EXPECT_EQ(OutlineContentHeight({}), 40);
  EXPECT_EQ(ClampOutlineScroll(500, 300, 200), 100);
  EXPECT_EQ(ClampOutlineScroll(50, 40, 200), 0);
}

TEST(OutlineGeometryTest, TabThumbAndSlide) {
  EXPECT_EQ(OutlineTabRect(0, 400), (::ui::Rect{0, 172, 16, 228}));
  EXPECT_EQ(OutlineTabRect(280, 50), (::ui::Rect{280, 0, 296, 56}));  // short window: tab at the top
  EXPECT_FALSE(OutlineThumbRect(400, 400, 0, 280));
  const auto thumb = OutlineThumbRect(400, 800, 400, 280);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(*thumb, (::ui::Rect{267, 4 + 196, 274, 4 + 196 + 196}));
  EXPECT_EQ(OutlineSlideWidth(0, 280, 0), 0);
  EXPECT_EQ(OutlineSlideWidth(0, 280, 70), 245);  // eased: 7/8 of the way at half time
  EXPECT_EQ(OutlineSlideWidth(0, 280, 140), 280);
  // Reversed half way: starts from the current width, not from the end.
  EXPECT_EQ(OutlineSlideWidth(245, 0, 0), 245);
  EXPECT_LT(OutlineSlideWidth(245, 0, 70), 245);
}

TEST(OutlineGeometryTest, WheelCountsWholeNotches) {
  OutlineWheel wheel;
  EXPECT_EQ(wheel.Apply(60), 0);
  EXPECT_EQ(wheel.Apply(60), -48);
  EXPECT_EQ(wheel.Apply(60), 0);
  EXPECT_EQ(wheel.Apply(-60), 0);  // the other way drops the half notch
  EXPECT_EQ(wheel.Apply(-60), 48);
  EXPECT_EQ(wheel.Apply(-240), 2 * 48);
}

TEST(OutlineGeometryTest, DropRules) {
  const std::vector<app::OutlineChapter> groups = {Group({1, 2}, true), Group({3, 4}), Group({5}), Group({6, 7})};
  struct Case {
    int pressed, drop;
    std::optional<std::uint32_t> after;
  };
  const Case cases[] = {
      {2, 2, std::nullopt},  // onto its own place
      {2, 3, std::nullopt},  // just below itself
      {0, 3, std::nullopt},  // front matter never moves
      {3, 0, std::nullopt},  // nothing goes above the front matter
      {3, 1, 2u},            // after the front matter's last block
      {1, 4, 7u},            // to the end
      {1, -1, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(OutlineMoveTarget(groups, c.pressed, c.drop), c.after) << c.pressed << c.drop;
  EXPECT_EQ(OutlineMoveTarget({Group({3}), Group({5})}, 1, 0), std::optional<std::uint32_t>(0u));
}

TEST(OutlineGeometryTest, StatisticsLine) {
  app::OutlineChapter group;
  group.wordCount = 12345;
  group.blockCount = 3;
  EXPECT_EQ(OutlineStatsText(group), u"12,345 words \u00B7 3 blocks");
  group.imageCount = 1;
  EXPECT_EQ(OutlineStatsText(group), u"12,345 words \u00B7 3 blocks \u00B7 1 image");
  group.imageCount = 2;
  EXPECT_EQ(OutlineStatsText(group), u"12,345 words \u00B7 3 blocks \u00B7 2 images");
}

// The preview and statistics lines are Text blended into the card (3/4 and
// 11/20 of it) where that reads at 4.5:1, and take more Text where it would
// not; the place a dragged card leaves stays faded.
TEST(OutlineGeometryTest, CardLinesKeepTheirBlendWhereItReads) {
  const auto blue = MakeOutlineCardColors(::ui::GetThemePalette(::ui::kThemeMidnightBlue), false, false);
  EXPECT_EQ(blue.fill, 0x332018u);
  EXPECT_EQ(blue.title, 0xFFE7DCu);
  EXPECT_EQ(blue.stats, 0xA38D83u);    // 11/20 of 0xFFE7DC on 0x332018
  EXPECT_EQ(blue.preview, 0xCCB5ABu);  // 3/4
  const auto cream = MakeOutlineCardColors(::ui::GetThemePalette(::ui::kThemeCream), false, false);
  EXPECT_EQ(cream.fill, 0xFFFFFFu);
  EXPECT_EQ(cream.stats, 0x6F6F6Fu);  // 13/20 of 0x222222: 11/20 (0x858585) reads at 3.69:1
  EXPECT_EQ(cream.preview, 0x595959u);
  const auto hovered = MakeOutlineCardColors(::ui::GetThemePalette(::ui::kThemeCream), true, false);
  EXPECT_EQ(hovered.fill, 0xFFF3ECu);
  const auto ghost = MakeOutlineCardColors(::ui::GetThemePalette(::ui::kThemeCream), false, true);
  EXPECT_EQ(ghost.fill, 0xF8FBFCu);   // 11/20 of 0xF3F8FA on white
  EXPECT_EQ(ghost.title, 0x979999u);  // 11/20 of the fill on 0x222222
  EXPECT_EQ(ghost.stats, 0xC2C5C5u);  // 11/20 of that title on the fill
}

void Mouse(wxWindow* window, wxEventType type, ::ui::Point p, bool leftDown) {
  wxMouseEvent event(type);
  event.SetEventObject(window);
  event.SetPosition(wxPoint(p.x, p.y));
  event.m_leftDown = leftDown;
  window->GetEventHandler()->ProcessEvent(event);
}

::ui::Point Centre(const ::ui::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST(ChapterOutlinePanelTest, OpenDragAChapterAndUndo) {
  std::string pattern = (fs::temp_directory_path() / "quillfern-outline-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path home = pattern;
  platform::SettingsStore settings(home / "Quillfern.ini");
  auto* frame = new CMainFrame(settings);
  frame->SetSize(1100, 700);
  frame->Show();
  ASSERT_TRUE(frame->OpenDocument(fs::path(QUILLFERN_FACTORY_DIR) / "documents" / "welcome.qfk"));
  CChapterOutlinePanel* panel = frame->View()->OutlinePanel();
  const int rebuildsBefore = panel->RebuildCount();

  Mouse(panel, wxEVT_LEFT_DOWN, Centre(panel->TabOnScreen()), true);
  Mouse(panel, wxEVT_LEFT_UP, Centre(panel->TabOnScreen()), false);
  EXPECT_TRUE(panel->IsExpanded());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !panel->IsSliding(); }, testsupport::kEventWait))
      << "the outline never finished sliding open";
  EXPECT_EQ(panel->VisibleWidth(), 280);
  EXPECT_EQ(panel->RebuildCount(), rebuildsBefore + 1);
  ASSERT_EQ(panel->Groups().size(), 3u);
  const auto before = frame->Doc().book.blocks;
  const std::u16string lastLabel = panel->Groups()[2].label;

  // The last chapter's card dragged above the first.
  const ::ui::Point from = Centre(panel->CardOnScreen(2));
  const ::ui::Rect first = panel->CardOnScreen(0);
  Mouse(panel, wxEVT_LEFT_DOWN, from, true);
  Mouse(panel, wxEVT_MOTION, {from.x, from.y - 10}, true);
  Mouse(panel, wxEVT_MOTION, {from.x, first.top + 2}, true);
  Mouse(panel, wxEVT_LEFT_UP, {from.x, first.top + 2}, false);
  const auto& blocks = frame->Doc().book.blocks;
  ASSERT_EQ(blocks.size(), before.size());
  EXPECT_EQ(blocks.front().LiveVersion()->text, std::u16string(lastLabel));
  // The outline follows 250 ms after the change.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel->Groups()[0].label == lastLabel; }, testsupport::kEventWait))
      << "the outline never showed the moved chapter first";

  wxCommandEvent undo(wxEVT_MENU, kCmdEditUndo);
  frame->ProcessWindowEvent(undo);
  ASSERT_EQ(frame->Doc().book.blocks.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(frame->Doc().book.blocks[i].id, before[i].id) << i;

  // A click on a card selects its chapter's first block; Escape closes.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel->Groups()[2].label == lastLabel; }, testsupport::kEventWait))
      << "the outline never showed the chapter back in last place after the undo";
  const ::ui::Point card = Centre(panel->CardOnScreen(1));
  Mouse(panel, wxEVT_LEFT_DOWN, card, true);
  Mouse(panel, wxEVT_LEFT_UP, card, false);
  EXPECT_EQ(frame->Doc().book.selectedBlockId, panel->Groups()[1].firstBlockId);
  wxKeyEvent escape(wxEVT_KEY_DOWN);
  escape.m_keyCode = WXK_ESCAPE;
  EXPECT_TRUE(frame->View()->FilterOutlineEvent(escape));
  EXPECT_FALSE(panel->IsExpanded());

  frame->Doc().SetModifiedFlag(false);
  frame->Hide();
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
  document::ReleaseUntitledAutosaveLock();
  fs::remove_all(home);
}

// A click on a chapter card far down a long book brings that chapter's
// heading to the top of the block view, not to its bottom edge.
TEST(ChapterOutlinePanelTest, ACardClickScrollsItsChapterToTheTop) {
  testsupport::CommandWindow w({u"-"}, 0, wxSize(1100, 700));
  CBrindlecastDoc& doc = w.Doc();
  doc.book.blocks.clear();
  for (int chapter = 1; chapter <= 15; ++chapter) {
    BookBlock heading = doc.NewTextBlock(u"# Chapter " + platform::Utf8ToUtf16(std::to_string(chapter)), u"");
    heading.structure = kStructureChapter;
    doc.book.blocks.push_back(std::move(heading));
    for (int paragraph = 0; paragraph < 4; ++paragraph)
      doc.book.blocks.push_back(doc.NewTextBlock(
          u"The rain came over the hill in long grey sheets, and the road out of the valley turned to mud "
          u"long before the carts could reach the ford, so the drivers waited under the trees.",
          u""));
  }
  doc.book.selectedBlockId = doc.book.blocks.front().id;
  w.ShowBook();
  blockview::ui::CBlockPane* pane = w.frame->View()->BlockPane();
  CChapterOutlinePanel* panel = w.frame->View()->OutlinePanel();
  Mouse(panel, wxEVT_LEFT_DOWN, Centre(panel->TabOnScreen()), true);
  Mouse(panel, wxEVT_LEFT_UP, Centre(panel->TabOnScreen()), false);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !panel->IsSliding(); }, testsupport::kEventWait))
      << "the outline never finished sliding open";
  ASSERT_EQ(panel->Groups().size(), 15u);

  ASSERT_TRUE(testsupport::PumpUntil([&] { return !pane->renderer.LayoutPending(); }, testsupport::kEventWait))
      << "the block view never finished laying the book out";
  const size_t row = 4;  // chapter 5, well below the first screen of the book
  const std::uint32_t heading = panel->Groups()[row].firstBlockId;
  ASSERT_EQ(heading, doc.book.blocks[4 * 5].id);
  ASSERT_GT(pane->renderer.FindLayout(heading)->card.top, pane->GetClientSize().y);
  const ::ui::Point card = Centre(panel->CardOnScreen(row));
  Mouse(panel, wxEVT_LEFT_DOWN, card, true);
  Mouse(panel, wxEVT_LEFT_UP, card, false);
  EXPECT_EQ(doc.book.selectedBlockId, heading);
  // A chapter heading sits flush at the top: the sticky line leaves it room.
  EXPECT_EQ(pane->renderer.FindLayout(heading)->card.top - pane->ScrollY(), 0);
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(pane->renderer.FindLayout(heading)->card.top - pane->ScrollY(), 0);  // no queued scroll undoes it
}

}  // namespace
