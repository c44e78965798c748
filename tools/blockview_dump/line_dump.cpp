// Lays a plain-text sample book out as the block view does, without a
// window, and prints one line per laid-out row: block id, y, x and text.
//
//   quillfern_line_dump <book.txt> [view width in pixels] [body font family]
#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "blockview/LineDump.h"
#include "text/ExportText.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: quillfern_line_dump <book.txt> [width] [body font]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  int width = 1280;
  if (argc > 2) {
    const char* end = argv[2] + std::char_traits<char>::length(argv[2]);
    if (std::from_chars(argv[2], end, width).ec != std::errc() || width < 1) {
      std::cerr << "bad width " << argv[2] << "\n";
      return 2;
    }
  }
  BookData book = blockview::BookFromPlainText(text::WidenUtf8(bytes));
  if (argc > 3) book.printStyle.bodyFont = text::WidenUtf8(argv[3]);
  blockview::CBlockRenderer renderer;
  renderer.viewRect = {0, 0, width, 800};
  renderer.SetBook(&book);
  blockview::LayOutAllBlocks(renderer);
  std::cout << blockview::FormatLineDump(renderer.layouts);
  return 0;
}
