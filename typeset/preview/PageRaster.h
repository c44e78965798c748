// Drawing finished composer pages into RGB images for the publish preview and
// the printed editor's copy, with Cairo, glyphs placed to a quarter pixel;
// font faces and decoded pictures are kept between pages and dropped when no
// recent render used them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "typeset/pages/BookPdfWriter.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;
typedef struct _cairo_surface cairo_surface_t;

namespace typeset {

// A rendered page: `height` rows from the top down, each `width` x 3 bytes of
// red, green, blue.
struct PageImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
};

class PageRaster {
 public:
  struct RasterFace;
  struct RasterImage {
    cairo_surface_t* surface = nullptr;
    bool decoded = false;
    uint64_t lastUsed = 0;
  };

  static std::unique_ptr<PageRaster> Create();
  ~PageRaster();
  PageRaster(const PageRaster&) = delete;
  PageRaster& operator=(const PageRaster&) = delete;

  // Draws page `pageIndex` of a finished writer at `pixelsPerPoint`. False
  // with a fixed reason in `error` (when given) for bad input; `image` is
  // then left as it was.
  bool RenderPage(const BookPdfWriter& writer, size_t pageIndex, double pixelsPerPoint, PageImage& image,
                  std::string* error = nullptr);
  // The Cairo font of a face at a pixel size, or none (no font-file bytes,
  // unreadable bytes). Sizes closer than 1/64 pixel share one font.
  cairo_scaled_font_t* FontFor(const FontFace& face, double pixelSize);
  // One glyph of a face: its index and its pen position on the baseline, in
  // the context's user space.
  struct Glyph {
    uint16_t index = 0;
    double x = 0, y = 0;
  };
  // Draws the glyphs of a face at a pixel size with the context's source,
  // each at its pen position to a quarter of a device pixel across and to
  // the pixel down (Cairo itself moves every glyph to the nearest whole
  // pixel, which at small sizes opens gaps inside words and closes spaces
  // between them). Nothing for a face FontFor has no font of. Under a
  // context that scales or turns, Cairo places the glyphs itself.
  void ShowGlyphs(cairo_t* cr, const FontFace& face, double pixelSize, std::span<const Glyph> glyphs);
  // The decoded picture of encoded bytes; failed decodes are kept too.
  const RasterImage& ImageFor(const std::string& bytes);
  // Drops faces and pictures not used in the last 17 renders.
  void Trim();

  uint64_t RenderCount() const { return renderCount_; }
  size_t FaceCount() const { return faces_.size(); }
  size_t ImageCount() const { return images_.size(); }
  // Glyph images ShowGlyphs has had drawn for the faces kept, one per glyph,
  // size and quarter pixel (Cairo's glyph cache keeps them).
  size_t GlyphImageCount() const;

 private:
  struct SizedFont;
  PageRaster() = default;
  SizedFont* SizedFontFor(const FontFace& face, double pixelSize);
  // The font of `sized` that draws its glyphs moved by quarter pixels.
  cairo_scaled_font_t* ShiftedFontFor(const FontFace& face, SizedFont& sized);
  std::map<uint64_t, std::unique_ptr<RasterFace>> faces_;
  std::map<std::pair<uint64_t, uint64_t>, RasterImage> images_;
  uint64_t renderCount_ = 0;
};

// Writes the image as a PNG file; false on any failure.
bool WritePageImage(const PageImage& image, const std::filesystem::path& path);

}  // namespace typeset
