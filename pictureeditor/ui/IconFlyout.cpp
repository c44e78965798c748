/*
 * Loads and caches the Auto Shape thumbnails and shows them, or other choices, in a pop-up list of
 * which one is open at a time. GetAutoShapeLibrary fills a process-wide cache that
 * ShowAutoShapeFlyout turns into items. Show places the window beside its anchor, captures the
 * mouse and records the window in the shared OpenFlyout pointer. The constructor gives the items
 * their rectangles, which painting and mouse lookup both use. A choice or a dismissal ends in
 * Close, which clears the shared pointer before it gives the window up.
 */
#include "pictureeditor/ui/IconFlyout.h"
#include "pictureeditor/ui/PickerPopup.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>

#include "drawing/AutoShapeFiles.h"
#include "platform/AtomicFile.h"
#include "platform/ImageCodec.h"
#include "platform/TextConvert.h"
#include "platform/ui/MouseCapture.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/WxBridge.h"

namespace pictureeditor::ui {

namespace {

// The row height and margin are in unscaled pixels and are scaled where they are used; the row
// count is not a length and stays as it is.
constexpr int kRow = 26, kMargin = 4, kRowsPerColumn = 16;

struct Library {
  std::vector<AutoShapeLibraryEntry> entries;
  // The folder's time as of the last scan, empty when it could not be read.
  std::optional<std::filesystem::file_time_type> stamp;
  bool built = false;
  int scans = 0;
};

Library& TheLibrary() {
  static Library library;
  return library;
}

// Returned by reference so that Show can set it and Close and the destructor can clear it. It does
// not own the window.
CIconFlyout*& OpenFlyout() {
  static CIconFlyout* open = nullptr;
  return open;
}

int Px(int v) { return ::ui::ScaleForDpi(v); }


}  // namespace

// A read failure arrives as an exception and a decode failure as a result that is not ok. Both
// become an invalid bitmap, so one bad thumbnail does not stop the library scan.
wxBitmap LoadFlyoutPicture(const std::u16string& path) {
  platform::DecodeResult decoded;
  try {
    const std::vector<uint8_t> bytes = platform::ReadFileBytes(platform::Utf16ToUtf8(path), size_t{1} << 20);
    decoded = platform::DecodeImage(bytes, {512 * 512, 1.0});
  } catch (const std::exception&) {
    return {};
  }
  if (!decoded.ok() || decoded.image.width <= 0) return {};
  const platform::RasterImage& raster = decoded.image;
  wxImage image(raster.width, raster.height, false);
  image.InitAlpha();
  // The decoder's pixels are four bytes in a row, while wxImage keeps colour and alpha in separate
  // planes: pixel 2 reads bytes 8 to 11 and writes colour bytes 6 to 8 and alpha byte 2.
  for (int i = 0; i < raster.width * raster.height; ++i) {
    image.GetData()[i * 3] = raster.pixels[size_t(i) * 4];
    image.GetData()[i * 3 + 1] = raster.pixels[size_t(i) * 4 + 1];
    image.GetData()[i * 3 + 2] = raster.pixels[size_t(i) * 4 + 2];
    image.GetAlpha()[i] = raster.pixels[size_t(i) * 4 + 3];
  }
  return wxBitmap(image);
}

// The returned reference is to the shared cache. A later call that scans again clears it, so
// pointers and iterators into it must not be held across calls.
const std::vector<AutoShapeLibraryEntry>& GetAutoShapeLibrary() {
  Library& library = TheLibrary();
  std::error_code ec;
  const std::filesystem::path folder = autoshapes::ShapesFolder();
  std::optional<std::filesystem::file_time_type> time;
  if (!folder.empty()) {
    const auto t = std::filesystem::last_write_time(folder, ec);
    if (!ec) time = t;
  }
  // Two unread times would compare equal, so the time must also be present before the cached
  // entries count as current.
  if (library.built && time && library.stamp == time) return library.entries;
  library.entries.clear();
  ++library.scans;
  std::vector<autoshapes::ShapeLibraryItem> items;
  try {
    items = autoshapes::ScanShapeLibrary();
  } catch (const std::filesystem::filesystem_error&) {
    items.clear();
  }
  for (const autoshapes::ShapeLibraryItem& item : items) {
    AutoShapeLibraryEntry entry{item.fileName, item.displayName, item.thumbnailPath, {}};
    if (!item.thumbnailPath.empty()) entry.picture = LoadFlyoutPicture(item.thumbnailPath);
    library.entries.push_back(std::move(entry));
  }
  // This time was read before the scan. A change made to the folder during the scan gives it a
  // later time, and the next call scans again.
  library.stamp = time;
  library.built = true;
  return library.entries;
}

int AutoShapeLibraryScanCount() { return TheLibrary().scans; }

IconFlyoutLayout LayOutIconFlyout(size_t count, int widestLabel, int scale100) {
  auto s = [scale100](int v) { return v * scale100 / 100; };
  IconFlyoutLayout l;
  // Rounds up: 16 items make one column and 17 make two.
  l.columns = int((count + kRowsPerColumn - 1) / kRowsPerColumn);
  l.rows = int(std::min<size_t>(count, kRowsPerColumn));
  // At scale 100 a label starts 46 pixels into its row (4 + 18 for the check mark, 18 for the
  // picture, 6 between), which leaves 14 after the widest one.
  l.columnWidth = widestLabel + s(60);
  l.width = s(kMargin) * 2 + l.columns * l.columnWidth;
  l.height = s(kMargin) * 2 + l.rows * s(kRow);
  return l;
}

CIconFlyout* CIconFlyout::Open() { return OpenFlyout(); }

CIconFlyout* CIconFlyout::Show(wxWindow* owner, const wxRect& anchor, std::vector<IconFlyoutItem> items,
                               const std::u16string& currentKey, ::ui::ThemeIndex theme, Callback onChoice) {
  if (items.empty()) return nullptr;
  if (OpenFlyout()) OpenFlyout()->Close();
  auto* flyout = new CIconFlyout(owner, std::move(items), currentKey, theme, std::move(onChoice));
  const wxSize size = flyout->GetSize();
  const wxRect area = WorkAreaAt(anchor.GetTopLeft());
  // GetRight is the last pixel inside the rectangle, hence the added 1: a button at x 10, 36 wide,
  // gives 45, and the flyout starts at 48 unscaled.
  int left = anchor.GetRight() + 1 + Px(2), top = anchor.GetTop();
  if (left + size.x > area.GetRight() + 1) left = anchor.GetLeft() - Px(2) - size.x;
  // The left and top edges are tested last and win, so a flyout larger than the work area still
  // shows its first items.
  if (left < area.GetLeft()) left = area.GetLeft();
  if (top + size.y > area.GetBottom() + 1) top = area.GetBottom() + 1 - size.y;
  if (top < area.GetTop()) top = area.GetTop();
  flyout->Move(left, top);
  // The class's own static Show hides the inherited one, so the base class must be named.
  flyout->wxPopupWindow::Show(true);
  flyout->SetFocus();
  platform::ui::CaptureMouseIfShown(*flyout);
  OpenFlyout() = flyout;
  return flyout;
}

CIconFlyout::CIconFlyout(wxWindow* owner, std::vector<IconFlyoutItem> items, std::u16string currentKey,
                         ::ui::ThemeIndex theme, Callback onChoice)
    : wxPopupWindow(owner, wxBORDER_NONE),
      items_(std::move(items)),
      current_(std::move(currentKey)),
      theme_(theme),
      palette_(::ui::GetThemePalette(theme)),
      onChoice_(std::move(onChoice)) {
  SetName("IconFlyout");
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  font_ = wxFont(wxFontInfo(9.5).FaceName("Segoe UI"));
  int widest = 0;
  {
    wxClientDC dc(this);
    dc.SetFont(font_);
    for (const IconFlyoutItem& item : items_) widest = std::max(widest, dc.GetTextExtent(platform::ui::ToWx(item.label)).x);
  }
  // Scaling 100 gives the display scale as a percentage, which is what the layout function takes.
  const IconFlyoutLayout l = LayOutIconFlyout(items_.size(), widest, Px(100));
  for (size_t i = 0; i < items_.size(); ++i) {
    // Items run down a column before the next begins: item 18 lands in column 1, row 2.
    const int column = int(i / kRowsPerColumn), row = int(i % kRowsPerColumn);
    items_[i].rect = wxRect(Px(kMargin) + column * l.columnWidth, Px(kMargin) + row * Px(kRow), l.columnWidth, Px(kRow));
  }
  SetSize(l.width, l.height);
  Bind(wxEVT_PAINT, &CIconFlyout::OnPaint, this);
  Bind(wxEVT_MOTION, &CIconFlyout::OnMotion, this);
  Bind(wxEVT_LEFT_DOWN, &CIconFlyout::OnDown, this);
  Bind(wxEVT_LEFT_UP, &CIconFlyout::OnUp, this);
  Bind(wxEVT_KEY_DOWN, &CIconFlyout::OnKey, this);
  Bind(wxEVT_CHAR_HOOK, &CIconFlyout::OnKey, this);
  BindPickerDismissal(this, [this] { Close(); });
}

CIconFlyout::~CIconFlyout() {
  if (OpenFlyout() == this) OpenFlyout() = nullptr;
}

int CIconFlyout::ItemAt(wxPoint p) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].rect.Contains(p)) return int(i);
  }
  return -1;
}

void CIconFlyout::Close() {
  // Releasing the mouse or hiding the window can set off another dismissal, which must not run
  // this twice.
  if (closing_) return;
  closing_ = true;
  if (OpenFlyout() == this) OpenFlyout() = nullptr;
  if (HasCapture()) ReleaseMouse();
  Hide();
  Destroy();
}

void CIconFlyout::Choose(size_t index) {
  if (closing_ || index >= items_.size()) return;
  // The key and callback are copied because Close gives up the window that holds them. Closing
  // first also lets the callback open another flyout.
  const std::u16string key = items_[index].key;
  Callback callback = onChoice_;
  Close();
  if (callback) callback(key);
}

void CIconFlyout::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetPen(wxPen(::ui::ToWxColour(palette_.InputBorder)));
  dc.SetBrush(wxBrush(::ui::ToWxColour(palette_.InputBack)));
  dc.DrawRectangle(0, 0, size.x, size.y);
  dc.SetFont(font_);
  dc.SetTextForeground(::ui::ToWxColour(palette_.Text));
  const bool dark = ::ui::IsDarkTheme(theme_);
  for (size_t i = 0; i < items_.size(); ++i) {
    const IconFlyoutItem& item = items_[i];
    const bool current = item.key == current_;
    ::ui::ColorRef fill = 0;
    bool filled = false;
    if (int(i) == hover_) {
      fill = palette_.SelectionBack, filled = true;
    } else if (current) {
      auto blend = [&](int shift) {
        // Six parts selection colour to eleven parts background in each channel: 255 over 0 gives
        // 90.
        return ((6 * ((palette_.SelectionBack >> shift) & 0xFF) + 11 * ((palette_.InputBack >> shift) & 0xFF)) / 17)
               << shift;
      };
      fill = blend(0) | blend(8) | blend(16), filled = true;
    }
    if (filled) {
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(::ui::ToWxColour(fill)));
      dc.DrawRectangle(item.rect);
    }
    const int x = item.rect.x + Px(4), m = item.rect.y + item.rect.height / 2;
    if (current) {
      dc.SetPen(wxPen(::ui::ToWxColour(palette_.Text), Px(2)));
      const wxPoint check[] = {{x + Px(3), m}, {x + Px(7), m + Px(4)}, {x + Px(13), m - Px(5)}};
      dc.DrawLines(3, check);
    }
    const int box = Px(18), boxLeft = x + Px(18);
    if (item.picture.IsOk()) {
      wxImage image = item.picture.ConvertToImage().Scale(box, box, wxIMAGE_QUALITY_HIGH);
      if (dark) {
        unsigned char* rgb = image.GetData();
        // Inverts the colours but not the alpha, so black strokes turn white on a dark background
        // and the shape's outline stays.
        for (int k = 0; k < box * box * 3; ++k) rgb[k] = 255 - rgb[k];
      }
      dc.DrawBitmap(wxBitmap(image), boxLeft, m - box / 2, true);
    }
    const int labelLeft = boxLeft + box + Px(6);
    const wxSize extent = dc.GetTextExtent(platform::ui::ToWx(item.label));
    dc.DrawText(platform::ui::ToWx(item.label), labelLeft, m - extent.y / 2);
  }
}

void CIconFlyout::OnMotion(wxMouseEvent& e) {
  const int hover = ItemAt(e.GetPosition());
  if (hover == hover_) return;
  hover_ = hover;
  Refresh(false);
}

void CIconFlyout::OnDown(wxMouseEvent& e) {
  const int at = ItemAt(e.GetPosition());
  if (at >= 0) {
    Choose(size_t(at));
  } else {
    Close();
  }
}

// Serves a press held on the tool button and dragged onto an item. A release outside the items
// leaves the list open for a normal click.
void CIconFlyout::OnUp(wxMouseEvent& e) {
  const int at = ItemAt(e.GetPosition());
  if (at >= 0) Choose(size_t(at));
}

void CIconFlyout::OnKey(wxKeyEvent& e) {
  if (e.GetKeyCode() == WXK_ESCAPE) {
    Close();
    return;
  }
  e.Skip();
}

CIconFlyout* ShowAutoShapeFlyout(wxWindow* owner, const wxRect& anchor,
                                 const std::vector<AutoShapeLibraryEntry>& library, const std::u16string& current,
                                 ::ui::ThemeIndex theme, CIconFlyout::Callback onChoice) {
  std::vector<IconFlyoutItem> items;
  for (const AutoShapeLibraryEntry& entry : library) items.push_back({entry.fileName, entry.displayName, entry.picture, {}});
  return CIconFlyout::Show(owner, anchor, std::move(items), current, theme, std::move(onChoice));
}

}  // namespace pictureeditor::ui
