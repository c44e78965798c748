// Exports of imported books: the Markdown holds every block as it stands
// (chapters as "# " headings, breaks by their marks, texts whole, a cut
// paragraph as one) with no comment of its own but the break and title-page
// marks, and the plain text keeps every word and paragraph.
#include <gtest/gtest.h>

#include <algorithm>

#include "DocumentTestSupport.h"
#include "bench/NovelText.h"
#include "document/ImportCommands.h"
#include "formats/TextExport.h"
#include "formats/TextFileDecoding.h"
#include "model/BlockStructureNames.h"
#include "model/ChapterHeadings.h"
#include "model/ChapterList.h"
#include "model/ChapterNumbering.h"
#include "model/ContinuedParagraphs.h"
#include "platform/TextConvert.h"

namespace {

const std::string kData = std::string(QUILLFERN_TEST_DATA_DIR) + "/";

// Every block as its structure, number flag, continuation mark and live
// text: a chapter's with its heading marks, or without them as it was.
std::vector<std::string> Blocks(const CBrindlecastDoc& doc) {
  std::vector<std::string> blocks;
  for (const auto& block : doc.book.blocks) {
    const std::string text = block.IsPicture() ? "[picture]" : platform::Utf16ToUtf8(block.LiveVersion()->text.str());
    blocks.push_back(std::to_string(block.structure) + (block.numbered ? "n" : "u") +
                     std::to_string(block.continuation) + " " + text);
  }
  return blocks;
}

// Into a new book, as the program imports.
void ImportFile(CBrindlecastDoc& doc, const std::string& name) {
  docsupport::StartNewBook(doc);
  const std::string path = kData + name;
  if (name.ends_with(".epub")) document::ImportEpubFiles(doc, {path});
  else if (name.ends_with(".docx")) document::ImportDocxFiles(doc, {path});
  else document::QuickImportFiles(doc, {path}, nullptr);
}

constexpr std::u16string_view kLineBlanks = u" \t\r\n";
constexpr std::u16string_view kBlanks = u" \t\u00A0\r\n";

std::u16string_view Trimmed(std::u16string_view text, std::u16string_view blanks = kLineBlanks) {
  const size_t begin = std::min(text.find_first_not_of(blanks), text.size());
  const size_t end = text.find_last_not_of(blanks);
  return end == std::u16string_view::npos ? std::u16string_view() : text.substr(begin, end + 1 - begin);
}

size_t Comments(std::u16string_view text) {
  size_t count = 0;
  for (size_t at = text.find(u"<!--"); at != std::u16string_view::npos; at = text.find(u"<!--", at + 1)) ++count;
  return count;
}

// A chapter's heading as it prints: the first line of its text without
// blanks and heading marks, else its number label.
std::u16string PrintedHeading(std::u16string_view text, std::u16string_view label) {
  const auto trimmed = Trimmed(text);
  auto line = Trimmed(trimmed.substr(0, trimmed.find(u'\n')), kBlanks);
  const size_t hashes = std::min(line.find_first_not_of(u'#'), line.size());
  if (hashes > 0 && (hashes == line.size() || line[hashes] == u' ' || line[hashes] == u'\t'))
    line = Trimmed(line.substr(hashes), kBlanks);
  return std::u16string(line.empty() ? label : line);
}

// Walks the book's blocks as the exports see them (a cut paragraph joined),
// each live text block with the number label of its chapter, if any.
template <typename Visit>
void ForEachLiveText(const BookData& source, Visit visit) {
  const model::JoinedParagraphs joined(source);
  int chapter = 0;
  for (const auto& block : joined.Get().blocks) {
    const bool numbered = block.structure == kStructureChapter && block.numbered;
    const std::u16string label = numbered ? model::ChapterNumberWords(source.printStyle.numbering, ++chapter) : u"";
    if (block.kind == kBlockText && block.LiveVersion()) visit(block, block.LiveVersion()->text.str(), label);
  }
}

// The Markdown export holds the blocks in order as they stand, and no
// comment but the break and title-page marks and those the texts hold.
void ExpectMarkdownHoldsTheBlocks(const BookData& book) {
  const std::u16string markdown = formats::DocumentToMarkdown(book, nullptr);
  size_t at = 0, comments = 0;
  bool found = true;
  const auto expect = [&](std::u16string_view piece) {
    const size_t next = markdown.find(piece, at);
    EXPECT_NE(next, std::u16string::npos) << "not written in its place: " << platform::Utf16ToUtf8(piece);
    found = next != std::u16string::npos;
    if (found) at = next + piece.size();
    comments += Comments(piece);
  };
  ForEachLiveText(book, [&](const BookBlock& block, std::u16string_view text, std::u16string_view label) {
    if (!found) return;
    switch (block.structure) {
      case kStructureChapter:
        if (const auto heading = PrintedHeading(text, label); !heading.empty()) expect(u"# " + heading);
        return;
      case kStructurePageBreak: expect(u"<!-- quillfern-page-break -->\n---"); break;
      case kStructureSceneBreak: expect(u"* * *"); break;
      default: break;
    }
    const bool isBreak = block.structure == kStructurePageBreak || block.structure == kStructureSceneBreak;
    const auto visible = Trimmed(text, kBlanks);
    if (isBreak ? !model::HasLetterOrDigit(visible) : visible.empty()) return;
    if (block.structure != kStructureTitlePage) return expect(Trimmed(text));
    expect(u"<!-- quillfern-title-page -->\n");
    expect(text.substr(0, text.find_last_not_of(kLineBlanks) + 1));
  });
  EXPECT_EQ(Comments(markdown), comments);
}

// The plain text holds every text block's live text in order, a chapter
// without a heading its number label.
void ExpectPlainTextHoldsTheBlocks(const BookData& book) {
  const std::u16string text = formats::BuildPlainText(book, u"\n\n");
  size_t at = 0;
  ForEachLiveText(book, [&](const BookBlock& block, std::u16string_view live, std::u16string_view label) {
    const bool labelled = block.structure == kStructureChapter && !label.empty() && PrintedHeading(live, u"").empty();
    const std::u16string piece(labelled ? label : live);
    const size_t next = text.find(piece, at);
    EXPECT_NE(next, std::u16string::npos) << "not written in its place: " << platform::Utf16ToUtf8(piece);
    if (next != std::u16string::npos) at = next + piece.size();
  });
}

TEST(ImportRoundTrip, MarkdownExportOfTheCorpusBookHoldsItsBlocks) {
  for (const char* name :
       {"pride-and-prejudice.txt", "pride-and-prejudice.pandoc.epub", "pride-and-prejudice.pandoc.docx"}) {
    SCOPED_TRACE(name);
    CBrindlecastDoc doc;
    ImportFile(doc, name);
    int chapters = 0, continued = 0, labelled = 0;
    for (const auto& block : doc.book.blocks) {
      chapters += block.structure == kStructureChapter && block.numbered;
      continued += block.continuation != kContinuationNone;
      // The book adopts the numbering and strips the labels, so no chapter
      // shows its number twice.
      if (block.structure != kStructureChapter) continue;
      std::u16string heading = model::FirstLineOf(block.LiveVersion()->text.str());
      heading.erase(0, std::min(heading.find_first_not_of(u"# "), heading.size()));
      labelled += model::SplitNumberedHeading(heading).matched || heading.starts_with(u"Chapter");
    }
    EXPECT_EQ(chapters, 61);
    EXPECT_NE(doc.book.printStyle.numbering, 0);
    EXPECT_EQ(labelled, 0);
    EXPECT_GT(continued, 0);  // the book has paragraphs longer than a block
    ExpectMarkdownHoldsTheBlocks(doc.book);
  }
}

TEST(ImportRoundTrip, MarkdownExportOfShapesAndTheNovelHoldsTheirBlocks) {
  for (const char* name :
       {"shapes/contents.md", "shapes/contents.docx", "shapes/contents.epub", "shapes/label-merge.md",
        "shapes/split-para.txt", "shapes/long-heading.txt", "shapes/epilogue.txt", "shapes/frontmatter.epub",
        "shapes/parts-chapters.txt", "shapes/short2.txt", "shapes/labels.txt", "shapes/roman-labels.txt",
        "shapes/letters-chapters.txt"}) {
    SCOPED_TRACE(name);
    CBrindlecastDoc doc;
    ImportFile(doc, name);
    ExpectMarkdownHoldsTheBlocks(doc.book);
  }
  CBrindlecastDoc novel;
  document::ImportConvertedMarkdown(novel, {docsupport::MarkdownOnly(bench::MakeMarkdownNovel(40000))});
  ASSERT_GT(novel.book.blocks.size(), 100u);
  ExpectMarkdownHoldsTheBlocks(novel.book);
}

// A writer's own blocks in a new book: a contents list and a quotation each
// longer than the import cuts a block, short paragraphs and speeches beside
// prose. The Markdown export writes each block's text whole, its lines as
// they are, one blank line between blocks.
TEST(ImportRoundTrip, LongAndShortBlocksOfANewBookAreWrittenAsTheyStand) {
  CBrindlecastDoc doc;
  docsupport::StartNewBook(doc);
  std::u16string contents = u"CONTENTS";
  for (int i = 1; i <= 60; ++i)
    contents += u"\nChapter " + platform::Utf8ToUtf16(std::to_string(i)) + u". The Voyage Along the Northern Coast";
  std::u16string quotation;
  for (int i = 0; i < 20; ++i)
    quotation += std::u16string(i > 0 ? u"\n" : u"") + u"> The water keeps its own account, and pays its debts at the turn.";
  const std::u16string narration(u"The tide came in slowly over the flat sand, and the gulls rose and settled again. "
                                 u"The boats lay on their sides in the mud until the water reached them, and then "
                                 u"they lifted one by one and swung round on their ropes to face the sea.");
  const std::u16string speech(u"\u201CWe waited for you all evening, and the lamp burned down twice before we heard "
                              u"the cart on the road,\u201D said her brother, and he took her bag.");
  ASSERT_GT(contents.size(), doc.chunking.maxBlockLength);
  ASSERT_GT(quotation.size(), doc.chunking.maxBlockLength);
  doc.book.blocks.clear();
  const auto add = [&doc](std::u16string text, uint8_t structure = kStructureBody) {
    doc.book.blocks.push_back(doc.NewTextBlock(std::move(text), {}));
    doc.book.blocks.back().structure = structure;
  };
  add(contents);
  add(u"The Storm", kStructureChapter);
  add(u"It rained.");
  add(narration);
  add(quotation);
  add(u"\u201CCome in,\u201D she said.");
  add(speech);
  add(u"Night fell.");
  add(narration);
  EXPECT_EQ(formats::DocumentToMarkdown(doc.book, nullptr),
            contents + u"\n\n# The Storm\n\nIt rained.\n\n" + narration + u"\n\n" + quotation +
                u"\n\n\u201CCome in,\u201D she said.\n\n" + speech + u"\n\nNight fell.\n\n" + narration);
}

// A chapter's heading is written as "# " and its text, whatever its own
// level; the number the book prints goes with the numbering, not with the
// heading, and a chapter that takes no number has no mark of it.
TEST(ImportRoundTrip, MarkdownChapterHeadingsCarryNoNumbers) {
  CBrindlecastDoc doc;
  ImportFile(doc, "shapes/contents.md");
  ASSERT_EQ(doc.book.printStyle.numbering, 2);
  doc.book.blocks.back().structure = kStructureChapter;
  doc.book.blocks.back().numbered = false;
  doc.book.blocks.back().versions[0].SetText(u"The Voyage Home");
  const std::u16string markdown = formats::DocumentToMarkdown(doc.book, nullptr);
  EXPECT_NE(markdown.find(u"\n\n# The Start.\n\n"), std::u16string::npos);
  EXPECT_NE(markdown.find(u"\n\n# The End.\n\n"), std::u16string::npos);
  EXPECT_EQ(markdown.find(u"Chapter 1:"), std::u16string::npos);
  EXPECT_EQ(markdown.find(u"## "), std::u16string::npos);
  EXPECT_TRUE(markdown.ends_with(u"\n\n# The Voyage Home"));
  ExpectMarkdownHoldsTheBlocks(doc.book);
}

// The chapters as the book lists them: number (0 for none), heading text
// and number label, with the book's numbering style last.
std::vector<std::string> ChapterList(const CBrindlecastDoc& doc) {
  std::vector<std::string> chapters;
  for (const auto& entry : model::BuildChapterList(doc.book)) {
    if (entry.structure != kStructureChapter) continue;
    chapters.push_back(std::to_string(entry.number) + " " + platform::Utf16ToUtf8(entry.title) + " [" +
                       platform::Utf16ToUtf8(entry.numberLabel) + "]");
  }
  chapters.push_back("numbering " + std::to_string(doc.book.printStyle.numbering));
  return chapters;
}

// Books of every shape of chapter: both exports hold every chapter and
// every block.
TEST(ImportRoundTrip, TextAndMarkdownExportsHoldEveryChapter) {
  struct Case {
    std::string file;
    size_t numbered;  // numbered chapters of the book (the licence's heading after them takes no number)
  };
  const Case cases[] = {{"pride-and-prejudice.txt", 61},        {"pride-and-prejudice.pandoc.epub", 61},
                        {"pride-and-prejudice.pandoc.docx", 61}, {"pride-and-prejudice.libreoffice.docx", 61},
                        {"shapes/parts-chapters.txt", 5},        {"shapes/parts-notes.epub", 4},
                        {"shapes/caps-headings.txt", 3},         {"shapes/roman-labels.txt", 4},
                        {"shapes/letters-chapters.txt", 3},      {"", 26}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CBrindlecastDoc doc;
    if (c.file.empty()) {
      document::ImportConvertedMarkdown(doc, {docsupport::MarkdownOnly(bench::MakeMarkdownNovel(40000))});
    } else {
      ImportFile(doc, c.file);
    }
    size_t numbered = 0;
    for (const auto& entry : model::BuildChapterList(doc.book)) numbered += entry.number > 0 ? 1 : 0;
    EXPECT_EQ(numbered, c.numbered);
    ExpectMarkdownHoldsTheBlocks(doc.book);
    ExpectPlainTextHoldsTheBlocks(doc.book);
  }
}

// A book in parts exported as plain text imports again with all its parts
// and chapters whatever their titles hold: a long title that ends in an
// abbreviation ("D.D.") is no sentence, and the chapters after it are found.
TEST(ImportRoundTrip, TextExportOfABookInPartsKeepsTitlesEndingInAnAbbreviation) {
  const std::u16string title = u"A Continuation of the Notes of the Reverend Amos Hale, D.D.";
  for (const char* name : {"shapes/parts-notes.epub", "shapes/parts-chapters.txt"}) {
    SCOPED_TRACE(name);
    CBrindlecastDoc doc;
    ImportFile(doc, name);
    // The second chapter of the first part takes the long title.
    size_t chapters = 0;
    for (auto& block : doc.book.blocks) {
      if (block.structure != kStructureChapter || !block.numbered || ++chapters != 2) continue;
      std::u16string text = block.LiveVersion()->text.str();
      const size_t hashes = std::min(text.find_first_not_of(u'#'), text.size());
      const size_t numeral = text.find_first_of(u".:", hashes);
      ASSERT_NE(numeral, std::u16string::npos);
      block.versions[block.liveIndex].SetText(text.substr(0, numeral + 1) + u" " + title);
    }
    const auto before = ChapterList(doc);
    ASSERT_NE(std::find_if(before.begin(), before.end(),
                           [](const std::string& chapter) { return chapter.find("D.D.") != std::string::npos; }),
              before.end());
    CBrindlecastDoc again;
    document::ReplaceWithImportedText(
        again, formats::DecodeTextFileBytes(formats::PlainTextExportBytes(doc.book, formats::PlainTextSpacing::kDefault)));
    EXPECT_EQ(ChapterList(again), before);
  }
}

// Chapters headed by a numeral and a title of fifteen words: the Markdown
// heads each with its title, the plain text holds each title as its block
// does.
TEST(ImportRoundTrip, LongNumeralTitlesAreWrittenWhole) {
  CBrindlecastDoc doc;
  ImportFile(doc, "shapes/long-numeral-titles.txt");
  ASSERT_EQ(ChapterList(doc).size(), 4u);  // three chapters and the numbering
  const std::u16string title = u"Of the Several Kinds of Harbours, and by What Means Ships Are Brought Safely into Them";
  EXPECT_TRUE(formats::DocumentToMarkdown(doc.book, nullptr).starts_with(u"# " + title + u"\n\n"));
  EXPECT_TRUE(formats::BuildPlainText(doc.book, u"\n\n").starts_with(title + u"\n\n"));
  ExpectMarkdownHoldsTheBlocks(doc.book);
  ExpectPlainTextHoldsTheBlocks(doc.book);
}

// Words, in order, of a text; a word is a run of letters, digits and
// apostrophes.
std::vector<std::u16string> Words(std::u16string_view text) {
  std::vector<std::u16string> words;
  std::u16string word;
  for (char16_t c : text) {
    const bool part = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c > 0x7F;
    if (part && c != u'\u201C' && c != u'\u201D' && c != u'\u2014' && c != u'\u2018' && c != u'\u2019') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// The paragraphs of a book as its readers see them: the lines of its joined
// text blocks, quote marks and all.
std::vector<std::u16string> Paragraphs(const BookData& source) {
  const model::JoinedParagraphs joined(source);
  std::vector<std::u16string> out;
  for (const auto& block : joined.Get().blocks) {
    if (block.IsPicture() || !block.LiveVersion()) continue;
    for (const auto& line : model::SplitTextLines(block.LiveVersion()->text.str()))
      if (!line.empty()) out.push_back(line);
  }
  return out;
}

// The plain text marks no chapters and keeps the lines of a block apart by
// one line break; the import reads such a text a paragraph per line (the
// corpus book's header lines end no sentence), and reads its quote marks as
// the first import did, so every mark reads back as it was written.
TEST(ImportRoundTrip, TextExportKeepsEveryWordParagraphAndMark) {
  std::vector<CBrindlecastDoc> books(5);
  document::ImportConvertedMarkdown(books[0], {docsupport::MarkdownOnly(bench::MakeMarkdownNovel(40000))});
  ImportFile(books[1], "pride-and-prejudice.txt");
  ImportFile(books[2], "shapes/quotes.txt");
  ImportFile(books[3], "shapes/nested-wrap.txt");
  ImportFile(books[4], "shapes/short2.txt");
  // Each book in the default spacing, and the novel in the compact one too
  // (no blank line between blocks; a list item there would take the next
  // block in as its continuation, as Markdown reads it).
  for (size_t b = 0; b <= books.size(); ++b) {
    SCOPED_TRACE(b);
    const BookData& book = books[b % books.size()].book;
    const auto spacing = b < books.size() ? formats::PlainTextSpacing::kDefault : formats::PlainTextSpacing::kCompact;
    const std::string bytes = formats::PlainTextExportBytes(book, spacing);
    CBrindlecastDoc again;
    document::ReplaceWithImportedText(again, formats::DecodeTextFileBytes(bytes));
    EXPECT_EQ(Words(formats::BuildPlainText(again.book, u"\n\n")), Words(formats::BuildPlainText(book, u"\n\n")));
    const auto before = Paragraphs(book), after = Paragraphs(again.book);
    for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
      ASSERT_EQ(platform::Utf16ToUtf8(after[i]), platform::Utf16ToUtf8(before[i])) << "paragraph " << i;
    EXPECT_EQ(after.size(), before.size());
  }
  // The novel has quotations left open, whose opening marks are curled too.
  EXPECT_NE(formats::BuildPlainText(books[0].book, u"\n").find(u"\u201CLetter"), std::u16string::npos);
}

// Stories under titled headings, the first in sections headed by bare
// numerals: the Markdown heads each story at the first level, whatever
// level its heading had; the plain text keeps the heading marks as the
// blocks hold them.
TEST(ImportRoundTrip, StoryHeadingsTakeTheFirstLevelInMarkdown) {
  CBrindlecastDoc doc;
  ImportFile(doc, "shapes/story-sections.md");
  ASSERT_EQ(ChapterList(doc).size(), 4u);  // three stories and the numbering
  const std::u16string markdown = formats::DocumentToMarkdown(doc.book, nullptr);
  EXPECT_NE(markdown.find(u"# The Lamplighter\u2019s Wager\n\n"), std::u16string::npos);
  EXPECT_EQ(markdown.find(u"## The Lamplighter"), std::u16string::npos);
  EXPECT_NE(formats::BuildPlainText(doc.book, u"\n").find(u"## The Lamplighter\u2019s Wager\n"), std::u16string::npos);
  ExpectMarkdownHoldsTheBlocks(doc.book);
  ExpectPlainTextHoldsTheBlocks(doc.book);
}

}  // namespace

// A title page and a contents list that names the epilogue: the Markdown
// opens with the title page, writes the contents list whole and heads the
// one chapter called Epilogue.
TEST(ImportRoundTrip, ContentsNamingTheEpilogueAddsNoChapter) {
  CBrindlecastDoc doc;
  ImportFile(doc, "shapes/contents-epilogue.txt");
  doc.book.blocks.front().structure = kStructureTitlePage;
  ASSERT_EQ(ChapterList(doc), (std::vector<std::string>{"1 The Lighthouse []", "2 The Storm []", "3 The Rescue []",
                                                       "0 Epilogue []", "numbering 2"}));
  const auto blocks = Blocks(doc);
  EXPECT_EQ(std::count_if(blocks.begin(), blocks.end(),
                          [](const std::string& block) {
                            return block.starts_with("0n0 CONTENTS\n") && block.ends_with("Chapter 3. The Rescue\nEpilogue");
                          }),
            1);
  const std::u16string markdown = formats::DocumentToMarkdown(doc.book, nullptr);
  EXPECT_TRUE(markdown.starts_with(u"<!-- quillfern-title-page -->\n"));
  EXPECT_NE(markdown.find(u"\n\nCONTENTS\n"), std::u16string::npos);
  size_t headings = 0;
  for (size_t at = markdown.find(u"# Epilogue"); at != std::u16string::npos; at = markdown.find(u"# Epilogue", at + 1))
    ++headings;
  EXPECT_EQ(headings, 1u);
  ExpectMarkdownHoldsTheBlocks(doc.book);
}
