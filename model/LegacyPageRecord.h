// The flat page-and-style record that every book record still carries, and
// its conversion into the house style and page layout of the current model.
#pragma once

#include <cstdint>
#include <string>

#include "model/BookData.h"

struct LegacyPageRecord {
  int32_t family = 0;
  bool firstLineDropCap = true;
  std::u16string bodyFont;
  bool justify = true;
  double trimWidth = 595;
  double trimHeight = 842;
  uint32_t binding = 1;
  double insideMargin = 50;
  double outsideMargin = 50;
  double topMargin = 60;
  double bottomMargin = 60;
  double bodySize = 12;
  double leading = 1.35;
  uint32_t pageNumbers = 0;
  int32_t versoHead = 0;
  int32_t rectoHead = 0;
  bool frontMatterNumbers = false;
  bool keepLinesTogether = false;
  bool keepCodeTogether = false;
  bool numberChapterOpenings = false;
  bool rectoChapters = false;
  bool hyphenate = false;
  uint8_t chapterStart = 0;
  uint8_t chapterNumbering = 0;
  bool blankLineSceneBreaks = false;
};

// The record a writer stores for `book`: its page setup and print style.
LegacyPageRecord MakeLegacyPageRecord(const BookData& book);

// Turns the record into printStyle, pageLayout, justify, hyphenate, the
// running-heads switch and the quote style of `book`.
void HouseStyleFromLegacyLayout(const LegacyPageRecord& record, BookData& book);
