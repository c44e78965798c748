// The pop-up font picker of the text property bar: the fonts used lately
// under "Recently used" and every installed family under "All fonts", each
// name drawn in its own typeface, picked with the mouse, the keys or by
// typing the start of a name. The installed font list, the recent fonts and
// the preview fonts are kept for the whole process.
#pragma once

#include <wx/font.h>
#include <wx/popupwin.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pictureeditor/FontFlyoutModel.h"
#include "ui/Theme.h"

namespace pictureeditor::ui {

// The installed families, built on first use and kept until
// FreeFontFlyoutCaches.
const std::vector<FontListEntry>& GetFontList();
// A font of `face` whose characters are `pixelHeight` pixels high, from a
// cache of at most 192 (the least recently used goes first); an invalid
// font for an empty name or a height below 1.
wxFont GetPreviewFont(const std::u16string& face, int pixelHeight);
size_t PreviewFontCount();
inline constexpr size_t kMaxPreviewFonts = 192;
// The recent fonts, newest first (eight at most, not saved).
const std::vector<std::u16string>& RecentFonts();
void AddRecentFont(const std::u16string& face);
void FreeFontFlyoutCaches();

// Where a picker of `size` opens for a button at `anchor` in the work area
// `area`: under the button, left-aligned with it; above it when it would
// pass the bottom (against the bottom when above passes the top); then
// pushed inside the right, left and top edges.
wxPoint PlaceFontFlyout(const wxRect& anchor, wxSize size, const wxRect& area);

class CFontFlyout : public wxPopupWindow {
 public:
  using Callback = std::function<void(const std::u16string& face)>;
  // Opens the picker under `anchor` (screen coordinates), or above it when
  // the screen's work area ends first; the row of `currentFace` is
  // selected and scrolled into view. Null, and nothing shown, without fonts.
  static CFontFlyout* Show(wxWindow* owner, const wxRect& anchor, const std::u16string& currentFace,
                           ::ui::ThemeIndex theme, Callback onChoice);
  // The open picker, or null.
  static CFontFlyout* Open();

  const std::vector<FontFlyoutRow>& Rows() const { return rows_; }
  int Selected() const { return selected_; }
  int ScrollPosition() const { return scroll_; }
  int ContentHeight() const { return contentHeight_; }
  bool ScrollBarShown() const;
  // The scroll bar's thumb in client pixels (empty without a bar).
  wxRect ThumbRect() const;
  // Chooses row `index` when it is a font: closes, then calls back once.
  void Choose(int index);
  void Close();

 private:
  CFontFlyout(wxWindow* owner, const std::u16string& currentFace, ::ui::ThemeIndex theme, Callback onChoice);
  ~CFontFlyout() override;
  int RowAt(wxPoint p) const;
  int WholeRowsInView() const;
  void Select(int row, bool scrollIntoView);
  void SetScroll(int position);
  void OnPaint(wxPaintEvent& e);
  void OnMotion(wxMouseEvent& e);
  void OnDown(wxMouseEvent& e);
  void OnUp(wxMouseEvent& e);
  void OnWheel(wxMouseEvent& e);
  void OnKey(wxKeyEvent& e);
  void OnChar(wxKeyEvent& e);
  void OnOwnerKey(wxKeyEvent& e);

  std::vector<FontFlyoutRow> rows_;
  std::u16string current_;
  ::ui::ThemeIndex theme_;
  ::ui::ThemePalette palette_;
  Callback onChoice_;
  wxFont font_;
  int rowHeight_ = 24;
  int previewHeight_ = 15;
  int scroll_ = 0;
  int contentHeight_ = 0;
  int selected_ = -1;
  bool closing_ = false;
  bool draggingThumb_ = false;
  int grabOffset_ = 0;
  FontTypeAhead typeAhead_;
  class KeyFilter;
  std::unique_ptr<KeyFilter> keyFilter_;  // every key, while open
};

}  // namespace pictureeditor::ui
