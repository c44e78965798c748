// JPEG reading and writing through libjpeg-turbo.
//
// libjpeg reports a fatal error by calling error_exit, which must not return;
// ours longjmps back to a setjmp in a small guard function. Each guard
// function holds no object with a destructor and does its work in a separate
// function called after setjmp, so the jump skips only libjpeg's C frames and
// frames without destructors. Everything that owns memory (the pixel buffer,
// the output vector, the libjpeg objects) lives in the caller's frame, which
// the jump never leaves.
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

// jpeglib.h first: jerror.h lists some messages only once it knows the
// library's version and features.
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/ColourProfile.h"
#include "platform/ImageCodec.h"
#include "platform/detail/ImageCodecFormats.h"
#include "platform/detail/PngRowWriter.h"

namespace platform {

namespace {

struct JpegErrorManager {
  jpeg_error_mgr pub;  // first, so libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

// Warnings mean libjpeg went on past a problem. Missing or corrupt scan data
// is padded or guessed, which would pass a damaged file off as whole, so
// those end the decode; the rest (stray bytes between segments, odd but
// readable parameters) leave the pixels sound.
bool IsDamagedData(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:         // premature end of the file
    case JWRN_HIT_MARKER:       // premature end of a data segment
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:      // a restart marker is missing or misplaced
      return true;
    default:
      return false;
  }
}

void JpegEmitMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  if (IsDamagedData(info->err->msg_code)) JpegErrorExit(info);
  info->err->num_warnings++;
}

void JpegOutputMessage(j_common_ptr) {}

void InstallErrorManager(JpegErrorManager& manager) {
  jpeg_std_error(&manager.pub);
  manager.pub.error_exit = JpegErrorExit;
  manager.pub.emit_message = JpegEmitMessage;
  manager.pub.output_message = JpegOutputMessage;
  manager.message[0] = '\0';
}

// ---- Reading ----

struct JpegDecoder {
  jpeg_decompress_struct info{};
  JpegErrorManager error{};
  // The ICC profile the APP2 segments carry, put together by libjpeg
  // (malloc'd); null when there is none or its pieces do not fit.
  JOCTET* profile = nullptr;
  unsigned int profileLength = 0;
  JpegDecoder() {
    InstallErrorManager(error);
    info.err = &error.pub;
  }
  // Safe at any stage, also when creation itself failed.
  ~JpegDecoder() {
    jpeg_destroy_decompress(&info);
    std::free(profile);
  }
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;
};

void ReadJpegHeader(JpegDecoder& decoder, detail::Bytes bytes) {
  jpeg_create_decompress(&decoder.info);
  jpeg_mem_src(&decoder.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  // A profile may span several APP2 segments of up to 64 KiB each.
  jpeg_save_markers(&decoder.info, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&decoder.info, TRUE);
  if (!jpeg_read_icc_profile(&decoder.info, &decoder.profile, &decoder.profileLength)) {
    decoder.profile = nullptr;
    decoder.profileLength = 0;
  }
}

bool GuardedReadJpegHeader(JpegDecoder& decoder, detail::Bytes bytes) {
  if (setjmp(decoder.error.jump)) return false;
  ReadJpegHeader(decoder, bytes);
  return true;
}

// A progressive file may end cleanly after its first scans; a component
// whose DC scan never came has no picture at all.
bool EveryComponentArrived(const jpeg_decompress_struct& info) {
  if (!info.progressive_mode || info.coef_bits == nullptr) return true;
  for (int component = 0; component < info.num_components; ++component) {
    if (info.coef_bits[component][0] < 0) return false;
  }
  return true;
}

void SetScale(JpegDecoder& decoder, unsigned denominator) {
  decoder.info.scale_num = 1;
  decoder.info.scale_denom = denominator;
  jpeg_calc_output_dimensions(&decoder.info);
}

bool GuardedSetScale(JpegDecoder& decoder, unsigned denominator) {
  if (setjmp(decoder.error.jump)) return false;
  SetScale(decoder, denominator);
  return true;
}

// What becomes of the rows ReadJpegRows decodes: each is written where
// RowAt says, then handed to Take. Neither may longjmp; both may throw.
class JpegRowSink {
 public:
  virtual std::uint8_t* RowAt(JDIMENSION y) = 0;
  virtual void Take(std::uint8_t* row) = 0;

 protected:
  ~JpegRowSink() = default;
};

void ReadJpegRows(JpegDecoder& decoder, JpegRowSink& sink, int components) {
  jpeg_start_decompress(&decoder.info);
  if (decoder.info.output_components != components) ERREXIT(&decoder.info, JERR_CONVERSION_NOTIMPL);
  while (decoder.info.output_scanline < decoder.info.output_height) {
    JSAMPROW row = sink.RowAt(decoder.info.output_scanline);
    jpeg_read_scanlines(&decoder.info, &row, 1);
    sink.Take(row);
  }
  if (!EveryComponentArrived(decoder.info)) ERREXIT(&decoder.info, JERR_INPUT_EOF);
  jpeg_finish_decompress(&decoder.info);
}

// With Huffman coding every 8 x 8 block of every component costs at least
// one bit (its DC code) before any picture appears, so a file too short for
// that cannot hold the size its header claims. Arithmetic coding has no such
// floor.
bool DataCanHoldPicture(const jpeg_decompress_struct& info, std::size_t fileBytes) {
  if (info.arith_code) return true;
  std::uint64_t blocks = 0;
  for (int i = 0; i < info.num_components; ++i) {
    const jpeg_component_info& component = info.comp_info[i];
    blocks += std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
  }
  return blocks <= std::uint64_t{fileBytes} * 8;
}

bool GuardedReadJpegRows(JpegDecoder& decoder, JpegRowSink& sink, int components) {
  if (setjmp(decoder.error.jump)) return false;
  ReadJpegRows(decoder, sink, components);
  return true;
}

// CMYK rows come in as C, M, Y, K. Adobe's files store the channels
// inverted (255 is no ink), which is how libjpeg hands them on. Writes RGB
// or, in place, opaque RGBA (`channels` 3 or 4).
void CmykRowToRgb(std::uint8_t* row, JDIMENSION width, bool inverted, int channels, std::uint8_t* out) {
  for (JDIMENSION x = 0; x < width; ++x, row += 4, out += channels) {
    unsigned c = row[0], m = row[1], y = row[2], k = row[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    out[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
    out[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    out[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    if (channels == 4) out[3] = 255;
  }
}

bool IsCmyk(const jpeg_decompress_struct& info) {
  return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// The channels of a JPEG's colours: 1 grey, 3 RGB (YCbCr or RGB), 4 CMYK.
int JpegChannels(const jpeg_decompress_struct& info) {
  if (IsCmyk(info)) return 4;
  return info.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3;
}

// What becomes of a JPEG's embedded profile: a grey or RGB one stays with
// the pixels; a CMYK one converts them to sRGB (no RGB picture can keep
// it). One that is unsound or describes other channels is dropped.
struct JpegProfile {
  std::vector<std::uint8_t> bytes;
  bool cmyk = false;
  bool grey = false;
};

JpegProfile ChooseJpegProfile(const JpegDecoder& decoder) {
  JpegProfile chosen;
  if (!decoder.profile || decoder.profileLength > kMaxColourProfileBytes) return chosen;
  const std::span<const std::uint8_t> bytes(decoder.profile, decoder.profileLength);
  const int channels = JpegChannels(decoder.info);
  if (ColourProfileChannels(bytes) != channels) return chosen;
  chosen.bytes.assign(bytes.begin(), bytes.end());
  chosen.cmyk = channels == 4;
  chosen.grey = channels == 1;
  return chosen;
}

// CMYK rows to sRGB through the file's profile, or by the plain formula
// without one.
class CmykRows {
 public:
  CmykRows(const jpeg_decompress_struct& info, const JpegProfile& profile, int outChannels)
      : inverted_(info.saw_Adobe_marker), outChannels_(outChannels) {
    if (!profile.cmyk) return;
    converter_ = std::make_unique<SrgbConverter>(
        profile.bytes, inverted_ ? SrgbConverter::Input::kInvertedCmyk : SrgbConverter::Input::kCmyk, outChannels);
    if (!converter_->ok()) converter_.reset();
  }
  void Convert(std::uint8_t* row, JDIMENSION width, std::uint8_t* out) {
    if (converter_) {
      converter_->ConvertRow(row, out, width);
    } else {
      CmykRowToRgb(row, width, inverted_, outChannels_, out);
    }
  }

 private:
  bool inverted_;
  int outChannels_;
  std::unique_ptr<SrgbConverter> converter_;
};

// Decodes rows straight into the picture.
class PictureRows final : public JpegRowSink {
 public:
  PictureRows(RasterImage& image, const jpeg_decompress_struct& info, const JpegProfile& profile)
      : image_(image), info_(info), cmyk_(info, profile, 4) {}
  std::uint8_t* RowAt(JDIMENSION y) override {
    return image_.pixels.data() + std::size_t{y} * static_cast<std::size_t>(image_.width) * 4;
  }
  void Take(std::uint8_t* row) override {
    if (IsCmyk(info_)) cmyk_.Convert(row, info_.output_width, row);
  }

 private:
  RasterImage& image_;
  const jpeg_decompress_struct& info_;
  CmykRows cmyk_;
};

// Decodes each row into one row's room and writes it to a PNG file, grey
// when the picture keeps a grey profile, and averages it into `reduction`
// (may be null).
class PngRows final : public JpegRowSink {
 public:
  PngRows(const jpeg_decompress_struct& info, JpegProfile profile, detail::RowReduction* reduction)
      : info_(info),
        cmyk_(info, profile, 3),
        writer_(static_cast<int>(info.output_width), static_cast<int>(info.output_height), profile.grey ? 1 : 3,
                profile.cmyk ? std::vector<std::uint8_t>{} : std::move(profile.bytes)),
        row_(std::size_t{info.output_width} * static_cast<std::size_t>(info.output_components)),
        rgb_(IsCmyk(info) ? std::size_t{info.output_width} * 3 : 0),
        reduction_(reduction) {}
  std::uint8_t* RowAt(JDIMENSION y) override {
    y_ = y;
    return row_.data();
  }
  void Take(std::uint8_t* row) override {
    if (IsCmyk(info_)) {
      cmyk_.Convert(row, info_.output_width, rgb_.data());
      row = rgb_.data();
    }
    writer_.AddRow(row);
    if (reduction_) reduction_->AddRow(y_, row);
  }
  std::vector<std::uint8_t> Finish() { return writer_.Finish(); }

 private:
  const jpeg_decompress_struct& info_;
  CmykRows cmyk_;
  detail::PngRowWriter writer_;
  std::vector<std::uint8_t> row_;
  std::vector<std::uint8_t> rgb_;
  detail::RowReduction* reduction_;
  JDIMENSION y_ = 0;
};

std::string JpegFailure(const JpegDecoder& decoder) {
  return std::string("damaged JPEG data: ") + decoder.error.message;
}

// ---- Writing ----

// Collects the compressed bytes in a vector, a chunk at a time.
struct JpegVectorDestination {
  jpeg_destination_mgr pub;  // first, as for the error manager
  std::vector<std::uint8_t>* output;
  std::uint8_t chunk[16384];
};

void InitDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<JpegVectorDestination*>(info->dest);
  dest->pub.next_output_byte = dest->chunk;
  dest->pub.free_in_buffer = sizeof dest->chunk;
}

// Called from inside libjpeg, so a failure to grow the vector becomes a
// libjpeg error; the exception is finished with before the error jumps.
void AppendOrFail(j_compress_ptr info, std::size_t count) {
  auto* dest = reinterpret_cast<JpegVectorDestination*>(info->dest);
  bool appended = false;
  try {
    dest->output->insert(dest->output->end(), dest->chunk, dest->chunk + count);
    appended = true;
  } catch (...) {
  }
  if (!appended) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
  auto* dest = reinterpret_cast<JpegVectorDestination*>(info->dest);
  // libjpeg ignores free_in_buffer here: the whole chunk is full.
  AppendOrFail(info, sizeof dest->chunk);
  InitDestination(info);
  return TRUE;
}

void TermDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<JpegVectorDestination*>(info->dest);
  AppendOrFail(info, sizeof dest->chunk - dest->pub.free_in_buffer);
}

struct JpegEncoder {
  jpeg_compress_struct info{};
  JpegErrorManager error{};
  JpegVectorDestination destination{};
  JpegEncoder() {
    InstallErrorManager(error);
    info.err = &error.pub;
  }
  ~JpegEncoder() { jpeg_destroy_compress(&info); }
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;
};

// White under straight alpha, rounded: c * a / 255 + 255 * (255 - a) / 255.
void CompositeRowOnWhite(const std::uint8_t* rgba, std::uint8_t* rgb, int width) {
  for (int x = 0; x < width; ++x, rgba += 4, rgb += 3) {
    const unsigned alpha = rgba[3];
    for (int channel = 0; channel < 3; ++channel) {
      rgb[channel] = static_cast<std::uint8_t>((rgba[channel] * alpha + 255 * (255 - alpha) + 127) / 255);
    }
  }
}

void WriteJpegRows(JpegEncoder& encoder, const detail::EncodedColours& colours, int quality, std::uint8_t* row) {
  const RasterImage& image = *colours.pixels;
  jpeg_create_compress(&encoder.info);
  encoder.destination.pub.init_destination = InitDestination;
  encoder.destination.pub.empty_output_buffer = EmptyOutputBuffer;
  encoder.destination.pub.term_destination = TermDestination;
  encoder.info.dest = &encoder.destination.pub;

  encoder.info.image_width = static_cast<JDIMENSION>(image.width);
  encoder.info.image_height = static_cast<JDIMENSION>(image.height);
  encoder.info.input_components = colours.grey ? 1 : 3;
  encoder.info.in_color_space = colours.grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&encoder.info);
  jpeg_set_quality(&encoder.info, quality, TRUE);
  encoder.info.optimize_coding = TRUE;

  jpeg_start_compress(&encoder.info, TRUE);
  if (!colours.profile.empty()) {
    jpeg_write_icc_profile(&encoder.info, colours.profile.data(), static_cast<unsigned int>(colours.profile.size()));
  }
  const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
  while (encoder.info.next_scanline < encoder.info.image_height) {
    CompositeRowOnWhite(image.pixels.data() + encoder.info.next_scanline * stride, row, image.width);
    if (colours.grey) {
      for (int x = 1; x < image.width; ++x) row[x] = row[x * 3];
    }
    JSAMPROW rows[] = {row};
    jpeg_write_scanlines(&encoder.info, rows, 1);
  }
  jpeg_finish_compress(&encoder.info);
}

bool GuardedWriteJpegRows(JpegEncoder& encoder, const detail::EncodedColours& colours, int quality, std::uint8_t* row) {
  if (setjmp(encoder.error.jump)) return false;
  WriteJpegRows(encoder, colours, quality, row);
  return true;
}

EncodeResult EncodeFailure(std::string message) {
  EncodeResult result;
  result.error = "cannot write JPEG: " + std::move(message);
  return result;
}

}  // namespace

namespace detail {

namespace {

// Reads the header and sets the decoder to give the picture at the size
// `limits` call for, in RGB with the given number of channels (3, or 4 with
// opaque alpha), or as grey when `greyRows` is set and the picture keeps a
// grey profile; CMYK comes as it is stored, for CmykRows. Gives an error
// message, or empty when the rows may be read; `profile` learns what
// becomes of the file's profile.
std::string StartJpegDecode(JpegDecoder& decoder, Bytes bytes, const DecodeLimits& limits, int channels,
                            bool greyRows, JpegProfile& profile) {
  if (!GuardedReadJpegHeader(decoder, bytes)) return JpegFailure(decoder);
  profile = ChooseJpegProfile(decoder);

  // libjpeg-turbo converts greyscale and YCbCr straight to RGB or RGBA.
  if (IsCmyk(decoder.info)) {
    decoder.info.out_color_space = JCS_CMYK;
  } else if (greyRows && profile.grey) {
    decoder.info.out_color_space = JCS_GRAYSCALE;
  } else {
    decoder.info.out_color_space = channels == 4 ? JCS_EXT_RGBA : JCS_RGB;
  }
  if (!GuardedSetScale(decoder, ReductionDenominator(limits.minScale))) return JpegFailure(decoder);
  if (auto error = CheckReducedPictureSize(decoder.info.image_width, decoder.info.image_height,
                                           decoder.info.output_width, decoder.info.output_height, limits);
      !error.empty()) {
    return error;
  }

  if (!DataCanHoldPicture(decoder.info, bytes.size())) {
    return "damaged JPEG data: the file is too short for a " + std::to_string(decoder.info.image_width) + " x " +
           std::to_string(decoder.info.image_height) + " picture";
  }
  return {};
}

}  // namespace

DecodeResult DecodeJpeg(Bytes bytes, const DecodeLimits& limits) {
  JpegDecoder decoder;
  JpegProfile profile;
  if (auto error = StartJpegDecode(decoder, bytes, limits, 4, false, profile); !error.empty()) {
    return DecodeFailure(std::move(error));
  }
  DecodeResult result;
  AllocatePixels(result.image, static_cast<int>(decoder.info.output_width),
                 static_cast<int>(decoder.info.output_height));
  PictureRows rows(result.image, decoder.info, profile);
  if (!GuardedReadJpegRows(decoder, rows, 4)) return DecodeFailure(JpegFailure(decoder));
  if (!profile.cmyk) result.image.iccProfile = std::move(profile.bytes);
  result.scale = double(decoder.info.output_width) / decoder.info.image_width;
  return result;
}

PngConversion ConvertJpegToPng(Bytes bytes, const DecodeLimits& limits, ReducedCopy* copy) {
  JpegDecoder decoder;
  PngConversion result;
  JpegProfile profile;
  result.error = StartJpegDecode(decoder, bytes, limits, 3, true, profile);
  if (!result.ok()) return result;
  // Every row libjpeg hands on is written at once, so no more of the
  // picture than a band of rows (and the copy) is ever held.
  const int components = decoder.info.out_color_space == JCS_CMYK ? 4 : profile.grey ? 1 : 3;
  const auto reduction =
      StartReducedCopy(copy, decoder.info.output_width, decoder.info.output_height, profile.grey ? 1 : 3);
  // The copy is in the picture's colours, as the PNG is.
  if (reduction && !profile.cmyk) reduction->image.iccProfile = profile.bytes;
  PngRows rows(decoder.info, std::move(profile), reduction.get());
  if (!GuardedReadJpegRows(decoder, rows, components)) {
    result.error = JpegFailure(decoder);
    return result;
  }
  result.width = static_cast<int>(decoder.info.output_width);
  result.height = static_cast<int>(decoder.info.output_height);
  result.bytes = rows.Finish();
  if (reduction) copy->image = std::move(reduction->image);
  return result;
}

ProbeResult ProbeJpeg(Bytes bytes) {
  // Walks the marker segments after SOI up to the first start-of-frame,
  // finding each marker as libjpeg does: stray bytes before it, fill bytes
  // and stuffed zeros (FF 00) are skipped.
  std::size_t at = 2;
  while (at < bytes.size()) {
    while (at < bytes.size() && bytes[at] != 0xFF) ++at;
    while (at < bytes.size() && bytes[at] == 0xFF) ++at;
    if (at >= bytes.size()) break;
    const std::uint8_t marker = bytes[at++];
    if (marker == 0x00) continue;
    const bool standalone = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
    if (standalone) continue;
    if (marker == 0xD9 || marker == 0xDA) return ProbeFailure("damaged JPEG data: no frame header before the scan");
    std::uint32_t length = 0;
    if (!ReadU16BE(bytes, at, length)) break;
    // libjpeg skips a segment shorter than its own length field as empty.
    if (length < 2) length = 2;
    // SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      std::uint32_t height = 0;
      std::uint32_t width = 0;
      if (length < 7 || !ReadU16BE(bytes, at + 3, height) || !ReadU16BE(bytes, at + 5, width)) break;
      return ProbeSize(width, height);
    }
    at += length;
  }
  return ProbeFailure("damaged JPEG data: the file ends before the frame header");
}

PictureLayout JpegLayout(const ReadFileAt& readAt, std::uint64_t fileSize, const DecodeLimits& limits) {
  const auto damaged = [](std::string what) { return LayoutFailure(ImageFormat::Jpeg, "damaged JPEG data: " + what); };
  // Each segment after SOI starts with FF and a marker libjpeg reads; fill
  // bytes of FF and a few stray bytes may come between, as libjpeg skips
  // them, but a marker it does not know or a run of bytes without one means
  // the file is not JPEG there.
  constexpr int kMaxStrayBytes = 1024;
  std::uint64_t at = 2;
  bool frame = false, arithmetic = false, progressive = false;
  std::uint64_t blocks = 0, leastBlocks = 0, pixels = 0, notes = 0;
  std::uint32_t width = 0, height = 0;
  int stray = 0;
  for (int steps = 0; steps < 65536 + kMaxStrayBytes; ++steps) {
    std::uint8_t head[4] = {};
    if (readAt(at, head) < 2) return damaged("the file ends before the first scan");
    if (head[0] != 0xFF || head[1] == 0x00) {  // FF 00 is a stuffed zero, no marker
      // The stray bytes are looked through in one read.
      std::uint8_t window[kMaxStrayBytes + 2] = {};
      const std::size_t got = readAt(at, window);
      std::size_t skip = 1;
      while (skip + 1 < got && !(window[skip] == 0xFF && window[skip + 1] != 0x00)) ++skip;
      stray += static_cast<int>(skip);
      if (stray > kMaxStrayBytes) return damaged("no marker near byte " + std::to_string(at + skip));
      at += skip;
      continue;
    }
    const std::uint8_t marker = head[1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xDA) {
      if (!frame) return damaged("no frame header before the scan");
      const std::string size = std::to_string(width) + " x " + std::to_string(height);
      // With Huffman codes of at most 16 bits and values of at most 15, no
      // 8 x 8 block takes more than a few hundred bytes, over all its scans;
      // and none takes less than the bit of its first code.
      const std::uint64_t most = at + blocks * 1024 + (std::uint64_t{1} << 20);
      if (fileSize > most) return damaged(std::to_string(fileSize) + " bytes are more than a " + size + " picture holds");
      if (!arithmetic && leastBlocks > (fileSize - at) * 8) {
        return damaged("the file is too short for a " + size + " picture");
      }
      PictureLayout layout;
      layout.pictureBytes = fileSize;
      layout.pixels = pixels;
      layout.dataBytes = fileSize - at;
      layout.notesBytes = notes;
      layout.progressive = progressive;
      return layout;
    }
    const bool known = (marker >= 0xC0 && marker <= 0xCF) || (marker >= 0xDB && marker <= 0xDD) ||
                       (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
    if (!known) return damaged("unknown marker " + std::to_string(marker) + " at byte " + std::to_string(at));
    // libjpeg skips a segment shorter than its own length field as empty.
    const std::uint64_t length = std::max<std::uint64_t>(2, (std::uint64_t{head[2]} << 8) | head[3]);
    if (at + 2 + length > fileSize) return damaged("a segment runs past the end of the file");
    if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) {  // application data and comments
      notes += length;
      if (notes > kMaxPictureNotesBytes) {
        return LayoutOverLimit(ImageFormat::Jpeg, "more than " + std::to_string(kMaxPictureNotesBytes >> 20) +
                                                      " MiB of application data and comments before the first scan");
      }
    }
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      std::uint8_t sof[6];
      if (length < 8 || !ReadExactly(readAt, at + 4, sof)) return damaged("a short frame header");
      height = (std::uint32_t{sof[1]} << 8) | sof[2];
      width = (std::uint32_t{sof[3]} << 8) | sof[4];
      if (auto error = CheckPictureSize(width, height, limits); !error.empty()) {
        return LayoutOverLimit(ImageFormat::Jpeg, std::move(error));
      }
      const unsigned components = sof[5];
      if (components == 0 || length < 8 + 3 * std::uint64_t{components}) return damaged("a short frame header");
      frame = true;
      arithmetic = marker >= 0xC9;
      // SOF2, SOF6, SOF10 and SOF14 code their scans progressively.
      progressive = (marker & 0x03) == 0x02;
      blocks = std::uint64_t{components} * (width / 8 + 2) * (height / 8 + 2);
      pixels = std::uint64_t{width} * height;
      // The blocks libjpeg decodes: each component's share of the picture
      // by its sampling, in blocks of 8 x 8.
      std::uint8_t factors[3 * 4] = {};
      if (components > 4 || readAt(at + 10, std::span<std::uint8_t>(factors, 3 * components)) != 3 * components) {
        return damaged("a frame header of " + std::to_string(components) + " components");
      }
      std::uint64_t hMost = 1, vMost = 1;
      for (unsigned i = 0; i < components; ++i) {
        hMost = std::max<std::uint64_t>(hMost, factors[3 * i + 1] >> 4);
        vMost = std::max<std::uint64_t>(vMost, factors[3 * i + 1] & 15);
      }
      leastBlocks = 0;
      for (unsigned i = 0; i < components; ++i) {
        const std::uint64_t h = std::max(1, factors[3 * i + 1] >> 4), v = std::max(1, factors[3 * i + 1] & 15);
        leastBlocks += ((width * h + hMost - 1) / hMost + 7) / 8 * (((height * v + vMost - 1) / vMost + 7) / 8);
      }
    }
    at += 2 + length;
  }
  return LayoutOverLimit(ImageFormat::Jpeg, "more than " + std::to_string(65536 + kMaxStrayBytes) +
                                                " segments before the first scan");
}

}  // namespace detail

std::vector<std::uint8_t> JpegColourProfile(std::span<const std::uint8_t> jpeg) {
  if (SniffImageFormat(jpeg) != ImageFormat::Jpeg) return {};
  try {
    JpegDecoder decoder;
    if (!GuardedReadJpegHeader(decoder, jpeg)) return {};
    return ChooseJpegProfile(decoder).bytes;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

EncodeResult EncodeJpeg(const RasterImage& image, int quality) {
  if (auto error = detail::CheckRasterImage(image); !error.empty()) return EncodeFailure(std::move(error));
  try {
    detail::EncodedColours colours;
    detail::ChooseEncodedColours(image, colours);
    JpegEncoder encoder;
    EncodeResult result;
    encoder.destination.output = &result.bytes;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 3);
    if (!GuardedWriteJpegRows(encoder, colours, std::clamp(quality, 1, 100), row.data())) {
      return EncodeFailure(encoder.error.message);
    }
    return result;
  } catch (const std::bad_alloc&) {
    return EncodeFailure("not enough memory");
  }
}

}  // namespace platform
