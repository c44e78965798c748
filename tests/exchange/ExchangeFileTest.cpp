// Tests: the exchange items of a book and the writer's file layout.
#include "exchange/ExchangeFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/ExchangeMarker.h"
#include "exchange/TextForms.h"
#include "model/BookData.h"

using namespace exchange;

namespace {

// Covers the way from book to file in two halves. BuildExchangeItems turns blocks into flat items,
// checked field by field, and ExchangeFileWriter turns items into the file text plus an
// ExportRecord, checked against the exact layout. The helpers supply blocks for the first half and
// items for the second, so a fault in one does not hide in the other. The last test shows that a
// single reserved line refuses the whole export.
BookBlock TextBlock(uint32_t id, std::u16string text, uint32_t versionId = 0) {
  BookBlock block;
  block.id = id;
  BlockVersion version;
  // Without an explicit version id the block gets its own id plus 100, so block 8 has version 108
  // and the two ids cannot be mistaken for each other.
  version.id = versionId ? versionId : id + 100;
  version.SetText(std::move(text));
  block.versions.push_back(version);
  return block;
}

ExchangeItem Item(uint32_t id, std::u16string text, uint32_t type = 0, std::u16string label = {}) {
  ExchangeItem item;
  item.id = id;
  item.text = std::move(text);
  item.type = type;
  item.label = std::move(label);
  return item;
}

// Uses a fixed header so that callers can spell out the expected ids. A refusal is reported as a
// test failure here, but the text is still returned.
std::u16string Write(const std::vector<ExchangeItem>& items, ExportRecord* recordOut = nullptr) {
  ExchangeHeader header;
  header.docId = 0x1122334455667788ULL;
  header.exportId = 0xABCULL;
  std::u16string text;
  std::u16string error;
  ExportRecord record;
  EXPECT_TRUE(ExchangeFileWriter(items, header, text, record, error));
  if (recordOut) *recordOut = record;
  return text;
}

}  // namespace

TEST(ExchangeFile, HelpTextIsExact) {
  // The length together with the first and last words pins the help text, so an edit to it that
  // changes its length has to update this number.
  EXPECT_EQ(ExchangeHelpText().size(), 4213u);
  EXPECT_TRUE(ExchangeHelpText().starts_with(u"# HOW TO EDIT THIS FILE\n\nThis is a manuscript"));
  EXPECT_TRUE(ExchangeHelpText().ends_with(u"say so in your\nreply.\n"));
}

TEST(ExchangeFile, BuildsItemsFromTheBook) {
  BookData book;
  BookBlock heading = TextBlock(7, u"Title", 41);
  heading.paragraphStyle = 2;
  book.blocks.push_back(heading);
  BookBlock chapter = TextBlock(8, u"One");
  chapter.structure = kStructureChapter;
  chapter.numbered = false;
  chapter.note = u"check";
  // The copy has the same id and text as the first version; only the count of two matters here.
  chapter.versions.push_back(chapter.versions[0]);
  chapter.liveIndex = 5;  // out of range: shows the last version, but no version id
  book.blocks.push_back(chapter);
  BookBlock picture;
  picture.id = 9;
  picture.kind = kBlockPicture;
  picture.picture.pictureId = 3;
  // A single edit step is enough to make the item report an edited picture.
  picture.picture.editSteps.resize(1);
  book.blocks.push_back(picture);
  BookBlock notes = TextBlock(10, u"n");
  notes.kind = kBlockNotes;
  // Style 9 is not one the item keeps: it comes out as 0 below.
  notes.paragraphStyle = 9;
  book.blocks.push_back(notes);

  const auto items = BuildExchangeItems(book);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].style, 2u);
  EXPECT_EQ(items[0].versionId, 41u);
  EXPECT_EQ(items[0].text, u"Title");
  // The label is made from the structure, the numbering flag and the note, joined by a semicolon.
  EXPECT_EQ(items[1].label, u"unnumbered chapter; note: check");
  EXPECT_EQ(items[1].structure, 1u);
  EXPECT_EQ(items[1].versionId, 0u);
  EXPECT_EQ(items[1].versionCount, 2u);
  EXPECT_EQ(items[2].type, kExchangeImage);
  EXPECT_TRUE(items[2].hasPicture);
  EXPECT_TRUE(items[2].pictureEdited);
  EXPECT_EQ(items[2].text, u"");
  EXPECT_EQ(items[3].type, kExchangeNotes);
  EXPECT_EQ(items[3].style, 0u);
}

TEST(ExchangeFile, WritesMarkerLines) {
  // The writer keeps the leading spaces, which may be an indent, but drops the trailing ones and
  // the blank lines after them.
  ExchangeItem heading = Item(7, u"  The Title  \n\n");
  heading.style = 2;
  heading.versionId = 41;
  ExchangeItem picture = Item(12, u"", kExchangeImage, u"scene break");
  picture.structure = 4;
  // An empty text block still carries its version and both hashes, whereas the image block has
  // neither.
  ExchangeItem empty = Item(13, u"");
  empty.versionId = 5;
  const ExchangeItem notes = Item(14, u"a\n\nb", kExchangeNotes, u"note: \"x\"");
  ExportRecord record;
  const std::u16string file = Write({heading, picture, empty, notes}, &record);
  // The marker attributes have a fixed order, and style, type, label and version appear only when
  // there is something to say. A blank line separates each block from the next marker.
  const std::u16string blocks =
      u"<!-- quillfern:block id=7 style=h2 version=41 hash=" + HashToHex(NormalizedTextHash(heading.text)) +
      u" xhash=" + HashToHex(ExactTextHash(heading.text)) + u" -->\n  The Title\n\n" +
      u"<!-- quillfern:block id=12 type=image label=\"scene break\" -->\n\n" +
      u"<!-- quillfern:block id=13 version=5 hash=cbf29ce484222325 xhash=cbf29ce484222325 -->\n\n" +
      u"<!-- quillfern:block id=14 type=notes label=\"note: %22x%22\" hash=" + HashToHex(NormalizedTextHash(u"a\n\nb")) +
      u" xhash=" + HashToHex(ExactTextHash(u"a\n\nb")) + u" -->\na\n\nb\n\n<!-- quillfern:end -->\n";
  // Both ids are padded to 16 hex digits, so 0xABC becomes 0000000000000abc. The header has no
  // source attribute because Write leaves the source empty.
  const std::u16string head = u"<!-- quillfern:document format=1 doc=1122334455667788 export=0000000000000abc count=4 -->\n"
                              u"<!-- quillfern:instructions -->\n\n" +
                              std::u16string(ExchangeHelpText()) + u"\n<!-- quillfern:instructions-end -->\n\n";
  EXPECT_EQ(file, head + blocks);

  ASSERT_EQ(record.items.size(), 4u);
  EXPECT_EQ(record.exportId, 0xABCu);
  // The record holds the text as the file shows it, after trimming, not as the item held it.
  EXPECT_EQ(record.items[0].text, u"  The Title");
  EXPECT_TRUE(record.items[0].hasXhash);
  EXPECT_EQ(record.items[0].style, 2u);
  EXPECT_EQ(record.items[1].type, kExchangeImage);
  EXPECT_EQ(record.items[1].label, u"scene break");
  // Labels are recorded unescaped: the quotes are %22 in the file only.
  EXPECT_EQ(record.items[3].label, u"note: \"x\"");
}

TEST(ExchangeFile, HeaderCarriesEscapedSource) {
  ExchangeHeader header;
  header.docId = 1;
  header.exportId = 2;
  // The hyphen must be escaped because the value sits inside a comment, where hyphens can form the
  // closing mark.
  header.source = u"my-book.qfk";
  std::u16string text;
  std::u16string error;
  ExportRecord record;
  ASSERT_TRUE(ExchangeFileWriter({}, header, text, record, error));
  EXPECT_TRUE(text.starts_with(
      u"<!-- quillfern:document format=1 doc=0000000000000001 export=0000000000000002 source=\"my%2Dbook.qfk\" count=0 -->\n"));
  EXPECT_TRUE(text.ends_with(u"<!-- quillfern:instructions-end -->\n\n<!-- quillfern:end -->\n"));
}

TEST(ExchangeFile, RefusesReservedLines) {
  // Each pair is a block text and the line quoted in the message. The first shows that the line is
  // found among others and is quoted without its surrounding spaces; the last shows that
  // backquotes and capitals do not disguise a marker.
  const std::pair<std::u16string, std::u16string> refused[] = {
      {u"Intro\n  <!-- quillfern:anything at all -->  \nmore", u"<!-- quillfern:anything at all -->"},
      {u"quillfern:block new", u"quillfern:block new"},
      {u"<!-- see quillfern:block", u"<!-- see quillfern:block"},
      {u"`<!-- QUILLFERN:END -->`", u"`<!-- QUILLFERN:END -->`"},
  };
  for (const auto& [text, line] : refused) {
    const ExchangeItem item = Item(33, text);
    // Filled beforehand to prove that a refusal empties the output instead of leaving old text in
    // it.
    std::u16string file = u"old";
    std::u16string error;
    ExportRecord record;
    // The good block comes first, so the message has to name the id of the bad one, 33, and the
    // text already produced for block 1 must not survive.
    EXPECT_FALSE(ExchangeFileWriter({Item(1, u"fine"), item}, ExchangeHeader{}, file, record, error));
    EXPECT_EQ(error, u"Block 33 contains a line that this format reserves (" + line +
                         u"). Change that line before exporting for external editing.");
    EXPECT_TRUE(file.empty());
  }
  // The same words inside a sentence are prose.
  for (const std::u16string text : {u"He typed <!-- quillfern:block id=1 --> there.", u"Write quillfern:block new here"}) {
    std::u16string file;
    std::u16string error;
    ExportRecord record;
    EXPECT_TRUE(ExchangeFileWriter({Item(1, text)}, ExchangeHeader{}, file, record, error));
  }
}
