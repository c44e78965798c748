// Lays a plain-text sample book out as the block view does and paints it,
// without a window, into four PNG files: the editing view and reading mode,
// each in a light theme (Cream) and a dark one (Dark Steel).
//
//   quillfern_blockview_png <book.txt> <output folder> [width] [height]
//
// The shipped fonts come from QUILLFERN_FONTS when it is set, else from the
// source tree's resources/fonts.
//
// The files are "editing-light.png", "editing-dark.png", "reading-light.png"
// and "reading-dark.png". The editing view shows the second block selected
// with a version badge and the chapter panel; reading mode shows page
// numbers at a few block starts, as page division would mark them.
#include <cairo.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "blockview/BlockRenderer.h"
#include "blockview/LineDump.h"
#include "text/ExportText.h"
#include "typeset/ShippedFonts.h"

namespace {

// The window colours of the Cream and Dark Steel themes, by palette role.
constexpr blockview::PaletteColours kCream = {
    0xF3F8FA, 0xFFFFFF, 0xFFF3EC, 0xFFFFFF, 0xC6D2D8, 0xC77D56, 0xC6CCF2, 0xC8E8C8, 0x8CD6FF,
    0xF5CDAA, 0x222222, 0x838F96, 0xDCE9F0, 0xC9D2D6, 0xE0E8EC, 0xA9B5BC, 0xC9D2D6, 0xF3F8FA,
    0xFFFFFF, 0xDCD6D6, 0x232323, 0x4B4B4B, 0xFFFFFF, 0x222222, 0x9FB1BD};
constexpr blockview::PaletteColours kDarkSteel = {
    0x23201F, 0x312C2A, 0x563F34, 0x312C2A, 0x524A47, 0xE5946A, 0x404074, 0x346434, 0x0E4F7A,
    0x734A1D, 0xE8E4E2, 0xA0958F, 0x2E2E2E, 0x4D4D4D, 0x403A37, 0x7C716B, 0x443F3D, 0x23201F,
    0x332E2C, 0x564E4A, 0xEEEAE8, 0xBDB5B0, 0x312C2A, 0xD6D8D5, 0x999999};

bool ParseSize(const char* text, int& value) {
  const char* end = text + std::char_traits<char>::length(text);
  return std::from_chars(text, end, value).ec == std::errc() && value >= 100 && value <= 8000;
}

bool Paint(const BookData& source, bool reading, bool dark, int width, int height, const std::filesystem::path& file) {
  BookData book = source;
  blockview::CBlockRenderer renderer;
  renderer.viewRect = {0, 0, width, height};
  renderer.readingMode = reading;
  renderer.SetBook(&book);
  renderer.SetTheme(dark ? 2 : 1, dark ? kDarkSteel : kCream);
  renderer.Reflow();
  if (reading) {
    int32_t page = 1;
    for (size_t i = 0; i < renderer.layouts.size(); i += 3)
      if (!renderer.layouts[i].card.IsEmpty()) renderer.pageMarks.push_back({renderer.layouts[i].blockId, -1, page++, false});
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  renderer.Draw(cr);
  cairo_destroy(cr);
  const bool written = cairo_surface_write_to_png(surface, file.string().c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!written) std::cerr << "cannot write " << file.string() << "\n";
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: quillfern_blockview_png <book.txt> <output folder> [width] [height]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  int width = 1280, height = 900;
  if ((argc > 3 && !ParseSize(argv[3], width)) || (argc > 4 && !ParseSize(argv[4], height))) {
    std::cerr << "bad size\n";
    return 2;
  }
  const char* fonts = std::getenv("QUILLFERN_FONTS");
  typeset::SetShippedFontsFolder(fonts && *fonts ? std::string(fonts) : std::string(QUILLFERN_SOURCE_DIR) + "/resources/fonts");
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  BookData book = blockview::BookFromPlainText(text::WidenUtf8(bytes));
  // The second block selected, with a second version shown: the badge, the
  // version navigator and the word diff of the selected block.
  if (book.blocks.size() > 2) {
    BookBlock& block = book.blocks[2];
    book.selectedBlockId = block.id;
    if (!block.versions.empty()) {
      BlockVersion older = block.versions[0];
      std::u16string text = older.text.str();
      if (const size_t space = text.find(u' '); space != std::u16string::npos) text.insert(space, u" quite");
      older.SetText(text);
      older.id = 900000;
      block.versions.insert(block.versions.begin(), older);
      block.liveIndex = 1;
      block.editIndex = 0;
    }
  }
  const std::filesystem::path folder = argv[2];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  bool ok = true;
  for (const bool reading : {false, true})
    for (const bool dark : {false, true})
      ok = Paint(book, reading, dark, width, height,
                 folder / (std::string(reading ? "reading" : "editing") + (dark ? "-dark.png" : "-light.png"))) &&
           ok;
  return ok ? 0 : 1;
}
