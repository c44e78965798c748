// The document's paths that write text into the book, each over the same
// table of texts: agent results and summaries, notes, Import and Append,
// and external edits all put every mark into the book's style by its
// reading, and read elisions (the book's apostrophe words too) as
// apostrophes; a plain-text book's elisions come through as ’.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DocumentTestSupport.h"
#include "document/ExternalEditImport.h"
#include "exchange/ExchangeFile.h"
#include "exchange/ExchangeMarker.h"
#include "platform/TextConvert.h"
#include "tests/support/QuoteWriteCases.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using docsupport::LiveTexts;
using docsupport::TestDoc;
using testing_support::kQuoteWriteCases;

std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

// A US book that reads 'cuz as an elision, with a paragraph, a summary and
// a paragraph after them.
struct QuoteBook : TestDoc {
  QuoteBook() : TestDoc({u"Before.", u"Old summary.", u"After."}) {
    doc.book.quoteStyle = language::kQuoteStyleUs;
    doc.book.apostropheWords = testing_support::kQuoteWriteApostropheWords;
    Block(1).kind = kBlockSummary;
  }
};

TEST(QuoteWritePaths, AgentWritesAndNotes) {
  for (const auto& c : kQuoteWriteCases) {
    SCOPED_TRACE(c.name);
    QuoteBook t;
    ASSERT_TRUE(t.doc.WriteAgentResult(t.Id(0), c.text, true));
    EXPECT_EQ(Utf8(t.Block(0).versions.back().text.str()), Utf8(c.expected));
    ASSERT_TRUE(t.doc.WriteAgentResult(t.Id(2), c.text, false));
    EXPECT_EQ(Utf8(LiveTexts(t.doc.book)[2]), Utf8(c.expected));
    bool skipped = true;
    ASSERT_TRUE(t.doc.WriteAgentSummary(t.Id(1), c.text, 0, skipped));
    EXPECT_EQ(Utf8(LiveTexts(t.doc.book)[1]), Utf8(c.expected));
    ASSERT_TRUE(t.doc.SetBlockNote(t.Id(0), std::u16string(c.text)));
    EXPECT_EQ(Utf8(t.Block(0).note), Utf8(c.expected));
    ASSERT_TRUE(t.doc.SetNoteFromScript(t.Id(2), c.text));
    EXPECT_EQ(Utf8(t.Block(2).note), Utf8(c.expected));
  }
}

// A text written into a block is read in its place: a quotation the block
// before leaves open is continued, not opened again.
TEST(QuoteWritePaths, AgentWritesReadTheBlocksPlace) {
  QuoteBook t;
  ASSERT_TRUE(t.doc.SetEditVersionText(t.Id(0), u"\u201CIt was late,"));
  ASSERT_TRUE(t.doc.WriteAgentResult(t.Id(2), u"\"and 'so' we left.\"", false));
  EXPECT_EQ(LiveTexts(t.doc.book)[2], u"\u201Cand \u2018so\u2019 we left.\u201D");
}

// ...and before the paragraph after it: in a British book whose next
// paragraph carries the quotation on (here still in straight marks) the
// opening takes the style's ‘, not the “ of a quotation left open.
TEST(QuoteWritePaths, AgentWritesReadTheParagraphAfter) {
  TestDoc t({u"Before.", u"\"and went on.\""});
  t.doc.book.quoteStyle = language::kQuoteStyleBritish;
  ASSERT_TRUE(t.doc.WriteAgentResult(t.Id(0), u"\"It was late,", false));
  EXPECT_EQ(Utf8(LiveTexts(t.doc.book)[0]), Utf8(u"\u2018It was late,"));
}

// The text with each blank line between paragraphs taken out: the import
// may join short paragraphs of speech into one block.
std::string ParagraphsByLine(std::u16string_view text) {
  std::u16string joined(text);
  for (size_t at; (at = joined.find(u"\n\n")) != std::u16string::npos;) joined.erase(at, 1);
  return Utf8(joined);
}

// Import and Append reads with the book's own settings, its apostrophe
// words included.
TEST(QuoteWritePaths, ImportAndAppend) {
  testing_support::TempFolder temp;
  for (const auto& c : kQuoteWriteCases) {
    SCOPED_TRACE(c.name);
    QuoteBook t;
    t.doc.chunking.orphanMaxLength = 0;
    const size_t before = t.doc.book.blocks.size();
    const auto outcome = document::ImportAndAppendFiles(t.doc, {temp.Write("appended.txt", Utf8(c.text))});
    ASSERT_TRUE(outcome.changed);
    std::u16string appended;
    for (size_t i = before; i < t.doc.book.blocks.size(); ++i) {
      if (!appended.empty()) appended += u"\n";
      appended += LiveTexts(t.doc.book)[i];
    }
    EXPECT_EQ(ParagraphsByLine(appended), ParagraphsByLine(c.expected));
  }
}

// The plain-text book's 'Tis and 'em, in straight quotes inside
// straight-quoted speech, become ’, and the letter set off as a block quote,
// each of its paragraphs reopening the quotation, is curled too. No mark
// stays straight: the one before Tobin's 'ud, no elision the book knows,
// reads as a quotation opened and left open.
TEST(QuoteWritePaths, PlainTextBookComesInCurled) {
  CBrindlecastDoc doc;
  document::QuickImportFiles(doc, {std::string(QUILLFERN_TEST_DATA_DIR) + "/shapes/parts-chapters.txt"}, nullptr);
  std::u16string all;
  for (const auto& text : LiveTexts(doc.book)) all += text + u"\n";
  for (const char16_t* elided : {u"\u2019Tis a long walk", u"old Tobin \u2018ud have", u"\u2019em loud.\u201D",
                                 u"back. \u2019Twas only", u"> \u201CDEAREST,--Take", u"> \u201CWrite when",
                                 u"> \u201CBESS.\u201D"}) {
    EXPECT_NE(all.find(elided), std::u16string::npos) << Utf8(elided);
  }
  EXPECT_EQ(all.find_first_of(u"'\""), std::u16string::npos) << Utf8(all);
  const size_t opening = all.find(u'\u2018');
  EXPECT_EQ(opening, all.find(u"\u2018ud have")) << Utf8(all);
  EXPECT_EQ(all.find(u'\u2018', opening + 1), std::u16string::npos) << Utf8(all);
}

// Import External Edits: every edited text arrives in the book's style,
// and a text changed only in its quote marks reads back as the block's.
class QuoteExternalEdits : public ::testing::Test {
 protected:
  void SetUp() override { t_.doc.documentId = 0xABCDEF; }

  // The book's exchange file with the text of block 0 replaced by `text`.
  fs::path Export(std::u16string_view text) { return Export(t_, text); }
  fs::path Export(TestDoc& t, std::u16string_view text) {
    exchange::ExchangeHeader header;
    header.docId = t.doc.documentId;
    header.exportId = ++exportId_;
    std::u16string file;
    exchange::ExportRecord record;
    std::u16string error;
    EXPECT_TRUE(exchange::ExchangeFileWriter(exchange::BuildExchangeItems(t.doc.book), header, file, record, error));
    t.doc.exportRecords.push_back(record);
    const std::u16string live = LiveTexts(t.doc.book)[0];
    const size_t at = file.find(live);
    EXPECT_NE(at, std::u16string::npos);
    file.replace(at, live.size(), text);
    return temp_.Write("book_exchange.md", Utf8(file));
  }

  QuoteBook t_;
  testing_support::TempFolder temp_;
  uint64_t exportId_ = 4242;
};

TEST_F(QuoteExternalEdits, EditsArriveInTheBooksStyle) {
  for (const auto& c : kQuoteWriteCases) {
    SCOPED_TRACE(c.name);
    const auto reading = document::ReadExternalEdits(t_.doc, Export(c.text));
    ASSERT_TRUE(reading.review) << Utf8(reading.message.text);
    document::CommitExternalEdits(t_.doc, *reading.review, reading.review->preview.targets);
    EXPECT_EQ(Utf8(LiveTexts(t_.doc.book)[0]), Utf8(c.expected));
  }
}

// An edit is read before the paragraph after it: in a British book whose
// next paragraph carries the quotation on (in straight marks, as the file
// has it), the opening takes the style's ‘, not the “ of a quotation left
// open.
TEST_F(QuoteExternalEdits, EditsReadTheParagraphAfter) {
  TestDoc t({u"Before.", u"\"and went on.\""});
  t.doc.documentId = 0xABCDEF;
  t.doc.book.quoteStyle = language::kQuoteStyleBritish;
  const auto reading = document::ReadExternalEdits(t.doc, Export(t, u"\"It was late,"));
  ASSERT_TRUE(reading.review) << Utf8(reading.message.text);
  document::CommitExternalEdits(t.doc, *reading.review, reading.review->preview.targets);
  EXPECT_EQ(Utf8(LiveTexts(t.doc.book)[0]), Utf8(u"\u2018It was late,"));
}

// Marks that the book's style turns into the block's own are no change:
// straight ones, and a single quotation made double (the style sets the
// kind by depth). A changed word is.
TEST_F(QuoteExternalEdits, QuoteOnlyChangesPlanNothing) {
  ASSERT_TRUE(t_.doc.SetEditVersionText(t_.Id(0), u"\u201C\u2019Tis late,\u201D she said of \u2018Bert\u2019."));
  for (const std::u16string_view edit : {std::u16string_view(u"\"'Tis late,\" she said of 'Bert'."),
                                         std::u16string_view(u"\u201C\u2018Tis late,\u201D she said of \u201CBert\u201D.")}) {
    SCOPED_TRACE(Utf8(edit));
    const auto reading = document::ReadExternalEdits(t_.doc, Export(edit));
    EXPECT_FALSE(reading.review);
    EXPECT_NE(reading.message.text.find(u"Nothing to import"), std::u16string::npos) << Utf8(reading.message.text);
  }
  const auto edited = document::ReadExternalEdits(t_.doc, Export(u"\"'Tis late,\" he said of 'Bert'."));
  EXPECT_TRUE(edited.review) << Utf8(edited.message.text);
}

}  // namespace
