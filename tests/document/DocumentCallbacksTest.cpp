/*
 * Exercises the callables built over a document, a drawing or a set of exchanged pictures, either
 * by calling them directly or by handing them to the traversal or exporter that uses them. Each
 * callable gets a pointer to state the test owns, so that state must outlive it, and most results
 * are read back from there: id counters, the picture pool, sets of picture ids. The last test
 * follows a picture block with a drawing through Markdown export to a decoded PNG.
 */
#include "document/DocumentCallbacks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "DocumentTestSupport.h"
#include "EditedPicture.h"
#include "document/PictureDrawings.h"
#include "formats/TextExport.h"
#include "tests/support/TempFolder.h"

using namespace docsupport;

namespace {

TEST(DocumentCallbacksTest, ExternalEditLoaderGivesOnlyLoadedPicturesWithBytes) {
  exchange::ExchangePictures pictures;
  pictures.found[u"a.png"] = {{9, 8, 7}, 3, 1};
  // An entry that is found but holds no bytes must give no picture, just like a name listed as
  // missing or one that is not known at all.
  pictures.found[u"hollow.png"] = {{}, 3, 1};
  pictures.missing = {u"failed.png"};
  const auto load = document::MakeExternalEditPictureLoader(&pictures);
  const formats::GatedPicture found = load(u"a.png");
  ASSERT_TRUE(found.picture);
  EXPECT_EQ(found.picture->bytes, (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_EQ(found.picture->width, 3);
  EXPECT_EQ(found.picture->height, 1);
  for (const std::u16string reference : {u"hollow.png", u"failed.png", u"other.png"}) EXPECT_FALSE(load(reference).picture);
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
  // Hiding parts the two visitors: 9 still counts as in use, so the first set holds it, while the
  // visible traversal leaves it out.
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
  // Equal bytes still get an id of their own; the adder does not merge duplicates.
  const uint32_t second = add({1, 2}, 2, 1);
  EXPECT_NE(first, second);
  ASSERT_EQ(doc.pictures.count(first), 1u);
  EXPECT_EQ(doc.pictures.at(first).bytes, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(doc.pictures.at(first).width, 2);
}

TEST(DocumentCallbacksTest, ExportedPicturesCarryTheirDrawingAndTheBooksGreyLevels) {
  CBrindlecastDoc doc;
  doc.book.blocks.push_back(doc.NewPictureBlock(SolidPng(20, 10), 20, 10));
  doc.book.blocks[0].picture.annotations = docsupport::FilledBoxScene(2, 2, 8, 8, pathlib::MakeColor(0, 0, 0));

  const auto folder = testing_support::MakeTempFolder("export-pictures");
  std::filesystem::create_directories(folder);
  // The document is captured by reference, so each call exports with the book settings of that
  // moment and writes the same file name again.
  const auto exported = [&] {
    const auto report = formats::ExportMarkdown(doc.book, document::MakeExportPictures(&doc), folder / "b.md", true);
    EXPECT_TRUE(report.ok);
    std::ifstream in(folder / "b_images/image-001.png", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    return platform::DecodeImage(bytes).image;
  };
  const platform::RasterImage raw = platform::DecodeImage(SolidPng(20, 10)).image;
  const platform::RasterImage drawn = exported();
  ASSERT_EQ(drawn.width, 20);
  EXPECT_NE(drawn.pixels, raw.pixels);
  const auto pixel = [](const platform::RasterImage& image, int x, int y) {
    // Four bytes a pixel and no padding between rows: (15, 5) in a picture 20 wide starts at byte
    // (5 * 20 + 15) * 4 = 460.
    return &image.pixels[(size_t(y) * image.width + x) * 4];
  };
  // The black box covers (5, 5) and stops short of (15, 5), which must keep its colour.
  EXPECT_EQ(pixel(drawn, 5, 5)[0], 0);
  EXPECT_EQ(pixel(drawn, 15, 5)[0], raw.pixels[0]);

  // With the book's switch on and three grey levels, only black, 128 and
  // white are left.
  doc.book.einkEnabled = true;
  doc.book.einkMode = 3;
  const platform::RasterImage grey = exported();
  ASSERT_EQ(grey.width, 20);
  for (size_t i = 0; i < grey.pixels.size(); i += 4) {
    const uint8_t v = grey.pixels[i];
    EXPECT_TRUE(v == 0 || v == 128 || v == 255) << int(v);
    EXPECT_EQ(grey.pixels[i + 1], v);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
