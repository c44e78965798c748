// The note under a model's reply that stopped before the model finished it
// (an error, a dropped connection, Cancel mid-stream), shared by the rewrite
// pane's result editor and the chat transcript so a fragment never passes for
// a whole answer.
#pragma once

#include <string_view>

#include "ui/Theme.h"

class wxStyledTextCtrl;

namespace assistant::ui {

// The editors' style of the note.
constexpr int kIncompleteNoteStyle = 64;
inline constexpr std::u16string_view kIncompleteReplyNote =
    u"Incomplete reply: the request stopped before the model finished it.";

// Gives the note's style the look of an error status line in `palette`.
void StyleIncompleteReplyNote(wxStyledTextCtrl& editor, const ::ui::ThemePalette& palette);
// Shows the note in a box under `line`; the text itself is not changed.
void ShowIncompleteReplyNote(wxStyledTextCtrl& editor, int line);

}  // namespace assistant::ui
