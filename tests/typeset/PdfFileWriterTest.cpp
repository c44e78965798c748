// Tests of the PDF file writer: files built from hand-made pages are checked
// with qpdf and poppler's tools (fonts, text, page labels, pictures).
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/resource.h>
#include <csignal>

#include <fstream>
#include <iterator>
#include <algorithm>
#include <sstream>

#include "TestFontSet.h"
#include "platform/AtomicFile.h"
#include "tests/support/ColourPictures.h"
#include "tests/support/ShellCommand.h"
#include "typeset/PdfPrimitives.h"
#include "typeset/ShippedFonts.h"
#include "typeset/SystemFonts.h"
#include "typeset/pages/BookPdfWriter.h"
#include "tests/support/TempFolder.h"

namespace typeset {
namespace {

namespace fs = std::filesystem;

using testsupport::RunShell;
using testsupport::ShellRun;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path TempPdf(const std::string& name) {
  // One folder for the test program's files, removed when it ends.
  static const testing_support::TempFolder folder("quillfern-pdf-writer");
  const fs::path path = folder / name;
  fs::remove(path);
  return path;
}

// A run of `text` in `face` shaped and placed at (x, y) the way the composer
// places glyphs: WinAnsi codes only for single characters of a face shown by
// name, everything else through the Type0 font with its text recorded.
TextRunOp PlaceText(BookPdfWriter& writer, const FontFace& face, const std::u16string& text, double size, double x,
                    double y) {
  std::vector<ShapedGlyph> shaped;
  face.Shape(text.data(), text.size(), shaped);
  const uint32_t font = writer.FontResourceFor(face);
  const double scale = size / (face.Metrics().unitsPerEm > 0 ? face.Metrics().unitsPerEm : 1000);
  TextRunOp run{x, y, {}};
  for (size_t i = 0; i < shaped.size(); ++i) {
    const ShapedGlyph& s = shaped[i];
    const size_t end = i + 1 < shaped.size() ? size_t(shaped[i + 1].cluster) : text.size();
    const std::u16string cluster = text.substr(size_t(s.cluster), end - size_t(s.cluster));
    PlacedGlyph g;
    g.glyph = s.glyph;
    g.fontIndex = font;
    g.fontSize = size;
    g.x = x;
    g.advance = s.advance * scale;
    g.pdfWidth = PdfGlyphWidth(face, s.glyph, size);
    const int code = cluster.size() == 1 ? UnicodeToWinAnsi(cluster[0]) : 0;
    FontResource& resource = writer.fonts[font];
    if (!writer.cidFontsOnly && !face.loadedFromFile && code > 0 && face.GlyphIndex(cluster[0]) == s.glyph) {
      g.winAnsiCode = code;
      resource.winAnsiGlyphs[uint8_t(code)] = s.glyph;
    } else if (resource.glyphText[s.glyph].empty()) {
      resource.glyphText[s.glyph] = cluster;
    }
    run.glyphs.push_back(g);
    x += g.advance;
  }
  return run;
}

PageSetup TestSetup() {
  PageSetup setup;
  setup.trimWidth = 432;
  setup.trimHeight = 648;
  setup.insideMargin = setup.outsideMargin = setup.topMargin = setup.bottomMargin = 54;
  setup.bodySize = 11;
  setup.leading = 1.2;
  setup.pageNumber = kFolioNone;
  return setup;
}

// The words of a text joined by single spaces.
std::string Squeeze(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string word; in >> word;) out += (out.empty() ? "" : " ") + word;
  return out;
}

// The names of the fonts pdffonts lists as embedded subsets ("ABCDEF+Name",
// CID TrueType, emb yes, sub yes, uni yes).
std::vector<std::string> EmbeddedSubsets(const std::string& listing) {
  std::vector<std::string> names;
  std::istringstream rows(listing);
  for (std::string row; std::getline(rows, row);) {
    std::istringstream in(row);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    if (fields.size() < 9 || fields[0].size() < 8 || fields[0][6] != '+') continue;
    const bool tagged = std::all_of(fields[0].begin(), fields[0].begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
    if (tagged && fields[1] == "CID" && fields[2] == "TrueType" && fields[4] == "yes" && fields[5] == "yes" &&
        fields[6] == "yes") {
      names.push_back(fields[0].substr(7));
    }
  }
  return names;
}

// The page labels qpdf reads from a file, as roman or decimal text.
std::vector<std::string> PageLabels(const fs::path& pdf) {
  const std::string json = RunShell("qpdf --json --json-key=pages '" + pdf.string() + "'").output;
  std::vector<std::string> labels;
  for (size_t at = json.find("\"label\": {"); at != std::string::npos; at = json.find("\"label\": {", at + 1)) {
    const size_t end = json.find('}', at);
    const std::string label = json.substr(at, end - at);
    const size_t st = label.find("\"/St\": ");
    const int number = st == std::string::npos ? 1 : std::stoi(label.substr(st + 7));
    labels.push_back(label.find("\"/r\"") != std::string::npos ? ToLowerRoman(number) : std::to_string(number));
  }
  return labels;
}

TEST(PdfFileWriter, SubsetFontsAndTextThatCopiesOut) {
  BookPdfWriter writer(test::SerifFontSet(), TestSetup(), true);
  writer.title = "A Test Book";
  writer.author = "Émile Zola";
  const FontFace& serif = writer.fontSet->Face(kBodyRegular);
  const FontFace& italic = writer.fontSet->Face(kBodyItalic);
  const FontFace& sans = test::SansFontSet()->Face(kBodyRegular);  // its "fi" is a ligature
  writer.pages.resize(2);
  writer.pages[0].ops = {PlaceText(writer, serif, u"\u201CCaf\u00E9 au lait,\u201D she said.", 11, 54, 580),
                         PlaceText(writer, italic, u"It\u2019s na\u00EFve", 11, 54, 560)};
  writer.pages[1].ops = {SaveStateOp{}, PlaceText(writer, sans, u"A fine fish \u2014 filed", 11, 54, 580),
                         RuleOp{54, 500, 378, 500, 0.5}, RestoreStateOp{}};
  ASSERT_EQ(writer.fonts.size(), 3u);

  const fs::path pdf = TempPdf("subset.pdf");
  std::string error;
  ASSERT_TRUE(writer.WriteFile(pdf, &error)) << error;
  EXPECT_TRUE(writer.notices.empty());

  const ShellRun check = RunShell("qpdf --check '" + pdf.string() + "' 2>&1");
  EXPECT_EQ(check.status, 0) << check.output;

  // Every font is an embedded subset: "ABCDEF+Name", emb yes, sub yes.
  const ShellRun fonts = RunShell("pdffonts '" + pdf.string() + "'");
  ASSERT_EQ(fonts.status, 0);
  EXPECT_EQ(EmbeddedSubsets(fonts.output),
            (std::vector<std::string>{"LiberationSerif", "LiberationSerif-Italic", "DejaVuSans"}))
      << fonts.output;

  // Curly quotes, accents and the ligature come back through ToUnicode.
  const ShellRun text = RunShell("pdftotext -enc UTF-8 '" + pdf.string() + "' -");
  ASSERT_EQ(text.status, 0);
  EXPECT_EQ(Squeeze(text.output),
            "\u201CCaf\u00E9 au lait,\u201D she said. It\u2019s na\u00EFve A fine fish \u2014 filed");

  const ShellRun info = RunShell("pdfinfo '" + pdf.string() + "'");
  EXPECT_NE(info.output.find("Title:           A Test Book"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Author:          \u00C9mile Zola"), std::string::npos);
  EXPECT_NE(info.output.find("Producer:        Quillfern"), std::string::npos);
  EXPECT_NE(info.output.find("Page size:       432 x 648 pts"), std::string::npos);
}

// The three-page book of one face shown through its Type0 font, without
// pictures: fonts take 4 to 8, the pages' contents and page objects follow.
TEST(PdfFileWriter, ObjectNumbersOfAThreePageBook) {
  BookPdfWriter writer(test::SerifFontSet(), TestSetup(), false);
  const FontFace& serif = writer.fontSet->Face(kBodyRegular);
  writer.pages.resize(3);
  for (int p = 0; p < 3; ++p) {
    writer.pages[p].ops = {PlaceText(writer, serif, u"Page " + std::u16string(1, char16_t(u'1' + p)), 11, 54, 580)};
  }
  const fs::path pdf = TempPdf("three.pdf");
  std::string error;
  ASSERT_TRUE(writer.WriteFile(pdf, &error)) << error;
  const std::string file = ReadAll(pdf);
  for (const char* expected :
       {"1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>", "2 0 obj\n<< /Type /Pages /Kids [10 0 R 12 0 R 14 0 R ] /Count 3 >>",
        "4 0 obj\n<< /Type /Font /Subtype /Type0 /BaseFont /", "5 0 obj\n<< /Type /Font /Subtype /CIDFontType2",
        "6 0 obj\n<< /Type /FontDescriptor", "7 0 obj\n<< /Length ", "8 0 obj\n<< /Length ",
        "9 0 obj\n<< /Length ", "10 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 432.00 648.00] "
        "/Resources << /Font << /F1 4 0 R >> >> /Contents 9 0 R >>",
        "12 0 obj\n<< /Type /Page", "/Contents 13 0 R >>", "14 0 obj\n<< /Type /Page", "/Contents 11 0 R >>",
        "trailer\n<< /Size 15 /Root 1 0 R /Info 3 0 R >>\nstartxref\n", "%%EOF\n"}) {
    EXPECT_NE(file.find(expected), std::string::npos) << expected;
  }
  EXPECT_EQ(file.rfind("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 0), 0u);
  EXPECT_EQ(file.find("/PageLabels"), std::string::npos);
  EXPECT_EQ(file.find("/FlateDecode"), std::string::npos);  // compression off
  EXPECT_EQ(RunShell("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1").status, 0);
}

// Front matter numbered i, ii, then the first chapter page 1, 2.
TEST(PdfFileWriter, PageLabels) {
  PageSetup setup = TestSetup();
  setup.pageNumber = kFolioFootCentre;
  BookPdfWriter writer(test::SerifFontSet(), setup, true);
  const FontFace& serif = writer.fontSet->Face(kBodyRegular);
  writer.pages.resize(4);
  for (auto& page : writer.pages) page.ops = {PlaceText(writer, serif, u"Text", 11, 54, 580)};
  RunningHeadMark chapter;
  chapter.kind = RunningHeadKind::Chapter;
  chapter.pageIndex = 2;
  chapter.atPageTop = true;
  chapter.text = "One";
  writer.marks.push_back(chapter);
  const fs::path pdf = TempPdf("labels.pdf");
  std::string error;
  ASSERT_TRUE(writer.WriteFile(pdf, &error)) << error;
  EXPECT_NE(ReadAll(pdf).find("/PageLabels << /Nums [ 0 << /S /r >> 2 << /S /D /St 1 >> ] >>"), std::string::npos);
  EXPECT_EQ(RunShell("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1").status, 0);
  EXPECT_EQ(PageLabels(pdf), (std::vector<std::string>{"i", "ii", "1", "2"}));
}

// With embedding off, plain WinAnsi text of an installed face is shown by
// name; the ligature still needs the face's program, embedded as a subset.
TEST(PdfFileWriter, WinAnsiFontsAndTheSubsetNotice) {
  BookPdfWriter writer(test::SerifFontSet(), TestSetup(), true);
  writer.cidFontsOnly = false;
  const auto installed = LoadSystemFace(u"DejaVu Sans", false, false);
  ASSERT_TRUE(installed && !installed->loadedFromFile);
  writer.extraFaces.push_back(installed);
  writer.pages.resize(1);
  writer.pages[0].ops = {PlaceText(writer, *installed, u"A fine caf\u00E9 (open)", 11, 54, 580)};
  const FontResource& font = writer.fonts[0];
  EXPECT_EQ(font.glyphText.size(), 1u);  // the fi ligature
  EXPECT_FALSE(font.winAnsiGlyphs.empty());

  const fs::path pdf = TempPdf("winansi.pdf");
  std::string error;
  ASSERT_TRUE(writer.WriteFile(pdf, &error)) << error;
  EXPECT_EQ(writer.notices, std::vector<std::string>{"Fonts are not embedded, but fi can only be shown by embedding "
                                                     "them: a small subset of DejaVuSans is embedded for them."});
  const std::string file = ReadAll(pdf);
  EXPECT_NE(file.find("/Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 233 /Widths ["),
            std::string::npos);
  EXPECT_NE(file.find("/Encoding /WinAnsiEncoding"), std::string::npos);
  EXPECT_NE(file.find("/Font << /F1 4 0 R /F1W 9 0 R >>"), std::string::npos);
  EXPECT_EQ(RunShell("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1").status, 0);
  EXPECT_EQ(EmbeddedSubsets(RunShell("pdffonts '" + pdf.string() + "'").output), std::vector<std::string>{"DejaVuSans"});
  EXPECT_EQ(Squeeze(RunShell("pdftotext -enc UTF-8 '" + pdf.string() + "' -").output), "A fine caf\u00E9 (open)");
}

// Families a PDF cannot embed never reach it: the font set leaves them out
// and the writer passes on its notices.
TEST(PdfFileWriter, NoticesForUnembeddableFamilies) {
  const auto fonts = BuildFontSet({u"Liberation Serif", u"Restricted Serif", u"Cff Serif"});
  ASSERT_TRUE(fonts);
  BookPdfWriter writer(fonts, TestSetup(), true);
  writer.pages.resize(1);
  writer.pages[0].ops = {PlaceText(writer, fonts->Face(kTitleRegular), u"Title", 20, 54, 580),
                         PlaceText(writer, fonts->Face(kHeadingRegular), u"Heading", 14, 54, 540)};
  const fs::path pdf = TempPdf("notices.pdf");
  std::string error;
  ASSERT_TRUE(writer.WriteFile(pdf, &error)) << error;
  ASSERT_EQ(writer.notices.size(), 2u);
  EXPECT_EQ(writer.notices[0].rfind("The title font Restricted Serif cannot be embedded in a PDF", 0), 0u);
  EXPECT_EQ(writer.notices[1].rfind("The heading font Cff Serif cannot be embedded in a PDF", 0), 0u);
  EXPECT_EQ(EmbeddedSubsets(RunShell("pdffonts '" + pdf.string() + "'").output),
            std::vector<std::string>{"LiberationSerif"});
}

// A face whose program cannot be embedded is refused outright: the PDF would
// name it without its program and show nothing. No file is written.
TEST(PdfFileWriter, RefusesFacesItCannotEmbed) {
  const struct {
    const char16_t* family;
    const char* error;
  } cases[] = {
      {u"Restricted Serif", "The font RestrictedSerif-Regular does not permit embedding; its text cannot be shown in the PDF."},
      {u"Cff Serif", "The font CffSerif-Regular has no TrueType outlines (only glyf fonts are embedded); its text cannot "
                     "be shown in the PDF."},
  };
  for (const auto& c : cases) {
    BookPdfWriter writer(test::SerifFontSet(), TestSetup(), true);
    const auto face = LoadSystemFace(c.family, false, false);
    ASSERT_TRUE(face);
    writer.extraFaces.push_back(face);
    writer.pages.resize(1);
    writer.pages[0].ops = {PlaceText(writer, *face, u"Text", 11, 54, 580)};
    const fs::path pdf = TempPdf("refused.pdf");
    std::string error;
    EXPECT_FALSE(writer.WriteFile(pdf, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(fs::exists(pdf));
  }

  BookPdfWriter empty(test::SerifFontSet(), TestSetup(), true);
  std::string error;
  EXPECT_FALSE(empty.WriteFile(TempPdf("empty.pdf"), &error));
  EXPECT_EQ(error, "No pages to write.");
}

// A failed write leaves the previous PDF as it was and no temporary file.
TEST(PdfFileWriter, FailedWriteKeepsThePreviousFile) {
  BookPdfWriter writer(test::SerifFontSet(), TestSetup(), true);
  writer.pages.resize(1);
  writer.pages[0].ops = {PlaceText(writer, writer.fontSet->Face(kBodyRegular), u"Text", 11, 54, 580)};
  const fs::path pdf = TempPdf("kept.pdf");
  {
    std::ofstream(pdf) << "previous";
  }
  std::string error;
  {
    // Another write of the same target holds its temporary file.
    platform::TemporaryFile busy;
    ASSERT_EQ(busy.Open(pdf, 0644), 0);
    EXPECT_FALSE(writer.WriteFile(pdf, &error));
  }
  EXPECT_EQ(error, "Unable to create output file: " + pdf.string());
  EXPECT_EQ(ReadAll(pdf), "previous");
  EXPECT_FALSE(fs::exists(platform::TemporaryPathFor(pdf)));

  const fs::path missing = fs::path(testing::TempDir()) / "no-such-folder" / "book.pdf";
  EXPECT_FALSE(writer.WriteFile(missing, &error));
  EXPECT_EQ(error, "Unable to create output file: " + missing.string());

  // A write that fails once the file is open names the file alone.
  {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = writer.WriteFile(pdf, &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
  }
  EXPECT_EQ(error, "Failed to write PDF data: " + pdf.string());
  EXPECT_EQ(ReadAll(pdf), "previous");

  EXPECT_TRUE(writer.WriteFile(pdf, &error)) << error;
  EXPECT_EQ(ReadAll(pdf).rfind("%PDF-1.4", 0), 0u);
}

// A small JPEG of 8 x 8 pixels with 1, 3 or 4 components (CMYK with libjpeg's
// Adobe marker, stored inverted as Adobe's programs do).
std::string MakeJpeg(int components, const std::vector<uint8_t>& profile = {}) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 8;
  info.image_height = 8;
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  if (!profile.empty()) jpeg_write_icc_profile(&info, profile.data(), unsigned(profile.size()));
  std::vector<unsigned char> row(size_t(8 * components), 0x80);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return bytes;
}

// One page of 8 x 8 pictures side by side, `side` points square, the
// first at `left` and each `step` points right of the one before, their
// bottom edges at 300 points.
void PlacePictures(BookPdfWriter& writer, const std::vector<std::string>& jpegs, double left, double step, double side) {
  writer.pages.resize(1);
  for (const std::string& jpeg : jpegs) {
    writer.images.push_back({jpeg, 8, 8});
    const uint32_t number = uint32_t(writer.images.size());
    writer.pages[0].ops.push_back(PictureOp{number, left + step * (number - 1), 300, side, side});
    writer.pages[0].imageNumbers.push_back(number);
  }
}

// Each JPEG keeps its own colour space; one a PDF cannot show stops the write.
TEST(PdfFileWriter, PicturesKeepTheirColourSpace) {
  BookPdfWriter writer(test::SerifFontSet(), TestSetup(), true);
  PlacePictures(writer, {MakeJpeg(1), MakeJpeg(3), MakeJpeg(4)}, 54, 100, 96);
  const fs::path pdf = TempPdf("pictures.pdf");
  std::string error;
  ASSERT_TRUE(writer.WriteFile(pdf, &error)) << error;
  const std::string file = ReadAll(pdf);
  EXPECT_NE(file.find("/Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode"),
            std::string::npos);
  EXPECT_NE(file.find("/ColorSpace /DeviceRGB /BitsPerComponent 8"), std::string::npos);
  EXPECT_NE(file.find("/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0] /BitsPerComponent 8"), std::string::npos);
  EXPECT_NE(file.find("/XObject << /Img1 4 0 R /Img2 5 0 R /Img3 6 0 R >>"), std::string::npos);
  EXPECT_EQ(RunShell("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1").status, 0);
  const std::string list = RunShell("pdfimages -list '" + pdf.string() + "'").output;
  EXPECT_NE(list.find(" gray "), std::string::npos) << list;
  EXPECT_NE(list.find(" rgb "), std::string::npos) << list;
  EXPECT_NE(list.find(" cmyk "), std::string::npos) << list;
  // The pictures decode as the grey they are (0x80), not as noise.
  EXPECT_EQ(RunShell("pdftoppm -r 72 -gray '" + pdf.string() + "' >/dev/null 2>&1").status, 0);

  writer.finishCalled = false;
  writer.images.push_back({"not a jpeg", 8, 8});
  EXPECT_FALSE(writer.WriteFile(TempPdf("bad-picture.pdf"), &error));
  EXPECT_EQ(error, "Picture 4 is not a JPEG image a PDF can show.");
}

// The colour poppler renders at (x, y) points from the page's top left.
testsupport::ColourRgb RenderedColour(const fs::path& pdf, int x, int y) {
  const fs::path out = TempPdf("pixel");
  RunShell("pdftoppm -r 72 -singlefile -x " + std::to_string(x) + " -y " + std::to_string(y) + " -W 1 -H 1 '" +
           pdf.string() + "' '" + out.string() + "'");
  const std::string ppm = ReadAll(out.string() + ".ppm");
  fs::remove(out.string() + ".ppm");
  if (ppm.size() < 3) return {-1, -1, -1};
  const auto at = ppm.size() - 3;
  return {uint8_t(ppm[at]), uint8_t(ppm[at + 1]), uint8_t(ppm[at + 2])};
}

// A JPEG with an ICC profile is shown under an ICCBased colour space whose
// stream holds the profile byte for byte, one stream for each distinct
// profile, with the device space of its components as the alternate; a
// JPEG whose profile is damaged keeps its device space. Poppler shows the
// pictures in their profiles' colours.
TEST(PdfFileWriter, PicturesKeepTheirColourProfiles) {
  using testsupport::ColourFile;
  const std::vector<uint8_t> rgb = ColourFile("swapped-rgb.icc"), grey = ColourFile("grey-linear.icc"),
                             cmyk = ColourFile("cmyk-lab.icc");
  const auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
  BookPdfWriter writer(test::SerifFontSet(), TestSetup(), true);
  PlacePictures(writer,
                {text(ColourFile("swapped.jpg")), text(ColourFile("swapped.jpg")), text(ColourFile("grey.jpg")),
                 text(ColourFile("wrong-size.jpg")), MakeJpeg(4, cmyk)},
                10, 80, 64);
  const fs::path pdf = TempPdf("profiles.pdf");
  std::string error;
  ASSERT_TRUE(writer.WriteFile(pdf, &error)) << error;
  const ShellRun check = RunShell("qpdf --check '" + pdf.string() + "' 2>&1");
  EXPECT_EQ(check.status, 0) << check.output;

  // pdfimages lists each picture's colour space and components.
  std::vector<std::string> spaces;
  std::istringstream rows(RunShell("pdfimages -list '" + pdf.string() + "' | tail -n +3").output);
  for (std::string row; std::getline(rows, row);) {
    std::istringstream in(row);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    if (fields.size() > 6) spaces.push_back(fields[5] + "/" + fields[6]);
  }
  EXPECT_EQ(spaces, (std::vector<std::string>{"icc/3", "icc/3", "icc/1", "rgb/3", "icc/4"}));

  // Each profile stream, as qpdf decodes it.
  const std::string file = ReadAll(pdf);
  std::vector<std::string> numbers;
  for (size_t at = file.find("[/ICCBased "); at != std::string::npos; at = file.find("[/ICCBased ", at + 1)) {
    const size_t start = at + 11;
    const std::string number = file.substr(start, file.find(' ', start) - start);
    if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) numbers.push_back(number);
  }
  ASSERT_EQ(numbers.size(), 3u);
  const std::vector<uint8_t>* expected[] = {&rgb, &grey, &cmyk};
  // qpdf lists the keys in order.
  const char* dictionaries[] = {"/Alternate /DeviceRGB /Filter /FlateDecode /Length ",
                                "/Alternate /DeviceGray /Filter /FlateDecode /Length ",
                                "/Alternate /DeviceCMYK /Filter /FlateDecode /Length "};
  const char* channels[] = {" /N 3 >>", " /N 1 >>", " /N 4 >>"};
  for (size_t i = 0; i < numbers.size(); ++i) {
    const std::string show = "qpdf --show-object=" + numbers[i] + " ";
    EXPECT_EQ(RunShell(show + "--filtered-stream-data '" + pdf.string() + "'").output, text(*expected[i]));
    const std::string dictionary = RunShell(show + "'" + pdf.string() + "'").output;
    EXPECT_NE(dictionary.find(dictionaries[i]), std::string::npos) << dictionary;
    EXPECT_NE(dictionary.find(channels[i]), std::string::npos) << dictionary;
  }
  // Version 2 profiles only: the file stays PDF 1.4 throughout. A version 4
  // profile needs PDF 1.5, which the catalog then names.
  EXPECT_EQ(file.find("/Version"), std::string::npos);
  std::vector<uint8_t> version4 = rgb;
  version4[8] = 4;
  BookPdfWriter later(test::SerifFontSet(), TestSetup(), true);
  PlacePictures(later, {MakeJpeg(3, version4)}, 10, 80, 64);
  const fs::path newer = TempPdf("version4.pdf");
  ASSERT_TRUE(later.WriteFile(newer, &error)) << error;
  EXPECT_NE(ReadAll(newer).find("<< /Type /Catalog /Version /1.5 /Pages 2 0 R"), std::string::npos);
  EXPECT_EQ(RunShell("qpdf --check '" + newer.string() + "' >/dev/null 2>&1").status, 0);

  // Red and green change places under the swapped profile; the picture
  // whose profile is damaged is shown as its plain RGB.
  const auto [r, g, b] = testsupport::kSwappedSample;
  const struct {
    int x;
    testsupport::ColourRgb colour;
  } shown[] = {
      {42, testsupport::SwappedInSrgb(r, g, b)},
      {202, {testsupport::LinearGreyInSrgb(128), testsupport::LinearGreyInSrgb(128), testsupport::LinearGreyInSrgb(128)}},
      {282, {r, g, b}},
  };
  for (const auto& [x, colour] : shown) {
    const testsupport::ColourRgb pixel = RenderedColour(pdf, x, 316);
    EXPECT_NEAR(pixel.r, colour.r, 4) << x;
    EXPECT_NEAR(pixel.g, colour.g, 4) << x;
    EXPECT_NEAR(pixel.b, colour.b, 4) << x;
  }
}

// A small book set by the page composer: front matter, a chapter with
// ligatures, curly quotes and a table, running heads and folios. The PDF
// checks clean, embeds subsets only and gives its text and labels back.
TEST(PdfFileWriter, ComposedBook) {
  PageSetup setup = TestSetup();
  setup.pageNumber = kFolioFootCentre;
  setup.frontMatterNumbers = true;
  setup.rectoHead = kHeadChapterTitle;
  setup.versoHead = kHeadTitle;
  setup.chapterStart = kChapterNewPage;
  BookPdfWriter writer(test::SansFontSet(), setup, true);
  writer.headTitle = "The Book";
  RunStyle body;
  body.size = 11;
  auto paragraph = [&](const std::string& text) {
    writer.AddParagraph(text, body, 0, 0, 6, false, "", 0, 1, 0, std::nullopt, true, false, 0, 0);
  };
  writer.SetRunningHead("", RunningHeadKind::FrontMatter);
  paragraph("Contents");
  writer.BeginChapter();
  writer.SetRunningHead("First Light", RunningHeadKind::Chapter);
  writer.AddLine("First Light", body, 0, 12, true);
  for (int i = 0; i < 40; ++i) {
    paragraph("\xE2\x80\x9C" "Find the fine office,\xE2\x80\x9D she said; it\xE2\x80\x99s filed under fish.");
  }
  writer.PlaceTable({{"Name", "Kind"}, {"Trout", "fish"}}, 10, 6, 6);
  const fs::path pdf = TempPdf("book.pdf");
  std::string error;
  ASSERT_TRUE(writer.WriteFile(pdf, &error)) << error;
  ASSERT_GE(writer.PageCount(), 3u);

  const ShellRun check = RunShell("qpdf --check '" + pdf.string() + "' 2>&1");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(EmbeddedSubsets(RunShell("pdffonts '" + pdf.string() + "'").output), std::vector<std::string>{"DejaVuSans"});
  const std::vector<std::string> labels = PageLabels(pdf);
  ASSERT_EQ(labels.size(), writer.PageCount());
  // The contents page is front matter; the chapter's page is folio 1.
  EXPECT_EQ(labels[0], "i");
  EXPECT_EQ(labels[1], "1");
  EXPECT_EQ(labels.back(), std::to_string(labels.size() - 1));
  const std::string text = Squeeze(RunShell("pdftotext -enc UTF-8 '" + pdf.string() + "' -").output);
  EXPECT_NE(text.find("First Light"), std::string::npos);
  EXPECT_NE(text.find("\u201CFind the fine office,\u201D she said; it\u2019s filed under fish."), std::string::npos)
      << text.substr(0, 400);
  EXPECT_NE(text.find("Trout"), std::string::npos);
}

}  // namespace
}  // namespace typeset
