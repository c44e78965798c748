// The laid-out block records of the block view: positioned atoms, rows,
// manual-split points and the card of one block with its control rectangles.
//
// Every coordinate is in content pixels (x from the pane's left edge, y from
// the top of the laid-out column). The records are plain values; nothing in
// them points into the book (the live text they keep is a shared, immutable
// string that outlives any edit of the book).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/SharedText.h"
#include "typeset/style/ParagraphOpenings.h"

namespace blockview {

// Left, top, right, bottom in pixels. An unset rectangle is all zero.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  void Offset(int32_t dx, int32_t dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// One shaped glyph of an atom: the face's glyph, its advance in whole
// pixels and unrounded.
struct AtomGlyph {
  uint16_t glyph = 0;
  int16_t advance = 0;
  float floatAdvance = 0;
  friend bool operator==(const AtomGlyph&, const AtomGlyph&) = default;
};

// One positioned piece of text in a row. A book holds hundreds of thousands
// of them, so the record is kept small: flags are bytes, and the shaped
// glyphs live in the row (LayoutLine::GlyphsOf).
struct LineAtom {
  std::u16string text;
  Rect rectangle;
  // The font the glyphs belong to, by handle: painting draws them
  // while CBlockRenderer::FindFontByHandle still finds it. 0 for none.
  uint64_t fontHandle = 0;
  float floatStartX = 0;              // unrounded pixel x of the first glyph
  float pixelSize = 0;                // font size of the run in pixels
  uint32_t firstGlyph = 0;            // the atom's glyphs in its row's `glyphs`
  uint32_t glyphCount = 0;            // none: drawn from the text
  float dropCapSize = 0;              // em size in pixels of a drop-cap letter
  float dropCapDx = 0, dropCapDy = 0;  // the letter's origin on its baseline, from the rectangle's top left
  int8_t diffStatus = 0;              // 0 kept, 1 removed, 2 added
  int8_t kind = 0;                    // 0 word, 1 other, 2 blank, 3 line break
  int8_t dropCapFace = -1;            // shipped display face 0 to 2; -1 none
  uint8_t changed = 0;                // the word is not in the compared text
  uint8_t bold = 0, italic = 0, code = 0, strike = 0;
  uint8_t dropCap = 0;
  uint8_t styleSlot = 0;              // font-set slot of the run
  uint8_t capitals = 0;               // show lower-case letters as capitals
};

// One row of a laid-out block.
struct LayoutLine {
  Rect rectangle;
  std::vector<LineAtom> atoms;
  // The shaped glyphs of the row's atoms, each atom's in one stretch.
  std::vector<AtomGlyph> glyphs;
  int32_t lineHeight = 20;
  int32_t paragraphStyle = 0;  // 0 to 3
  uint8_t paragraphEnd = 0;    // a line break of the text ends the row
  uint8_t firstFlag = 0;
  uint8_t pageBreakRow = 0;
  uint8_t tableRow = 0;
  uint8_t tableHeaderRow = 0;
  uint8_t firstTableRow = 0;
  uint8_t lastTableRow = 0;
  std::vector<int32_t> columnEdges;  // table rows only, first and last edge included
  uint8_t rule = 0;
  int32_t ruleStartX = 0;
  int32_t ruleEndX = 0;
  int32_t ruleY = 0;
  uint32_t ruleThickness = 1;

  // The glyphs of one of the row's atoms; empty for an atom without glyphs
  // (or one whose stretch the row does not hold).
  std::span<const AtomGlyph> GlyphsOf(const LineAtom& atom) const {
    if (atom.glyphCount == 0 || atom.firstGlyph > glyphs.size() || glyphs.size() - atom.firstGlyph < atom.glyphCount)
      return {};
    return {glyphs.data() + atom.firstGlyph, atom.glyphCount};
  }
};

struct SplitPoint {
  uint64_t textOffset = 0;  // index of the line feed in the live text
  Rect rectangle;
};

// What a block's layout took from the blocks before it
// (CBlockRenderer::LookBackOf when it was laid out), checked again when one
// of them changes.
struct LookBack {
  // The first row took the indent of a paragraph that follows another.
  uint8_t firstLineIndented = 0;
  // Reading mode: the chapter heading was laid out as opening a page.
  uint8_t chapterOpensPage = 0;
  // Reading mode: the opening (drop cap, lead-in) pending from the blocks
  // before, which the block's first paragraph takes.
  typeset::ParagraphOpening openingBefore;
  friend bool operator==(const LookBack&, const LookBack&) = default;
};

// One shown block: its card, control rectangles, rows and state flags.
struct BlockLayout {
  uint32_t blockId = 0;
  uint32_t versionId = 0;
  std::u16string shownText;
  // The live version's text the rows were laid out from: while the book's
  // live text is still this very string, the block is known unchanged
  // without comparing characters.
  model::SharedText liveText;
  uint8_t liveHasLineFeed = 0;  // the live text holds a line feed
  std::u16string compareText;
  // Reading mode: the text of the blocks that continue this block's
  // paragraph, with their separators, laid out as part of its rows (those
  // blocks show no card of their own); empty otherwise.
  std::u16string continuedText;
  uint8_t continuesParagraph = 0;  // reading mode: laid out in the rows of the block before
  uint32_t kind = 0;
  Rect card;
  Rect content;
  Rect label;
  Rect splitButton;
  Rect joinButton;
  Rect previousVersion;
  Rect versionNumber;
  Rect nextVersion;
  Rect insert;
  Rect deleteButton;
  Rect gutter;
  std::vector<LayoutLine> rows;
  std::vector<SplitPoint> splitPoints;
  int32_t pictureWidth = 0;
  int32_t pictureHeight = 0;
  uint32_t pictureId = 0;
  uint32_t blockPictureWidth = 0;
  uint32_t blockPictureHeight = 0;
  uint8_t pictureDue = 0;  // its thumbnail is still to be made: the card shows a place of its size
  uint8_t selected = 0;
  uint8_t multiParagraph = 0;
  uint8_t canJoinNext = 0;
  uint8_t hasPreviousVersion = 0;
  uint8_t hasNextVersion = 0;
  std::u16string note;
  uint8_t structure = 0;
  uint32_t paragraphStyle = 0;
  uint32_t liveIndex = 0;
  uint32_t versionCount = 0;
  uint32_t colourTag = 0;
  uint8_t dirty = 0;
  uint8_t expanded = 0;
  uint8_t chapterHeader = 0;
  uint8_t breakRow = 0;
  uint8_t numberedHeading = 0;
  int32_t chapterNumber = 0;
  LookBack lookBack;
  std::u16string title;
  std::u16string subtitle;
  Rect badge;
  Rect titleBox;
  Rect subtitleBox;
  Rect statsLine;
  Rect chapterButton;
  // Set when `rows` are exactly the paragraph breaker's rows for this key,
  // broken at the content's top: a later full pass may take them over
  // instead of breaking the same text again. Empty otherwise.
  std::u16string rowsKey;

  // Moves every rectangle of the block, its rows, atoms and split points.
  void OffsetVertically(int32_t dy);
};

}  // namespace blockview
