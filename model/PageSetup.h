// The effective page setup of a book: page geometry, folio and running-head
// choices and the switches the typesetter needs, made on demand from the
// page layout, the print house style and the print flags. Lengths in points.
#pragma once

#include <cstdint>

#include "model/BookData.h"

enum PageBinding : uint32_t { kBindingFacingPages = 0, kBindingSingleSided = 1 };
enum PageNumberPosition : uint32_t { kFolioNone = 0, kFolioFootOutside = 1, kFolioFootCentre = 2, kFolioHeadOutside = 3 };
enum RunningHeadContent : int32_t { kHeadNone = 0, kHeadAuthor = 1, kHeadTitle = 2, kHeadChapterTitle = 3, kHeadAuthorAndTitle = 4 };
enum ChapterStart : uint8_t { kChapterSamePage = 0, kChapterNewPage = 1, kChapterRightHandPage = 2 };

struct PageSetup {
  double trimWidth = 0;
  double trimHeight = 0;
  uint32_t binding = 0;  // PageBinding
  double insideMargin = 0;
  double outsideMargin = 0;
  double topMargin = 0;
  double bottomMargin = 0;
  double bodySize = 0;
  double leading = 0;
  uint32_t pageNumber = 0;  // PageNumberPosition
  int32_t versoHead = 0;    // RunningHeadContent
  int32_t rectoHead = 0;
  bool frontMatterNumbers = false;
  bool keepLinesTogether = false;
  bool keepCodeTogether = false;
  bool numberChapterOpenings = false;
  bool spareSwitch = false;  // the layout's fifth switch, carried unchanged
  bool hyphenate = false;
  uint8_t chapterStart = 0;
  uint8_t chapterNumbering = 0;
  bool blankLineSceneBreak = false;

  // All 21 fields equal; a NaN in either makes them unequal.
  bool operator==(const PageSetup& other) const = default;

  double PageWidth() const;
  double PageHeight() const;
  double TextBlockWidth() const;   // never below 72
  double TextBlockHeight() const;  // never below 72
  double LineScale() const;        // leading, at least 1
  double LineHeight() const { return bodySize * LineScale(); }
};

// Pure; the justify flag does not enter the page setup.
PageSetup MakePageSetup(const PageLayout& layout, const HouseStyle& printStyle, bool justify, bool hyphenate);
