// Names, labels and output looks of a block's structure kind (body, chapter,
// title page, page break, scene break), and the reading of the free-text
// markers that older documents carried instead.
//
// All functions are pure and never fail: odd input gives an empty or
// default result. Text is UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// The text without leading and trailing tab, LF, CR, space and U+00A0.
std::u16string TrimBlankText(std::u16string_view text);

// "body", "chapter", "title page", "page break", "scene break"; else empty.
std::u16string StructureKindName(uint8_t kind);

// Lower-cased, with white space, '-' and '_' removed ("Scene-Break" and
// "scene break" both give "scenebreak").
std::u16string NormalizeStructureName(std::u16string_view name);

// The one-line label of a block in the exchange file, e.g. "unnumbered
// chapter" or "scene break; note: check pacing".
std::u16string StructureLabel(uint8_t kind, std::u16string_view note, bool numbered);

// The inverse of StructureLabel; any out argument may be null. Labels it
// does not know are read as old free-text markers.
void ParseStructureLabel(std::u16string_view label, uint8_t* kind, std::u16string* note, bool* numbered);

// The structure kind an old free-text marker asks for; *keepLabel (when
// given) tells whether the marker text survives as the block's note.
uint8_t ClassifyLegacyMarker(std::u16string_view marker, std::u16string_view text, int blankMeansChapter,
                             bool breakMarker, bool* keepLabel);

// One block's entry of an old document's marker list.
struct LegacyMarkerRecord {
  std::u16string marker;
  bool breakMarker = false;
  int blankMeansChapter = 0;
  std::u16string text;
};

struct LegacyMarker {
  uint8_t kind = 0;
  uint8_t breakBefore = 0;  // the marker asked for a page break before the block
  uint8_t keepLabel = 0;    // the marker text goes on as the block's note
  friend bool operator==(const LegacyMarker&, const LegacyMarker&) = default;
};

struct LegacyMarkerResult {
  std::vector<LegacyMarker> markers;  // one per record
  uint8_t carriedFlag = 0;            // 2 when the legacy right-hand-chapter flag was set, else 0
};

LegacyMarkerResult ClassifyLegacyMarkers(const std::vector<LegacyMarkerRecord>& records, bool legacyFlag);

// How a block shows in typeset and exported output.
struct BlockStructureLook {
  bool pageBreak = false;
  bool sceneMark = false;
  std::u16string markText;  // empty when the mark is the ornament picture
  bool markIsOrnament = false;
  bool blankGap = false;
  bool hasContent = false;
  friend bool operator==(const BlockStructureLook&, const BlockStructureLook&) = default;
};

BlockStructureLook DescribeBlockStructure(uint8_t kind, std::u16string_view text, std::u16string_view sceneMarkText,
                                          bool ornament);

// True when the text holds a letter or digit of any script.
bool HasLetterOrDigit(std::u16string_view text);

}  // namespace model
