// The autosave rule of the minute timer.
#include "app/Autosave.h"

#include "document/BrindlecastDoc.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace app {
namespace {

// Decides on a timer tick whether the document is written to its autosave file, and records the
// write on the document. RunAutosaveTick asks ShouldAutosave, which checks the flags before it
// scans the book's text. The document's dirtySinceAutosave and lastAutosaveTick carry the state
// from one tick to the next.
bool HasVisibleCharacter(std::u16string_view text) {
  // DecodeUtf16At moves pos forward itself, so the loop has no increment.
  for (size_t pos = 0; pos < text.size();) {
    if (!platform::unicode::IsSpace(platform::DecodeUtf16At(text, pos))) return true;
  }
  return false;
}

}  // namespace

bool HasContentWorthSaving(const BookData& book) {
  for (const auto& block : book.blocks) {
    if (block.IsPicture()) return true;
    for (const BlockVersion& version : block.versions) {
      if (HasVisibleCharacter(version.text)) return true;
    }
  }
  return false;
}

bool ShouldAutosave(const CBrindlecastDoc& doc, int autosaveMinutes, std::uint64_t nowMs) {
  if (autosaveMinutes <= 0 || !doc.IsModified() || !doc.dirtySinceAutosave || doc.AgentBatchOpen()) return false;
  if (!HasContentWorthSaving(doc.book)) return false;
  // Widened before multiplying so that a large setting cannot overflow int; 3 minutes give 180000
  // ms. A last tick of 0 means no autosave yet, so the first one is due at once.
  const std::uint64_t interval = static_cast<std::uint64_t>(autosaveMinutes) * 60000u;
  return doc.lastAutosaveTick == 0 || nowMs - doc.lastAutosaveTick >= interval;
}

bool RunAutosaveTick(CBrindlecastDoc& doc, int autosaveMinutes, std::uint64_t nowMs) {
  if (!ShouldAutosave(doc, autosaveMinutes, nowMs)) return false;
  // A path that cannot be had (no autosave folder) fails in the write, which
  // tells the user.
  if (!doc.WriteAutosave(doc.GetAutosavePath())) return false;
  // Recorded only after a successful write, so a failed one is tried again at the next tick.
  doc.lastAutosaveTick = nowMs;
  doc.dirtySinceAutosave = false;
  return true;
}

}  // namespace app
