#include "document/DocumentCallbacks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "DocumentTestSupport.h"

using namespace docsupport;

namespace {

std::vector<uint8_t> SolidJpeg(int width, int height) {
  platform::RasterImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t(width) * height * 4, 128);
  return platform::EncodeJpeg(image, 90).bytes;
}

class TempFolder {
 public:
  TempFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("quillfern-callbacks-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path_ / "pics");
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(path_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       std::streamsize(bytes.size()));
  }

 private:
  std::filesystem::path path_;
};

platform::ImageFormat FormatOf(const std::vector<uint8_t>& bytes) { return platform::SniffImageFormat(bytes); }

TEST(DocumentCallbacksTest, FileLoaderResolvesAgainstTheMarkdownFolderAndPreparesPictures) {
  TempFolder folder;
  const auto png = SolidPng(7, 5);
  folder.Write("pics/a.PNG", png);
  folder.Write("pics/b.jpg", SolidJpeg(9, 4));
  folder.Write("pics/empty.png", {});
  folder.Write("pics/junk.png", {1, 2, 3, 4});
  const auto load = document::MakeFilePictureLoader(folder.path());
  std::vector<uint8_t> bytes;
  int32_t width = 0, height = 0;

  ASSERT_TRUE(load(u"pics/a.PNG", bytes, width, height));
  EXPECT_EQ(bytes, png);  // a ".png" file keeps its bytes
  EXPECT_EQ(width, 7);
  EXPECT_EQ(height, 5);

  ASSERT_TRUE(load((folder.path() / "pics/b.jpg").u16string(), bytes, width, height));  // absolute: unchanged
  EXPECT_EQ(FormatOf(bytes), platform::ImageFormat::Png);                                 // re-encoded as PNG
  EXPECT_EQ(width, 9);
  EXPECT_EQ(height, 4);

  for (const std::u16string reference : {u"pics/missing.png", u"pics/empty.png", u"pics/junk.png", u"pics"})
    EXPECT_FALSE(load(reference, bytes, width, height)) << std::filesystem::path(reference);
}

TEST(DocumentCallbacksTest, PublicationLoaderPreparesStoredBytesByReference) {
  const auto png = SolidPng(3, 2);
  const document::PublicationPictures table{
      {u"media/x.Png", png}, {u"media/y.jpeg", SolidJpeg(4, 6)}, {u"media/z.gif", {1, 2, 3}}};
  const auto load = document::MakePublicationPictureLoader(&table);
  std::vector<uint8_t> bytes;
  int32_t width = 0, height = 0;
  ASSERT_TRUE(load(u"media/x.Png", bytes, width, height));
  EXPECT_EQ(bytes, png);
  ASSERT_TRUE(load(u"media/y.jpeg", bytes, width, height));
  EXPECT_EQ(FormatOf(bytes), platform::ImageFormat::Png);
  EXPECT_EQ(width, 4);
  EXPECT_EQ(height, 6);
  EXPECT_FALSE(load(u"media/z.gif", bytes, width, height));
  EXPECT_FALSE(load(u"media/absent.png", bytes, width, height));
}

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
