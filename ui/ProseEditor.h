// Helpers every prose editor shares: text in and out as UTF-16, pasting
// clipboard text after the space clean-up, the theme's colours, the spelling
// squiggle and the cue an empty editor shows.
#pragma once

#include <string>
#include <string_view>

#include "ui/Theme.h"

class wxPoint;
class wxStyledTextCtrl;

namespace ui {

class CThemedScintillaCtrl;

// The spelling squiggle's indicator number.
constexpr int kSpellingIndicator = 8;

// Shows `text` from the top-left corner with an empty selection at the
// start, no undo history and the save point at the new text.
void SetEditorText(CThemedScintillaCtrl* container, std::u16string_view text);
std::u16string GetEditorText(const CThemedScintillaCtrl* container);
// Replaces the selection with the clipboard's text after the space clean-up;
// false when nothing was pasted.
bool PasteClipboardText(wxStyledTextCtrl* editor);
// Replaces the selection with `text` after the space clean-up, as a paste
// does, its line ends written as the editor's own when the editor converts
// pasted line ends; false when the text is empty or the editor read-only.
bool PasteText(wxStyledTextCtrl& editor, std::u16string_view text);
void ApplyEditorTheme(CThemedScintillaCtrl* container, const ThemePalette& palette, ThemeIndex theme);
void SetupSpellingIndicator(CThemedScintillaCtrl* container, ThemeIndex theme);
// Draws `cue` at `at` over the editor while it holds no text, in the 10 pt
// interface face; called from the editor's painted event.
void DrawEmptyEditorCue(wxStyledTextCtrl& editor, std::u16string_view cue, ColorRef colour, const wxPoint& at);

}  // namespace ui
