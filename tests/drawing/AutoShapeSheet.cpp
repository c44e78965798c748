// Renders every shipped auto shape with its handles into one PNG sheet in
// the build's artifacts folder ("autoshapes.png"), each under its display
// name, for people to look at.
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "drawing/AutoShapePreview.h"
#include "drawing/AutoShapeRuntime.h"
#include "drawing/Render.h"
#include "platform/TextConvert.h"

// Returns 2 for a wrong argument count, 1 when a shape could not be made, the PNG did not encode
// or the stream went bad, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: autoshape_sheet <shape folder> <artifacts folder>\n");
    return 2;
  }
  autoshapes::InstallAutoShapes(argv[1]);
  // The scan takes no folder of its own, so the shapes folder has to be installed first.
  const auto items = autoshapes::ScanShapeLibrary();
  constexpr int kCell = 220, kLabel = 24, kColumns = 3;
  // Rounds up so that a partly filled last row still gets its space: 7 shapes in 3 columns give (7
  // + 2) / 3 = 3 rows.
  const int rows = int((items.size() + kColumns - 1) / kColumns);
  // With no shapes found, rows is 0; the sheet is still made one row high.
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCell * kColumns, (kCell + kLabel) * std::max(rows, 1));
  cairo_t* cr = cairo_create(sheet);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  int failures = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    // Cells fill from left to right, then down. Item 4 lands in column 1 of row 1, at x = 220 and
    // y = 244.
    const double x = double(i % kColumns) * kCell, y = double(i / kColumns) * (kCell + kLabel);
    pathlib::AutoShape shape;
    std::u16string error;
    const std::string name = platform::Utf16ToUtf8(items[i].displayName);
    // A shape that fails is reported and counted, and its cell stays white. The other shapes keep
    // their places because the position comes from i.
    if (!autoshapes::CreateAutoShape(items[i].fileName, 160, 100, {}, {}, shape, error)) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), platform::Utf16ToUtf8(error).c_str());
      ++failures;
      continue;
    }
    const platform::RasterImage picture = pathlib::RenderAutoShapePreview(shape, kCell, kCell, true, 12);
    cairo_surface_t* cell = pathlib::SurfaceFromImage(picture);
    cairo_set_source_surface(cr, cell, x, y);
    cairo_paint(cr);
    // The context holds its own reference to the source surface, so this one can be given up right
    // after painting.
    cairo_surface_destroy(cell);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 14);
    cairo_move_to(cr, x + 10, y + kCell + 16);
    cairo_show_text(cr, name.c_str());
  }
  cairo_destroy(cr);
  const platform::RasterImage image = pathlib::ImageFromSurface(sheet);
  cairo_surface_destroy(sheet);
  std::filesystem::create_directories(argv[2]);
  const platform::EncodeResult png = platform::EncodePng(image);
  std::ofstream out(std::filesystem::path(argv[2]) / "autoshapes.png", std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.bytes.data()), std::streamsize(png.bytes.size()));
  return failures == 0 && png.ok() && out ? 0 : 1;
}
