// The arithmetic of the main view: where the block view, the splitter and
// the right-hand area go for a client size, the split after a drag, the
// order in which document updates reach the panes, and the toolbar colours
// of each theme. No window is needed, so tests call it directly.
#pragma once

#include <array>
#include <cstdint>

#include "document/DocumentView.h"
#include "platform/TimingTrace.h"
#include "ui/Geometry.h"
#include "ui/Theme.h"
#include "ui/ToolbarHostWnd.h"

namespace appui {

// The block view's width is kept in pixels: resizing the window leaves it
// alone (the layout only clamps what it shows), a splitter drag sets it, and
// it is derived from the split percentage once per initial update.
struct ViewLayoutState {
  int leftWidth = 0;  // pixels, as last derived or dragged; not clamped
  bool splitInitialized = false;  // leftWidth has been derived from splitPercent
  int splitPercent = 40;  // 20..80
  int splitterWidth = 6;  // pixels at the screen dpi
};

struct ViewLayoutInput {
  int width = 0;
  int height = 0;
  int dpi = 96;
  bool hasTabStrip = false;
  bool agentStatusShown = false;  // the agent status line has a run to show
  int rightMode = 0;
};

struct ViewLayout {
  int left = 0;  // the block view's width as shown
  int minLeft = 0;
  int maxLeft = 0;
  int tabHeight = 0;
  int statusHeight = 0;
  ::ui::Rect tabStrip;
  ::ui::Rect statusLine;  // empty when hidden
  ::ui::Rect blockView;
  ::ui::Rect rightPanes;
  ::ui::Rect splitter;
};

// Places the panes; derives `state.leftWidth` from the split percentage on
// the first call with a width.
ViewLayout ComputeViewLayout(ViewLayoutState& state, const ViewLayoutInput& input);
// The split after the splitter was dragged to `position`; the new percentage
// (to be stored) is clamped to 20..80.
void ApplySplitterDrag(ViewLayoutState& state, int position, int width);
int ClampSplitPercent(int percent);

// The main window's first size in logical pixels: 1200 × 800 at 96 dpi
// scaled to the logical `dpi`, cut to the screen's work area (`workArea`,
// left out when empty).
struct FrameSize {
  int width = 0;
  int height = 0;
  bool operator==(const FrameSize&) const = default;
};
FrameSize FirstFrameSize(int dpi, const ::ui::Rect& workArea);

// The panes of the main view, in the order document updates reach them.
enum class ViewPaneSlot : int {
  kBlockView,
  kOutlinePanel,
  kRightPane,
  kAgentRecipe,
  kScriptRunner,
  kChat,
  kThesaurus,
  kMerge,
  kPictureEditor,
};
inline constexpr int kViewPaneSlotCount = 9;

// A pane as the update fan-out sees it.
class IViewPane {
 public:
  virtual ~IViewPane() = default;
  virtual bool HasWindow() const = 0;
  virtual void OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t blockId,
                                const BlockStructureUpdateHint* structure) = 0;
};

// The section of the timing trace that times a pane's share of an update
// ("View::OnUpdate.leftPane"); null for the merge pane, which is not timed.
const char* UpdateSectionName(ViewPaneSlot slot);

// Sends each update to the panes in slot order, each only when it has a
// window and each timed as its own section of `trace`. Slots without a pane
// are skipped.
class UpdateFanOut {
 public:
  void SetPane(ViewPaneSlot slot, IViewPane* pane) { panes_[static_cast<size_t>(slot)] = pane; }
  void Send(DocumentUpdateHint hint, std::uint32_t blockId, const BlockStructureUpdateHint* structure,
            platform::TimingTrace& trace = platform::TimingTrace::Get());

 private:
  std::array<IViewPane*, kViewPaneSlotCount> panes_{};
};

// The main toolbar's eleven colours for a theme.
::ui::ToolbarHostColors ToolbarColorsForTheme(::ui::ThemeIndex theme);

}  // namespace appui
