// The main toolbar's list, the main view's pane placement and update order,
// and the toolbar colours of the themes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "app/ui/CommandIds.h"
#include "app/ui/MainToolbar.h"
#include "app/ui/ViewLayout.h"
#include "tests/support/TempFolder.h"
#include "ui/DpiScale.h"
#include "ui/ToolbarLayout.h"

using namespace appui;

// Checks plain values and calls with no real window: a spec list is counted and compared, sizes go
// into the layout functions and rectangles come out, and fake panes write what they receive to a
// shared log. ViewLayoutState is the one piece of state that matters between calls. The first
// ComputeViewLayout turns its percentage into a pixel width, and later calls keep that width until
// ApplySplitterDrag sets another or splitInitialized is cleared. The order of calls within a
// layout test is therefore part of what it checks.
TEST(MainToolbarTest, TwentyFourButtonsAndSixSeparatorsInOrder) {
  const auto specs = BuildMainToolbarSpecs();
  int buttons = 0;
  int separators = 0;
  for (const auto& spec : specs) {
    if (spec.kind == ::ui::kToolbarPushButton) ++buttons;
    if (spec.kind == ::ui::kToolbarSeparator) ++separators;
  }
  EXPECT_EQ(buttons, 24);
  EXPECT_EQ(separators, 6);
  EXPECT_EQ(specs.front().button.commandId, kCmdFileNew);
  EXPECT_EQ(specs.back().button.commandId, kCmdPromptScript);
  // Three buttons carry a label and no icon, with display style 2; the other push buttons have an
  // icon and style 0. The drop-down arrow belongs to the reading layout button alone.
  for (const auto& spec : specs) {
    if (spec.kind != ::ui::kToolbarPushButton) continue;
    const int id = spec.button.commandId;
    const bool labelOnly = id == kCmdHouseStyle || id == kCmdReadingLayout || id == kCmdStartChapter;
    EXPECT_EQ(spec.button.iconName.empty(), labelOnly) << id;
    EXPECT_EQ(spec.button.displayStyle, labelOnly ? 2 : 0) << id;
    EXPECT_EQ(spec.button.menuArrow, id == kCmdReadingLayout) << id;
  }
}

TEST(ViewLayoutTest, PanesForClientSizes) {
  // The first seven values are the input; left, maxLeft, tabH and statusH are the expected results
  // in pixels.
  struct Case {
    const char* name;
    int width, height, dpi, percent;
    bool tabs, agent;
    int mode;
    int left, maxLeft, tabH, statusH;
  };
  // At 96 dpi the right side needs 420 pixels and the splitter 6, so a width of 1000 gives maxLeft
  // 574, and 80 % (800) is cut to that. At 500 only 74 would remain, so the left minimum of 180
  // wins for both values. At 144 dpi these lengths grow by half: 1500 - 630 - 9 = 861.
  const Case cases[] = {
      {"40 % of 1000", 1000, 700, 96, 40, false, false, 0, 400, 574, 0, 0},
      {"too narrow for both minimums", 500, 700, 96, 40, false, false, 0, 180, 180, 0, 0},
      {"left capped by the right minimum", 1000, 700, 96, 80, false, false, 0, 574, 574, 0, 0},
      {"tab strip and agent status line", 1200, 800, 96, 40, true, true, 0, 480, 774, 40, 28},
      {"agent status hidden in mode 7", 1200, 800, 96, 40, true, true, 7, 480, 774, 40, 0},
      {"144 dpi", 1500, 900, 144, 20, true, false, 0, 300, 861, 60, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewLayoutState state;
    state.splitPercent = c.percent;
    // The splitter's width is an input that the caller scales, 6 pixels at 96 dpi and 9 at 144;
    // the other lengths are scaled from the dpi passed in the input.
    state.splitterWidth = 6 * c.dpi / 96;
    ViewLayoutInput input{c.width, c.height, c.dpi, c.tabs, c.agent, c.mode};
    const ViewLayout layout = ComputeViewLayout(state, input);
    EXPECT_EQ(layout.left, c.left);
    EXPECT_EQ(layout.maxLeft, c.maxLeft);
    EXPECT_EQ(layout.tabHeight, c.tabH);
    EXPECT_EQ(layout.statusHeight, c.statusH);
    EXPECT_EQ(layout.blockView, (::ui::Rect{0, 0, c.left, c.height}));
    EXPECT_EQ(layout.splitter, (::ui::Rect{c.left, 0, c.left + state.splitterWidth, c.height}));
    const int x = c.left + state.splitterWidth;
    // Rectangles hold left, top, right and bottom, so the last value is the lower edge: 800 - 28 =
    // 772 when the status line shows.
    EXPECT_EQ(layout.rightPanes, (::ui::Rect{x, c.tabH, c.width, c.height - c.statusH}));
    EXPECT_EQ(layout.statusLine.IsEmpty(), c.statusH == 0);
  }
}

TEST(ViewLayoutTest, AViewSmallerThanThePanesMinimumsGivesNoNegativeSizes) {
  // 300 x 20 is narrower than the two minimums together, and its height is less than the tab
  // strip's 40 pixels, so plain subtraction would go below zero in both directions.
  for (const auto& [width, height] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{300, 20}}) {
    ViewLayoutState state;
    const ViewLayout layout = ComputeViewLayout(state, {width, height, 96, true, true, 0});
    for (const ::ui::Rect& r : {layout.blockView, layout.rightPanes, layout.splitter, layout.tabStrip}) {
      EXPECT_GE(r.Width(), 0) << width << " x " << height;
      EXPECT_GE(r.Height(), 0) << width << " x " << height;
    }
  }
}

// The first window follows the logical DPI (a text scale of 1.5 or 2), cut
// to the screen; at that size the main toolbar shows all its buttons, with
// labels and icons that grow with the DPI as the toolbar's font and icons do.
TEST(ViewLayoutTest, FirstWindowFollowsTheDpiAndHoldsTheWholeToolbar) {
  // The small area starts 27 pixels down, so its usable height is 1053: at 192 dpi the wanted 2400
  // x 1600 becomes 1920 x 1053. An empty area, as in the last case, cuts nothing.
  const ::ui::Rect large{0, 0, 3840, 2160}, small{0, 27, 1920, 1080};
  const struct {
    int dpi;
    ::ui::Rect area;
    FrameSize size;
  } cases[] = {
      {96, large, {1200, 800}},  {144, large, {1800, 1200}}, {192, large, {2400, 1600}},
      {192, small, {1920, 1053}}, {144, {}, {1800, 1200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(FirstFrameSize(c.dpi, c.area), c.size);
  }
  for (int dpi : {96, 144, 192}) {
    SCOPED_TRACE(dpi);
    auto items = ::ui::MakeToolbarItems(BuildMainToolbarSpecs());
    ::ui::ToolbarMeasures measures;
    // 8 pixels a letter at 96 dpi is wider than the toolbar's font; square icons.
    measures.textWidth = [dpi](std::u16string_view text) { return static_cast<int>(text.size()) * 8 * dpi / 96; };
    measures.iconWidth = [](const ::ui::ToolbarHostItem&, int height) { return height; };
    const FrameSize size = FirstFrameSize(dpi, large);
    EXPECT_FALSE(::ui::LayoutToolbarItems(items, size.width, ::ui::ScaleAtDpi(36, dpi), dpi, 8, measures));
    for (const auto& item : items) {
      if (item.spec.kind == ::ui::kToolbarPushButton) {
        EXPECT_FALSE(item.rect.IsEmpty()) << item.CommandId();
      }
    }
  }
}

TEST(ViewLayoutTest, BlockColumnKeepsItsPixelsAndDragStoresClampedPercent) {
  ViewLayoutState state;
  // The first call fixes the width at 40 % of 1000. Were the share applied again at each size, the
  // next call would give 640.
  EXPECT_EQ(ComputeViewLayout(state, {1000, 700, 96}).left, 400);
  // Resized, maximized and back: the column keeps its width in pixels.
  EXPECT_EQ(ComputeViewLayout(state, {1600, 900, 96}).left, 400);
  EXPECT_EQ(ComputeViewLayout(state, {1000, 700, 96}).left, 400);
  // Narrower than the column plus the right-hand minimum: only then is it
  // cut, and it comes back when there is room again.
  EXPECT_EQ(ComputeViewLayout(state, {800, 700, 96}).left, 800 - 420 - 6);
  // The cut to 374 was for that one layout and did not replace the remembered 400.
  EXPECT_EQ(ComputeViewLayout(state, {1600, 900, 96}).left, 400);
  // A drag sets the pixels that later sizes keep, and stores its share.
  ApplySplitterDrag(state, 333, 1000);
  EXPECT_EQ(state.splitPercent, 33);
  // Many small resizes must not shift the column, as they would if the width were rounded to a
  // percentage and back at each step.
  for (int width = 1000; width <= 1900; width += 7) ComputeViewLayout(state, {width, 700, 96});
  EXPECT_EQ(ComputeViewLayout(state, {2000, 700, 96}).left, 333);
  // A new initial update derives the width from the stored share again.
  state.splitInitialized = false;
  // The stored share is the whole number 33, so 2000 pixels give 660 and not the 333 of the drag.
  EXPECT_EQ(ComputeViewLayout(state, {2000, 700, 96}).left, 660);
  // 1300 of 1400 is about 93 % and is stored as 80; 100 of 1400 is about 7 % and is stored as 20.
  ApplySplitterDrag(state, 1300, 1400);
  EXPECT_EQ(state.splitPercent, 80);
  ApplySplitterDrag(state, 100, 1400);
  EXPECT_EQ(state.splitPercent, 20);
  ApplySplitterDrag(state, 700, 1400);
  EXPECT_EQ(state.splitPercent, 50);
  EXPECT_EQ(ClampSplitPercent(95), 80);
  EXPECT_EQ(ClampSplitPercent(5), 20);
}

namespace {

// Records each update as name:hint:blockId in a log shared by the panes, so one list shows both
// who was called and in what order. The log is held by reference and must outlive the pane.
class FakePane : public IViewPane {
 public:
  FakePane(std::vector<std::string>& log, std::string name, bool window) : log_(log), name_(std::move(name)), window_(window) {}
  bool HasWindow() const override { return window_; }
  void OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t blockId, const BlockStructureUpdateHint*) override {
    log_.push_back(name_ + ":" + std::to_string(hint) + ":" + std::to_string(blockId));
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
  bool window_;
};

}  // namespace

TEST(ViewLayoutTest, UpdatesReachPanesInTheirFixedOrderOnlyWithWindows) {
  std::vector<std::string> log;
  // The thesaurus pane is registered below but reports no window, so it must be missing from the
  // log.
  FakePane picture(log, "picture", true), merge(log, "merge", true), thesaurus(log, "thesaurus", false),
      chat(log, "chat", true), script(log, "script", true), agent(log, "agent", true), right(log, "right", true),
      outline(log, "outline", true), block(log, "block", true);
  UpdateFanOut fanOut;
  // Registered out of order on purpose: the slot decides the order.
  fanOut.SetPane(ViewPaneSlot::kPictureEditor, &picture);
  fanOut.SetPane(ViewPaneSlot::kMerge, &merge);
  fanOut.SetPane(ViewPaneSlot::kThesaurus, &thesaurus);
  fanOut.SetPane(ViewPaneSlot::kChat, &chat);
  fanOut.SetPane(ViewPaneSlot::kScriptRunner, &script);
  fanOut.SetPane(ViewPaneSlot::kRightPane, &right);
  fanOut.SetPane(ViewPaneSlot::kOutlinePanel, &outline);
  fanOut.SetPane(ViewPaneSlot::kBlockView, &block);
  const testing_support::TempFolder folder("quillfern-fan-out");
  const std::filesystem::path traceFile = folder / "trace.txt";
  {
    // The inner block ends the trace's life before the file is read back below.
    platform::TimingTrace trace(traceFile.string());
    fanOut.Send(HintBlockChanged, 7, nullptr, trace);
  }
  const std::vector<std::string> expected = {"block:-1:7", "outline:-1:7", "right:-1:7", "script:-1:7",
                                             "chat:-1:7",  "merge:-1:7",   "picture:-1:7"};
  EXPECT_EQ(log, expected);
  (void)agent;
  // Each pane's share is a section of the timing trace, in the same order;
  // the merge pane's is not timed.
  std::ifstream in(traceFile);
  std::vector<std::string> sections;
  // The section name is the text after the last tab. A line without a tab is kept whole, since
  // npos + 1 wraps to 0.
  for (std::string line; std::getline(in, line);) sections.push_back(line.substr(line.rfind('\t') + 1));
  EXPECT_EQ(sections, (std::vector<std::string>{"View::OnUpdate.leftPane", "View::OnUpdate.outlinePanel",
                                                "View::OnUpdate.rightPane", "View::OnUpdate.scriptRunnerPane",
                                                "View::OnUpdate.chatPane", "View::OnUpdate.imageEditorSwitch"}));
}

TEST(ViewLayoutTest, ToolbarColoursFollowTheTheme) {
  const auto cream = ToolbarColorsForTheme(::ui::kThemeCream);
  EXPECT_EQ(cream[2], 0xF8ECE2u);
  EXPECT_EQ(cream[4], 0xF5E1CFu);
  const auto paper = ToolbarColorsForTheme(::ui::kThemePaperAndInk);
  EXPECT_EQ(paper[6], 0x9BB7CCu);
  const auto umeda = ToolbarColorsForTheme(::ui::kThemeMidnightInUmeda);
  EXPECT_EQ(umeda[2], 0x313A43u);
  // The arguments are the bytes of entry 2 from the lowest up, each less 12: 0x43, 0x3A and 0x31
  // become 0x37, 0x2E and 0x25.
  EXPECT_EQ(umeda[4], ::ui::MakeColor(0x43 - 12, 0x3A - 12, 0x31 - 12));
  const auto steel = ToolbarColorsForTheme(::ui::kThemeDarkSteel);
  const auto palette = ::ui::GetThemePalette(::ui::kThemeDarkSteel);
  // These entries are compared with the theme's own palette instead of literals, so a changed
  // palette colour must reach the toolbar too.
  EXPECT_EQ(steel[0], palette.WindowBack);
  EXPECT_EQ(steel[2], palette.SelectionBack);
  EXPECT_EQ(steel[3], palette.Accent);
  EXPECT_EQ(steel[8], palette.Text);
}
