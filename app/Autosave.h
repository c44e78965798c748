// When the main frame's minute timer writes the autosave: the interval
// setting, the document's state and whether the book holds anything worth
// keeping.
#pragma once

#include <cstdint>

class CBrindlecastDoc;
struct BookData;

namespace app {

// A picture block, or a block with a version holding a character that is not
// white space.
bool HasContentWorthSaving(const BookData& book);

// Whether the tick at `nowMs` (a monotonic millisecond count) writes the
// autosave: `autosaveMinutes` above 0, the document modified and changed
// since its last autosave, no agent batch open, content worth saving, and no
// autosave less than the interval ago.
bool ShouldAutosave(const CBrindlecastDoc& doc, int autosaveMinutes, std::uint64_t nowMs);

// Runs one timer tick: writes the autosave when due and records it on the
// document. True when a file was written; a failure is told by the document.
bool RunAutosaveTick(CBrindlecastDoc& doc, int autosaveMinutes, std::uint64_t nowMs);

}  // namespace app
