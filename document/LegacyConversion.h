// The steps that run once after a document file was read: turning what an
// older file holds (free-text block labels, chapter starts without headings,
// scene breaks without a stored style, no e-book style) into the current
// book, and pruning the picture pool. Nothing here writes the file.
#pragma once

#include <cstdint>

#include "document/BookData.h"

class CBrindlecastDoc;

namespace document {

// For books read from record versions 1 to 22: turns the blocks' free-text
// labels (their notes) into structure kinds, inserting a page-break block
// (new ids from the counters) before each block whose label asked for one,
// keeping a label as the note only where it is no structure word, and moves
// the old right-hand-chapters switch into chapterStart (2 right-hand, else
// 0). Planning blocks become body blocks with their notes. Always true.
bool FixLegacyStructure(BookData& book, uint32_t& nextBlockId, uint32_t& nextVersionId);

// For books read from record versions 1 to 23: before every chapter start
// that is no heading (not a text block, or a text block whose first line is
// text but no heading) inserts a new empty chapter block with the same
// numbered flag; the old block becomes a numbered body block. True when
// some block was split off.
bool SplitLegacyChapterStarts(BookData& book, uint32_t& nextBlockId, uint32_t& nextVersionId);

// For books read from record versions 1 to 24: the print style's scene break
// becomes BlankLine when some scene-break block is blank and none holds a
// printed mark (a visible character that is no letter or digit), else
// Asterisks. Scene breaks holding words are ignored.
void InferLegacySceneBreakStyle(BookData& book);

// Runs every after-load step that applies to book.loadedVersion, in order:
// prune the picture pool, the structure conversions (which set
// convertedOnLoad), the scene-break style, and the e-book style derived from
// the print style for versions 1 to 30. Never fails.
void RunAfterLoadSteps(CBrindlecastDoc& doc);

}  // namespace document
