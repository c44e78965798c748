// The pictures of the EPUB, DOCX and Markdown exports: a picture whose bytes
// a disk fault damaged is left out of each, with a notice that names its
// block, and every picture file that is written decodes.
#include "formats/ExportPictures.h"

#include <functional>

#include "ExportTestSupport.h"
#include "formats/PublishDocx.h"
#include "formats/PublishEpub.h"
#include "formats/TextExport.h"
#include "platform/ImageCodec.h"
#include "tests/support/DamagedPictures.h"
#include "text/ExportText.h"

namespace formats {
namespace {

using exporttest::PictureBlock;
using exporttest::TempFolder;
using exporttest::TextBlock;

const EpubPublishSettings kFixed{"urn:uuid:12345678-1234-4234-8234-123456789abc", "2024-01-02T03:04:05Z", NoDropCaps};

bool Decodes(const std::string& bytes) {
  return platform::DecodeImage(std::vector<uint8_t>(bytes.begin(), bytes.end())).ok();
}

TEST(ExportPicturesTest, PicturesADiskFaultDamagedAreLeftOutAndNamed) {
  // Block 2 is sound; block 4 (a PNG) and block 6 (a JPEG) are damaged.
  PicturePool pool;
  pool[1] = exporttest::Picture(60, 40);
  pool[2] = exporttest::Picture(60, 40);
  testsupport::DamageAsADiskFault(pool[2].bytes);
  platform::RasterImage photo{80, 60, std::vector<uint8_t>(size_t(80) * 60 * 4, 150)};
  pool[3].bytes = testsupport::DamagedAsByADiskFault(platform::EncodeJpeg(photo, 90).bytes);
  pool[3].width = 80;
  pool[3].height = 60;
  for (const uint32_t id : {2u, 3u}) ASSERT_FALSE(platform::DecodeImage(pool[id].bytes).ok()) << id;
  BookData book;
  book.blocks.push_back(TextBlock(1, u"Before the pictures."));
  book.blocks.push_back(PictureBlock(2, 1));
  book.blocks.push_back(TextBlock(3, u"Between them."));
  book.blocks.push_back(PictureBlock(4, 2));
  book.blocks.push_back(TextBlock(5, u"And again."));
  book.blocks.push_back(PictureBlock(6, 3));
  publish::ExportOptions options;
  options.title = u"Pictures";

  struct Case {
    const char* name;
    std::function<ExportReport(const std::filesystem::path&)> write;
    std::u16string notice;  // with a # for the block's number
    std::function<std::vector<std::string>(const std::filesystem::path&)> pictures;
  };
  const auto entries = [](const char* prefix) {
    return [prefix](const std::filesystem::path& file) {
      std::vector<std::string> found;
      for (const std::string& name : exporttest::ZipEntries(file)) {
        if (name.starts_with(prefix)) found.push_back(exporttest::ZipEntry(file, name));
      }
      return found;
    };
  };
  const Case cases[] = {
      {"p.epub", [&](auto& path) { return PublishEpub(book, options, {&pool, {}}, path, kFixed); },
       u"The picture of block # could not be converted to JPEG and was left out of the EPUB.",
       entries("OEBPS/img")},
      {"p.docx", [&](auto& path) { return PublishDocx(book, options, {&pool, {}}, path); },
       u"The picture of block # could not be converted to PNG and was left out of the DOCX file.",
       entries("word/media/")},
      {"p.md", [&](auto& path) { return ExportMarkdown(book, {&pool, {}}, path, true); },
       u"The picture of block # could not be converted to PNG and was left out of the Markdown file.",
       [](const std::filesystem::path& file) {
         std::vector<std::string> found;
         for (const auto& entry : std::filesystem::directory_iterator(file.parent_path() / "p_images"))
           found.push_back(exporttest::ReadFile(entry.path()));
         return found;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const auto path = folder / c.name;
    const ExportReport report = c.write(path);
    ASSERT_TRUE(report.ok) << text::NarrowUtf8(report.message);
    std::vector<std::u16string> expected;
    for (const char16_t* number : {u"4", u"6"}) {
      std::u16string notice = c.notice;
      notice.replace(notice.find(u'#'), 1, number);
      expected.push_back(notice);
    }
    EXPECT_EQ(report.notices, expected);
    const std::vector<std::string> written = c.pictures(path);
    ASSERT_EQ(written.size(), 1u) << "the sound picture alone";
    EXPECT_TRUE(Decodes(written[0]));
  }
}

}  // namespace
}  // namespace formats
