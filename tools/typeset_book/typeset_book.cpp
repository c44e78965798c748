// Typesets a book into a PDF file with the book driver, and renders chosen
// pages with the page raster as PNG files, for looking at the typesetter's
// work and for the end-to-end test.
//
// Usage: quillfern_typeset_book [options] BOOK.txt OUT.pdf
//   --shipped-fonts DIR   the folder of the shipped font files (default: the
//                         source tree's resources/fonts)
//   --dropcap-font FILE   the letter face of picture drop caps (default: Georgia)
//   --decorations DIR     the folder of dropcap1.png .. dropcap4.png (default:
//                         the build's resources/)
//   --render N:FILE.png   also render page N (1-based) into FILE.png; repeatable
//   --scale PX            pixels per point for --render (default 1.5)
//
// The book file is UTF-8. Lines before the first block set the book:
//   @title TEXT, @author TEXT, @body-font FAMILY, @title-font FAMILY,
//   @heading-font FAMILY, @drop-cap N (house drop-cap style), @first-line N,
//   @after-break N (opening paragraphs), @numbering N, @opening N, @sink N,
//   @scene-break N, @family N (0 prose, 1 technical), @chapter-start N,
//   @justify 0|1, @hyphenate 0|1
// and each block starts with a line "=== KIND", KIND being body, chapter,
// title-page, scene-break, page-break or "picture FILE"; its text follows.
//
// Exit status: 0 written, 1 nothing to typeset, 2 a picture could not be
// rendered, 4 bad usage, input or output. Nothing is written unless the
// whole book was typeset.
#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "text/ExportText.h"
#include "typeset/ShippedFonts.h"
#include "typeset/book/TypesetBook.h"
#include "typeset/dropcaps/DropCapPlates.h"
#include "typeset/preview/PageRaster.h"
#include "typeset/style/BookStyle.h"

namespace {

// The book's pictures, noting the block of the picture that could not be
// rendered, which the typesetting stops at.
class BlockNamingAssets final : public typeset::BookPdfAssets {
 public:
  explicit BlockNamingAssets(typeset::BookPdfAssets& assets) : assets_(assets) {}
  int GetPicture(const BookBlock& block, std::string& bytes, int32_t& pixelWidth, int32_t& pixelHeight,
                 int& scaleOut) override {
    const int result = assets_.GetPicture(block, bytes, pixelWidth, pixelHeight, scaleOut);
    if (result == 2) failedBlock = block.id;
    return result;
  }
  bool GetDropCap(uint32_t letter, int32_t pixelHeight, std::string& bytes, int32_t& pixelWidth) override {
    return assets_.GetDropCap(letter, pixelHeight, bytes, pixelWidth);
  }
  uint32_t failedBlock = 0;

 private:
  typeset::BookPdfAssets& assets_;
};

// A file whose size is known is read in one piece into a string of that
// size: a book's text is a megabyte or more, which a growing buffer would
// copy several times. Anything else (a pipe) is read to its end.
bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  if (in.seekg(0, std::ios::end)) {
    const std::streamoff size = in.tellg();
    if (size >= 0 && in.seekg(0)) {
      bytes.resize(size_t(size));
      return bool(in.read(bytes.data(), size));
    }
  }
  in.clear();
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Number(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

struct Render {
  int page = 0;
  std::string file;
};

// Reads the book file into `book` and `pool`; false with a message on bad input.
bool ReadBook(const std::string& path, BookData& book, PicturePool& pool, std::string& error) {
  std::string source;
  if (!ReadFile(path, source)) {
    error = "cannot read " + path;
    return false;
  }
  const std::string folder = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
  std::vector<std::string> lines = text::SplitLines(source);
  BookBlock* block = nullptr;
  std::string blockText;
  uint32_t nextId = 1;
  const auto finish = [&] {
    if (!block) return;
    while (!blockText.empty() && blockText.back() == '\n') blockText.pop_back();
    if (!block->IsPicture()) {
      BlockVersion version;
      version.id = 1;
      version.text = model::SharedText(text::WidenUtf8(blockText));
      block->versions.push_back(std::move(version));
    }
    blockText.clear();
  };
  for (const std::string& line : lines) {
    if (line.starts_with("=== ")) {
      finish();
      book.blocks.emplace_back();
      block = &book.blocks.back();
      block->id = nextId++;
      const std::string kind = line.substr(4);
      if (kind == "chapter") block->structure = kStructureChapter;
      else if (kind == "title-page") block->structure = kStructureTitlePage;
      else if (kind == "scene-break") block->structure = kStructureSceneBreak;
      else if (kind == "page-break") block->structure = kStructurePageBreak;
      else if (kind.starts_with("picture ")) {
        std::string bytes;
        const std::string file = folder + "/" + kind.substr(8);
        if (!ReadFile(file, bytes)) {
          error = "cannot read " + file;
          return false;
        }
        block->kind = kBlockPicture;
        block->picture.pictureId = block->id;
        pool[block->id].bytes.assign(bytes.begin(), bytes.end());
      } else if (kind != "body") {
        error = "unknown block kind: " + kind;
        return false;
      }
      continue;
    }
    if (block) {
      blockText += line;
      blockText += '\n';
      continue;
    }
    if (!line.starts_with("@")) continue;
    const size_t space = line.find(' ');
    const std::string key = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
    const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    HouseStyle& style = book.printStyle;
    if (key == "title") book.title = text::WidenUtf8(value);
    else if (key == "author") book.author = text::WidenUtf8(value);
    else if (key == "body-font") style.bodyFont = text::WidenUtf8(value);
    else if (key == "title-font") style.titleFont = text::WidenUtf8(value);
    else if (key == "heading-font") style.headingFont = text::WidenUtf8(value);
    else if (key == "drop-cap") style.dropCap = uint8_t(Number(value));
    else if (key == "first-line") style.firstLine = uint8_t(Number(value));
    else if (key == "after-break") style.afterBreak = uint8_t(Number(value));
    else if (key == "numbering") style.numbering = uint8_t(Number(value));
    else if (key == "opening") style.opening = uint8_t(Number(value));
    else if (key == "sink") style.sink = uint8_t(Number(value));
    else if (key == "scene-break") style.sceneBreak = uint8_t(Number(value));
    else if (key == "family") style.family = uint32_t(Number(value));
    else if (key == "chapter-start") book.pageLayout.chapterStart = uint8_t(Number(value));
    else if (key == "justify") book.justify = Number(value) != 0;
    else if (key == "hyphenate") book.hyphenate = Number(value) != 0;
    else {
      error = "unknown setting: " + key;
      return false;
    }
  }
  finish();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  std::vector<Render> renders;
  double scale = 1.5;
  typeset::SetShippedFontsFolder(QUILLFERN_SHIPPED_FONTS);
  typeset::SetDropCapDecorationFolder(QUILLFERN_DROPCAP_DECORATIONS);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--shipped-fonts" && hasValue) {
      typeset::SetShippedFontsFolder(argv[++i]);
    } else if (arg == "--dropcap-font" && hasValue) {
      typeset::SetDropCapLetterFontFile(argv[++i]);
    } else if (arg == "--decorations" && hasValue) {
      typeset::SetDropCapDecorationFolder(argv[++i]);
    } else if (arg == "--render" && hasValue) {
      const std::string value = argv[++i];
      const size_t colon = value.find(':');
      if (colon == std::string::npos || Number(value.substr(0, colon)) < 1) {
        std::cerr << "--render needs PAGE:FILE.png\n";
        return 4;
      }
      renders.push_back({Number(value.substr(0, colon)), value.substr(colon + 1)});
    } else if (arg == "--scale" && hasValue) {
      scale = std::stod(argv[++i]);
    } else if (arg.starts_with("--")) {
      std::cerr << "unknown option " << arg << "\n";
      return 4;
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) {
    std::cerr << "usage: quillfern_typeset_book [options] BOOK.txt OUT.pdf\n";
    return 4;
  }
  BookData book;
  PicturePool pool;
  std::string error;
  if (!ReadBook(paths[0], book, pool, error)) {
    std::cerr << error << "\n";
    return 4;
  }

  const auto start = std::chrono::steady_clock::now();
  const typeset::StyleFontFamilies families = typeset::ResolveStyleFontFamilies(book.printStyle, typeset::kTargetPrintPdf);
  typeset::ExportFontSet fonts = typeset::LoadExportFontSet(families);
  if (!fonts.fonts) {
    std::cerr << "no font set could be made for " << text::NarrowUtf8(families.body) << "\n";
    return 4;
  }
  if (!fonts.notice.empty()) std::cerr << text::NarrowUtf8(fonts.notice);
  std::unique_ptr<typeset::BookPdfWriter> writer = typeset::MakeBookPdfWriter(book, fonts.fonts, text::WidenUtf8(paths[1]));
  typeset::ExportPdfAssets assets(pool, typeset::PdfDropCapSource(std::make_shared<typeset::DropCapCache>(),
                                                                  std::make_shared<typeset::DropCapImageCache>()));
  // Rendering pages reads their ops, which sealing releases.
  writer->pdfOnly = renders.empty();
  typeset::TypesetOptions options;
  options.quoteMode = book.quoteStyle == 2 ? 1 : 0;
  BlockNamingAssets named(assets);
  const typeset::TypesetStatus status = typeset::TypesetBook(book, options, *writer, named, nullptr);
  if (status == typeset::TypesetStatus::Empty) {
    std::cerr << "There are no non-empty blocks to export.\n";
    return 1;
  }
  if (status == typeset::TypesetStatus::PictureFailed) {
    std::cerr << "Export failed: an image could not be rendered (block " << book.IndexOfBlock(named.failedBlock) + 1
              << ").\n";
    return 2;
  }
  if (!writer->WriteFile(paths[1], &error)) {
    std::cerr << "cannot write " << paths[1] << ": " << error << "\n";
    return 4;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const std::string& notice : writer->notices) std::cerr << notice << "\n";

  std::unique_ptr<typeset::PageRaster> raster = typeset::PageRaster::Create();
  for (const Render& render : renders) {
    typeset::PageImage image;
    if (!raster->RenderPage(*writer, size_t(render.page - 1), scale, image, &error) ||
        !typeset::WritePageImage(image, render.file)) {
      std::cerr << "cannot render page " << render.page << ": " << error << "\n";
      return 4;
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("pages %zu seconds %.3f peak-MiB %.1f\n", writer->PageCount(), seconds, usage.ru_maxrss / 1024.0);
  // The file is written. What is left, the book, the caches and the pages'
  // records made on several threads, goes back to the system with the
  // process at once, where freeing it piece by piece would take a while.
  std::fflush(stdout);
  std::_Exit(0);
}
