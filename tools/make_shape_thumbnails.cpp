// Builds the shipped shape library: copies every ".shape" program of the
// source folder into the output folder and renders its thumbnail beside it
// ("name.png", 64 x 64). Fails when a program does not load or draw, so a
// broken shape never ships.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "drawing/AutoShapePreview.h"
#include "drawing/AutoShapeRuntime.h"
#include "platform/TextConvert.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_shape_thumbnails <shape folder> <output folder>\n");
    return 2;
  }
  const std::filesystem::path source = argv[1], output = argv[2];
  std::filesystem::create_directories(output);
  autoshapes::ShapesFolder() = source;
  int failures = 0;
  for (const autoshapes::ShapeLibraryItem& item : autoshapes::ScanShapeLibrary()) {
    const std::string name = platform::Utf16ToUtf8(item.fileName);
    pathlib::AutoShape shape;
    std::u16string error;
    if (!autoshapes::CreateAutoShape(item.fileName, 160, 100, {}, {}, shape, error)) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), platform::Utf16ToUtf8(error).c_str());
      ++failures;
      continue;
    }
    std::filesystem::copy_file(source / name, output / name, std::filesystem::copy_options::overwrite_existing);
    const platform::EncodeResult png = platform::EncodePng(pathlib::RenderAutoShapePreview(shape, 64, 64, false, 3));
    std::filesystem::path picture = output / name;
    picture.replace_extension(".png");
    std::ofstream out(picture, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.bytes.data()), std::streamsize(png.bytes.size()));
    if (!png.ok() || !out) {
      std::fprintf(stderr, "%s: cannot write the thumbnail\n", name.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
