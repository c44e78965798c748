// Building and converting the legacy page record.
#include "model/LegacyPageRecord.h"

#include "model/HouseStyles.h"
#include "model/PageSetup.h"

// Reads everything layout-dependent through MakePageSetup instead of from the book, so the record
// holds effective values: with running heads off, both heads are stored as kHeadNone whatever the
// style names. HouseStyleFromLegacyLayout is the way back, so a field added here needs its
// counterpart there.
LegacyPageRecord MakeLegacyPageRecord(const BookData& book) {
  const HouseStyle& style = book.printStyle;
  const PageSetup setup = MakePageSetup(book.pageLayout, style, book.justify, book.hyphenate);
  LegacyPageRecord record;
  record.family = static_cast<int32_t>(style.family);
  // Six or more first-line choices shrink to one flag here. The way back writes 1 or 0, so a style
  // with 3 or 5 returns as 1, and one with 2 returns as 0.
  record.firstLineDropCap = style.firstLine == 1 || style.firstLine == 3 || style.firstLine == 5;
  record.bodyFont = style.bodyFont;
  record.justify = book.justify;
  record.trimWidth = setup.trimWidth;
  record.trimHeight = setup.trimHeight;
  record.binding = setup.binding;
  record.insideMargin = setup.insideMargin;
  record.outsideMargin = setup.outsideMargin;
  record.topMargin = setup.topMargin;
  record.bottomMargin = setup.bottomMargin;
  record.bodySize = setup.bodySize;
  record.leading = setup.leading;
  record.pageNumbers = setup.pageNumber;
  record.versoHead = setup.versoHead;
  record.rectoHead = setup.rectoHead;
  record.frontMatterNumbers = setup.frontMatterNumbers;
  record.keepLinesTogether = setup.keepLinesTogether;
  record.keepCodeTogether = setup.keepCodeTogether;
  record.numberChapterOpenings = setup.numberChapterOpenings;
  record.rectoChapters = setup.spareSwitch;
  record.hyphenate = setup.hyphenate;
  record.chapterStart = setup.chapterStart;
  record.chapterNumbering = setup.chapterNumbering;
  record.blankLineSceneBreaks = setup.blankLineSceneBreak;
  return record;
}

void HouseStyleFromLegacyLayout(const LegacyPageRecord& record, BookData& book) {
  // The built-in style supplies every field the record does not carry. Only family 1 selects the
  // technical base; other values start from prose.
  HouseStyle style = model::FindBuiltInHouseStyle(record.family == 1 ? "technical.standard" : "prose.standard");
  // Set again after the lookup, so a family other than 0 or 1 survives a round trip even though it
  // borrowed the prose base.
  style.family = static_cast<uint32_t>(record.family);
  style.firstLine = record.firstLineDropCap ? 1 : 0;
  style.bodyFont = record.bodyFont;
  style.numbering = record.chapterNumbering;
  style.sceneBreak = record.blankLineSceneBreaks ? 1 : 0;

  PageLayout& layout = book.pageLayout;
  // The record has no running-heads switch, so it is inferred: one head other than 0 turns it on.
  // Heads switched on with both contents 0 therefore come back switched off.
  if (record.versoHead != 0 || record.rectoHead != 0) {
    layout.runningHeads = true;
    style.verso = record.versoHead;
    style.recto = record.rectoHead;
  } else {
    // The style keeps the built-in verso and recto here, which MakePageSetup ignores while the
    // switch is off.
    layout.runningHeads = false;
  }
  book.printStyle = style;

  layout.trimWidth = record.trimWidth;
  layout.trimHeight = record.trimHeight;
  layout.binding = record.binding;
  layout.insideMargin = record.insideMargin;
  layout.outsideMargin = record.outsideMargin;
  layout.topMargin = record.topMargin;
  layout.bottomMargin = record.bottomMargin;
  layout.bodySize = record.bodySize;
  layout.leading = record.leading;
  layout.pageNumbers = record.pageNumbers;
  layout.frontMatterNumbers = record.frontMatterNumbers;
  layout.keepLinesTogether = record.keepLinesTogether;
  layout.keepCodeTogether = record.keepCodeTogether;
  layout.numberChapterOpenings = record.numberChapterOpenings;
  layout.legacyRectoChapters = record.rectoChapters;
  layout.chapterStart = record.chapterStart;

  book.justify = record.justify;
  book.hyphenate = record.hyphenate;
  // The record carries no quote style, so the value the book had before is replaced, not kept.
  book.quoteStyle = 0;
}
