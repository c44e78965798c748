// Tests of the book driver: a sample novel typeset end to end by the
// typesetting tool and checked with qpdf and poppler (pages rendered by
// pdftoppm and by the page raster land side by side in the artifacts), and
// the driver's statuses: Empty, PictureFailed, Cancelled and the page limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "TestFontSet.h"
#include "bench/NovelBook.h"
#include "TestFonts.h"
#include "platform/ImageCodec.h"
#include "tests/support/ColourPictures.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/LargeJpeg.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TempFolder.h"
#include "typeset/PdfPrimitives.h"
#include "typeset/ShippedFonts.h"
#include "typeset/book/TypesetBook.h"
#include "typeset/pages/PageOpsDump.h"
#include "typeset/style/BookStyle.h"

namespace typeset {
namespace {

namespace fs = std::filesystem;

using testsupport::RunShell;
using testsupport::ShellRun;

std::string Squeeze(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string word; in >> word;) out += (out.empty() ? "" : " ") + word;
  return out;
}

// A fresh folder inside the test program's own temporary folder, which goes
// when the program ends.
fs::path Folder(const std::string& name) {
  static const testing_support::TempFolder scratch("quillfern-book-driver");
  const fs::path folder = scratch / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A small picture: a blue field with a yellow band.
void WritePicture(const fs::path& path) {
  platform::RasterImage image;
  image.width = 240;
  image.height = 160;
  image.pixels.resize(size_t(image.width) * image.height * 4);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
      const bool band = y > 60 && y < 100;
      p[0] = band ? 240 : 40;
      p[1] = band ? 200 : 80;
      p[2] = band ? 40 : 160;
      p[3] = 255;
    }
  const platform::EncodeResult png = platform::EncodePng(image);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.bytes.data()), png.bytes.size());
}

std::string Prose(int paragraph, int sentences) {
  static const char* const kSentences[] = {
      "The lamp room smelled of paraffin and salt, and the keeper climbed the last turn of the stair slowly.",
      "Below the gallery the sea worked at the rocks with a patience that no one on the island could match.",
      "She counted the ships that passed in the night and wrote each one down in the blue ledger by the door.",
      "Nobody had told her that the light would need so much tending, or that the winters would be this long.",
      "In the morning the gulls returned, quarrelling over the roof slates as if they owned the whole tower.",
  };
  std::string text;
  for (int s = 0; s < sentences; ++s) {
    if (s) text += ' ';
    text += kSentences[(paragraph + s) % 5];
  }
  return text;
}

// The sample novel in the tool's book format.
std::string SampleNovel() {
  std::string book =
      "@title The Keeper of Skerry Light\n@author Mara Quill\n@body-font Liberation Serif\n@drop-cap 0\n"
      "@first-line 3\n@after-break 2\n@numbering 3\n@scene-break 0\n"
      "=== title-page\n# The Keeper of Skerry Light\n\n## A Novel\n\nMara Quill\n<!-- foot -->\nHarbour Press\n"
      "Skerry, 2026\n";
  const char* const titles[] = {"The Lamp Room", "Ledger of Ships", "Winter Stores"};
  for (int c = 0; c < 3; ++c) {
    book += "=== chapter\n# " + std::string(titles[c]) + "\n";
    book += "=== body\n";
    for (int p = 0; p < 4; ++p) book += Prose(c + p, 4 + p % 3) + "\n";
    if (c == 0) {
      book += "\nShe kept three lists:\n\n- the ships that passed\n- the weather at dawn\n- the oil burned\n";
      book += "\n| Night | Ships | Oil |\n| --- | --- | ---: |\n| Monday | 4 | 2 gal |\n| Tuesday | 7 | 3 gal |\n";
    }
    if (c == 1) {
      book += "\nThe ledger's first page read:\n\n```\nentry 1: schooner, north-east\nentry 2: trawler, south\n```\n";
      book += "\n> The sea keeps no ledger of its own.\n";
    }
    book += "=== scene-break\n\n=== body\n";
    for (int p = 0; p < 3; ++p) book += Prose(c * 2 + p, 5) + "\n";
    if (c == 2) book += "=== picture harbour.png\n=== body\nThe harbour from the gallery, as she drew it.\n";
  }
  return book;
}

// The typesetting tool with the test's fonts and drop-cap decorations.
std::string TypesetTool() {
  return std::string(QUILLFERN_TYPESET_BOOK_TOOL) + " --shipped-fonts '" + test::ShippedFonts().string() +
         "' --dropcap-font '" + (test::InstalledFonts() / "LiberationSerif-Regular.ttf").string() +
         "' --decorations '" + QUILLFERN_DROPCAP_DECORATIONS + "'";
}

int PageCount(const fs::path& pdf) {
  const std::string out = RunShell("qpdf --show-npages '" + pdf.string() + "'").output;
  return std::atoi(out.c_str());
}

TEST(BookDriverTool, TypesetsTheSampleNovelIntoACheckedPdf) {
  const fs::path folder = Folder("book-driver-tool");
  WriteText(folder / "novel.txt", SampleNovel());
  WritePicture(folder / "harbour.png");
  const fs::path pdf = folder / "novel.pdf";
  const fs::path artifacts = fs::path(QUILLFERN_ARTIFACTS_DIR) / "book-driver";
  fs::create_directories(artifacts);

  // Page 1 is the title page; find the first chapter's opening first.
  const std::string tool = TypesetTool();
  ShellRun run = RunShell(tool + " '" + (folder / "novel.txt").string() + "' '" + pdf.string() + "' 2>&1");
  ASSERT_EQ(run.status, 0) << run.output;
  const int pages = PageCount(pdf);
  ASSERT_GE(pages, 5);
  int opening = 0;
  for (int page = 2; page <= pages && !opening; ++page) {
    const std::string text = RunShell("pdftotext -enc UTF-8 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                   " '" + pdf.string() + "' -").output;
    if (text.find("The Lamp Room") != std::string::npos) opening = page;
  }
  ASSERT_GT(opening, 1);
  run = RunShell(tool + " --render 1:'" + (artifacts / "raster-page-1.png").string() + "' --render " +
              std::to_string(opening) + ":'" + (artifacts / "raster-chapter-opening.png").string() + "' '" +
              (folder / "novel.txt").string() + "' '" + pdf.string() + "' 2>&1");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("pages " + std::to_string(pages)), std::string::npos) << run.output;

  const ShellRun check = RunShell("qpdf --check '" + pdf.string() + "' 2>&1");
  EXPECT_EQ(check.status, 0) << check.output;
  const std::string fonts = RunShell("pdffonts '" + pdf.string() + "'").output;
  EXPECT_NE(fonts.find("+LiberationSerif "), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("+LiberationSerif-Bold"), std::string::npos) << fonts;
  for (const char* line : {"CID TrueType", "yes yes yes"}) EXPECT_NE(fonts.find(line), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find(" no "), std::string::npos) << "every font is an embedded subset:\n" << fonts;

  const std::string text = Squeeze(RunShell("pdftotext -enc UTF-8 '" + pdf.string() + "' -").output);
  for (const char* expected :
       {"The Keeper of Skerry Light", "Harbour Press", "CHAPTER ONE", "The Lamp Room", "Ledger of Ships",
        "the ships that passed", "Tuesday", "entry 1: schooner, north-east", "The sea keeps no ledger of its own.",
        "The harbour from the gallery, as she drew it."}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  // The drop cap's letter is a picture and the lead-in letter-spaced small
  // capitals; the opening line still reads as written, right after the
  // chapter's title, in a picture cap and in a letter set in a display face.
  const auto openingPageText = [&](const fs::path& file) {
    return Squeeze(RunShell("pdftotext -enc UTF-8 -f " + std::to_string(opening) + " -l " + std::to_string(opening) +
                            " '" + file.string() + "' -").output);
  };
  const std::string openingLine = "The Lamp Room The lamp room smelled of paraffin and salt, and the keeper climbed";
  EXPECT_NE(openingPageText(pdf).find(openingLine), std::string::npos) << openingPageText(pdf);
  std::string plain = SampleNovel();
  plain.replace(plain.find("@drop-cap 0"), 11, "@drop-cap 1");
  WriteText(folder / "plain.txt", plain);
  ASSERT_EQ(RunShell(tool + " '" + (folder / "plain.txt").string() + "' '" + (folder / "plain.pdf").string() + "' 2>&1")
                .status, 0);
  EXPECT_NE(openingPageText(folder / "plain.pdf").find(openingLine), std::string::npos)
      << openingPageText(folder / "plain.pdf");
  const std::string images = RunShell("pdfimages -list '" + pdf.string() + "'").output;
  EXPECT_GE(std::count(images.begin(), images.end(), '\n'), 2 + 4) << "the picture and drop-cap plates:\n" << images;

  EXPECT_EQ(RunShell("pdftoppm -r 72 -png -f 1 -l 1 -singlefile '" + pdf.string() + "' '" +
                  (artifacts / "pdftoppm-page-1").string() + "'").status, 0);
  EXPECT_EQ(RunShell("pdftoppm -r 72 -png -f " + std::to_string(opening) + " -l " + std::to_string(opening) +
                  " -singlefile '" + pdf.string() + "' '" + (artifacts / "pdftoppm-chapter-opening").string() + "'")
                .status, 0);
  for (const char* name : {"pdftoppm-page-1.png", "pdftoppm-chapter-opening.png", "raster-page-1.png",
                           "raster-chapter-opening.png"}) {
    EXPECT_GT(fs::exists(artifacts / name) ? fs::file_size(artifacts / name) : 0, 1000u) << name;
  }
}

// Without options the tool takes the shipped fonts of the source tree and the
// build's drop-cap decorations, so "quillfern_typeset_book BOOK.txt OUT.pdf"
// works as the README writes it.
TEST(BookDriverTool, DefaultsToTheBuildsFontsAndDecorations) {
  const fs::path folder = Folder("book-driver-defaults");
  WriteText(folder / "book.txt",
            "@body-font Georgia\n@drop-cap 0\n@first-line 3\n=== chapter\n# The Lamp Room\n=== body\n" + Prose(0, 4) + "\n");
  const fs::path pdf = folder / "book.pdf";
  const ShellRun run = RunShell(std::string(QUILLFERN_TYPESET_BOOK_TOOL) + " '" + (folder / "book.txt").string() +
                                "' '" + pdf.string() + "' 2>&1");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string fonts = RunShell("pdffonts '" + pdf.string() + "'").output;
  EXPECT_NE(fonts.find("+Gelasio"), std::string::npos) << "Georgia's shipped stand-in:\n" << fonts;
  const std::string images = RunShell("pdfimages -list '" + pdf.string() + "'").output;
  EXPECT_GE(std::count(images.begin(), images.end(), '\n'), 2 + 1) << "the drop-cap plate:\n" << images;
}

// A picture the decoder cannot read through, a JPEG whose header is sound
// among them, never goes into the file.
TEST(BookDriverTool, WritesNothingWhenAPictureCannotBeRendered) {
  platform::RasterImage photo{160, 120, std::vector<uint8_t>(size_t(160) * 120 * 4, 120)};
  const std::vector<uint8_t> damaged = testsupport::DamagedAsByADiskFault(platform::EncodeJpeg(photo, 90).bytes);
  ASSERT_TRUE(platform::ProbeImageSize(damaged).ok());
  const std::pair<const char*, std::string> pictures[] = {
      {"broken.png", "\x89PNG\r\n\x1a\n not a picture"},
      {"damaged.jpg", std::string(damaged.begin(), damaged.end())},
  };
  for (const auto& [name, bytes] : pictures) {
    SCOPED_TRACE(name);
    const fs::path folder = Folder("book-driver-broken-picture");
    WriteText(folder / name, bytes);
    WriteText(folder / "book.txt",
              "=== body\nBefore the picture.\n=== picture " + std::string(name) + "\n=== body\nAfter it.\n");
    const fs::path pdf = folder / "out.pdf";
    const ShellRun run = RunShell(std::string(QUILLFERN_TYPESET_BOOK_TOOL) + " --shipped-fonts '" +
                                  test::ShippedFonts().string() + "' '" + (folder / "book.txt").string() + "' '" +
                                  pdf.string() + "' 2>&1");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("Export failed: an image could not be rendered (block 2)."), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(pdf));
  }
}

// A book of a PNG and a JPEG under a profile and a JPEG whose profile is
// damaged: the file passes qpdf, and pdfimages finds the first two under
// their profiles and the third as plain RGB.
TEST(BookDriverTool, PicturesUnderColourProfilesKeepThem) {
  const fs::path folder = Folder("book-driver-profiles");
  std::string book = "=== body\nPictures under profiles.\n";
  for (const char* name : {"swapped.png", "swapped.jpg", "wrong-size.jpg"}) {
    const std::vector<uint8_t> bytes = testsupport::ColourFile(name);
    WriteText(folder / name, std::string(bytes.begin(), bytes.end()));
    book += std::string("=== picture ") + name + "\n";
  }
  WriteText(folder / "book.txt", book + "=== body\nThe end.\n");
  const fs::path pdf = folder / "book.pdf";
  const ShellRun run = RunShell(std::string(QUILLFERN_TYPESET_BOOK_TOOL) + " --shipped-fonts '" +
                                test::ShippedFonts().string() + "' '" + (folder / "book.txt").string() + "' '" +
                                pdf.string() + "' 2>&1");
  ASSERT_EQ(run.status, 0) << run.output;
  const ShellRun check = RunShell("qpdf --check '" + pdf.string() + "' 2>&1");
  EXPECT_EQ(check.status, 0) << check.output;
  std::istringstream rows(RunShell("pdfimages -list '" + pdf.string() + "' | tail -n +3").output);
  std::vector<std::string> spaces;
  for (std::string line; std::getline(rows, line);) {
    std::istringstream fields(line);
    std::string page, number, type, width, height, space;
    fields >> page >> number >> type >> width >> height >> space;
    spaces.push_back(space);
  }
  EXPECT_EQ(spaces, (std::vector<std::string>{"icc", "icc", "rgb"}));
}

// ---- statuses of the driver

BookBlock TextBlock(uint32_t id, std::u16string text, uint8_t structure = kStructureBody,
                    uint32_t kind = kBlockText) {
  BookBlock block;
  block.id = id;
  block.kind = kind;
  block.structure = structure;
  BlockVersion version;
  version.text = model::SharedText(std::move(text));
  block.versions.push_back(std::move(version));
  return block;
}

BookBlock PictureBlock(uint32_t id) {
  BookBlock block;
  block.id = id;
  block.kind = kBlockPicture;
  block.picture.pictureId = id;
  return block;
}

// Pictures answer a fixed status; optionally raises a cancel flag when asked.
class FixedAssets : public BookPdfAssets {
 public:
  int status = 0;
  std::atomic<bool>* raiseOnPicture = nullptr;
  int pictureCalls = 0;
  int GetPicture(const BookBlock&, std::string& bytes, int32_t& width, int32_t& height, int& scale) override {
    ++pictureCalls;
    if (raiseOnPicture) raiseOnPicture->store(true);
    bytes = std::string(1, '\0');
    width = 300;
    height = 200;
    scale = 1;
    return status;
  }
  bool GetDropCap(uint32_t, int32_t, std::string&, int32_t&) override { return false; }
};

struct RunResult {
  TypesetStatus status;
  size_t pages;
};

RunResult Typeset(const BookData& book, BookPdfAssets& assets, const std::atomic<bool>* cancel = nullptr,
            TypesetOptions options = {}) {
  std::unique_ptr<BookPdfWriter> writer = MakeBookPdfWriter(book, test::SerifFontSet(), u"");
  const TypesetStatus status = TypesetBook(book, options, *writer, assets, cancel);
  return {status, writer->PageCount()};
}

std::u16string LongParagraph(int n) {
  std::u16string text;
  for (int i = 0; i < n; ++i) text += u"A sentence long enough to fill part of a line of the page. ";
  return text;
}

// The words of a PDF as pdftotext places them: "page" lines and one line per
// word with its box to two decimals and its text.
std::string WordBoxes(const fs::path& pdf) {
  const std::string xml = RunShell("pdftotext -enc UTF-8 -bbox '" + pdf.string() + "' -").output;
  std::string out;
  for (size_t at = 0; (at = xml.find('<', at)) != std::string::npos; ++at) {
    if (xml.compare(at, 6, "<page ") == 0) {
      out += "page\n";
    } else if (xml.compare(at, 6, "<word ") == 0) {
      const size_t close = xml.find('>', at);
      const size_t end = xml.find("</word>", close);
      std::string line;
      for (const char* key : {"xMin=\"", "yMin=\"", "xMax=\"", "yMax=\""}) {
        const size_t value = xml.find(key, at) + std::strlen(key);
        char number[32];
        std::snprintf(number, sizeof number, "%.2f ", std::strtod(xml.c_str() + value, nullptr));
        line += number;
      }
      out += line + xml.substr(close + 1, end - close - 1) + "\n";
    }
  }
  return out;
}

// The sample novel and eight chapters more of plain prose, some forty pages.
std::string LongerNovel() {
  std::string book = SampleNovel();
  for (int c = 0; c < 8; ++c) {
    book += "=== chapter\n# Night " + std::to_string(c + 1) + "\n";
    for (int p = 0; p < 12; ++p) book += "=== body\n" + Prose(c + p, 3 + (c + p) % 5) + "\n";
  }
  return book;
}

// The pages' words and their positions stay as they were when the finished
// pages are sealed as the book is typeset (the tool's PDF-only run) and when
// every page is kept until the file is written (a run that renders a page),
// and both match the stored listing made before the writer was sped up.
TEST(BookDriverTool, PagesKeepTheirWordsAndPositions) {
  const fs::path folder = Folder("book-driver-positions");
  WriteText(folder / "novel.txt", LongerNovel());
  WritePicture(folder / "harbour.png");
  const std::string tool = TypesetTool() + " '" + (folder / "novel.txt").string() + "' ";
  ShellRun sealed = RunShell(tool + "'" + (folder / "sealed.pdf").string() + "' 2>&1");
  ASSERT_EQ(sealed.status, 0) << sealed.output;
  ShellRun kept = RunShell(tool + "--render 1:'" + (folder / "page1.png").string() + "' '" +
                           (folder / "kept.pdf").string() + "' 2>&1");
  ASSERT_EQ(kept.status, 0) << kept.output;

  const std::string words = WordBoxes(folder / "sealed.pdf");
  EXPECT_GE(std::count(words.begin(), words.end(), '\n'), 8000);
  EXPECT_EQ(words, WordBoxes(folder / "kept.pdf"));
  const fs::path expected = fs::path(QUILLFERN_SOURCE_DIR) / "tests/typeset/data/longer-novel-words.txt";
  std::ifstream in(expected, std::ios::binary);
  std::ostringstream stored;
  stored << in.rdbuf();
  if (stored.str() != words) {
    const fs::path artifacts = fs::path(QUILLFERN_ARTIFACTS_DIR) / "book-driver";
    fs::create_directories(artifacts);
    WriteText(artifacts / "longer-novel-words.txt", words);
    ADD_FAILURE() << "the words or their positions differ from " << expected << "; this run's listing is in "
                  << (artifacts / "longer-novel-words.txt");
  }
}

// The benchmarks' generated novel (drop caps and lead-ins at every chapter
// opening, hyphenated and justified) with two chapters more: one opening with
// a quotation mark and a word held together by a word joiner, with a scene
// break whose lead-in follows; one opening with the one-letter word "I", a
// paragraph of words with hyphens, dashes and slashes of their own and one
// that ends with a dash.
// pdftotext gives back every word of the book exactly as often as it was
// written: no word broken by a hyphen (on a page or over two), by a drop cap
// or by letter-spaced small capitals, and none run into the next.
TEST(BookDriverTool, GeneratedNovelReadsWordForWordInPdftotext) {
  BookData novel = bench::MakeTypesetNovel();
  std::string book = "@title The Generated Novel\n@author A. Bench\n@body-font Liberation Serif\n@drop-cap 1\n"
                     "@first-line 3\n@after-break 2\n@numbering 3\n";
  std::string written;  // the words the book holds, apart from its headings
  for (const BookBlock& block : novel.blocks) {
    const std::string text = EncodeUtf8(block.versions[0].text.str());
    book += block.structure == kStructureChapter ? "=== chapter\n" + text + "\n" : "=== body\n" + text + "\n";
    if (block.structure != kStructureChapter) written += text + "\n";
  }
  const std::string quoteOpening =
      "\u201CShipmates,\u201D said the keeper, \u201Cthe ship\u2060mate of the morning walked quietly towards "
      "Pemberley and considered her sister\u2019s letter of the morning.\u201D";
  const std::string afterBreak = "shipmates and mariners walked towards Pemberley and considered the letter quietly";
  const std::string letterOpening = "I walked towards Pemberley and quietly considered the letter of the morning";
  // Words of their own hyphens and dashes, where lines break inside words.
  std::string compounds;
  const char* const kCompounds[] = {"self-importance", "good-humoured", "half-expectation", "tete-a-tete",
                                    "well-known", "said\u2014and", "north-north-east", "http://www.example.org/a/b"};
  for (int i = 0; i < 60; ++i) compounds += std::string(i ? " " : "") + kCompounds[i % 8] + (i % 3 ? "" : " the");
  // A paragraph that ends with a dash of its own, and the next.
  std::string letter = "My dear friend,--\n\u201CIf you will come to Pemberley, come quietly.\u201D";
  for (int i = 0; i < 12; ++i) letter += " They were in ---- street" + std::string(i % 2 ? " again." : ".");
  book += "=== chapter\n# A Chapter Title\n=== body\n" + quoteOpening + "\n=== scene-break\n\n=== body\n" + afterBreak +
          "\n=== chapter\n# A Chapter Title\n=== body\n" + letterOpening + "\n" + compounds + "\n" + letter + "\n";
  written += quoteOpening + "\n" + afterBreak + "\n" + letterOpening + "\n" + compounds + "\n" + letter + "\n";

  const fs::path folder = Folder("book-driver-words");
  WriteText(folder / "novel.txt", book);
  const fs::path pdf = folder / "novel.pdf";
  const ShellRun run = RunShell(TypesetTool() + " '" + (folder / "novel.txt").string() + "' '" + pdf.string() + "' 2>&1");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string extracted = RunShell("pdftotext -enc UTF-8 '" + pdf.string() + "' -").output;

  const auto count = [](const std::string& text) {
    std::map<std::string, int> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) ++words[word];
    return words;
  };
  std::string joined = written;  // the word joiner draws nothing and joins
  for (size_t at; (at = joined.find("\u2060")) != std::string::npos;) joined.erase(at, 3);
  const std::map<std::string, int> expected = count(joined);
  // Chapter headings, running heads and folios.
  const auto furniture = [](const std::string& word) {
    static const std::set<std::string> kHeadings = {"CHAPTER", "A", "Chapter", "Title", "A.", "Bench"};
    return kHeadings.count(word) || word.find_first_not_of("0123456789*") == std::string::npos ||
           word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ-") == std::string::npos;
  };
  std::map<std::string, int> found;
  for (const auto& [word, times] : count(extracted))
    if (!furniture(word) || expected.count(word)) found[word] = times;
  for (const auto& [word, times] : expected) EXPECT_EQ(found[word], times) << word;
  for (const auto& [word, times] : found) EXPECT_TRUE(expected.count(word)) << "split or glued: " << word << " x" << times;
  EXPECT_GE(PageCount(pdf), 400);
  if (testing::Test::HasFailure()) {
    const fs::path artifacts = fs::path(QUILLFERN_ARTIFACTS_DIR) / "book-driver";
    fs::create_directories(artifacts);
    fs::copy_file(pdf, artifacts / "generated-novel.pdf", fs::copy_options::overwrite_existing);
  }
}

TEST(BookDriverStatus, EmptyBooks) {
  FixedAssets assets;
  BookData none;
  EXPECT_EQ(Typeset(none, assets).status, TypesetStatus::Empty);
  std::atomic<bool> raised{true};
  EXPECT_EQ(Typeset(none, assets, &raised).status, TypesetStatus::Cancelled);

  BookData planning;
  planning.blocks.push_back(TextBlock(1, u"a summary", kStructureBody, kBlockSummary));
  planning.blocks.push_back(TextBlock(2, u"notes", kStructureBody, kBlockNotes));
  EXPECT_EQ(Typeset(planning, assets).status, TypesetStatus::Empty);

  BookData breaks;
  breaks.blocks.push_back(TextBlock(1, u"", kStructurePageBreak));
  breaks.blocks.push_back(TextBlock(2, u"", kStructurePageBreak));
  const RunResult run = Typeset(breaks, assets);
  EXPECT_EQ(run.status, TypesetStatus::Empty);
  EXPECT_GE(run.pages, 1u);

  BookData blank;
  blank.blocks.push_back(TextBlock(1, u"  \n\t "));
  EXPECT_EQ(Typeset(blank, assets).status, TypesetStatus::Done) << "an empty text block prints a blank line";
}

TEST(BookDriverStatus, PictureFailedStopsAtOnceAndOtherPictureStatusesSkip) {
  BookData book;
  book.blocks.push_back(PictureBlock(1));
  book.blocks.push_back(PictureBlock(2));
  FixedAssets failing;
  failing.status = 2;
  EXPECT_EQ(Typeset(book, failing).status, TypesetStatus::PictureFailed);
  EXPECT_EQ(failing.pictureCalls, 1);
  FixedAssets skipping;
  skipping.status = 1;
  EXPECT_EQ(Typeset(book, skipping).status, TypesetStatus::Empty);
  EXPECT_EQ(skipping.pictureCalls, 2);

  // The export's own assets fail on a pool picture that cannot be decoded.
  PicturePool pool;
  pool[1].bytes = {0x89, 'P', 'N', 'G', 1, 2, 3};
  ExportPdfAssets exportAssets(pool, nullptr);
  EXPECT_EQ(Typeset(book, exportAssets).status, TypesetStatus::PictureFailed);
}

// A photograph of more pixels than the decoders hold at once: a PNG is
// printed reduced to fit, a JPEG as it is once read through at an eighth of
// its size; neither is left out. The PNG's left half is red, its right half
// blue.
TEST(BookDriverPictures, APhotographOverTheDecodeCapIsPrintedUncropped) {
  constexpr uint32_t kSide = 10240;  // 105 megapixels
  const std::string png = testsupport::RedAndBluePng(kSide);
  PicturePool pool;
  pool[1].bytes.assign(png.begin(), png.end());
  pool[2].bytes = testsupport::LargeJpeg(int(kSide), int(kSide));
  for (const uint32_t id : {1u, 2u}) pool[id].width = pool[id].height = kSide;
  ExportPdfAssets assets(pool, nullptr);
  std::string bytes;
  int32_t width = 0, height = 0;
  int scale = 0;

  ASSERT_EQ(assets.GetPicture(PictureBlock(1), bytes, width, height, scale), 0);
  EXPECT_EQ(width, int32_t(kSide / 2));
  const platform::RasterImage printed = platform::DecodeImage(std::vector<uint8_t>(bytes.begin(), bytes.end())).image;
  ASSERT_EQ(printed.width, int(kSide / 2));
  for (const auto& [x, blue] : {std::pair{8, false}, {int(kSide / 2) - 1, true}}) {
    const uint8_t* pixel = &printed.pixels[(size_t(printed.height / 2) * printed.width + x) * 4];
    EXPECT_EQ(pixel[0] > 200, !blue) << x;
    EXPECT_EQ(pixel[2] > 200, blue) << x;
  }

  ASSERT_EQ(assets.GetPicture(PictureBlock(2), bytes, width, height, scale), 0);
  EXPECT_EQ(width, int32_t(kSide));
  EXPECT_TRUE(bytes == std::string(pool[2].bytes.begin(), pool[2].bytes.end()));
}

// The export's own pictures, which the editor's copy prints: a JPEG goes
// in as it is, its profile with it; cropped, and a PNG, they are written
// again with the picture's profile.
TEST(BookDriverStatus, PicturesKeepTheirColourProfiles) {
  const std::vector<uint8_t> profile = testsupport::ColourFile("swapped-rgb.icc");
  PicturePool pool;
  pool[1].bytes = testsupport::ColourFile("swapped.jpg");
  pool[2].bytes = testsupport::ColourFile("swapped.png");
  pool[1].width = pool[1].height = pool[2].width = pool[2].height = 8;
  BookBlock croppedJpeg = PictureBlock(1);
  croppedJpeg.picture.editSteps.push_back(PictureEditStep::MakeCrop(2, 2, 4, 4));
  ExportPdfAssets assets(pool, nullptr);
  const struct {
    const char* name;
    BookBlock block;
    int width;
  } cases[] = {{"JPEG", PictureBlock(1), 8}, {"cropped JPEG", croppedJpeg, 4}, {"PNG", PictureBlock(2), 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string jpeg;
    int32_t width = 0, height = 0;
    int scale = 0;
    ASSERT_EQ(assets.GetPicture(c.block, jpeg, width, height, scale), 0);
    EXPECT_EQ(width, c.width);
    EXPECT_TRUE(testsupport::JpegProfileByLibjpeg({jpeg.begin(), jpeg.end()}) == profile);
  }
  std::string passed;
  int32_t width = 0, height = 0;
  int scale = 0;
  assets.GetPicture(PictureBlock(1), passed, width, height, scale);
  EXPECT_TRUE(passed == std::string(pool[1].bytes.begin(), pool[1].bytes.end()));
}

TEST(BookDriverStatus, CancelledBetweenBlocksAndAtTheEnd) {
  BookData book;
  book.blocks.push_back(TextBlock(1, u"First block."));
  book.blocks.push_back(PictureBlock(2));
  book.blocks.push_back(TextBlock(3, u"Never reached."));
  std::atomic<bool> cancel{false};
  FixedAssets assets;
  assets.raiseOnPicture = &cancel;
  std::unique_ptr<BookPdfWriter> writer = MakeBookPdfWriter(book, test::SerifFontSet(), u"");
  EXPECT_EQ(TypesetBook(book, {}, *writer, assets, &cancel), TypesetStatus::Cancelled);
  for (const TextSpanRecord& span : writer->textSpans) EXPECT_NE(span.blockId, 3);

  // Raised during the last block: seen at the end of the walk.
  BookData last;
  last.blocks.push_back(TextBlock(1, u"Text."));
  last.blocks.push_back(PictureBlock(2));
  cancel = false;
  EXPECT_EQ(Typeset(last, assets, &cancel).status, TypesetStatus::Cancelled);
}

TEST(BookDriverStatus, PageLimitStopsAfterAPageBeyondTheLimitHasContent) {
  BookData book;
  for (uint32_t id = 1; id <= 60; ++id) book.blocks.push_back(TextBlock(id, LongParagraph(6)));
  FixedAssets assets;
  const RunResult full = Typeset(book, assets);
  ASSERT_GT(full.pages, 6u);
  TypesetOptions limited;
  limited.pageLimit = 3;
  const RunResult run = Typeset(book, assets, nullptr, limited);
  EXPECT_EQ(run.status, TypesetStatus::Done);
  EXPECT_EQ(run.pages, 4u);

  // With chapters the walk goes on until the first chapter has opened.
  BookData chapters;
  for (uint32_t id = 1; id <= 30; ++id) chapters.blocks.push_back(TextBlock(id, LongParagraph(6)));
  chapters.blocks.push_back(TextBlock(100, u"# The First Chapter", kStructureChapter));
  for (uint32_t id = 101; id <= 110; ++id) chapters.blocks.push_back(TextBlock(id, LongParagraph(6)));
  std::unique_ptr<BookPdfWriter> writer = MakeBookPdfWriter(chapters, test::SerifFontSet(), u"");
  EXPECT_EQ(TypesetBook(chapters, limited, *writer, assets, nullptr), TypesetStatus::Done);
  EXPECT_GT(writer->PageCount(), 4u);
  EXPECT_TRUE(std::any_of(writer->marks.begin(), writer->marks.end(),
                          [](const RunningHeadMark& mark) { return mark.kind == RunningHeadKind::Chapter; }));
}

// Blocks that continue a cut paragraph are set as that one paragraph: the
// pages are those of the uncut paragraph, no indent or paragraph space at
// the cut; without the mark the second block opens a paragraph of its own.
TEST(BookDriverStatus, ContinuedBlocksPrintAsOneParagraph) {
  const std::u16string first = LongParagraph(5) + u"The cut falls in the middle of this";
  const std::u16string second = u"sentence, and the paragraph goes on. " + LongParagraph(4);
  BookData whole;
  whole.blocks.push_back(TextBlock(1, first + u" " + second));
  BookData cut;
  cut.blocks.push_back(TextBlock(1, first));
  cut.blocks.push_back(TextBlock(2, second));
  cut.blocks.back().continuation = kContinuationSpace;
  BookData apart = cut;
  apart.blocks.back().continuation = kContinuationNone;
  FixedAssets assets;
  auto pages = [&assets](const BookData& book) {
    std::unique_ptr<BookPdfWriter> writer = MakeBookPdfWriter(book, test::SerifFontSet(), u"");
    EXPECT_EQ(TypesetBook(book, {}, *writer, assets, nullptr), TypesetStatus::Done);
    return DescribePages(*writer);
  };
  EXPECT_EQ(pages(cut), pages(whole));
  EXPECT_NE(pages(apart), pages(whole));
}

// The book's embed-fonts switch reaches the PDF: on, every font is an
// embedded subset; off, plain text of an installed face is shown through a
// WinAnsi TrueType font named but not embedded. The text reads the same.
TEST(BookDriverStatus, TheEmbedFontsSwitchDecidesWhatThePdfEmbeds) {
  const fs::path folder = Folder("book-driver-embed");
  for (const bool embed : {true, false}) {
    SCOPED_TRACE(embed ? "embedded" : "named");
    BookData book;
    book.embedFonts = embed;
    book.blocks.push_back(TextBlock(1, u"A plain line of text."));
    std::unique_ptr<BookPdfWriter> writer = MakeBookPdfWriter(book, BuildFontSet({u"Liberation Serif", u"", u""}), u"");
    EXPECT_EQ(writer->cidFontsOnly, embed);
    FixedAssets assets;
    ASSERT_EQ(TypesetBook(book, {}, *writer, assets, nullptr), TypesetStatus::Done);
    const fs::path pdf = folder / (embed ? "embedded.pdf" : "named.pdf");
    std::string error;
    ASSERT_TRUE(writer->WriteFile(pdf, &error)) << error;
    // pdffonts: name, type, encoding, then whether the font is embedded.
    std::istringstream listing(RunShell("pdffonts '" + pdf.string() + "'").output);
    std::set<std::string> kinds;
    for (std::string line; std::getline(listing, line);) {
      std::istringstream fields(line);
      std::string name, type, encoding, embedded;
      fields >> name >> type;
      if (type == "CID") fields >> type >> encoding >> embedded, type = "CID " + type;
      else fields >> encoding >> embedded;
      if (encoding == "Identity-H" || encoding == "WinAnsi") kinds.insert(type + " " + encoding + " " + embedded);
    }
    EXPECT_EQ(kinds, embed ? std::set<std::string>{"CID TrueType Identity-H yes"}
                           : std::set<std::string>{"TrueType WinAnsi no"});
    EXPECT_NE(Squeeze(RunShell("pdftotext -enc UTF-8 '" + pdf.string() + "' -").output).find("A plain line of text."),
              std::string::npos);
  }
}

// A forced style whose scales are taken as given, far beyond any book (a
// title scale of 1e62), sets a PDF that qpdf and poppler read, with the
// chapter's title and text, and every real in its pages within what a
// reader takes.
TEST(BookDriverStatus, ScalesBeyondAnyBookMakeAReadablePdf) {
  const fs::path folder = Folder("book-driver-huge-scales");
  for (const char* settings : {"titleScale=1e62;spaceBelowLines=1e300;sceneScale=1e62;numberScale=1e9",
                               "titleScale=1e-300;sceneScale=1e-300;subtitleScale=1e-300"}) {
    SCOPED_TRACE(settings);
    BookData book;
    const std::string spec = std::string("prose.classic;bodyFont=Liberation Serif;") + settings;
    ASSERT_TRUE(HouseStyleFromSpec(spec, book.printStyle));
    book.blocks.push_back(TextBlock(1, u"The Lamp Room\nIn which a light is kept", kStructureChapter));
    book.blocks.push_back(TextBlock(2, u"The keeper climbed the stair."));
    book.blocks.push_back(TextBlock(3, u"", kStructureSceneBreak));
    book.blocks.push_back(TextBlock(4, u"Below the gallery the sea worked at the rocks."));
    std::unique_ptr<BookPdfWriter> writer = MakeBookPdfWriter(book, test::SerifFontSet(), u"");
    writer->compressStreams = false;
    FixedAssets assets;
    ASSERT_EQ(TypesetBook(book, {}, *writer, assets, nullptr), TypesetStatus::Done);
    const fs::path pdf = folder / "book.pdf";
    std::string error;
    ASSERT_TRUE(writer->WriteFile(pdf, &error)) << error;
    const ShellRun check = RunShell("qpdf --check '" + pdf.string() + "' 2>&1");
    EXPECT_EQ(check.status, 0) << check.output;
    const std::string text = Squeeze(RunShell("pdftotext -enc UTF-8 '" + pdf.string() + "' -").output);
    for (const char* words : {"The keeper climbed the stair.", "Below the gallery the sea worked at the rocks."})
      EXPECT_NE(text.find(words), std::string::npos) << text;
    // Every real of the file (its streams are not compressed) is at most the
    // largest a reader takes.
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = bytes.find_first_of("0123456789"); at != std::string::npos;
         at = bytes.find_first_of("0123456789", at)) {
      const size_t end = bytes.find_first_not_of("0123456789.", at);
      const std::string number = bytes.substr(at, end - at);
      if (number.find('.') != std::string::npos) {
        EXPECT_LE(std::stod(number), kMostPdfReal) << number;
      }
      at = end;
    }
  }
}

}  // namespace
}  // namespace typeset
