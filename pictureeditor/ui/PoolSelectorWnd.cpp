// The pool selector's grid, thumbnails, scrolling and pick.
#include "pictureeditor/ui/PoolSelectorWnd.h"

#include <algorithm>
#include <cmath>

#include "document/PictureThumbnail.h"
#include "drawing/Render.h"
#include "platform/ImageCodec.h"
#include "ui/Drawing.h"

namespace pictureeditor::ui {

// `k` counts only the cells placed, so a skipped entry leaves no gap and the cells follow the
// pool's own order. With a width of 640, cells of 200 and a margin of 12 there are (640 - 24) /
// 200 = 3 columns; the fourth picture has k = 3, so it gets column 0, row 1, with its top at 212.
std::vector<PoolCell> LayOutPoolCells(const PicturePool& pool, int clientWidth, int cell, int margin) {
  std::vector<PoolCell> cells;
  // The clamp on `cell` prevents a division by zero, and the outer one keeps `k % columns` valid
  // in a window too narrow for one cell.
  const int columns = std::max(1, (std::max(clientWidth, 2) - 2 * margin) / std::max(cell, 1));
  int k = 0;
  for (const auto& [id, asset] : pool) {
    if (asset.bytes.empty()) continue;
    const int col = k % columns, row = k / columns;
    cells.push_back({id, {margin + cell * col, margin + cell * row, margin + cell * (col + 1), margin + cell * (row + 1)}});
    ++k;
  }
  return cells;
}

CImagePoolSelectorWnd::CImagePoolSelectorWnd(wxWindow* parent, wxWindowID id)
    : CairoWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN | wxVSCROLL | wxCLIP_CHILDREN) {
  SetName("ImagePoolSelectorWnd");
  Hide();
  Bind(wxEVT_LEFT_DOWN, &CImagePoolSelectorWnd::OnDown, this);
  Bind(wxEVT_MOUSEWHEEL, &CImagePoolSelectorWnd::OnWheel, this);
  for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                           wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                           wxEVT_SCROLLWIN_THUMBRELEASE}) {
    Bind(type, &CImagePoolSelectorWnd::OnScroll, this);
  }
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    RebuildLayout();
    e.Skip();
  });
}

CImagePoolSelectorWnd::~CImagePoolSelectorWnd() { ClearThumbnails(); }

// The map owns its surfaces, so they are destroyed here; a null entry is a picture that gave no
// image.
void CImagePoolSelectorWnd::ClearThumbnails() {
  for (auto& [id, surface] : thumbnails_) {
    if (surface) cairo_surface_destroy(surface);
  }
  thumbnails_.clear();
}

void CImagePoolSelectorWnd::RebuildLayout() {
  // Thumbnails are keyed by id alone, so one kept here would go on showing the old bytes after its
  // picture changed.
  ClearThumbnails();
  scroll_ = 0;
  cells_.clear();
  contentHeight_ = 0;
  if (pool) {
    // Sizes follow the window's own DPI.
    cells_ = LayOutPoolCells(*pool, GetClientSize().x, FromDIP(200), FromDIP(12));
    // The last cell lies in the lowest row: with its bottom at 412, the height is 424 at 100%
    // scaling.
    if (!cells_.empty()) contentHeight_ = cells_.back().rect.bottom + FromDIP(12);
  }
  UpdateScrollBar();
  Refresh(false);
}

void CImagePoolSelectorWnd::UpdateScrollBar() {
  const int page = std::max(0, GetClientSize().y);
  // Content of 424 in a page of 300 scrolls to 124 at most; content shorter than the page pins the
  // position to 0.
  scroll_ = std::clamp(scroll_, 0, std::max(0, contentHeight_ - page));
  // The bar hides itself when the page holds everything.
  SetScrollbar(wxVERTICAL, scroll_, page, contentHeight_ < 2 ? 0 : contentHeight_);
}

void CImagePoolSelectorWnd::ScrollBy(int delta) {
  scroll_ += delta;
  UpdateScrollBar();
  Refresh(false);
}

void CImagePoolSelectorWnd::OnScroll(wxScrollWinEvent& e) {
  if (e.GetOrientation() != wxVERTICAL) return;
  const wxEventType type = e.GetEventType();
  const int page = std::max(0, GetClientSize().y);
  if (type == wxEVT_SCROLLWIN_LINEUP) {
    scroll_ -= FromDIP(32);
  } else if (type == wxEVT_SCROLLWIN_LINEDOWN) {
    scroll_ += FromDIP(32);
  } else if (type == wxEVT_SCROLLWIN_PAGEUP) {
    scroll_ -= page;
  } else if (type == wxEVT_SCROLLWIN_PAGEDOWN) {
    scroll_ += page;
  } else if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE) {
    // The bar's range is set in pixels, so the thumb position is the scroll offset itself.
    scroll_ = e.GetPosition();
  }
  UpdateScrollBar();
  Refresh(false);
}

cairo_surface_t* CImagePoolSelectorWnd::Thumbnail(uint32_t pictureId) {
  if (auto it = thumbnails_.find(pictureId); it != thumbnails_.end()) return it->second;
  cairo_surface_t* surface = nullptr;
  if (pool) {
    if (auto entry = pool->find(pictureId); entry != pool->end() && !entry->second.bytes.empty()) {
      // Decoded reduced (a large photo) and fitted to the cell.
      platform::DecodeLimits limits;
      limits.maxPixels = kThumbnailMaxPixels;
      if (const auto probe = platform::ProbeImageSize(entry->second.bytes); probe.ok()) {
        limits.minScale = platform::ReducedDecodeScale(
            probe.width, probe.height, std::min(1.0, 400.0 / std::max(probe.width, probe.height)), limits.maxPixels);
      }
      auto decoded = platform::DecodeImage(entry->second.bytes, limits);
      if (decoded.ok()) surface = pathlib::SurfaceFromImage(document::FitImage(decoded.image, 400, 400));
    }
  }
  // A failure is stored as null too, so a picture that cannot be decoded is not tried again at
  // each repaint.
  thumbnails_[pictureId] = surface;
  return surface;
}

void CImagePoolSelectorWnd::Draw(cairo_t* cr, int width, int height) {
  ::ui::FillRect(cr, {0, 0, width, height}, palette.StripBack);
  const int inner = FromDIP(168);
  for (const PoolCell& cell : cells_) {
    ::ui::Rect r = cell.rect;
    r.top -= scroll_;
    r.bottom -= scroll_;
    // Skipped before Thumbnail is called, so a picture is decoded only once its cell comes into
    // view.
    if (r.bottom < 0 || r.top > height) continue;
    ::ui::FillRect(cr, r, palette.InputBack);
    ::ui::FrameRect(cr, {r.left, r.top, r.right - 1, r.bottom - 1}, palette.Border);
    cairo_surface_t* image = Thumbnail(cell.pictureId);
    if (!image) continue;
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    if (w <= 0 || h <= 0) continue;
    const double scale = std::min(double(inner) / w, double(inner) / h);
    // At least one pixel: a 400 x 1 picture at scale 0.42 would round to a height of 0, and
    // cairo_scale by 0 puts the context in an error state.
    const int dw = std::max(1L, std::lround(w * scale)), dh = std::max(1L, std::lround(h * scale));
    cairo_save(cr);
    cairo_translate(cr, r.left + (r.Width() - dw) / 2, r.top + (r.Height() - dh) / 2);
    cairo_scale(cr, double(dw) / w, double(dh) / h);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
  }
}

void CImagePoolSelectorWnd::OnDown(wxMouseEvent& e) {
  const ::ui::Point p{e.GetPosition().x, e.GetPosition().y + scroll_};
  for (const PoolCell& cell : cells_) {
    if (!cell.rect.Contains(p)) continue;
    shown = false;
    Hide();
    // The return must follow at once: a callback that rebuilds the layout leaves `cell` and the
    // loop's iterators dangling.
    if (onPick) onPick(cell.pictureId);
    return;
  }
  e.Skip();
}

void CImagePoolSelectorWnd::OnWheel(wxMouseEvent& e) {
  const int delta = e.GetWheelRotation();
  // A turn the other way drops the partial step. Three turns of 50 add up to 150, which gives one
  // step and keeps 30 for the next event.
  if ((wheelRemainder_ < 0) != (delta < 0)) wheelRemainder_ = 0;
  wheelRemainder_ += delta;
  const int steps = wheelRemainder_ / 120;
  wheelRemainder_ %= 120;
  if (steps != 0) ScrollBy(-steps * FromDIP(48));
}

}  // namespace pictureeditor::ui
