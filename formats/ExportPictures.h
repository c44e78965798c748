// The pictures of an export: the document's picture pool and the renderer
// that draws a picture with its edits, and the preparation every writer
// shares (which bytes go out, and when a picture needs rendering).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/BookData.h"

namespace formats {

// Draws a pool picture with the block's edit steps and annotation drawing,
// prepared for e-ink when `eink` is set; PNG bytes, or none on failure.
using PictureRenderer =
    std::function<std::vector<uint8_t>(const PictureAsset& asset, const BlockPicture& picture, bool eink)>;

struct ExportPictures {
  const PicturePool* pool = nullptr;  // not owned; none means the book has no pictures
  // When empty, RenderPictureEdits stands in: crops are applied, but
  // annotations and e-ink preparation are not drawn (said in the notices).
  PictureRenderer render;
};

enum class PictureStatus { kSkipped, kReady, kRenderFailed };

// The bytes a picture block exports: skipped when it has no picture or the
// pool holds no bytes for it; rendered when it has edit steps, an annotation
// drawing, or the book's e-ink switch is on (kRenderFailed when that gives
// nothing); otherwise the pool bytes unchanged. `notices` (may be null)
// receives a line for anything the stand-in renderer could not draw.
PictureStatus PrepareExportPicture(const BookData& book, const BookBlock& block, const ExportPictures& pictures,
                                   std::vector<uint8_t>& bytes, int32_t& width, int32_t& height,
                                   std::vector<std::u16string>* notices);

// The stand-in renderer: the crop steps applied to the decoded picture,
// written as PNG; none when the picture cannot be decoded.
std::vector<uint8_t> RenderPictureEdits(const PictureAsset& asset, const BlockPicture& picture);

// A picture converted for an export: no bytes when it could not be, and
// then whether that was its decoding (damaged, or of a format not read) or
// the encoding.
struct ConvertedPicture {
  std::vector<uint8_t> bytes;
  bool decoded = false;
};

// `bytes` as PNG: PNG data unchanged once the decoder has read it through,
// any other picture decoded and re-encoded.
ConvertedPicture PictureAsPng(const std::vector<uint8_t>& bytes);
// `bytes` as JPEG at quality 95.
ConvertedPicture TranscodeToJpeg(const std::vector<uint8_t>& bytes);

// What an export says of a picture it left out: "The picture of block 3
// could not be decoded and was left out of the EPUB." when it was not
// `decoded`, else "... could not be converted to JPEG and ..." with
// `format`. The block is numbered by its position in `book`, from 1.
std::u16string LeftOutPictureNotice(const BookData& book, uint32_t blockId, bool decoded, std::u16string_view format,
                                    std::u16string_view output);

}  // namespace formats
