// JPEGs written and read by libjpeg alone a row at a time, so a test can
// hold a camera photo of tens of megapixels without first holding its
// pixels, and compare the codecs with libjpeg's own decode.
#pragma once

#include <algorithm>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace testsupport {

// A width x height RGB JPEG at `quality` whose row y `fillRow` writes (3
// bytes a pixel), one row held at a time.
inline std::vector<uint8_t> JpegByRows(int width, int height, int quality, bool progressive,
                                       const std::function<void(int y, uint8_t* row)>& fillRow) {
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
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  while (info.next_scanline < info.image_height) {
    fillRow(static_cast<int>(info.next_scanline), row.data());
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

// libjpeg's own decode of `jpeg` at its default settings, as RGB rows, each
// handed to `onRow` in turn (3 bytes a pixel) in one reused buffer. Returns
// the picture's width and height.
inline std::pair<int, int> LibjpegRows(const std::vector<uint8_t>& jpeg,
                                       const std::function<void(const uint8_t* row, size_t bytes)>& onRow) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const std::pair<int, int> size(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  std::vector<uint8_t> row(static_cast<size_t>(info.output_width) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW pointer = row.data();
    jpeg_read_scanlines(&info, &pointer, 1);
    onRow(row.data(), row.size());
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return size;
}

// A width x height greyscale-looking RGB JPEG whose rows run from dark to
// light, at low quality (small and quick to write).
inline std::vector<uint8_t> LargeJpeg(int width, int height) {
  return JpegByRows(width, height, 10, false, [&](int y, uint8_t* row) {
    const uint8_t shade = static_cast<uint8_t>(40 + 160 * static_cast<int64_t>(y) / height);
    std::fill(row, row + static_cast<size_t>(width) * 3, shade);
  });
}

}  // namespace testsupport
