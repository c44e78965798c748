// Tests of the pictures the EPUB, DOCX and Markdown exports write: each
// keeps the colour profile its pool picture embeds, as libjpeg and libpng
// read it back.
#include "formats/ExportPictures.h"

#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "formats/PublishDocx.h"
#include "formats/PublishEpub.h"
#include "formats/TextExport.h"
#include "tests/support/ColourPictures.h"

namespace formats {
namespace {

using exporttest::PictureBlock;
using exporttest::TempFolder;
using exporttest::TextBlock;
using exporttest::ZipEntry;
using testsupport::ColourFile;

struct ProfiledPicture {
  const char* file;
  bool cropped;
  const char* profile;  // the profile file the export must carry; "" for none
  int jpegComponents;
  int pngColourType;
};

// Pool pictures as they come in (a PNG kept as read, a JPEG), cropped (drawn
// again by the stand-in renderer), grey, and one whose profile is damaged.
constexpr ProfiledPicture kPictures[] = {
    {"swapped.png", false, "swapped-rgb.icc", 3, PNG_COLOR_TYPE_RGB},
    {"swapped.jpg", false, "swapped-rgb.icc", 3, PNG_COLOR_TYPE_RGB},
    {"swapped16.png", true, "swapped-rgb.icc", 3, PNG_COLOR_TYPE_RGB},
    {"grey.png", false, "grey-linear.icc", 1, PNG_COLOR_TYPE_GRAY},
    {"grey.jpg", true, "grey-linear.icc", 1, PNG_COLOR_TYPE_GRAY},
    {"wrong-size.jpg", false, "", 3, PNG_COLOR_TYPE_RGB},
};

BookData BookOfPictures(PicturePool& pool) {
  BookData book;
  book.blocks.push_back(TextBlock(1, u"Pictures."));
  uint32_t id = 1;
  for (const ProfiledPicture& picture : kPictures) {
    PictureAsset asset;
    asset.bytes = ColourFile(picture.file);
    asset.width = asset.height = 8;
    pool[id] = asset;
    BookBlock block = PictureBlock(1 + id, id);
    if (picture.cropped) block.picture.editSteps.push_back(PictureEditStep::MakeCrop(1, 1, 6, 6));
    book.blocks.push_back(std::move(block));
    ++id;
  }
  return book;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> Profile(const char* file) { return *file ? ColourFile(file) : std::vector<uint8_t>{}; }

}  // namespace

// The EPUB's JPEGs embed the profiles, and the book passes epubcheck.
TEST(ExportPictures, EpubJpegsCarryThePicturesProfiles) {
  TempFolder folder;
  PicturePool pool;
  const BookData book = BookOfPictures(pool);
  const auto path = folder / "book.epub";
  const EpubPublishSettings settings{"urn:uuid:12345678-1234-4234-8234-123456789abc", "2024-01-02T03:04:05Z",
                                     NoDropCaps};
  publish::ExportOptions options;
  options.title = u"Pictures";  // a package without a title fails epubcheck
  ASSERT_TRUE(PublishEpub(book, options, {&pool, {}}, path, settings).ok);
  int number = 0;
  for (const ProfiledPicture& picture : kPictures) {
    SCOPED_TRACE(picture.file);
    char name[32];
    std::snprintf(name, sizeof name, "OEBPS/img%03d.jpg", ++number);
    int components = 0;
    EXPECT_TRUE(testsupport::JpegProfileByLibjpeg(Bytes(ZipEntry(path, name)), &components) == Profile(picture.profile));
    EXPECT_EQ(components, picture.jpegComponents);
  }
  const auto check = exporttest::RunCommand("java -jar /usr/share/java/epubcheck.jar " + exporttest::Quote(path));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No errors or warnings detected."), std::string::npos) << check.output;
}

TEST(ExportPictures, DocxAndMarkdownPngsCarryThePicturesProfiles) {
  TempFolder folder;
  PicturePool pool;
  const BookData book = BookOfPictures(pool);
  const auto docx = folder / "book.docx";
  ASSERT_TRUE(PublishDocx(book, publish::ExportOptions{}, {&pool, {}}, docx).ok);
  const auto markdown = folder / "book.md";
  ASSERT_TRUE(ExportMarkdown(book, {&pool, {}}, markdown, true).ok);
  int number = 0;
  for (const ProfiledPicture& picture : kPictures) {
    SCOPED_TRACE(picture.file);
    ++number;
    char name[48];
    std::snprintf(name, sizeof name, "book_images/image-%03d.png", number);
    const std::vector<uint8_t> fromMarkdown = Bytes(exporttest::ReadFile(folder / name));
    std::snprintf(name, sizeof name, "word/media/image%d.png", number);
    for (const std::vector<uint8_t>& png : {Bytes(ZipEntry(docx, name)), fromMarkdown}) {
      int colourType = -1;
      EXPECT_TRUE(testsupport::PngProfileByLibpng(png, &colourType) == Profile(picture.profile));
      EXPECT_EQ(colourType, picture.pngColourType);
    }
  }
}

}  // namespace formats
