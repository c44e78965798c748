// The picture editor pane's small owner-drawn strips: the tool rail with
// its square tool buttons, the colour palette bar with the current fill
// and outline, and the status line with its hint and print readout.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/timer.h>

#include <memory>

#include "platform/ui/CairoWindow.h"
#include "ui/Geometry.h"
#include "ui/Theme.h"

namespace pictureeditor::ui {

// One tool of the rail.
struct ImageToolEntry {
  int id = 0;
  std::u16string iconFile;  // looked up in the resources folder beside the program
  std::u16string tooltip;
  bool toggle = false;
  bool separatorBefore = false;
  bool toggledOn = false;
  bool hasFlyout = false;  // a corner arrow; press and hold or drag off opens it
  int glyph = 0;           // the built-in picture drawn without an icon, when it is not the tool's own
  std::u16string iconOverride;              // a full path used in place of the icon file
  std::shared_ptr<cairo_surface_t> icon{};  // the loaded picture, drawn in place of the glyph
};

// A file of the resources folder beside the program.
std::u16string ResourceFilePath(std::u16string_view fileName);

// The transform tool's Distort face.
inline constexpr int kDistortGlyph = 110;

// One face of the transform tool: its setting key, its name in the flyout,
// its picture, the glyph drawn without the picture (0: the tool's own) and
// its tooltip up to the note on switching faces.
struct TransformToolVariant {
  std::u16string_view key;
  std::u16string_view label;
  std::u16string_view iconFile;
  int glyph = 0;
  std::u16string_view tooltip;
};

// Skew, then Distort.
const std::vector<TransformToolVariant>& TransformToolVariants();

// The tools the editor offers, in rail order: Select, Edit nodes,
// Rectangle, Ellipse, Arrow, Line, Freehand pen, Text, Auto Shape, the
// transform tool (its face set by the pane), then Crop, E-ink and Draw with
// AI, each of those two toggles set apart by a separator.
std::vector<ImageToolEntry> PictureEditorTools();

class CImageToolRail : public platform::ui::CairoWindow {
 public:
  CImageToolRail(wxWindow* parent, wxWindowID id = 8003);

  std::vector<ImageToolEntry> tools = PictureEditorTools();
  int currentTool = 1;
  ::ui::ThemeIndex theme = ::ui::kThemeCream;
  ::ui::ThemePalette palette = ::ui::GetThemePalette(::ui::kThemeCream);
  std::function<void(int toolId)> onToolChosen;
  // A tool's flyout asked for: the button in screen coordinates, and false
  // for a click on the corner arrow, true for press and hold or drag off.
  std::function<void(int toolId, wxRect button, bool held)> onFlyout;

  // The button rectangle of the tool at `index` (empty beyond the last);
  // the first button under the point, or -1.
  ::ui::Rect ToolRect(size_t index) const;
  int HitTest(wxPoint p) const;
  void SetToggled(int toolId, bool on);
  bool Toggled(int toolId) const;
  void SetFlyoutMarker(int toolId);
  void SetToolFace(int toolId, int glyph, std::u16string tooltip);
  // A picture file (PNG or JPEG, at most 512 x 512) drawn in place of the
  // tool's own icon file; an empty path goes back to that file. Without a
  // picture that loads, the tool's built-in glyph shows.
  void SetToolIcon(int toolId, const std::u16string& path);
  // The index of a tool id, or -1.
  int IndexOf(int toolId) const;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void OnDown(wxMouseEvent& e);
  void OnUp(wxMouseEvent& e);
  void OnMotion(wxMouseEvent& e);
  void OnLeave(wxMouseEvent& e);
  void OpenFlyout(int index, bool held);
  void LoadIcon(ImageToolEntry& tool);
  int hover_ = -1;
  int pressed_ = -1;
  wxPoint pressPoint_;
  wxTimer holdTimer_;
};

class CColorPaletteBar : public platform::ui::CairoWindow {
 public:
  CColorPaletteBar(wxWindow* parent, wxWindowID id = 8005);

  std::vector<uint32_t> swatches;  // 0xBBGGRR
  uint32_t fillColour = 0;
  bool fillPresent = false;
  uint32_t outlineColour = 0x2828DC;
  bool outlinePresent = true;
  ::ui::ThemeIndex theme = ::ui::kThemeCream;
  ::ui::ThemePalette palette = ::ui::GetThemePalette(::ui::kThemeCream);
  // (colour, present, to fill)
  std::function<void(uint32_t, bool, bool)> onColour;

  // Cell 0 is the crossed "none" swatch, cell i swatch i - 1.
  ::ui::Rect SwatchRect(int cell) const;
  int HitTest(wxPoint p) const;
  void PickAt(wxPoint p, bool toFill);
  // The tip over client x: the current colours on the left 34 px (at 96
  // dpi), the palette's help over the rest.
  wxString TooltipAt(int x) const;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void OnMotion(wxMouseEvent& e);
  int hover_ = -1;
};

// The 37 swatches the pane gives its palette bar.
std::vector<uint32_t> PictureEditorSwatches();

class CStatusLineWnd : public platform::ui::CairoWindow {
 public:
  CStatusLineWnd(wxWindow* parent, wxWindowID id = 8007);

  ::ui::ThemeIndex theme = ::ui::kThemeCream;
  ::ui::ThemePalette palette = ::ui::GetThemePalette(::ui::kThemeCream);

  void SetText(const std::u16string& text);
  void SetReadout(const std::u16string& text, bool warning);
  const std::u16string& Text() const { return text_; }
  const std::u16string& Readout() const { return readout_; }
  bool ReadoutWarning() const { return warning_; }
  // The readout's lines at a window width: one when it fits, else broken
  // at its separators, each line right-aligned; the status text sits on the
  // last row, left of the readout's last line.
  std::vector<std::u16string> ReadoutLines(int width) const;
  // The status text's rectangle on the last row: from the left margin to
  // 16 pixels before the readout's last line. A longer text is cut there
  // with an ellipsis, so the text never changes the line's height.
  ::ui::Rect TextRect(int width, int height) const;
  // The height the line needs at a width: one row, and a row more for each
  // further line of the readout.
  int HeightFor(int width) const;
  // Called when a new readout needs another height at the present width;
  // the owner lays its windows out again.
  std::function<void()> onHeightChanged;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void CheckHeight();

  std::u16string text_, readout_;
  bool warning_ = false;
};

}  // namespace pictureeditor::ui
