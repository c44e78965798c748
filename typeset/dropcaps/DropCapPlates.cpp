// Drop-cap plates drawn with Cairo.
#include "platform/Unicode.h"
#include "typeset/dropcaps/DropCapPlates.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <span>
#include <vector>

#include "typeset/SystemFonts.h"
#include "typeset/CairoPicture.h"

namespace typeset {

namespace {

// Draws decorated capital letters as Cairo surfaces and hands them out as pixels or JPEG bytes. A
// request goes through Render to ComposePlate, which lays the tinted decoration, two copies of the
// letter's outline and a frame on a canvas 256 pixels high; Render then scales that to the size
// asked and keeps the result. The font and folder choices and the built font faces are shared by
// the whole process behind mutexes. Choose both before the first plate, since metrics and plates
// already cached are not redone.
std::mutex& SettingsMutex() {
  static std::mutex mutex;
  return mutex;
}
std::filesystem::path& LetterFontOverride() {
  static std::filesystem::path path;
  return path;
}
std::filesystem::path& DecorationFolderOverride() {
  static std::filesystem::path path;
  return path;
}

// The letter face as a Cairo font face (null when missing), built once per
// font choice and kept for the process.
struct LetterFace {
  // FreeType reads the font from this buffer without copying it, and the Cairo face refers to `ft`
  // without owning it, so the four members have to live equally long.
  FontBytes bytes;
  FT_Library library = nullptr;
  FT_Face ft = nullptr;
  cairo_font_face_t* face = nullptr;
};

cairo_font_face_t* LetterFontFace() {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::unique_ptr<LetterFace>> faces;  // kept for the process
  std::filesystem::path file;
  {
    std::lock_guard lock(SettingsMutex());
    file = LetterFontOverride();
  }
  std::lock_guard lock(mutex);
  std::unique_ptr<LetterFace>& entry = faces[file];
  // A failed load leaves an entry whose `face` is null, and the next call finds that entry again,
  // so a missing font is looked for once per path and not once per letter.
  if (!entry) {
    entry = std::make_unique<LetterFace>();
    std::shared_ptr<const FontFace> source =
        file.empty() ? LoadSystemFace(u"Georgia", false, false) : LoadFaceFromFile(file);
    const FontBytes* bytes = source ? source->FontFileBytes() : nullptr;
    if (bytes && !bytes->empty() && FT_Init_FreeType(&entry->library) == 0) {
      entry->bytes = *bytes;
      if (FT_New_Memory_Face(entry->library, entry->bytes.data(), FT_Long(entry->bytes.size()), 0, &entry->ft) == 0) {
        entry->face = cairo_ft_font_face_create_for_ft_face(entry->ft, 0);
        if (cairo_font_face_status(entry->face) != CAIRO_STATUS_SUCCESS) {
          cairo_font_face_destroy(entry->face);
          entry->face = nullptr;
        }
      }
    }
  }
  return entry->face;
}

// The letter's outline at an em of 200 with its origin at (0, 0) as a Cairo
// path on `cr`, and its bounds; false without a face or outline.
bool LetterPath(cairo_t* cr, char16_t letter, double& bx, double& by, double& bw, double& bh) {
  cairo_font_face_t* face = LetterFontFace();
  if (!face) return false;
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, 200);
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  // Cairo takes UTF-8, so the UTF-16 unit is encoded by hand in one to three bytes: U+00E9 takes
  // the second branch and gives C3 A9.
  const uint32_t codePoint = letter;
  char utf8[4] = {};
  int length = 0;
  if (codePoint < 0x80) {
    utf8[length++] = char(codePoint);
  } else if (codePoint < 0x800) {
    utf8[length++] = char(0xC0 | (codePoint >> 6));
    utf8[length++] = char(0x80 | (codePoint & 0x3F));
  } else {
    utf8[length++] = char(0xE0 | (codePoint >> 12));
    utf8[length++] = char(0x80 | ((codePoint >> 6) & 0x3F));
    utf8[length++] = char(0x80 | (codePoint & 0x3F));
  }
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  // The typographic layout puts the em box's top at the origin: the baseline sits one ascent down.
  cairo_font_extents_t extents;
  cairo_scaled_font_extents(font, &extents);
  if (cairo_scaled_font_text_to_glyphs(font, 0, extents.ascent, utf8, length, &glyphs, &count, nullptr, nullptr,
                                       nullptr) != CAIRO_STATUS_SUCCESS) {
    return false;
  }
  // Clears whatever path `cr` held so that the extents cover this letter alone. The outline stays
  // the current path on return, which ComposePlate relies on to copy it.
  cairo_new_path(cr);
  cairo_glyph_path(cr, glyphs, count);
  cairo_glyph_free(glyphs);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  bx = x1;
  by = y1;
  bw = x2 - x1;
  bh = y2 - y1;
  return bw > 0 && bh > 0;
}

void SetColour(cairo_t* cr, uint32_t colour) {
  cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0);
}

std::string Hex6(uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", value & 0xFFFFFFu);
  return text;
}

cairo_surface_t* NewSurface(int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo reports a failed creation through an error surface, not a null pointer; it becomes null
  // here so that callers need one plain test.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

std::filesystem::path ExecutableFolder() {
  std::vector<char> buffer(4096);
  // readlink adds no terminator, so the string is built from the returned length. A failure gives
  // an empty path, and DecorationPicture then looks for "resources" relative to the working
  // directory.
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return std::filesystem::path(std::string(buffer.data(), size_t(n))).parent_path();
}

}  // namespace

void SetDropCapLetterFontFile(const std::filesystem::path& file) {
  std::lock_guard lock(SettingsMutex());
  LetterFontOverride() = file;
}

void SetDropCapDecorationFolder(const std::filesystem::path& folder) {
  std::lock_guard lock(SettingsMutex());
  DecorationFolderOverride() = folder;
}

int32_t MulDivRound(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return 0;
  // Widening before the multiplication keeps a x b from overflowing 32 bits. With 5, 1 and 2 the
  // quotient 2.5 becomes 3, and with -5 it becomes -3.
  const long double exact = static_cast<long double>(a) * b / c;
  return int32_t(std::llround(exact));
}

void AppendDropCapCandidateLetters(std::u16string_view text, std::vector<char16_t>& letters) {
  const auto isMark = [](char16_t c) { return std::u16string_view(u"#>*_-+`~[").find(c) != std::u16string_view::npos; };
  size_t lineStart = 0;
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find(u'\n', lineStart);
    if (lineEnd == std::u16string_view::npos) lineEnd = text.size();
    bool firstFound = false;
    // In "> *Once" the '>' is stored as the first character, the space and the '*' are passed
    // over, and 'O' is stored and ends the line. A line of marks alone yields just its first one.
    for (size_t i = lineStart; i < lineEnd; ++i) {
      const char16_t c = text[i];
      if (platform::unicode::IsSpace(c)) continue;
      if (!firstFound) {
        letters.push_back(c);
        firstFound = true;
      }
      if (!isMark(c)) {
        letters.push_back(c);
        break;
      }
    }
    lineStart = lineEnd + 1;
  }
}

int32_t MeasureDropCapLetter(char16_t letter) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  double bx = 0, by = 0, bw = 0, bh = 0;
  int32_t metric = 0;
  // The letter is scaled to 190 high, and 66 is added for the width ComposePlate keeps free (56 +
  // 10). An outline 120 wide and 100 high gives 228 + 66 = 294.
  if (LetterPath(cr, letter, bx, by, bw, bh))
    metric = int32_t(std::lround(float(190.0f / float(bh) * float(bw)))) + 66;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return metric;
}

// Holds one font set, that of the latest families. The returned reference is to the member itself,
// so a call with other families changes what earlier callers see through it. `loaded_` forces the
// first load even when the families asked for equal the default ones.
const ExportFontSet& DropCapCache::FontSetFor(const StyleFontFamilies& families) {
  if (!loaded_ || families.body != families_.body || families.title != families_.title ||
      families.heading != families_.heading) {
    fonts_ = LoadExportFontSet(families);
    families_ = families;
    loaded_ = true;
  }
  return fonts_;
}

int32_t DropCapCache::LetterMetric(char16_t letter) {
  const auto found = letterMetrics_.find(letter);
  if (found != letterMetrics_.end()) return found->second;
  const int32_t metric = MeasureDropCapLetter(letter);
  letterMetrics_.emplace(letter, metric);
  return metric;
}

// Surfaces returned by DecorationPicture, TintedDecoration and Render are released here, so users
// must not keep them longer without a reference of their own. A decoration is null where loading
// failed or was not tried.
DropCapImageCache::~DropCapImageCache() {
  for (cairo_surface_t* surface : decorations_)
    if (surface) cairo_surface_destroy(surface);
  for (auto& [key, surface] : tinted_) cairo_surface_destroy(surface);
  for (auto& [key, surface] : rendered_) cairo_surface_destroy(surface);
}

cairo_surface_t* DropCapImageCache::DecorationPicture(int index) {
  if (index < 0 || index > 3) return nullptr;
  if (decorationTried_[size_t(index)]) return decorations_[size_t(index)];
  // Marked before loading, so a missing or undecodable file is tried once and later calls return
  // the null left in `decorations_`.
  decorationTried_[size_t(index)] = true;
  std::filesystem::path folder;
  {
    std::lock_guard lock(SettingsMutex());
    folder = DecorationFolderOverride();
  }
  if (folder.empty()) folder = ExecutableFolder() / "resources";
  const std::filesystem::path path = folder / ("dropcap" + std::to_string(index + 1) + ".png");
  std::vector<uint8_t> bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
  }
  const platform::DecodeResult decoded = platform::DecodeImage(bytes);
  if (!decoded.ok()) return nullptr;
  const platform::RasterImage& picture = decoded.image;
  cairo_surface_t* surface = SurfaceFromPicture(picture);
  if (!surface) return nullptr;
  decorations_[size_t(index)] = surface;
  return surface;
}

cairo_surface_t* DropCapImageCache::TintedDecoration(int index, uint32_t paper, uint32_t ink) {
  const std::string key = std::to_string(index) + "|" + Hex6(paper) + "|" + Hex6(ink);
  if (const auto found = tinted_.find(key); found != tinted_.end()) return found->second;
  cairo_surface_t* source = DecorationPicture(index);
  if (!source) return nullptr;
  const int width = cairo_image_surface_get_width(source), height = cairo_image_surface_get_height(source);
  cairo_surface_t* tinted = NewSurface(width, height);
  if (!tinted) return nullptr;
  cairo_surface_flush(source);
  cairo_surface_flush(tinted);
  const unsigned char* in = cairo_image_surface_get_data(source);
  unsigned char* out = cairo_image_surface_get_data(tinted);
  const int inStride = cairo_image_surface_get_stride(source), outStride = cairo_image_surface_get_stride(tinted);
  const uint32_t pr = paper & 0xFF, pg = (paper >> 8) & 0xFF, pb = (paper >> 16) & 0xFF;
  const uint32_t ir = ink & 0xFF, ig = (ink >> 8) & 0xFF, ib = (ink >> 16) & 0xFF;
  for (int y = 0; y < height; ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(in + size_t(y) * size_t(inStride));
    auto* to = reinterpret_cast<uint32_t*>(out + size_t(y) * size_t(outStride));
    for (int x = 0; x < width; ++x) {
      const uint32_t p = from[x];
      const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // Brightness decides the mix: black becomes ink, white becomes paper and greys lie between.
      // The weights add up to 1000, so `l` stays within 255 and 255 - l cannot wrap. An opaque
      // grey of 128 with ink 0 and paper 255 gives 255 x 128 / 255 = 128.
      const uint32_t l = (g * 587 + b * 114 + r * 299) / 1000;
      const auto mix = [l, a](uint32_t inkChannel, uint32_t paperChannel) {
        const uint32_t straight = (inkChannel * (255 - l) + paperChannel * l) / 255;
        return (straight * a + 127) / 255;  // premultiplied again
      };
      to[x] = (a << 24) | (mix(ir, pr) << 16) | (mix(ig, pg) << 8) | mix(ib, pb);
    }
  }
  cairo_surface_mark_dirty(tinted);
  if (auto& slot = tinted_[key]) cairo_surface_destroy(slot);
  tinted_[key] = tinted;
  return tinted;
}

cairo_surface_t* DropCapImageCache::ComposePlate(char16_t letter, int index, uint32_t paper, uint32_t ink,
                                                 int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  cairo_surface_t* decoration = TintedDecoration(index, paper, ink);
  if (!decoration) return nullptr;
  // Keeps the requested proportions at the fixed height of 256: 588 x 512 gives 294. A very narrow
  // request such as 1 x 1000 would round to 0 and gets a width of 1.
  int32_t W = MulDivRound(256, width, height);
  if (W < 2) W = 1;
  cairo_surface_t* plate = NewSurface(W, 256);
  if (!plate) return nullptr;
  cairo_t* cr = cairo_create(plate);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
  SetColour(cr, paper);
  cairo_paint(cr);
  // The decoration is stretched to a square as wide as the plate's longer side and centred, so it
  // covers the plate and the surplus is cut off: at W = 294 it loses 19 pixels at top and bottom,
  // at W = 200 it loses 28 at each side.
  const double S = std::max(double(W), 256.0);
  const int dw = cairo_image_surface_get_width(decoration), dh = cairo_image_surface_get_height(decoration);
  cairo_save(cr);
  cairo_translate(cr, (W - S) / 2, (256 - S) / 2);
  cairo_scale(cr, S / dw, S / dh);
  cairo_set_source_surface(cr, decoration, 0, 0);
  // GOOD box-filters a downscale as smoothly as BEST at a tenth of its cost.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);

  double bx = 0, by = 0, bw = 0, bh = 0;
  const double room = double(W) - 56 - 10;
  if (room > 1 && LetterPath(cr, letter, bx, by, bw, bh)) {
    cairo_path_t* path = cairo_copy_path(cr);
    // The tighter limit wins: W = 294 leaves a room of 228, and an outline of 120 by 100 fits both
    // at 1.9. The ink copy is centred at (W / 2 - 5, 133) and the paper copy lies 10 to the right
    // and 10 up, so the pair is balanced around (W / 2, 128).
    const double s = std::min(190 / bh, room / bw);
    const double tx = W * 0.5 - 5 - (bw * 0.5 + bx) * s;
    const double ty = 133 - (bh * 0.5 + by) * s;
    cairo_new_path(cr);
    // The scale applies while the path is appended. Restoring keeps that path, which Cairo does
    // not count as graphics state, and brings back the plain matrix for the second copy.
    cairo_save(cr);
    cairo_translate(cr, tx, ty);
    cairo_scale(cr, s, s);
    cairo_append_path(cr, path);
    cairo_restore(cr);
    SetColour(cr, ink);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, tx + 10, ty - 10);
    cairo_scale(cr, s, s);
    cairo_append_path(cr, path);
    cairo_restore(cr);
    SetColour(cr, paper);
    cairo_fill(cr);
    cairo_path_destroy(path);
  }
  // LetterPath can leave an outline behind when it refuses a letter, and the stroke would follow
  // that too. The line is 8 wide and centred 4 from the edge, so it covers the outermost 8 pixels.
  cairo_new_path(cr);
  SetColour(cr, paper);
  cairo_set_line_width(cr, 8);
  cairo_rectangle(cr, 4, 4, W - 8, 248);
  cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_surface_flush(plate);
  return plate;
}

cairo_surface_t* DropCapImageCache::Render(char16_t letter, int index, uint32_t paper, uint32_t ink, int32_t width,
                                           int32_t height) {
  if (width < 1 || height < 1) return nullptr;
  // All six inputs go into the key; leaving one out would return a plate of another letter, colour
  // or size. Nothing is evicted, so each size asked for stays in memory until the cache goes.
  const std::string key = std::to_string(unsigned(letter)) + "|" + std::to_string(index) + "|" + Hex6(paper) + "|" +
                          Hex6(ink) + "|" + std::to_string(width) + "|" + std::to_string(height);
  if (const auto found = rendered_.find(key); found != rendered_.end()) return found->second;
  cairo_surface_t* plate = ComposePlate(letter, index, paper, ink, width, height);
  if (!plate) return nullptr;
  cairo_surface_t* sized = NewSurface(width, height);
  if (!sized) {
    cairo_surface_destroy(plate);
    return nullptr;
  }
  cairo_t* cr = cairo_create(sized);
  cairo_scale(cr, double(width) / cairo_image_surface_get_width(plate), double(height) / 256.0);
  cairo_set_source_surface(cr, plate, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Samples beyond the plate repeat its edge pixels. By default they would be transparent, and the
  // filter could blend them into the borders of a plate meant to be opaque.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(sized);
  cairo_surface_destroy(plate);
  if (auto& slot = rendered_[key]) cairo_surface_destroy(slot);
  rendered_[key] = sized;
  return sized;
}

platform::RasterImage PlatePixels(cairo_surface_t* plate) {
  platform::RasterImage image;
  if (!plate) return image;
  cairo_surface_flush(plate);
  image.width = cairo_image_surface_get_width(plate);
  image.height = cairo_image_surface_get_height(plate);
  image.pixels.resize(size_t(image.width) * size_t(image.height) * 4);
  const unsigned char* data = cairo_image_surface_get_data(plate);
  const int stride = cairo_image_surface_get_stride(plate);
  uint8_t* out = image.pixels.data();
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      // Undoes the premultiplication with rounding: at alpha 128 a stored 64 becomes (16320 + 64)
      // / 128 = 128. Alpha 0 gives 0, which also avoids the division.
      const auto straight = [a](uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
      *out++ = uint8_t(straight((p >> 16) & 0xFF));
      *out++ = uint8_t(straight((p >> 8) & 0xFF));
      *out++ = uint8_t(straight(p & 0xFF));
      *out++ = uint8_t(a);
    }
  }
  return image;
}

// The returned function shares ownership of both caches, so it can outlive the caller's pointers.
// `jpeg` and `pixelWidth` are written only after encoding succeeded; on false they are as passed
// in.
ExportPdfAssets::DropCapSource PdfDropCapSource(std::shared_ptr<DropCapCache> metrics,
                                                std::shared_ptr<DropCapImageCache> plates) {
  return [metrics, plates](uint32_t letter, int32_t pixelHeight, std::string& jpeg, int32_t& pixelWidth) {
    if (letter > 0xFFFF) return false;
    const char16_t unit = char16_t(letter);
    const int32_t metric = metrics->LetterMetric(unit);
    if (metric <= 0) return false;
    // The metric is the width at a height of 256: a metric of 294 at 512 pixels gives 588, which
    // ComposePlate turns back into 294.
    const int32_t width = MulDivRound(pixelHeight, metric, 256);
    cairo_surface_t* plate =
        RenderDropCapBitmap(*plates, unit, DropCapDecorationIndex(unit), 0x000000, 0xFFFFFF, width, pixelHeight);
    if (!plate) return false;
    const platform::EncodeResult encoded = platform::EncodeJpeg(PlatePixels(plate), 95);
    if (!encoded.ok()) return false;
    jpeg.assign(encoded.bytes.begin(), encoded.bytes.end());
    pixelWidth = width;
    return true;
  };
}

}  // namespace typeset
