// Writes two pictures for people to look at: every paint kind under every
// spread ("drawing-paints.png") and the shape outlines ("drawing-shapes.png"),
// into the folder given as the first argument.
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "drawing/Paint.h"
#include "drawing/ShapeObject.h"

using namespace pathlib;

namespace {

// A swatch fills 104 of the 112 pixels, leaving a gap of 8 between neighbours.
constexpr int kCell = 112;
// Four margins, 96 pixels, are kept on the left for the kind names, and one margin above for the
// spread names.
constexpr int kMargin = 24;

// Indexed by the paint kind's number, so the order must match the kind constants. The sheet loops
// up to kPaintWaves, and a kind without an entry here would be read past the end.
const char* const kKindNames[] = {"Flat", "Linear", "Circular", "Conical", "Diamond",
                                  "Three-color", "Four-color", "Folds", "Waves"};
// Indexed by the spread's number, 0 to 3.
const char* const kSpreadNames[] = {"None", "Simple", "Repeat", "Reflect"};

// The point x, y is the left end of the text's baseline, not its top corner. The call leaves the
// context's colour dark grey.
void Label(cairo_t* cr, double x, double y, const char* text) {
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text);
}

// Samples the paint once per pixel, on a checkerboard so transparency shows.
void FillSwatch(cairo_surface_t* surface, int x0, int y0, const Paint& paint) {
  // Cairo must finish pending drawing before the pixels are written directly.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  // A row may be longer than width times four bytes, so rows are stepped in bytes and the cast to
  // 32-bit pixels comes afterwards.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < kCell - 8; ++y) {
    for (int x = 0; x < kCell - 8; ++x) {
      // Samples at the pixel's centre, in coordinates that start at the swatch's own top left
      // corner. The paint can therefore be placed the same way for every cell.
      const Color c = paint.ColorAt({x + 0.5, y + 0.5});
      const double a = ColorAlpha(c) / 255.0;
      // Squares of 8 by 8 pixels alternate between two greys, given as fractions of full white.
      const double check = ((x / 8 + y / 8) % 2) ? 0.85 : 0.7;
      // Mixes the colour with the grey behind it, and the added 0.5 rounds to nearest. A fully
      // clear paint over the light square gives 0.85 * 255 + 0.5 = 217.25, stored as 217.
      auto channel = [&](uint8_t v) { return uint8_t(v * a + check * 255 * (1 - a) + 0.5); };
      auto* px = reinterpret_cast<uint32_t*>(data + (y0 + y) * stride) + (x0 + x);
      *px = 0xFF000000u | uint32_t(channel(ColorRed(c))) << 16 | uint32_t(channel(ColorGreen(c))) << 8 |
            channel(ColorBlue(c));
    }
  }
  // Tells cairo that the pixels changed behind its back, so that later drawing and the PNG use the
  // new contents.
  cairo_surface_mark_dirty(surface);
}

bool WritePaintSheet(const std::filesystem::path& file) {
  // Comes to 96 + 448 = 544 by 48 + 1008 = 1056 pixels. The 9 is the number of kind names and has
  // to grow with them.
  const int width = kMargin * 4 + 4 * kCell, height = kMargin * 2 + 9 * kCell;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  for (int s = 0; s < 4; ++s) Label(cr, kMargin * 4 + s * kCell, 16, kSpreadNames[s]);
  for (int kind = 0; kind <= kPaintWaves; ++kind) {
    Label(cr, 4, kMargin + kind * kCell + kCell / 2, kKindNames[kind]);
    for (int s = 0; s < 4; ++s) {
      Paint p;
      p.kind = uint8_t(kind);
      p.spread = uint8_t(s);
      p.colors[0] = MakeColor(200, 30, 40);
      p.colors[1] = MakeColor(30, 60, 200);
      p.colors[2] = MakeColor(250, 210, 40);
      p.colors[3] = MakeColor(40, 170, 90);
      // The three- and four-colour kinds get no stops. The others get a yellow one halfway, so
      // more than the two end colours is on show.
      if (kind != kPaintThreeColor && kind != kPaintFourColor) p.stops = {{0.5, MakeColor(250, 210, 40)}};
      // The control points span the middle half of the swatch, so the
      // spread decides what lies outside them.
      const double q = (kCell - 8) / 4.0;
      // With q = 26 the box runs from 26 to 78 in a swatch of 104.
      p.PlaceInBox(q, q, 3 * q, 3 * q);
      FillSwatch(surface, kMargin * 4 + s * kCell, kMargin + kind * kCell, p);
    }
  }
  // The surface holds its own reference, so it outlives the context and is released after the file
  // is written.
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

// Replays the nodes as cairo commands on the context's current path. A curve takes three nodes in
// a row, two control points and the end point. If fewer than three are left, nothing is drawn for
// them.
void AddPath(cairo_t* cr, const Path& path) {
  const auto& n = path.nodes;
  for (size_t i = 0; i < n.size(); ++i) {
    if (n[i].verb == kMoveTo) {
      cairo_move_to(cr, n[i].x, n[i].y);
    } else if (n[i].verb == kLineTo) {
      cairo_line_to(cr, n[i].x, n[i].y);
    } else if (i + 2 < n.size()) {
      cairo_curve_to(cr, n[i].x, n[i].y, n[i + 1].x, n[i + 1].y, n[i + 2].x, n[i + 2].y);
      i += 2;
    }
    // After a curve, i already points at its end node, so the closing flag is read from there and
    // not from a control point.
    if (n[i].closes) cairo_close_path(cr);
  }
}

// Works on its own copy of the shape, which keeps the outline reference valid until the end. Fill
// and outline are drawn with their first colour alone, so gradients do not show here.
void DrawShape(cairo_t* cr, ShapeObject shape) {
  const Path& outline = shape.Outline();
  AddPath(cr, outline);
  const Color fill = shape.style.fill.colors[0], line = shape.style.outline.colors[0];
  cairo_set_source_rgba(cr, ColorRed(fill) / 255.0, ColorGreen(fill) / 255.0, ColorBlue(fill) / 255.0,
                        ColorAlpha(fill) / 255.0);
  // Keeps the path in the context so that the stroke can use it again.
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, ColorRed(line) / 255.0, ColorGreen(line) / 255.0, ColorBlue(line) / 255.0,
                        ColorAlpha(line) / 255.0);
  cairo_set_line_width(cr, shape.style.width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

bool WriteShapeSheet(const std::filesystem::path& file) {
  // Twelve cells of 160 by 140 in three rows. The coordinates below are absolute positions on the
  // sheet.
  const int width = 4 * 160, height = 3 * 140;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  auto box = [](ShapeKind kind, double x, double y, double w, double h) {
    ShapeObject s;
    s.shapeKind = kind;
    s.p0 = {x, y};
    s.p1 = {x + w, y + h};
    return s;
  };
  DrawShape(cr, box(ShapeKind::Rectangle, 20, 20, 120, 80));
  ShapeObject rounded = box(ShapeKind::Rectangle, 180, 20, 120, 80);
  rounded.cornerRadius = 20;
  DrawShape(cr, rounded);
  DrawShape(cr, box(ShapeKind::Ellipse, 340, 20, 120, 80));
  ShapeObject turned = box(ShapeKind::Ellipse, 500, 40, 100, 40);
  // The centre of the box 500..600 by 40..80 is (550, 60), so the ellipse turns in place.
  turned.transform = AffineMatrix2D::Rotation({550, 60}, 30);
  DrawShape(cr, turned);
  DrawShape(cr, ShapeObject::MakeArrow(20, 180, 140, 220, -1, -1));
  ShapeObject arrow = ShapeObject::MakeArrow(0, 0, 100, 30, 10, 30);
  arrow.SetArrowFrame({{200, 260}, {290, 170}, 36, 12, 28});
  DrawShape(cr, arrow);
  ShapeObject caged = box(ShapeKind::Rectangle, 340, 160, 120, 80);
  caged.cornerRadius = 16;
  // The first four numbers repeat the shape's own box. The four points lie near its corners,
  // clockwise from the top left, each moved by 10 or 20 so that the box becomes an uneven
  // quadrilateral.
  caged.cage = Cage{340, 160, 460, 240, {350, 170}, {470, 150}, {450, 260}, {330, 240}};
  DrawShape(cr, caged);
  ShapeObject sheared = box(ShapeKind::Rectangle, 500, 170, 100, 60);
  // The right factor applies first: a shear x + 0.4 * (y - 200), then the rotation. The line y =
  // 200 runs through the box's centre and stays fixed, while the top edge at 170 shifts by -12 and
  // the bottom edge at 230 by +12.
  sheared.transform = AffineMatrix2D::Rotation({550, 200}, -15) *
                      AffineMatrix2D{1, 0.4, 0, 1, -0.4 * 200, 0};
  sheared.NormalizeTransform();
  DrawShape(cr, sheared);
  // An extreme case: the stem width asked for, 6, is twice the box's width of 3.
  ShapeObject tiny = box(ShapeKind::Arrow, 60, 330, 3, 20);
  tiny.headLength = 10;
  tiny.stemWidth = 6;
  DrawShape(cr, tiny);
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit codes: 2 for a missing argument, 1 for a picture that could not be written, 0 for
  // success.
  if (argc < 2) {
    std::fprintf(stderr, "usage: drawing_sheets <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  // The error code is not looked at. If the folder cannot be made, writing the first picture fails
  // and is reported below.
  std::filesystem::create_directories(folder, ec);
  // The second sheet is not attempted if the first one fails.
  if (!WritePaintSheet(folder / "drawing-paints.png") || !WriteShapeSheet(folder / "drawing-shapes.png")) {
    std::fprintf(stderr, "drawing_sheets: cannot write the pictures into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
