// A drop-down list of font choices that opens under (or above) a button,
// shows each family in its own face and returns the chosen entry's value.
// Run keeps its own event loop, so it returns once the list has closed; the
// popup is never activated, and holds the mouse and the keys while open.
#pragma once

#include <wx/popupwin.h>

#include <array>
#include <string>
#include <vector>

#include "platform/ui/CairoWindow.h"
#include "ui/Color.h"
#include "ui/FontPickerModel.h"
#include "ui/TextMeasurer.h"

class wxGUIEventLoop;

namespace ui {

// Background, text, header text (and scroll indicator), highlight, current dot, frame.
struct FontPickerColors {
  ColorRef background = 0xFFFFFF;
  ColorRef text = 0x000000;
  ColorRef headerText = 0x5A5A5A;
  ColorRef highlight = 0xF4E0D2;
  ColorRef currentDot = 0xD77800;
  ColorRef frame = 0xC8C8C8;
};

// The selected row's fill and the text on it. The fill is the highlight
// brought to kReadableContrast against the list's back, so the row shows in
// themes whose highlight is the back itself; the text reads at
// kBodyTextContrast on it.
TextColors FontPickerSelectionColors(const FontPickerColors& colors);

// Rows for every family the typesetter can use: the shipped families that are
// present, then the installed ones (through fontconfig).
std::vector<FontPickerEntry> FontFamilyEntries(const std::u16string& current);

class CFontPickerPopup : public platform::ui::CairoWindow {
 public:
  // True when an entry was chosen; `value` then holds its value.
  static bool Run(wxWindow* anchor, const Rect& anchorScreen, const std::vector<FontPickerEntry>& entries,
                  const FontPickerColors& colors, std::u16string& value);
  // The list while Run is inside its loop (for tests), else null.
  static CFontPickerPopup* Active();

  std::vector<FontPickerEntry> entries;
  FontPickerColors colors;
  int rowHeight = 28;
  int topRow = 0;
  int visibleRows = 1;
  int selectedRow = -1;
  bool done = false;
  bool accepted = false;

  void HandleKey(int keyCode, bool alt = false);
  void Wheel(int delta);
  void Close(bool choose);
  FontSpec RowFont(int row) const;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  CFontPickerPopup(wxWindow* parent, const FontSpec& uiFont);
  void OnMotion(wxMouseEvent& event);
  void OnDown(wxMouseEvent& event);
  void OnUp(wxMouseEvent& event);

  FontSpec uiFont_;
  FontSpec boldFont_;
  wxGUIEventLoop* loop_ = nullptr;
};

}  // namespace ui
