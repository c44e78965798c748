// What the external-edit review shows, without its window: the header and
// warnings texts, the summary line, the change list's cells and colours, the
// Split rule of the ticks, the text of a preview pane with its title ranges,
// the byte ranges of word-diff marks in an editor holding UTF-8, and where a
// line of a pane stands once the pane is filled again.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/ImportPlan.h"
#include "exchange/ImportTargets.h"
#include "text/WordDiff.h"

namespace exchange {

// The header above the list: the first finding of the plan that applies, or
// the general hint.
std::u16string ReviewHeaderText(const ExchangeImportPlan& plan);
// The reader's warnings, then the plan's messages, each followed by CR LF;
// "No warnings." when there are none.
std::u16string ReviewWarningsText(const ParsedExchangeFile& parsed, const ExchangeImportPlan& plan);
// "%d unchanged, %d changed, %d added, %d removed%s  -  %d of %d ticked".
std::u16string ReviewSummaryLine(const ExchangeImportPlan& plan);
// The note the summary line gains when a row is too long to mark word by word.
inline constexpr std::u16string_view kTooLongToMarkNote =
    u"   -   this block is too long to mark word by word; compare the two panes directly";

// The five cells of a plan row: Change, Block, Version, What happens, Note.
std::vector<std::u16string> ChangeListCells(const ExchangePlanRow& row, const std::vector<ExchangeItem>& items);
// The "Version" cell: the number the new version will have (" + new" for a
// Split), "1" for new blocks, empty otherwise.
std::u16string VersionColumnText(const ExchangePlanRow& row, const std::vector<ExchangeItem>& items);

// The text colour of a row's kind (COLORREF, red in the low byte) on a list
// background of the given colour; kListTextColour for kinds drawn in the
// list's own colour.
inline constexpr uint32_t kListTextColour = 0xFFFFFFFF;
uint32_t ChangeKindColour(int32_t kind, uint32_t listBackground);

// After a tick change: a ticked Split row whose Edited row is unticked is
// unticked too. `ticks` holds one tick per plan row.
void EnforceSplitParents(const ExchangeImportPlan& plan, std::vector<bool>& ticks);

// The text of one preview pane and where its titles stand (UTF-16 offsets).
struct ReviewPaneTitle {
  size_t start = 0;
  size_t length = 0;
  bool removed = false;  // drawn in the removal colour
  friend bool operator==(const ReviewPaneTitle&, const ReviewPaneTitle&) = default;
};
struct ReviewPaneText {
  std::u16string text;
  std::vector<ReviewPaneTitle> titles;
};
// Each entry as its title and LF, its text (whitespace made visible when
// asked) and LF, then one more LF; line feeds at the very end removed.
ReviewPaneText BuildReviewPane(const std::vector<PreviewPaneEntry>& entries, bool showWhitespace);

// A range of UTF-8 bytes in an editor's document.
struct ByteRange {
  size_t start = 0;
  size_t length = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};
// The byte ranges of the changed runs of `runs` (ComputeWordDiff of `text`)
// in `text` encoded as UTF-8. Carriage returns of the text are skipped; the
// walk stops for good at the first character where the runs and the text
// disagree, or at the end of the text.
std::vector<ByteRange> WordDiffByteRanges(std::u16string_view text, const std::vector<text::WordDiffToken>& runs);

// Where each of `lines` of a pane's `oldText` stands in its `newText`
// (lines counted from 0 and ended by LF, CR or CR LF, as the editor counts
// them): the new line that reads the same, the nearest one when several do.
// A line that reads differently now, or that is blank, moves with the
// nearest line around it that is found; with none found it keeps its number
// within the new text.
std::vector<size_t> MovedLines(std::u16string_view oldText, const std::vector<size_t>& lines,
                               std::u16string_view newText);

}  // namespace exchange
