// The PNG writer behind EncodePng and ConvertToPng: takes a picture's rows
// one at a time and holds no more of it than a band of rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct isal_zstream;

namespace platform::detail {

// Writes a PNG file of 8-bit grey, grey and alpha, RGB or RGBA rows, top to
// bottom, with an ICC profile chunk when given one and an sRGB chunk
// otherwise. Each band of rows is filtered and deflated (ISA-L) as it fills, so
// besides the compressed data the writer holds only a band, two rows and
// the compressor's tables, about 2 MB; Finish takes the file's pages as it
// writes them and gives each piece of compressed data back to the system
// once copied, so the data is held about once throughout. Every 16 rows it picks the filter
// under which the first of them would code in the fewest bits, a cheap
// stand-in for choosing each row's filter. Single-threaded; any thread.
class PngRowWriter {
 public:
  // A width x height picture (both from 1 to 2^31 - 1) of 1 (grey), 2
  // (grey and alpha), 3 (RGB) or 4 (RGBA) channels, its colours in
  // `profile` (a sound ICC profile of grey for 1 or 2 channels, of RGB for
  // 3 or 4; the caller has checked it), or sRGB when it is empty. Throws
  // std::bad_alloc when out of memory.
  PngRowWriter(int width, int height, int channels, std::vector<std::uint8_t> profile = {});
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;

  // The next row: width * channels bytes. Throws std::bad_alloc, or
  // std::runtime_error should the compressor fail.
  void AddRow(const std::uint8_t* row);

  // After the last row: the whole file. Throws as AddRow.
  std::vector<std::uint8_t> Finish();

 private:
  void FilterInto(int filter, const std::uint8_t* row, std::uint8_t* out) const;
  // Deflates the band; `last` ends the stream.
  void Compress(bool last);
  void StartChunk();

  const int width_;
  const int height_;
  const int channels_;
  const std::size_t rowBytes_;
  const std::vector<std::uint8_t> profile_;
  int rowsAdded_ = 0;
  int filter_ = 0;
  std::vector<std::uint8_t> above_;  // the previous row as given; zeros above the first
  std::vector<std::uint8_t> trial_;  // a filtered row while the filters are compared
  std::vector<std::uint8_t> band_;   // filtered rows, each after its filter byte
  std::size_t bandUsed_ = 0;
  std::unique_ptr<isal_zstream> zip_;
  std::vector<std::uint8_t> zipLevelBuffer_;
  // The compressed data so far, in pieces that each become an IDAT chunk;
  // the last is still filling. Each piece is a mapping of its own, so that
  // letting go of it gives its pages back whatever the heap keeps.
  struct Unmap {
    std::size_t bytes;
    void operator()(std::uint8_t* pages) const;
  };
  struct Chunk {
    std::unique_ptr<std::uint8_t[], Unmap> bytes{nullptr, Unmap{0}};
    std::size_t capacity = 0;
    std::size_t size = 0;
  };
  std::vector<Chunk> chunks_;
};

}  // namespace platform::detail
