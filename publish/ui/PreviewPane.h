// The Publish dialog's preview pane: typeset pages in their slots (a white
// placeholder while a page is still being built), or one picture (the EPUB
// screen), and a one-line message over them.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "platform/ui/CairoWindow.h"
#include "publish/PreviewLayout.h"
#include "typeset/preview/PageRaster.h"
#include "ui/Color.h"
#include "ui/Geometry.h"

namespace publish::ui {

// An RGB page image as a Cairo surface (owned by the caller), or none when
// the image is empty or its byte count does not match its size.
cairo_surface_t* RgbImageToSurface(const typeset::PageImage& image);

class CExportPreviewPane : public platform::ui::CairoWindow {
 public:
  struct Slot {
    PreviewSlot place;
    cairo_surface_t* bitmap = nullptr;  // owned; none while building
    bool empty = false;                 // past the end of the book
  };

  CExportPreviewPane(wxWindow* parent, wxWindowID id);
  ~CExportPreviewPane() override;

  // Replaces the slots only when a place or page differs, so bitmaps of an
  // unchanged screen stay. True when replaced.
  bool SetPages(const std::vector<PreviewSlot>& places);
  void ClearPages();
  // Gives every slot showing `page` a copy of `image` (none when malformed).
  void SetPageImage(int32_t page, const typeset::PageImage& image);
  // The single picture (the EPUB screen); takes ownership; none clears it.
  void SetPicture(cairo_surface_t* picture);
  void SetMessage(std::u16string text);

  const std::vector<Slot>& Slots() const { return slots_; }
  const std::u16string& Message() const { return message_; }
  cairo_surface_t* Picture() const { return picture_; }

  ::ui::ColorRef backColor = 0xFFFFFF;
  ::ui::ColorRef textColor = 0;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void DrawPage(cairo_t* cr, const ::ui::Rect& rect, cairo_surface_t* bitmap);
  std::vector<Slot> slots_;
  cairo_surface_t* picture_ = nullptr;
  std::u16string message_;
};

}  // namespace publish::ui
