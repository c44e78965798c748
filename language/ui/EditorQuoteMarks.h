// Quote marks in the prose editors: the problem indicators of the shown
// block, straight quotes turned curly as they are typed, the quotes of a
// paste, and the quote section of an editor's context menu with its
// commands. Positions are the editor's UTF-8 byte positions; block id 0
// means no block, and every operation then does nothing.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "language/QuoteEditing.h"
#include "language/QuoteMarks.h"

class CBrindlecastDoc;
class wxMenu;
class wxStyledTextCtrl;

namespace language::ui {

// Context-menu commands of the quote section; their menu items carry
// ::ui::MenuId of the command.
enum QuoteCommand : int {
  kCmdQuoteFix = 32940,
  kCmdQuoteFixLine = 32941,
  kCmdQuoteKeep = 32942,
  kCmdQuoteAlwaysApostrophe = 32943,
  kCmdQuoteFlip = 32944,
};

struct QuoteProblemInfo {
  bool found = false;
  QuoteMark mark;
  uint64_t ordinal = 0;  // key into the document's kept marks
  std::u16string text;
  QuoteAnalysis analysis;
  QuoteProblemText problem;
};

namespace QuoteMarks {

std::u16string ToWide(const std::string& utf8);

// Clears both indicators and, when `showMarks` and the block is a text
// block, marks every problem that is not kept.
void Recheck(wxStyledTextCtrl& editor, CBrindlecastDoc& doc, uint32_t blockId, uint32_t versionId, bool showMarks);
// After the editor added `typed` before the caret; true when a character
// was replaced.
bool OnCharAdded(wxStyledTextCtrl& editor, CBrindlecastDoc& doc, uint32_t blockId, int typed);
// Curls the straight marks of bytes `start` to `end` whose direction is
// certain, as one undo action.
void FixRange(wxStyledTextCtrl& editor, CBrindlecastDoc& doc, uint32_t blockId, int start, int end);
QuoteProblemInfo ProblemAt(wxStyledTextCtrl& editor, CBrindlecastDoc& doc, uint32_t blockId, uint32_t versionId,
                           int position, bool showMarks);
// Appends the problem section (when found) and "Flip this mark", each
// followed by a separator.
void AppendMenuItems(wxMenu& menu, wxStyledTextCtrl& editor, const QuoteProblemInfo& info);
// True when `id` is one of the quote commands (handled then, even when it
// found nothing to do).
bool OnContextCommand(int id, wxStyledTextCtrl& editor, CBrindlecastDoc& doc, uint32_t blockId, uint32_t versionId,
                      const QuoteProblemInfo& info, bool showMarks);
// The UTF-16 index of the curly quote at or just before the caret.
std::optional<size_t> FindQuoteMarkAtCaret(wxStyledTextCtrl& editor, std::u16string_view text);
// Replaces the characters at the UTF-16 positions as one undo action,
// keeping the caret on the same text.
void ReplaceMarks(wxStyledTextCtrl& editor, std::u16string_view text, std::vector<QuoteReplacement> replacements);

}  // namespace QuoteMarks


}  // namespace language::ui
