// A small pop-up list of choices with a picture and a label each, opened
// beside a tool rail button (the Auto Shape tool's library of shapes), and
// the process-wide Auto Shape library it lists: the shapes folder's programs
// with their thumbnails, rescanned only when the folder changes.
#pragma once

#include <wx/bitmap.h>
#include <wx/popupwin.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/Theme.h"

namespace pictureeditor::ui {

struct AutoShapeLibraryEntry {
  std::u16string fileName;
  std::u16string displayName;
  std::u16string thumbnailPath;
  wxBitmap picture;  // invalid when there is no thumbnail or it did not load
};

// The library, scanned again when the folder's last-write time changed or
// could not be read; `scanCount` counts the scans (for tests).
const std::vector<AutoShapeLibraryEntry>& GetAutoShapeLibrary();
int AutoShapeLibraryScanCount();

// A picture file of at most 1 MB and 512 x 512 pixels for an item, or an
// invalid bitmap when it does not load.
wxBitmap LoadFlyoutPicture(const std::u16string& path);

struct IconFlyoutItem {
  std::u16string key;
  std::u16string label;
  wxBitmap picture;
  wxRect rect;
};

// Rows of 26 pixels in columns of at most 16; each column 60 pixels wider
// than its widest label; a 4-pixel margin round the whole.
struct IconFlyoutLayout {
  int columns = 0, rows = 0, columnWidth = 0, width = 0, height = 0;
};
IconFlyoutLayout LayOutIconFlyout(size_t count, int widestLabel, int scale100 = 100);

class CIconFlyout : public wxPopupWindow {
 public:
  using Callback = std::function<void(const std::u16string& key)>;
  // Opens a flyout beside `anchor` (screen coordinates), to its right or,
  // when that passes the screen's work area, to its left. Returns null and
  // shows nothing for an empty list.
  static CIconFlyout* Show(wxWindow* owner, const wxRect& anchor, std::vector<IconFlyoutItem> items,
                           const std::u16string& currentKey, ::ui::ThemeIndex theme, Callback onChoice);
  // The open flyout, or null.
  static CIconFlyout* Open();

  const std::vector<IconFlyoutItem>& Items() const { return items_; }
  // Chooses item `index`: closes the flyout, then calls the callback once.
  void Choose(size_t index);
  void Close();

 private:
  CIconFlyout(wxWindow* owner, std::vector<IconFlyoutItem> items, std::u16string currentKey, ::ui::ThemeIndex theme,
              Callback onChoice);
  ~CIconFlyout() override;
  int ItemAt(wxPoint p) const;
  void OnPaint(wxPaintEvent& e);
  void OnMotion(wxMouseEvent& e);
  void OnDown(wxMouseEvent& e);
  void OnUp(wxMouseEvent& e);
  void OnKey(wxKeyEvent& e);

  std::vector<IconFlyoutItem> items_;
  std::u16string current_;
  ::ui::ThemeIndex theme_;
  ::ui::ThemePalette palette_;
  Callback onChoice_;
  wxFont font_;
  int hover_ = -1;
  bool closing_ = false;
};

// Turns the library into flyout items (key the file name, label the display
// name, picture the thumbnail) and opens the flyout.
CIconFlyout* ShowAutoShapeFlyout(wxWindow* owner, const wxRect& anchor,
                                 const std::vector<AutoShapeLibraryEntry>& library, const std::u16string& current,
                                 ::ui::ThemeIndex theme, CIconFlyout::Callback onChoice);

}  // namespace pictureeditor::ui
