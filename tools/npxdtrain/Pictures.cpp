// Training and held-out pictures rendered with Cairo.
#include "Pictures.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>
#include <stdexcept>

namespace npxdtrain {

// Renders synthetic pictures from a stream of pseudo-random numbers. RenderPicture draws onto a
// Cairo surface through helpers that paint text, gradients and shapes, then copies the surface
// into a packed RGBA picture. The helpers share one Cairo context, so colours, fonts and
// antialiasing set by one stay in force until replaced or restored. They also share one generator,
// so adding, removing or moving a draw changes what is drawn after it in that picture.
std::uint64_t Random::Next() {
  // splitmix64
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53 to a fraction
// from 0 up to but not including 1. A shifted value of 2^52 gives 0.5, so Uniform(7, 48) returns
// 27.5.
double Random::Uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(Next() >> 11) * 0x1.0p-53; }

namespace {

// Font faces stay loaded for the whole run; Cairo keeps references to them.
cairo_font_face_t* FontFace(const std::string& path) {
  // Runs once, on the first call. If it throws, the static stays uninitialised and the next call
  // tries again.
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) throw std::runtime_error("cannot start FreeType");
    return lib;
  }();
  // Keyed by the path as spelled, so two spellings of one file load it twice. A face is entered
  // only after it has loaded, so a failure leaves no entry behind.
  static std::map<std::string, cairo_font_face_t*> faces;
  if (auto found = faces.find(path); found != faces.end()) return found->second;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) throw std::runtime_error("cannot load font " + path);
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  faces.emplace(path, cairoFace);
  return cairoFace;
}

void SetRandomColour(cairo_t* cr, Random& random, double lo, double hi) {
  cairo_set_source_rgb(cr, random.Uniform(lo, hi), random.Uniform(lo, hi), random.Uniform(lo, hi));
}

// Ink and paper far enough apart to read, sometimes coloured, sometimes
// light on dark.
void PickInkAndPaper(Random& random, double ink[3], double paper[3]) {
  const bool inverted = random.Below(5) == 0;
  const bool coloured = random.Below(3) == 0;
  for (int c = 0; c < 3; ++c) {
    // Each channel is drawn separately, which gives the tint. Dark stays at or below 0.45 and
    // light at or above 0.7, so ink and paper differ by at least 0.25 in every channel.
    const double dark = coloured ? random.Uniform(0.0, 0.45) : 0.0;
    const double light = coloured ? random.Uniform(0.7, 1.0) : 1.0;
    ink[c] = inverted ? light : dark;
    paper[c] = inverted ? dark : light;
  }
  // Softens plain black or white ink to a grey while the paper stays pure, leaving a contrast of
  // at least 0.7.
  if (!coloured && random.Below(2) == 0) {
    const double grey = random.Uniform(0.0, 0.3);
    for (int c = 0; c < 3; ++c) ink[c] = inverted ? 1 - grey : grey;
  }
}

std::string RandomWord(Random& random) {
  static const char* const kWords[] = {
      "the",     "quick",  "brown",    "fox",     "jumps",  "over",    "lazy",   "dog",     "Pack",   "my",
      "box",     "with",   "five",     "dozen",   "liquor", "jugs",    "Sphinx", "of",      "black",  "quartz",
      "judge",   "vow",    "Chapter",  "XIV",     "1987",   "page",    "margin", "ink",     "river",  "Whisky",
      "glyph",   "kern",   "Ampersand", "&",      "(note)", "\"quote\"", "it's",  "well-met", "42%",  "$19.99",
      "Mmm",     "Wq",     "ILlij",    "rnm",     "gyp",    "AVATAR",  "Typo",   "fj",      "@home", "#7"};
  return kWords[random.Below(static_cast<int>(sizeof kWords / sizeof kWords[0]))];
}

void DrawText(cairo_t* cr, int width, int height, const std::vector<std::string>& fonts, Random& random) {
  double ink[3], paper[3];
  PickInkAndPaper(random, ink, paper);
  cairo_set_source_rgb(cr, paper[0], paper[1], paper[2]);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, ink[0], ink[1], ink[2]);
  cairo_font_options_t* options = cairo_font_options_create();
  const cairo_hint_style_t hints[] = {CAIRO_HINT_STYLE_NONE, CAIRO_HINT_STYLE_SLIGHT, CAIRO_HINT_STYLE_FULL};
  cairo_font_options_set_hint_style(options, hints[random.Below(3)]);
  cairo_font_options_set_antialias(options, random.Below(6) == 0 ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  // Needs at least one font, since the index is drawn from the size of the list.
  cairo_set_font_face(cr, FontFace(fonts[static_cast<std::size_t>(random.Below(static_cast<int>(fonts.size())))]));
  const double size = std::round(random.Uniform(7, 48));
  cairo_set_font_size(cr, size);
  // y is the baseline: starting at one font size leaves room for the first line, and running past
  // the height lets the bottom edge cut through a line.
  for (double y = size; y < height + size; y += size * random.Uniform(1.1, 1.5)) {
    // Allows about 2.2 characters per font size of width: at width 512 and size 16 words are added
    // until the line has at least 70 characters.
    std::string line;
    while (line.size() < static_cast<std::size_t>(width / size * 2.2)) line += RandomWord(random) + " ";
    // Starting up to three font sizes left of the picture lets the edge cut words at varying
    // places.
    cairo_move_to(cr, -random.Uniform(0, size * 3), y);
    cairo_show_text(cr, line.c_str());
  }
}

void DrawLines(cairo_t* cr, int width, int height, Random& random, int count) {
  for (int i = 0; i < count; ++i) {
    SetRandomColour(cr, random, 0, 1);
    cairo_set_line_width(cr, random.Below(3) == 0 ? std::round(random.Uniform(1, 4)) : random.Uniform(0.5, 8));
    cairo_set_antialias(cr, random.Below(6) == 0 ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
    const double x = random.Uniform(0, width), y = random.Uniform(0, height);
    switch (random.Below(5)) {
      case 0:  // axis-aligned, pixel-snapped rule
        // The half offset puts the line on pixel centres: a rule of width 1 at y = 10.5 covers
        // exactly row 10, while one of width 2 half-covers rows 9 and 11.
        cairo_move_to(cr, std::round(x) + 0.5, std::round(y) + 0.5);
        if (random.Below(2) == 0)
          cairo_line_to(cr, std::round(random.Uniform(0, width)) + 0.5, std::round(y) + 0.5);
        else
          cairo_line_to(cr, std::round(x) + 0.5, std::round(random.Uniform(0, height)) + 0.5);
        break;
      case 1:
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, random.Uniform(0, width), random.Uniform(0, height));
        break;
      case 2:
        // Keeps the arc from being joined by a line to a current point.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, random.Uniform(3, width / 4.0), 0, 2 * M_PI);
        break;
      case 3:
        cairo_rectangle(cr, x, y, random.Uniform(4, width / 3.0), random.Uniform(4, height / 3.0));
        break;
      default:
        cairo_move_to(cr, x, y);
        cairo_curve_to(cr, random.Uniform(0, width), random.Uniform(0, height), random.Uniform(0, width),
                       random.Uniform(0, height), random.Uniform(0, width), random.Uniform(0, height));
        break;
    }
    // Both calls clear the path, so the next shape starts afresh. Filling a single straight line
    // encloses no area and leaves no mark.
    if (random.Below(4) == 0)
      cairo_fill(cr);
    else
      cairo_stroke(cr);
  }
  // The setting persists in the context, so the last shape's choice would otherwise carry over to
  // later drawing.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

void PaintGradient(cairo_t* cr, int width, int height, Random& random) {
  cairo_pattern_t* pattern =
      random.Below(2) == 0
          ? cairo_pattern_create_linear(random.Uniform(0, width), random.Uniform(0, height), random.Uniform(0, width),
                                        random.Uniform(0, height))
          : cairo_pattern_create_radial(random.Uniform(0, width), random.Uniform(0, height), 0,
                                        random.Uniform(0, width), random.Uniform(0, height), random.Uniform(20, width));
  // Two to four stops, evenly spaced: three lie at 0, 0.5 and 1. At least two are needed, or the
  // division by stops - 1 would be by zero.
  const int stops = 2 + random.Below(3);
  for (int i = 0; i < stops; ++i)
    cairo_pattern_add_color_stop_rgb(pattern, static_cast<double>(i) / (stops - 1), random.Uniform(0, 1),
                                     random.Uniform(0, 1), random.Uniform(0, 1));
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  // The context holds its own reference to the pattern, so this releases only ours.
  cairo_pattern_destroy(pattern);
}

}  // namespace

platform::RasterImage RenderPicture(PictureKind kind, int width, int height, const std::vector<std::string>& fonts,
                                    Random& random) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  switch (kind) {
    case PictureKind::Text:
      DrawText(cr, width, height, fonts, random);
      break;
    case PictureKind::Drawing:
      cairo_set_source_rgb(cr, 1, 1, 1);
      // White is already set as the paper; this sometimes replaces it with a light tint.
      if (random.Below(3) == 0) SetRandomColour(cr, random, 0.6, 1);
      cairo_paint(cr);
      DrawLines(cr, width, height, random, 20 + random.Below(60));
      break;
    case PictureKind::Gradient:
      PaintGradient(cr, width, height, random);
      DrawLines(cr, width, height, random, random.Below(8));
      break;
    case PictureKind::Mixed:
      PaintGradient(cr, width, height, random);
      // Text paints an opaque paper of its own, which would hide the gradient. Drawing into a
      // group lets paper and ink be blended over it together at one opacity, and popping the group
      // restores the earlier drawing state.
      cairo_push_group(cr);
      DrawText(cr, width, height, fonts, random);
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, random.Uniform(0.5, 1));
      DrawLines(cr, width, height, random, 10);
      break;
  }
  cairo_destroy(cr);
  // Pending drawing must be finished before the pixels are read directly.
  cairo_surface_flush(surface);

  platform::RasterImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    // Source rows are found by Cairo's stride, whereas the output rows are packed at width * 4
    // bytes.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    std::uint8_t* out = image.pixels.data() + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x, out += 4) {
      // Each source pixel is a native 32-bit value with red in bits 16 to 23, so shifts work in
      // either byte order: 0x00FF8000 gives 255, 128, 0. The top byte is unused in this format,
      // hence the fixed alpha.
      out[0] = static_cast<std::uint8_t>(row[x] >> 16);
      out[1] = static_cast<std::uint8_t>(row[x] >> 8);
      out[2] = static_cast<std::uint8_t>(row[x]);
      out[3] = 255;
    }
  }
  // The pixel data belongs to the surface, so it is released only after the copy.
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace npxdtrain
