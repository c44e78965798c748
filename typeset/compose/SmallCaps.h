// Small capitals made by rewriting text runs (lower-case letters become
// capitals at a reduced size), and the lead-in measure: how many opening
// words fit on a paragraph's first line once set in small capitals.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "typeset/compose/ComposedParagraph.h"

namespace typeset {

// The capital of a lower-case letter (Latin, Greek, Cyrillic), else 0.
uint32_t SmallCapsUpper(uint32_t codePoint);

// The text cut into pieces of small letters (set as capitals at size x
// factor) and other characters (at size); combining marks stay with the piece
// before them. Every piece gets `tracking`; sourceIndex is 0.
std::vector<TextRun> SplitRunForSmallCaps(std::u16string_view text, uint8_t faceSlot, double size, double tracking,
                                          double factor);

// The runs with words 1 to n in small capitals and the space runs among them
// given `tracking`; `map` gets, per new run, the index of its source run.
std::vector<TextRun> ApplySmallCapsToLeadWords(const std::vector<TextRun>& runs, uint64_t n, double tracking,
                                               double factor, std::vector<size_t>& map);

// How many leading words stay on the first line when they are set in small
// capitals and the line is made to end after them: 0 without words, at
// least 1 otherwise. `shapingCache` may be null (a fresh one is used).
uint64_t CountLeadInWordsThatFit(const std::vector<TextRun>& runs, const ComposeOptions& options,
                                 const FontSet& fontSet, double tracking, double factor, ShapingCache* shapingCache);

}  // namespace typeset
