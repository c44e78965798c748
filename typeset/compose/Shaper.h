// Shaping of a paragraph's runs into a flat sequence of items, one per glyph
// and one per white-space character, each with what the line breakers need,
// and beside each a glyph record from which the composer positions glyphs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "typeset/FontFace.h"
#include "typeset/compose/ShapingCache.h"
#include "typeset/compose/TextRun.h"

namespace typeset {

// One glyph or white-space character of a paragraph; lengths in points.
struct ShapedItem {
  uint32_t codePoint = 0;  // first character of the glyph's cluster; a tab as U+0020
  double advance = 0;      // with the run's tracking on a cluster's last glyph; 0 for U+00AD
  double spaceWidth = 0;   // the face's space advance at this size
  double fontSize = 0;
  double hyphenWidth = 0;    // the face's hyphen advance at this size
  bool breakBefore = false;  // a forced break comes before this item (lead-in words)

  // Every field, for making items in place.
  ShapedItem() = default;
  ShapedItem(uint32_t codePoint, double advance, double spaceWidth, double fontSize, double hyphenWidth,
             bool breakBefore)
      : codePoint(codePoint),
        advance(advance),
        spaceWidth(spaceWidth),
        fontSize(fontSize),
        hyphenWidth(hyphenWidth),
        breakBefore(breakBefore) {}
};

// The glyph side of the item with the same index, whose font size it shares.
struct ItemGlyph {
  uint16_t glyph = 0;  // 0: the face has no glyph
  uint8_t faceSlot = 0;
  bool isSpace = false;
  uint32_t runIndex = 0;
  double offsetX = 0;  // shaping offsets at the size, y up
  double offsetY = 0;
  double letterSpacing = 0;  // tracking included in the advance
  // The cluster's characters on its first glyph: a range of the shaper's
  // clusterText.
  uint32_t textStart = 0;
  uint32_t textLength = 0;

  // Every field, for making records in place.
  ItemGlyph() = default;
  ItemGlyph(uint16_t glyph, uint8_t faceSlot, bool isSpace, uint32_t runIndex, double offsetX, double offsetY,
            double letterSpacing, uint32_t textStart, uint32_t textLength)
      : glyph(glyph),
        faceSlot(faceSlot),
        isSpace(isSpace),
        runIndex(runIndex),
        offsetX(offsetX),
        offsetY(offsetY),
        letterSpacing(letterSpacing),
        textStart(textStart),
        textLength(textLength) {}
};

// Measures of the face in one slot, in design units.
struct FaceInfo {
  double unitsPerEm = 1;  // 1 when the face says less than 2
  double spaceAdvance = 0;
  uint16_t spaceGlyph = 0;   // of U+0020; 0 when the face has none
  uint16_t hyphenGlyph = 0;  // of U+002D, else U+2010
  double hyphenAdvance = 0;
};

// Characters of the line-breaking white space: U+0020 and U+2002 to U+200A.
inline bool IsBreakingSpace(uint32_t c) { return c == 0x20 || (c >= 0x2002 && c <= 0x200A); }

// The measures of one face slot, with the same rules the shaper uses.
FaceInfo MakeFaceInfo(const FontFace& face);

// Shapes one paragraph; made, run once and dropped inside one composition,
// on one thread. Stretches of text that share face and size are shaped in one
// call through the shaping cache; characters no face can show are shaped as
// glyph 0 and listed. Never fails.
class Shaper {
 public:
  // `hyphenAfterUnit` holds one entry per UTF-16 unit of the runs, run after
  // run (not 0: a hyphen may follow the unit), or is null. Everything passed
  // in must outlive the shaper.
  Shaper(const FontSet& fontSet, ShapingCache& shapingCache, const std::vector<TextRun>& runs,
         const ComposeOptions& options, const std::vector<uint8_t>* hyphenAfterUnit);

  void Run();

  std::u16string_view Text(const ItemGlyph& glyph) const {
    return std::u16string_view(clusterText).substr(glyph.textStart, glyph.textLength);
  }

  // The measures of a slot's face, filled on first use.
  const FaceInfo& FaceInfoFor(uint8_t slot);

  // Outputs of Run.
  std::vector<ShapedItem> items;
  std::vector<ItemGlyph> glyphs;
  std::vector<bool> hyphenAfter;  // a hyphenation point follows the item's cluster
  std::u16string clusterText;     // the glyphs' texts, one after another
  int32_t missingCount = 0;
  std::vector<uint32_t> missingCodePoints;  // one entry per occurrence
  double maxFontSize = 0;                   // largest run size used; 0 without runs

 private:
  struct PendingSegment {
    uint32_t runIndex = 0;
    size_t pendingStart = 0;
    size_t runOffset = 0;
    size_t length = 0;
    double tracking = 0;                       // the run's, in points at its size
    const uint8_t* hyphenAfterUnit = nullptr;  // the run's entries; null without hyphenation
  };

  // The face slot of a character of a run in `slot`, from the table when it
  // is known there.
  uint8_t SlotOf(uint8_t slot, uint32_t codePoint) {
    const uint8_t known = codePoint < kTableCodePoints ? slotTable_[slot][codePoint] : kUnknownSlot;
    return known != kUnknownSlot ? known : ResolveFaceSlot(slot, codePoint);
  }
  uint8_t ResolveFaceSlot(uint8_t slot, uint32_t codePoint);
  // The runs ahead of the word being shaped, whose cache lookups are
  // prefetched in two steps a word apart: the slot, then the entry.
  struct WordsAhead {
    size_t run = 0;    // the next run to prefetch
    uint64_t key = 0;  // of the last run's lookup, while `keyed`
    bool keyed = false;
  };
  void PrefetchAhead(WordsAhead& ahead);
  void AddSpace(uint32_t codePoint, uint8_t slot, double size, uint32_t runIndex, double extra);
  void FlushPending();
  const PendingSegment& SegmentAt(size_t pendingIndex) const;

  const FontSet& fontSet_;
  ShapingCache& cache_;
  const std::vector<TextRun>& runs_;
  const ComposeOptions& options_;
  const std::vector<uint8_t>* hyphenAfterUnit_;

  std::array<FaceInfo, kFontSlotCount> faceInfo_{};
  std::array<const FontFace*, kFontSlotCount> faces_{};  // beside faceInfo_, filled with it
  static constexpr uint32_t kTableCodePoints = 592;
  static constexpr uint8_t kUnknownSlot = 0xFF;
  // A run's row is filled when a run of its slot comes first: most
  // paragraphs use one or two slots.
  std::array<std::array<uint8_t, kTableCodePoints>, kFontSlotCount> slotTable_;
  std::array<bool, kFontSlotCount> slotRowFilled_{};
  std::unordered_map<uint64_t, uint8_t> slotMap_;

  std::u16string pending_;
  uint8_t pendingSlot_ = 0;
  double pendingSize_ = 0;
  std::vector<PendingSegment> segments_;
  std::vector<ShapedGlyph> shaped_;   // scratch
  std::vector<size_t> clusterEnds_;   // scratch
  std::vector<int32_t> stack_;        // scratch
  std::vector<size_t> hyphenPoints_;  // the items a hyphenation point follows, for hyphenAfter
};

}  // namespace typeset
