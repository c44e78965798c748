// The texts, cells, colours and mark ranges of the external-edit review.
#include "exchange/ReviewText.h"

#include <algorithm>

#include "exchange/ExchangeMarker.h"
#include "exchange/TextComparison.h"
#include "exchange/TextForms.h"

namespace exchange {
namespace {

// Turns an import plan and its rows into what the review displays: sentences, list cells, colours,
// pane text and mark positions. Nothing is kept between calls, and the results come from the
// arguments alone; EnforceSplitParents instead edits the ticks it is handed. BuildReviewPane lays
// preview entries out as one LF-separated text and notes where the titles fall. WordDiffByteRanges
// turns diff runs into UTF-8 offsets by walking the text beside them, and MovedLines carries line
// numbers from an old pane text to a new one by matching the lines' contents.
constexpr uint32_t Rgb(int red, int green, int blue) {
  return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue) << 16;
}

// Scans from the front, so the first of two equal ids wins. The result points into `items` and
// lasts only as long as that vector is left unchanged.
const ExchangeItem* FindItem(const std::vector<ExchangeItem>& items, uint32_t id) {
  for (const auto& item : items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

// UTF-8 bytes of one UTF-16 unit; a high surrogate counts the pair's 4 bytes
// and its low surrogate none.
size_t Utf8Bytes(char16_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c >= 0xD800 && c <= 0xDBFF) return 4;
  if (c >= 0xDC00 && c <= 0xDFFF) return 0;
  return 3;
}

// The lines of `text` as the editor counts them: LF, CR and CR LF end a
// line, and the text after the last end is one more line.
std::vector<std::u16string_view> Lines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != u'\n' && text[at] != u'\r') continue;
    lines.push_back(text.substr(start, at - start));
    // Steps over the LF of a CR LF pair so that the pair ends one line: "a\r\nb" gives "a" and
    // "b", with no empty line between them.
    if (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n') ++at;
    start = at + 1;
  }
  // Runs for empty text too, so the result has at least one line. MovedLine relies on this when it
  // computes `after.size() - 1`.
  lines.push_back(text.substr(start));
  return lines;
}

// The line of `lines` equal to `wanted` nearest to `around`, the later one
// of two as near; npos when none is.
size_t NearestEqualLine(const std::vector<std::u16string_view>& lines, std::u16string_view wanted, size_t around) {
  for (size_t distance = 0; distance < lines.size(); ++distance) {
    const bool later = around + distance < lines.size();
    // Distance 0 is left to the `later` test, and a distance above `around` would wrap the
    // unsigned subtraction.
    const bool earlier = distance > 0 && distance <= around;
    if (!later && !earlier) break;
    if (later && lines[around + distance] == wanted) return around + distance;
    if (earlier && lines[around - distance] == wanted) return around - distance;
  }
  return std::u16string_view::npos;
}

// Where line `line` of `before` stands in `after`; see MovedLines.
size_t MovedLine(const std::vector<std::u16string_view>& before, size_t line,
                 const std::vector<std::u16string_view>& after) {
  const size_t last = after.size() - 1;
  // A line number past the old text has no neighbours to follow, so it is only clamped.
  if (line >= before.size()) return std::min(line, last);
  // The lines around it in turn, nearest first and the one below before the
  // one above: the first that reads the same somewhere carries `line` along
  // by its own move. Blank lines say nothing about where they went.
  constexpr size_t kLinesAround = 50;
  for (size_t distance = 0; distance <= kLinesAround; ++distance) {
    for (const bool below : {true, false}) {
      if (!below && (distance == 0 || distance > line)) continue;
      const size_t at = below ? line + distance : line - distance;
      if (at >= before.size() || before[at].empty()) continue;
      // The search centres on the neighbour's own old position, clamped because the new text may
      // be shorter.
      const size_t found = NearestEqualLine(after, before[at], std::min(at, last));
      if (found == std::u16string_view::npos) continue;
      const ptrdiff_t moved = static_cast<ptrdiff_t>(line) + static_cast<ptrdiff_t>(found) - static_cast<ptrdiff_t>(at);
      return static_cast<size_t>(std::clamp<ptrdiff_t>(moved, 0, static_cast<ptrdiff_t>(last)));
    }
  }
  return std::min(line, last);
}

}  // namespace

// The order of the tests is the priority: a plan with both fileStopsEarly and manyRemovals gets
// the first text alone. The texts say that rows are unticked, but nothing here unticks them; the
// plan must already agree.
std::u16string ReviewHeaderText(const ExchangeImportPlan& plan) {
  if (plan.alreadyImported) {
    std::u16string text = u"This file has already been imported";
    if (!plan.exportedWhen.empty()) text += u" (exported " + plan.exportedWhen + u")";
    return text + u". Every change is unticked: importing it twice would repeat edits you already have.";
  }
  if (plan.fileStopsEarly) {
    return u"This file stops before the end of the document, so the blocks after that point may be missing rather "
           u"than deleted. Those removals are unticked.";
  }
  if (plan.manyRemovals) {
    return u"This file would remove a large part of the document, which usually means it came back incomplete. "
           u"Every removal is unticked.";
  }
  if (plan.noExportRecord) {
    return u"Quillfern has no record of this export, so it cannot tell a block you added since from one deleted "
           u"outside. Removals and unknown blocks are unticked.";
  }
  return u"Select a change to see its full text below. Nothing is applied until you press Import, and the whole "
         u"import is one Undo.";
}

std::u16string ReviewWarningsText(const ParsedExchangeFile& parsed, const ExchangeImportPlan& plan) {
  std::u16string text;
  for (const auto& warning : parsed.warnings) text += warning + u"\r\n";
  for (const auto& message : plan.messages) text += message + u"\r\n";
  return text.empty() ? u"No warnings." : text;
}

// A Split counts as added, not changed. Kinds outside the three groups only set `other`, yet they
// still count in the ticked figures, so two Edited rows and an Order row, all ticked, read "2
// changed" and "3 of 3 ticked".
std::u16string ReviewSummaryLine(const ExchangeImportPlan& plan) {
  uint64_t changed = 0, added = 0, removed = 0, ticked = 0;
  bool other = false;
  for (const auto& row : plan.rows) {
    switch (row.kind) {
      case kRowEdited:
      case kRowConflict: ++changed; break;
      case kRowSplit:
      case kRowRestore:
      case kRowAdded: ++added; break;
      case kRowDeleted:
      case kRowEmptied: ++removed; break;
      default: other = true; break;
    }
    if (row.ticked) ++ticked;
  }
  return DecimalString(plan.unchangedCount) + u" unchanged, " + DecimalString(changed) + u" changed, " +
         DecimalString(added) + u" added, " + DecimalString(removed) + u" removed" +
         (other ? u", plus other changes" : u"") + u"  -  " + DecimalString(ticked) + u" of " +
         DecimalString(plan.rows.size()) + u" ticked";
}

std::u16string VersionColumnText(const ExchangePlanRow& row, const std::vector<ExchangeItem>& items) {
  switch (row.kind) {
    case kRowEdited:
    case kRowConflict:
    case kRowSplit: {
      const ExchangeItem* item = FindItem(items, row.blockId);
      if (!item || item->type == kExchangeImage) return u"";
      // Widened to 64 bits before the addition so that a full counter cannot wrap. With
      // versionCount 3, an Edited row shows "4" and a Split row "4 + new".
      return DecimalString(uint64_t{item->versionCount} + 1) + (row.kind == kRowSplit ? u" + new" : u"");
    }
    case kRowRestore:
    case kRowAdded: return u"1";
    default: return u"";
  }
}

std::vector<std::u16string> ChangeListCells(const ExchangePlanRow& row, const std::vector<ExchangeItem>& items) {
  std::u16string block;
  // An Order row concerns no single block, so its cell stays empty rather than reading "new" for
  // id 0.
  if (row.kind != kRowOrder) block = row.blockId == 0 ? u"new" : DecimalString(row.blockId);
  return {RowKindWord(row.kind), block, VersionColumnText(row, items), row.after, row.note};
}

uint32_t ChangeKindColour(int32_t kind, uint32_t listBackground) {
  // The weights add up to 1000, so the result runs from 0 to 255. Pure green gives 587 * 255 /
  // 1000 = 149, a light background; pure red gives 76, a dark one.
  const uint32_t brightness =
      (299 * (listBackground & 0xFF) + 587 * (listBackground >> 8 & 0xFF) + 114 * (listBackground >> 16 & 0xFF)) /
      1000;
  const bool dark = brightness < 128;
  switch (kind) {
    case kRowEdited:
    case kRowSplit: return dark ? Rgb(213, 178, 103) : Rgb(166, 126, 38);
    case kRowConflict: return dark ? Rgb(178, 148, 207) : Rgb(126, 91, 160);
    case kRowDeleted:
    case kRowEmptied: return dark ? Rgb(216, 125, 120) : Rgb(170, 64, 59);
    case kRowRestore:
    case kRowAdded: return dark ? Rgb(130, 187, 133) : Rgb(70, 136, 74);
    default: return kListTextColour;
  }
}

void EnforceSplitParents(const ExchangeImportPlan& plan, std::vector<bool>& ticks) {
  for (size_t i = 0; i < plan.rows.size() && i < ticks.size(); ++i) {
    const int64_t parent = plan.rows[i].parentRow;
    // A negative parentRow means no parent. The bounds tests allow `ticks` to be shorter than the
    // plan. It is a single forward pass, so a row sees its parent's tick as any earlier step left
    // it.
    if (ticks[i] && parent >= 0 && static_cast<size_t>(parent) < ticks.size() && !ticks[parent]) ticks[i] = false;
  }
}

ReviewPaneText BuildReviewPane(const std::vector<PreviewPaneEntry>& entries, bool showWhitespace) {
  ReviewPaneText pane;
  // A pane may hold a whole book: appended piece by piece into one
  // allocation, without a copy of each text.
  size_t length = 0;
  // The 3 covers the line feeds after the title, the text and the entry. Visible whitespace can
  // make the text longer than this estimate, and the string then simply grows.
  for (const auto& entry : entries) length += entry.title.size() + entry.text.size() + 3;
  pane.text.reserve(length);
  for (const auto& entry : entries) {
    if (!entry.title.empty()) {
      // Recorded before the title is appended, while the pane's size is still the title's start.
      // The entries "A" with text "x" and "B" without text give "A\nx\n\nB", with titles at 0 and
      // 5.
      pane.titles.push_back({pane.text.size(), entry.title.size(), entry.removed});
      pane.text += entry.title;
      pane.text += u'\n';
    }
    if (!entry.text.empty()) {
      if (showWhitespace) pane.text += VisibleWhitespaceText(entry.text);
      else pane.text += entry.text;
      pane.text += u'\n';
    }
    pane.text += u'\n';
  }
  while (!pane.text.empty() && pane.text.back() == u'\n') pane.text.pop_back();
  return pane;
}

std::vector<ByteRange> WordDiffByteRanges(std::u16string_view text, const std::vector<text::WordDiffToken>& runs) {
  std::vector<ByteRange> ranges;
  size_t at = 0;    // UTF-16 position in text
  size_t byte = 0;  // UTF-8 position
  // Moves both positions past carriage returns, which the runs lack but which still take one byte
  // each in the editor.
  auto skipReturns = [&] {
    while (at < text.size() && text[at] == u'\r') {
      ++at;
      ++byte;
    }
  };
  for (const auto& run : runs) {
    // Skipping before `start` is taken keeps a return ahead of a run out of its mark. For "a\r\nb"
    // with runs "a\n" and a changed "b", the mark starts at byte 3 and is 1 long.
    skipReturns();
    const size_t start = byte;
    for (const char16_t c : run.text) {
      skipReturns();
      if (at >= text.size() || text[at] != c) {
        // The part of a changed run that did match is still marked. Later runs are dropped, since
        // their offsets could no longer be relied on.
        if (run.changed && byte > start) ranges.push_back({start, byte - start});
        return ranges;
      }
      byte += Utf8Bytes(c);
      ++at;
    }
    if (run.changed && byte > start) ranges.push_back({start, byte - start});
  }
  return ranges;
}

std::vector<size_t> MovedLines(std::u16string_view oldText, const std::vector<size_t>& lines,
                               std::u16string_view newText) {
  const std::vector<std::u16string_view> before = Lines(oldText);
  const std::vector<std::u16string_view> after = Lines(newText);
  std::vector<size_t> moved;
  // Results keep the order of `lines`, one for each, so two old lines may land on the same new
  // one.
  for (const size_t line : lines) moved.push_back(MovedLine(before, line, after));
  return moved;
}

}  // namespace exchange
