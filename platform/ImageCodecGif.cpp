// GIF reading through giflib's record-level interface: only the first frame
// is decoded, a line at a time, straight onto the picture.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ImageCodec.h"
#include "platform/detail/ImageCodecFormats.h"

namespace platform::detail {

namespace {

struct GifSource {
  Bytes bytes;
  std::size_t position = 0;
};

// giflib treats a short read as the end of the data.
int ReadGif(GifFileType* gif, GifByteType* buffer, int count) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const std::size_t available = source->bytes.size() - source->position;
  const std::size_t copied = std::min(available, static_cast<std::size_t>(std::max(count, 0)));
  std::memcpy(buffer, source->bytes.data() + source->position, copied);
  source->position += copied;
  return static_cast<int>(copied);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

std::string GifFailure(int error) {
  const char* text = GifErrorString(error);
  return std::string("damaged GIF data: ") + (text != nullptr ? text : "unreadable data");
}

// Reads one extension; a graphic control block sets the transparent index.
bool ReadExtension(GifFileType* gif, int& transparentIndex) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
    GraphicsControlBlock control{};
    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparentIndex = control.TransparentColor;
  }
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// The canvas row of the n-th line stored: interlaced frames store every
// eighth row from 0, every eighth from 4, every fourth from 2, then every
// second from 1.
int StoredLineToRow(int line, int height, bool interlaced) {
  if (!interlaced) return line;
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int rowsInPass = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (line < rowsInPass) return kStart[pass] + line * kStep[pass];
    line -= rowsInPass;
  }
  return height;  // not reached for line < height
}

// Draws the current frame's lines onto `image`, a screen whose size is set
// and whose pixels are not yet made, clipped to it. Indices outside the
// colour table and the transparent index leave a pixel clear. The screen's
// memory is taken once the first line has decoded, and its rows are
// cleared only as the frame reaches them, so a frame that fails early has
// cost little however large a screen it declares.
bool ReadFrame(GifFileType* gif, int transparentIndex, RasterImage& image) {
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (colours == nullptr) {
    gif->Error = D_GIF_ERR_NO_COLOR_MAP;
    return false;
  }
  if (frame.Width <= 0 || frame.Height <= 0) {
    gif->Error = D_GIF_ERR_IMAGE_DEFECT;
    return false;
  }
  const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  for (int stored = 0; stored < frame.Height; ++stored) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
    // Growing within what is reserved never moves the rows made so far.
    if (stored == 0) image.pixels.reserve(stride * static_cast<std::size_t>(image.height));
    const int y = frame.Top + StoredLineToRow(stored, frame.Height, frame.Interlace);
    if (y < 0 || y >= image.height) continue;
    const std::size_t rowEnd = (static_cast<std::size_t>(y) + 1) * stride;
    if (image.pixels.size() < rowEnd) image.pixels.resize(rowEnd);
    std::uint8_t* row = image.pixels.data() + rowEnd - stride;
    for (int column = 0; column < frame.Width; ++column) {
      const int x = frame.Left + column;
      const int index = line[static_cast<std::size_t>(column)];
      if (x < 0 || x >= image.width || index == transparentIndex || index >= colours->ColorCount) continue;
      const GifColorType& colour = colours->Colors[index];
      std::uint8_t* pixel = row + static_cast<std::size_t>(x) * 4;
      pixel[0] = colour.Red;
      pixel[1] = colour.Green;
      pixel[2] = colour.Blue;
      pixel[3] = 255;
    }
  }
  // The rows below the frame.
  image.pixels.resize(stride * static_cast<std::size_t>(image.height));
  return true;
}

// Reads a file a byte at a time for the structure walk, through a window
// that doubles as the walk goes on, so that the thousands of sub-blocks of
// a large frame take a few reads and a small file one small read.
class ByteWindow {
 public:
  ByteWindow(const ReadFileAt& readAt, std::uint64_t fileSize) : readAt_(readAt), fileSize_(fileSize) {}

  // The byte at `at`; false when the file ends before it.
  bool Get(std::uint64_t at, std::uint8_t& value) {
    if (at < start_ || at - start_ >= filled_) {
      if (at >= fileSize_) return false;
      size_ = std::min<std::size_t>(size_ * 2, kMostBytes);
      window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size_, fileSize_ - at)));
      start_ = at;
      filled_ = readAt_(at, window_);
      if (filled_ == 0) return false;
    }
    value = window_[static_cast<std::size_t>(at - start_)];
    return true;
  }

 private:
  static constexpr std::size_t kMostBytes = std::size_t{1} << 20;
  const ReadFileAt& readAt_;
  std::uint64_t fileSize_;
  std::vector<std::uint8_t> window_;
  std::size_t size_ = 2048;  // the first read takes twice this
  std::uint64_t start_ = 0;
  std::size_t filled_ = 0;
};

// The bytes of the colour table that a screen or frame descriptor's flags
// announce.
std::uint64_t ColourTableBytes(std::uint8_t flags) {
  return (flags & 0x80) != 0 ? std::uint64_t{3} << ((flags & 7) + 1) : 0;
}

enum class SubBlocks { kEnded, kFileEnds, kOverBound };

// Steps over the sub-blocks from `at` to the empty one that ends them,
// adding their bytes to `data`; stops as soon as `data` passes `most`.
SubBlocks WalkSubBlocks(ByteWindow& file, std::uint64_t& at, std::uint64_t& data, std::uint64_t most) {
  for (;;) {
    std::uint8_t size = 0;
    if (!file.Get(at, size)) return SubBlocks::kFileEnds;
    ++at;
    if (size == 0) return SubBlocks::kEnded;
    at += size;
    data += size;
    if (data > most) return SubBlocks::kOverBound;
  }
}

// The most pixels `dataBytes` of LZW data can give. Every code takes at
// least codeSize + 1 bits; the n-th code gives at most n pixels, since each
// table entry is an earlier code's pixels and one more, and none more than
// the 4096 giflib traces for a code. A clear code only makes it fewer.
std::uint64_t MostLzwPixels(std::uint64_t dataBytes, unsigned codeSize) {
  constexpr std::uint64_t kLongestCode = 4096;
  const std::uint64_t codes = dataBytes * 8 / (codeSize + 1);
  const std::uint64_t rising = std::min(codes, kLongestCode);
  return rising * (rising + 1) / 2 + (codes - rising) * kLongestCode;
}

}  // namespace

PictureLayout GifLayout(const ReadFileAt& readAt, std::uint64_t fileSize, const DecodeLimits& limits) {
  const auto damaged = [](std::string what) { return LayoutFailure(ImageFormat::Gif, "damaged GIF data: " + what); };
  std::uint8_t screen[13];
  if (!ReadExactly(readAt, 0, screen)) return damaged("the file ends inside the screen descriptor");
  const std::uint32_t screenWidth = screen[6] | (std::uint32_t{screen[7]} << 8);
  const std::uint32_t screenHeight = screen[8] | (std::uint32_t{screen[9]} << 8);
  if (auto error = CheckPictureSize(screenWidth, screenHeight, limits); !error.empty()) {
    return LayoutOverLimit(ImageFormat::Gif, std::move(error));
  }
  ByteWindow file(readAt, fileSize);
  const std::uint64_t firstBlock = 13 + ColourTableBytes(screen[10]);
  std::uint64_t at = firstBlock;
  for (;;) {
    std::uint8_t block = 0;
    if (!file.Get(at, block)) return damaged("the file ends before its first frame");
    if (block == 0x21) {  // an extension: a label, then sub-blocks
      at += 2;
      std::uint64_t data = 0;
      const std::uint64_t most = kMaxPictureNotesBytes - std::min(at - firstBlock, kMaxPictureNotesBytes);
      switch (WalkSubBlocks(file, at, data, most)) {
        case SubBlocks::kEnded: break;
        case SubBlocks::kFileEnds: return damaged("the file ends before its first frame");
        case SubBlocks::kOverBound:
          return LayoutOverLimit(ImageFormat::Gif, "more than " + std::to_string(kMaxPictureNotesBytes >> 20) +
                                                       " MiB of extensions before the first frame");
      }
    } else if (block == 0x2C) {  // the first frame: its descriptor, colours, code size and data
      const std::uint64_t notes = at - firstBlock;
      std::uint8_t descriptor[10];
      for (std::uint64_t i = 0; i < sizeof descriptor; ++i) {
        if (!file.Get(at + i, descriptor[i])) return damaged("the file ends inside the first frame");
      }
      const std::uint32_t width = descriptor[5] | (std::uint32_t{descriptor[6]} << 8);
      const std::uint32_t height = descriptor[7] | (std::uint32_t{descriptor[8]} << 8);
      // Every pixel of the frame is decoded, whatever the screen shows of it.
      if (auto error = CheckPictureSize(width, height, limits); !error.empty()) {
        return LayoutOverLimit(ImageFormat::Gif, std::move(error));
      }
      at += sizeof descriptor + ColourTableBytes(descriptor[9]);
      std::uint8_t codeSize = 0;
      if (!file.Get(at, codeSize)) return damaged("the file ends inside the first frame");
      if (codeSize > 8) return damaged("an LZW code size of " + std::to_string(codeSize));
      ++at;
      const std::uint64_t pixels = std::uint64_t{width} * height;
      const std::string size = std::to_string(width) + " x " + std::to_string(height);
      // No encoder spends more than two codes of 12 bits on a pixel (one
      // that draws it and a clear code), with a length byte to each 255.
      std::uint64_t data = 0;
      switch (WalkSubBlocks(file, at, data, pixels * 4 + 65536)) {
        case SubBlocks::kEnded: break;
        case SubBlocks::kFileEnds: return damaged("the file ends inside the first frame");
        case SubBlocks::kOverBound: return damaged("more data than a " + size + " frame holds");
      }
      if (MostLzwPixels(data, codeSize) < pixels) {
        return damaged(std::to_string(data) + " bytes of data cannot hold a " + size + " frame");
      }
      PictureLayout layout;
      layout.pictureBytes = at;
      layout.pixels = std::max(std::uint64_t{screenWidth} * screenHeight, pixels);
      layout.dataBytes = data;
      layout.notesBytes = notes;
      return layout;
    } else if (block == 0x3B) {
      return damaged("the file holds no picture");
    } else {
      return damaged("no block at byte " + std::to_string(at));
    }
  }
}

DecodeResult DecodeGif(Bytes bytes, const DecodeLimits& limits) {
  // The structure first: it holds the screen and the first frame to
  // `limits`, and refuses a frame whose data cannot hold its pixels before
  // the screen's pixels are allocated.
  const ReadFileAt inMemory = [bytes](std::uint64_t offset, std::span<std::uint8_t> buffer) -> std::size_t {
    if (offset >= bytes.size()) return 0;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bytes.size() - offset));
    std::memcpy(buffer.data(), bytes.data() + offset, count);
    return count;
  };
  if (const PictureLayout layout = GifLayout(inMemory, bytes.size(), limits); !layout.ok()) {
    return DecodeFailure(layout.error);
  }
  GifSource source{bytes};
  int error = 0;
  GifFile gif(DGifOpen(&source, ReadGif, &error));
  if (!gif) return DecodeFailure(GifFailure(error));

  DecodeResult result;
  result.image.width = gif->SWidth;
  result.image.height = gif->SHeight;
  int transparentIndex = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return DecodeFailure(GifFailure(gif->Error));
    switch (record) {
      case EXTENSION_RECORD_TYPE:
        if (!ReadExtension(gif.get(), transparentIndex)) return DecodeFailure(GifFailure(gif->Error));
        break;
      case IMAGE_DESC_RECORD_TYPE:
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR || !ReadFrame(gif.get(), transparentIndex, result.image)) {
          return DecodeFailure(GifFailure(gif->Error));
        }
        return result;
      case TERMINATE_RECORD_TYPE:
        return DecodeFailure("damaged GIF data: the file holds no picture");
      default:
        return DecodeFailure(GifFailure(D_GIF_ERR_WRONG_RECORD));
    }
  }
}

ProbeResult ProbeGif(Bytes bytes) {
  // The logical screen's width and height follow the six-byte signature.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!ReadU16LE(bytes, 6, width) || !ReadU16LE(bytes, 8, height)) {
    return ProbeFailure("damaged GIF data: the file ends inside the screen descriptor");
  }
  return ProbeSize(width, height);
}

}  // namespace platform::detail
