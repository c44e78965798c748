// A paragraph too long for one block: the importer's cut pieces carry how they
// continue the piece before them, joining them gives the paragraph back, and
// every export prints the paragraph once (one <p>, one w:p, one paragraph of
// text and of Markdown).
#include <gtest/gtest.h>

#include <regex>

#include "ExportTestSupport.h"
#include "formats/ImportPostPasses.h"
#include "formats/MarkdownBlockImporter.h"
#include "formats/PublishDocx.h"
#include "formats/PublishEpub.h"
#include "formats/TextExport.h"
#include "model/ContinuedParagraphs.h"

namespace formats {
namespace {

using exporttest::TextBlock;

std::u16string Sentences(int count, std::u16string_view sentence) {
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += u' ';
    text += sentence;
  }
  return text;
}

struct SplitCase {
  const char* name;
  std::u16string text;
  std::vector<uint8_t> marks;  // of each piece, in order
};

// Each piece's mark says what stood between it and the piece before: the
// pieces joined by those marks are the chunk, unit for unit.
TEST(ContinuedParagraphs, CutPiecesCarryTheirJoin) {
  const std::u16string sentence = u"The tide came in slowly over the flat sand, and the gulls rose again.";  // 69
  const SplitCase cases[] = {
      // Cut at sentence starts near 600: one space between the pieces.
      {"sentences", Sentences(40, sentence), {kContinuationNone, kContinuationSpace, kContinuationSpace,
                                               kContinuationSpace}},
      // A run with no space is cut where it must, and joins directly.
      {"no spaces", std::u16string(3000, u'x'), {kContinuationNone, kContinuationDirect, kContinuationDirect}},
      // A cut at a line feed starts a paragraph: nothing to continue.
      {"line feed", Sentences(5, sentence) + u"\n" + Sentences(20, sentence), {kContinuationNone, kContinuationNone,
                                                                               kContinuationSpace}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImportChunk chunk{c.text};
    const auto pieces = SplitLongChunks({chunk}, 1200);
    std::vector<uint8_t> marks;
    std::u16string joined;
    for (const auto& piece : pieces) {
      marks.push_back(piece.continuation);
      if (!joined.empty()) joined += model::ContinuationSeparator(piece.continuation);
      joined += piece.text;
    }
    EXPECT_EQ(marks, c.marks);
    EXPECT_EQ(joined, c.text);
  }
}

// The novel's long paragraphs through the whole importer: joining the cut
// blocks gives exactly the blocks of an import that never cuts.
TEST(ContinuedParagraphs, JoiningTheImportedBlocksGivesTheUncutImport) {
  std::u16string text;
  for (int i = 0; i < 30; ++i) {
    text += u"Chapter " + std::u16string(1, char16_t(u'1' + i % 9)) + u"\n\n";
    text += Sentences(5 + i * 3, u"\u201CIt rained,\u201D she said, and the gulls went on crying over the sand.") +
            u"\n\n";
  }
  auto toBook = [](const std::vector<ImportChunk>& chunks) {
    BookData book;
    uint32_t id = 1;
    for (const auto& chunk : chunks) {
      BookBlock block = TextBlock(id++, chunk.text, chunk.role);
      block.continuation = chunk.continuation;
      book.blocks.push_back(std::move(block));
    }
    return book;
  };
  ImportChunkingOptions uncut;
  uncut.maxBlockLength = 0;
  const BookData cut = toBook(MarkdownBlockImporter::Import({}, text, false));
  const BookData whole = toBook(MarkdownBlockImporter::Import(uncut, text, false));
  ASSERT_GT(cut.blocks.size(), whole.blocks.size());
  // Paragraphs: the lines of each block, a line feed being a paragraph break.
  auto paragraphs = [](const BookData& book) {
    std::vector<std::u16string> out;
    for (const auto& block : book.blocks) {
      const std::u16string& text = block.LiveVersion()->text.str();
      for (size_t start = 0;;) {
        const size_t lf = text.find(u'\n', start);
        out.push_back(std::u16string(1, char16_t(u'0' + block.structure)) + text.substr(start, lf - start));
        if (lf == std::u16string::npos) break;
        start = lf + 1;
      }
    }
    return out;
  };
  const model::JoinedParagraphs joined(cut);
  EXPECT_EQ(paragraphs(joined.Get()), paragraphs(whole));
  // A book without marks is read as it is, not copied.
  const model::JoinedParagraphs same(whole);
  EXPECT_EQ(&same.Get(), &whole);
}

// A mark counts only between two body text blocks: after a chapter heading
// or a picture the block is a paragraph of its own.
TEST(ContinuedParagraphs, OnlyBodyTextContinues) {
  BookData book;
  book.blocks.push_back(TextBlock(1, u"One", kStructureChapter));
  book.blocks.push_back(TextBlock(2, u"Opening words"));
  book.blocks.back().continuation = kContinuationSpace;
  book.blocks.push_back(TextBlock(3, u"go on"));
  book.blocks.back().continuation = kContinuationSpace;
  book.blocks.push_back(TextBlock(4, u"wards."));
  book.blocks.back().continuation = kContinuationDirect;
  book.blocks.push_back(exporttest::PictureBlock(5, 1));
  book.blocks.push_back(TextBlock(6, u"After the picture."));
  book.blocks.back().continuation = kContinuationSpace;
  const model::JoinedParagraphs joined(book);
  std::vector<std::u16string> texts;
  for (const auto& block : joined.Get().blocks) texts.push_back(block.IsPicture() ? u"[picture]" : block.LiveVersion()->text.str());
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"One", u"Opening words go onwards.", u"[picture]", u"After the picture."}));
}

BookData CutParagraphBook() {
  BookData book;
  book.blocks.push_back(TextBlock(1, u"The Harbour", kStructureChapter));
  book.blocks.push_back(TextBlock(2, u"Before the cut.\nThe first half of the long paragraph ends here."));
  book.blocks.push_back(TextBlock(3, u"The second half follows on."));
  book.blocks.back().continuation = kContinuationSpace;
  book.blocks.push_back(TextBlock(4, u"A paragraph of its own."));
  return book;
}

TEST(ContinuedParagraphs, EveryExportPrintsTheParagraphOnce) {
  const BookData book = CutParagraphBook();
  const std::u16string whole = u"The first half of the long paragraph ends here. The second half follows on.";
  EXPECT_EQ(BuildPlainText(book, u"\n\n"), u"The Harbour\n\nBefore the cut.\n" + whole + u"\n\nA paragraph of its own.");
  EXPECT_EQ(DocumentToMarkdown(book, nullptr),
            u"# The Harbour\n\nBefore the cut.\n" + whole + u"\n\nA paragraph of its own.");

  exporttest::TempFolder folder;
  publish::ExportOptions options;
  options.title = u"Cut";
  const auto epubPath = folder.path() / "cut.epub";
  ASSERT_TRUE(PublishEpub(book, options, {}, epubPath,
                          {"urn:uuid:12345678-1234-4234-8234-123456789abc", "2024-01-02T03:04:05Z", NoDropCaps})
                  .ok);
  std::string xhtml;
  for (const auto& name : exporttest::ZipEntries(epubPath))
    if (name.ends_with(".xhtml") && name.find("nav") == std::string::npos) xhtml += exporttest::ZipEntry(epubPath, name);
  EXPECT_TRUE(std::regex_search(xhtml, std::regex("<p[^>]*>[^<]*ends here\\. The second half follows on\\.</p>"))) << xhtml;

  const auto docxPath = folder.path() / "cut.docx";
  ASSERT_TRUE(PublishDocx(book, options, {}, docxPath).ok);
  const std::string document = exporttest::ZipEntry(docxPath, "word/document.xml");
  const size_t at = document.find("ends here. The second half follows on.");
  ASSERT_NE(at, std::string::npos) << document;
  EXPECT_EQ(document.find("The second half", at + 20), std::string::npos) << document.substr(at, 800);
}

}  // namespace
}  // namespace formats
