// Photographs made on the spot for tests and benchmarks: a gradient with
// noise in it, so that it compresses as a camera's picture does (a few bytes
// a pixel), written to JPEG a row at a time so that a picture of tens of
// megapixels never has its pixels held whole.
#pragma once

#include <cstdio>  // jpeglib.h needs FILE
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace testsupport {

struct PhotographShape {
  int width = 4000;
  int height = 3000;
  uint32_t seed = 1;          // tells photographs apart: no two seeds give the same bytes
  int quality = 85;
  bool progressive = false;
  int noise = 24;             // the noise's span in each channel
};

// A JPEG of the shape: a 4000 x 3000 one is about 2 MB.
inline std::vector<uint8_t> Photograph(const PhotographShape& shape) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(shape.width);
  info.image_height = static_cast<JDIMENSION>(shape.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, shape.quality, TRUE);
  if (shape.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(shape.width) * 3);
  uint32_t state = shape.seed * 2654435761u + 1;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  while (info.next_scanline < info.image_height) {
    const uint32_t y = info.next_scanline;
    for (int x = 0; x < shape.width; ++x) {
      const uint32_t noise = next();
      const int base[3] = {int(40 + 160 * x / shape.width), int(40 + 160 * y / shape.height),
                           int(60 + (shape.seed * 37 + x / 7 + y / 5) % 120)};
      for (int c = 0; c < 3; ++c) {
        const int value = base[c] + int((noise >> (8 * c)) % uint32_t(shape.noise)) - shape.noise / 2;
        row[static_cast<size_t>(x) * 3 + c] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
      }
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

}  // namespace testsupport
