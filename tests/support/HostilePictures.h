// Picture files that are small on disk but cost much to refuse if they are
// decoded or read whole: GIFs whose first frame has data for a few pixels
// or codes that mean nothing, and PNGs of one pixel with one huge chunk that
// is no pixel data (written sparse). Shared by the picture loader's tests,
// the import tests and the benchmark that times a folder of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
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
inline std::vector<uint8_t> DensestLzw(uint64_t pixels) {
  std::vector<uint8_t> out;
  uint64_t bits = 0;
  int pending = 0;
  const auto put = [&](uint32_t code, uint64_t nth) {
    // The n-th code is as wide as the n + 5 codes that may be in use then
    // (four colours, clear, end, and the entries so far) need.
    int width = 3;
    while (width < 12 && nth + 5 > (uint64_t{1} << width)) ++width;
    bits |= uint64_t{code} << pending;
    for (pending += width; pending >= 8; pending -= 8, bits >>= 8) out.push_back(static_cast<uint8_t>(bits));
  };
  constexpr uint64_t kLongestRun = 4091;  // code 4095, four past the first entry's run of 2
  uint64_t nth = 0;
  for (uint64_t left = pixels; left > 0;) {
    const uint64_t run = std::min({++nth, kLongestRun, left});
    put(run == 1 ? 0 : static_cast<uint32_t>(4 + run), nth);
    left -= run;
  }
  put(5, nth + 1);  // the end code
  if (pending > 0) out.push_back(static_cast<uint8_t>(bits));
  return out;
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

}  // namespace testsupport
