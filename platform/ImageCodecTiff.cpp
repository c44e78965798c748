// TIFF reading through libtiff, from memory: the first page, converted by
// libtiff's RGBA reader, which handles every photometric it knows.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/ColourProfile.h"
#include "platform/ImageCodec.h"
#include "platform/detail/ImageCodecFormats.h"

namespace platform::detail {

namespace {

// The file libtiff reads, and the first error it reported. libtiff calls
// these hooks from C, so none of them may throw.
struct TiffSource {
  Bytes bytes;
  std::uint64_t maxAllocation = 0;
  toff_t position = 0;
  char error[256] = {};
};

tmsize_t ReadTiff(thandle_t handle, void* buffer, tmsize_t count) {
  auto* source = static_cast<TiffSource*>(handle);
  if (count <= 0 || source->position >= source->bytes.size()) return 0;
  const std::size_t copied = std::min<std::uint64_t>(static_cast<std::uint64_t>(count),
                                                     source->bytes.size() - source->position);
  std::memcpy(buffer, source->bytes.data() + source->position, copied);
  source->position += copied;
  return static_cast<tmsize_t>(copied);
}

tmsize_t WriteTiff(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekTiff(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<TiffSource*>(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = source->position;
  if (whence == SEEK_END) base = source->bytes.size();
  // Offsets arrive unsigned; a "negative" one wraps and lands far past the end, where reads find nothing.
  source->position = base + offset;
  return source->position;
}

int CloseTiff(thandle_t) { return 0; }

toff_t SizeTiff(thandle_t handle) { return static_cast<TiffSource*>(handle)->bytes.size(); }

// Letting libtiff see the whole file as mapped spares it copying strips.
int MapTiff(thandle_t handle, void** base, toff_t* size) {
  auto* source = static_cast<TiffSource*>(handle);
  *base = const_cast<std::uint8_t*>(source->bytes.data());
  *size = source->bytes.size();
  return 1;
}

void UnmapTiff(thandle_t, void*, toff_t) {}

int KeepFirstError(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
  auto* source = static_cast<TiffSource*>(user);
  if (source->error[0] != '\0') return 1;
  int used = 0;
  if (module != nullptr && *module != '\0') used = std::snprintf(source->error, sizeof source->error, "%s: ", module);
  if (used >= 0 && static_cast<std::size_t>(used) < sizeof source->error) {
    std::vsnprintf(source->error + used, sizeof source->error - used, format, arguments);
  }
  return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

struct TiffOptionsFreer {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// Opens `source` and reads its first directory. Messages go to `source`,
// never to stderr.
TiffFile OpenTiff(TiffSource& source) {
  std::unique_ptr<TIFFOpenOptions, TiffOptionsFreer> options(TIFFOpenOptionsAlloc());
  if (!options) throw std::bad_alloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepFirstError, &source);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
  // A few hundred bytes of directory can declare strips of many gigabytes;
  // no single buffer libtiff needs for an accepted picture is larger than
  // its whole RGBA raster.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(source.maxAllocation));
  return TiffFile(TIFFClientOpenExt("memory", "r", &source, ReadTiff, WriteTiff, SeekTiff, CloseTiff, SizeTiff,
                                    MapTiff, UnmapTiff, options.get()));
}

std::string TiffFailure(const TiffSource& source) {
  return std::string("damaged or too large TIFF data: ") + (source.error[0] != '\0' ? source.error : "unreadable data");
}

// The largest buffer libtiff may ask for while reading a picture within
// `limits`: its RGBA raster, and never less than 64 MiB nor more than 1 GiB.
std::uint64_t MaxTiffAllocation(const DecodeLimits& limits) {
  return std::clamp<std::uint64_t>(limits.maxPixels * 4, std::uint64_t{64} << 20, std::uint64_t{1} << 30);
}

bool ReadTiffSize(TIFF* tiff, std::uint32_t& width, std::uint32_t& height) {
  return TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) == 1 && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) == 1;
}

// libtiff's RGBA reader packs each pixel as R | G << 8 | B << 16 | A << 24
// and always premultiplies by alpha (it converts unassociated alpha);
// this unpacks to bytes and undoes the premultiplication.
void UnpackPremultiplied(std::vector<std::uint8_t>& pixels) {
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    std::uint32_t packed = 0;
    std::memcpy(&packed, &pixels[i], 4);
    const unsigned alpha = TIFFGetA(packed);
    unsigned channels[3] = {TIFFGetR(packed), TIFFGetG(packed), TIFFGetB(packed)};
    for (int c = 0; c < 3; ++c) {
      unsigned value = channels[c];
      if (alpha == 0) value = 0;
      else if (alpha < 255) value = std::min(255u, (value * 255 + alpha / 2) / alpha);
      pixels[i + c] = static_cast<std::uint8_t>(value);
    }
    pixels[i + 3] = static_cast<std::uint8_t>(alpha);
  }
}

// The ICC profile the file embeds when it is sound and describes the
// colours the RGBA reader gives: grey for grey pictures stored black at
// zero, RGB for RGB, YCbCr and palette pictures. Empty otherwise.
std::vector<std::uint8_t> TiffColourProfile(TIFF* tiff) {
  std::uint32_t length = 0;
  void* data = nullptr;
  std::uint16_t photometric = 0;
  if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &data) != 1 || !data || length > kMaxColourProfileBytes ||
      TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1) {
    return {};
  }
  const std::span<const std::uint8_t> profile(static_cast<const std::uint8_t*>(data), length);
  const bool rgb = photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_YCBCR || photometric == PHOTOMETRIC_PALETTE;
  const int channels = photometric == PHOTOMETRIC_MINISBLACK ? 1 : rgb ? 3 : 0;
  if (channels == 0 || ColourProfileChannels(profile) != channels) return {};
  return {profile.begin(), profile.end()};
}

}  // namespace

DecodeResult DecodeTiff(Bytes bytes, const DecodeLimits& limits) {
  TiffSource source{bytes, MaxTiffAllocation(limits)};
  TiffFile tiff = OpenTiff(source);
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!tiff || !ReadTiffSize(tiff.get(), width, height)) return DecodeFailure(TiffFailure(source));
  if (auto error = CheckPictureSize(width, height, limits); !error.empty()) return DecodeFailure(std::move(error));

  char reason[1024] = {};
  if (!TIFFRGBAImageOK(tiff.get(), reason)) return DecodeFailure(std::string("unsupported TIFF: ") + reason);

  DecodeResult result;
  AllocatePixels(result.image, static_cast<int>(width), static_cast<int>(height));
  // The raster is uint32 words; operator new's alignment suits them, and
  // UnpackPremultiplied reads them back with memcpy.
  auto* raster = reinterpret_cast<std::uint32_t*>(result.image.pixels.data());
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster, ORIENTATION_TOPLEFT, 1)) {
    return DecodeFailure(TiffFailure(source));
  }
  UnpackPremultiplied(result.image.pixels);
  result.image.iccProfile = TiffColourProfile(tiff.get());
  return result;
}

ProbeResult ProbeTiff(Bytes bytes) {
  TiffSource source{bytes, MaxTiffAllocation(DecodeLimits{})};
  TiffFile tiff = OpenTiff(source);
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!tiff || !ReadTiffSize(tiff.get(), width, height)) return ProbeFailure(TiffFailure(source));
  return ProbeSize(width, height);
}

}  // namespace platform::detail
