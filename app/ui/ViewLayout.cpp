// Pane placement, split arithmetic, update order and toolbar colours.
#include "app/ui/ViewLayout.h"

#include <algorithm>

#include "ui/DpiScale.h"

namespace appui {

// Computes the main view's geometry, toolbar colours and pane update order without touching a
// window. ComputeViewLayout and ApplySplitterDrag share one ViewLayoutState: the drag stores the
// raw pixel width and a clamped percentage, and the next layout clamps that width to what fits.
// UpdateFanOut keeps unowned pane pointers indexed by slot, so a pane must stay alive until
// SetPane replaces it.
int ClampSplitPercent(int percent) { return std::clamp(percent, 20, 80); }

ViewLayout ComputeViewLayout(ViewLayoutState& state, const ViewLayoutInput& in) {
  using ::ui::Rect;
  using ::ui::ScaleAtDpi;
  ViewLayout out;
  const int W = in.width;
  const int H = in.height;
  const int s = state.splitterWidth;
  out.minLeft = ScaleAtDpi(180, in.dpi);
  const int minRight = ScaleAtDpi(420, in.dpi);
  // Waiting for a positive width matters: deriving from 0 would store a zero width and set the
  // flag, so the percentage would never be applied. At 40 percent, a width of 1000 gives 400.
  if (!state.splitInitialized && W > 0) {
    state.leftWidth = W * state.splitPercent / 100;
    state.splitInitialized = true;
  }
  // The left minimum wins when both minimums cannot fit: at 96 dpi, 500 - 420 - 6 is 74, so
  // maxLeft becomes 180.
  out.maxLeft = std::max(W - minRight - s, out.minLeft);
  // The clamped width is not written back, so a pane dragged to 700 shows as 574 in a window 1000
  // wide and returns to 700 at 1400.
  out.left = std::min(std::max(state.leftWidth, out.minLeft), out.maxLeft);
  out.tabHeight = in.hasTabStrip ? ScaleAtDpi(40, in.dpi) : 0;
  out.statusHeight = in.agentStatusShown && in.rightMode != 7 ? ScaleAtDpi(28, in.dpi) : 0;
  // A window narrower or lower than the panes' minimums (as it is for a
  // moment while it is being created) gives them no room rather than a
  // negative size, which GTK refuses.
  const int x = out.left + s;
  const int w = std::max(0, W - x);
  const int paneH = std::max(0, H - out.tabHeight - out.statusHeight);
  out.tabStrip = Rect{x, 0, x + w, out.tabHeight};
  if (out.statusHeight > 0) out.statusLine = Rect{x, H - out.statusHeight, x + w, H};
  out.blockView = Rect{0, 0, out.left, H};
  out.rightPanes = Rect{x, out.tabHeight, x + w, out.tabHeight + paneH};
  out.splitter = Rect{out.left, 0, out.left + s, H};
  return out;
}

void ApplySplitterDrag(ViewLayoutState& state, int position, int width) {
  state.leftWidth = position;
  // A zero width would divide by zero, so the old percentage stays. Position 900 of 1000 stores 80
  // percent while leftWidth remains 900.
  if (width > 0) state.splitPercent = ClampSplitPercent(position * 100 / width);
}

FrameSize FirstFrameSize(int dpi, const ::ui::Rect& workArea) {
  FrameSize size{::ui::ScaleAtDpi(1200, dpi), ::ui::ScaleAtDpi(800, dpi)};
  if (!workArea.IsEmpty()) {
    size.width = std::min(size.width, workArea.Width());
    size.height = std::min(size.height, workArea.Height());
  }
  return size;
}

const char* UpdateSectionName(ViewPaneSlot slot) {
  switch (slot) {
    case ViewPaneSlot::kBlockView: return "View::OnUpdate.leftPane";
    case ViewPaneSlot::kOutlinePanel: return "View::OnUpdate.outlinePanel";
    case ViewPaneSlot::kRightPane: return "View::OnUpdate.rightPane";
    case ViewPaneSlot::kAgentRecipe: return "View::OnUpdate.agentRecipePane";
    case ViewPaneSlot::kScriptRunner: return "View::OnUpdate.scriptRunnerPane";
    case ViewPaneSlot::kChat: return "View::OnUpdate.chatPane";
    case ViewPaneSlot::kThesaurus: return "View::OnUpdate.thesaurusPane";
    // A null name makes Send call the pane without a timing section.
    case ViewPaneSlot::kMerge: return nullptr;
    case ViewPaneSlot::kPictureEditor: return "View::OnUpdate.imageEditorSwitch";
  }
  return nullptr;
}

void UpdateFanOut::Send(DocumentUpdateHint hint, std::uint32_t blockId, const BlockStructureUpdateHint* structure,
                        platform::TimingTrace& trace) {
  // The index is the slot's enum value, so reordering ViewPaneSlot reorders the updates.
  for (size_t i = 0; i < panes_.size(); ++i) {
    IViewPane* pane = panes_[i];
    if (!pane || !pane->HasWindow()) continue;
    const char* section = UpdateSectionName(static_cast<ViewPaneSlot>(i));
    if (!section) {
      pane->OnDocumentUpdate(hint, blockId, structure);
      continue;
    }
    // The timing lives until the end of this iteration and so covers the call below it.
    platform::ScopedTiming timing(section, trace);
    pane->OnDocumentUpdate(hint, blockId, structure);
  }
}

::ui::ToolbarHostColors ToolbarColorsForTheme(::ui::ThemeIndex theme) {
  using ::ui::ColorRef;
  const ::ui::ThemePalette palette = ::ui::GetThemePalette(theme);
  // These start uninitialised, so each case must assign all five.
  ColorRef hover, frame, pressed, checked, checkedFrame;
  auto darken = [](ColorRef c) {
    return ::ui::MapChannels(c, [](int v) { return std::max(0, v - 12); });
  };
  switch (theme) {
    case ::ui::kThemePaperAndInk:
      hover = 0xD6E4ED, frame = 0xD6E4ED, pressed = 0xB7C8D4, checked = 0xC3D4E0, checkedFrame = 0x9BB7CC;
      break;
    case ::ui::kThemeDarkSteel:
    case ::ui::kThemeMidnightBlue:
    case ::ui::kThemeForestStudy:
    case ::ui::kThemeRevisionCrimson:
      // The assignments run left to right; pressed and checked read the hover set just before
      // them.
      hover = palette.SelectionBack, frame = palette.Accent, pressed = darken(hover), checked = hover,
      checkedFrame = frame;
      break;
    case ::ui::kThemeMidnightInUmeda:
      hover = frame = checked = checkedFrame = 0x313A43, pressed = darken(hover);
      break;
    case ::ui::kThemeNightVision:
      hover = frame = checked = checkedFrame = 0x31452F, pressed = darken(hover);
      break;
    default:  // the light themes
      hover = 0xF8ECE2, frame = 0xE3C4AA, pressed = 0xF5E1CF, checked = 0xF8E6D7, checkedFrame = 0xDABA9E;
      break;
  }
  // The values are matched by position, so their order must follow the fields of
  // ToolbarHostColors.
  return {palette.WindowBack, palette.ToolbarLine, hover,       frame,         pressed,      checked,
          checkedFrame,       palette.SecondaryText, palette.Text, palette.SecondaryText, palette.SecondaryText};
}

}  // namespace appui
