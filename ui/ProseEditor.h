// Helpers every prose editor shares: text in and out as UTF-16, pasting
// clipboard text after the space clean-up, the theme's colours and the
// spelling squiggle.
#pragma once

#include <string>
#include <string_view>

#include "ui/Theme.h"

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
void ApplyEditorTheme(CThemedScintillaCtrl* container, const ThemePalette& palette, ThemeIndex theme);
void SetupSpellingIndicator(CThemedScintillaCtrl* container, ThemeIndex theme);

}  // namespace ui
