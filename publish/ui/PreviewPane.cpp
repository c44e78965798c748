// The preview pane: slots, bitmaps, painting.
#include "publish/ui/PreviewPane.h"

#include <algorithm>

#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"
#include "ui/WxBridge.h"

namespace publish::ui {

using ::ui::Rect;
using ::ui::ScaleForDpi;

// Turns RGB page images into Cairo surfaces and paints them as framed sheets with a shadow, either
// in slots or as one centred picture, with a message on top. SetPages sets up the slots,
// SetPageImage fills them by page number, and Draw shows what is there when a paint comes. The
// slot bitmaps and the picture are owned here, so a replaced surface is destroyed first and the
// destructor frees the rest. SetPageImage asks for no repaint: its caller refreshes after the last
// page.
cairo_surface_t* RgbImageToSurface(const typeset::PageImage& image) {
  // The loops below read three bytes for each pixel without checking again, so a 2 by 2 image must
  // bring exactly 12. The product is taken in size_t, where large sizes do not overflow an int.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != size_t(image.width) * size_t(image.height) * 3) {
    return nullptr;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const uint8_t* in = image.rgb.data();
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < image.width; ++x, in += 3) {
      // Cairo's RGB24 pixel is a native-endian 32-bit word, so the bytes 10, 20, 30 (hex) become
      // FF102030 on either byte order.
      row[x] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | uint32_t(in[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

CExportPreviewPane::CExportPreviewPane(wxWindow* parent, wxWindowID id) : CairoWindow(parent, id) {
  SetCursor(wxCursor(wxCURSOR_ARROW));
}

CExportPreviewPane::~CExportPreviewPane() {
  ClearPages();
  if (picture_) cairo_surface_destroy(picture_);
}

bool CExportPreviewPane::SetPages(const std::vector<PreviewSlot>& places) {
  bool same = places.size() == slots_.size();
  for (size_t i = 0; same && i < places.size(); ++i) same = places[i] == slots_[i].place;
  if (same) return false;
  ClearPages();
  for (const PreviewSlot& place : places) slots_.push_back({place, nullptr, false});
  Refresh(false);
  return true;
}

void CExportPreviewPane::ClearPages() {
  for (Slot& slot : slots_) {
    if (slot.bitmap) cairo_surface_destroy(slot.bitmap);
  }
  slots_.clear();
}

void CExportPreviewPane::SetPageImage(int32_t page, const typeset::PageImage& image) {
  for (Slot& slot : slots_) {
    if (slot.place.page != page) continue;
    if (slot.bitmap) cairo_surface_destroy(slot.bitmap);
    slot.bitmap = RgbImageToSurface(image);
    // No width means the page lies past the end, and Draw skips the slot. A malformed image that
    // has a width leaves the bitmap null but the slot not empty, so the white placeholder is
    // drawn.
    slot.empty = image.width < 1;
  }
}

void CExportPreviewPane::SetPicture(cairo_surface_t* picture) {
  if (picture_) cairo_surface_destroy(picture_);
  picture_ = picture;
  Refresh(false);
}

void CExportPreviewPane::SetMessage(std::u16string text) {
  if (text == message_) return;
  message_ = std::move(text);
  Refresh(false);
}

void CExportPreviewPane::DrawPage(cairo_t* cr, const Rect& rect, cairo_surface_t* bitmap) {
  const ::ui::ColorRef border = ::ui::MultiplyColor(backColor, 0.65f);
  const ::ui::ColorRef shadow = ::ui::MultiplyColor(backColor, 0.8f);
  const int offset = ScaleForDpi(3);
  ::ui::FillRect(cr, {rect.left + offset, rect.top + offset, rect.right + offset, rect.bottom + offset}, shadow);
  if (bitmap) {
    const int w = cairo_image_surface_get_width(bitmap);
    const int h = cairo_image_surface_get_height(bitmap);
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_clip(cr);
    cairo_translate(cr, rect.left, rect.top);
    if (w != rect.Width() || h != rect.Height()) cairo_scale(cr, double(rect.Width()) / w, double(rect.Height()) / h);
    cairo_set_source_surface(cr, bitmap, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
  } else {
    ::ui::FillRect(cr, rect, 0xFFFFFF);
  }
  ::ui::FrameRect(cr, rect, border);
}

void CExportPreviewPane::Draw(cairo_t* cr, int width, int height) {
  ::ui::FillRect(cr, {0, 0, width, height}, backColor);
  if (picture_) {
    const int inset = ScaleForDpi(12);
    const int pw = cairo_image_surface_get_width(picture_);
    const int ph = cairo_image_surface_get_height(picture_);
    // The smaller ratio makes the whole picture fit. With an inset of 12, a 424 by 424 pane leaves
    // 400 each way, so a 600 by 800 picture gets scale 0.5, is drawn 300 by 400 and starts at x
    // 62. A pane smaller than its insets gives a scale of zero or less, and nothing is drawn.
    const double scale = std::min(double(height - 2 * inset) / ph, double(width - 2 * inset) / pw);
    if (scale > 0) {
      const int w = int(pw * scale);
      const int h = int(ph * scale);
      const int left = (width - w) / 2;
      DrawPage(cr, {left, inset, left + w, inset + h}, picture_);
    }
  }
  for (const Slot& slot : slots_) {
    if (slot.place.page <= 0 || slot.empty) continue;
    DrawPage(cr, {slot.place.left, slot.place.top, slot.place.right, slot.place.bottom}, slot.bitmap);
  }
  if (!message_.empty()) {
    const int inset = ScaleForDpi(16);
    ::ui::DrawTextInRect(cr, ::ui::FontSpecFromWx(GetFont()), message_,
                         {inset, inset, width - inset, height - inset}, textColor,
                         ::ui::kTextCenter | ::ui::kTextVCenter | ::ui::kTextEndEllipsis);
  }
}

}  // namespace publish::ui
