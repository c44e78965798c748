// Text file decoding, Markdown heading and picture lines, and the picture
// loaders: which pictures they reach, and what they store.
#include "formats/TextFileDecoding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "ZipFixture.h"
#include "platform/ImageCodec.h"
#include "tests/support/HostilePictures.h"
#include "platform/TextConvert.h"

namespace formats {
namespace {

using testing::TempFolder;

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(TextFileDecodingTest, DecodesByMarkThenUtf8ThenWindows1252) {
  const struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {Bytes({0xEF, 0xBB, 0xBF, 'a', 'b', 'c'}), u"abc"},
      {Bytes({0xEF, 0xBB, 0xBF}), u""},
      {Bytes({0xEF, 0xBB, 0xBF, 0xFF}), u""},  // a UTF-8 mark has no fallback
      {Bytes({0xFF, 0xFE, 0x41, 0x00}), u"A"},
      {Bytes({0xFE, 0xFF, 0x00, 0x41}), u"A"},
      {Bytes({0xFF, 0xFE, 0x41, 0x00, 0x42}), u"A"},
      {Bytes({0xFF, 0xFE}), u""},
      {Bytes({0x63, 0x61, 0x66, 0xC3, 0xA9}), u"caf\u00e9"},
      {Bytes({0x63, 0x61, 0x66, 0xE9}), u"caf\u00e9"},           // Latin-1 é through Windows-1252
      {Bytes({0x93, 'q', 0x94}), u"\u201cq\u201d"},              // Windows-1252 quotes
      {Bytes({0xE0, 0x80, 0x80}), u"\u00e0\u20ac\u20ac"},        // overlong: passes the scan, refused, 1252
      {Bytes({0xED, 0xA0, 0x80}), u"\u00ed\u00a0\u20ac"},        // an encoded surrogate likewise
      {"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeTextFileBytes(c.bytes), c.text);
}

TEST(TextFileDecodingTest, HeadingLines) {
  int32_t level = 0;
  std::u16string title;
  ASSERT_TRUE(ParseMarkdownHeadingLine(u"## Title", level, title));
  EXPECT_EQ(level, 2);
  EXPECT_EQ(title, u"Title");
  ASSERT_TRUE(ParseMarkdownHeadingLine(u"  ### x ", level, title));
  EXPECT_EQ(level, 3);
  EXPECT_EQ(title, u"x");
  for (std::u16string_view no : {u"#### x", u"#Title", u"#\tTitle", u"#   ", u"", u"   "})
    EXPECT_FALSE(ParseMarkdownHeadingLine(no, level, title)) << std::string(no.begin(), no.end());
  EXPECT_EQ(SplitMarkdownByHeadings(u"\n\nIntro\r\n# One\ntext\n\nmore"),
            (std::vector<MarkdownSection>{{u"Intro", 0}, {u"One", 1}, {u"text\n\nmore", 0}}));
  EXPECT_TRUE(HasMarkdownHeading(u"a\r# b"));
  EXPECT_FALSE(HasMarkdownHeading(u"a\n#b"));
}

TEST(TextFileDecodingTest, ImageLines) {
  std::u16string reference;
  ASSERT_TRUE(ParseMarkdownImageLine(u"  ![alt](images/a%20b.png \"A title\")", reference));
  EXPECT_EQ(reference, u"images/a b.png");
  ASSERT_TRUE(ParseMarkdownImageLine(u"![](<my pic.png>)", reference));
  EXPECT_EQ(reference, u"my pic.png");
  for (std::u16string_view no : {u"![](<my pic.png)", u"see ![](a.png)", u"![]( )", u"![a]", u"[a](b.png)"})
    EXPECT_FALSE(ParseMarkdownImageLine(no, reference)) << std::string(no.begin(), no.end());
}

// An image line's text alternative, which an imported picture keeps; names
// that describe nothing are left out.
TEST(TextFileDecodingTest, ImageAltTexts) {
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"![The publisher\u2019s logo.](images/logo.svg)", u"The publisher\u2019s logo."},
      {u"  ![A map of\n  the  bay](map.png \"Map\")", u"A map of the bay"},
      {u"![](a.png)", u""},
      {u"![Picture 3](media/image3.png)", u""},
      {u"![image12](media/image12.png)", u""},
      {u"![Figure 3](fig.png)", u"Figure 3"},
      {u"![harbour.JPG](harbour.jpg)", u""},
      {u"![The harbour.png at dusk](harbour.png)", u"The harbour.png at dusk"},
      {u"not an image", u""}};
  for (const auto& [line, alt] : cases) EXPECT_EQ(MarkdownImageAltText(line), alt) << platform::Utf16ToUtf8(line);
}

std::vector<uint8_t> Png(int w, int h) {
  platform::RasterImage image{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 200)};
  return platform::EncodePng(image).bytes;
}
std::vector<uint8_t> Jpeg(int w, int h) {
  platform::RasterImage image{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 120)};
  return platform::EncodeJpeg(image, 90).bytes;
}
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A reference names a file as it stands when absolute, else from the
// Markdown file's folder, ".." and links included; web and data addresses,
// folders and missing files name none.
TEST(TextFileDecodingTest, ReferencesNameFilesWhereverTheyAre) {
  TempFolder temp;
  const auto book = temp.path() / "book" / "text";
  WriteFile(book / "images" / "a b.png", Png(3, 2));
  WriteFile(temp.path() / "book" / "images" / "up.png", Png(4, 2));
  WriteFile(temp.path() / "elsewhere" / "far.png", Png(5, 2));
  std::filesystem::create_directories(book / "folder.png");
  std::filesystem::create_symlink(temp.path() / "elsewhere" / "far.png", book / "link.png");
  const std::u16string absolute = (temp.path() / "elsewhere" / "far.png").u16string();
  const struct {
    std::u16string_view reference;
    int32_t width;  // 0: names no file
  } cases[] = {
      {u"images/a b.png", 3},
      {u"./images/../images/a b.png", 3},
      {u"../images/up.png", 4},
      {u"../../elsewhere/far.png", 5},
      {absolute, 5},
      {u"link.png", 5},
      {u"folder.png", 0},
      {u"missing.png", 0},
      {u"https://x/a.png", 0},
      {u"http://x/a.png", 0},
      {u"data:image/png;base64,AAAA", 0},
      {std::u16string_view(u"images/a b.png\0.txt", 19), 0},
  };
  std::vector<std::u16string> references;
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.reference));
    EXPECT_EQ(IsLoadableLocalImage(c.reference, book), c.width > 0);
    EXPECT_EQ(HasLoadableLocalImage(u"Text\r\n![x](<" + std::u16string(c.reference) + u">)\r\n", book), c.width > 0);
    references.emplace_back(c.reference);
  }
  PictureBatch batch;
  AddLocalPictures(batch, book, references);
  EXPECT_EQ(batch.Size(), 3u);  // a file named four ways is read once
  ASSERT_TRUE(batch.Run());
  const PictureLoader loader = FileImageLoader(book, batch);
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.reference));
    const GatedPicture gated = loader(c.reference);
    ASSERT_EQ(static_cast<bool>(gated.picture), c.width > 0) << gated.refusal.detail;
    if (c.width > 0) {
      EXPECT_EQ(gated.picture->width, c.width);
    } else {
      EXPECT_EQ(gated.refusal.kind, PictureFailureKind::kMissing);
    }
  }
  EXPECT_EQ(DescribeRefusal(loader(u"https://x/a.png").refusal),
            u"not found (not a file: an import reads pictures from files only)");
}

// One import reads a picture file once, whatever reference names it (a
// link, a hard link of the file); its bytes past the picture's end are not
// looked at.
TEST(TextFileDecodingTest, AnImportReadsEachPictureFileOnce) {
  TempFolder temp;
  const auto book = temp.path();
  const std::vector<uint8_t> a = Png(3, 2);
  std::vector<uint8_t> b = Png(4, 4);
  b.resize(b.size() + 100);
  WriteFile(book / "a.png", a);
  WriteFile(book / "b.png", b);
  std::filesystem::create_symlink(book / "a.png", book / "same.png");
  std::filesystem::create_hard_link(book / "b.png", book / "hard.png");
  PictureBatch batch;
  AddLocalPictures(batch, book, {u"a.png", u"./same.png", u"b.png", u"a.png", u"hard.png", u"missing.png"});
  EXPECT_EQ(batch.Size(), 2u);
  ASSERT_TRUE(batch.Run());
  WriteFile(book / "a.png", {'j', 'u', 'n', 'k'});  // never read again
  const PictureLoader loader = FileImageLoader(book, batch);
  for (std::u16string_view reference : {u"a.png", u"./same.png"}) {
    const GatedPicture gated = loader(reference);
    ASSERT_TRUE(gated.picture) << platform::Utf16ToUtf8(reference);
    EXPECT_EQ(gated.picture->bytes, a);
  }
  for (std::u16string_view reference : {u"b.png", u"hard.png"}) {
    const GatedPicture gated = loader(reference);
    ASSERT_TRUE(gated.picture) << platform::Utf16ToUtf8(reference);
    EXPECT_EQ(gated.picture->bytes, Png(4, 4));
  }
  EXPECT_EQ(loader(u"missing.png").refusal.kind, PictureFailureKind::kMissing);
}

// Files that begin like a picture and go on as junk, or declare more than
// they hold, are refused from their structure; a PNG is read up to its end
// and kept as such. The big ones are sparse files.
TEST(TextFileDecodingTest, HostilePictureFilesAreRefusedFromTheirStructure) {
  TempFolder temp;
  const std::vector<uint8_t> png = Png(4, 3), jpeg = Jpeg(5, 2);
  std::vector<uint8_t> badMarker = jpeg;
  badMarker[3] = 0x50;
  const std::string hugeSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\"/>";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    uint64_t size;  // sparse up to this size when larger than the bytes
    int32_t width;  // 0: refused
  } cases[] = {
      {"signature.png", std::vector<uint8_t>(png.begin(), png.begin() + 8), kMaxPictureBytes, 0},
      {"followed.png", png, 64 << 20, 4},
      {"markers.jpg", badMarker, 0, 0},
      {"long.jpg", jpeg, 256 << 20, 0},
      {"huge.svg", std::vector<uint8_t>(hugeSvg.begin(), hugeSvg.end()), 0, 0},
  };
  for (const auto& c : cases) {
    const auto path = temp.path() / c.name;
    WriteFile(path, c.bytes);
    if (c.size > c.bytes.size()) std::filesystem::resize_file(path, c.size);
    std::vector<uint8_t> bytes;
    int32_t w = 0, h = 0;
    EXPECT_EQ(LoadPictureFromFile(path, bytes, w, h), c.width > 0) << c.name;
    EXPECT_EQ(w, c.width) << c.name;
    if (c.width > 0) {
      EXPECT_EQ(bytes, png) << c.name;
    }
  }
}

// A file or entry named as a PNG keeps its bytes as read, whatever they
// are; any other picture is known by its bytes and written as PNG.
TEST(TextFileDecodingTest, APictureNamedAsAPngKeepsItsBytes) {
  TempFolder temp;
  const std::vector<uint8_t> png = Png(4, 3), jpeg = Jpeg(5, 2);
  // A photograph's notes: a colour profile, EXIF and text.
  std::vector<uint8_t> noted = testsupport::PngWithChunk(png, "iCCP", std::string("P3\0\0x", 5));
  noted = testsupport::PngWithChunk(noted, "eXIf", "MM\0*exif");
  noted = testsupport::PngWithChunk(noted, "tEXt", std::string("Author\0Ann", 10));
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool kept;  // stored as read; else written as PNG
    int32_t width;
  } cases[] = {
      {"photo.PNG", png, true, 4},
      {"noted.png", noted, true, 4},
      {"really-jpeg.png", jpeg, true, 5},
      {"noted.jpg", noted, false, 4},
      {"photo.jpg", jpeg, false, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(temp.path() / c.name, c.bytes);
    std::vector<uint8_t> bytes;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(LoadPictureFromFile(temp.path() / c.name, bytes, w, h));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(bytes == c.bytes, c.kept);
    const platform::DecodeResult stored = platform::DecodeImage(bytes);
    ASSERT_TRUE(stored.ok()) << stored.error;
    EXPECT_EQ(stored.image.width, c.width);
    if (!c.kept) {
      EXPECT_EQ(platform::SniffImageFormat(bytes), platform::ImageFormat::Png);
    }
    std::vector<uint8_t> input = c.bytes;
    ASSERT_TRUE(NormalizePictureBytes(input, c.kept, bytes, w, h));
    EXPECT_TRUE(input.empty());
    EXPECT_EQ(bytes == c.bytes, c.kept);
  }
  WriteFile(temp.path() / "empty.png", {});
  WriteFile(temp.path() / "junk.png", {1, 2, 3, 4});
  std::vector<uint8_t> bytes;
  int32_t w = 0, h = 0;
  EXPECT_FALSE(LoadPictureFromFile(temp.path() / "empty.png", bytes, w, h));
  EXPECT_FALSE(LoadPictureFromFile(temp.path() / "junk.png", bytes, w, h));
  // An SVG document is known by its element near the start.
  const std::string svg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"3\"/>";
  WriteFile(temp.path() / "logo.svg", std::vector<uint8_t>(svg.begin(), svg.end()));
  ASSERT_TRUE(LoadPictureFromFile(temp.path() / "logo.svg", bytes, w, h));
  EXPECT_EQ(w, 4);
  EXPECT_FALSE(LoadPictureFromFile(temp.path() / "absent.png", bytes, w, h));
  EXPECT_FALSE(LoadPictureFromFile(temp.path(), bytes, w, h));
}

TEST(TextFileDecodingTest, ConvertedLoaderLooksUpExactNames) {
  const std::map<std::u16string, PictureSource> images = {{u"word/media/image1.png", PictureSource::Bytes(Jpeg(2, 2))},
                                                          {u"word/media/x.emf", PictureSource::Bytes({1, 2, 3})},
                                                          {u"OEBPS/a (1) <b>.png", PictureSource::Bytes(Jpeg(2, 2))}};
  PictureBatch batch;
  AddConvertedPictures(batch, "0:", images);
  ASSERT_TRUE(batch.Run());
  const PictureLoader loader = ConvertedImageLoader(images, "0:", batch);
  const GatedPicture found = loader(u"word/media/image1.png");
  ASSERT_TRUE(found.picture);
  EXPECT_EQ(platform::SniffImageFormat(found.picture->bytes), platform::ImageFormat::Png);
  EXPECT_EQ(loader(u"word/media/IMAGE1.png").refusal.kind, PictureFailureKind::kMissing);
  EXPECT_EQ(loader(u"word/media/x.emf").refusal.kind, PictureFailureKind::kUnsupported);
  // A name with blanks and brackets, as an image line escapes it.
  std::u16string reference;
  ASSERT_TRUE(ParseMarkdownImageLine(u"![](OEBPS/a%20%281%29%20%3Cb%3E.png)", reference));
  EXPECT_TRUE(loader(reference).picture);
}

}  // namespace
}  // namespace formats
