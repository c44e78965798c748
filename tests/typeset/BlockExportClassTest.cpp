// Block classes for print, run styles from text roles and upper-casing.
#include "typeset/book/BlockExportClass.h"

#include <gtest/gtest.h>

#include "model/HouseStyles.h"
#include "model/PageSetup.h"

namespace {

using typeset::BlockExportClass;
using typeset::ClassifyExportBlock;

// Checks how a block is classified for export and how text roles turn into run styles and
// upper-case text. Block and StyleOf build the smallest inputs, and ClassifyExportBlock receives
// the book, the block, a pointer to its text, a number and the style. The style is derived from
// the book's print settings, so tests that change those settings call StyleOf again afterwards;
// one built earlier could hold the old settings. The role tests at the end need no book.
BookBlock Block(uint32_t kind, uint8_t structure = kStructureBody, int32_t paragraphStyle = 0) {
  BookBlock block;
  block.kind = kind;
  block.structure = structure;
  block.paragraphStyle = paragraphStyle;
  return block;
}

typeset::BookStyle StyleOf(const BookData& book) {
  return typeset::MakeBookStyle(book.printStyle, book.justify, book.hyphenate, typeset::kTargetPrintPdf, 11, 1.35);
}

TEST(BlockExportClass, ClassifiesBlocks) {
  BookData book;
  const typeset::BookStyle style = StyleOf(book);
  const std::u16string text = u"Some words.";
  // These kinds are left out of print even though they have text.
  for (uint32_t kind : {kBlockSummary, kBlockLore, kBlockOutline, kBlockNotes}) {
    EXPECT_EQ(ClassifyExportBlock(book, Block(kind), &text, 0, style).kind, typeset::kExportNotPrinted) << kind;
  }
  // A text block without a text pointer yields the default class, which differs from a pointer to
  // an empty string: that one is still classified, with hasText false. A picture needs no text.
  EXPECT_EQ(ClassifyExportBlock(book, Block(kBlockText), nullptr, 0, style), BlockExportClass{});
  EXPECT_EQ(ClassifyExportBlock(book, Block(kBlockPicture), nullptr, 0, style).kind, typeset::kExportPicture);

  const BlockExportClass body = ClassifyExportBlock(book, Block(kBlockText), &text, 0, style);
  // Compares the whole class, so a flag wrongly set on plain body text fails here as well.
  EXPECT_EQ(body, (BlockExportClass{.kind = typeset::kExportText}));
  // Paragraph style 2 gives heading level 2, but 7 is not a heading style and gives 0 instead of
  // being passed through.
  EXPECT_EQ(ClassifyExportBlock(book, Block(kBlockText, kStructureBody, 2), &text, 0, style).headingLevel, 2);
  EXPECT_EQ(ClassifyExportBlock(book, Block(kBlockText, kStructureBody, 7), &text, 0, style).headingLevel, 0);

  const std::u16string empty;
  EXPECT_FALSE(ClassifyExportBlock(book, Block(kBlockText), &empty, 0, style).hasText);
  const BlockExportClass pageBreak = ClassifyExportBlock(book, Block(kBlockText, kStructurePageBreak), &empty, 0, style);
  EXPECT_TRUE(pageBreak.pageBreak);
  EXPECT_FALSE(pageBreak.hasText);
  EXPECT_TRUE(ClassifyExportBlock(book, Block(kBlockText, kStructureTitlePage), &text, 0, style).isTitlePage);
}

TEST(BlockExportClass, SceneBreaksAlwaysCarryAMark) {
  BookData book;
  const std::u16string empty;
  // Each style is tried with an empty text, since a scene break must be visible without any words
  // of its own.
  for (uint8_t sceneBreak : {model::kSceneAsterisks, model::kSceneBlankLine, model::kSceneRule}) {
    book.printStyle.sceneBreak = sceneBreak;
    const BlockExportClass scene =
        ClassifyExportBlock(book, Block(kBlockText, kStructureSceneBreak), &empty, 0, StyleOf(book));
    EXPECT_TRUE(scene.isSceneBreak);
    EXPECT_TRUE(scene.sceneBreakMark) << int(sceneBreak);  // a blank line when there is no text or ornament
    EXPECT_FALSE(scene.hasText);
  }
}

TEST(BlockExportClass, ChapterHeadings) {
  BookData book;
  const std::u16string title = u"# The Storm", empty;
  BlockExportClass chapter = ClassifyExportBlock(book, Block(kBlockText, kStructureChapter), &title, 1, StyleOf(book));
  EXPECT_EQ(chapter.kind, typeset::kExportChapter);
  EXPECT_TRUE(chapter.headingHasContent);
  EXPECT_TRUE(chapter.beginsChapter);

  // An empty title still makes a chapter; it only has no heading to print until numbering supplies
  // a label below.
  chapter = ClassifyExportBlock(book, Block(kBlockText, kStructureChapter), &empty, 1, StyleOf(book));
  EXPECT_EQ(chapter.kind, typeset::kExportChapter);
  EXPECT_FALSE(chapter.headingHasContent);
  book.printStyle.numbering = model::kNumberingDigits;  // a number label is content
  EXPECT_TRUE(ClassifyExportBlock(book, Block(kBlockText, kStructureChapter), &empty, 3, StyleOf(book)).headingHasContent);

  // With chapters set to run on the same page, the same block no longer begins a chapter, although
  // its title is unchanged.
  book.pageLayout.chapterStart = kChapterSamePage;
  EXPECT_FALSE(ClassifyExportBlock(book, Block(kBlockText, kStructureChapter), &title, 1, StyleOf(book)).beginsChapter);
}

TEST(BlockExportClass, RunStylesFromRoles) {
  struct Case {
    bool bold, italic;
    int32_t fontStyle;
  };
  // Two flags make four combinations, and each has to map to its own single font style.
  for (const Case& c : {Case{false, false, typeset::kStyleRegular}, Case{true, false, typeset::kStyleBold},
                        Case{false, true, typeset::kStyleItalic}, Case{true, true, typeset::kStyleBoldItalic}}) {
    const typeset::TextRole role{.size = 14, .bold = c.bold, .italic = c.italic};
    EXPECT_EQ(typeset::RunStyleForRole(role).fontStyle, c.fontStyle);
  }
  // Every field set here differs from a plain role, so the comparison below catches one that is
  // not carried over: small caps become a flag, the centred alignment its run counterpart and face
  // slot 1 the title family.
  const typeset::TextRole role{.size = 17.6, .textCase = model::kCaseSmallCaps, .tracking = 0.12,
                               .alignment = typeset::kTextCentre, .faceSlot = 1};
  EXPECT_EQ(typeset::RunStyleForRole(role), (typeset::RunStyle{.fontStyle = typeset::kStyleRegular, .size = 17.6,
                                                               .tracking = 0.12, .smallCaps = true,
                                                               .alignment = typeset::kAlignCentred,
                                                               .faceFamily = typeset::kFamilyTitle}));
  EXPECT_EQ(typeset::BodyRunStyle(11), (typeset::RunStyle{.size = 11}));
  // Small caps are left to the run style, so the text stays as typed; spaced capitals change the
  // letters themselves.
  EXPECT_EQ(typeset::TextForRole(role, "abc"), "abc");
  EXPECT_EQ(typeset::TextForRole({.textCase = model::kCaseAllCapsSpaced}, "abc"), "ABC");
}

TEST(BlockExportClass, UppercaseUtf8) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Stra\xC3\x9F" "e", "STRA\xC3\x9F" "E"},             // the sharp s has no mapping
      {"\xC3\xA9t\xC3\xA9 \xC3\xBF", "\xC3\x89T\xC3\x89 \xC5\xB8"},  // é → É, ÿ → Ÿ
      {"\xC4\x81\xC4\xBA\xC4\xB1\xC5\xBF", "\xC4\x80\xC4\xB9IS"},    // ā → Ā, ĺ → Ĺ, ı → I, ſ → S
      {"\xCE\xB1\xCF\x82\xD0\xB0\xD1\x90", "\xCE\x91\xCE\xA3\xD0\x90\xD0\x80"},  // α ς а ѐ
      {"a\xFF" "b\x80" "c\xC3", "A\xFF" "B\x80" "C\xC3"},   // bad bytes are copied as they are
      {"\xE2\x80\x94x", "\xE2\x80\x94X"},
  };
  for (const Case& c : cases) EXPECT_EQ(typeset::UppercaseUtf8(c.in), c.out) << c.in;
}

}  // namespace
