// The program's own toolbar: a child window that lays out and paints a row of
// push buttons with PNG icons, separators, group toggles and text labels at
// the current dpi, shows tooltips, sends clicks as menu commands to the
// top-level window and takes enabled, checked and label states from its
// update-UI handlers.
#pragma once

#include <cairo.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/CairoWindow.h"
#include "ui/Color.h"
#include "ui/TextMeasurer.h"
#include "ui/Theme.h"
#include "ui/ToolbarLayout.h"

namespace ui {

// The eleven toolbar colours: background, border and separators, hover fill,
// hover and pressed frame, pressed fill, checked fill, checked frame,
// disabled icon tint, button text, disabled text and glyphs, label text and
// glyphs. Set 0 is the default light look.
using ToolbarHostColors = std::array<ColorRef, 11>;
ToolbarHostColors MakeToolbarHostColors(int set);
// The colours of a toolbar inside a pane, from the pane's theme: `back` and
// `line` behind and under it, hover, press and checked looks from the
// selection and accent colours, and texts that read at kBodyTextContrast on
// the back and on each of those fills.
ToolbarHostColors MakePaneToolbarColors(const ThemePalette& palette, ColorRef back, ColorRef line);

class CToolbarHostWnd : public platform::ui::CairoWindow {
 public:
  // A visible child with an empty rectangle; the owner places it.
  CToolbarHostWnd(wxWindow* parent, wxWindowID id);
  ~CToolbarHostWnd() override;

  // Replaces every item, lays out, updates the command states and repaints.
  void SetButtons(const std::vector<ToolbarButtonSpec>& specs);
  // Asks the top-level window's update-UI handlers for every button's
  // enabled, checked and label state.
  void UpdateCmdUI();
  void RecalcLayout();
  void UpdateFonts();
  int GetDpi() const;
  // Heights below 25 become 24; a change relays out and asks the top-level
  // window to lay out again.
  void SetHeight(int h);
  // The padding beside each button's icon (96-dpi pixels); a change lays out
  // again.
  void SetButtonPadding(int padding);
  void EnableIconInversion();
  void ClearIconCaches();
  // Whether icons are drawn inverted with the present colours: the cached
  // icons stay right while this does not change.
  bool IconsInverted() const;

  const std::vector<ToolbarHostItem>& Items() const { return items_; }
  bool Overflowed() const { return overflow_; }
  int HoverIndex() const { return hoverIndex_; }
  int PressedIndex() const { return pressedIndex_; }
  const FontSpec& Font() const { return font_; }
  // The item under a client point that can be clicked, or -1.
  int HitTest(Point point) const;
  // The tooltip shown for item `index` ("title\ntext"), empty for none.
  std::u16string TooltipFor(int index) const;
  // The icon of an item scaled to `pixelHeight`, or null when it has none
  // or its file cannot be decoded. Owned by the cache.
  cairo_surface_t* ScaledIcon(const ToolbarHostItem& item, int pixelHeight);

  int height = 36;  // pixels at 96 dpi
  ToolbarHostColors colors = MakeToolbarHostColors(0);
  bool invertIconsOnDark = false;
  int buttonPadding = 8;  // pixels at 96 dpi beside an icon
  std::filesystem::path iconFolder = "resources";
  bool iconFolderRelative = true;  // relative to the executable's folder
  // Supplies the command strings that fill tooltips a spec leaves empty.
  CommandStringLookup commandStrings;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  cairo_surface_t* BaseIcon(const ToolbarHostItem& item);
  std::filesystem::path IconPath(const std::u16string& name) const;
  void SendCommand(int commandId);
  wxWindow* CommandTarget();
  void DrawItem(cairo_t* cr, const ToolbarHostItem& item, int index);
  void OnSize(wxSizeEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnDown(wxMouseEvent& event);
  void OnUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void UpdateWindowUI(long flags) override;
  void RefreshItem(int index);
  void UpdateTooltip();

  std::vector<ToolbarHostItem> items_;
  int hoverIndex_ = -1;
  int pressedIndex_ = -1;
  bool overflow_ = false;
  FontSpec font_;
  int fontDpi_ = 0;
  std::map<std::string, cairo_surface_t*> baseIcons_;
  std::map<std::string, std::map<int, cairo_surface_t*>> scaledIcons_;
};

}  // namespace ui
