// The pen the icon tool draws with: line icons on a 64 x 64 transparent
// ground, dark strokes with one warm accent colour, and the named drawings
// of each set of icons.
#pragma once

#include <cairo.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace icons {

constexpr double kPi = 3.14159265358979323846;

inline void Ink(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0.20, 0.21, 0.23);
  cairo_set_line_width(cr, 4.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

inline void InkColour(cairo_t* cr) { cairo_set_source_rgb(cr, 0.20, 0.21, 0.23); }

inline void Accent(cairo_t* cr) { cairo_set_source_rgb(cr, 0.78, 0.45, 0.24); }

struct Point {
  double x, y;
};

// Traces straight segments through the points; the caller strokes or fills.
inline void Polyline(cairo_t* cr, std::initializer_list<Point> points, bool closed) {
  bool first = true;
  for (const Point& p : points) {
    if (first) cairo_move_to(cr, p.x, p.y);
    else cairo_line_to(cr, p.x, p.y);
    first = false;
  }
  if (closed) cairo_close_path(cr);
}

inline void Line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  Polyline(cr, {{x0, y0}, {x1, y1}}, false);
  cairo_stroke(cr);
}

inline void Letters(cairo_t* cr, const char* text, double size, double x, double y, bool bold = true) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text);
}

// One icon: its file name without ".png" and its drawing, which starts with
// the ink set.
struct Icon {
  const char* name;
  std::function<void(cairo_t*)> draw;
};

// The picture editor's pictures: its tool rail, the transform tool's faces
// and the property bar's arrange buttons.
const std::vector<Icon>& PictureEditorIcons();

// Draw with AI: a large and a small four-pointed sparkle. The AI Rewrite tab
// shows it too.
void Sparkles(cairo_t* cr);

}  // namespace icons
