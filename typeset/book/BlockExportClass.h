// How one block of the manuscript reaches print: not at all, as a picture,
// as a chapter opening or as body text, with the structure marks that come
// with it; and the run style of a line set in one of the book style's roles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/BookData.h"
#include "typeset/pages/TextRuns.h"
#include "typeset/style/BookStyle.h"

namespace typeset {

enum BlockExportKind : int32_t { kExportNotPrinted = 0, kExportPicture = 1, kExportChapter = 2, kExportText = 3 };

struct BlockExportClass {
  int32_t kind = kExportNotPrinted;  // BlockExportKind
  bool headingHasContent = false;    // chapters: a number label, a title or a subtitle line
  bool beginsChapter = false;        // chapters: the page layout does not start chapters on the same page
  bool pageBreak = false;            // the block's structure asks for a new page
  bool hasText = true;               // text blocks: the block's text prints
  bool sceneBreakMark = false;       // a scene-break mark: a text, an ornament or one blank line
  bool isSceneBreak = false;
  bool isTitlePage = false;
  int32_t headingLevel = 0;  // the paragraph style when it is 1, 2 or 3, else 0
  friend bool operator==(const BlockExportClass&, const BlockExportClass&) = default;
};

// The class of `block` of `book`. `text` is the block's prepared live text,
// or null when it has none; `chapterNumber` is the block's chapter number.
// Summary, lore, outline and notes blocks and text blocks without a text stay
// kExportNotPrinted. Pure; never fails.
BlockExportClass ClassifyExportBlock(const BookData& book, const BookBlock& block, const std::u16string* text,
                                     int chapterNumber, const BookStyle& style);

// The run style of a line set in `role`: bold and italic as a font style, the
// role's size, tracking, alignment and face, small capitals for that case.
RunStyle RunStyleForRole(const TextRole& role);
// Regular body text at `bodySize` points.
RunStyle BodyRunStyle(double bodySize);
// The text a role sets: upper-cased for the all-capitals case, else as it is.
std::string TextForRole(const TextRole& role, std::string_view utf8);

// Upper-cases the Latin, Greek and Cyrillic letters of a small fixed table in
// UTF-8 text (the sharp s stays as it is); every other byte, invalid ones
// included, is copied unchanged.
std::string UppercaseUtf8(std::string_view text);

}  // namespace typeset
