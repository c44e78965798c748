// Files of older record versions, built here with the archive writer item by
// item, read with the defaults and clamping rules of the current reader.
#include <gtest/gtest.h>

#include <bit>

#include "document/BrindlecastDoc.h"
#include "model/HouseStyles.h"
#include "platform/Archive.h"

using platform::Archive;

namespace {

// The values an old book record holds, where its version has the item.
struct OldBook {
  int32_t version = 33;
  int32_t family = 0;
  bool dropCapFirstLine = true;
  uint8_t einkOn = 0;
  int32_t einkMode = 1;
  double trim[2] = {500, 700};
  int32_t binding = 0;
  double margins[6] = {40, 30, 20, 10, 10.5, 1.2};
  int32_t pageNumbers = 2;
  int32_t heads[2] = {0, 0};
  uint8_t switches[6] = {1, 1, 1, 1, 1, 1};  // front matter .. hyphenate
  uint8_t chapterStart = 1;
  uint8_t numbering = 3;
  uint8_t blankLine = 1;
  std::vector<std::function<void(Archive&)>> blocks;
};

void WriteOldBook(Archive& a, const OldBook& b) {
  const int32_t v = b.version;
  a.WriteI32(v);
  a.WriteI32(static_cast<int32_t>(b.blocks.size()));
  for (const auto& block : b.blocks) block(a);
  a.WriteI32(0);          // selected block
  a.WriteString(u"");     // prompt-flow file: empty reads as the default
  if (v >= 2) a.WriteI32(1);
  if (v >= 3) a.WriteI32(0);
  if (v >= 4) a.WriteString(u"");
  if (v >= 5) a.WriteString(u""), a.WriteString(u"");
  if (v >= 6) a.WriteU8(1), a.WriteU8(0), a.WriteU8(0), a.WriteU8(0), a.WriteI32(0);
  if (v >= 7) a.WriteI32(0);
  if (v >= 8) a.WriteI32(0), a.WriteString(u"");
  if (v >= 9) a.WriteI32(b.family), a.WriteU8(b.dropCapFirstLine);
  if (v >= 10) a.WriteString(u"Title"), a.WriteString(u"Author"), a.WriteString(u"en");
  if (v >= 11) a.WriteI32(0);
  if (v >= 12) a.WriteU8(b.einkOn), a.WriteI32(b.einkMode);
  if (v >= 13) a.WriteString(u"");
  if (v >= 14) a.WriteString(u"Lora"), a.WriteU8(0);
  if (v >= 15) a.WriteU8(1);
  if (v >= 16) {
    a.WriteF64(b.trim[0]), a.WriteF64(b.trim[1]), a.WriteI32(b.binding);
    for (double m : b.margins) a.WriteF64(m);
    a.WriteI32(b.pageNumbers), a.WriteI32(b.heads[0]), a.WriteI32(b.heads[1]);
  }
  for (int item = 0; item < 6; ++item) {
    if (v >= 17 + item) a.WriteU8(b.switches[item]);
  }
  if (v >= 23) a.WriteU8(b.chapterStart);
  if (v >= 24) a.WriteU8(b.numbering);
  if (v >= 25) a.WriteU8(b.blankLine);
  ASSERT_LE(v, 25) << "newer items are covered by the round-trip test";
}

std::vector<uint8_t> OldDocument(const OldBook& book, int32_t outerVersion = 1) {
  auto a = Archive::ForStoring();
  a.WriteI32(outerVersion);
  a.WriteI32(50);
  a.WriteI32(60);
  if (outerVersion > 1) a.WriteI32(1), a.WriteI32(0);
  WriteOldBook(a, book);
  if (outerVersion > 2) a.WriteU64(77), a.WriteI32(4), a.WriteI32(0);
  return a.TakeBuffer();
}

CBrindlecastDoc Read(const std::vector<uint8_t>& bytes) {
  CBrindlecastDoc doc;
  auto archive = Archive::ForLoading(bytes);
  doc.Serialize(archive);
  EXPECT_EQ(archive.BytesLeft(), 0u);
  return doc;
}

// A text block record of the given version with one version record.
std::function<void(Archive&)> TextBlock(int32_t version, uint32_t id, std::optional<uint8_t> structure = {}) {
  return [=](Archive& a) {
    a.WriteI32(version);
    a.WriteI32(static_cast<int32_t>(id));
    a.WriteI32(1);
    a.WriteI32(1), a.WriteI32(static_cast<int32_t>(id * 10)), a.WriteString(u"Some words here."), a.WriteI32(0), a.WriteI32(0);
    a.WriteI32(0), a.WriteI32(0);
    a.WriteI32(9);  // kind out of range reads as text
    a.WriteI32(7);  // paragraph style out of range reads as paragraph
    a.WriteString(u"");
    if (version >= 7) a.WriteU8(1);
    if (version >= 9) a.WriteU8(structure.value_or(0));
    if (version >= 10) a.WriteU8(0);
  };
}

}  // namespace

TEST(LegacyFile, Version15BookGetsTheOldPageDefaults) {
  OldBook old;
  old.version = 15;
  old.blocks = {TextBlock(8, 1)};
  const CBrindlecastDoc doc = Read(OldDocument(old));
  const PageLayout& page = doc.book.pageLayout;
  EXPECT_EQ(page.trimWidth, 595);
  EXPECT_EQ(page.trimHeight, 842);
  EXPECT_EQ(page.binding, 1u);
  EXPECT_EQ(page.insideMargin, 50);
  EXPECT_EQ(page.outsideMargin, 50);
  EXPECT_EQ(page.topMargin, 60);
  EXPECT_EQ(page.bottomMargin, 60);
  EXPECT_EQ(page.bodySize, 12);
  EXPECT_EQ(page.leading, 1.35);
  EXPECT_EQ(page.pageNumbers, 0u);
  EXPECT_FALSE(page.runningHeads);
  EXPECT_FALSE(page.frontMatterNumbers || page.keepLinesTogether || page.keepCodeTogether ||
               page.numberChapterOpenings || page.legacyRectoChapters);
  EXPECT_EQ(page.chapterStart, 0);
  EXPECT_FALSE(doc.book.hyphenate);
  EXPECT_FALSE(doc.book.justify);  // item 18 carried "justify" off
  EXPECT_EQ(doc.book.printStyle.bodyFont, u"Lora");
  EXPECT_EQ(doc.book.printStyle.firstLine, 1);
  EXPECT_EQ(doc.book.printStyle.dropCap, 0);
  // No stored quote style: the default setting makes an old book straight.
  EXPECT_FALSE(doc.book.inferQuoteStyle);
  EXPECT_EQ(doc.book.quoteStyle, 2);
  EXPECT_EQ(doc.book.loadedVersion, 15);
  EXPECT_EQ(doc.book.promptFlowFile, u"default_prompt_flow_settings.json");

  // Version 1 outer record: no pool, a fresh document id.
  EXPECT_TRUE(doc.pictures.empty());
  EXPECT_EQ(doc.nextPictureId, 1);
  EXPECT_NE(doc.documentId, 0u);

  // Block version 8: no structure byte, numbered on; enumerations clamped.
  const BookBlock& block = doc.book.blocks.at(0);
  EXPECT_EQ(block.structure, kStructureBody);
  EXPECT_TRUE(block.numbered);
  EXPECT_TRUE(block.expanded);
  EXPECT_EQ(block.kind, kBlockText);
  EXPECT_EQ(block.paragraphStyle, kStyleParagraph);
  EXPECT_EQ(block.versions.at(0).wordCount, 3u);
}

TEST(LegacyFile, Version25PageRecordIsReadWithItsClampingRules) {
  OldBook old;
  old.version = 25;
  old.family = 1;
  old.binding = 5;
  old.pageNumbers = 7;
  old.heads[0] = 9;
  old.heads[1] = 4;
  old.chapterStart = 3;
  old.numbering = 2;
  old.einkOn = 1;
  old.einkMode = 5;
  old.blocks = {TextBlock(9, 1, 7), TextBlock(10, 2, 4)};
  const CBrindlecastDoc doc = Read(OldDocument(old, 2));
  const PageLayout& page = doc.book.pageLayout;
  EXPECT_EQ(page.trimWidth, 500);
  EXPECT_EQ(page.binding, 0u);
  EXPECT_EQ(page.insideMargin, 40);
  EXPECT_EQ(page.leading, 1.2);
  EXPECT_EQ(page.pageNumbers, 0u);
  EXPECT_TRUE(page.runningHeads);
  EXPECT_EQ(doc.book.printStyle.verso, 0);
  EXPECT_EQ(doc.book.printStyle.recto, 4);
  EXPECT_EQ(page.chapterStart, 0);
  EXPECT_TRUE(page.frontMatterNumbers && page.keepLinesTogether && page.keepCodeTogether &&
              page.numberChapterOpenings && page.legacyRectoChapters);
  EXPECT_TRUE(doc.book.hyphenate);
  // Technical family: the technical preset with the record's choices over it.
  const HouseStyle& technical = model::FindBuiltInHouseStyle("technical.standard");
  EXPECT_EQ(doc.book.printStyle.id, "technical.standard");
  EXPECT_EQ(doc.book.printStyle.family, 1u);
  EXPECT_EQ(doc.book.printStyle.numbering, 2);
  EXPECT_EQ(doc.book.printStyle.sceneBreak, 1);
  EXPECT_EQ(doc.book.printStyle.h2Scale, technical.h2Scale);
  EXPECT_EQ(doc.book.quoteStyle, 2);
  // e-ink on with an unknown mode reads as mode 1.
  EXPECT_EQ(doc.book.einkMode, 1);
  // A structure byte of 7 reads as body; 4 stays a scene break.
  EXPECT_EQ(doc.book.blocks[0].structure, kStructureBody);
  EXPECT_EQ(doc.book.blocks[1].structure, kStructureSceneBreak);
}

TEST(LegacyFile, ManyShortVersionsInTheNarrowStringFormAreRead) {
  // A version record whose text is one narrow character takes 18 bytes,
  // an empty one 17: the version count must not assume more.
  OldBook old;
  old.version = 1;
  old.blocks = {[](Archive& a) {
    a.WriteI32(1), a.WriteI32(1);
    a.WriteI32(30);
    for (int i = 0; i < 30; ++i) {
      a.WriteI32(1), a.WriteI32(100 + i);
      if (i == 29) {
        a.WriteU8(0);  // empty narrow text
      } else {
        a.WriteU8(1), a.WriteU8('a');
      }
      a.WriteI32(0), a.WriteI32(0);
    }
    a.WriteI32(0), a.WriteI32(0);
    a.WriteI32(0), a.WriteI32(0);
    a.WriteU8(0);  // empty narrow note
  }};
  const CBrindlecastDoc doc = Read(OldDocument(old));
  const BookBlock& block = doc.book.blocks.at(0);
  ASSERT_EQ(block.versions.size(), 30u);
  EXPECT_EQ(block.versions[0].text.str(), u"a");
  EXPECT_EQ(block.versions[29].text.str(), u"");
  EXPECT_EQ(block.versions[29].id, 129u);
}

TEST(LegacyFile, Version5PictureCropBecomesOneCropStep) {
  OldBook old;
  old.version = 10;
  old.blocks = {[](Archive& a) {
    a.WriteI32(5), a.WriteI32(1);
    a.WriteI32(0);                     // no versions
    a.WriteI32(0), a.WriteI32(0);
    a.WriteI32(kBlockPicture), a.WriteI32(0), a.WriteString(u"");
    a.WriteI32(3);                     // picture id
    a.WriteI32(10), a.WriteI32(20), a.WriteI32(300), a.WriteI32(200);
  }};
  const CBrindlecastDoc doc = Read(OldDocument(old, 2));
  const BlockPicture& picture = doc.book.blocks.at(0).picture;
  EXPECT_EQ(picture.pictureId, 3u);
  ASSERT_EQ(picture.editSteps.size(), 1u);
  EXPECT_EQ(picture.editSteps[0].kind, 1u);
  const uint32_t* slots = picture.editSteps[0].slots;
  EXPECT_EQ(std::bit_cast<float>(slots[0]), 10.0f);
  EXPECT_EQ(std::bit_cast<float>(slots[1]), 20.0f);
  EXPECT_EQ(std::bit_cast<float>(slots[2]), 300.0f);
  EXPECT_EQ(std::bit_cast<float>(slots[3]), 200.0f);
  EXPECT_EQ(slots[4] | slots[5] | slots[6] | slots[7], 0u);
  EXPECT_FALSE(picture.annotations);
  EXPECT_EQ(doc.nextPictureId, 4);  // raised above the id the block uses
}
