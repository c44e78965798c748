// The heap a PDF export needs stays flat as a book grows: finished pages
// leave memory as their content streams are written. Every allocation of
// this test program is counted (its own executable, so that no other test
// pays for the counting): through the sanitizer's hooks in a sanitizer
// build, whose allocator must stay in charge, else by replacing operator new.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "../TestFontSet.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/TempFolder.h"
#include "typeset/book/TypesetBook.h"

namespace typeset {
namespace {

class NoAssets : public BookPdfAssets {
 public:
  int GetPicture(const BookBlock&, std::string&, int32_t&, int32_t&, int&) override { return 1; }
  bool GetDropCap(uint32_t, int32_t, std::string&, int32_t&) override { return false; }
};

BookBlock TextBlock(uint32_t id, std::u16string text, uint32_t structure) {
  BookBlock block;
  block.id = id;
  block.kind = kBlockText;
  block.structure = structure;
  BlockVersion version;
  version.text = model::SharedText(std::move(text));
  block.versions.push_back(std::move(version));
  return block;
}

// A title page, then chapters of twenty paragraphs of about 150 words.
BookData GeneratedBook(int paragraphs) {
  static const char16_t* const kSentences[] = {
      u"The lamp room smelled of paraffin and salt, and the keeper climbed the last turn of the stair slowly. ",
      u"Below the gallery the sea worked at the rocks with a patience that no one on the island could match. ",
      u"She counted the ships that passed in the night and wrote each one down in the blue ledger by the door. ",
      u"Nobody had told her that the light would need so much tending, or that the winters would be this long. ",
      u"In the morning the gulls returned, quarrelling over the roof slates as if they owned the whole tower. ",
  };
  BookData book;
  uint32_t id = 1;
  book.blocks.push_back(TextBlock(id++, u"# A Generated Book", kStructureTitlePage));
  for (int p = 0; p < paragraphs; ++p) {
    if (p % 20 == 0) book.blocks.push_back(TextBlock(id++, u"Chapter " + std::u16string(1, u'A' + p / 20 % 26), kStructureChapter));
    std::u16string text;
    for (int s = 0; s < 8; ++s) text += kSentences[(p + s) % 5];
    book.blocks.push_back(TextBlock(id++, std::move(text), kStructureBody));
  }
  return book;
}

struct ExportRun {
  size_t pages = 0;
  size_t peakBytes = 0;  // over what was in use when typesetting began
};

ExportRun ExportPeak(const BookData& book) {
  const testing_support::TempFolder folder("quillfern-peak-heap");
  const std::filesystem::path pdf = folder / "book.pdf";
  ExportRun run;
  {
    std::unique_ptr<BookPdfWriter> writer = MakeBookPdfWriter(book, test::SerifFontSet(), u"");
    writer->pdfOnly = true;
    NoAssets assets;
    const size_t before = ::test::StartHeapPeak();
    EXPECT_EQ(TypesetBook(book, {}, *writer, assets, nullptr), TypesetStatus::Done);
    std::string error;
    EXPECT_TRUE(writer->WriteFile(pdf, &error)) << error;
    run.pages = writer->PageCount();
    run.peakBytes = ::test::HeapPeak() - before;
  }
  return run;
}

// Composed pages were kept until the file was written, some 140 KB a page;
// now only a page's small record and its place in the file remain, some 500
// to 650 bytes a page. How deep the spool's queue of up to 16 pages is at the
// moment of the peak depends on how the threads ran, so one run can measure
// more: the bound holds for the least of up to three runs.
TEST(PdfExportMemory, PeakHeapStaysFlatFromFourHundredToFourThousandPages) {
  const BookData small = GeneratedBook(1120);
  const BookData large = GeneratedBook(11200);
  ExportPeak(small);  // fonts, shaping and hyphenation tables warmed
  constexpr double kBytesPerPage = 1024;
  double least = 0;
  std::string runs;
  for (int attempt = 0; attempt < 3 && (attempt == 0 || least > kBytesPerPage); ++attempt) {
    const ExportRun a = ExportPeak(small);
    const ExportRun b = ExportPeak(large);
    ASSERT_GE(a.pages, 380u);
    ASSERT_GE(b.pages, 3800u);
    const double perPage = (double(b.peakBytes) - double(a.peakBytes)) / double(b.pages - a.pages);
    least = attempt == 0 ? perPage : std::min(least, perPage);
    runs += std::to_string(a.pages) + " pages: " + std::to_string(a.peakBytes) + " bytes; " +
            std::to_string(b.pages) + " pages: " + std::to_string(b.peakBytes) + " bytes\n";
    EXPECT_LE(b.peakBytes, 10u << 20);
  }
  EXPECT_LE(least, kBytesPerPage) << runs;
}

}  // namespace
}  // namespace typeset
