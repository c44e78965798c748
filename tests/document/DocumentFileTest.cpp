/*
 * Tests the binary form of a book by saving documents through an archive into bytes, loading those
 * bytes into a fresh document and comparing the two. Layout is checked separately: a file walker
 * finds the block records in the saved bytes, and an encoder gives the bytes each one should have.
 * Other tests patch version numbers, insert bytes or damage the file at random, then expect either
 * corrected values or an archive error with a given cause. The offsets used for patching depend on
 * the order in which the document is written, so a change of format must be followed here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>

#include "DocumentFileWalker.h"
#include "document/BrindlecastDoc.h"
#include "model/HouseStyles.h"
#include "platform/Archive.h"
#include "platform/AtomicFile.h"
#include "tests/support/TempFolder.h"

using platform::Archive;
using platform::ArchiveException;

namespace {

// The text goes in through SetText and the word count is left to the model, yet ExpectBlocksEqual
// compares that count after a load.
BlockVersion Version(uint32_t id, std::u16string text, int32_t grade = 0, uint32_t colour = 0) {
  BlockVersion version;
  version.id = id;
  version.grade = grade;
  version.colour = colour;
  version.SetText(std::move(text));
  return version;
}

// A book that uses every member of the model with non-default values.
CBrindlecastDoc MakeRichDocument() {
  CBrindlecastDoc doc;
  BookData& book = doc.book;
  uint32_t versionId = 1;
  // Six kinds by five structures make thirty blocks, pushed in order, so a block sits at index
  // kind * 5 + structure. Kind 2 with structure 3 has index 13 and id 10 + 20 + 3 = 33.
  for (uint32_t kind = 0; kind <= 5; ++kind) {
    for (uint8_t structure = 0; structure <= 4; ++structure) {
      BookBlock block;
      block.id = 10 + kind * 10 + structure;
      block.kind = kind;
      block.structure = structure;
      block.paragraphStyle = structure % 4;
      block.note = u"note \u201C" + std::u16string(1, char16_t(u'a' + structure)) + u"\u201D";
      block.expanded = structure % 2 == 1;
      block.numbered = structure != 1;
      // Only a body text block continues a paragraph; the mark of any other
      // block is not kept.
      if (kind == kBlockText && structure == kStructureBody) block.continuation = kContinuationSpace;
      if (kind == kBlockPicture) {
        block.picture.pictureId = 7;
        PictureEditStep crop;
        crop.kind = 1;
        crop.SetSlotFloat(0, 2.5f);
        crop.SetSlotFloat(3, 80.0f);
        // A raw bit pattern in a slot the crop itself does not use: a load that kept only the four
        // crop values would fail the comparison of steps.
        crop.slots[7] = 0xDEADBEEF;
        block.picture.editSteps = {crop, PictureEditStep{3, {1, 2, 3, 4, 5, 6, 7, 8}}};
      } else {
        block.versions = {Version(versionId++, u"First draft \u2014 caf\u00E9.", 3, 0x00FF00),
                          Version(versionId++, u"Second draft \U0001F600\nwith a line", -1, 0)};
        // The two indexes differ so that a mix-up of live and edited version would show. Version
        // ids run on through all blocks, which keeps each of them unique.
        block.liveIndex = 1;
        block.editIndex = 0;
      }
      book.blocks.push_back(block);
    }
  }
  // A paragraph cut inside a run without spaces, then one of its own that is
  // not numbered (a chapter start once, say).
  for (uint8_t continuation : {kContinuationDirect, kContinuationNone}) {
    BookBlock block;
    // Ids from 80 up cannot clash with those of the loops above, whose highest is 10 + 5 * 10 + 4
    // = 64.
    block.id = 80 + continuation;
    block.numbered = continuation != kContinuationNone;
    block.continuation = continuation;
    block.versions = {Version(versionId++, u"https://example.com/a-very-long-address")};
    book.blocks.push_back(block);
  }
  auto scene = std::make_shared<model::ImageAnnotationScene>();
  scene->rawBytes = {'P', 'A', 'N', 'N', 12, 0, 0, 0, 1, 2, 3};
  // Finds the picture block of structure 2 by its index, which holds only while the loops above
  // push five blocks for each kind in order.
  book.blocks[kBlockPicture * 5 + 2].picture.annotations = scene;
  book.selectedBlockId = 21;
  book.promptFlowFile = u"mine.json";
  book.inlineVisualStyling = 0;
  book.einkEnabled = true;
  book.einkMode = 3;
  // Too long for a length of one byte, so the round trip also covers the wider length form.
  book.title = std::u16string(300, u'T');
  book.author = u"Jane \u00C5uthor";
  book.language = u"en-GB";
  book.editorSettings = {{u"pen", u"2"}, {u"arrow", u"thick"}};
  book.projectWords = {u"Quillfern", u"Bennet"};
  book.apostropheWords = {u"tis", u"twas"};
  book.docSystemPrompt = u"Be brief.";
  book.rewritePrompt = u"Rewrite";
  book.summaryPrompt = u"Summarise";
  book.includeSystemPrompt = false;
  book.includeDocSystemPrompt = true;
  book.includeSummaries = true;
  book.includeLore = true;
  book.previousBlocks = 3;
  book.nextBlocks = 2;
  book.chatMessages = {{0, u"Hello"}, {1, u"Hi \u2019there\u2019"}};
  book.chatSystemPrompt = u"You are an editor.";
  book.thesaurusDictionary = u"nautical";
  book.embedFonts = false;
  book.pictures300Ppi = true;
  book.printStyle = model::FindBuiltInHouseStyle("prose.ornate");
  book.printStyle.titleFont = u"Marcellus";
  book.printStyle.headingFont = u"=title";
  book.printStyle.dropCap = 4;
  book.justify = false;
  book.hyphenate = false;
  book.quoteStyle = 1;
  book.pageLayout.trimWidth = 396;
  book.pageLayout.binding = 1;
  book.pageLayout.pageNumbers = 3;
  book.pageLayout.frontMatterNumbers = true;
  book.pageLayout.legacyRectoChapters = true;
  book.pageLayout.chapterStart = 2;
  book.pageLayout.runningHeads = false;
  book.docxPage = {595, 842, 0, 50, 40, 30, 20};
  book.docxPageNumbers = true;
  book.printAltStyle = model::FindBuiltInHouseStyle("prose.modern");
  book.printAltStyle->dropCap = 5;
  book.epubStyle = model::FindBuiltInHouseStyle("epub.prose.classic");
  book.epubStyle.dropCap = 2;
  book.epubAltStyle = model::FindBuiltInHouseStyle("epub.prose.standard");
  book.epubAltStyle->headingFont = u"Lora";

  // The counters must lie above the ids in use, because loading raises a counter that is too low
  // and the round trip would then not compare equal. After the loops versionId is the first free
  // version id, and picture 7 makes 8 the next one.
  doc.nextBlockId = 100;
  doc.nextVersionId = versionId;
  doc.pictures[7] = PictureAsset{{0x89, 'P', 'N', 'G', 1, 2, 3}, 640, 480};
  doc.nextPictureId = 8;
  doc.documentId = 0x0123456789ABCDEFull;
  exchange::ExportRecord record;
  record.exportId = 99;
  record.stamp = u"2026-12-13 10:00";
  record.filePath = u"/home/writer/book_exchange.md";
  doc.exportRecords = {record};
  return doc;
}

// Serialize works in both directions, chosen by the archive, so it cannot take a const document
// even for a save.
std::vector<uint8_t> Save(CBrindlecastDoc& doc) {
  auto archive = Archive::ForStoring();
  doc.Serialize(archive);
  return archive.TakeBuffer();
}

// Bytes left over after a load are a test failure, not an exception, so a record that is read too
// short is caught in every test that comes through here. A refused file throws out of Serialize
// before that check.
CBrindlecastDoc Load(const std::vector<uint8_t>& bytes) {
  CBrindlecastDoc doc;
  auto archive = Archive::ForLoading(bytes);
  doc.Serialize(archive);
  EXPECT_EQ(archive.BytesLeft(), 0u);
  return doc;
}

void ExpectBlocksEqual(const BookBlock& a, const BookBlock& b) {
  EXPECT_EQ(a.id, b.id);
  // A failed ASSERT leaves only this helper, and the caller goes on with its next block. The sizes
  // must agree before the loop indexes both lists.
  ASSERT_EQ(a.versions.size(), b.versions.size()) << a.id;
  for (size_t i = 0; i < a.versions.size(); ++i) {
    EXPECT_EQ(a.versions[i].id, b.versions[i].id);
    EXPECT_EQ(a.versions[i].text, b.versions[i].text);
    EXPECT_EQ(a.versions[i].grade, b.versions[i].grade);
    EXPECT_EQ(a.versions[i].colour, b.versions[i].colour);
    EXPECT_EQ(a.versions[i].wordCount, b.versions[i].wordCount);
  }
  EXPECT_EQ(a.liveIndex, b.liveIndex);
  EXPECT_EQ(a.editIndex, b.editIndex);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.paragraphStyle, b.paragraphStyle);
  EXPECT_EQ(a.note, b.note);
  EXPECT_EQ(a.expanded, b.expanded);
  EXPECT_EQ(a.structure, b.structure);
  EXPECT_EQ(a.numbered, b.numbered);
  EXPECT_EQ(a.continuation, b.continuation);
  EXPECT_EQ(a.picture.pictureId, b.picture.pictureId);
  EXPECT_EQ(a.picture.editSteps, b.picture.editSteps);
  // A loaded drawing is a new object, so the pointers are never compared with each other: first
  // whether both blocks have one, then the raw bytes.
  EXPECT_EQ(a.picture.annotations != nullptr, b.picture.annotations != nullptr);
  if (a.picture.annotations && b.picture.annotations) {
    EXPECT_EQ(a.picture.annotations->rawBytes, b.picture.annotations->rawBytes);
  }
}

void ExpectStylesEqual(const HouseStyle& a, const HouseStyle& b) {
  EXPECT_TRUE(a.Equals(b)) << a.id << " vs " << b.id;
  EXPECT_EQ(a.dropCap, b.dropCap);
}

// A file that loads without an error also ends as kGeneric. The callers expect one of the specific
// causes, so an accepted file fails their comparison.
ArchiveException::Cause LoadCause(const std::vector<uint8_t>& bytes) {
  try {
    Load(bytes);
  } catch (const ArchiveException& e) {
    return e.cause();
  }
  return ArchiveException::kGeneric;
}

// Offsets of the version numbers inside a saved one-block document.
struct OneBlockFile {
  std::vector<uint8_t> bytes;
  size_t bookVersionAt = 0;
  size_t blockVersionAt = 0;
  size_t versionVersionAt = 0;
};

OneBlockFile SaveOneBlock(uint8_t continuation = kContinuationNone) {
  CBrindlecastDoc doc;
  BookBlock block;
  block.id = 1;
  // The mark is the only thing that can differ between two files made here, which lets a test find
  // the byte that holds it by comparing them.
  block.continuation = continuation;
  block.versions = {Version(1, u"Only text.")};
  doc.book.blocks = {block};
  OneBlockFile file;
  file.bytes = Save(doc);
  // outer version, next ids, next picture id, picture count: 5 × i32.
  file.bookVersionAt = 20;
  // Book version and block count take 4 bytes each, so the block record starts at 20 + 8 = 28. Its
  // version, id and version count take 12 more, which puts the first version record at 40. This
  // relies on the empty picture pool: a stored picture would push everything after it back.
  file.blockVersionAt = file.bookVersionAt + 8;      // after the block count
  file.versionVersionAt = file.blockVersionAt + 12;  // after block id and version count
  return file;
}

// Overwrites four bytes in place, lowest first, so at + 4 must not pass the end. The value turns
// unsigned before it is shifted, which gives negative numbers their two's complement bytes: -3
// becomes FD FF FF FF.
void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

}  // namespace

TEST(DocumentFile, EveryFieldRoundTripsAndRewritesToTheSameBytes) {
  CBrindlecastDoc original = MakeRichDocument();
  const auto bytes = Save(original);
  CBrindlecastDoc loaded = Load(bytes);

  // The loop below indexes both lists by the original's size, so a shorter loaded list has to stop
  // the test here.
  ASSERT_EQ(loaded.book.blocks.size(), original.book.blocks.size());
  for (size_t i = 0; i < original.book.blocks.size(); ++i) ExpectBlocksEqual(loaded.book.blocks[i], original.book.blocks[i]);
  const BookData& a = loaded.book;
  const BookData& b = original.book;
  EXPECT_EQ(a.selectedBlockId, b.selectedBlockId);
  EXPECT_EQ(a.promptFlowFile, b.promptFlowFile);
  EXPECT_EQ(a.inlineVisualStyling, b.inlineVisualStyling);
  EXPECT_EQ(a.einkEnabled, b.einkEnabled);
  EXPECT_EQ(a.einkMode, b.einkMode);
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.author, b.author);
  EXPECT_EQ(a.language, b.language);
  EXPECT_EQ(a.editorSettings, b.editorSettings);
  EXPECT_EQ(a.projectWords, b.projectWords);
  EXPECT_EQ(a.apostropheWords, b.apostropheWords);
  EXPECT_FALSE(a.inferQuoteStyle);
  EXPECT_EQ(a.docSystemPrompt, b.docSystemPrompt);
  EXPECT_EQ(a.rewritePrompt, b.rewritePrompt);
  EXPECT_EQ(a.summaryPrompt, b.summaryPrompt);
  EXPECT_EQ(a.includeSystemPrompt, b.includeSystemPrompt);
  EXPECT_EQ(a.includeDocSystemPrompt, b.includeDocSystemPrompt);
  EXPECT_EQ(a.includeSummaries, b.includeSummaries);
  EXPECT_EQ(a.includeLore, b.includeLore);
  EXPECT_EQ(a.previousBlocks, b.previousBlocks);
  EXPECT_EQ(a.nextBlocks, b.nextBlocks);
  EXPECT_EQ(a.chatMessages, b.chatMessages);
  EXPECT_EQ(a.chatSystemPrompt, b.chatSystemPrompt);
  EXPECT_EQ(a.thesaurusDictionary, b.thesaurusDictionary);
  EXPECT_EQ(a.embedFonts, b.embedFonts);
  EXPECT_EQ(a.pictures300Ppi, b.pictures300Ppi);
  ExpectStylesEqual(a.printStyle, b.printStyle);
  EXPECT_EQ(a.justify, b.justify);
  EXPECT_EQ(a.hyphenate, b.hyphenate);
  EXPECT_EQ(a.quoteStyle, b.quoteStyle);
  EXPECT_TRUE(a.pageLayout == b.pageLayout);
  EXPECT_EQ(a.docxPage, b.docxPage);
  EXPECT_EQ(a.docxPageNumbers, b.docxPageNumbers);
  // Both alternative styles are optional and are dereferenced below, so a load that dropped one
  // must end the test first.
  ASSERT_TRUE(a.printAltStyle && a.epubAltStyle);
  ExpectStylesEqual(*a.printAltStyle, *b.printAltStyle);
  ExpectStylesEqual(a.epubStyle, b.epubStyle);
  ExpectStylesEqual(*a.epubAltStyle, *b.epubAltStyle);
  // The number of the book record as it was read from the file. It goes together with the refusal
  // of 34 in the test of newer versions, so both change when the book record gets a new version.
  EXPECT_EQ(a.loadedVersion, 33);
  EXPECT_EQ(loaded.pictures, original.pictures);
  EXPECT_EQ(loaded.documentId, original.documentId);
  EXPECT_EQ(loaded.exportRecords, original.exportRecords);
  EXPECT_EQ(loaded.nextBlockId, original.nextBlockId);
  EXPECT_EQ(loaded.nextVersionId, original.nextVersionId);
  EXPECT_EQ(loaded.nextPictureId, original.nextPictureId);

  // Byte equality also covers what the comparisons above do not name, as long as the rich document
  // gives it a value other than the default.
  EXPECT_EQ(Save(loaded), bytes);
}

// The `numbered` byte a block record holds: the switch, or for a body text
// block continuing a paragraph 2 (after one space) or 3 (directly).
uint8_t NumberedByteOf(const BookBlock& block) {
  // A mark on any other block falls through to the plain switch, because such a block has no place
  // to store it. For a body text block the mark wins over the switch: unnumbered with a space mark
  // still gives 2.
  if (block.kind == kBlockText && block.structure == kStructureBody && block.continuation != kContinuationNone) {
    return block.continuation == kContinuationSpace ? 2 : 3;
  }
  return block.numbered ? 1 : 0;
}

// Every block record of `bytes` is the one the layout table gives for the
// block `blocks` holds at its place.
void ExpectBlockRecordsAsTabled(const std::vector<uint8_t>& bytes, const std::vector<BookBlock>& blocks) {
  const filewalk::WalkedFile walked = filewalk::WalkDocument(bytes);
  ASSERT_EQ(walked.blocks.size(), blocks.size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    const filewalk::WalkedBlock& record = walked.blocks[i];
    const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(record.offset);
    // The walker gives the start and size of each record. Whole vectors are compared, so a record
    // of the wrong length fails as well as one with wrong bytes.
    const std::vector<uint8_t> written(at, at + static_cast<std::ptrdiff_t>(record.size));
    EXPECT_EQ(written, filewalk::EncodeBlockRecord(blocks[i], NumberedByteOf(blocks[i]))) << "block " << blocks[i].id;
  }
}

// A book using every part of the file (cut paragraphs, pictures with crops
// and a drawing, chat, versions, all four house styles) is written as the
// layout tables say, block records at version 10.
TEST(DocumentFile, BlockRecordsAreWrittenAtVersionTenAsTabled) {
  CBrindlecastDoc doc = MakeRichDocument();
  const auto bytes = Save(doc);
  // Declared outside the macro because ASSERT_NO_THROW runs its statement in a scope of its own.
  filewalk::WalkedFile walked;
  ASSERT_NO_THROW(walked = filewalk::WalkDocument(bytes));
  EXPECT_EQ(walked.pictures, 1u);
  EXPECT_EQ(walked.chatMessages, 2u);
  // The order is that of the file: print style, its alternative, EPUB style, its alternative.
  EXPECT_EQ(walked.houseStyleIds, (std::vector<std::u16string>{u"prose.ornate", u"prose.modern", u"epub.prose.classic",
                                                               u"epub.prose.standard"}));
  size_t continuing = 0;
  for (const auto& block : walked.blocks) continuing += block.numberedByte > 1;
  // One is the body text block from the loops, with byte 2 for a space; the other is the paragraph
  // cut without a space, with byte 3.
  EXPECT_EQ(continuing, 2u);
  ExpectBlockRecordsAsTabled(bytes, doc.book.blocks);
}

// The welcome book the build makes for a first run, the same way.
TEST(DocumentFile, TheWelcomeBookIsWrittenAsTabled) {
  const auto bytes = platform::ReadFileBytes(QUILLFERN_WELCOME_BOOK);
  const CBrindlecastDoc loaded = Load(bytes);
  // Without a least number of blocks, a book that read as empty would pass the comparison below
  // with nothing compared.
  ASSERT_GT(loaded.book.blocks.size(), 10u);
  // The records compared are those in the file itself, not those of a new save.
  ExpectBlockRecordsAsTabled(bytes, loaded.book.blocks);
}

// A file may hold any number where a measure belongs. What is read stays
// inside the ranges that page layout relies on; NaN takes the default.
TEST(DocumentFile, MeasuresOutsideTheirRangesAreBroughtIntoThem) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    double trim, margin, body, leading, scale, spaceBelow;  // what each kind of measure reads as
  };
  const PageLayout layout;
  const HouseStyle style;
  // Each row gives one input and what it becomes in each kind of measure. Too large a value lands
  // on the upper limit and too small a one on the lower, so -5 reads as a trim of 72 and a body
  // size of 4. The title scale differs: zero and anything below it take the default instead of a
  // lower limit.
  const Case cases[] = {
      {std::nan(""), layout.trimWidth, layout.insideMargin, layout.bodySize, layout.leading, style.titleScale,
       style.spaceBelowLines},
      {inf, 3000, 1000, 72, 3, 100, 100},
      {-inf, 72, 0, 4, 1, style.titleScale, 0},
      {1e308, 3000, 1000, 72, 3, 100, 100},
      {-5, 72, 0, 4, 1, style.titleScale, 0},
      {0, 72, 0, 4, 1, style.titleScale, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CBrindlecastDoc doc;
    BookData& book = doc.book;
    PageLayout& page = book.pageLayout;
    page.outsideMargin = 0;  // so that the narrowest trim still leaves its text block
    // At the lower limits a trim of 72 with an inside margin of 0 leaves exactly 72 points of text
    // width, the least that is accepted. Any outside margin would make the whole page fall back to
    // its default and hide the limits tested here.
    page.trimWidth = page.insideMargin = page.bodySize = page.leading = c.value;
    book.docxPage.height = book.docxPage.topMargin = c.value;
    book.epubAltStyle = HouseStyle{};
    // The optional style has to be filled before this loop takes a pointer into it, since
    // dereferencing an empty optional is undefined.
    for (HouseStyle* s : {&book.printStyle, &*book.epubAltStyle}) s->titleScale = s->spaceBelowLines = c.value;
    const BookData read = Load(Save(doc)).book;
    EXPECT_EQ(read.pageLayout.trimWidth, c.trim);
    EXPECT_EQ(read.pageLayout.insideMargin, c.margin);
    EXPECT_EQ(read.pageLayout.bodySize, c.body);
    EXPECT_EQ(read.pageLayout.leading, c.leading);
    // For NaN the row holds the default of the page layout, while the DOCX page falls back to its
    // own default, so that case is chosen separately.
    EXPECT_EQ(read.docxPage.height, std::isnan(c.value) ? PageGeometry{}.height : c.trim);
    EXPECT_EQ(read.docxPage.topMargin, std::isnan(c.value) ? PageGeometry{}.topMargin : c.margin);
    for (const HouseStyle* s : {&read.printStyle, &*read.epubAltStyle}) {
      EXPECT_EQ(s->titleScale, c.scale);
      EXPECT_EQ(s->spaceBelowLines, c.spaceBelow);
    }
    EXPECT_EQ(read.pageLayout.trimHeight, layout.trimHeight) << "a measure in range is kept";
  }
}

// Measures each in range may together leave no room for text: such a page
// reads as the default page, marked so that publishing can say so; a page
// that leaves just the least text block is kept.
TEST(DocumentFile, APageWithoutRoomForTextReadsAsTheDefaultPage) {
  // The text block needs 72 points each way. Across, 216 - 100 - 44 = 72 is kept and an outside
  // margin of 44.001 leaves 71.999, which resets the page. Down, 200 - 64 - 64 = 72 is kept and a
  // top margin of 64.5 leaves 71.5. In the first row every margin is within its own range, yet
  // together they far exceed the page.
  const struct {
    const char* what;
    double trimWidth, trimHeight, inside, outside, top, bottom;
    bool reset;
  } cases[] = {
      {"margins of 1000 pt on a 72 pt page", 72, 72, 1000, 1000, 1000, 1000, true},
      {"an inch across", 216, 648, 100, 44, 54, 54, false},
      {"just under an inch across", 216, 648, 100, 44.001, 54, 54, true},
      {"an inch down", 432, 200, 54, 36, 64, 64, false},
      {"just under an inch down", 432, 200, 54, 36, 64.5, 64, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CBrindlecastDoc doc;
    PageLayout& page = doc.book.pageLayout;
    page = {};
    page.trimWidth = c.trimWidth;
    page.trimHeight = c.trimHeight;
    page.insideMargin = c.inside;
    page.outsideMargin = c.outside;
    page.topMargin = c.top;
    page.bottomMargin = c.bottom;
    // A member outside the trim and margins, which must keep its value even when the page is
    // reset.
    page.bodySize = 14;
    const PageLayout written = page;
    const CBrindlecastDoc loaded = Load(Save(doc));
    const BookData& read = loaded.book;
    EXPECT_EQ(loaded.pageLayoutReset, c.reset);
    PageLayout expected = written;
    // A reset replaces all six measures together, including those that were fine by themselves: a
    // page too narrow also loses its height and its top and bottom margins.
    if (c.reset) {
      const PageLayout defaults;
      expected.trimWidth = defaults.trimWidth;
      expected.trimHeight = defaults.trimHeight;
      expected.insideMargin = defaults.insideMargin;
      expected.outsideMargin = defaults.outsideMargin;
      expected.topMargin = defaults.topMargin;
      expected.bottomMargin = defaults.bottomMargin;
    }
    EXPECT_TRUE(read.pageLayout == expected) << "only the trim and margins change";
  }
}

TEST(DocumentFile, ACropIsWrittenAsKindOneThenXYWidthHeightInTheFirstSlots) {
  CBrindlecastDoc doc;
  BookBlock block;
  block.id = 1;
  block.kind = kBlockPicture;
  block.picture.pictureId = 1;
  block.picture.editSteps = {PictureEditStep::MakeCrop(10, 10, 100, 50)};
  doc.book.blocks = {block};
  doc.pictures[1] = PictureAsset{{1, 2, 3}, 300, 200};
  doc.nextPictureId = 2;

  // The step record as any reader of the format expects it: u32 kind 1,
  // then x, y, width, height as little-endian floats, then four zero slots.
  const auto record = [](float x, float y, float width, float height) {
    std::vector<uint8_t> bytes;
    const auto put = [&](uint32_t value) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(1);
    // The float's bits are written unchanged, lowest byte first: 10 is 0x41200000 and appears as
    // 00 00 20 41.
    for (float value : {x, y, width, height}) put(std::bit_cast<uint32_t>(value));
    for (int i = 0; i < 4; ++i) put(0);
    return bytes;
  };
  const auto contains = [](const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
  };
  // The record is searched for in the whole file, so this check does not depend on where the block
  // lies.
  EXPECT_TRUE(contains(Save(doc), record(10, 10, 100, 50)));

  // A crop the program rescales for a picture of twice the size.
  doc.book.blocks[0].picture.RescaleForNewSize(300, 200, 600, 400);
  // Width and height both double, 300 to 600 and 200 to 400, so each of the four crop values
  // doubles too: 10, 10, 100, 50 becomes 20, 20, 200, 100.
  EXPECT_TRUE(contains(Save(doc), record(20, 20, 200, 100)));
}

TEST(DocumentFile, LongTitleUsesTheSixteenBitLengthForm) {
  CBrindlecastDoc doc;
  doc.book.title = std::u16string(300, u'\u00E9');
  const auto bytes = Save(doc);
  // The length 300 is 0x012C and stands as 2C 01 after the four leading bytes. The last four bytes
  // are the first two characters, each E9 00, which shows that the text follows the length
  // directly.
  const std::vector<uint8_t> prefix = {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01, 0xE9, 0x00, 0xE9, 0x00};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), prefix.begin(), prefix.end()), bytes.end());
}

TEST(DocumentFile, NewerRecordVersionsAreRefusedAndOlderThanOneIsBadSchema) {
  struct Case {
    const char* record;
    size_t OneBlockFile::*offset;
    int32_t value;
    ArchiveException::Cause cause;
  };
  const OneBlockFile file = SaveOneBlock();
  // The unpatched file must load, or a refusal below could have a cause other than the patched
  // number.
  ASSERT_EQ(Load(file.bytes).book.blocks.size(), 1u);
  // The outer version is the first number in the file and has no member in OneBlockFile, so a null
  // member pointer stands for offset 0.
  static constexpr size_t OneBlockFile::*kOuter = nullptr;
  // The lowest refused number in each group is one past the newest that loads: 4, 34, 12 and 2.
  // These rows must move up when a record gets a new version. For the outer number, 1000 still
  // counts as a newer file and 1001 as data of another kind.
  const Case cases[] = {
      {"outer", kOuter, 4, ArchiveException::kNewerVersion},
      {"outer", kOuter, 1000, ArchiveException::kNewerVersion},
      {"outer", kOuter, 1001, ArchiveException::kForeignData},
      {"outer", kOuter, 0, ArchiveException::kBadSchema},
      {"book", &OneBlockFile::bookVersionAt, 34, ArchiveException::kNewerVersion},
      {"book", &OneBlockFile::bookVersionAt, 0, ArchiveException::kBadSchema},
      {"block", &OneBlockFile::blockVersionAt, 12, ArchiveException::kNewerVersion},
      {"block", &OneBlockFile::blockVersionAt, -3, ArchiveException::kBadSchema},
      {"version", &OneBlockFile::versionVersionAt, 2, ArchiveException::kNewerVersion},
      {"version", &OneBlockFile::versionVersionAt, 0, ArchiveException::kBadSchema},
  };
  for (const auto& c : cases) {
    auto bytes = file.bytes;
    PutI32(bytes, c.offset ? file.*c.offset : 0, c.value);
    EXPECT_EQ(LoadCause(bytes), c.cause) << c.record << " " << c.value;
  }
}

// Earlier builds wrote block records of version 11: the continuation mark
// in a byte of its own after `numbered`. Such a file reads, and saves as
// version 10 with the mark in the `numbered` byte of the body block.
TEST(DocumentFile, VersionElevenBlockRecordsReadAndSaveAsVersionTen) {
  const OneBlockFile file = SaveOneBlock();
  const auto direct = SaveOneBlock(kContinuationDirect).bytes;
  // The three-iterator form of mismatch reads the second buffer as far as the first one reaches,
  // so the sizes have to agree beforehand.
  ASSERT_EQ(direct.size(), file.bytes.size());
  // The two files differ only in the continuation mark, so the first differing byte is the
  // `numbered` byte: 1 as a plain switch, 3 with a direct mark.
  const auto differs = std::mismatch(file.bytes.begin(), file.bytes.end(), direct.begin()).first;
  ASSERT_NE(differs, file.bytes.end());
  const size_t numberedAt = static_cast<size_t>(differs - file.bytes.begin());
  ASSERT_EQ(file.bytes[numberedAt], 1);
  ASSERT_EQ(direct[numberedAt], 3);

  struct Case {
    uint8_t markByte;
    uint8_t continuation;
    uint8_t numberedByteSaved;
  };
  // Marks 0, 1 and 2 are the ones known; another value, such as 7, reads as no mark and the block
  // stays numbered.
  const Case cases[] = {
      {0, kContinuationNone, 1}, {1, kContinuationSpace, 2}, {2, kContinuationDirect, 3}, {7, kContinuationNone, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markByte);
    auto older = file.bytes;
    PutI32(older, file.blockVersionAt, 11);
    // The record grows by one byte, which the reader must consume, since Load expects nothing left
    // over. The version patched above lies before this place, so its offset stays right.
    older.insert(older.begin() + static_cast<std::ptrdiff_t>(numberedAt + 1), c.markByte);
    CBrindlecastDoc loaded = Load(older);
    ASSERT_EQ(loaded.book.blocks.size(), 1u);
    EXPECT_EQ(loaded.book.blocks[0].continuation, c.continuation);
    EXPECT_TRUE(loaded.book.blocks[0].numbered);
    EXPECT_EQ(loaded.book.blocks[0].LiveVersion()->text.str(), u"Only text.");
    filewalk::WalkedFile saved;
    ASSERT_NO_THROW(saved = filewalk::WalkDocument(Save(loaded)));
    EXPECT_EQ(saved.blocks.at(0).numberedByte, c.numberedByteSaved);
  }
}

// A version 11 record may hold a mark where the version 10 form has no room
// for one (a chapter, a picture, a notes block), and an unnumbered body
// block with a mark. Each reads as it will read after a save: the mark only
// where a body text block carries it, in the `numbered` byte that then reads
// as on; every other block keeps its `numbered` byte as the file had it.
TEST(DocumentFile, VersionElevenBlocksReadAsTheyReadAfterASave) {
  const struct {
    const char* what;
    uint32_t kind;
    uint8_t structure;
    bool numbered;  // as the file has it
    uint8_t mark;
    uint8_t continuation;  // as read
    bool numberedRead;
  } cases[] = {
      {"an unnumbered body block with a mark", kBlockText, kStructureBody, false, kContinuationSpace,
       kContinuationSpace, true},
      {"a body block with a mark", kBlockText, kStructureBody, true, kContinuationDirect, kContinuationDirect, true},
      {"an unnumbered body block", kBlockText, kStructureBody, false, kContinuationNone, kContinuationNone, false},
      {"an unnumbered chapter with a mark", kBlockText, kStructureChapter, false, kContinuationSpace,
       kContinuationNone, false},
      {"a numbered chapter with a mark", kBlockText, kStructureChapter, true, kContinuationDirect,
       kContinuationNone, true},
      {"a picture with a mark", kBlockPicture, kStructureBody, true, kContinuationSpace, kContinuationNone, true},
      {"a notes block with a mark", kBlockNotes, kStructureBody, false, kContinuationSpace, kContinuationNone, false},
  };
  CBrindlecastDoc doc;
  for (const auto& c : cases) {
    BookBlock block;
    block.id = static_cast<uint32_t>(doc.book.blocks.size() + 1);
    block.kind = c.kind;
    block.structure = c.structure;
    block.numbered = c.numbered;
    // A picture block gets no versions because loading would drop them.
    if (c.kind != kBlockPicture) block.versions = {Version(block.id, u"Words.")};
    doc.book.blocks.push_back(block);
  }
  // The file as an earlier build wrote it: each block record of version 11,
  // with the mark in a byte of its own after `numbered`.
  std::vector<uint8_t> older = Save(doc);
  // No block has a mark yet, so each `numbered` byte is plain 0 or 1 and the walker, which reads
  // version 10 records, can still give the offsets. It must run before the records are changed.
  const filewalk::WalkedFile walked = filewalk::WalkDocument(older);
  ASSERT_EQ(walked.blocks.size(), std::size(cases));
  // Runs from the last block to the first, because an inserted byte moves all that follows it. The
  // offsets of the blocks still to be done stay as the walker gave them.
  for (size_t i = walked.blocks.size(); i-- > 0;) {
    const BookBlock& block = doc.book.blocks[i];
    // Two encodings that differ in nothing but the `numbered` byte show where it lies within the
    // record. The place varies with the block's contents, so it is worked out anew for each one.
    const std::vector<uint8_t> off = filewalk::EncodeBlockRecord(block, 0), on = filewalk::EncodeBlockRecord(block, 1);
    const size_t numberedAt =
        walked.blocks[i].offset + static_cast<size_t>(std::mismatch(off.begin(), off.end(), on.begin()).first - off.begin());
    // Confirms that the place found really holds the switch before a byte is put in after it.
    ASSERT_EQ(older[numberedAt], cases[i].numbered ? 1 : 0) << cases[i].what;
    older.insert(older.begin() + static_cast<std::ptrdiff_t>(numberedAt + 1), cases[i].mark);
    PutI32(older, walked.blocks[i].offset, 11);
  }

  const CBrindlecastDoc loaded = Load(older);
  ASSERT_EQ(loaded.book.blocks.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(loaded.book.blocks[i].continuation, cases[i].continuation);
    EXPECT_EQ(loaded.book.blocks[i].numbered, cases[i].numberedRead);
  }
  // Loaded a second time because Save needs a document that is not const.
  CBrindlecastDoc resaved = Load(older);
  const std::vector<uint8_t> saved = Save(resaved);
  const CBrindlecastDoc reloaded = Load(saved);
  for (size_t i = 0; i < std::size(cases); ++i) ExpectBlocksEqual(reloaded.book.blocks[i], loaded.book.blocks[i]);
  CBrindlecastDoc again = Load(saved);
  // The first save settles the older form: loading and saving once more changes no byte.
  EXPECT_EQ(Save(again), saved);
}

// Only a body text block carries its mark in the `numbered` byte: an
// unnumbered chapter start stays unnumbered whatever mark it holds, and any
// other block keeps no mark.
TEST(DocumentFile, OnlyABodyTextBlockCarriesItsMarkInTheNumberedByte) {
  CBrindlecastDoc doc;
  for (uint8_t structure : {kStructureBody, kStructureChapter}) {
    for (uint32_t kind : {kBlockText, kBlockNotes}) {
      BookBlock block;
      block.id = static_cast<uint32_t>(doc.book.blocks.size() + 1);
      block.kind = kind;
      block.structure = structure;
      // Unnumbered together with a mark is the telling case, since only a mark stored in the
      // `numbered` byte can make the block read back as numbered.
      block.numbered = false;
      block.continuation = kContinuationSpace;
      block.versions = {Version(block.id, u"Words.")};
      doc.book.blocks.push_back(block);
    }
  }
  // Ids run 1 body text, 2 body notes, 3 chapter text, 4 chapter notes. Block 1 is written with
  // byte 2 and comes back marked and numbered; the other three are written with 0 and come back
  // with neither.
  const CBrindlecastDoc loaded = Load(Save(doc));
  ASSERT_EQ(loaded.book.blocks.size(), 4u);
  for (const BookBlock& block : loaded.book.blocks) {
    const bool bodyText = block.kind == kBlockText && block.structure == kStructureBody;
    EXPECT_EQ(block.continuation, bodyText ? kContinuationSpace : kContinuationNone) << block.id;
    // A switch reads the mark as on.
    EXPECT_EQ(block.numbered, bodyText) << block.id;
  }
}

TEST(DocumentFile, AFailedLoadChangesNeitherTheFileNorTheDocument) {
  const testing_support::TempFolder folder("quillfern-newer");
  const auto path = folder / "Newer.qfk";
  auto bytes = SaveOneBlock().bytes;
  // One past the newest outer version, and the first number in the file, so the load is refused
  // there.
  PutI32(bytes, 0, 4);
  platform::WriteFileAtomically(path, bytes);

  CBrindlecastDoc doc = MakeRichDocument();
  const auto before = Save(doc);
  const auto onDisk = platform::ReadFileBytes(path);
  auto archive = Archive::ForLoading(onDisk);
  // Serialize is called on the filled document itself; Load would read into a fresh one and show
  // nothing about what happens to existing contents.
  EXPECT_THROW(doc.Serialize(archive), ArchiveException);
  EXPECT_EQ(platform::ReadFileBytes(path), bytes);
  // Equal saved bytes stand for an unchanged document, counters and picture pool included.
  EXPECT_EQ(Save(doc), before);
}

TEST(DocumentFile, DamagedIdCountersAreRaisedAboveEveryIdInUse) {
  CBrindlecastDoc doc = MakeRichDocument();
  // Each counter is set below ids already in use. If they were taken as read, the next new block,
  // version or picture could get the id of an existing one.
  doc.nextBlockId = 1;
  doc.nextVersionId = 0;
  doc.nextPictureId = -5;
  CBrindlecastDoc loaded = Load(Save(doc));
  uint32_t maxBlock = 0, maxVersion = 0;
  for (const auto& block : loaded.book.blocks) {
    maxBlock = std::max(maxBlock, block.id);
    for (const auto& version : block.versions) maxVersion = std::max(maxVersion, version.id);
  }
  // The counter becomes exactly the highest id plus one. For pictures that is 8, as the pool holds
  // only picture 7.
  EXPECT_EQ(loaded.nextBlockId, maxBlock + 1);
  EXPECT_EQ(loaded.nextVersionId, maxVersion + 1);
  EXPECT_EQ(loaded.nextPictureId, 8);
}

TEST(DocumentFile, IndexesAreClampedAndPictureBlocksLoseVersions) {
  CBrindlecastDoc doc;
  BookBlock text;
  text.id = 1;
  text.versions = {Version(1, u"a"), Version(2, u"b")};
  // With two versions the last valid index is 1, so both 9 and the largest 32-bit value come back
  // as 1.
  text.liveIndex = 9;
  text.editIndex = 0xFFFFFFFF;
  BookBlock picture;
  picture.id = 2;
  picture.kind = kBlockPicture;
  picture.versions = {Version(3, u"stray")};
  picture.liveIndex = 1;
  BookBlock empty;
  empty.id = 3;
  // A block without versions has no last index to clamp to, so 0 is the result, and LiveVersion's
  // index alone does not prove that a version exists.
  empty.liveIndex = 4;
  doc.book.blocks = {text, picture, empty};
  const CBrindlecastDoc loaded = Load(Save(doc));
  EXPECT_EQ(loaded.book.blocks[0].liveIndex, 1u);
  EXPECT_EQ(loaded.book.blocks[0].editIndex, 1u);
  EXPECT_TRUE(loaded.book.blocks[1].versions.empty());
  EXPECT_EQ(loaded.book.blocks[1].liveIndex, 0u);
  EXPECT_EQ(loaded.book.blocks[2].liveIndex, 0u);
}

TEST(DocumentFile, UnreferencedPicturesAreDroppedUnlessADrawingHidesItsPictures) {
  CBrindlecastDoc doc;
  BookBlock picture;
  picture.id = 1;
  picture.kind = kBlockPicture;
  picture.picture.pictureId = 2;
  doc.book.blocks = {picture};
  doc.pictures = {{1, PictureAsset{{1}, 1, 1}}, {2, PictureAsset{{2}, 1, 1}}};
  doc.nextPictureId = 3;
  // No block refers to picture 1, so only picture 2 is left after the round trip.
  EXPECT_EQ(Load(Save(doc)).pictures.size(), 1u);

  auto scene = std::make_shared<model::ImageAnnotationScene>();
  // When the pictures a drawing uses cannot be told from its bytes, any picture in the pool may
  // belong to it. Both are therefore kept, and the bytes themselves pass through unchanged.
  scene->rawBytes = {'P', 'A', 'N', 'N', 99, 0, 0, 0};
  doc.book.blocks[0].picture.annotations = scene;
  // Put in again so that this half starts with both pictures, whatever the first save did to the
  // pool.
  doc.pictures[1] = PictureAsset{{1}, 1, 1};
  const CBrindlecastDoc loaded = Load(Save(doc));
  EXPECT_EQ(loaded.pictures.size(), 2u);
  EXPECT_EQ(loaded.book.blocks[0].picture.annotations->rawBytes, scene->rawBytes);
}

TEST(DocumentFile, MutatedFilesNeverCrashOrOverAllocate) {
  // Every mutation either loads or raises an archive error; under the
  // sanitizers an out-of-bounds read or a huge allocation would abort.
  const auto valid = Save(*std::make_unique<CBrindlecastDoc>(MakeRichDocument()));
  // The fixed seed gives the same mutations on every run, so a failing round can be repeated.
  std::mt19937 random(1342);
  int loaded = 0, refused = 0;
  for (int round = 0; round < 400; ++round) {
    auto bytes = valid;
    const int edits = 1 + round % 4;
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % bytes.size();
      switch (random() % 4) {
        case 0: bytes[at] = static_cast<uint8_t>(random()); break;
        case 1: bytes[at] = 0xFF; break;
        case 2: bytes.resize(at); break;
        // The start is held back to four bytes before the end, so the write itself stays inside
        // the buffer.
        default: PutI32(bytes, std::min(at, bytes.size() - 4), static_cast<int32_t>(random())); break;
      }
      // Cutting can leave next to nothing, even an empty buffer, and the next edit needs a size
      // above zero for the remainder and at least 4 for the write. Starting again from the valid
      // file also drops the earlier edits of the round.
      if (bytes.size() < 8) bytes = valid;
    }
    try {
      Load(bytes);
      ++loaded;
    } catch (const ArchiveException&) {
      // Only archive errors count as a refusal; any other exception leaves the test body and fails
      // it.
      ++refused;
    }
  }
  EXPECT_EQ(loaded + refused, 400);
  EXPECT_GT(refused, 0);
}

// A list whose items may be all zeros reads up to its limit; a count past it
// is damage, refused before a step is read.
TEST(DocumentFile, EditStepsReadUpToTheirLimit) {
  CBrindlecastDoc doc;
  BookBlock picture;
  picture.id = 1;
  picture.kind = kBlockPicture;
  // Exactly the limit, 65536 steps. Each is written as a kind and eight slots of 4 bytes, 36 in
  // all, so the list takes 2,359,296 bytes.
  picture.picture.editSteps.assign(size_t{1} << 16, PictureEditStep{2, {1, 2, 3, 4, 5, 6, 7, 8}});
  doc.book.blocks = {picture};
  EXPECT_EQ(Load(Save(doc)).book.blocks.at(0).picture.editSteps, picture.picture.editSteps);
  // One step more makes 65537. Saving still writes them all, and it is the load that refuses the
  // count.
  doc.book.blocks[0].picture.editSteps.emplace_back();
  EXPECT_EQ(LoadCause(Save(doc)), ArchiveException::kBadSchema);
}
