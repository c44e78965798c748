// GIF reading through giflib's record-level interface: only the first frame
// is decoded, a line at a time, straight onto the picture.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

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

// Draws the current frame's lines onto `image`, clipped to it. Indices
// outside the colour table and the transparent index leave a pixel clear.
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
  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  for (int stored = 0; stored < frame.Height; ++stored) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
    const int y = frame.Top + StoredLineToRow(stored, frame.Height, frame.Interlace);
    if (y < 0 || y >= image.height) continue;
    std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4;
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
  return true;
}

}  // namespace

DecodeResult DecodeGif(Bytes bytes, const DecodeLimits& limits) {
  GifSource source{bytes};
  int error = 0;
  GifFile gif(DGifOpen(&source, ReadGif, &error));
  if (!gif) return DecodeFailure(GifFailure(error));
  if (auto sizeError = CheckPictureSize(gif->SWidth, gif->SHeight, limits); !sizeError.empty()) {
    return DecodeFailure(std::move(sizeError));
  }

  DecodeResult result;
  AllocatePixels(result.image, gif->SWidth, gif->SHeight);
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
