// The synonym sheet's content: every sense of a lookup one below the other,
// each a section with its name and count and its words flowing as a
// comma-separated text that wraps at the right margin; the header with the
// word, "via" word, sense labels, total and dictionary button; and the
// arrow-key moves between the words.
//
// Pure arithmetic over a text measurer; pixels at the given scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "language/SynonymLookup.h"
#include "language/SynonymPopupLayout.h"

namespace language {

struct SynonymSheetSection {
  std::string name;
  std::string tabLabel;
  int32_t totalCount = 0;
  int32_t firstRow = 0;
  int32_t rowCount = 0;
};

struct SynonymSheetRow {
  std::string text;  // without the comma
  int32_t section = 0;
  bool antonym = false;
  bool marked = false;
  bool lastOfSection = false;
};

struct SynonymSheetData {
  std::string word;
  std::string tabSummary;  // the tab labels in tab order, joined by two spaces
  std::string dictionaryName;
  int32_t totalCount = 0;
  bool found = true;
  std::vector<std::string> dictionaries;
  std::string message;
  std::string viaWord;
  std::vector<SynonymSheetSection> sections;
  std::vector<SynonymSheetRow> rows;
};

SynonymSheetData BuildSynonymSheetData(const SynonymLookupResult& result);

struct SynonymSheetLayout {
  int width = 0;
  float scale = 1.0f;
  int zoom = 0;
  int contentHeight = 0;
  std::vector<PopupRect> sectionNames;
  std::vector<PopupRect> counts;
  std::vector<PopupRect> rowCells;
  PopupRect dictionaryButton;
  PopupRect messageBox;
  int dividerY = 0;

  // The row whose cell, widened by 3 pixels each side, holds the point
  // (content coordinates); -1 for none.
  int RowAtPoint(int x, int y) const;
  // The cell an arrow key moves to from `current`; -1 when there are no
  // cells, 0 when nothing was selected.
  int NextCell(int current, PopupKey key) const;
};

SynonymSheetLayout LayoutSynonymSheet(const SynonymTextMeasurer& measurer, const SynonymSheetData& data, int width,
                                      int zoom, float scale = 1.0f);
// The text a row shows: with a comma unless it ends its section.
std::string SheetRowText(const SynonymSheetRow& row);

}  // namespace language
