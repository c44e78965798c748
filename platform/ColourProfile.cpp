// ICC profiles: the header and tag table checked by hand before Little CMS
// parses anything, then a conversion to sRGB built to prove the profile
// usable; and the conversions themselves.
#include "platform/ColourProfile.h"

#include <lcms2.h>

#include <algorithm>

namespace platform {

namespace {

constexpr std::size_t kHeaderBytes = 128;

// A big-endian field; the caller has checked it lies inside `bytes`.
std::uint32_t U32At(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) | (std::uint32_t{bytes[at + 2]} << 8) |
         bytes[at + 3];
}

// Profiles and transforms released with their scope.
struct Profile {
  cmsHPROFILE handle = nullptr;
  explicit Profile(cmsHPROFILE h) : handle(h) {}
  ~Profile() {
    if (handle) cmsCloseProfile(handle);
  }
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;
};

Profile OpenProfile(std::span<const std::uint8_t> bytes) {
  return Profile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

// The channels the header names, after the checks a file's bytes need
// before a parser reads them: size, signature, version, class, colour
// space, connection space, and every tag inside the profile.
int HeaderChannels(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderBytes + 4 || bytes.size() > kMaxColourProfileBytes) return 0;
  const std::uint32_t colourSpace = U32At(bytes, 16), connection = U32At(bytes, 20), tags = U32At(bytes, kHeaderBytes);
  if (U32At(bytes, 0) != bytes.size() || U32At(bytes, 36) != 0x61637370 /* 'acsp' */) return 0;
  if (bytes[8] != 2 && bytes[8] != 4) return 0;
  switch (U32At(bytes, 12)) {
    case cmsSigInputClass:
    case cmsSigDisplayClass:
    case cmsSigOutputClass:
    case cmsSigColorSpaceClass: break;
    default: return 0;
  }
  if (connection != cmsSigXYZData && connection != cmsSigLabData) return 0;
  if (tags == 0 || tags > (bytes.size() - kHeaderBytes - 4) / 12) return 0;
  for (std::uint32_t i = 0; i < tags; ++i) {
    const std::uint32_t offset = U32At(bytes, kHeaderBytes + 8 + 12 * i), length = U32At(bytes, kHeaderBytes + 12 + 12 * i);
    if (offset > bytes.size() || length > bytes.size() - offset) return 0;
  }
  switch (colourSpace) {
    case cmsSigGrayData: return 1;
    case cmsSigRgbData: return 3;
    case cmsSigCmykData: return 4;
    default: return 0;
  }
}

cmsUInt32Number PlainFormat(int channels) {
  return channels == 1 ? TYPE_GRAY_8 : channels == 3 ? TYPE_RGB_8 : TYPE_CMYK_8;
}

cmsHTRANSFORM MakeTransform(std::span<const std::uint8_t> bytes, cmsUInt32Number inFormat, cmsUInt32Number outFormat,
                            cmsUInt32Number flags) {
  const Profile source = OpenProfile(bytes);
  if (!source.handle) return nullptr;
  const Profile srgb(cmsCreate_sRGBProfile());
  if (!srgb.handle) return nullptr;
  return cmsCreateTransform(source.handle, inFormat, srgb.handle, outFormat, INTENT_PERCEPTUAL, flags);
}

}  // namespace

int ColourProfileChannels(std::span<const std::uint8_t> profile) {
  const int channels = HeaderChannels(profile);
  if (channels == 0) return 0;
  // Building the conversion without its tables reads every tag it needs.
  cmsHTRANSFORM transform = MakeTransform(profile, PlainFormat(channels), TYPE_RGB_8, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  if (!transform) return 0;
  cmsDeleteTransform(transform);
  return channels;
}

int ColourProfileMajorVersion(std::span<const std::uint8_t> profile) { return profile.size() > 8 ? profile[8] : 0; }

SrgbConverter::SrgbConverter(std::span<const std::uint8_t> profile, Input input, int outChannels)
    : outChannels_(outChannels) {
  const int channels = ColourProfileChannels(profile);
  const bool cmyk = input != Input::kRgba;
  if (channels == 0 || (channels == 4) != cmyk || (outChannels != 4 && (outChannels != 3 || !cmyk))) return;
  if (channels == 1) {
    // A grey picture has 256 colours: they are converted once.
    cmsHTRANSFORM grey = MakeTransform(profile, TYPE_GRAY_8, TYPE_RGB_8, cmsFLAGS_NOCACHE);
    if (!grey) return;
    std::uint8_t levels[256];
    for (int i = 0; i < 256; ++i) levels[i] = static_cast<std::uint8_t>(i);
    greyTable_.resize(256 * 3);
    cmsDoTransform(grey, levels, greyTable_.data(), 256);
    cmsDeleteTransform(grey);
    return;
  }
  const cmsUInt32Number inFormat = input == Input::kRgba ? TYPE_RGBA_8 : input == Input::kCmyk ? TYPE_CMYK_8 : TYPE_CMYK_8_REV;
  const cmsUInt32Number outFormat = outChannels == 4 ? TYPE_RGBA_8 : TYPE_RGB_8;
  opaque_ = cmyk && outChannels == 4;
  transform_ = MakeTransform(profile, inFormat, outFormat, input == Input::kRgba ? cmsFLAGS_COPY_ALPHA : 0);
}

SrgbConverter::~SrgbConverter() {
  if (transform_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
}

void SrgbConverter::ConvertRow(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
  if (!greyTable_.empty()) {
    for (std::size_t x = 0; x < count; ++x, in += 4, out += 4) {
      const std::uint8_t* rgb = &greyTable_[std::size_t{in[0]} * 3];
      out[3] = in[3];
      std::copy_n(rgb, 3, out);
    }
    return;
  }
  if (!transform_) return;
  // Little CMS reads and writes through separate buffers.
  scratch_.resize(count * static_cast<std::size_t>(outChannels_));
  cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), in, scratch_.data(), static_cast<cmsUInt32Number>(count));
  if (opaque_) {
    for (std::size_t x = 0; x < count; ++x) scratch_[x * 4 + 3] = 255;
  }
  std::copy(scratch_.begin(), scratch_.end(), out);
}

void ConvertToSrgb(RasterImage& image) {
  if (image.iccProfile.empty()) return;
  SrgbConverter converter(image.iccProfile, SrgbConverter::Input::kRgba, 4);
  if (converter.ok() && image.width > 0 && image.pixels.size() == std::size_t(image.width) * image.height * 4) {
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    for (std::size_t at = 0; at < image.pixels.size(); at += stride) {
      converter.ConvertRow(&image.pixels[at], &image.pixels[at], static_cast<std::size_t>(image.width));
    }
  }
  std::vector<std::uint8_t>().swap(image.iccProfile);
}

}  // namespace platform
