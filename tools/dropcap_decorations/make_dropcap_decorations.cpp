// Draws the four decorated backgrounds of picture drop caps, 512 x 512
// pixels each, as dropcap1.png .. dropcap4.png in the folder given. Dark
// strokes on a light ground: the plates take the ink colour where the
// decoration is dark and the paper colour where it is light.
//
// Usage: make_dropcap_decorations FOLDER
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kSize = 512;
constexpr double kPi = 3.14159265358979323846;

void Ground(cairo_t* cr) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
}

// A lattice of small diamonds.
void Lattice(cairo_t* cr) {
  Ground(cr);
  cairo_set_line_width(cr, 3);
  for (int y = 0; y <= kSize; y += 32)
    for (int x = (y / 32 % 2) * 16; x <= kSize; x += 32) {
      cairo_move_to(cr, x, y - 9);
      cairo_line_to(cr, x + 9, y);
      cairo_line_to(cr, x, y + 9);
      cairo_line_to(cr, x - 9, y);
      cairo_close_path(cr);
    }
  cairo_stroke(cr);
}

// Curling vines from the corners.
void Vines(cairo_t* cr) {
  Ground(cr);
  cairo_set_line_width(cr, 5);
  for (int corner = 0; corner < 4; ++corner) {
    cairo_save(cr);
    cairo_translate(cr, kSize / 2.0, kSize / 2.0);
    cairo_rotate(cr, corner * kPi / 2);
    cairo_translate(cr, -kSize / 2.0, -kSize / 2.0);
    for (int i = 0; i < 6; ++i) {
      const double r = 30 + i * 34;
      cairo_new_sub_path(cr);
      cairo_arc(cr, 0, 0, r, 0.1, kPi / 2 - 0.1);
      for (int leaf = 1; leaf < 4; ++leaf) {
        const double a = leaf * kPi / 8;
        cairo_new_sub_path(cr);
        cairo_arc(cr, r * std::cos(a), r * std::sin(a), 6, 0, 2 * kPi);
      }
    }
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

// Rays from the centre with a ring of dots.
void Sunburst(cairo_t* cr) {
  Ground(cr);
  cairo_set_line_width(cr, 4);
  const double c = kSize / 2.0;
  for (int i = 0; i < 48; ++i) {
    const double a = i * 2 * kPi / 48;
    cairo_move_to(cr, c + 60 * std::cos(a), c + 60 * std::sin(a));
    cairo_line_to(cr, c + 400 * std::cos(a), c + 400 * std::sin(a));
  }
  cairo_stroke(cr);
  for (int i = 0; i < 24; ++i) {
    const double a = i * 2 * kPi / 24;
    cairo_arc(cr, c + 230 * std::cos(a), c + 230 * std::sin(a), 9, 0, 2 * kPi);
    cairo_fill(cr);
  }
}

// Interlaced bands, a knotwork border and a dotted field.
void Knotwork(cairo_t* cr) {
  Ground(cr);
  cairo_set_line_width(cr, 6);
  for (int i = 0; i < 3; ++i) {
    const double inset = 24 + i * 18;
    cairo_rectangle(cr, inset, inset, kSize - 2 * inset, kSize - 2 * inset);
  }
  cairo_stroke(cr);
  for (int y = 110; y < kSize - 100; y += 28)
    for (int x = 110; x < kSize - 100; x += 28) {
      cairo_arc(cr, x, y, 3, 0, 2 * kPi);
      cairo_fill(cr);
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_dropcap_decorations FOLDER\n");
    return 2;
  }
  void (*const draw[])(cairo_t*) = {Lattice, Vines, Sunburst, Knotwork};
  for (int n = 0; n < 4; ++n) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    draw[n](cr);
    cairo_destroy(cr);
    const std::string path = std::string(argv[1]) + "/dropcap" + std::to_string(n + 1) + ".png";
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
      return 1;
    }
  }
  return 0;
}
