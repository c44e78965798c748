// The pictures with ICC profiles in tests/data/colour, the colours a
// colour-managed reader shows them in, and readers of the profiles that
// JPEG and PNG files embed that share no code with the program (libjpeg's
// and libpng's own).
#pragma once

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

using ColourBytes = std::vector<std::uint8_t>;

// A file of tests/data/colour (see make_colour_pictures.py there).
inline ColourBytes ColourFile(const std::string& name) {
  std::ifstream in(std::filesystem::path(QUILLFERN_TEST_DATA_DIR) / "colour" / name, std::ios::binary);
  if (!in) throw std::runtime_error("no test file " + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An 8-bit sample under a gamma 2.2 curve, as sRGB shows the same light.
inline int Gamma22InSrgb(int sample) {
  const double linear = std::pow(sample / 255.0, 2.2);
  const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return int(std::lround(encoded * 255));
}

struct ColourRgb {
  int r, g, b;
};

// What swapped-rgb.icc's (r, g, b) looks like in sRGB: red and green
// change places, each curve goes from gamma 2.2 to sRGB's.
inline ColourRgb SwappedInSrgb(int r, int g, int b) { return {Gamma22InSrgb(g), Gamma22InSrgb(r), Gamma22InSrgb(b)}; }

// The pictures' colour, (200, 40, 60) in swapped-rgb.icc.
inline constexpr ColourRgb kSwappedSample{200, 40, 60};
// Grey 128 under grey-linear.icc, in sRGB.
inline int LinearGreyInSrgb(int sample) {
  const double linear = sample / 255.0;
  return int(std::lround((1.055 * std::pow(linear, 1 / 2.4) - 0.055) * 255));
}

// `png` with an iCCP chunk of `profile` after its header chunk.
inline std::string WithIccpChunk(const std::string& png, const ColourBytes& profile) {
  uLongf packed = compressBound(uLong(profile.size()));
  std::string data = std::string("ICC profile") + '\0' + '\0';
  const size_t start = data.size();
  data.resize(start + packed);
  compress(reinterpret_cast<Bytef*>(&data[start]), &packed, profile.data(), uLong(profile.size()));
  data.resize(start + packed);
  std::string chunk(4, '\0');
  for (int i = 0; i < 4; ++i) chunk[i] = char(data.size() >> (24 - 8 * i));
  const std::string body = "iCCP" + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
  chunk += body;
  for (int i = 0; i < 4; ++i) chunk += char(crc >> (24 - 8 * i));
  constexpr size_t kAfterHeader = 8 + 25;  // the signature and IHDR
  return png.substr(0, kAfterHeader) + chunk + png.substr(kAfterHeader);
}

// The profile libjpeg puts together from a JPEG's APP2 segments, and the
// number of components; empty for none.
inline ColourBytes JpegProfileByLibjpeg(const ColourBytes& jpeg, int* components = nullptr) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  JOCTET* data = nullptr;
  unsigned int length = 0;
  ColourBytes profile;
  if (jpeg_read_icc_profile(&info, &data, &length)) profile.assign(data, data + length);
  std::free(data);
  if (components) *components = info.num_components;
  jpeg_destroy_decompress(&info);
  return profile;
}

// The profile of a PNG's iCCP chunk as libpng reads it, and its colour
// type; empty for none.
inline ColourBytes PngProfileByLibpng(const ColourBytes& png, int* colourType = nullptr) {
  struct Source {
    const ColourBytes* bytes;
    std::size_t at = 0;
  } source{&png};
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(reader);
  ColourBytes profile;
  if (setjmp(png_jmpbuf(reader)) == 0) {
    png_set_read_fn(reader, &source, [](png_structp p, png_bytep out, png_size_t length) {
      auto* from = static_cast<Source*>(png_get_io_ptr(p));
      if (from->bytes->size() - from->at < length) png_error(p, "short");
      std::copy_n(from->bytes->data() + from->at, length, out);
      from->at += length;
    });
    png_read_info(reader, info);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep data = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(reader, info, &name, &compression, &data, &length)) profile.assign(data, data + length);
    if (colourType) *colourType = png_get_color_type(reader, info);
  }
  png_destroy_read_struct(&reader, &info, nullptr);
  return profile;
}

}  // namespace testsupport
