// The spell checker in the prose editors: the squiggles over the whole text
// or a few changed lines, the word under the caret or mouse, the misspelt
// word there with its suggestions, and the spelling section of an editor's
// context menu. Positions are the editor's UTF-8 byte positions.
//
// UI thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class wxMenu;
class wxStyledTextCtrl;

namespace language {
class SpellChecker;
}

namespace language::ui {

// Context-menu commands of the spelling section; their menu items carry
// ::ui::MenuId of the command.
enum SpellingCommand : int {
  kCmdIgnoreAll = 32900,
  kCmdAddToDictionary = 32901,
  kCmdAddToProjectDictionary = 32902,
  kCmdFirstSuggestion = 32910,  // up to 32915
};

// Word characters for the editor's word positions: letters, digits, "_",
// the straight apostrophe and every byte of a multi-byte character (so
// "don't" and "don’t" are one word to a double-click as to the checker).
void SetProseWordCharacters(wxStyledTextCtrl& editor);

std::string GetEditorTextUtf8(wxStyledTextCtrl& editor);
// Marks the misspelt words of `text`, which starts at `editorPosition`.
void MarkMisspelledWordsInText(wxStyledTextCtrl& editor, SpellChecker& checker, std::string_view text,
                               int editorPosition);
// Clears the squiggles and marks every misspelt word.
void MarkMisspellings(wxStyledTextCtrl& editor, SpellChecker& checker);
// Re-marks lines `first` - 1 to `last` + 1; nothing for a negative line.
void RecheckSpellingLines(wxStyledTextCtrl& editor, SpellChecker& checker, int first, int last);
void ClearMisspellings(wxStyledTextCtrl& editor);

struct WordAtPosition {
  int start = 0;
  int end = 0;
  std::string word;      // UTF-8
  std::string sentence;  // UTF-8, the sentence around the word
};

// The word at `position` (or, with `useSelection`, the selection when it is
// a word of at most 128 bytes); false when there is none.
bool FindWordAtPosition(wxStyledTextCtrl& editor, std::string_view text, int position, bool useSelection,
                        WordAtPosition& out);

struct MisspellingInfo {
  bool found = false;
  int start = 0;
  int end = 0;
  std::u16string word;  // apostrophes straightened
  std::vector<std::u16string> suggestions;  // at most six
};

// The squiggled word at `position` with its suggestions; not found where
// there is no squiggle or no engine.
MisspellingInfo GetMisspellingAt(wxStyledTextCtrl& editor, std::string_view text, SpellChecker& checker,
                                 int position);

// Appends the suggestions (or a greyed "(No suggestions)"), a separator,
// "Add to Dictionary", "Add to Project Dictionary" with a document, "Ignore
// All" and a separator; nothing when the info is not found.
void ShowSpellingSuggestionsMenu(wxMenu& menu, const MisspellingInfo& info, bool hasDocument);

}  // namespace language::ui
