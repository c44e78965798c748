// The block pane's "Find in Blocks" and "Replace in Blocks" dialogs (the
// program's generic form dialog, themed like the pane) and the replacement
// they lead to: one undo step in the document and a message with its
// counts. UI thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "blockview/BlockFind.h"
#include "ui/FormLayout.h"
#include "ui/Theme.h"

class wxWindow;
class CBrindlecastDoc;

namespace ui {
class CUniversalUXInputDlg;
}

namespace blockview::ui {

// The fields of the two dialogs, filled from the pane's search state.
std::vector<::ui::UXInputField> MakeFindFields(const BlockFindState& state);
std::vector<::ui::UXInputField> MakeReplaceFields(const BlockFindState& state);

// Reads the fields after OK into the state (a missing text reads as empty,
// a missing check box as off); the replace fields give back the scope.
void ReadFindFields(const std::vector<::ui::UXInputField>& fields, BlockFindState& state);
std::u16string ReadReplaceFields(const std::vector<::ui::UXInputField>& fields, BlockFindState& state);

// Runs a built dialog modally and answers wxID_OK or wxID_CANCEL. Tests
// install their own to answer without a person; an empty function restores
// the modal run. Returns the runner it replaces.
using FindDialogRunner = std::function<int(::ui::CUniversalUXInputDlg&)>;
FindDialogRunner SetFindDialogRunner(FindDialogRunner runner);

// "Find in Blocks": true after OK with a search text that is not blank
// (the state then holds it, the last match is reset and the caller runs
// find next from the start).
bool ShowFindInBlocksDialog(wxWindow* parent, ::ui::ThemeIndex theme, const ::ui::ThemePalette& palette,
                            BlockFindState& state);

// "Replace in Blocks" and the replacement: the document replaces in the
// scope as one undo step and a message box reports the counts. The last
// match is reset (the caller clears the highlight). True when at least one
// occurrence was replaced; false after Cancel or a blank search text (no
// message then).
bool ShowReplaceInBlocksDialog(wxWindow* parent, ::ui::ThemeIndex theme, const ::ui::ThemePalette& palette,
                               BlockFindState& state, CBrindlecastDoc& document);

}  // namespace blockview::ui
