// Picture drop caps ("plates"): a letter drawn over one of four decorated
// backgrounds, recoloured for a pair of colours, composed at 256 pixels of
// height and scaled once to the size asked; the letter metric (a plate's width
// at 256 pixels of height); and the small per-owner caches of both.
//
// Plates are Cairo ARGB32 surfaces, opaque throughout. Colours are 24-bit
// COLORREF values (red in the low byte). Used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>
#include <string_view>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/ImageCodec.h"
#include "typeset/ShippedFonts.h"
#include "typeset/book/TypesetBook.h"

typedef struct _cairo_surface cairo_surface_t;

namespace typeset {

// The letter face of plates: the installed "Georgia" regular unless a font
// file was set here (the tools and tests set one where Georgia is missing).
// An empty path goes back to Georgia.
void SetDropCapLetterFontFile(const std::filesystem::path& file);
// The folder of "dropcap1.png" .. "dropcap4.png": the executable's folder's
// "resources" unless set here.
void SetDropCapDecorationFolder(const std::filesystem::path& folder);

// The width of the letter's plate at 256 pixels of height; 0 when the letter
// face is missing or the letter has no outline.
int32_t MeasureDropCapLetter(char16_t letter);

// The letters a line of `text` may open with as a picture drop cap: each
// line's first character that is not white space, and, when that is a
// Markdown mark ("#>*_-+`~["), the first character after the marks too.
// They are appended to `letters` so that their plates can be made ahead.
void AppendDropCapCandidateLetters(std::u16string_view text, std::vector<char16_t>& letters);
// The top two bits of letter x 0x9E3779B1 (mod 2^32): 0 to 3.
inline int DropCapDecorationIndex(char16_t letter) { return int((uint32_t(letter) * 0x9E3779B1u) >> 30); }
// a x b / c rounded to the nearest integer, halves away from zero; 0 when c is 0.
int32_t MulDivRound(int32_t a, int32_t b, int32_t c);

class DropCapCache {
 public:
  const ExportFontSet& FontSetFor(const StyleFontFamilies& families);
  int32_t LetterMetric(char16_t letter);

 private:
  bool loaded_ = false;
  StyleFontFamilies families_;
  ExportFontSet fonts_;
  std::unordered_map<char16_t, int32_t> letterMetrics_;
};

class DropCapImageCache {
 public:
  DropCapImageCache() = default;
  ~DropCapImageCache();
  DropCapImageCache(const DropCapImageCache&) = delete;
  DropCapImageCache& operator=(const DropCapImageCache&) = delete;

  cairo_surface_t* DecorationPicture(int index);
  cairo_surface_t* TintedDecoration(int index, uint32_t paper, uint32_t ink);
  // A new plate owned by the caller (free with cairo_surface_destroy), or none.
  cairo_surface_t* ComposePlate(char16_t letter, int index, uint32_t paper, uint32_t ink, int32_t width,
                                int32_t height);
  // The plate at exactly width x height, owned by the cache, or none.
  cairo_surface_t* Render(char16_t letter, int index, uint32_t paper, uint32_t ink, int32_t width, int32_t height);

 private:
  std::array<cairo_surface_t*, 4> decorations_{};
  std::array<bool, 4> decorationTried_{};
  std::map<std::string, cairo_surface_t*> tinted_;
  std::map<std::string, cairo_surface_t*> rendered_;
};

inline cairo_surface_t* RenderDropCapBitmap(DropCapImageCache& cache, char16_t letter, int index, uint32_t paper,
                                            uint32_t ink, int32_t width, int32_t height) {
  return cache.Render(letter, index, paper, ink, width, height);
}

// A plate as straight RGBA pixels, for encoding.
platform::RasterImage PlatePixels(cairo_surface_t* plate);

// The drop-cap source of a PDF export: plates in white on black, JPEG at
// quality 95.
ExportPdfAssets::DropCapSource PdfDropCapSource(std::shared_ptr<DropCapCache> metrics,
                                                std::shared_ptr<DropCapImageCache> plates);

}  // namespace typeset
