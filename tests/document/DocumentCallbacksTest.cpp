#include "document/DocumentCallbacks.h"

#include <gtest/gtest.h>


#include "DocumentTestSupport.h"

using namespace docsupport;

namespace {

TEST(DocumentCallbacksTest, ExternalEditLoaderGivesOnlyLoadedPicturesWithBytes) {
  exchange::ExchangePictures pictures;
  pictures.found[u"a.png"] = {{9, 8, 7}, 3, 1};
  pictures.found[u"hollow.png"] = {{}, 3, 1};
  pictures.missing = {u"failed.png"};
  const auto load = document::MakeExternalEditPictureLoader(&pictures);
  std::vector<uint8_t> bytes;
  int32_t width = 0, height = 0;
  ASSERT_TRUE(load(u"a.png", bytes, width, height));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 1);
  for (const std::u16string reference : {u"hollow.png", u"failed.png", u"other.png"})
    EXPECT_FALSE(load(reference, bytes, width, height));
}

TEST(DocumentCallbacksTest, DrawingVisitorsCollectTheShownPictures) {
  pathlib::Document drawing;
  const auto image = [](uint64_t key) {
    pathlib::ImageObject object;
    object.pictureKey = key;
    return object;
  };
  const uint32_t group = drawing.AddGroup(drawing.rootId);
  drawing.AddImage(group, image(5));
  drawing.AddImage(drawing.rootId, image(5));  // the same picture twice
  drawing.AddImage(drawing.rootId, image(0));  // no picture
  drawing.AddGroup(group);                     // not an image
  const uint32_t hidden = drawing.AddImage(drawing.rootId, image(9));
  drawing.GetNode(hidden).visible = false;

  std::unordered_set<uint32_t> inUse;
  drawing.ForEach(drawing.rootId, document::MakePictureIdsInUseVisitor(&drawing, &inUse));
  EXPECT_EQ(inUse, (std::unordered_set<uint32_t>{5, 9}));
  std::set<uint32_t> placed;
  drawing.ForEachVisible(drawing.rootId, document::MakePlacedPicturesVisitor(&drawing, &placed));
  EXPECT_EQ(placed, (std::set<uint32_t>{5}));
}

TEST(DocumentCallbacksTest, IdGeneratorsAdvanceTheirCountersAndTheAdderFillsThePool) {
  CBrindlecastDoc doc;
  doc.nextBlockId = 40;
  doc.nextVersionId = 7;
  const auto nextBlock = document::MakeNextBlockId(&doc);
  const auto nextVersion = document::MakeNextVersionId(&doc);
  EXPECT_EQ(nextBlock(), 40u);
  EXPECT_EQ(nextBlock(), 41u);
  EXPECT_EQ(doc.nextBlockId, 42u);
  EXPECT_EQ(nextVersion(), 7u);
  EXPECT_EQ(doc.nextVersionId, 8u);
  EXPECT_EQ(doc.nextBlockId, 42u);

  const auto add = document::MakePictureAdder(&doc);
  const uint32_t first = add({1, 2}, 2, 1);
  const uint32_t second = add({1, 2}, 2, 1);
  EXPECT_NE(first, second);
  ASSERT_EQ(doc.pictures.count(first), 1u);
  EXPECT_EQ(doc.pictures.at(first).bytes, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(doc.pictures.at(first).width, 2);
}

}  // namespace
