// Picture preparation shared by the Markdown, EPUB and DOCX exports.
#include "formats/ExportPictures.h"

#include <algorithm>
#include <limits>

#include "formats/detail/ExportXml.h"
#include "platform/ImageCodec.h"
#include "text/ExportText.h"
#include "typeset/ExportMetadata.h"

namespace formats {
namespace {

// The format is read from the bytes themselves, not from a declared type or file name.
bool IsPng(const std::vector<uint8_t>& bytes) {
  return platform::SniffImageFormat(bytes) == platform::ImageFormat::Png;
}

}  // namespace

std::vector<uint8_t> RenderPictureEdits(const PictureAsset& asset, const BlockPicture& picture) {
  // A photograph over the decoder's cap is exported reduced; its crops are
  // measured in its own pixels.
  auto decoded = platform::DecodeImageToFit(asset.bytes);
  if (!decoded.ok()) return {};
  // A reference into decoded, so the crop below replaces the picture that is then encoded.
  auto& image = decoded.image;
  const typeset::PictureCrop crop = typeset::CroppedPictureRect(picture.editSteps, image.width, image.height, decoded.scale);
  // The crop is skipped when it covers the whole picture, which saves a copy of the pixels.
  if (crop.x != 0 || crop.y != 0 || crop.width != image.width || crop.height != image.height) {
    image = typeset::CroppedPicture(image, crop);
  }
  return platform::EncodePng(image).bytes;
}

PictureStatus PrepareExportPicture(const BookData& book, const BookBlock& block, const ExportPictures& pictures,
                                   std::vector<uint8_t>& bytes, int32_t& width, int32_t& height,
                                   std::vector<std::u16string>* notices) {
  // Cleared first, so a skipped picture leaves no bytes from an earlier call; width and height are
  // then left as they were.
  bytes.clear();
  if (!block.IsPicture() || block.picture.pictureId == 0 || !pictures.pool) return PictureStatus::kSkipped;
  const auto found = pictures.pool->find(block.picture.pictureId);
  if (found == pictures.pool->end() || found->second.bytes.empty()) return PictureStatus::kSkipped;
  const PictureAsset& asset = found->second;
  width = asset.width;
  height = asset.height;
  typeset::CroppedPictureSize(asset, block.picture.editSteps, width, height);
  const bool annotated = static_cast<bool>(block.picture.annotations);
  // Only here does the picture keep its original format. The other paths give PNG, so a JPEG with
  // a single crop no longer goes out as JPEG.
  if (block.picture.editSteps.empty() && !annotated && !book.einkEnabled) {
    bytes = asset.bytes;
    return PictureStatus::kReady;
  }
  if (pictures.render) {
    bytes = pictures.render(asset, block.picture, book.einkEnabled);
  } else {
    bytes = RenderPictureEdits(asset, block.picture);
    if (!bytes.empty() && notices && (annotated || book.einkEnabled)) {
      notices->push_back(u"A picture was exported without its " +
                         std::u16string(annotated ? u"annotations" : u"e-ink preparation") +
                         u": drawing them is not available here.");
    }
  }
  return bytes.empty() ? PictureStatus::kRenderFailed : PictureStatus::kReady;
}

ConvertedPicture PictureAsPng(const std::vector<uint8_t>& bytes) {
  if (IsPng(bytes)) {
    // Proving it sound takes a row of its pixels, whatever its size.
    platform::DecodeLimits limits;
    // The pixel cap is lifted for this check only; decoding for conversion below keeps its own
    // limits.
    limits.maxPixels = std::numeric_limits<uint64_t>::max();
    if (!platform::VerifyPng(bytes, limits).ok()) return {};
    return {bytes, true};
  }
  auto decoded = platform::DecodeImageToFit(bytes);
  if (!decoded.ok()) return {};
  // decoded is true even if the encoder returns no bytes. That pair, no bytes but decoded, lets
  // LeftOutPictureNotice say "converted" rather than "decoded"; TranscodeToJpeg reports the same
  // way.
  return {platform::EncodePng(decoded.image).bytes, true};
}

ConvertedPicture TranscodeToJpeg(const std::vector<uint8_t>& bytes) {
  auto decoded = platform::DecodeImageToFit(bytes);
  if (!decoded.ok()) return {};
  return {platform::EncodeJpeg(decoded.image, 95).bytes, true};
}

std::u16string LeftOutPictureNotice(const BookData& book, uint32_t blockId, bool decoded, std::u16string_view format,
                                    std::u16string_view output) {
  const std::u16string why = decoded ? u"converted to " + std::u16string(format) : u"decoded";
  // IndexOfBlock counts from 0, so index 2 is reported as block 3.
  return u"The picture of block " + text::WidenUtf8(detail::Decimal(book.IndexOfBlock(blockId) + 1)) +
         u" could not be " + why + u" and was left out of the " + std::u16string(output) + u".";
}

}  // namespace formats
