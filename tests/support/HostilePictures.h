// Picture files that are small on disk but cost much to refuse if they are
// decoded or read whole: GIFs whose first frame has data for a few pixels
// or codes that mean nothing, and PNGs of one pixel with one huge chunk that
// is no pixel data (written sparse), and PNGs of a hundred megapixels in a
// few hundred kilobytes; pictures with more notes than a picture carries;
// SVG documents that take long to draw, or that a parser refuses. Shared by
// the picture loader's tests, the import tests and the benchmark that times
// a folder of them.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ImageCodec.h"

namespace testsupport {

// A GIF89a of a screen and a first frame at its corner, with a table of two
// colours and the frame's LZW data (code size 2) as given, in sub-blocks of
// 255 bytes.
inline std::vector<uint8_t> GifWithFrameData(uint16_t screenWidth, uint16_t screenHeight, uint16_t width,
                                             uint16_t height, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  const auto put16 = [&gif](uint16_t value) {
    gif.push_back(static_cast<uint8_t>(value));
    gif.push_back(static_cast<uint8_t>(value >> 8));
  };
  put16(screenWidth);
  put16(screenHeight);
  gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two colours: black, white
  gif.push_back(0x2C);
  put16(0);
  put16(0);
  put16(width);
  put16(height);
  gif.push_back(0);
  gif.push_back(2);
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t size = std::min<size_t>(255, data.size() - at);
    gif.push_back(static_cast<uint8_t>(size));
    gif.insert(gif.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + size));
  }
  gif.push_back(0);
  gif.push_back(0x3B);
  return gif;
}

// The same with a screen the size of the frame.
inline std::vector<uint8_t> GifWithFrameData(uint16_t width, uint16_t height, const std::vector<uint8_t>& data) {
  return GifWithFrameData(width, height, width, height, data);
}

// The LZW data (code size 2) of `pixels` pixels of colour 0, packed as
// tightly as LZW allows: no clear code, each code one pixel longer than the
// one before until the table is full at code 4095, then that code again.
// With `failAfter` below `pixels`, the data stop making sense after that
// many pixels: a clear code, then a code that names no entry.
inline std::vector<uint8_t> DensestLzw(uint64_t pixels, uint64_t failAfter = UINT64_MAX) {
  std::vector<uint8_t> out;
  uint64_t bits = 0;
  int pending = 0;
  const auto put = [&](uint32_t code, int width) {
    bits |= uint64_t{code} << pending;
    for (pending += width; pending >= 8; pending -= 8, bits >>= 8) out.push_back(static_cast<uint8_t>(bits));
  };
  // The n-th code is as wide as the n + 5 codes that may be in use then
  // (four colours, clear, end, and the entries so far) need.
  const auto width = [](uint64_t nth) {
    int bits = 3;
    while (bits < 12 && nth + 5 > (uint64_t{1} << bits)) ++bits;
    return bits;
  };
  constexpr uint64_t kLongestRun = 4091;  // code 4095, four past the first entry's run of 2
  uint64_t nth = 0;
  for (uint64_t left = std::min(pixels, failAfter); left > 0;) {
    const uint64_t run = std::min({++nth, kLongestRun, left});
    put(run == 1 ? 0 : static_cast<uint32_t>(4 + run), width(nth));
    left -= run;
  }
  if (failAfter < pixels) {
    put(4, width(nth + 1));  // clear: the table is empty again, the codes three bits wide
    put(7, 3);               // no entry has that code yet
  }
  put(5, width(nth + 1));  // the end code
  if (pending > 0) out.push_back(static_cast<uint8_t>(bits));
  return out;
}

// A valid width x height GIF of one colour, as densely coded as LZW allows:
// a few bytes for a megapixel.
inline std::vector<uint8_t> GifOfOneColour(uint16_t width, uint16_t height) {
  return GifWithFrameData(width, height, DensestLzw(uint64_t{width} * height));
}

// A width x height GIF whose data stop making sense after `fraction` of its
// pixels: refused only once that much of it is decoded.
inline std::vector<uint8_t> GifFailingPartway(uint16_t width, uint16_t height, double fraction) {
  const uint64_t pixels = uint64_t{width} * height;
  return GifWithFrameData(width, height, DensestLzw(pixels, static_cast<uint64_t>(pixels * fraction)));
}

// 34 bytes declaring a width x height picture whose frame holds a clear
// code and the end code: no pixel at all.
inline std::vector<uint8_t> GifWithoutPixels(uint16_t width, uint16_t height) {
  return GifWithFrameData(width, height, {0x2C});  // 3-bit codes 4 and 5
}

// A width x height GIF with `dataBytes` of frame data, enough for its pixels
// by their count, whose first code names no table entry: it is refused only
// once its screen is allocated and the decode has begun.
inline std::vector<uint8_t> GifOfCodesThatMeanNothing(uint16_t width, uint16_t height, size_t dataBytes) {
  return GifWithFrameData(width, height, std::vector<uint8_t>(dataBytes, 0xFF));
}

// An SVG document whose references nest: `depth` levels of groups that each
// use the level below `fanout` times, fanout^depth shapes in all, which
// librsvg draws until it reaches its own limit of references, seconds later.
inline std::string SvgOfNestedReferences(int depth, int fanout) {
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"400\" "
      "height=\"400\"><defs><rect id=\"l0\" width=\"4\" height=\"4\"/>";
  for (int level = 1; level <= depth; ++level) {
    svg += "<g id=\"l" + std::to_string(level) + "\">";
    for (int i = 0; i < fanout; ++i)
      svg += "<use xlink:href=\"#l" + std::to_string(level - 1) + "\" x=\"" + std::to_string(i) + "\"/>";
    svg += "</g>";
  }
  return svg + "</defs><use xlink:href=\"#l" + std::to_string(depth) + "\"/></svg>";
}

// A valid size x size SVG document of one path of `segments` lines from one
// point of the picture to another, chosen at random: every line crosses
// many others, and filling it costs librsvg and Cairo time that grows with
// the square of the segments, whatever the size it is drawn at.
inline std::string SvgOfCrossingPath(int segments, int size) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(size) + "\" height=\"" +
                    std::to_string(size) + "\"><path d=\"M0 0";
  uint32_t state = 12345;
  for (int i = 0; i < segments; ++i) {
    const auto next = [&state, size] {
      state = state * 1103515245u + 12345u;
      return (state >> 8) % static_cast<uint32_t>(size);
    };
    const uint32_t x = next(), y = next();
    svg += " L" + std::to_string(x) + " " + std::to_string(y);
  }
  return svg + "\"/></svg>";
}

// A sound 1 x 1 PNG with a chunk of `type` and `length` bytes (zeros, with
// a CRC of zeros) after its IHDR chunk, written sparse.
inline void WritePngWithChunk(const std::filesystem::path& path, const char* type, uint32_t length) {
  const std::vector<uint8_t> png = platform::EncodePng({1, 1, {10, 20, 30, 255}}).bytes;
  constexpr size_t kAfterHeader = 8 + 25;  // signature, IHDR
  const char head[8] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                        static_cast<char>(length >> 8), static_cast<char>(length),
                        type[0], type[1], type[2], type[3]};
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), kAfterHeader);
  out.write(head, sizeof head);
  out.seekp(static_cast<std::streamoff>(kAfterHeader + sizeof head + length + 4));
  out.write(reinterpret_cast<const char*>(png.data() + kAfterHeader),
            static_cast<std::streamsize>(png.size() - kAfterHeader));
}

namespace detail {

inline void PutPng32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

inline void PutPngChunk(std::string& out, const char* type, const std::string& data) {
  PutPng32(out, static_cast<uint32_t>(data.size()));
  const std::string typed = type + data;
  out += typed;
  PutPng32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

}  // namespace detail

// `png` (a sound PNG) with a chunk of `type` holding `data` after its IHDR
// chunk, its CRC right, as an editor writes notes into a picture.
inline std::vector<uint8_t> PngWithChunk(const std::vector<uint8_t>& png, const char* type, const std::string& data) {
  constexpr size_t kAfterHeader = 8 + 25;  // signature, IHDR
  std::string chunk;
  detail::PutPngChunk(chunk, type, data);
  std::vector<uint8_t> out(png.begin(), png.begin() + kAfterHeader);
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), png.begin() + kAfterHeader, png.end());
  return out;
}

// `gif` with a comment extension of `bytes` before its first frame (after
// the screen and its global colour table, if any), in sub-blocks of 255
// bytes.
inline std::vector<uint8_t> GifWithComment(std::vector<uint8_t> gif, size_t bytes) {
  std::vector<uint8_t> comment = {0x21, 0xFE};
  for (size_t at = 0; at < bytes; at += 255) {
    const size_t size = std::min<size_t>(255, bytes - at);
    comment.push_back(static_cast<uint8_t>(size));
    comment.insert(comment.end(), size, 'c');
  }
  comment.push_back(0);
  const uint8_t packed = gif[10];  // the screen's flags: a global table, and its size
  const size_t colours = (packed & 0x80) != 0 ? size_t{2} << (packed & 7) : 0;
  gif.insert(gif.begin() + static_cast<std::ptrdiff_t>(13 + 3 * colours), comment.begin(), comment.end());
  return gif;
}

// `jpeg` with application segments (APP1, as EXIF and XMP are written) of
// `bytes` in all after its start marker.
inline std::vector<uint8_t> JpegWithApplicationData(const std::vector<uint8_t>& jpeg, size_t bytes) {
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  for (size_t at = 0; at < bytes; at += 65533) {
    const size_t size = std::min<size_t>(65533, bytes - at);
    out.insert(out.end(), {0xFF, 0xE1, static_cast<uint8_t>((size + 2) >> 8), static_cast<uint8_t>(size + 2)});
    out.insert(out.end(), size, 'x');
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// SVG documents an XML parser refuses, by name: one cut short, one whose
// tags do not match, one that uses an entity it never defines.
inline std::vector<std::pair<std::string, std::string>> DamagedSvgs() {
  const std::string open = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">";
  return {{"cut-short.svg", open + "<rect width=\"9\" height=\"9\"/><rect wid"},
          {"mismatched.svg", open + "<g><rect width=\"9\" height=\"9\"/></svg></g>"},
          {"entity.svg", open + "<text>&undefined;</text></svg>"}};
}

// `bytes` of text as an editor's history of a picture reads: lines that
// differ, so that they compress as text does.
inline std::string EditorNotes(size_t bytes) {
  std::string notes;
  notes.reserve(bytes + 64);
  for (size_t step = 0; notes.size() < bytes; ++step)
    notes += "<rdf:li stEvt:action=\"saved\" stEvt:instanceID=\"xmp.iid:" + std::to_string(step * 2654435761u) +
             "\" stEvt:when=\"2021-03-" + std::to_string(step % 28 + 1) + "\"/>\n";
  notes.resize(bytes);
  return notes;
}

// How PngByRows codes a pixel.
enum class PngRowFormat { kGreyBit, kGrey8, kRgb8, kRgb16 };

// A PNG of width x height pixels in `format`, whose row y `fillRow` writes
// after the filter byte 0; compressed at zlib's `level` a row at a time, so
// that no picture-sized buffer is ever held: a few hundred kilobytes at
// 10,000 x 10,000 of one colour.
inline std::string PngByRows(uint32_t width, uint32_t height, PngRowFormat format,
                             const std::function<void(uint32_t y, std::string& row)>& fillRow,
                             int level = Z_BEST_COMPRESSION) {
  std::string ihdr;
  detail::PutPng32(ihdr, width);
  detail::PutPng32(ihdr, height);
  const bool grey = format == PngRowFormat::kGreyBit, grey8 = format == PngRowFormat::kGrey8;
  ihdr += grey    ? std::string("\x01\x00\x00\x00\x00", 5)
          : grey8 ? std::string("\x08\x00\x00\x00\x00", 5)
                  : std::string(format == PngRowFormat::kRgb16 ? "\x10" : "\x08", 1) + std::string("\x02\x00\x00\x00", 4);
  z_stream zip{};
  deflateInit(&zip, level);
  const size_t rowBytes = grey    ? (size_t{width} + 7) / 8
                          : grey8 ? size_t{width}
                                  : size_t{width} * (format == PngRowFormat::kRgb16 ? 6 : 3);
  std::string row(1 + rowBytes, '\0'), data;
  std::vector<unsigned char> out(1 << 16);
  for (uint32_t y = 0; y <= height; ++y) {
    if (y < height) fillRow(y, row);
    row[0] = 0;
    zip.next_in = reinterpret_cast<Bytef*>(row.data());
    zip.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
    do {
      zip.next_out = out.data();
      zip.avail_out = static_cast<uInt>(out.size());
      deflate(&zip, y < height ? Z_NO_FLUSH : Z_FINISH);
      data.append(reinterpret_cast<const char*>(out.data()), out.size() - zip.avail_out);
    } while (zip.avail_out == 0);
  }
  deflateEnd(&zip);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  detail::PutPngChunk(png, "IHDR", ihdr);
  detail::PutPngChunk(png, "IDAT", data);
  detail::PutPngChunk(png, "IEND", "");
  return png;
}

}  // namespace testsupport
