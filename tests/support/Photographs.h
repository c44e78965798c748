// Photograph-like pictures made at run time, for the codec tests and the
// picture benchmarks: light and colour that change smoothly across the
// picture under the grain of a camera's sensor, and JPEG files of them,
// baseline and progressive. Never stored: a 12-megapixel one takes a
// fraction of a second to make.
#pragma once

#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ImageCodec.h"
#include "tests/support/LargeJpeg.h"

namespace testsupport {

// An opaque width x height picture; `seed` varies the grain and the light.
inline platform::RasterImage Photograph(int width, int height, uint32_t seed = 1) {
  // Each channel is the sum of a wave down the picture, one across it and
  // one along its diagonals, so no two rows or columns are alike.
  const auto wave = [seed](int length, int channel, double cycles, double amplitude) {
    std::vector<float> values(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
      const double phase = 6.283185307 * cycles * i / length + channel * 1.7 + seed * 0.37;
      values[static_cast<size_t>(i)] =
          static_cast<float>(amplitude * (std::sin(phase) + 0.3 * std::sin(7.1 * phase + channel)));
    }
    return values;
  };
  std::vector<float> down[3], across[3], diagonal[3];
  for (int c = 0; c < 3; ++c) {
    down[c] = wave(height, c, 1.3, 45);
    across[c] = wave(width, c, 2.1, 35);
    diagonal[c] = wave(width + height, c, 5.0, 20);
  }
  platform::RasterImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  uint32_t state = seed * 2654435761u + 1;
  uint8_t* pixel = image.pixels.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, pixel += 4) {
      for (int c = 0; c < 3; ++c) {
        state = state * 1664525u + 1013904223u;
        const int grain = static_cast<int>(state >> 28) - 8;
        const float value = 128 + down[c][y] + across[c][x] + diagonal[c][x + y] + grain;
        pixel[c] = static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
      }
      pixel[3] = 255;
    }
  }
  return image;
}

// The same JPEG with its scans in libjpeg's default progression. The
// coefficients are copied, not decoded and coded again, so both files
// decode to the same pixels.
inline std::vector<uint8_t> ProgressiveJpeg(const std::vector<uint8_t>& baseline) {
  jpeg_decompress_struct in{};
  jpeg_compress_struct out{};
  jpeg_error_mgr inErrors{}, outErrors{};
  in.err = jpeg_std_error(&inErrors);
  out.err = jpeg_std_error(&outErrors);
  jpeg_create_decompress(&in);
  jpeg_create_compress(&out);
  jpeg_mem_src(&in, baseline.data(), static_cast<unsigned long>(baseline.size()));
  jpeg_read_header(&in, TRUE);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
  jpeg_copy_critical_parameters(&in, &out);
  jpeg_simple_progression(&out);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&out, &buffer, &size);
  jpeg_write_coefficients(&out, coefficients);
  jpeg_finish_compress(&out);
  jpeg_finish_decompress(&in);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&out);
  jpeg_destroy_decompress(&in);
  std::free(buffer);
  return bytes;
}

struct PhotographShape {
  int width = 4000;
  int height = 3000;
  uint32_t seed = 1;          // tells photographs apart: no two seeds give the same bytes
  int quality = 85;
  bool progressive = false;
  int noise = 24;             // the noise's span in each channel
};

// A JPEG of the shape, written a row at a time so that a picture of tens of
// megapixels never has its pixels held whole: a 4000 x 3000 one is about 2 MB.
inline std::vector<uint8_t> PhotographJpeg(const PhotographShape& shape) {
  uint32_t state = shape.seed * 2654435761u + 1;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  return JpegByRows(shape.width, shape.height, shape.quality, shape.progressive, [&](int y, uint8_t* row) {
    for (int x = 0; x < shape.width; ++x) {
      const uint32_t noise = next();
      const int base[3] = {int(40 + 160 * x / shape.width), int(40 + 160 * y / shape.height),
                           int(60 + (shape.seed * 37 + x / 7 + y / 5) % 120)};
      for (int c = 0; c < 3; ++c) {
        const int value = base[c] + int((noise >> (8 * c)) % uint32_t(shape.noise)) - shape.noise / 2;
        row[static_cast<size_t>(x) * 3 + c] = static_cast<uint8_t>(std::clamp(value, 0, 255));
      }
    }
  });
}

}  // namespace testsupport
