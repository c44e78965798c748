// The page raster, drawn with Cairo over FreeType faces.
#include "typeset/preview/PageRaster.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <mutex>
#include <span>
#include <vector>

#include "platform/ImageCodec.h"
#include "typeset/Sfnt.h"
#include "typeset/CairoPicture.h"

namespace typeset {

namespace {

// Paints the text, rules and pictures of a finished book page into an RGB image, and writes such
// an image out as a PNG file. RenderPage walks the page's ops in order, sending text through
// ShowGlyphs and pictures through ImageFor. Both draw on caches that outlive the page: faces by id
// with their fonts by size, and decoded pictures by content. The render count is the clock of
// these caches: a render advances it, a use stamps it on the entry, and Trim drops entries whose
// stamp is old. Opening and releasing FreeType faces goes through one library object and its lock.
FT_Library SharedLibrary() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return made;
  }();
  return library;
}

// FreeType's library object is not thread-safe for face creation and release.
std::mutex& LibraryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Cairo tells user data apart by the address of the key, not by its contents, so this and
// kShiftKey only have to be distinct objects that stay in place.
const cairo_user_data_key_t kFaceKey{};

// Glyphs land on quarter pixels across: within an eighth of a pixel of
// their places.
constexpr int kPhases = 4;

// A face's glyphs moved right by quarters of a pixel, drawn by a Cairo user
// font: Cairo places every glyph at a whole pixel, and the user font's
// glyph index * kPhases + q is the face's glyph drawn q quarter pixels
// right of its pen, so its image carries the rest of the glyph's place.
// Cairo keeps the images in its glyph cache and composites them as it does
// any font's.
struct ShiftedOutlines {
  cairo_font_face_t* outlines;  // referenced
  size_t made = 0;              // glyph images drawn
};

const cairo_user_data_key_t kShiftKey{};

cairo_status_t DrawShiftedGlyph(cairo_scaled_font_t* font, unsigned long index, cairo_t* cr, cairo_text_extents_t*) {
  auto* shifted =
      static_cast<ShiftedOutlines*>(cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(font), &kShiftKey));
  // The context draws in ems, scaled to the font's size.
  cairo_matrix_t scale;
  cairo_scaled_font_get_scale_matrix(font, &scale);
  cairo_set_font_face(cr, shifted->outlines);
  const cairo_glyph_t glyph{index / kPhases, double(index % kPhases) / kPhases / scale.xx, 0};
  // Filled as an outline, because a path keeps the fraction of a pixel that showing the glyph
  // would round away.
  cairo_glyph_path(cr, &glyph, 1);
  cairo_fill(cr);
  ++shifted->made;
  return CAIRO_STATUS_SUCCESS;
}

// The new face holds its own reference to `outlines` and gives it back when Cairo frees the user
// data, so the caller keeps the reference it came with. The returned face is the caller's to
// destroy.
cairo_font_face_t* MakeShiftedFace(cairo_font_face_t* outlines) {
  cairo_font_face_t* face = cairo_user_font_face_create();
  cairo_user_font_face_set_render_glyph_func(face, DrawShiftedGlyph);
  auto* shifted = new ShiftedOutlines{cairo_font_face_reference(outlines)};
  cairo_font_face_set_user_data(face, &kShiftKey, shifted, [](void* data) {
    auto* done = static_cast<ShiftedOutlines*>(data);
    cairo_font_face_destroy(done->outlines);
    delete done;
  });
  return face;
}

cairo_scaled_font_t* MakeScaledFont(cairo_font_face_t* face, double pixelSize) {
  cairo_matrix_t fontMatrix, identity;
  cairo_matrix_init_scale(&fontMatrix, pixelSize, pixelSize);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &fontMatrix, &identity, options);
  cairo_font_options_destroy(options);
  // Cairo reports failure through an error object, not a null pointer, so the status decides;
  // callers see either a usable font or null.
  if (cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS) return font;
  cairo_scaled_font_destroy(font);
  return nullptr;
}

}  // namespace

// A Cairo font of a face at one size, and its font of glyphs moved by
// quarter pixels (made when ShowGlyphs first needs it).
struct PageRaster::SizedFont {
  SizedFont(cairo_scaled_font_t* made, double size) : font(made), pixelSize(size) {}
  ~SizedFont() {
    if (shifted) cairo_scaled_font_destroy(shifted);
    cairo_scaled_font_destroy(font);
  }
  // A copy would destroy the same Cairo fonts a second time. The size map therefore builds its
  // entries in place with try_emplace.
  SizedFont(const SizedFont&) = delete;
  SizedFont& operator=(const SizedFont&) = delete;

  cairo_scaled_font_t* font;
  double pixelSize;
  cairo_scaled_font_t* shifted = nullptr;
};

struct PageRaster::RasterFace {
  FontBytes bytes;
  // Set only while no Cairo face has taken the FreeType face over. It is nulled at the handover,
  // so the destructor's two branches cannot both release it.
  FT_Face ftFace = nullptr;
  cairo_font_face_t* fontFace = nullptr;
  // False when the face could not be opened. The entry stays in the map all the same, so later
  // calls return null without trying the font bytes again until Trim drops it.
  bool loaded = false;
  uint64_t lastUsed = 0;
  std::map<long, SizedFont> sizes;
  cairo_font_face_t* shiftedFace = nullptr;  // made as needed

  ~RasterFace() {
    sizes.clear();
    if (shiftedFace) cairo_font_face_destroy(shiftedFace);
    // The FreeType face is released with the Cairo face (its user data).
    if (fontFace) cairo_font_face_destroy(fontFace);
    else if (ftFace) {
      std::lock_guard lock(LibraryMutex());
      FT_Done_Face(ftFace);
    }
  }
};

std::unique_ptr<PageRaster> PageRaster::Create() { return std::unique_ptr<PageRaster>(new PageRaster()); }

// RasterImage holds a plain pointer and has no destructor, so surfaces are released by hand here
// and in Trim.
PageRaster::~PageRaster() {
  faces_.clear();
  for (auto& [key, image] : images_)
    if (image.surface) cairo_surface_destroy(image.surface);
}

cairo_scaled_font_t* PageRaster::FontFor(const FontFace& face, double pixelSize) {
  SizedFont* sized = SizedFontFor(face, pixelSize);
  return sized ? sized->font : nullptr;
}

PageRaster::SizedFont* PageRaster::SizedFontFor(const FontFace& face, double pixelSize) {
  std::unique_ptr<RasterFace>& entry = faces_[face.Id()];
  if (!entry) {
    entry = std::make_unique<RasterFace>();
    if (const FontBytes* bytes = face.FontFileBytes(); bytes && !bytes->empty() && SharedLibrary()) {
      entry->bytes = *bytes;
      std::lock_guard lock(LibraryMutex());
      if (FT_New_Memory_Face(SharedLibrary(), entry->bytes.data(), FT_Long(entry->bytes.size()), 0,
                             &entry->ftFace) != 0) {
        entry->ftFace = nullptr;
      }
    }
    if (entry->ftFace) {
      entry->fontFace = cairo_ft_font_face_create_for_ft_face(entry->ftFace, 0);
      if (cairo_font_face_status(entry->fontFace) != CAIRO_STATUS_SUCCESS) {
        // The user data is not attached yet, so destroying the Cairo face leaves ftFace open and
        // still set; ~RasterFace then releases it.
        cairo_font_face_destroy(entry->fontFace);
        entry->fontFace = nullptr;
      } else {
        FT_Face ft = entry->ftFace;
        cairo_font_face_set_user_data(entry->fontFace, &kFaceKey, ft, [](void* data) {
          std::lock_guard lock(LibraryMutex());
          FT_Done_Face(static_cast<FT_Face>(data));
        });
        entry->ftFace = nullptr;  // owned by the Cairo face now
      }
    }
    entry->loaded = entry->fontFace != nullptr;
  }
  entry->lastUsed = renderCount_;
  // Written as !(pixelSize > 0) so that NaN is turned away along with zero and negative sizes,
  // before lround sees it.
  if (!entry->loaded || !(pixelSize > 0) || !std::isfinite(pixelSize)) return nullptr;
  // Sizes are keyed in 64ths of a pixel: 12.0 and 12.005 both give 768 and share the font made for
  // whichever came first, while 12.01 gives 769. Map nodes do not move, so a returned pointer
  // holds until its face is dropped.
  const long key = std::lround(pixelSize * 64);
  if (const auto found = entry->sizes.find(key); found != entry->sizes.end()) return &found->second;
  cairo_scaled_font_t* font = MakeScaledFont(entry->fontFace, pixelSize);
  if (!font) return nullptr;
  return &entry->sizes.try_emplace(key, font, pixelSize).first->second;
}

cairo_scaled_font_t* PageRaster::ShiftedFontFor(const FontFace& face, SizedFont& sized) {
  if (!sized.shifted) {
    // Relies on SizedFontFor having just returned `sized` for this face: the entry then exists and
    // its fontFace is not null.
    RasterFace& entry = *faces_[face.Id()];
    if (!entry.shiftedFace) entry.shiftedFace = MakeShiftedFace(entry.fontFace);
    sized.shifted = MakeScaledFont(entry.shiftedFace, sized.pixelSize);
  }
  return sized.shifted;
}

// The counters live with the shifted faces, so the total falls when Trim drops a face.
size_t PageRaster::GlyphImageCount() const {
  size_t count = 0;
  for (const auto& [id, entry] : faces_) {
    if (entry->shiftedFace) {
      count += static_cast<const ShiftedOutlines*>(cairo_font_face_get_user_data(entry->shiftedFace, &kShiftKey))->made;
    }
  }
  return count;
}

void PageRaster::ShowGlyphs(cairo_t* cr, const FontFace& face, double pixelSize, std::span<const Glyph> glyphs) {
  SizedFont* sized = SizedFontFor(face, pixelSize);
  if (!sized || glyphs.empty()) return;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  // Quarter-pixel placing works in device pixels, so it needs a context that at most translates;
  // x0 and y0 are accounted for below.
  if (ctm.xx != 1 || ctm.yy != 1 || ctm.xy != 0 || ctm.yx != 0) {
    std::vector<cairo_glyph_t> placed;
    placed.reserve(glyphs.size());
    for (const Glyph& glyph : glyphs) placed.push_back({glyph.index, glyph.x, glyph.y});
    cairo_set_scaled_font(cr, sized->font);
    cairo_show_glyphs(cr, placed.data(), int(placed.size()));
    return;
  }
  cairo_scaled_font_t* shifted = ShiftedFontFor(face, *sized);
  if (!shifted) return;
  // Each glyph at the whole pixel left of its place, drawn as many quarter
  // pixels right of it as the rest of its place takes.
  thread_local std::vector<cairo_glyph_t> placed;
  placed.clear();
  for (const Glyph& glyph : glyphs) {
    // Rounds the device position to the nearest quarter. For 10.3 this gives 41, so phase 1 at
    // whole pixel 10, drawn at 10.25. The floor keeps the phase within 0 to 3 left of the origin
    // too: -0.3 gives -1, so phase 3 at pixel -1, drawn at -0.25.
    const double quarters = std::floor((glyph.x + ctm.x0) * kPhases + 0.5);
    const int phase = int(quarters - kPhases * std::floor(quarters / kPhases));
    // The translation is taken off again because Cairo adds it when showing the glyphs.
    const double x = (quarters - phase) / kPhases - ctm.x0, y = std::floor(glyph.y + ctm.y0 + 0.5) - ctm.y0;
    placed.push_back({uint32_t(glyph.index) * kPhases + uint32_t(phase), x, y});
  }
  cairo_set_scaled_font(cr, shifted);
  cairo_show_glyphs(cr, placed.data(), int(placed.size()));
}

const PageRaster::RasterImage& PageRaster::ImageFor(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  // The key is the byte count with a hash of the contents, so a picture used by several pages, or
  // by a later writer, is decoded once while its entry is kept.
  const auto [at, added] = images_.try_emplace({uint64_t(bytes.size()), hash});
  RasterImage& image = at->second;
  // Empty bytes and failed decodes leave an entry with decoded false, which RenderPage paints as a
  // grey box.
  if (added && !bytes.empty()) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const platform::DecodeResult decoded = platform::DecodeImageToFit(std::span<const uint8_t>(data, bytes.size()));
    if (decoded.ok()) {
      if (cairo_surface_t* surface = SurfaceFromPicture(decoded.image)) {
        image.surface = surface;
        image.decoded = true;
      }
    }
  }
  image.lastUsed = renderCount_;
  return image;
}

void PageRaster::Trim() {
  // An entry stamped at render 5 is still kept at render 21, a difference of 16, and goes at
  // render 22.
  for (auto it = faces_.begin(); it != faces_.end();)
    it = renderCount_ - it->second->lastUsed > 16 ? faces_.erase(it) : std::next(it);
  for (auto it = images_.begin(); it != images_.end();) {
    if (renderCount_ - it->second.lastUsed > 16) {
      if (it->second.surface) cairo_surface_destroy(it->second.surface);
      it = images_.erase(it);
    } else {
      ++it;
    }
  }
}

// Counts the render even when it fails, so the caches age on each call. The failure returns all
// come before `image` is first written, which is what leaves the caller's image unchanged.
bool PageRaster::RenderPage(const BookPdfWriter& writer, size_t pageIndex, double s, PageImage& image,
                            std::string* error) {
  ++renderCount_;
  const auto fail = [&](const char* reason) {
    if (error) *error = reason;
    Trim();
    return false;
  };
  if (!writer.finishCalled) return fail("writer not finished: call Finish() first");
  if (pageIndex >= writer.PageCount()) return fail("the page does not exist");
  if (!(s > 0)) return fail("the scale must be positive");
  // A page of 612 by 792 points at scale 2 becomes 1224 by 1584 pixels. The checks come before the
  // conversion to int, so sizes that are NaN, infinite, rounded to zero or too large never reach
  // it.
  const double w = std::round(s * writer.pageWidth), h = std::round(s * writer.pageHeight);
  if (!(w > 0) || !(h > 0) || w * h > 200'000'000.0 || w > 1e9 || h > 1e9)
    return fail("the page bitmap size is not usable");
  const int W = int(w), H = int(h);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return fail("the bitmap cannot be made");
  }
  cairo_t* cr = cairo_create(surface);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return fail("the bitmap cannot be painted on");
  }
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  const double pageHeight = writer.pageHeight;
  // Ops are painted in their stored order, so a later one covers an earlier one where they
  // overlap.
  for (const PageOp& op : writer.Page(pageIndex).ops) {
    if (const auto* run = std::get_if<TextRunOp>(&op)) {
      for (const PlacedGlyph& glyph : run->glyphs) {
        if (glyph.fontIndex >= writer.fonts.size() || !writer.fonts[glyph.fontIndex].face) continue;
        // Page coordinates run up from the bottom edge and the bitmap's run down from the top,
        // hence the subtraction: a baseline at 700 on a page 792 high lands on row 184 at scale 2.
        const Glyph one{glyph.glyph, (glyph.x + glyph.offsetX) * s,
                        (pageHeight - (run->baselineY + glyph.offsetY)) * s};
        ShowGlyphs(cr, *writer.fonts[glyph.fontIndex].face, s * glyph.fontSize, {&one, 1});
      }
    } else if (const auto* rule = std::get_if<RuleOp>(&op)) {
      // Thin rules are widened to one pixel so that they do not fade out at small scales.
      cairo_set_line_width(cr, std::max(1.0, s * rule->lineWidth));
      cairo_move_to(cr, rule->x1 * s, (pageHeight - rule->y1) * s);
      cairo_line_to(cr, rule->x2 * s, (pageHeight - rule->y2) * s);
      cairo_stroke(cr);
    } else if (const auto* picture = std::get_if<PictureOp>(&op)) {
      // The op's y is the picture's bottom edge; adding the height gives the top edge, where the
      // bitmap rectangle starts.
      const double x = picture->x * s, y = (pageHeight - (picture->y + picture->height)) * s;
      const double pw = picture->width * s, ph = picture->height * s;
      static const std::string kNoBytes;
      // Image numbers count from 1. One outside the writer's list is looked up as empty bytes and
      // so gets the grey box.
      const bool known = picture->imageNumber >= 1 && picture->imageNumber <= writer.images.size();
      const RasterImage& decoded = ImageFor(known ? writer.images[picture->imageNumber - 1].bytes : kNoBytes);
      // Restoring afterwards undoes the scaling and also brings back the black source that text
      // and rules rely on.
      cairo_save(cr);
      if (decoded.decoded && pw > 0 && ph > 0) {
        const int iw = cairo_image_surface_get_width(decoded.surface);
        const int ih = cairo_image_surface_get_height(decoded.surface);
        cairo_translate(cr, x, y);
        cairo_scale(cr, pw / iw, ph / ih);
        cairo_set_source_surface(cr, decoded.surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_rectangle(cr, 0, 0, iw, ih);
        cairo_fill(cr);
      } else {
        cairo_set_source_rgb(cr, 0xE0 / 255.0, 0xE0 / 255.0, 0xE0 / 255.0);
        cairo_rectangle(cr, x, y, pw, ph);
        cairo_fill(cr);
      }
      cairo_restore(cr);
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (!data) {
    cairo_surface_destroy(surface);
    return fail("the bitmap cannot be read back");
  }
  const int stride = cairo_image_surface_get_stride(surface);
  image.width = W;
  image.height = H;
  image.rgb.resize(size_t(W) * size_t(H) * 3);
  uint8_t* out = image.rgb.data();
  for (int y = 0; y < H; ++y) {
    // Rows are stepped by Cairo's stride, which may exceed the width times four. Each pixel is a
    // 32-bit value with red in bits 16 to 23, green below it and blue lowest, so shifts work on
    // either byte order.
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < W; ++x) {
      const uint32_t p = row[x];
      *out++ = uint8_t(p >> 16);
      *out++ = uint8_t(p >> 8);
      *out++ = uint8_t(p);
    }
  }
  cairo_surface_destroy(surface);
  Trim();
  return true;
}

// Refuses an image whose byte count does not match its dimensions, then widens each pixel from
// three bytes to four with full opacity, the form handed to the encoder.
bool WritePageImage(const PageImage& image, const std::filesystem::path& path) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != size_t(image.width) * size_t(image.height) * 3)
    return false;
  platform::RasterImage rgba;
  rgba.width = image.width;
  rgba.height = image.height;
  rgba.pixels.resize(size_t(image.width) * size_t(image.height) * 4);
  for (size_t i = 0, j = 0; i < image.rgb.size(); i += 3, j += 4) {
    rgba.pixels[j] = image.rgb[i];
    rgba.pixels[j + 1] = image.rgb[i + 1];
    rgba.pixels[j + 2] = image.rgb[i + 2];
    rgba.pixels[j + 3] = 255;
  }
  const platform::EncodeResult png = platform::EncodePng(rgba);
  if (!png.ok()) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(png.bytes.data(), 1, png.bytes.size(), file) == png.bytes.size();
  // The file is closed whether or not the write succeeded, and the close result counts because
  // buffered bytes may only fail to reach the disk then.
  return std::fclose(file) == 0 && written;
}

}  // namespace typeset
