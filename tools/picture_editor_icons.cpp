// The picture editor's pictures: each tool of its rail, the transform tool's
// Skew and Distort faces, and the four arrange buttons of its property bar.
// The rail shows them 20 px square and the property bar 24 px, so each is a
// few bold strokes.
#include "icon_pen.h"

namespace icons {
namespace {

// A four-pointed star whose sides curve in towards its centre.
void Star(cairo_t* cr, double cx, double cy, double r) {
  const double waist = r * 0.16;
  cairo_move_to(cr, cx, cy - r);
  cairo_curve_to(cr, cx + waist, cy - waist, cx + waist, cy - waist, cx + r, cy);
  cairo_curve_to(cr, cx + waist, cy + waist, cx + waist, cy + waist, cx, cy + r);
  cairo_curve_to(cr, cx - waist, cy + waist, cx - waist, cy + waist, cx - r, cy);
  cairo_curve_to(cr, cx - waist, cy - waist, cx - waist, cy - waist, cx, cy - r);
  cairo_close_path(cr);
}

void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, double from = 0, double to = 2 * kPi) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, from, to);
  cairo_restore(cr);
}

void Dot(cairo_t* cr, double cx, double cy, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  cairo_fill(cr);
}

// A filled square handle in the current colour.
void Handle(cairo_t* cr, double cx, double cy, double half) {
  cairo_rectangle(cr, cx - half, cy - half, 2 * half, 2 * half);
  cairo_fill(cr);
}

// Two overlapping squares of `side` at `at` and `offset` further right and
// down, the selection in the accent colour: in front of the other one or
// behind it.
void Stack(cairo_t* cr, bool selectionInFront, Point at, double side, double offset) {
  auto square = [&](double d) { cairo_rectangle(cr, at.x + d, at.y + d, side, side); };
  square(0);
  if (!selectionInFront) {
    Accent(cr);
    cairo_fill_preserve(cr);
    InkColour(cr);
  }
  cairo_stroke(cr);
  // The front square hides what lies behind it, with a gap around it.
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(cr, at.x + offset - 4, at.y + offset - 4, side + 8, side + 8);
  cairo_fill(cr);
  cairo_restore(cr);
  square(offset);
  if (selectionInFront) {
    Accent(cr);
    cairo_fill_preserve(cr);
    InkColour(cr);
  }
  cairo_stroke(cr);
}

// One step forward or back: the selection in front of the other square with
// an arrow up, or behind it with an arrow down.
void Step(cairo_t* cr, bool up) {
  Stack(cr, up, {3, 14}, 28, 16);
  const double d = up ? -1 : 1;
  const double tip = 32 + 26 * d;
  Line(cr, 55, 32 - 26 * d, 55, tip);
  Polyline(cr, {{47, tip - 9 * d}, {55, tip}, {63, tip - 9 * d}}, false);
  cairo_stroke(cr);
}

}  // namespace

void Sparkles(cairo_t* cr) {
  Star(cr, 26, 38, 22);
  cairo_stroke(cr);
  Accent(cr);
  Star(cr, 49, 15, 12);
  cairo_fill(cr);
}

const std::vector<Icon>& PictureEditorIcons() {
  static const std::vector<Icon> icons = {
      {"img_cursor", [](cairo_t* cr) {
         Polyline(cr, {{16, 6}, {16, 50}, {27, 40}, {35, 57}, {43, 53}, {35, 37}, {50, 37}}, true);
         cairo_stroke(cr);
       }},
      {"img_editnode", [](cairo_t* cr) {
         cairo_move_to(cr, 8, 54);
         cairo_curve_to(cr, 10, 30, 18, 20, 32, 20);
         cairo_curve_to(cr, 46, 20, 54, 30, 56, 54);
         cairo_stroke(cr);
         Handle(cr, 8, 54, 5);
         Handle(cr, 56, 54, 5);
         Accent(cr);
         cairo_set_line_width(cr, 3);
         Line(cr, 12, 20, 52, 20);
         Dot(cr, 12, 20, 4.5);
         Dot(cr, 52, 20, 4.5);
         Handle(cr, 32, 20, 6);
       }},
      {"img_rectangle", [](cairo_t* cr) {
         cairo_rectangle(cr, 7, 14, 50, 36);
         cairo_stroke(cr);
       }},
      {"img_circle", [](cairo_t* cr) {
         Ellipse(cr, 32, 32, 26, 19);
         cairo_stroke(cr);
       }},
      {"img_arrow", [](cairo_t* cr) {
         // A filled block arrow, as the tool draws it.
         Polyline(cr, {{6, 25}, {34, 25}, {34, 12}, {58, 32}, {34, 52}, {34, 39}, {6, 39}}, true);
         Accent(cr);
         cairo_fill_preserve(cr);
         InkColour(cr);
         cairo_stroke(cr);
       }},
      {"img_line", [](cairo_t* cr) {
         Line(cr, 11, 53, 53, 11);
         Accent(cr);
         Dot(cr, 11, 53, 6);
         Dot(cr, 53, 11, 6);
       }},
      {"img_pen", [](cairo_t* cr) {
         Polyline(cr, {{26, 38}, {29, 27}, {50, 6}, {58, 14}, {37, 35}}, true);
         cairo_stroke(cr);
         Accent(cr);
         cairo_move_to(cr, 6, 56);
         cairo_curve_to(cr, 10, 38, 18, 38, 20, 48);
         cairo_curve_to(cr, 22, 58, 32, 58, 40, 48);
         cairo_stroke(cr);
       }},
      {"img_paragraph", [](cairo_t* cr) {
         // A letter in a text box.
         Letters(cr, "T", 42, 18, 48);
         Accent(cr);
         cairo_set_line_width(cr, 3);
         const double dash[] = {5, 5};
         cairo_set_dash(cr, dash, 2, 0);
         cairo_rectangle(cr, 5, 5, 54, 54);
         cairo_stroke(cr);
       }},
      {"img_autoshape", [](cairo_t* cr) {
         // A talking balloon with a handle on its tail.
         Ellipse(cr, 34, 26, 25, 18, 2.25, 2.25 + 2 * kPi - 0.55);
         cairo_line_to(cr, 12, 56);
         cairo_close_path(cr);
         cairo_stroke(cr);
         Accent(cr);
         Polyline(cr, {{12, 50}, {18, 56}, {12, 62}, {6, 56}}, true);
         cairo_fill(cr);
       }},
      {"img_skew", [](cairo_t* cr) {
         Polyline(cr, {{22, 22}, {58, 22}, {42, 56}, {6, 56}}, true);
         cairo_stroke(cr);
         Accent(cr);
         Line(cr, 18, 10, 50, 10);
         Polyline(cr, {{42, 4}, {50, 10}, {42, 16}}, false);
         cairo_stroke(cr);
       }},
      {"img_distort", [](cairo_t* cr) {
         // The pulled corner is the upper one: the rail's flyout marker
         // covers the lower right.
         Polyline(cr, {{8, 18}, {55, 9}, {46, 52}, {10, 50}}, true);
         cairo_stroke(cr);
         Accent(cr);
         Dot(cr, 55, 9, 7);
       }},
      {"img_fill", [](cairo_t* cr) {
         // A tipped paint bucket pouring.
         Polyline(cr, {{8, 30}, {28, 10}, {48, 30}, {28, 50}}, true);
         cairo_stroke(cr);
         cairo_new_sub_path(cr);
         cairo_arc(cr, 28, 22, 10, kPi, 2 * kPi);
         cairo_stroke(cr);
         Accent(cr);
         Polyline(cr, {{8, 30}, {48, 30}, {28, 50}}, true);
         cairo_fill(cr);
         cairo_move_to(cr, 54, 34);
         cairo_curve_to(cr, 60, 44, 60, 52, 54, 52);
         cairo_curve_to(cr, 48, 52, 48, 44, 54, 34);
         cairo_fill(cr);
       }},
      {"img_transp", [](cairo_t* cr) {
         // A chequered square seen through a fade from opaque to clear.
         cairo_save(cr);
         cairo_set_source_rgba(cr, 0.20, 0.21, 0.23, 0.45);
         for (int row = 0; row < 4; ++row) {
           for (int column = (row + 1) % 2; column < 4; column += 2) cairo_rectangle(cr, 8 + column * 12, 8 + row * 12, 12, 12);
         }
         cairo_fill(cr);
         cairo_pattern_t* fade = cairo_pattern_create_linear(8, 0, 56, 0);
         cairo_pattern_add_color_stop_rgba(fade, 0, 0.78, 0.45, 0.24, 1);
         cairo_pattern_add_color_stop_rgba(fade, 1, 0.78, 0.45, 0.24, 0);
         cairo_set_source(cr, fade);
         cairo_rectangle(cr, 8, 8, 48, 48);
         cairo_fill(cr);
         cairo_pattern_destroy(fade);
         cairo_restore(cr);
         cairo_rectangle(cr, 8, 8, 48, 48);
         cairo_stroke(cr);
       }},
      {"img_crop", [](cairo_t* cr) {
         Polyline(cr, {{18, 4}, {18, 46}, {60, 46}}, false);
         cairo_stroke(cr);
         Accent(cr);
         Polyline(cr, {{4, 18}, {46, 18}, {46, 60}}, false);
         cairo_stroke(cr);
       }},
      {"img_bw", [](cairo_t* cr) {
         // A reader whose screen shows black and white.
         cairo_rectangle(cr, 12, 4, 40, 56);
         cairo_stroke(cr);
         Line(cr, 26, 51, 38, 51);
         cairo_new_sub_path(cr);
         cairo_arc(cr, 32, 27, 12, 0, 2 * kPi);
         cairo_stroke(cr);
         cairo_arc(cr, 32, 27, 12, kPi / 2, 3 * kPi / 2);
         cairo_fill(cr);
       }},
      {"img_ai", Sparkles},
      {"img_front", [](cairo_t* cr) { Stack(cr, true, {6, 6}, 34, 18); }},
      {"img_back", [](cairo_t* cr) { Stack(cr, false, {6, 6}, 34, 18); }},
      {"img_up", [](cairo_t* cr) { Step(cr, true); }},
      {"img_down", [](cairo_t* cr) { Step(cr, false); }},
  };
  return icons;
}

}  // namespace icons
