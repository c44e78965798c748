// The document's command callbacks.
#include "document/DocumentCallbacks.h"

#include <utility>
#include <variant>

#include "document/BrindlecastDoc.h"
#include "drawing/PictureCompositing.h"

namespace document {
namespace {

// The picture id an object shows: 0 for an object that is not an image.
uint32_t ShownPicture(const pathlib::Document& drawing, uint32_t id) {
  // Yields null for any payload that is not an image. An image whose key is 0 also gives 0, so the
  // visitors below can take 0 as nothing to collect.
  const auto* image = std::get_if<pathlib::ImageObject>(&drawing.GetNode(id).payload);
  return image ? static_cast<uint32_t>(image->pictureKey) : 0;
}

}  // namespace

formats::PictureLoader MakeExternalEditPictureLoader(const exchange::ExchangePictures* pictures) {
  return [pictures](std::u16string_view reference) {
    formats::GatedPicture gated;
    const auto found = pictures->found.find(std::u16string(reference));
    // An unknown reference and an entry without bytes end alike, in a result whose picture was
    // never set.
    if (found == pictures->found.end() || found->second.bytes.empty()) return gated;
    gated.picture = std::make_shared<formats::PoolPicture>();
    // Copied, not moved, so the same reference can be loaded again and the picture does not depend
    // on the table.
    gated.picture->bytes = found->second.bytes;
    gated.picture->width = found->second.width;
    gated.picture->height = found->second.height;
    return gated;
  };
}

IdGenerator MakeNextBlockId(CBrindlecastDoc* doc) {
  // Hands out the current value, then advances: at 12 it returns 12 and leaves 13. PasteBlocks
  // draws on the same counter, so the ids do not clash.
  return [doc] { return doc->nextBlockId++; };
}

IdGenerator MakeNextVersionId(CBrindlecastDoc* doc) {
  return [doc] { return doc->nextVersionId++; };
}

PictureAdder MakePictureAdder(CBrindlecastDoc* doc) {
  return [doc](std::vector<uint8_t> bytes, int32_t width, int32_t height) {
    // Moved on, so the encoded bytes are not copied again here.
    return doc->AddPicture(std::move(bytes), width, height);
  };
}

formats::ExportPictures MakeExportPictures(const CBrindlecastDoc* doc) {
  formats::ExportPictures pictures;
  // Points at the document's own pool, not a copy of it.
  pictures.pool = &doc->pictures;
  pictures.render = [doc](const PictureAsset& asset, const BlockPicture& picture, bool eink) {
    // The e-ink type is read from the book at each render, while the caller decides per picture
    // whether e-ink applies.
    return pathlib::RenderPictureToPng(asset.bytes, picture, doc->pictures, {eink, doc->book.einkMode});
  };
  return pictures;
}

DrawingNodeVisitor MakePictureIdsInUseVisitor(const pathlib::Document* drawing, std::unordered_set<uint32_t>* ids) {
  return [drawing, ids](uint32_t id, const pathlib::AffineMatrix2D&) {
    if (const uint32_t picture = ShownPicture(*drawing, id)) ids->insert(picture);
  };
}

DrawingNodeVisitor MakePlacedPicturesVisitor(const pathlib::Document* drawing, std::set<uint32_t>* ids) {
  return [drawing, ids](uint32_t id, const pathlib::AffineMatrix2D&) {
    // An image placed several times is entered once, and the set gives the ids in ascending order.
    if (const uint32_t picture = ShownPicture(*drawing, id)) ids->insert(picture);
  };
}

}  // namespace document
