// Drawings over picture blocks: stored byte for byte, the pictures they
// show kept in the pool, old marks converted, rescaled with their picture,
// renumbered on paste, and refused when they cannot be stored.
#include "document/PictureDrawings.h"

#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "drawing/PannFormat.h"
#include "platform/Archive.h"

using namespace docsupport;

namespace {

// Serialize runs in both directions and the archive decides which, so the document is taken by
// non-const reference even for saving.
std::vector<uint8_t> SaveDoc(CBrindlecastDoc& doc) {
  auto archive = platform::Archive::ForStoring();
  doc.Serialize(archive);
  return archive.TakeBuffer();
}

void LoadDoc(CBrindlecastDoc& doc, const std::vector<uint8_t>& bytes) {
  auto archive = platform::Archive::ForLoading(bytes);
  doc.Serialize(archive);
}

// Builds a three-node drawing: the root is node 1, the rectangle node 2 and the image node 3, and
// the tests below rely on these numbers and on the count of 3. The rectangle spans (0, 0) to (40,
// 20). Passing 0 gives an image that names no picture.
pathlib::Document DrawingShowing(uint32_t pictureId) {
  pathlib::Document drawing;
  pathlib::ShapeObject rect;
  rect.p1 = {40, 20};
  drawing.AddShape(0, rect, {});
  pathlib::ImageObject image;
  image.pictureKey = pictureId;
  image.pixelWidth = image.pixelHeight = 4;
  drawing.AddImage(0, image);
  return drawing;
}

// A failed decode is reported with EXPECT, since ASSERT cannot be used in a function that returns
// a value. The test then goes on with whatever drawing came back.
pathlib::Document DrawingOf(const BlockPicture& picture) {
  pathlib::Document drawing;
  EXPECT_TRUE(document::DecodeSceneDrawing(picture.annotations, drawing));
  return drawing;
}

// Fills the slots from 0 upwards in the order given, and slots without a value keep their default.
// A step has eight slots, so pass at most eight values.
PictureEditStep Step(uint32_t kind, std::initializer_list<float> values) {
  PictureEditStep step;
  step.kind = kind;
  int i = 0;
  for (float v : values) step.SetSlotFloat(i++, v);
  return step;
}

// A text block and a 100 x 50 picture block.
struct PictureDoc : TestDoc {
  // The text block is block 0 and the picture block 1, which is why the tests address Id(1) and
  // blocks[1].
  PictureDoc() : TestDoc({u"text"}) {
    doc.book.blocks.push_back(doc.NewPictureBlock(SolidPng(100, 50), 100, 50));
  }
  BlockPicture& Picture() { return Block(1).picture; }
};

TEST(PictureDrawings, DocumentWithDrawingsSavesByteForByteAndKeepsTheirPictures) {
  PictureDoc t;
  const uint32_t placed = t.doc.AddPicture(SolidPng(4, 4, 10), 4, 4);
  t.doc.AddPicture(SolidPng(3, 3, 20), 3, 3);  // shown by nothing
  ASSERT_TRUE(t.doc.SetPictureDrawing(t.Id(1), DrawingShowing(placed)));
  const std::vector<uint8_t> saved = SaveDoc(t.doc);

  CBrindlecastDoc loaded;
  LoadDoc(loaded, saved);
  // The picture the drawing places stays in the pool; the unused one goes.
  EXPECT_TRUE(loaded.pictures.contains(placed));
  // The pool held three pictures before saving.
  EXPECT_EQ(loaded.pictures.size(), 2u);  // the block's own and the placed one
  const auto& scene = loaded.book.blocks[1].picture.annotations;
  ASSERT_TRUE(scene);
  // The scene lists just the pictures its images place; the block's own picture is kept through
  // the block's pictureId instead.
  EXPECT_EQ(scene->pictureIds, (std::vector<uint32_t>{placed}));

  CBrindlecastDoc again;
  LoadDoc(again, SaveDoc(loaded));
  // Loading must lose and reorder nothing: a document read and saved again gives the same bytes,
  // and so does a second generation.
  EXPECT_EQ(SaveDoc(loaded), saved);
  EXPECT_EQ(SaveDoc(again), saved);
  EXPECT_EQ(again.book.blocks[1].picture.annotations->rawBytes, scene->rawBytes);
}

TEST(PictureDrawings, UnreadableDrawingsAreDroppedOnLoad) {
  PictureDoc t;
  // Set straight on the block, because SetPictureAnnotations refuses bytes that do not decode.
  auto broken = std::make_shared<model::ImageAnnotationScene>();
  broken->rawBytes = {'P', 'A', 'N', 'N', 9, 0, 0, 0, 1, 0, 0, 0};  // one object promised, none there
  t.Picture().annotations = broken;
  CBrindlecastDoc loaded;
  LoadDoc(loaded, SaveDoc(t.doc));
  EXPECT_FALSE(loaded.book.blocks[1].picture.annotations);
}

TEST(PictureDrawings, LegacyMarksBecomeDrawingObjects) {
  PictureDoc t;
  // Kind 5 holds left, top, width, height, red, green, blue and line width. Kind 7 holds centre,
  // length, thickness, angle in degrees and colour. The crops around them check that conversion
  // takes out the marks alone and keeps the crops in order.
  t.Picture().editSteps = {Crop(1, 2, 30, 20), Step(5, {10, 20, 100, 50, 300, -4, 7.9f, 4}), Crop(0, 0, 10, 10),
                           Step(7, {50, 50, 40, 10, 90, 0, 0, 255})};
  CBrindlecastDoc loaded;
  LoadDoc(loaded, SaveDoc(t.doc));
  const BlockPicture& picture = loaded.book.blocks[1].picture;
  EXPECT_EQ(picture.editSteps, (std::vector<PictureEditStep>{Crop(1, 2, 30, 20), Crop(0, 0, 10, 10)}));
  pathlib::Document drawing = DrawingOf(picture);
  ASSERT_EQ(drawing.Count(), 3u);
  const auto& rect = std::get<pathlib::ShapeObject>(drawing.GetNode(2).payload);
  EXPECT_EQ(rect.shapeKind, pathlib::ShapeKind::Rectangle);
  // The old frame lay inside its box, while an outline is centred on its path, so the path moves
  // in by half the line width: 10 + 4/2 = 12 and 10 + 100 - 4/2 = 108. The crop at (1, 2) before
  // the mark does not shift it.
  EXPECT_EQ(rect.p0, (pathlib::Point{12, 22}));
  EXPECT_EQ(rect.p1, (pathlib::Point{108, 68}));
  // Colour values are clamped to 0..255 and truncated: 300 becomes 255, -4 becomes 0 and 7.9
  // becomes 7.
  EXPECT_EQ(rect.style.outline.colors[0], pathlib::MakeColor(255, 0, 7, 255));
  EXPECT_EQ(rect.style.width, 4);
  EXPECT_FALSE(rect.style.filled);
  const auto& arrow = std::get<pathlib::ShapeObject>(drawing.GetNode(3).payload);
  EXPECT_EQ(arrow.shapeKind, pathlib::ShapeKind::Arrow);
  EXPECT_EQ(arrow.style.fill.colors[0], pathlib::MakeColor(0, 0, 255, 255));
  const pathlib::Rect bounds = drawing.VisibleBounds(3);
  // The length of 40 now runs vertically. The middle stays at y = 50, so the mark's first two
  // slots are its centre; read as a corner they would put it at 55.
  EXPECT_NEAR(bounds.y1 - bounds.y0, 40, 1e-9);  // turned a quarter about its centre
  EXPECT_NEAR((bounds.y0 + bounds.y1) / 2, 50, 1e-9);
}

TEST(PictureDrawings, MarksJoinAnExistingDrawingButNotANewerOne) {
  BlockPicture picture;
  picture.annotations = *document::MakeSceneFromDrawing(DrawingShowing(0));
  picture.editSteps = {Step(5, {0, 0, 10, 10, 1, 2, 3, 1})};
  EXPECT_TRUE(document::ConvertLegacyPictureMarks(picture));
  // Root, rectangle and image from before, plus the converted mark.
  EXPECT_EQ(DrawingOf(picture).Count(), 4u);
  EXPECT_FALSE(document::ConvertLegacyPictureMarks(picture));  // nothing left

  auto newer = std::make_shared<model::ImageAnnotationScene>();
  newer->rawBytes = {'P', 'A', 'N', 'N', 10, 0, 0, 0};
  picture.annotations = newer;
  picture.editSteps = {Step(5, {0, 0, 10, 10, 1, 2, 3, 1})};
  // A version 10 drawing cannot be decoded here, so nothing can be added to it. The mark stays an
  // edit step and the scene stays the same object, so neither is lost.
  EXPECT_FALSE(document::ConvertLegacyPictureMarks(picture));
  EXPECT_EQ(picture.editSteps.size(), 1u);
  EXPECT_EQ(picture.annotations, newer);
}

TEST(PictureDrawings, DrawingsScaleWithTheirPicture) {
  PictureDoc t;
  ASSERT_TRUE(t.doc.SetPictureDrawing(t.Id(1), DrawingShowing(0)));
  const auto before = t.Picture().annotations;
  ASSERT_TRUE(t.doc.SetBlockPicture(t.Id(1), SolidPng(200, 150), 200, 150));
  // Each axis has its own factor: 200/100 = 2 and 150/50 = 3 turn 40 x 20 into 80 x 60.
  EXPECT_EQ(DrawingOf(t.Picture()).VisibleBounds(2), (pathlib::Rect{0, 0, 80, 60}));
  ASSERT_TRUE(t.doc.Undo());
  // Compares pointers: undo brings back the very scene object, not a re-encoded copy.
  EXPECT_EQ(t.Picture().annotations, before);

  BlockPicture same;
  same.annotations = before;
  document::RescalePictureBlock(same, 100, 50, 100, 50);
  // An old width of 0 gives no scale factor, so the drawing is left alone, as it is when the size
  // has not changed.
  document::RescalePictureBlock(same, 0, 50, 100, 50);
  EXPECT_EQ(same.annotations, before);
}

TEST(PictureDrawings, DrawingsThatCannotBeStoredAreRefused) {
  PictureDoc t;
  pathlib::Document bad = DrawingShowing(0);
  pathlib::PathStyle style;
  // A line cap outside the format's range makes the whole drawing unstorable, though its other
  // objects are fine.
  style.lineCap = 5;
  bad.AddPath(0, pathlib::MakeRectPath({0, 0, 1, 1}), style);
  EXPECT_FALSE(t.doc.SetPictureDrawing(t.Id(1), bad));
  auto garbage = std::make_shared<model::ImageAnnotationScene>();
  garbage->rawBytes = {'P', 'A', 'N', 'N', 9, 0, 0, 0, 7};
  EXPECT_FALSE(t.doc.SetPictureAnnotations(t.Id(1), garbage));
  // The new picture itself is good, but picture and drawing are replaced together or not at all.
  EXPECT_FALSE(t.doc.ReplacePicture(t.Id(1), SolidPng(5, 5), 5, 5, garbage));
  EXPECT_TRUE(t.doc.UndoSteps().empty());

  // A drawing cleared to its root leaves no annotations.
  ASSERT_TRUE(t.doc.SetPictureDrawing(t.Id(1), DrawingShowing(0)));
  ASSERT_TRUE(t.doc.SetPictureDrawing(t.Id(1), pathlib::Document{}));
  EXPECT_FALSE(t.Picture().annotations);
}

TEST(PictureDrawings, PastedDrawingsNameTheirNewPictures) {
  PictureDoc source;
  const uint32_t own = source.Picture().pictureId;
  const uint32_t other = source.doc.AddPicture(SolidPng(4, 4, 30), 4, 4);
  pathlib::Document drawing = DrawingShowing(other);
  pathlib::ImageObject again;
  again.pictureKey = own;
  drawing.AddImage(0, again);
  pathlib::ImageObject missing;
  missing.pictureKey = 777;
  drawing.AddImage(0, missing);
  ASSERT_TRUE(source.doc.SetPictureDrawing(source.Id(1), drawing));
  FakeClipboard clipboard;
  ASSERT_TRUE(source.doc.CopyBlocks({source.Id(1)}, clipboard));

  TestDoc target;
  target.doc.AddPicture(SolidPng(9, 9), 9, 9);  // so that the new ids differ from the old
  target.doc.AddPicture(SolidPng(8, 8), 8, 8);
  target.doc.AddPicture(SolidPng(7, 7), 7, 7);
  ASSERT_TRUE(target.doc.PasteBlocks(clipboard));
  const BlockPicture& pasted = target.Block(0).picture;
  // Three of its own and two copied; the missing key 777 adds no entry.
  EXPECT_EQ(target.doc.pictures.size(), 5u);
  std::vector<uint64_t> keys;
  const pathlib::Document read = DrawingOf(pasted);
  // The visit follows the order in which the images were added, so the keys come out as other,
  // own, missing.
  read.ForEach(read.rootId, [&](uint32_t id, const pathlib::AffineMatrix2D&) {
    if (const auto* image = std::get_if<pathlib::ImageObject>(&read.GetNode(id).payload)) keys.push_back(image->pictureKey);
  });
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(target.doc.pictures.at(uint32_t(keys[0])).bytes, SolidPng(4, 4, 30));
  EXPECT_EQ(keys[1], pasted.pictureId);  // its own picture, under its new id
  EXPECT_EQ(keys[2], 0u);                // not among the copied pictures
  EXPECT_TRUE(pasted.annotations->pictureIdsKnown);
}

}  // namespace

namespace {

TEST(PictureDrawings, ClipboardCodecCarriesThePicturesADrawingShows) {
  PictureDoc source;
  const uint32_t placed = source.doc.AddPicture(SolidPng(4, 4, 30), 4, 4);
  const std::vector<uint8_t> bytes = source.doc.EncodeAnnotationDocument(DrawingShowing(placed));
  ASSERT_FALSE(bytes.empty());

  PictureDoc target;
  const uint32_t same = target.doc.AddPicture(SolidPng(4, 4, 30), 4, 4);
  pathlib::Document drawing;
  ASSERT_TRUE(target.doc.DecodeAnnotationDocument(bytes.data(), bytes.size(), drawing));
  EXPECT_EQ(pathlib::CollectImagePictureKeys(drawing), (std::vector<uint32_t>{same}));  // the pool entry is reused
  EXPECT_EQ(target.doc.pictures.size(), 2u);

  // Plain drawing bytes decode too; their pictures are not carried.
  const pathlib::Bytes plain = pathlib::EncodePann(DrawingShowing(placed));
  ASSERT_TRUE(target.doc.DecodeAnnotationDocument(plain.data(), plain.size(), drawing));
  // The image object itself remains, without a picture key, as the count of 3 below shows.
  EXPECT_TRUE(pathlib::CollectImagePictureKeys(drawing).empty());

  std::vector<uint8_t> damaged = bytes;
  damaged[4] = 2;  // bundle version 2
  EXPECT_FALSE(target.doc.DecodeAnnotationDocument(damaged.data(), damaged.size(), drawing));
  // A failed decode leaves the caller's drawing as the previous successful call filled it.
  EXPECT_EQ(drawing.Count(), 3u);  // untouched
}

}  // namespace
