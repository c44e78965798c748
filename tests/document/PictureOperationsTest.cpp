#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "tests/support/ColourPictures.h"
#include "tests/support/LargeJpeg.h"

#include "DocumentTestSupport.h"
#include "document/PictureThumbnail.h"

using namespace docsupport;

namespace {

model::SharedAnnotationScene Scene(std::vector<uint8_t> rawBytes) {
  auto scene = std::make_shared<model::ImageAnnotationScene>();
  scene->rawBytes = std::move(rawBytes);
  return scene;
}

// A text block and a 100 x 50 picture block cropped to (10, 20, 30, 10).
struct PictureDoc : TestDoc {
  PictureDoc() : TestDoc({u"text"}) {
    BookBlock picture = doc.NewPictureBlock(SolidPng(100, 50), 100, 50);
    picture.picture.editSteps = {Crop(10, 20, 30, 10)};
    doc.RefreshBlockThumbnail(picture);
    doc.book.blocks.push_back(std::move(picture));
  }
  BlockPicture& Picture() { return Block(1).picture; }
};

TEST(PictureOperationsTest, PoolIdsAndDuplicates) {
  CBrindlecastDoc doc;
  const std::vector<uint8_t> bytes = {1, 2, 3};
  const uint32_t first = doc.AddPicture(bytes, 3, 1);
  const uint32_t second = doc.AddPicture(bytes, 3, 1);
  EXPECT_NE(first, second);
  EXPECT_EQ(doc.FindOrAddPicture(bytes, 3, 1), first);
  EXPECT_NE(doc.FindOrAddPicture(bytes, 3, 2), first);  // another size is another picture
  const uint32_t empty = doc.FindOrAddPicture({}, 0, 0);
  EXPECT_NE(doc.FindOrAddPicture({}, 0, 0), empty);  // empty bytes always add
  EXPECT_EQ(doc.pictures.size(), 5u);
}

TEST(PictureOperationsTest, NewBytesRescaleTheCropAndUndoRestoresIt) {
  PictureDoc t;
  const uint32_t oldId = t.Picture().pictureId;
  ASSERT_TRUE(t.doc.SetBlockPicture(t.Id(1), SolidPng(200, 100), 200, 100));
  const PictureEditStep& crop = t.Picture().editSteps[0];
  EXPECT_EQ(SlotAsFloat(crop, 0), 20.0f);
  EXPECT_EQ(SlotAsFloat(crop, 1), 40.0f);
  EXPECT_EQ(SlotAsFloat(crop, 2), 60.0f);
  EXPECT_EQ(SlotAsFloat(crop, 3), 20.0f);
  EXPECT_NE(t.Picture().pictureId, oldId);
  EXPECT_EQ(t.Picture().thumbnailWidth, 60);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(t.Picture().pictureId, oldId);
  EXPECT_EQ(t.Picture().editSteps[0], Crop(10, 20, 30, 10));
  EXPECT_EQ(t.Picture().thumbnailWidth, 30);
}

TEST(PictureOperationsTest, ThumbnailsFitAndFollowTheCrop) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<PictureEditStep> edits;
    int thumbWidth, thumbHeight;
  };
  const Case cases[] = {
      {"small stays", 40, 30, {}, 40, 30},
      {"fits as it is", 400, 100, {}, 400, 100},
      {"wide", 2048, 256, {}, 512, 64},
      {"tall", 300, 1200, {}, 64, 256},
      {"both sides shrink", 2000, 500, {}, 512, 128},
      {"sizes truncate", 1000, 700, {}, 365, 256},
      {"a line keeps one column", 1, 10000, {}, 1, 256},
      {"and one row", 100000, 1, {}, 512, 1},
      {"cropped", 1000, 1000, {Crop(100, 100, 400, 100)}, 400, 100},
      {"crop outside keeps the corner pixel", 40, 30, {Crop(50, 50, 10, 10)}, 1, 1},
      {"crops in order", 100, 100, {Crop(10, 10, 50, 50), Crop(0, 0, 20, 10)}, 20, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BlockPicture picture;
    picture.pictureId = 1;
    picture.editSteps = c.edits;
    RebuildPictureThumbnail(picture, PictureAsset{SolidPng(c.width, c.height), c.width, c.height}, {});
    EXPECT_EQ(picture.thumbnailWidth, c.thumbWidth);
    EXPECT_EQ(picture.thumbnailHeight, c.thumbHeight);
    const auto decoded = platform::DecodeImage(picture.thumbnail);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.image.width, c.thumbWidth);
    EXPECT_EQ(decoded.image.pixels[0], 200);  // the colour survives averaging
  }
  BlockPicture broken;
  broken.thumbnail = {1};
  broken.thumbnailWidth = 5;
  RebuildPictureThumbnail(broken, PictureAsset{{1, 2, 3}, 1, 1}, {});
  EXPECT_TRUE(broken.thumbnail.empty());
  EXPECT_EQ(broken.thumbnailWidth, 0);
}

// The cache may hold a picture reduced (one too large to paint whole): its
// crops are then scaled to it, and the thumbnail shows the same part.
TEST(PictureOperationsTest, ThumbnailsFromAReducedCachedPictureFollowTheCrop) {
  const PictureAsset asset{SolidPng(1000, 1000), 1000, 1000};
  platform::RasterImage reduced{250, 250, std::vector<uint8_t>(250 * 250 * 4, 200)};
  PictureCache cache;
  cache[1] = std::make_shared<const platform::RasterImage>(std::move(reduced));
  BlockPicture picture;
  picture.pictureId = 1;
  picture.editSteps = {Crop(100, 100, 400, 100)};
  RebuildPictureThumbnail(picture, asset, cache, {});
  // A quarter of the 400 x 100 crop: the crop cut from the reduced picture.
  EXPECT_EQ(picture.thumbnailWidth, 100);
  EXPECT_EQ(picture.thumbnailHeight, 25);
}

// A thumbnail is only ever shown: a picture under a colour profile is
// converted to sRGB for it, scaled down or not, and the thumbnail of a new
// block alike.
TEST(PictureOperationsTest, ThumbnailsShowAProfilesColoursInSrgb) {
  const auto [r, g, b] = testsupport::kSwappedSample;
  const testsupport::ColourRgb srgb = testsupport::SwappedInSrgb(r, g, b);
  const std::vector<uint8_t> small = testsupport::ColourFile("swapped.png");
  platform::RasterImage wide = platform::DecodeImage(small).image;
  const std::vector<uint8_t> profile = wide.iccProfile;
  wide = platform::RasterImage(1024, 8, {});
  for (int i = 0; i < 1024 * 8; ++i) wide.pixels.insert(wide.pixels.end(), {uint8_t(r), uint8_t(g), uint8_t(b), 255});
  wide.iccProfile = profile;
  const auto expectShown = [&](const std::vector<uint8_t>& thumbnail) {
    const auto decoded = platform::DecodeImage(thumbnail);
    ASSERT_TRUE(decoded.ok());
    EXPECT_TRUE(decoded.image.iccProfile.empty());
    EXPECT_NEAR(decoded.image.pixels[0], srgb.r, 2);
    EXPECT_NEAR(decoded.image.pixels[1], srgb.g, 2);
    EXPECT_NEAR(decoded.image.pixels[2], srgb.b, 2);
  };
  for (const PictureAsset& asset : {PictureAsset{small, 8, 8}, PictureAsset{platform::EncodePng(wide).bytes, 1024, 8}}) {
    BlockPicture picture;
    picture.pictureId = 1;
    RebuildPictureThumbnail(picture, asset, {});
    expectShown(picture.thumbnail);
  }
  std::vector<uint8_t> thumbnail;
  int32_t width = 0, height = 0;
  MakeNewBlockThumbnail(wide, 1024, 8, {}, thumbnail, width, height);
  EXPECT_EQ(width, 512);
  expectShown(thumbnail);
}

TEST(PictureOperationsTest, UndoKeepsThumbnailsInsteadOfRebuildingThem) {
  PictureDoc t;
  const auto original = t.Picture().thumbnail;
  ASSERT_FALSE(original.empty());
  ASSERT_TRUE(t.doc.SetBlockPictureEdits(t.Id(1), {Crop(0, 0, 50, 50)}));
  const auto edited = t.Picture().thumbnail;
  // Pool bytes that no longer decode: any rebuild would leave no thumbnail.
  for (auto& [id, asset] : t.doc.pictures) asset.bytes = {0};
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(t.Picture().thumbnail, original);
  ASSERT_TRUE(t.doc.Redo());
  EXPECT_EQ(t.Picture().thumbnail, edited);
}

TEST(PictureOperationsTest, DrawingsFromNewerVersionsNeedAYes) {
  for (bool yes : {false, true}) {
    PictureDoc t;
    const auto preserved = Scene({'P', 'A', 'N', 'N', 99, 0, 0, 0});
    t.Picture().annotations = preserved;
    t.host.answerYes = yes;
    EXPECT_EQ(t.doc.SetPictureAnnotations(t.Id(1), nullptr), yes);
    ASSERT_EQ(t.host.questions.size(), 1u);
    EXPECT_EQ(t.host.questions[0],
              u"This picture's annotations were made by a newer version of Quillfern.\n\nThey cannot be shown or "
              u"edited here, and have been kept in the file untouched. Saving this change would replace them "
              u"permanently.\n\nReplace them?");
    EXPECT_EQ(t.Picture().annotations == nullptr, yes);
    EXPECT_EQ(t.doc.UndoSteps().size(), yes ? 1u : 0u);
    // Replacing picture and drawing together never asks and never replaces.
    t.Picture().annotations = preserved;
    EXPECT_FALSE(t.doc.ReplacePicture(t.Id(1), SolidPng(5, 5), 5, 5, nullptr));
    EXPECT_EQ(t.Picture().annotations, preserved);
  }
}

TEST(PictureOperationsTest, EmptyScenesLeaveNoDrawing) {
  PictureDoc t;
  ASSERT_TRUE(t.doc.SetPictureAnnotations(t.Id(1), Scene({'P', 'A', 'N', 'N', 12, 0, 0, 0})));
  EXPECT_NE(t.Picture().annotations, nullptr);
  EXPECT_TRUE(t.host.questions.empty());
  t.host.answerYes = true;  // every stored drawing is a preserved one in this build
  ASSERT_TRUE(t.doc.SetPictureAnnotations(t.Id(1), Scene({})));
  EXPECT_EQ(t.Picture().annotations, nullptr);
  EXPECT_EQ(t.doc.UndoSteps().size(), 2u);
}

TEST(PictureOperationsTest, SelectPoolPictureNeedsAPoolPictureWithBytes) {
  PictureDoc t;
  const uint32_t empty = t.doc.AddPicture({}, 0, 0);
  const uint32_t other = t.doc.AddPicture(SolidPng(50, 25), 50, 25);
  EXPECT_FALSE(t.doc.SelectPoolPicture(t.Id(1), 0));
  EXPECT_FALSE(t.doc.SelectPoolPicture(t.Id(1), 999));
  EXPECT_FALSE(t.doc.SelectPoolPicture(t.Id(1), empty));
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  ASSERT_TRUE(t.doc.SelectPoolPicture(t.Id(1), other));
  EXPECT_EQ(t.Picture().pictureId, other);
  EXPECT_EQ(t.Picture().editSteps[0], Crop(5, 10, 15, 5));  // scaled to half size
}

TEST(PictureOperationsTest, PictureOperationsRefuseOtherBlocks) {
  PictureDoc t;
  for (uint32_t id : {t.Id(0), 999u}) {
    EXPECT_FALSE(t.doc.SetBlockPicture(id, SolidPng(2, 2), 2, 2));
    EXPECT_FALSE(t.doc.ReplacePicture(id, SolidPng(2, 2), 2, 2, nullptr));
    EXPECT_FALSE(t.doc.SetBlockPictureEdits(id, {}));
    EXPECT_FALSE(t.doc.SetPictureAnnotations(id, nullptr));
    EXPECT_FALSE(t.doc.SelectPoolPicture(id, t.Picture().pictureId));
  }
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  EXPECT_TRUE(t.view.hints.empty());
}

TEST(PictureOperationsTest, EinkSwitchKeepsTheChosenMode) {
  TestDoc t;
  t.doc.book.einkMode = 0;
  ASSERT_TRUE(t.doc.PrepareImagesForEink(true));
  EXPECT_EQ(t.doc.book.einkMode, 1);
  t.doc.book.einkMode = 3;
  ASSERT_TRUE(t.doc.PrepareImagesForEink(false));
  ASSERT_TRUE(t.doc.PrepareImagesForEink(true));
  EXPECT_EQ(t.doc.book.einkMode, 3);
  EXPECT_TRUE(t.doc.PrepareImagesForEink(true));  // unchanged: nothing recorded
  EXPECT_EQ(t.doc.UndoSteps().size(), 3u);
}

TEST(PictureOperationsTest, NewPictureBlockWithAndWithoutBytes) {
  CBrindlecastDoc doc;
  const BookBlock empty = doc.NewPictureBlock({}, 0, 0);
  EXPECT_EQ(empty.kind, kBlockPicture);
  EXPECT_EQ(empty.picture.pictureId, 0u);
  EXPECT_TRUE(doc.pictures.empty());
  const BookBlock full = doc.NewPictureBlock(SolidPng(10, 6), 10, 6);
  EXPECT_NE(full.picture.pictureId, 0u);
  EXPECT_EQ(full.picture.thumbnailWidth, 10);
  EXPECT_NE(full.id, empty.id);
}

}  // namespace

namespace {

std::vector<uint8_t> SolidJpeg(int width, int height) {
  platform::RasterImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t(width) * height * 4, 200);
  return platform::EncodeJpeg(image, 90).bytes;
}

}  // namespace

TEST(PictureOperationsTest, BlocksSharingAPictureShareOneReducedDecode) {
  PicturePool pool;
  pool[7] = PictureAsset{SolidJpeg(2048, 1024), 2048, 1024};
  std::vector<BookBlock> blocks(20);
  for (auto& block : blocks) {
    block.kind = kBlockPicture;
    block.picture.pictureId = 7;
  }
  blocks[3].picture.editSteps = {Crop(100, 100, 400, 100)};
  std::vector<BlockPicture*> pictures;
  for (auto& block : blocks) pictures.push_back(&block.picture);
  EXPECT_TRUE(RebuildPictureThumbnails(pictures, pool[7], {}));
  EXPECT_EQ(blocks[0].picture.thumbnailWidth, 512);
  EXPECT_EQ(blocks[19].picture.thumbnailHeight, 256);
  EXPECT_EQ(blocks[3].picture.thumbnailWidth, 400);
  EXPECT_EQ(blocks[3].picture.thumbnailHeight, 100);

  // A thumbnail needs a quarter of this picture; a crop needs all of it.
  std::vector<const BlockPicture*> whole = {&blocks[0].picture};
  EXPECT_EQ(DecodeForThumbnails(pool[7], whole).scale, 0.25);
  whole.push_back(&blocks[3].picture);
  EXPECT_EQ(DecodeForThumbnails(pool[7], whole).scale, 1.0);

  // A 60-megapixel camera photo is over the thumbnail limit at full size;
  // it is decoded at a quarter and still gets its thumbnail.
  pool[8] = PictureAsset{testsupport::LargeJpeg(9000, 6700), 9000, 6700};
  const ThumbnailSource reduced = DecodeForThumbnails(pool[8], {});
  ASSERT_NE(reduced.image, nullptr);
  EXPECT_EQ(reduced.image->width, 1125);
  EXPECT_EQ(reduced.scale, 0.125);
  BlockPicture photo;
  photo.pictureId = 8;
  photo.editSteps.push_back(PictureEditStep::MakeCrop(0, 0, 400, 300));  // a crop wants it whole, yet it fits
  RebuildPictureThumbnail(photo, pool[8], {});
  // Decoded at a half, the 400 x 300 crop is 200 x 150 pixels.
  EXPECT_EQ(photo.thumbnailWidth, 200);
  EXPECT_EQ(photo.thumbnailHeight, 150);
}

namespace {

// The book as a file holds it, read into a new document.
void ReadInto(CBrindlecastDoc& reader, CBrindlecastDoc& writer) {
  auto store = platform::Archive::ForStoring();
  writer.Serialize(store);
  const std::vector<uint8_t> bytes = store.TakeBuffer();
  auto load = platform::Archive::ForLoading(bytes);
  reader.Serialize(load);
}

// Runs the job for the picture block at `index` and takes its thumbnails.
std::vector<uint32_t> MakeShownThumbnails(CBrindlecastDoc& doc, size_t index) {
  std::optional<ThumbnailJob> job = doc.MakeThumbnailJob(doc.book.blocks.at(index).id);
  if (!job) return {};
  RunThumbnailJob(*job);
  return doc.TakeThumbnails(*job);
}

// Three picture blocks, two of them showing one picture (one cropped), the
// third another, with their thumbnails made as an edit makes them.
struct ThreePictures : TestDoc {
  ThreePictures() : TestDoc({u"text"}) {
    const std::vector<uint8_t> shared = SolidPng(900, 300, 10), other = SolidPng(80, 60, 90);
    doc.book.blocks.push_back(doc.NewPictureBlock(shared, 900, 300));
    BookBlock cropped = doc.NewPictureBlock({}, 0, 0);
    cropped.picture.pictureId = doc.book.blocks[1].picture.pictureId;
    cropped.picture.editSteps = {Crop(100, 50, 200, 200)};
    doc.RefreshBlockThumbnail(cropped);
    doc.book.blocks.push_back(std::move(cropped));
    doc.book.blocks.push_back(doc.NewPictureBlock(other, 80, 60));
  }
};

}  // namespace

// A book read from a file decodes no picture: every picture block's
// thumbnail is due, at the size it will have. Shown, the blocks that share
// a picture get theirs from one job, the same thumbnails an edit makes; an
// undo meanwhile leaves the others due.
TEST(PictureOperationsTest, AnOpenedBookMakesThumbnailsOnlyAsTheyAreShown) {
  ThreePictures made;
  CBrindlecastDoc read;
  ReadInto(read, made.doc);
  for (size_t i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const BlockPicture& due = read.book.blocks.at(i).picture;
    const BlockPicture& eager = made.doc.book.blocks.at(i).picture;
    EXPECT_TRUE(due.ThumbnailDue());
    EXPECT_EQ(due.thumbnailWidth, eager.thumbnailWidth);
    EXPECT_EQ(due.thumbnailHeight, eager.thumbnailHeight);
  }

  ASSERT_TRUE(read.InsertEmptyBlockAfter(read.book.blocks[0].id));
  ASSERT_TRUE(read.Undo());
  EXPECT_TRUE(read.book.blocks[3].picture.ThumbnailDue());

  EXPECT_EQ(MakeShownThumbnails(read, 2), (std::vector<uint32_t>{read.book.blocks[2].id, read.book.blocks[1].id}));
  for (size_t i = 1; i <= 2; ++i) EXPECT_EQ(read.book.blocks[i].picture, made.doc.book.blocks[i].picture) << i;
  EXPECT_TRUE(read.book.blocks[3].picture.ThumbnailDue());
  EXPECT_TRUE(MakeShownThumbnails(read, 1).empty()) << "nothing is due any more for that picture";
}

// A job made before the block, the book or the e-ink setting changed takes
// nothing: what it made no longer shows what the block shows.
TEST(PictureOperationsTest, AThumbnailMadeBeforeAChangeIsNotTaken) {
  ThreePictures made;
  const struct {
    const char* what;
    std::function<void(CBrindlecastDoc&)> change;
  } cases[] = {
      {"the block's edits", [](CBrindlecastDoc& doc) { doc.SetBlockPictureEdits(doc.book.blocks[3].id, {Crop(0, 0, 8, 8)}); }},
      {"the book read again", [&](CBrindlecastDoc& doc) { ReadInto(doc, made.doc); }},
      {"e-ink", [](CBrindlecastDoc& doc) { doc.PrepareImagesForEink(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CBrindlecastDoc read;
    ReadInto(read, made.doc);
    std::optional<ThumbnailJob> job = read.MakeThumbnailJob(read.book.blocks[3].id);
    ASSERT_TRUE(job);
    RunThumbnailJob(*job);
    c.change(read);
    EXPECT_TRUE(read.TakeThumbnails(*job).empty());
  }
}
