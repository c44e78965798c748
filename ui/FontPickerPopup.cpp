/*
 * Shows font entries in a borderless popup and blocks in a nested event loop until a row is picked
 * or the list is dismissed. Run measures and places the list, takes the pointer and the keys, and
 * starts the loop. The input handlers then change selectedRow and topRow through the model's
 * functions and repaint, and finish through Close, which records the outcome and stops the loop.
 * Run reads that outcome from the list before it destroys the popup. The file-wide activePicker
 * keeps a second list from opening during the first.
 */
#include "ui/FontPickerPopup.h"

#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/settings.h>
#include <wx/weakref.h>

#include <algorithm>

#include "platform/TextConvert.h"
#include "platform/ui/MouseCapture.h"
#include "typeset/ShippedFonts.h"
#include "typeset/SystemFonts.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"
#include "ui/WxBridge.h"

namespace ui {

namespace {

CFontPickerPopup* activePicker = nullptr;

// The popup window that carries the painted list.
class PickerShell : public wxPopupWindow {
 public:
  explicit PickerShell(wxWindow* parent) : wxPopupWindow(parent, wxBORDER_NONE) {}
};

}  // namespace

std::vector<FontPickerEntry> FontFamilyEntries(const std::u16string& current) {
  std::vector<std::u16string> shipped;
  for (const auto& entry : typeset::GetBundledFontFamilies()) {
    if (entry.IsAvailable()) shipped.push_back(entry.name);
  }
  return MergeFontFamilies(shipped, typeset::ListInstalledFontFamilies(), current);
}

CFontPickerPopup* CFontPickerPopup::Active() { return activePicker; }

CFontPickerPopup::CFontPickerPopup(wxWindow* parent, const FontSpec& uiFont)
    : CairoWindow(parent, wxID_ANY), uiFont_(uiFont), boldFont_(uiFont) {
  boldFont_.weight = 700;
  rowHeight = ScaleForDpi(28);
  Bind(wxEVT_MOTION, &CFontPickerPopup::OnMotion, this);
  Bind(wxEVT_LEFT_DOWN, &CFontPickerPopup::OnDown, this);
  Bind(wxEVT_LEFT_UP, &CFontPickerPopup::OnUp, this);
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) { Wheel(e.GetWheelRotation()); });
  // Without the capture, clicks outside no longer reach the list, so it closes as cancelled.
  // wxWidgets expects a window that captures the mouse to handle this event.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { Close(false); });
}

// `row` must be a valid index; it is not checked here. Run measures with this font and Draw paints
// with it, so the two have to agree or names get cut off.
FontSpec CFontPickerPopup::RowFont(int row) const {
  const FontPickerEntry& e = entries[row];
  if (e.isHeader) return boldFont_;
  const std::u16string face = FontPickerRowFace(e);
  if (face.empty()) return uiFont_;
  return {platform::Utf16ToUtf8(face), ScaleForDpi(17), 400};
}

bool CFontPickerPopup::Run(wxWindow* anchor, const Rect& anchorScreen, const std::vector<FontPickerEntry>& entries,
                           const FontPickerColors& colors, std::u16string& value) {
  // These refusals leave `value` untouched, as does a dismissed list.
  if (entries.empty() || !anchor || activePicker) return false;
  wxFont font = anchor->GetFont();
  if (!font.IsOk()) font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // The list is a child of the shell, so destroying the shell takes the list with it.
  auto* shell = new PickerShell(anchor);
  auto* list = new CFontPickerPopup(shell, FontSpecFromWx(font));
  list->entries = entries;
  list->colors = colors;
  const TextMeasurer& measurer = DefaultTextMeasurer();
  int width = anchorScreen.Width();
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    // Each name is measured in its own face, and the anchor's width is the minimum. At scale 1,
    // Draw's borders and indents use 36 of the 48 pixels, which leaves 12 to spare.
    width = std::max(width, ScaleForDpi(48) + measurer.TextWidth(list->RowFont(i), entries[i].name));
  }
  int display = wxDisplay::GetFromPoint(wxPoint(anchorScreen.left, anchorScreen.top));
  if (display == wxNOT_FOUND) display = 0;
  const Rect work = RectFromWx(wxDisplay(static_cast<unsigned>(display)).GetClientArea());
  const FontPickerPlacement place =
      PlaceFontPicker(anchorScreen, work, list->rowHeight, static_cast<int>(entries.size()), width);
  list->visibleRows = place.visibleRows;
  list->selectedRow = FontPickerInitialRow(list->entries);
  // Needs visibleRows from the placement above. Starting from top 0, a current row further down
  // opens as the last visible one: row 12 with 8 visible gives top 5.
  list->topRow = FontPickerEnsureVisible(list->entries, list->selectedRow, 0, list->visibleRows);
  shell->SetSize(ToWxRect(place.rect));
  list->SetSize(0, 0, place.rect.Width(), place.rect.Height());

  list->Bind(wxEVT_KEY_DOWN,
             [list](wxKeyEvent& e) { list->HandleKey(e.GetKeyCode(), e.AltDown() && e.GetKeyCode() == WXK_ALT); });
  // A weak reference, because the focused window may be destroyed while the nested loop runs; it
  // then reads as null.
  const wxWeakRef<wxWindow> focusBefore = wxWindow::FindFocus();
  shell->Show();
  {
    // The popup holds the pointer and the keys while it is open: inside a
    // modal dialog (the Publish dialog's) the dialog would otherwise keep
    // every click and key for itself. The keys go to the list as the
    // popup's focus.
    const platform::ui::PopupGrab grab(*shell);
    list->SetFocus();
    platform::ui::CaptureMouseIfShown(*list);
    activePicker = list;
    wxGUIEventLoop loop;
    list->loop_ = &loop;
    // Close cannot stop a loop that is not running yet, so a list closed during the setup above
    // must not enter it.
    if (!list->done) loop.Run();
    activePicker = nullptr;
  }
  // The capture may already be lost, hence the test; a window must not be destroyed while it still
  // holds it.
  if (list->HasCapture()) list->ReleaseMouse();
  const bool chosen = list->accepted && list->selectedRow >= 0;
  // Copied out before Destroy, after which the list must not be used.
  if (chosen) value = list->entries[list->selectedRow].value;
  shell->Destroy();
  if (focusBefore) focusBefore->SetFocus();
  return chosen;
}

void CFontPickerPopup::Close(bool choose) {
  // The first call decides. A capture loss that follows a choice cannot turn it into a cancel.
  if (done) return;
  done = true;
  accepted = choose && selectedRow >= 0;
  if (loop_ && loop_->IsRunning()) loop_->Exit();
}

void CFontPickerPopup::HandleKey(int key, bool alt) {
  // Run's binding sets `alt` only for the Alt key itself, so Alt with an arrow key still
  // navigates.
  if (alt) {
    Close(false);
    return;
  }
  FontPickerKey nav;
  switch (key) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
      if (selectedRow >= 0) Close(true);
      return;
    case WXK_ESCAPE: Close(false); return;
    case WXK_UP: nav = kPickUp; break;
    case WXK_DOWN: nav = kPickDown; break;
    case WXK_HOME: nav = kPickHome; break;
    case WXK_END: nav = kPickEnd; break;
    case WXK_PAGEUP: nav = kPickPageUp; break;
    case WXK_PAGEDOWN: nav = kPickPageDown; break;
    // Run's binding does not skip the event either, so other keys are swallowed while the list is
    // open.
    default: return;
  }
  selectedRow = FontPickerNavigate(entries, selectedRow, nav, visibleRows);
  topRow = FontPickerEnsureVisible(entries, selectedRow, topRow, visibleRows);
  Refresh(false);
}

void CFontPickerPopup::Wheel(int delta) {
  // Three rows for each full 120 units, a positive delta moving up: 240 scrolls six rows, while 90
  // divides to 0 and scrolls none. The selection stays put and may leave the view.
  topRow = std::clamp(topRow - (delta / 120) * 3, 0, std::max(0, static_cast<int>(entries.size()) - visibleRows));
  Refresh(false);
}

void CFontPickerPopup::OnMotion(wxMouseEvent& event) {
  const int row = FontPickerHitRow(entries, topRow, event.GetY(), rowHeight, GetClientSize().y);
  // Captured motion also arrives from outside the window, so x is checked here; the hit test has
  // already covered y. Headers and outside points keep the old selection.
  if (row >= 0 && event.GetX() >= 0 && event.GetX() < GetClientSize().x && row != selectedRow) {
    selectedRow = row;
    Refresh(false);
  }
}

void CFontPickerPopup::OnDown(wxMouseEvent& event) {
  // The capture delivers presses outside the list too, and these dismiss it.
  if (!GetClientRect().Contains(event.GetPosition())) Close(false);
}

void CFontPickerPopup::OnUp(wxMouseEvent& event) {
  if (!GetClientRect().Contains(event.GetPosition())) return;
  const int row = FontPickerHitRow(entries, topRow, event.GetY(), rowHeight, GetClientSize().y);
  // The choice is made on release. Letting go on a header or outside the list leaves it open.
  if (row < 0) return;
  selectedRow = row;
  Close(true);
}

TextColors FontPickerSelectionColors(const FontPickerColors& colors) {
  const ColorRef fill = WithContrast(colors.highlight, colors.background, kReadableContrast);
  return {ReadableTextColor(colors.text, fill, colors.background, kBodyTextContrast), fill};
}

void CFontPickerPopup::Draw(cairo_t* cr, int width, int height) {
  FillRect(cr, {0, 0, width, height}, colors.background);
  const TextColors selection = FontPickerSelectionColors(colors);
  const int count = static_cast<int>(entries.size());
  for (int i = topRow; i < count && i < topRow + visibleRows; ++i) {
    const int y = rowHeight * (i - topRow) + 1;
    const Rect row{1, y, width - 1, y + rowHeight};
    const bool selected = i == selectedRow;
    if (selected) FillRect(cr, row, selection.back);
    const FontPickerEntry& e = entries[i];
    if (e.isCurrent) {
      const int r = ScaleForDpi(6) / 2;
      SetSourceColor(cr, colors.currentDot);
      cairo_arc(cr, row.left + ScaleForDpi(12) + 0.5, (row.top + row.bottom) / 2.0, r + 0.5, 0, 6.2831853);
      cairo_fill(cr);
    }
    const Rect text{row.left + (e.isHeader ? ScaleForDpi(10) : ScaleForDpi(24)), row.top, row.right - ScaleForDpi(10),
                    row.bottom};
    DrawTextInRect(cr, RowFont(i), e.name, text, e.isHeader ? colors.headerText : selected ? selection.text : colors.text,
                   kTextVCenter | kTextEndEllipsis);
  }
  if (visibleRows < count) {
    const FontPickerIndicator ind = ComputeFontPickerIndicator(height, visibleRows, count, topRow, ScaleForDpi(16));
    FillRect(cr, {width - ScaleForDpi(5), ind.top, width - ScaleForDpi(2), ind.top + ind.length}, colors.headerText);
  }
  FrameRect(cr, {0, 0, width, height}, colors.frame);
}

}  // namespace ui
