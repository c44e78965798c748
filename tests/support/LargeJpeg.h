// A large baseline JPEG made a row at a time, so a test can hold a camera
// photo of tens of megapixels without first holding its pixels.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include <jpeglib.h>

namespace testsupport {

// A width x height greyscale-looking RGB JPEG whose rows run from dark to
// light, at low quality (small and quick to write).
inline std::vector<uint8_t> LargeJpeg(int width, int height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 10, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  while (info.next_scanline < info.image_height) {
    const uint8_t shade = static_cast<uint8_t>(40 + 160 * info.next_scanline / info.image_height);
    for (size_t i = 0; i < row.size(); i += 3) row[i] = row[i + 1] = row[i + 2] = shade;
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
