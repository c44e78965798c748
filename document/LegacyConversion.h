// The steps that run once after a document file was read: turning what an
// older file holds (free-text block labels, chapter starts without headings,
// scene breaks and quote marks without a stored style, no e-book style) into
// the current book, pruning the picture pool and applying a house style forced
// from the environment. Nothing here writes the document file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "model/BookData.h"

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

// For a book whose file stored no quote style (book.inferQuoteStyle): sets
// quoteStyle from the texts of every version of every text block, with the
// Chunking/QuoteNormalization setting (2 US, 1 straight, anything else
// detects from the marks), and clears inferQuoteStyle. Otherwise nothing.
void InferLegacyQuoteStyle(BookData& book, int32_t quoteNormalization);

// Reads QUILLFERN_FORCE_STYLE (a diagnostic switch). Unset or empty: nothing.
// A value of at most 1023 UTF-16 units, non-ASCII characters read as '?', is
// parsed as a one-line house-style spec; a good one replaces both the print
// and the e-book style, a bad one is logged. A longer value is logged as
// "(a value of N characters, too long to read)", N counting a terminator.
void ApplyForcedHouseStyle(BookData& book);

// Where a refused forced style is logged: a file in the temporary folder.
std::filesystem::path ForcedStyleRefusalPath();

// Replaces the refusal log with `text` and a line feed (mode 0600; a link at
// the log's place is replaced, not followed). Failures are ignored: the log
// is only a diagnostic aid.
void LogForcedStyleRefusal(std::string_view text);

// Runs every after-load step that applies to book.loadedVersion, in order:
// prune the picture pool, the quote style of files that stored none (with
// the Chunking/QuoteNormalization setting, 0 detecting from the text), the
// structure conversions (which set convertedOnLoad), the scene-break style,
// the e-book style derived from the print style for versions 1 to 30, and a
// house style forced from the environment. Never fails.
void RunAfterLoadSteps(CBrindlecastDoc& doc, int32_t quoteNormalization = 0);

}  // namespace document
