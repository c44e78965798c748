/*
 * Copies, cuts and pastes blocks between small test documents through a fake clipboard, which
 * holds a binary payload and a plain text and can be told to refuse. Copying encodes the chosen
 * blocks with their pictures; pasting decodes them, gives them ids from the target's counters and
 * puts them after the selected block, or at the end when none is selected. Results are judged by
 * the live texts, a fingerprint of the book, the undo steps and the hints the view received.
 * Payloads built by hand cover the older format and input that must be refused as a whole.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"

using namespace docsupport;
using platform::Archive;

namespace {

// A source document: a text block with two versions and a note, a chapter
// heading, a cropped picture, an empty picture block and a closing text.
struct Source : TestDoc {
  Source() : TestDoc({u"First text", u"# Chapter Two"}) {
    // This reference points into the versions vector, so it must not be used after another version
    // is added.
    BlockVersion& second = Block(0).versions.emplace_back();
    second.id = doc.nextVersionId++;
    second.SetText(u"First text, revised");
    second.grade = 4;
    // The revised text is the live one, so a copy that took the first version instead would show
    // in the plain text.
    Block(0).liveIndex = 1;
    Block(0).note = u"keep this";
    Block(1).structure = kStructureChapter;
    Block(1).paragraphStyle = kStyleTitle;
    BookBlock picture = doc.NewPictureBlock(SolidPng(64, 32), 64, 32);
    // The crop leaves 32 of the picture's 64 columns, which lets a test tell from the thumbnail's
    // width whether the edit steps were applied.
    picture.picture.editSteps = {Crop(0, 0, 32, 32)};
    picture.note = u"figure";
    doc.book.blocks.push_back(std::move(picture));
    doc.book.blocks.push_back(doc.NewPictureBlock({}, 0, 0));
    doc.book.blocks.push_back(doc.NewTextBlock(u"Closing", {}));
  }
};

// Keeps the order of the given indexes, so a test can pass ids out of document order.
std::vector<uint32_t> Ids(const TestDoc& t, std::initializer_list<size_t> indexes) {
  std::vector<uint32_t> ids;
  for (size_t i : indexes) ids.push_back(t.Id(i));
  return ids;
}

// A payload written by hand: magic, count, then text blocks.
std::vector<uint8_t> HandPayload(uint8_t formatDigit, uint32_t count, const std::vector<std::u16string>& texts) {
  Archive archive = Archive::ForStoring();
  // The first byte is the format digit as a character: '2' is 0x32. The other three are the same
  // for both formats.
  const uint8_t magic[4] = {formatDigit, 0x42, 0x46, 0x51};
  archive.WriteBytes(magic);
  // The count is written as given and not taken from the texts, so a payload can claim more blocks
  // than it carries.
  archive.WriteU32(count);
  uint32_t id = 50;
  for (const auto& text : texts) {
    BookBlock block;
    block.id = id++;
    block.versions.emplace_back().SetText(text);
    block.Serialize(archive);
  }
  return archive.TakeBuffer();
}

TEST(BlockClipboardTest, BlocksVersionsAndPicturesArriveWithFreshIds) {
  Source source;
  FakeClipboard clipboard;
  ASSERT_TRUE(source.doc.CopyBlocks(Ids(source, {2, 1, 0}), clipboard));  // list order does not matter

  TestDoc target({u"Target one", u"Target two"});
  // Both counters start far above the source's ids, so an id of 500 or 900 and up can only have
  // come from the target.
  target.doc.nextBlockId = 500;
  target.doc.nextVersionId = 900;
  target.doc.AddPicture(SolidPng(8, 8), 8, 8);  // the pool already has picture 1
  target.doc.book.selectedBlockId = target.Id(0);
  const auto targetBefore = Fingerprint(target.doc.book);
  const auto poolBefore = target.doc.pictures;

  ASSERT_TRUE(target.doc.PasteBlocks(clipboard));
  ASSERT_EQ(target.doc.book.blocks.size(), 5u);
  // The paste lands between the selected first block and the second, in document order, although
  // the ids were listed as 2, 1, 0.
  EXPECT_EQ(LiveTexts(target.doc.book),
            (std::vector<std::u16string>{u"Target one", u"First text, revised", u"# Chapter Two", u"<picture>", u"Target two"}));
  const BookBlock& text = target.Block(1);
  EXPECT_GE(text.id, 500u);
  EXPECT_EQ(text.note, u"keep this");
  ASSERT_EQ(text.versions.size(), 2u);
  EXPECT_GE(text.versions[0].id, 900u);
  EXPECT_EQ(text.versions[1].grade, 4);
  EXPECT_EQ(text.liveIndex, 1u);
  EXPECT_EQ(target.Block(2).structure, kStructureChapter);
  EXPECT_EQ(target.Block(2).paragraphStyle, kStyleTitle);

  const BookBlock& picture = target.Block(3);
  EXPECT_EQ(picture.note, u"figure");
  EXPECT_EQ(picture.picture.editSteps, source.Block(2).picture.editSteps);
  // Picture 1 is taken in the target's pool, so the pasted picture needs a new id, and its block
  // must point to that one.
  ASSERT_NE(picture.picture.pictureId, 1u);
  EXPECT_EQ(target.doc.pictures.at(picture.picture.pictureId), source.doc.pictures.at(source.Block(2).picture.pictureId));
  EXPECT_EQ(picture.picture.thumbnailWidth, 32);  // made from the cropped picture
  // The last pasted block becomes the selected one.
  EXPECT_EQ(target.doc.book.selectedBlockId, picture.id);
  EXPECT_EQ(target.view.hints, (std::vector<Hint>{{HintBlockListChanged, 0}, {HintCurrentBlockChanged, 0}}));

  // Three blocks and a picture arrive as one undo step.
  ASSERT_EQ(target.doc.UndoSteps().size(), 1u);
  ASSERT_TRUE(target.doc.Undo());
  EXPECT_EQ(Fingerprint(target.doc.book), targetBefore);
}

TEST(BlockClipboardTest, PlainTextIsTheLiveTextsJoined) {
  Source source;
  FakeClipboard clipboard;
  ASSERT_TRUE(source.doc.CopyBlocks(Ids(source, {0, 1, 2, 4}), clipboard));
  // The picture at index 2 adds neither text nor an extra blank line: the chapter heading and the
  // closing text are parted by one separator.
  EXPECT_EQ(clipboard.text, u"First text, revised\n\n# Chapter Two\n\nClosing");
  // Copying only a picture succeeds with an empty plain text. An unknown id or an empty list
  // leaves nothing to copy and fails.
  ASSERT_TRUE(source.doc.CopyBlocks(Ids(source, {2}), clipboard));
  EXPECT_EQ(clipboard.text, u"");
  EXPECT_FALSE(source.doc.CopyBlocks({999}, clipboard));
  EXPECT_FALSE(source.doc.CopyBlocks({}, clipboard));
}

TEST(BlockClipboardTest, EmptyPictureBlocksAreDroppedAndTheRestArrive) {
  Source source;
  FakeClipboard clipboard;
  ASSERT_TRUE(source.doc.CopyBlocks(Ids(source, {1, 3, 4}), clipboard));
  TestDoc target;  // no selection: appended at the end
  ASSERT_TRUE(target.doc.PasteBlocks(clipboard));
  EXPECT_EQ(LiveTexts(target.doc.book), (std::vector<std::u16string>{u"# Chapter Two", u"Closing"}));
  EXPECT_EQ(target.doc.book.selectedBlockId, target.Id(1));

  // A paste whose every block is dropped is still the paste's step, one that
  // changes nothing.
  ASSERT_TRUE(source.doc.CopyBlocks(Ids(source, {3}), clipboard));
  const auto before = Fingerprint(target.doc.book);
  target.view.hints.clear();
  ASSERT_TRUE(target.doc.PasteBlocks(clipboard));
  EXPECT_EQ(Fingerprint(target.doc.book), before);
  // The first paste made one step and this one the second, though it added no block.
  EXPECT_EQ(target.doc.UndoSteps().size(), 2u);
  EXPECT_EQ(target.view.hints, (std::vector<docsupport::Hint>{{HintBlockListChanged, 0},
                                                                                    {HintCurrentBlockChanged, 0}}));
}

TEST(BlockClipboardTest, PastingTwiceGivesTwoCopiesAndUndoRemovesTheSecond) {
  TestDoc t({u"A", u"B"});
  FakeClipboard clipboard;
  ASSERT_TRUE(t.doc.CopyBlocks({t.Id(0)}, clipboard));
  t.doc.book.selectedBlockId = t.Id(1);
  ASSERT_TRUE(t.doc.PasteBlocks(clipboard));
  ASSERT_TRUE(t.doc.PasteBlocks(clipboard));
  // The first paste selects its copy at index 2, so the second paste goes in after that, at index
  // 3.
  EXPECT_EQ(LiveTexts(t.doc.book), (std::vector<std::u16string>{u"A", u"B", u"A", u"A"}));
  EXPECT_NE(t.Id(2), t.Id(3));
  EXPECT_NE(t.Block(2).versions[0].id, t.Block(3).versions[0].id);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(LiveTexts(t.doc.book), (std::vector<std::u16string>{u"A", u"B", u"A"}));
}

TEST(BlockClipboardTest, RefusedPayloadsChangeNothing) {
  std::vector<uint8_t> truncated = HandPayload('2', 2, {u"one", u"two"});
  // Three bytes short, the payload breaks off inside the second block, after the first could be
  // read in full. The paste must still add nothing.
  truncated.resize(truncated.size() - 3);
  std::vector<uint8_t> wrongMagic = HandPayload('2', 1, {u"one"});
  wrongMagic[3] = 'X';
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"no blocks", HandPayload('2', 0, {})},
      {"10001 blocks", HandPayload('2', 10001, {u"one"})},
      {"wrong magic", wrongMagic},
      {"truncated", truncated},
      {"format 3", HandPayload('3', 1, {u"one"})},
      {"empty", {}},
  };
  for (const auto& [name, payload] : cases) {
    SCOPED_TRACE(name);
    TestDoc t({u"A"});
    t.doc.book.selectedBlockId = t.Id(0);
    const auto before = Fingerprint(t.doc.book);
    // The counters are compared too: a refused paste may not use up any ids.
    const uint32_t blockCounter = t.doc.nextBlockId, versionCounter = t.doc.nextVersionId;
    FakeClipboard clipboard;
    clipboard.payload = payload;
    EXPECT_FALSE(t.doc.PasteBlocks(clipboard));
    EXPECT_EQ(Fingerprint(t.doc.book), before);
    EXPECT_EQ(t.doc.nextBlockId, blockCounter);
    EXPECT_EQ(t.doc.nextVersionId, versionCounter);
    EXPECT_TRUE(t.doc.pictures.empty());
    EXPECT_TRUE(t.doc.UndoSteps().empty());
    EXPECT_TRUE(t.view.hints.empty());
  }
  TestDoc t({u"A"});
  // This clipboard holds no payload at all, unlike the "empty" case above, whose payload is
  // present but has no bytes.
  FakeClipboard nothing;
  EXPECT_FALSE(t.doc.PasteBlocks(nothing));
}

TEST(BlockClipboardTest, FormatOnePayloadsStillPaste) {
  TestDoc t({u"A"});
  FakeClipboard clipboard;
  // The blocks are written the same way for both formats here; only the digit differs. With
  // nothing selected they go to the end.
  clipboard.payload = HandPayload('1', 2, {u"old one", u"old two"});
  ASSERT_TRUE(t.doc.PasteBlocks(clipboard));
  EXPECT_EQ(LiveTexts(t.doc.book), (std::vector<std::u16string>{u"A", u"old one", u"old two"}));
}

TEST(BlockClipboardTest, TheLargestPayloadIsAccepted) {
  // 10000 is the limit: the refused case above claims one more. The payload is decoded directly,
  // without a paste into a document.
  const auto payload = HandPayload('2', 10000, std::vector<std::u16string>(10000, u"x"));
  const auto decoded = document::DecodeBlockClipboard(payload);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->blocks.size(), 10000u);
}

TEST(BlockClipboardTest, CutSelectsTheNeighbourAndNeedsTheClipboard) {
  // Holds the indexes to cut, the index selected beforehand, and the text of the block selected
  // afterwards; null means no selection is left, which the book stores as id 0.
  struct Case {
    std::vector<size_t> cut;
    size_t selected;
    const char16_t* selectedAfter;
  };
  const Case cases[] = {
      {{1, 2}, 2, u"A"},  // the block before the first cut one
      {{0, 1}, 0, u"C"},  // none before: the first one after
      {{0, 1, 2, 3}, 1, nullptr},
      {{1}, 3, u"D"},     // selection not cut: kept
  };
  for (const auto& c : cases) {
    TestDoc t({u"A", u"B", u"C", u"D"});
    t.doc.book.selectedBlockId = t.Id(c.selected);
    std::vector<uint32_t> ids;
    for (size_t i : c.cut) ids.push_back(t.Id(i));
    FakeClipboard clipboard;
    ASSERT_TRUE(t.doc.CutBlocks(ids, clipboard));
    ASSERT_TRUE(clipboard.payload.has_value());
    // In the first case B and C are cut while C is selected, so the selection falls back to A.
    const BookBlock* selected = t.doc.book.FindBlock(t.doc.book.selectedBlockId);
    if (c.selectedAfter) {
      ASSERT_NE(selected, nullptr);
      EXPECT_EQ(selected->LiveVersion()->text, c.selectedAfter);
    } else {
      EXPECT_EQ(t.doc.book.selectedBlockId, 0u);
    }
  }
  // Blocks that could not be put on the clipboard are not deleted.
  TestDoc t({u"A", u"B"});
  FakeClipboard refusing;
  refusing.refuse = true;
  // The copy comes first and its failure ends the cut, so the block stays and no undo step is
  // made.
  EXPECT_FALSE(t.doc.CutBlocks({t.Id(0)}, refusing));
  EXPECT_EQ(t.doc.book.blocks.size(), 2u);
  EXPECT_TRUE(t.doc.UndoSteps().empty());
}

TEST(BlockClipboardTest, PayloadRoundTripKeepsPicturesAndExtras) {
  PicturePool pool;
  // These three bytes are not an image. Encoding and decoding carry picture data through unchanged
  // and do not read it.
  pool[7] = PictureAsset{{1, 2, 3}, 3, 1};
  BookBlock picture;
  picture.id = 3;
  picture.kind = kBlockPicture;
  picture.picture.pictureId = 7;
  BookBlock text;
  text.id = 4;
  text.versions.emplace_back().SetText(u"words");
  const auto payload = document::EncodeBlockClipboard({&picture, &text}, pool);
  // Magic and count take four bytes each. The check also guards the four-byte range taken below.
  ASSERT_GE(payload.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(payload.begin(), payload.begin() + 4), (std::vector<uint8_t>{0x32, 0x42, 0x46, 0x51}));
  const auto decoded = document::DecodeBlockClipboard(payload);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->format, 2);
  ASSERT_EQ(decoded->blocks.size(), 2u);
  ASSERT_TRUE(decoded->blocks[0].picture.has_value());
  // The picture's data travels with its block, so the decoded side needs no access to the source's
  // pool.
  EXPECT_EQ(*decoded->blocks[0].picture, pool[7]);
  EXPECT_TRUE(decoded->blocks[0].extraPictures.empty());
  EXPECT_EQ(decoded->blocks[1].block.versions[0].text, u"words");
}

}  // namespace
