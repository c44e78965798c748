// The note under a model's reply that stopped before the model finished it
// (an error, a dropped connection, Cancel mid-stream), shared by the rewrite
// pane's result editor, the merge pane and the chat transcript so a fragment
// never passes for a whole answer; and the question asked before such a
// fragment is written over a version or made the live text.
#pragma once

#include <string_view>

#include "ui/Theme.h"

class wxStyledTextCtrl;
class wxWindow;

namespace assistant::ui {

// The editors' style of the note.
constexpr int kIncompleteNoteStyle = 64;
inline constexpr std::u16string_view kIncompleteReplyNote =
    u"Incomplete reply: the request stopped before the model finished it.";

// Gives the note's style the look of an error status line in `palette`.
void StyleIncompleteReplyNote(wxStyledTextCtrl& editor, const ::ui::ThemePalette& palette);
// Shows the note in a box under `line`; the text itself is not changed.
void ShowIncompleteReplyNote(wxStyledTextCtrl& editor, int line);

// What writing an incomplete reply would do to a block.
enum class IncompleteReplyWrite {
  kReplaceVersionText,  // it replaces the text of the edit version
  kAddLiveVersion,      // it becomes a new version that is also the live one
};
// Asks, over `parent`, whether the incomplete reply may be written anyway: a
// warning with Yes and No, No the default. True for Yes.
bool ConfirmIncompleteReplyWrite(wxWindow* parent, IncompleteReplyWrite write);

}  // namespace assistant::ui
