// The merge pane in a window: clicking a change, Accept All and Keep All,
// the version selector, writing the result back (and undoing it), and a
// screenshot of the pane for people to look at.
#include "blockview/ui/MergePane.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <filesystem>

#include "document/BrindlecastDoc.h"
#include "platform/SettingsStore.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ButtonRendererWnd.h"

namespace blockview::ui {
namespace {

namespace fs = std::filesystem;

// The two texts differ by swapped words in the first paragraph and by a sentence added at the end
// of the second. A merge of them therefore has replaced pieces, an addition and unchanged text in
// between, and it crosses a paragraph break.
constexpr char16_t kBase[] =
    u"The rain fell on the old town. She waited by the window for news.\n"
    u"Nobody came that night.";
constexpr char16_t kOther[] =
    u"The rain poured on the old town. She waited at the window for news.\n"
    u"Nobody came that night. The storm broke over the hills before dawn and woke every dog in the valley.";

// The handler runs inside ProcessEvent, so a test can check the result on the next line without
// waiting. The position is in the window's own client pixels. One wheel notch is 120: a wheel of
// 120 is one notch up, -120 one notch down.
void SendMouse(wxWindow* window, wxEventType type, wxPoint at, int wheel = 0, bool ctrl = false) {
  wxMouseEvent event(type);
  event.SetEventObject(window);
  event.SetId(window->GetId());
  event.SetPosition(at);
  event.m_wheelRotation = wheel;
  event.m_wheelDelta = 120;
  event.m_controlDown = ctrl;
  window->GetEventHandler()->ProcessEvent(event);
}

// Cells are laid out in content coordinates, so the versions area's origin is added and the scroll
// position taken off. With the area's top at 50, a scroll of 30 and a cell from 100 to 140, y is
// 50 - 30 + 120 = 140. The point can lie outside the visible area once the pane is scrolled, and
// it is only as current as the last layout, so paint first.
wxPoint CentreOf(const CMergePane& pane, size_t index) {
  const blockview::MergeRect& r = pane.Layout().cells.at(index).outer;
  return {pane.VersionsArea().left + (r.left + r.right) / 2,
          pane.VersionsArea().top - pane.ScrollPosition() + (r.top + r.bottom) / 2};
}

// Gives -1 when the texts have no change between them; check for that before casting the result to
// size_t.
int FirstChange(const CMergePane& pane) {
  for (size_t i = 0; i < pane.Segments().size(); ++i)
    if (blockview::IsMergeChange(pane.Segments()[i])) return int(i);
  return -1;
}

// Presses a strip button as the mouse does.
void PressStripButton(::ui::ButtonRendererWnd* strip, int id) {
  // An ASSERT in this helper returns from the helper only: the calling test carries on to its own
  // expectations.
  const ::ui::StripButton* button = strip->renderer.Find(id);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->spec.visible);
  const wxPoint at((button->rect.left + button->rect.right) / 2, (button->rect.top + button->rect.bottom) / 2);
  // The pointer moves onto the button before pressing, as a real one would, and all three events
  // share one point so that press and release meet the same button.
  SendMouse(strip, wxEVT_MOTION, at);
  SendMouse(strip, wxEVT_LEFT_DOWN, at);
  SendMouse(strip, wxEVT_LEFT_UP, at);
}

// The pane with its strips drawn where they stand, as the screen shows it.
bool WriteScreenshot(CMergePane& pane, const fs::path& file) {
  // The back buffer exists only once the pane has been painted, so call Paint() before this. It is
  // copied to a new surface so that drawing the strips on top leaves the pane's own buffer as it
  // was.
  cairo_surface_t* back = pane.BackBuffer();
  if (!back) return false;
  cairo_surface_t* shot = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(back),
                                                     cairo_image_surface_get_height(back));
  cairo_t* cr = cairo_create(shot);
  cairo_set_source_surface(cr, back, 0, 0);
  cairo_paint(cr);
  for (::ui::ButtonRendererWnd* strip : {pane.TopStrip(), pane.BottomStrip(), pane.SelectorStrip()}) {
    // A hidden strip, such as the selector in a text merge, must not appear in the picture.
    if (!strip->IsShown() || !strip->BackBuffer()) continue;
    // Strips are children of the pane, so their position is already an offset into the pane's
    // picture.
    const wxPoint at = strip->GetPosition();
    cairo_set_source_surface(cr, strip->BackBuffer(), at.x, at.y);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  // The outcome is kept in a variable so that the surface is released after a failed write too.
  const bool written = cairo_surface_write_to_png(shot, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(shot);
  return written;
}

// Gives each test a block with three versions: index 0 is live, index 1 is the edit version, index
// 2 is a spare. The expected labels and counters follow from these indexes, so changing the setup
// changes them as well.
class MergePaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settingsPath = folder_ / "merge-pane.ini";
    settings = std::make_unique<platform::SettingsStore>(settingsPath);
    BookBlock block = doc.NewTextBlock(kBase, {});
    // The id is read before the block is moved into the book; afterwards the local block no longer
    // holds its contents.
    blockId = block.id;
    doc.book.blocks.push_back(std::move(block));
    doc.AddVersion(blockId, kOther);
    doc.AddVersion(blockId, u"A third version.");
    BookBlock* b = doc.book.FindBlock(blockId);
    b->editIndex = 1;
    b->liveIndex = 0;
    // Emptied so that the undo steps a test counts come from the pane and not from this setup.
    doc.ClearUndoHistory();

    frame = new wxFrame(nullptr, wxID_ANY, "merge pane", wxDefaultPosition, wxSize(560, 620));
    pane = new CMergePane(frame, kMergePaneId, settings.get());
    pane->SetDocument(&doc);
    pane->SetCloseCallback([this] { ++closed; });
    testsupport::ShowOnScreen(*frame);
    // Click positions are worked out from the versions area, so no test may start before it has a
    // height. A failed ASSERT here skips the test body, but TearDown still runs.
    ASSERT_TRUE(testsupport::WaitUntil("the merge pane lays out its versions area",
                                       [this] { return pane->VersionsArea().Height() > 0; }));
  }
  void TearDown() override {
    // The pane was given pointers to the document and the settings, which are members of the
    // fixture. The window has to be gone before those members are destroyed.
    testsupport::DestroyAndWait(frame);
    fs::remove(settingsPath);
  }

  // Paints the pane and its strips, as the screen does, and waits until they have.
  void Paint() {
    for (wxWindow* strip : {pane->TopStrip(), pane->BottomStrip(), pane->SelectorStrip()}) strip->Refresh();
    EXPECT_TRUE(testsupport::RepaintAndWait(*pane, "the merge pane"));
    // Tests read cell rectangles straight after painting, so the layout is brought up to date
    // here.
    pane->EnsureLayout();
  }

  // Looks the block up afresh on every call, because adding a version or undoing can replace what
  // an earlier reference pointed to. The block must be in the book: the result is dereferenced
  // without a check.
  const BookBlock& Block() { return *doc.book.FindBlock(blockId); }

  // Declared first so that it is destroyed last, after the settings store whose file lies in this
  // folder.
  const testing_support::TempFolder folder_{"quillfern-merge-pane"};
  fs::path settingsPath;
  std::unique_ptr<platform::SettingsStore> settings;
  CBrindlecastDoc doc;
  uint32_t blockId = 0;
  wxFrame* frame = nullptr;
  CMergePane* pane = nullptr;
  // Counts calls of the close callback, which Cancel triggers as well as the two buttons that
  // write.
  int closed = 0;
};

TEST_F(MergePaneTest, ClickingAChangeTogglesItAndAcceptAllTakesEveryChange) {
  pane->BeginTextMerge(blockId, kBase, kOther);
  Paint();
  EXPECT_FALSE(pane->SelectorMode());
  EXPECT_FALSE(pane->SelectorStrip()->IsShown());
  // A merge starts with no change accepted, so the merged text equals the base.
  EXPECT_EQ(pane->MergedText(), kBase);
  const int change = FirstChange(*pane);
  ASSERT_GE(change, 0);

  SendMouse(pane, wxEVT_MOTION, CentreOf(*pane, size_t(change)));
  EXPECT_EQ(pane->HoverIndex(), change);
  // The press alone toggles the change; no release is sent. A second press on the same cell takes
  // it back.
  SendMouse(pane, wxEVT_LEFT_DOWN, CentreOf(*pane, size_t(change)));
  EXPECT_TRUE(pane->Segments()[size_t(change)].accepted);
  EXPECT_NE(pane->MergedText(), kBase);
  EXPECT_FALSE(pane->IsLayoutDirty());  // toggling repaints without a new layout
  SendMouse(pane, wxEVT_LEFT_DOWN, CentreOf(*pane, size_t(change)));
  EXPECT_FALSE(pane->Segments()[size_t(change)].accepted);
  EXPECT_EQ(pane->MergedText(), kBase);

  // A click on a kept cell changes nothing.
  for (size_t i = 0; i < pane->Segments().size(); ++i) {
    // Looks for the first unchanged segment; the break below ends the loop after that one is
    // tried.
    if (blockview::IsMergeChange(pane->Segments()[i])) continue;
    SendMouse(pane, wxEVT_LEFT_DOWN, CentreOf(*pane, i));
    EXPECT_EQ(pane->MergedText(), kBase);
    break;
  }

  PressStripButton(pane->TopStrip(), kMergeAcceptAll);
  // The merged text has to match the other text exactly, paragraph break included.
  EXPECT_EQ(pane->MergedText(), kOther);
  PressStripButton(pane->TopStrip(), kMergeKeepAll);
  EXPECT_EQ(pane->MergedText(), kBase);
}

TEST_F(MergePaneTest, AddVersionWritesTheMergedTextAsOneUndoStep) {
  pane->BeginTextMerge(blockId, kBase, kOther);
  Paint();
  pane->SetAllAccepted(true);
  const size_t versionsBefore = Block().versions.size();
  const auto stepsBefore = doc.UndoSteps().size();
  PressStripButton(pane->BottomStrip(), kMergeAddVersion);
  EXPECT_EQ(closed, 1);
  ASSERT_EQ(Block().versions.size(), versionsBefore + 1);
  EXPECT_EQ(Block().versions.back().text.str(), kOther);
  // The old count is the new version's index: with versions 0 to 2 before, the added one is 3 and
  // becomes the edit version.
  EXPECT_EQ(Block().editIndex, versionsBefore);
  EXPECT_EQ(doc.UndoSteps().size(), stepsBefore + 1);
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(Block().versions.size(), versionsBefore);
  // The single undo step covers both the added version and the move of the edit index, so one Undo
  // restores the two together.
  EXPECT_EQ(Block().editIndex, 1u);
}

TEST_F(MergePaneTest, CopyWritesIntoTheEditVersionAndCancelWritesNothing) {
  // The roles are turned round: the edit version's own text is the base and kBase the other side,
  // so accepting everything gives a text that differs from what Version 2 holds.
  pane->BeginTextMerge(blockId, Block().versions[1].text.str(), kBase);
  Paint();
  EXPECT_EQ(pane->BottomStrip()->renderer.Find(kMergeCopyToEdit)->spec.label, u"Copy to Version 2");
  // Labels count from one. Edit index 1 reads as Version 2, and with three versions present the
  // next is Version 4.
  EXPECT_EQ(pane->BottomStrip()->renderer.Find(kMergeAddVersion)->spec.label, u"Add Version 4");
  PressStripButton(pane->BottomStrip(), kMergeCancel);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(doc.UndoSteps().empty());

  // Cancel reported the close but left the merge in place, so the same merge can still be accepted
  // and copied here.
  pane->SetAllAccepted(true);
  PressStripButton(pane->BottomStrip(), kMergeCopyToEdit);
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(Block().versions[1].text.str(), kBase);
  // Copying overwrites the edit version's text and adds no version.
  EXPECT_EQ(Block().versions.size(), 3u);
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(Block().versions[1].text.str(), kOther);
}

TEST_F(MergePaneTest, VersionSelectorStepsPastTheEditVersion) {
  pane->StartVersionMerge(blockId, 1);  // the edit version itself: refused
  EXPECT_FALSE(pane->SelectorMode());
  pane->StartVersionMerge(blockId, 0);
  Paint();
  ASSERT_TRUE(pane->SelectorMode());
  EXPECT_TRUE(pane->SelectorStrip()->IsShown());
  EXPECT_FALSE(pane->TopStrip()->renderer.Find(kMergeAcceptAll)->spec.visible);
  EXPECT_FALSE(pane->TopStrip()->renderer.Find(kMergeKeepAll)->spec.visible);
  auto& selector = pane->SelectorStrip()->renderer;
  EXPECT_EQ(selector.Find(kMergeEditLabel)->spec.label, u"Version 2");
  // Index 0 is the live version, so it is named as such and not as Version 1.
  EXPECT_EQ(selector.Find(kMergeOtherLabel)->spec.label, u"Live Version");
  // The counter is the version's index plus one, over the count of all versions, the edit version
  // included. Stepping from index 0 skips index 1, so it goes from 1/3 straight to 3/3.
  EXPECT_EQ(selector.Find(kMergeCounter)->spec.label, u"1/3");
  EXPECT_FALSE(selector.Find(kMergePrevious)->spec.enabled);
  EXPECT_TRUE(selector.Find(kMergeNext)->spec.enabled);
  EXPECT_EQ(pane->MergedText(), kOther);  // base = the edit version

  PressStripButton(pane->SelectorStrip(), kMergeNext);
  EXPECT_EQ(pane->OtherVersionIndex(), 2);
  EXPECT_EQ(selector.Find(kMergeOtherLabel)->spec.label, u"Version 3");
  EXPECT_EQ(selector.Find(kMergeCounter)->spec.label, u"3/3");
  EXPECT_TRUE(selector.Find(kMergePrevious)->spec.enabled);
  EXPECT_FALSE(selector.Find(kMergeNext)->spec.enabled);
  // The button is hidden in this mode, but the call behind it still works.
  pane->SetAllAccepted(true);
  EXPECT_EQ(pane->MergedText(), u"A third version.");

  // Back to a text merge: the selector hides and Accept All returns.
  pane->BeginTextMerge(blockId, kBase, kOther);
  EXPECT_FALSE(pane->SelectorStrip()->IsShown());
  EXPECT_TRUE(pane->TopStrip()->renderer.Find(kMergeAcceptAll)->spec.visible);
}

TEST_F(MergePaneTest, CtrlWheelSizesTheTextWithinItsRange) {
  pane->BeginTextMerge(blockId, kBase, kOther);
  Paint();
  EXPECT_EQ(pane->FontSize(), 12);
  SendMouse(pane, wxEVT_MOUSEWHEEL, CentreOf(*pane, 0), 120, true);
  EXPECT_EQ(pane->FontSize(), 13);
  EXPECT_EQ(settings->GetInt(u"MergePane", u"FontSize", 0), 13);
  EXPECT_TRUE(pane->IsLayoutDirty());
  // Twenty more notches from 13 would reach 33; the size stops at 28.
  for (int i = 0; i < 20; ++i) SendMouse(pane, wxEVT_MOUSEWHEEL, CentreOf(*pane, 0), 120, true);
  EXPECT_EQ(pane->FontSize(), 28);
  // The range also holds for a stored size: a new pane reads 3 and raises it to 8.
  settings->WriteInt(u"MergePane", u"FontSize", 3);
  // This child window lives on the stack. It is destroyed at the end of the test body, before
  // TearDown destroys its parent frame.
  CMergePane second(frame, wxID_ANY, settings.get());
  EXPECT_EQ(second.FontSize(), 8);
}

TEST_F(MergePaneTest, ATinyClientAreaLeavesTheControlsWhereTheyWere) {
  const ::ui::Rect area = pane->VersionsArea();
  const wxRect bottom = pane->BottomStrip()->GetRect();
  // Too small to hold the controls, so the pane keeps its last layout and does not squeeze them.
  pane->SetSize(41, 37);
  ASSERT_TRUE(testsupport::RepaintAndWait(*pane, "the shrunk merge pane"));
  EXPECT_EQ(pane->VersionsArea(), area);
  EXPECT_EQ(pane->BottomStrip()->GetRect(), bottom);
  pane->SetSize(400, 500);
  // The new layout may arrive later, so both the size and the area are waited for. The area ends
  // 16 pixels short of the client's right edge: at a client width of 400 it ends at 384.
  EXPECT_TRUE(testsupport::WaitUntil("the merge pane lays out at its new size", [&] {
    return pane->GetSize().x == 400 && pane->VersionsArea().right == pane->GetClientSize().x - 16;
  }));
}

TEST_F(MergePaneTest, ScreenshotOfAMerge) {
  pane->BeginTextMerge(blockId, kBase, kOther);
  // One accepted change beside unaccepted ones shows both looks in one picture.
  pane->ToggleChange(FirstChange(*pane));
  Paint();
  const fs::path artifacts = QUILLFERN_ARTIFACTS_DIR;
  fs::create_directories(artifacts);
  EXPECT_TRUE(WriteScreenshot(*pane, artifacts / "merge_pane_cream.png"));

  pane->ApplyTheme(::ui::kThemeDarkSteel, ::ui::GetThemePalette(::ui::kThemeDarkSteel));
  pane->StartVersionMerge(blockId, 0);
  Paint();
  EXPECT_TRUE(WriteScreenshot(*pane, artifacts / "merge_pane_dark_steel.png"));

  // A long merge in Cream, scrolled down by the wheel, with a change hovered.
  pane->ApplyTheme(::ui::kThemeCream, ::ui::GetThemePalette(::ui::kThemeCream));
  std::u16string longBase, longOther;
  for (int i = 0; i < 12; ++i) {
    longBase += u"She walked slowly along the quiet river and counted the boats. ";
    // Sentences 0, 3, 6 and 9 differ, so changes are spread over the whole length and some remain
    // in view after scrolling.
    longOther += i % 3 == 0 ? u"She wandered slowly beside the quiet river and counted every boat. "
                            : u"She walked slowly along the quiet river and counted the boats. ";
  }
  pane->BeginTextMerge(blockId, longBase, longOther);
  Paint();
  // Without more content than fits, the wheel below would have nothing to scroll.
  ASSERT_GT(pane->ContentHeight(), pane->VersionsArea().Height());
  SendMouse(pane, wxEVT_MOUSEWHEEL, CentreOf(*pane, 0), -120);
  EXPECT_GT(pane->ScrollPosition(), 0);
  Paint();
  int visible = -1;
  // The first change may have scrolled out above the area, so the hover needs one whose centre is
  // still inside it.
  for (size_t i = 0; i < pane->Segments().size() && visible < 0; ++i) {
    const wxPoint at = CentreOf(*pane, i);
    if (blockview::IsMergeChange(pane->Segments()[i]) && pane->VersionsArea().Contains({at.x, at.y})) visible = int(i);
  }
  ASSERT_GE(visible, 0);
  SendMouse(pane, wxEVT_MOTION, CentreOf(*pane, size_t(visible)));
  EXPECT_EQ(pane->HoverIndex(), visible);
  Paint();
  EXPECT_TRUE(WriteScreenshot(*pane, artifacts / "merge_pane_long.png"));
}

}  // namespace
}  // namespace blockview::ui
