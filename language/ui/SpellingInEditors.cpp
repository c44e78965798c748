// Squiggles, words at a position and the spelling menu section of the
// prose editors.
#include "language/ui/SpellingInEditors.h"

#include <wx/menu.h>
#include <wx/stc/stc.h>

#include <algorithm>

#include "language/SpellChecker.h"
#include "platform/ui/WxText.h"
#include "ui/MenuIds.h"
#include "ui/ProseEditor.h"

namespace language::ui {
namespace {

// Links a styled text editor to the spell checker: misspelt words become ranges of one shared
// indicator, and that indicator is later read back to tell which word lies at a position. Marking
// only adds ranges, so the whole-text and per-line passes clear their range first. Positions are
// byte offsets, and the lookups take the text from the caller, which must match what the editor
// holds at that moment. The result of the misspelling lookup then fills the spelling part of a
// context menu.
constexpr int kMaxSelectedWordBytes = 128;
constexpr int kSciSetWordChars = 2077;

}  // namespace

void SetProseWordCharacters(wxStyledTextCtrl& editor) {
  std::string chars = "_'";
  for (int c = '0'; c <= '9'; ++c) chars.push_back(static_cast<char>(c));
  for (int c = 'a'; c <= 'z'; ++c) {
    chars.push_back(static_cast<char>(c));
    chars.push_back(static_cast<char>(c - 'a' + 'A'));
  }
  // The letter é is the bytes C3 A9, both in this range, so a word holding it stays whole. The
  // counter is an int because an 8-bit one could not pass 0xFF and end the loop.
  for (int c = 0x80; c <= 0xFF; ++c) chars.push_back(static_cast<char>(c));
  // Sent raw: wxString would re-encode the bytes above 0x7F.
  editor.SendMsg(kSciSetWordChars, 0, reinterpret_cast<wxIntPtr>(chars.c_str()));
}

std::string GetEditorTextUtf8(wxStyledTextCtrl& editor) {
  const wxCharBuffer raw = editor.GetTextRaw();
  return std::string(raw.data(), raw.length());
}

// Offsets from the checker count from the start of the text: with editorPosition 200, a word at 4
// to 9 is filled from 204 for 5 bytes. Old marks are left alone, so the caller clears them.
void MarkMisspelledWordsInText(wxStyledTextCtrl& editor, SpellChecker& checker, std::string_view text,
                               int editorPosition) {
  editor.SetIndicatorCurrent(::ui::kSpellingIndicator);
  for (const MisspeltWord& word : FindMisspelledWords(checker, text)) {
    editor.IndicatorFillRange(editorPosition + static_cast<int>(word.start), static_cast<int>(word.end - word.start));
  }
}

void ClearMisspellings(wxStyledTextCtrl& editor) {
  editor.SetIndicatorCurrent(::ui::kSpellingIndicator);
  editor.IndicatorClearRange(0, editor.GetLength());
}

void MarkMisspellings(wxStyledTextCtrl& editor, SpellChecker& checker) {
  if (editor.GetLength() == 0) return;
  ClearMisspellings(editor);
  MarkMisspelledWordsInText(editor, checker, GetEditorTextUtf8(editor), 0);
}

void RecheckSpellingLines(wxStyledTextCtrl& editor, SpellChecker& checker, int first, int last) {
  // Line indexes start at 0, so the last valid one is the line count minus one.
  const auto lines = SpellingRecheckLines(first, last, editor.GetLineCount() - 1);
  if (!lines) return;
  const int start = editor.PositionFromLine(lines->first);
  const int end = editor.GetLineEndPosition(lines->last);
  if (end <= start) return;
  editor.SetIndicatorCurrent(::ui::kSpellingIndicator);
  // Clearing just these lines keeps the squiggles elsewhere, and without it a corrected word would
  // stay marked.
  editor.IndicatorClearRange(start, end - start);
  const wxCharBuffer raw = editor.GetTextRangeRaw(start, end);
  MarkMisspelledWordsInText(editor, checker, std::string_view(raw.data(), raw.length()), start);
}

bool FindWordAtPosition(wxStyledTextCtrl& editor, std::string_view text, int position, bool useSelection,
                        WordAtPosition& out) {
  out = WordAtPosition{};
  const auto length = static_cast<int>(text.size());
  size_t start = 0;
  size_t end = 0;
  bool found = false;
  if (useSelection) {
    const int from = editor.GetSelectionStart();
    const int to = editor.GetSelectionEnd();
    // The text may be shorter than the editor's content, so a selection reaching past its end is
    // not used.
    if (from < to && to <= length && to - from <= kMaxSelectedWordBytes) {
      start = static_cast<size_t>(from);
      end = static_cast<size_t>(to);
      found = TrimToLetters(text, start, end) && IsLettersAndApostrophes(text, start, end);
    }
  }
  if (!found) {
    if (position < 0 || position > length) return false;
    const int from = editor.WordStartPosition(position, true);
    const int to = editor.WordEndPosition(position, true);
    if (from >= to || to > length) return false;
    // These replace whatever a rejected selection left in start and end.
    start = static_cast<size_t>(from);
    end = static_cast<size_t>(to);
    // Digits and underscores are word characters for the editor too, so its range still has to be
    // trimmed and tested.
    if (!TrimToLetters(text, start, end) || !IsLettersAndApostrophes(text, start, end)) return false;
  }
  out.start = static_cast<int>(start);
  out.end = static_cast<int>(end);
  out.word = std::string(text.substr(start, end - start));
  out.sentence = SentenceAroundWord(text, start, end);
  return true;
}

MisspellingInfo GetMisspellingAt(wxStyledTextCtrl& editor, std::string_view text, SpellChecker& checker,
                                 int position) {
  MisspellingInfo info;
  if (!checker.HasEngine() || position < 0 || position > static_cast<int>(text.size())) return info;
  // The mask has one bit per indicator. It is tested first because the start and end queries also
  // return bounds for a stretch without a squiggle.
  if ((editor.IndicatorAllOnFor(position) & (1 << ::ui::kSpellingIndicator)) == 0) return info;
  // The squiggle covers exactly the checked word, apostrophes inside it
  // included and any at its end left out.
  const int from = editor.IndicatorStart(::ui::kSpellingIndicator, position);
  const int to = editor.IndicatorEnd(::ui::kSpellingIndicator, position);
  size_t start = static_cast<size_t>(std::max(0, from));
  size_t end = static_cast<size_t>(std::min(to, static_cast<int>(text.size())));
  if (start >= end || !TrimToLetters(text, start, end)) return info;
  // The lookup word can differ in bytes from the text, as a curly apostrophe takes three bytes and
  // a straight one takes one. Replacements must therefore use start and end, not the word's
  // length.
  info.word = SpellingLookupWord(text.substr(start, end - start));
  if (info.word.empty()) return info;
  info.found = true;
  info.start = static_cast<int>(start);
  info.end = static_cast<int>(end);
  info.suggestions = checker.Suggest(info.word);
  return info;
}

void ShowSpellingSuggestionsMenu(wxMenu& menu, const MisspellingInfo& info, bool hasDocument) {
  if (!info.found) return;
  if (info.suggestions.empty()) {
    menu.Append(wxID_ANY, "(No suggestions)")->Enable(false);
  } else {
    for (size_t i = 0; i < info.suggestions.size() && i < kMaxSpellingSuggestions; ++i) {
      // The id carries the index: the third suggestion gets the menu id of 32910 + 2 = 32912.
      menu.Append(::ui::MenuId(kCmdFirstSuggestion + static_cast<int>(i)), platform::ui::ToWx(info.suggestions[i]));
    }
  }
  menu.AppendSeparator();
  menu.Append(::ui::MenuId(kCmdAddToDictionary), "Add to Dictionary");
  if (hasDocument) menu.Append(::ui::MenuId(kCmdAddToProjectDictionary), "Add to Project Dictionary");
  menu.Append(::ui::MenuId(kCmdIgnoreAll), "Ignore All");
  menu.AppendSeparator();
}

}  // namespace language::ui
