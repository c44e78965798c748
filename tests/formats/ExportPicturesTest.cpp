// The pictures of the EPUB, DOCX and Markdown exports: each keeps the colour
// profile its pool picture embeds, as libjpeg and libpng read it back; a
// picture whose bytes a disk fault damaged is left out of each, with a notice
// that names its block, and every picture file that is written decodes.
#include "formats/ExportPictures.h"

#include <gtest/gtest.h>

#include <functional>

#include "ExportTestSupport.h"
#include "formats/PublishDocx.h"
#include "formats/PublishEpub.h"
#include "formats/TextExport.h"
#include "platform/ImageCodec.h"
#include "tests/support/ColourPictures.h"
#include "tests/support/DamagedPictures.h"
#include "text/ExportText.h"

namespace formats {
namespace {

using exporttest::PictureBlock;
using exporttest::TempFolder;
using exporttest::TextBlock;
using exporttest::ZipEntry;
using testsupport::ColourFile;

// Both EPUB tests hand in this constant identifier and time, so nothing in their output needs a
// clock or a random value.
const EpubPublishSettings kFixed{"urn:uuid:12345678-1234-4234-8234-123456789abc", "2024-01-02T03:04:05Z", NoDropCaps};

// Asks only whether the decoder accepts the bytes; the pixels are not compared with those of the
// source picture.
bool Decodes(const std::string& bytes) {
  return platform::DecodeImage(std::vector<uint8_t>(bytes.begin(), bytes.end())).ok();
}

// One row of the table below. The order of the rows matters: row n becomes pool picture n, and the
// tests look for picture file n in the exports.
struct ProfiledPicture {
  const char* file;
  bool cropped;
  const char* profile;  // the profile file the export must carry; "" for none
  // Read by the EPUB test, which gets JPEGs even from PNG pictures: 1 for grey, 3 for colour.
  int jpegComponents;
  // Read by the DOCX and Markdown test, which gets PNGs even from JPEG pictures.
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

// Fills the caller's pool as it builds the book. The blocks name their pictures by pool id, so an
// export of this book has to be given the same pool.
BookData BookOfPictures(PicturePool& pool) {
  BookData book;
  book.blocks.push_back(TextBlock(1, u"Pictures."));
  uint32_t id = 1;
  for (const ProfiledPicture& picture : kPictures) {
    PictureAsset asset;
    asset.bytes = ColourFile(picture.file);
    // The size is set here and not read from the file, so a new row needs a picture of 8 x 8. The
    // crop's numbers, 1, 1, 6 and 6, stay inside that.
    asset.width = asset.height = 8;
    pool[id] = asset;
    // Block ids run one ahead of picture ids, because the opening text took block 1: picture 1
    // sits in block 2, picture 6 in block 7.
    BookBlock block = PictureBlock(1 + id, id);
    if (picture.cropped) block.picture.editSteps.push_back(PictureEditStep::MakeCrop(1, 1, 6, 6));
    book.blocks.push_back(std::move(block));
    ++id;
  }
  return book;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// An empty name gives an empty profile without reading a file. Compared with what the reader
// returns, it then demands that the exported picture carries no profile.
std::vector<uint8_t> Profile(const char* file) { return *file ? ColourFile(file) : std::vector<uint8_t>{}; }

}  // namespace

TEST(ExportPictures, PicturesADiskFaultDamagedAreLeftOutAndNamed) {
  // Block 2 is sound; block 4 (a PNG) and block 6 (a JPEG) are damaged.
  PicturePool pool;
  pool[1] = exporttest::Picture(60, 40);
  // The same picture as the sound one, so that the damage is what sets the two apart.
  pool[2] = exporttest::Picture(60, 40);
  testsupport::DamageAsADiskFault(pool[2].bytes);
  // A plain 80 x 60 picture with four bytes to a pixel, 19200 bytes in all.
  platform::RasterImage photo{80, 60, std::vector<uint8_t>(size_t(80) * 60 * 4, 150)};
  pool[3].bytes = testsupport::DamagedAsByADiskFault(platform::EncodeJpeg(photo, 90).bytes);
  pool[3].width = 80;
  pool[3].height = 60;
  // Proves the premise first: if the damaged bytes still decoded, there would be nothing for the
  // exports to leave out.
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
    // The exporters take different arguments; the lambdas hide that, so one loop can run the three
    // formats.
    std::function<ExportReport(const std::filesystem::path&)> write;
    std::u16string notice;  // with a # for the block's number
    // Gives the contents of the picture files found in the finished export.
    std::function<std::vector<std::string>(const std::filesystem::path&)> pictures;
  };
  // Builds a reader for the archive entries under one prefix. The reader keeps a bare pointer,
  // which stays valid because the callers pass string literals.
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
       u"The picture of block # could not be decoded and was left out of the EPUB.",
       entries("OEBPS/img")},
      {"p.docx", [&](auto& path) { return PublishDocx(book, options, {&pool, {}}, path); },
       u"The picture of block # could not be decoded and was left out of the DOCX file.",
       entries("word/media/")},
      {"p.md", [&](auto& path) { return ExportMarkdown(book, {&pool, {}}, path, true); },
       u"The picture of block # could not be decoded and was left out of the Markdown file.",
       [](const std::filesystem::path& file) {
         std::vector<std::string> found;
         // The folder's name comes from the case's own file name, p.md, so the two must change
         // together. The iterator throws if the folder does not exist.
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
    // A picture left out does not make the export fail: the report stays ok and carries notices.
    ASSERT_TRUE(report.ok) << text::NarrowUtf8(report.message);
    std::vector<std::u16string> expected;
    // The notices must come in book order, block 4 before block 6, and the comparison of the whole
    // list allows no others.
    for (const char16_t* number : {u"4", u"6"}) {
      std::u16string notice = c.notice;
      notice.replace(notice.find(u'#'), 1, number);
      expected.push_back(notice);
    }
    EXPECT_EQ(report.notices, expected);
    const std::vector<std::string> written = c.pictures(path);
    // Stops the test on a wrong count, since the next line reads the first element.
    ASSERT_EQ(written.size(), 1u) << "the sound picture alone";
    EXPECT_TRUE(Decodes(written[0]));
  }
}

// The EPUB's JPEGs embed the profiles, and the book passes epubcheck.
TEST(ExportPictures, EpubJpegsCarryThePicturesProfiles) {
  TempFolder folder;
  PicturePool pool;
  const BookData book = BookOfPictures(pool);
  const auto path = folder / "book.epub";
  publish::ExportOptions options;
  options.title = u"Pictures";  // a package without a title fails epubcheck
  ASSERT_TRUE(PublishEpub(book, options, {&pool, {}}, path, kFixed).ok);
  int number = 0;
  for (const ProfiledPicture& picture : kPictures) {
    SCOPED_TRACE(picture.file);
    char name[32];
    // The number is raised before use, so the first row is looked up as OEBPS/img001.jpg.
    std::snprintf(name, sizeof name, "OEBPS/img%03d.jpg", ++number);
    int components = 0;
    // The vectors are compared inside EXPECT_TRUE, so a mismatch prints no profile bytes; the
    // trace above names the picture.
    EXPECT_TRUE(testsupport::JpegProfileByLibjpeg(Bytes(ZipEntry(path, name)), &components) == Profile(picture.profile));
    EXPECT_EQ(components, picture.jpegComponents);
  }
  // Needs Java and the jar at this path; without them the command fails, and so does the test.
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
    // Read before the name buffer is used again for the DOCX entry. The two formats number
    // differently: image-001.png here, image1.png there.
    const std::vector<uint8_t> fromMarkdown = Bytes(exporttest::ReadFile(folder / name));
    std::snprintf(name, sizeof name, "word/media/image%d.png", number);
    for (const std::vector<uint8_t>& png : {Bytes(ZipEntry(docx, name)), fromMarkdown}) {
      // No PNG colour type is -1, whereas grey is 0; starting from 0 would let a grey row pass
      // even if the reader set nothing.
      int colourType = -1;
      EXPECT_TRUE(testsupport::PngProfileByLibpng(png, &colourType) == Profile(picture.profile));
      EXPECT_EQ(colourType, picture.pngColourType);
    }
  }
}

}  // namespace formats
