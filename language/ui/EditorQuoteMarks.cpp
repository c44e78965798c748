// The quote checker in the prose editors: indicators, typing, paste, the
// menu section and its commands.
#include "language/ui/EditorQuoteMarks.h"

#include <wx/menu.h>
#include <wx/stc/stc.h>

#include <algorithm>

#include "document/BrindlecastDoc.h"
#include "language/ui/QuoteIndicators.h"
#include "language/ui/SpellingInEditors.h"
#include "platform/TextConvert.h"
#include "platform/TimingTrace.h"
#include "platform/Unicode.h"
#include "platform/ui/WxText.h"
#include "ui/MenuIds.h"

namespace language::ui::QuoteMarks {
namespace {

// Connects the quote analysis, which counts in UTF-16 units, to an editor that counts in UTF-8
// bytes. Each operation reads the editor's text, takes the carried quotations and settings from
// the document where it needs them, and maps positions through a table of byte offsets. ProblemAt
// takes a snapshot of text, analysis and mark; AppendMenuItems builds the menu from it and
// OnContextCommand acts on it, so the editor's text must stay unchanged between these calls. All
// edits go through ReplaceMarks.
struct EditorText {
  std::u16string text;
  std::vector<size_t> offsets;
};

EditorText ReadEditor(wxStyledTextCtrl& editor) {
  EditorText read;
  read.text = ToWide(GetEditorTextUtf8(editor));
  read.offsets = QuoteByteOffsets(read.text);
  return read;
}

// The key is the version and the number of quote characters before the mark, not a position.
// Editing words ahead of a kept mark therefore leaves its key alone, while adding or removing a
// quote mark ahead of it shifts the key.
bool IsKept(const CBrindlecastDoc& doc, uint32_t versionId, uint64_t ordinal) {
  return doc.ignoredQuoteFindings.count({versionId, ordinal}) != 0;
}

}  // namespace

std::u16string ToWide(const std::string& utf8) { return platform::Utf8ToUtf16(utf8); }

void Recheck(wxStyledTextCtrl& editor, CBrindlecastDoc& doc, uint32_t blockId, uint32_t versionId, bool showMarks) {
  platform::ScopedTiming timing("QuoteMarks::Recheck");
  // Cleared before the early returns, so that switching the marks off or showing no block also
  // removes the old indicators.
  ClearQuoteIndicators(editor);
  if (!showMarks || blockId == 0) return;
  const CBrindlecastDoc::BlockQuoteCheck check = doc.CheckBlockQuotes(blockId);
  if (!check.isText) return;
  const EditorText read = ReadEditor(editor);
  const QuoteAnalysis analysis = AnalyzeQuoteMarks(read.text, doc.GetQuoteSettings(), check.carryIn, check.nextText);
  const std::u16string_view text = read.text;
  uint64_t ordinal = 0;  // quote characters before the mark, counted on from the last mark
  size_t counted = 0;
  for (const QuoteMark& mark : analysis.marks) {
    // Counts only the stretch since the last mark, which needs the marks in ascending order. With
    // quote characters at 0, 5 and 9, all of them marks, the steps add 0, 1 and 1 and give the
    // ordinals 0, 1 and 2. This has to run before the `continue` lines below, or the later
    // ordinals would be too low.
    ordinal += QuoteOrdinal(text.substr(counted), mark.position - counted);
    counted = mark.position;
    // The end of the indicator is read from offsets[position + 1], so that entry has to exist.
    if (mark.certainty == kQuoteNoProblem || mark.position + 1 >= read.offsets.size()) continue;
    if (IsKept(doc, versionId, ordinal)) continue;
    MarkQuoteProblem(editor, static_cast<int>(read.offsets[mark.position]), static_cast<int>(read.offsets[mark.position + 1]),
                     mark.certainty);
  }
}

bool OnCharAdded(wxStyledTextCtrl& editor, CBrindlecastDoc& doc, uint32_t blockId, int typed) {
  platform::ScopedTiming timing("QuoteMarks::OnCharAdded");
  // Only ASCII input goes further, which covers both straight quotes and makes the cast to
  // char16_t below exact.
  if (blockId == 0 || typed <= 0 || typed > 0x7F) return false;
  const EditorText read = ReadEditor(editor);
  const size_t caret = QuoteIndexFromByte(read.offsets, static_cast<size_t>(editor.GetCurrentPos()));
  const CBrindlecastDoc::BlockQuoteCheck check = doc.CheckBlockQuotes(blockId);
  const auto replacement =
      QuoteForTypedCharacter(read.text, caret, static_cast<char16_t>(typed), doc.GetQuoteSettings(), check.carryIn);
  if (!replacement) return false;
  ReplaceMarks(editor, read.text, {*replacement});
  return true;
}

void FixRange(wxStyledTextCtrl& editor, CBrindlecastDoc& doc, uint32_t blockId, int start, int end) {
  // A negative byte position would turn into a huge index in the casts below.
  if (blockId == 0 || start < 0 || end <= start) return;
  const EditorText read = ReadEditor(editor);
  const size_t from = QuoteIndexFromByte(read.offsets, static_cast<size_t>(start));
  const size_t to = QuoteIndexFromByte(read.offsets, static_cast<size_t>(end));
  const CBrindlecastDoc::BlockQuoteCheck check = doc.CheckBlockQuotes(blockId);
  auto fixes = QuoteFixesInRange(read.text, from, to, doc.GetQuoteSettings(), check.carryIn, check.nextText);
  if (!fixes.empty()) ReplaceMarks(editor, read.text, std::move(fixes));
}

QuoteProblemInfo ProblemAt(wxStyledTextCtrl& editor, CBrindlecastDoc& doc, uint32_t blockId, uint32_t versionId,
                           int position, bool showMarks) {
  QuoteProblemInfo info;
  if (!showMarks || blockId == 0 || position < 0) return info;
  const CBrindlecastDoc::BlockQuoteCheck check = doc.CheckBlockQuotes(blockId);
  if (!check.isText) return info;
  const EditorText read = ReadEditor(editor);
  const QuoteSettings settings = doc.GetQuoteSettings();
  QuoteAnalysis analysis = AnalyzeQuoteMarks(read.text, settings, check.carryIn, check.nextText);
  const size_t p = QuoteIndexFromByte(read.offsets, static_cast<size_t>(position));
  // The predicate leaves the choice of mark to QuoteProblemAt while telling it which ordinals the
  // user has kept.
  const auto index =
      QuoteProblemAt(read.text, analysis, p, [&](uint64_t ordinal) { return IsKept(doc, versionId, ordinal); });
  if (!index) return info;
  info.found = true;
  // The mark is copied out before the analysis is moved into `info` below; `index` refers to the
  // local analysis and is of no use after that move.
  info.mark = analysis.marks[*index];
  info.ordinal = QuoteOrdinal(read.text, info.mark.position);
  info.problem = DescribeQuoteProblem(read.text, info.mark, settings.style);
  info.text = read.text;
  info.analysis = std::move(analysis);
  return info;
}

void AppendMenuItems(wxMenu& menu, wxStyledTextCtrl& editor, const QuoteProblemInfo& info) {
  if (info.found) {
    // Disabled because it only states the problem; the commands follow it, and those whose text or
    // word is empty are left out.
    menu.Append(wxID_ANY, platform::ui::ToWx(info.problem.problem))->Enable(false);
    if (!info.problem.fix.empty()) menu.Append(::ui::MenuId(kCmdQuoteFix), platform::ui::ToWx(info.problem.fix));
    if (info.problem.certain) menu.Append(::ui::MenuId(kCmdQuoteFixLine), "Fix all certain quotes in this paragraph");
    if (!info.problem.keep.empty()) menu.Append(::ui::MenuId(kCmdQuoteKeep), platform::ui::ToWx(info.problem.keep));
    if (!info.problem.apostropheWord.empty()) {
      menu.Append(::ui::MenuId(kCmdQuoteAlwaysApostrophe),
                  platform::ui::ToWx(u"Always read \u2019" + info.problem.apostropheWord + u" as an apostrophe"));
    }
    menu.AppendSeparator();
  }
  // Read afresh because the flip does not depend on a found problem, and `info.text` is empty when
  // there is none.
  const std::u16string text = ToWide(GetEditorTextUtf8(editor));
  menu.Append(::ui::MenuId(kCmdQuoteFlip), "Flip this mark")->Enable(FindQuoteMarkAtCaret(editor, text).has_value());
  menu.AppendSeparator();
}

bool OnContextCommand(int id, wxStyledTextCtrl& editor, CBrindlecastDoc& doc, uint32_t blockId, uint32_t versionId,
                      const QuoteProblemInfo& info, bool showMarks) {
  switch (id) {
    case kCmdQuoteFix: {
      if (!info.found) return true;
      // For an uncertain mark that has an alternative, the command writes the alternative instead
      // of the fix.
      const bool alternative = info.mark.certainty == kQuoteUncertain && info.mark.alternative != 0;
      ReplaceMarks(editor, info.text, {{info.mark.position, alternative ? info.mark.alternative : info.mark.fix}});
      return true;
    }
    case kCmdQuoteFixLine: {
      if (!info.found) return true;
      std::vector<QuoteReplacement> fixes;
      for (const QuoteMark& mark : CertainQuoteFixesInLine(info.text, info.analysis, info.mark.position)) {
        fixes.push_back({mark.position, mark.fix});
      }
      ReplaceMarks(editor, info.text, std::move(fixes));
      return true;
    }
    case kCmdQuoteKeep:
      if (!info.found) return true;
      doc.ignoredQuoteFindings.insert({versionId, info.ordinal});
      // Checks again at once, so that the indicator of the mark just kept disappears.
      Recheck(editor, doc, blockId, versionId, showMarks);
      return true;
    case kCmdQuoteAlwaysApostrophe: {
      if (!info.found || info.problem.apostropheWord.empty()) return true;
      // Stored in lower case because the scanner compares these words with lower-cased text.
      const std::u16string word = platform::unicode::ToLower(info.problem.apostropheWord);
      std::vector<std::u16string> words = doc.book.apostropheWords;
      if (std::find(words.begin(), words.end(), word) == words.end()) {
        words.push_back(word);
        doc.SetApostropheWords(words);
      }
      Recheck(editor, doc, blockId, versionId, showMarks);
      return true;
    }
    case kCmdQuoteFlip: {
      // Uses the current text and caret, so it works without a found problem and does nothing when
      // no curly quote is there.
      const std::u16string text = ToWide(GetEditorTextUtf8(editor));
      if (const auto at = FindQuoteMarkAtCaret(editor, text)) ReplaceMarks(editor, text, {{*at, MirroredQuote(text[*at])}});
      return true;
    }
    default:
      return false;
  }
}

std::optional<size_t> FindQuoteMarkAtCaret(wxStyledTextCtrl& editor, std::u16string_view text) {
  const std::vector<size_t> offsets = QuoteByteOffsets(text);
  return FindCurlyQuoteAt(text, QuoteIndexFromByte(offsets, static_cast<size_t>(editor.GetCurrentPos())));
}

void ReplaceMarks(wxStyledTextCtrl& editor, std::u16string_view text, std::vector<QuoteReplacement> replacements) {
  // Returns before the undo action and the caret call, so an empty list leaves the selection as it
  // is.
  if (replacements.empty()) return;
  std::sort(replacements.begin(), replacements.end(),
            [](const QuoteReplacement& a, const QuoteReplacement& b) { return a.position < b.position; });
  const std::vector<size_t> offsets = QuoteByteOffsets(text);
  int caret = editor.GetCurrentPos();
  editor.BeginUndoAction();
  // Goes from the last position to the first: a replacement can change the byte length, and this
  // way the offsets of the marks still to come stay valid.
  for (auto it = replacements.rbegin(); it != replacements.rend(); ++it) {
    // Also protects the lookup of offsets[position + 1] below, which needs an entry one past the
    // last character.
    if (it->position >= text.size()) continue;
    const std::string bytes = platform::Utf16ToUtf8(std::u16string(1, it->character));
    const auto start = static_cast<int>(offsets[it->position]);
    const auto end = static_cast<int>(offsets[it->position + 1]);
    editor.SetTargetStart(start);
    editor.SetTargetEnd(end);
    editor.ReplaceTargetRaw(bytes.data(), static_cast<int>(bytes.size()));
    // Moves the caret by the change in length when it stands behind the mark. Turning a straight
    // mark at bytes 4 to 5 into a curly one of 3 bytes moves a caret at 5 to 5 + 3 - 1 = 7; a
    // caret at 4 stays.
    if (caret >= end) caret += static_cast<int>(bytes.size()) - (end - start);
  }
  editor.EndUndoAction();
  editor.SetEmptySelection(caret);
}

}  // namespace language::ui::QuoteMarks
