// The tab strip over the right-hand area: one tab per right-hand pane that
// exists (Write, AI Rewrite, ...), the active one raised, a closable tab for
// an open editor (the merge pane), fitted into the strip's width.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <vector>

#include "assistant/RightTabs.h"
#include "platform/ui/CairoWindow.h"
#include "ui/Geometry.h"
#include "ui/TextMeasurer.h"
#include "ui/Theme.h"

namespace assistant::ui {

constexpr int kRightPaneTabStripId = 1012;

// UI thread only; the main view owns it as a child and sets the handlers.
class CRightPaneTabStrip : public platform::ui::CairoWindow {
 public:
  explicit CRightPaneTabStrip(wxWindow* parent, wxWindowID id = kRightPaneTabStripId,
                              const ::ui::TextMeasurer& measurer = ::ui::DefaultTextMeasurer());
  ~CRightPaneTabStrip() override;

  // Loads the tabs' icon files ("writing.png", ...) from `folder`; a tab
  // whose file is missing keeps the room of its icon, and AI Rewrite then
  // draws its built-in sparkle; Image always draws its built-in picture.
  void LoadIcons(const std::filesystem::path& folder);

  // Takes the view's state and the tabs to show; lays out and repaints
  // when either changed.
  void SetTabs(const RightPaneTabState& state, std::vector<RightPaneTab> tabs);
  void SetTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette);

  // A click on an inactive tab; a click on the editor tab's close box.
  std::function<void(righttabs::Tab)> onSelect;
  std::function<void()> onClose;

  const std::vector<RightPaneTab>& Tabs() const { return tabs_; }
  const std::vector<RightPaneTabSlot>& Slots() const { return slots_; }
  const RightPaneTabState& State() const { return state_; }
  // A tab's rectangle in client pixels; empty for a hidden tab.
  ::ui::Rect SlotRect(size_t index) const;
  ::ui::Rect CloseBoxRect(size_t index) const;
  // The slot under a client point, -1 none.
  int HitTest(wxPoint point) const;
  // The tooltip over a slot: its caption when the label is not shown, else
  // empty.
  std::u16string TooltipAt(int index) const;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void RecalcLayout();
  void UpdateTooltip();
  ::ui::FontSpec NormalFont() const;
  ::ui::FontSpec ActiveFont() const;
  void OnSize(wxSizeEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnDown(wxMouseEvent& event);
  void OnUp(wxMouseEvent& event);
  bool OnCloseBox(wxPoint point) const;
  void ReleaseIcons();

  const ::ui::TextMeasurer& measurer_;
  RightPaneTabState state_;
  std::vector<RightPaneTab> tabs_;
  std::vector<RightPaneTabSlot> slots_;
  ::ui::ThemeIndex theme_ = 1;
  ::ui::ThemePalette palette_;
  std::array<cairo_surface_t*, 7> icons_{};  // tabs 0 to 6
  int hovered_ = -1;
  int pressed_ = -1;
  bool hoverClose_ = false;
  bool pressedClose_ = false;
};

}  // namespace assistant::ui
