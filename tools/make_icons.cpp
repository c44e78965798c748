// Draws the program's icons with Cairo: the line icons of the toolbars and
// tabs (64 px high, dark strokes on transparent ground; the windows scale
// them) and the program icon into ICONS-FOLDER, and the picture editor's
// pictures into RESOURCES-FOLDER. Usage: make_icons ICONS-FOLDER RESOURCES-FOLDER
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "icon_pen.h"

namespace {

using namespace icons;

// Strokes a sheet with its top right corner cut off, in whatever colour and width are current, so
// callers draw it before they switch to the accent. Both strokes clear the path, and the caller
// starts its own figure on an empty one.
void Page(cairo_t* cr) {
  Polyline(cr, {{14, 6}, {38, 6}, {50, 18}, {50, 58}, {14, 58}}, true);
  cairo_stroke(cr);
  // Left open: its ends lie on the two ends of the diagonal cut, (38, 6) and (50, 18), so with
  // that cut it makes the folded-over triangle.
  Polyline(cr, {{38, 6}, {38, 18}, {50, 18}}, false);
  cairo_stroke(cr);
}

// One drawing mirrored about x = 32 by the sign of d. With left set, d is -1: the shaft runs from
// x 50 to 14 and the head is (28, 18), (14, 32), (28, 46).
void Arrow(cairo_t* cr, bool left) {
  const double d = left ? -1 : 1;
  Line(cr, 32 - 18 * d, 32, 32 + 18 * d, 32);
  Polyline(cr, {{32 + 4 * d, 18}, {32 + 18 * d, 32}, {32 + 4 * d, 46}}, false);
  cairo_stroke(cr);
}

void Gear(cairo_t* cr) {
  for (int i = 0; i < 8; ++i) {
    const double a = i * kPi / 4;
    // A tooth every 45 degrees, from the rim at radius 16 out to 25. The round cap adds half the
    // 4.5 line width, so the gear reaches about 27 from the centre and stays inside the 64-unit
    // square.
    Line(cr, 32 + 16 * std::cos(a), 32 + 16 * std::sin(a), 32 + 25 * std::cos(a), 32 + 25 * std::sin(a));
  }
  // Line has stroked and so dropped its path; with no current point left, the arc starts without a
  // segment leading to it.
  cairo_arc(cr, 32, 32, 16, 0, 2 * kPi);
  cairo_stroke(cr);
  cairo_arc(cr, 32, 32, 6, 0, 2 * kPi);
  cairo_stroke(cr);
}

const std::vector<Icon>& ToolbarIcons() {
  // Built on the first call and kept until the program ends, so the reference returned stays
  // valid. A name becomes a file name, and WriteSet refuses a set that holds the same one twice.
  static const std::vector<Icon> icons = {
      {"new", [](cairo_t* cr) {
         Page(cr);
         Accent(cr);
         Line(cr, 32, 30, 32, 46);
         Line(cr, 24, 38, 40, 38);
       }},
      {"open-folder", [](cairo_t* cr) {
         // The back of the folder stays open and stops at y 28, just above the front flap, whose
         // top edge is at y 30. The two figures share the corner (6, 52).
         Polyline(cr, {{6, 52}, {6, 14}, {24, 14}, {30, 20}, {50, 20}, {50, 28}}, false);
         cairo_stroke(cr);
         Polyline(cr, {{6, 52}, {16, 30}, {60, 30}, {50, 52}}, true);
         cairo_stroke(cr);
       }},
      {"diskette", [](cairo_t* cr) {
         Polyline(cr, {{8, 8}, {48, 8}, {56, 16}, {56, 56}, {8, 56}}, true);
         cairo_stroke(cr);
         cairo_rectangle(cr, 18, 8, 24, 14);
         cairo_stroke(cr);
         cairo_rectangle(cr, 16, 34, 32, 22);
         cairo_stroke(cr);
       }},
      {"book", [](cairo_t* cr) {
         cairo_move_to(cr, 32, 16);
         cairo_curve_to(cr, 24, 10, 14, 10, 6, 12);
         cairo_line_to(cr, 6, 52);
         cairo_curve_to(cr, 14, 50, 24, 50, 32, 56);
         cairo_curve_to(cr, 40, 50, 50, 50, 58, 52);
         cairo_line_to(cr, 58, 12);
         cairo_curve_to(cr, 50, 10, 40, 10, 32, 16);
         // The outline has come back to the top of the spine, so this last segment draws the spine
         // within the same path.
         cairo_line_to(cr, 32, 56);
         cairo_stroke(cr);
       }},
      {"justify", [](cairo_t* cr) {
         for (int i = 0; i < 5; ++i) Line(cr, 10, 12 + i * 10, 54, 12 + i * 10);
       }},
      {"prev", [](cairo_t* cr) { Arrow(cr, true); }},
      {"next", [](cairo_t* cr) { Arrow(cr, false); }},
      {"a", [](cairo_t* cr) { Letters(cr, "A", 44, 16, 50); }},
      {"h1", [](cairo_t* cr) { Letters(cr, "H1", 34, 6, 46); }},
      {"h2", [](cairo_t* cr) { Letters(cr, "H2", 34, 6, 46); }},
      {"h3", [](cairo_t* cr) { Letters(cr, "H3", 34, 6, 46); }},
      {"inlineh", [](cairo_t* cr) {
         Letters(cr, "H", 30, 4, 40);
         Accent(cr);
         Line(cr, 34, 22, 58, 22);
         Line(cr, 34, 34, 58, 34);
         Line(cr, 34, 46, 50, 46);
       }},
      {"diff", [](cairo_t* cr) {
         Line(cr, 8, 20, 28, 20);
         Line(cr, 18, 10, 18, 30);
         Accent(cr);
         Line(cr, 36, 44, 56, 44);
         // The accent would otherwise colour the slash too. Width and caps have not changed, so
         // setting the colour again is enough.
         InkColour(cr);
         Line(cr, 10, 54, 54, 10);
       }},
      {"heat", [](cairo_t* cr) {
         const double shades[4][3] = {{0.98, 0.85, 0.30}, {0.95, 0.65, 0.30}, {0.88, 0.40, 0.40}, {0.75, 0.16, 0.38}};
         // Swatches 11 high at a step of 13 leave gaps of 2; the last one spans y 45 to 56. The
         // text lines below use the same step, which keeps each beside its swatch.
         for (int i = 0; i < 4; ++i) {
           cairo_set_source_rgb(cr, shades[i][0], shades[i][1], shades[i][2]);
           cairo_rectangle(cr, 10, 6 + i * 13, 12, 11);
           cairo_fill(cr);
         }
         // The swatches have changed the source colour, so the ink must be set again before the
         // lines.
         Ink(cr);
         for (int i = 0; i < 4; ++i) Line(cr, 30, 12 + i * 13, 56, 12 + i * 13);
       }},
      {"animate", [](cairo_t* cr) {
         Line(cr, 8, 24, 30, 24);
         Line(cr, 8, 40, 22, 40);
         Accent(cr);
         Polyline(cr, {{34, 16}, {56, 32}, {34, 48}}, true);
         cairo_fill(cr);
       }},
      {"label", [](cairo_t* cr) {
         Polyline(cr, {{8, 14}, {40, 14}, {56, 32}, {40, 50}, {8, 50}}, true);
         cairo_stroke(cr);
         cairo_arc(cr, 40, 32, 4, 0, 2 * kPi);
         cairo_fill(cr);
       }},
      {"rearrange", [](cairo_t* cr) {
         Line(cr, 32, 6, 32, 58);
         Line(cr, 6, 32, 58, 32);
         Polyline(cr, {{24, 14}, {32, 6}, {40, 14}}, false);
         cairo_stroke(cr);
         Polyline(cr, {{24, 50}, {32, 58}, {40, 50}}, false);
         cairo_stroke(cr);
       }},
      {"ibeam", [](cairo_t* cr) {
         Line(cr, 32, 10, 32, 54);
         Line(cr, 22, 8, 42, 8);
         Line(cr, 22, 56, 42, 56);
       }},
      {"split", [](cairo_t* cr) {
         cairo_rectangle(cr, 8, 8, 48, 18);
         cairo_stroke(cr);
         cairo_rectangle(cr, 8, 38, 48, 18);
         cairo_stroke(cr);
         Accent(cr);
         // The dash pattern is state of the context and holds for later strokes until it is reset.
         // Cairo copies the array, so the temporary need not outlive the call.
         cairo_set_dash(cr, (const double[]){4, 5}, 2, 0);
         Line(cr, 4, 32, 60, 32);
         cairo_set_dash(cr, nullptr, 0, 0);
       }},
      {"settings", Gear},
      {"script", [](cairo_t* cr) {
         Page(cr);
         Accent(cr);
         Polyline(cr, {{26, 28}, {20, 36}, {26, 44}}, false);
         cairo_stroke(cr);
         Polyline(cr, {{38, 28}, {44, 36}, {38, 44}}, false);
         cairo_stroke(cr);
       }},
      // The right-hand tabs.
      {"writing", [](cairo_t* cr) {
         Polyline(cr, {{14, 50}, {18, 38}, {46, 10}, {54, 18}, {26, 46}}, true);
         cairo_stroke(cr);
         Accent(cr);
         Line(cr, 12, 56, 52, 56);
       }},
      {"agent", [](cairo_t* cr) {
         // A recipe: three steps in a column, the middle one run in a loop.
         for (const double top : {6.0, 26.0, 46.0}) {
           cairo_rectangle(cr, 8, top, 34, 12);
           cairo_stroke(cr);
         }
         // The boxes are 12 high with tops at 6, 26 and 46, so the links bridge the gaps from 18
         // to 26 and from 38 to 46. They run at x 25, the middle of boxes that span 8 to 42.
         Line(cr, 25, 18, 25, 26);
         Line(cr, 25, 38, 25, 46);
         Accent(cr);
         // The loop line ends at x 46, inside the filled head that runs from its base at 48 to its
         // tip at 42. The head covers the round cap and the tip stays sharp.
         Polyline(cr, {{42, 28}, {54, 28}, {54, 40}, {46, 40}}, false);
         cairo_stroke(cr);
         Polyline(cr, {{42, 40}, {48, 35}, {48, 45}}, true);
         cairo_fill(cr);
       }},
      {"script-run", [](cairo_t* cr) {
         Page(cr);
         Accent(cr);
         Polyline(cr, {{26, 28}, {40, 37}, {26, 46}}, true);
         cairo_fill(cr);
       }},
      {"chat", [](cairo_t* cr) {
         // A speech bubble with its tail at the lower left.
         cairo_new_sub_path(cr);
         // Cairo joins the start of an arc to the current point with a straight line, so the
         // corner arcs bring the sides of the bubble with them. Angles grow clockwise on screen
         // because y points down.
         cairo_arc(cr, 18, 18, 8, kPi, 3 * kPi / 2);
         // Cairo raises an end angle that is below the start by full turns, so 0 counts as 2 pi
         // and this is a quarter circle.
         cairo_arc(cr, 46, 18, 8, 3 * kPi / 2, 0);
         cairo_arc(cr, 46, 38, 8, 0, kPi / 2);
         cairo_line_to(cr, 26, 46);
         cairo_line_to(cr, 14, 56);
         cairo_line_to(cr, 16, 46);
         cairo_arc(cr, 18, 38, 8, kPi / 2, kPi);
         cairo_close_path(cr);
         cairo_stroke(cr);
         Accent(cr);
         for (int i = 0; i < 3; ++i) {
           // Filling inside the loop clears the path; arcs gathered in one path would be joined by
           // lines.
           cairo_arc(cr, 22 + i * 10, 28, 3, 0, 2 * kPi);
           cairo_fill(cr);
         }
       }},
      {"thesaurus", [](cairo_t* cr) {
         // An open book with a magnifying glass over its right page.
         cairo_move_to(cr, 32, 16);
         cairo_curve_to(cr, 24, 10, 12, 10, 6, 14);
         cairo_line_to(cr, 6, 50);
         cairo_curve_to(cr, 12, 46, 24, 46, 32, 52);
         cairo_curve_to(cr, 40, 46, 52, 46, 58, 50);
         cairo_line_to(cr, 58, 14);
         cairo_curve_to(cr, 52, 10, 40, 10, 32, 16);
         cairo_close_path(cr);
         cairo_stroke(cr);
         Line(cr, 32, 16, 32, 52);
         Accent(cr);
         cairo_arc(cr, 44, 28, 7, 0, 2 * kPi);
         cairo_stroke(cr);
         // The handle starts on the rim of the lens: at 45 degrees, radius 7 from (44, 28) gives
         // about (48.95, 32.95).
         Line(cr, 49, 33, 55, 40);
       }},
      {"img_ai", Sparkles},
      // The right pane's Markdown toolbar.
      {"bold", [](cairo_t* cr) { Letters(cr, "B", 44, 16, 48); }},
      {"italic", [](cairo_t* cr) {
         // Chosen here directly because Letters sets an upright sans face.
         cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_BOLD);
         cairo_set_font_size(cr, 44);
         cairo_move_to(cr, 20, 48);
         cairo_show_text(cr, "I");
       }},
      {"strikethrough", [](cairo_t* cr) {
         Letters(cr, "S", 44, 17, 48);
         Accent(cr);
         Line(cr, 10, 33, 54, 33);
       }},
      {"h1_small", [](cairo_t* cr) { Letters(cr, "H1", 28, 10, 42); }},
      {"h2_small", [](cairo_t* cr) { Letters(cr, "H2", 28, 10, 42); }},
      {"h3_small", [](cairo_t* cr) { Letters(cr, "H3", 28, 10, 42); }},
      {"code", [](cairo_t* cr) {
         Polyline(cr, {{24, 18}, {10, 32}, {24, 46}}, false);
         cairo_stroke(cr);
         Polyline(cr, {{40, 18}, {54, 32}, {40, 46}}, false);
         cairo_stroke(cr);
       }},
      {"codeblock", [](cairo_t* cr) {
         cairo_rectangle(cr, 8, 10, 48, 44);
         cairo_stroke(cr);
         Accent(cr);
         Polyline(cr, {{24, 24}, {17, 32}, {24, 40}}, false);
         cairo_stroke(cr);
         Polyline(cr, {{40, 24}, {47, 32}, {40, 40}}, false);
         cairo_stroke(cr);
       }},
      {"table", [](cairo_t* cr) {
         cairo_rectangle(cr, 8, 12, 48, 40);
         cairo_stroke(cr);
         Line(cr, 8, 25, 56, 25);
         Line(cr, 8, 38, 56, 38);
         Line(cr, 24, 12, 24, 52);
         Line(cr, 40, 12, 40, 52);
       }},
      {"whitespaces", [](cairo_t* cr) {
         Letters(cr, "a", 30, 6, 40, false);
         Letters(cr, "b", 30, 38, 40, false);
         Accent(cr);
         cairo_arc(cr, 32, 32, 3, 0, 2 * kPi);
         cairo_fill(cr);
       }},
      {"linenumber", [](cairo_t* cr) {
         Letters(cr, "1", 16, 8, 22);
         Letters(cr, "2", 16, 8, 40);
         Letters(cr, "3", 16, 8, 58);
         // Lines and digits share a step of 18. The lines lie at y 16, 34 and 52, 6 above the
         // baselines 22, 40 and 58, so they meet the digits near mid-height.
         for (int i = 0; i < 3; ++i) Line(cr, 26, 16 + i * 18, 56, 16 + i * 18);
       }},
      {"zoomin", [](cairo_t* cr) { Letters(cr, "A+", 30, 8, 44); }},
      {"zoomout", [](cairo_t* cr) { Letters(cr, "A-", 30, 10, 44); }},
      {"synonym", [](cairo_t* cr) {
         // A word and the word that may take its place, with arrows both ways.
         Letters(cr, "a", 34, 2, 30);
         Letters(cr, "b", 34, 36, 60);
         Accent(cr);
         Line(cr, 20, 46, 44, 22);
         // The middle point of each head is an end of the diagonal, (44, 22) here and (20, 46)
         // below, so one line serves both directions.
         Polyline(cr, {{32, 22}, {44, 22}, {44, 34}}, false);
         cairo_stroke(cr);
         Polyline(cr, {{20, 34}, {20, 46}, {32, 46}}, false);
         cairo_stroke(cr);
       }},
      // The chat's message tools.
      {"tool_copy", [](cairo_t* cr) {
         cairo_rectangle(cr, 10, 16, 30, 38);
         cairo_stroke(cr);
         Accent(cr);
         cairo_rectangle(cr, 24, 8, 30, 38);
         cairo_stroke(cr);
       }},
      {"tool_repeat", [](cairo_t* cr) {
         // Leaves a gap of 0.6 radians at the right. The arc runs clockwise on screen and ends
         // near (51.1, 26.1), where the head has its corner (52, 26).
         cairo_arc(cr, 32, 32, 20, 0.3, 2 * kPi - 0.3);
         cairo_stroke(cr);
         Accent(cr);
         Polyline(cr, {{44, 16}, {52, 26}, {40, 28}}, true);
         cairo_fill(cr);
       }},
      {"tool_edit", [](cairo_t* cr) {
         Polyline(cr, {{14, 50}, {16, 40}, {44, 12}, {52, 20}, {24, 48}}, true);
         cairo_stroke(cr);
         Accent(cr);
         Line(cr, 10, 56, 54, 56);
       }},
      {"tool_delete", [](cairo_t* cr) {
         cairo_rectangle(cr, 16, 18, 32, 38);
         cairo_stroke(cr);
         Line(cr, 10, 14, 54, 14);
         Line(cr, 26, 8, 38, 8);
         Accent(cr);
         Line(cr, 26, 26, 26, 48);
         Line(cr, 38, 26, 38, 48);
       }},
  };
  return icons;
}

// A fern frond over a rounded square: the program icon.
void DrawProgramIcon(cairo_t* cr, int size) {
  // The drawing is laid out in 64 units and the scale applies to line widths as well: the border
  // of 2 becomes 1.5 pixels at size 48 and 8 at 256. The context comes without Ink, so colours,
  // widths and caps are set here.
  cairo_scale(cr, size / 64.0, size / 64.0);
  cairo_new_sub_path(cr);
  // Quarter circles of radius 10 around 12 and 52 put the edge at 2 and 62, which leaves room for
  // the outer half of the border.
  cairo_arc(cr, 52, 12, 10, -kPi / 2, 0);
  cairo_arc(cr, 52, 52, 10, 0, kPi / 2);
  cairo_arc(cr, 12, 52, 10, kPi / 2, kPi);
  cairo_arc(cr, 12, 12, 10, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.97, 0.93, 0.86);
  // Keeps the path so that the same outline can be stroked as the border; a plain fill would clear
  // it.
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.55, 0.40, 0.28);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.22, 0.48, 0.30);
  cairo_set_line_width(cr, 2.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 18, 56);
  cairo_curve_to(cr, 26, 40, 34, 24, 48, 8);
  cairo_stroke(cr);
  for (int i = 0; i < 7; ++i) {
    // Seven pairs of leaflets, placed on the straight line between the stem's ends, which runs
    // close to the curve. They shorten towards the tip: t = 0.15 gives (22.5, 48.8) and length
    // 12.3, t = 0.81 gives (42.3, 17.1) and length 4.9.
    const double t = 0.15 + i * 0.11;
    const double x = 18 + 30 * t;
    const double y = 56 - 48 * t;
    const double len = 14 * (1 - t * 0.8);
    cairo_move_to(cr, x, y);
    cairo_curve_to(cr, x - len * 0.4, y - len * 0.2, x - len * 0.9, y - len * 0.2, x - len, y - len * 0.5);
    // The left leaflet has moved the current point to its tip, so the right one must return to the
    // stem first.
    cairo_move_to(cr, x, y);
    cairo_curve_to(cr, x + len * 0.4, y + len * 0.1, x + len * 0.9, y, x + len, y - len * 0.3);
    cairo_stroke(cr);
  }
}

// Reports a failure and leaves the surface to the caller to destroy. A surface Cairo could not
// create is an error object rather than null, so that failure also comes out here.
bool Write(cairo_surface_t* surface, const std::filesystem::path& path) {
  if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Writes every icon of the set into the folder; false after a failure.
bool WriteSet(const std::vector<Icon>& set, const std::filesystem::path& folder) {
  std::error_code error;
  // The error is not examined: a folder that already exists is none, and one that could not be
  // made shows up as failed writes below.
  std::filesystem::create_directories(folder, error);
  bool ok = true;
  std::set<std::string> written;
  for (const Icon& icon : set) {
    // Two drawings under one name would leave only the later one's file.
    if (!written.insert(icon.name).second) {
      std::fprintf(stderr, "make_icons: two icons are named %s\n", icon.name);
      // A repeated name ends the set at once, with the icons before it already on disk. A failed
      // write only clears ok, and the loop goes on.
      return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cr = cairo_create(surface);
    // A fresh context and ink for each icon, so an accent, dash or font set by one drawing cannot
    // reach the next. The new ARGB32 surface starts out transparent.
    Ink(cr);
    icon.draw(cr);
    cairo_destroy(cr);
    // Write stands to the left of && so that it still runs after an earlier failure.
    ok = Write(surface, folder / (std::string(icon.name) + ".png")) && ok;
    cairo_surface_destroy(surface);
  }
  return ok;
}

}  // namespace

// Fontconfig keeps its caches until the process ends; this short-lived tool
// is checked for memory errors, not for those.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

// Returns 2 for wrong arguments, 1 when something could not be written and 0 otherwise. A failure
// in one set does not hold back the other or the program icon.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icons ICONS-FOLDER RESOURCES-FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  bool ok = WriteSet(ToolbarIcons(), folder);
  // Names are checked within a set, not across the two, so with the same folder given twice an
  // icon here would overwrite a toolbar icon of the same name.
  ok = WriteSet(PictureEditorIcons(), argv[2]) && ok;
  // Drawn anew at each size rather than scaled from one bitmap. The files go into the folder that
  // the first WriteSet call has created.
  for (int size : {48, 128, 256}) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    DrawProgramIcon(cr, size);
    cairo_destroy(cr);
    ok = Write(surface, folder / ("quillfern-" + std::to_string(size) + ".png")) && ok;
    cairo_surface_destroy(surface);
  }
  return ok ? 0 : 1;
}
