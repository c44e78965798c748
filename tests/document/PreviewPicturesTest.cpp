// The publish preview's pictures of a document: drawn as they print (colour
// steps, drawing, crops), each once, and without the document once made.
#include "document/PreviewPictures.h"

#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "EditedPicture.h"
#include "blockview/PageDivisionRequest.h"
#include "document/BrindlecastDoc.h"
#include "platform/ImageCodec.h"
#include "tests/support/DamagedPictures.h"

namespace {

TEST(PreviewPictures, EachPictureIsDrawnAsItPrintsAndOnce) {
  CBrindlecastDoc doc;
  doc.book.blocks.push_back(doc.NewTextBlock(u"Before the picture.", u""));
  // A red picture made grey with a black square drawn on it, cropped to
  // its left 160 pixels; and a plain picture.
  BookBlock edited = doc.NewPictureBlock(docsupport::SolidPng(200, 120, 230), 200, 120);
  docsupport::GreyWithBlackSquare(edited, 50);
  edited.picture.editSteps.push_back(docsupport::Crop(0, 0, 160, 120));
  doc.book.blocks.push_back(edited);
  doc.book.blocks.push_back(doc.NewPictureBlock(docsupport::SolidPng(40, 30, 30), 40, 30));
  const uint32_t editedId = doc.book.blocks[1].id, plainId = doc.book.blocks[2].id;

  publish::PreviewPictures pictures = document::PreviewPicturesOf(blockview::SnapshotBookData(doc.book), doc);
  ASSERT_TRUE(pictures.source);
  EXPECT_EQ(pictures.sizes.at(editedId).width, 160);
  // The document may change or go: the source has what it draws from.
  doc.book.blocks.clear();
  doc.pictures.clear();

  const auto bytes = pictures.source->PictureOf(editedId);
  ASSERT_TRUE(bytes);
  const platform::DecodeResult decoded =
      platform::DecodeImage(std::vector<uint8_t>(bytes->begin(), bytes->end()));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.image.width, 160);
  EXPECT_EQ(decoded.image.height, 120);
  const uint8_t* square = &decoded.image.pixels[(size_t(50) * 160 + 50) * 4];
  EXPECT_LT(square[0], 40);
  const uint8_t* grey = &decoded.image.pixels[(size_t(110) * 160 + 150) * 4];
  EXPECT_NEAR(grey[0], grey[1], 6);
  EXPECT_EQ(pictures.source->PictureOf(editedId), bytes);  // drawn once
  EXPECT_TRUE(pictures.source->PictureOf(plainId));
  EXPECT_FALSE(pictures.source->PictureOf(9999));
}

// A picture a disk fault damaged cannot be drawn: the preview shows a grey
// box in its place, and its result names the block, which the dialog
// numbers as the notices of the published files do.
TEST(PreviewPictures, APictureADiskFaultDamagedIsReportedUndrawn) {
  CBrindlecastDoc doc;
  docsupport::StartNewBook(doc);
  doc.book.blocks.push_back(doc.NewPictureBlock(docsupport::SolidPng(40, 30, 30), 40, 30));
  doc.book.blocks.push_back(
      doc.NewPictureBlock(testsupport::DamagedAsByADiskFault(docsupport::SolidPng(60, 40, 90)), 60, 40));
  doc.book.blocks.push_back(doc.NewTextBlock(u"After the pictures.", u""));
  const uint32_t damaged = doc.book.blocks[2].id;

  const BookData snapshot = blockview::SnapshotBookData(doc.book);
  const publish::PreviewPictures pictures = document::PreviewPicturesOf(snapshot, doc);
  typeset::PreviewRequest request;
  request.book = snapshot;
  for (const auto& [id, size] : pictures.sizes) request.pictureSizes[id] = size;
  request.pictures = pictures.source;
  typeset::PreviewResult result;
  typeset::PreviewAssets assets(request, result);
  for (const BookBlock& block : snapshot.blocks) {
    if (!block.IsPicture()) continue;
    std::string bytes;
    int32_t width = 0, height = 0;
    int scale = 0;
    EXPECT_EQ(assets.GetPicture(block, bytes, width, height, scale), 0) << "placed, as a grey box when undrawn";
    EXPECT_EQ(bytes.size() == 1, block.id == damaged);
  }
  EXPECT_EQ(result.undrawnPictures, std::vector<uint32_t>{damaged});
  EXPECT_EQ(publish::UndrawnPicturesText(doc.book, result.undrawnPictures),
            u"The picture of block 3 could not be drawn.");
}

}  // namespace
