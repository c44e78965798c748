// The find and replace dialogs of the block pane and the replacement's
// message.
#include "blockview/ui/BlockFindDialogs.h"

#include <wx/defs.h>

#include "document/BrindlecastDoc.h"
#include "platform/ui/MessageBox.h"
#include "ui/UniversalInputDlg.h"

namespace blockview::ui {

namespace {

using ::ui::UXInputField;

// Builds the two search forms from the pane's search state, runs them and carries the answers back
// into that state. Both Show functions go through RunDialog, which lets an installed runner answer
// or else opens the form modally; without an OK the state stays as it was. Answers are looked up
// by field id, so the ids in the Make and Read functions must agree. A replacement then goes on to
// the document and ends in a message box.
FindDialogRunner& Runner() {
  static FindDialogRunner runner;
  return runner;
}

UXInputField Field(int kind, std::u16string id, std::u16string label, std::u16string value = {}, bool checked = false) {
  UXInputField field;
  field.kind = kind;
  field.id = std::move(id);
  field.label = std::move(label);
  field.value = std::move(value);
  field.checked = checked;
  return field;
}

// Returns a pointer into `fields`, good as long as the vector is left unchanged; of two fields
// with the same id the first one wins.
const UXInputField* Find(const std::vector<UXInputField>& fields, std::u16string_view id) {
  for (const UXInputField& field : fields)
    if (field.id == id) return &field;
  return nullptr;
}

std::u16string TextOf(const std::vector<UXInputField>& fields, std::u16string_view id) {
  const UXInputField* field = Find(fields, id);
  return field ? field->value : std::u16string();
}

bool CheckOf(const std::vector<UXInputField>& fields, std::u16string_view id) {
  const UXInputField* field = Find(fields, id);
  return field && field->checked;
}

// Shows the dialog with the pane's theme; the fields after OK, or nothing.
std::optional<std::vector<UXInputField>> RunDialog(wxWindow* parent, std::u16string title,
                                                   std::vector<UXInputField> fields, ::ui::ThemeIndex theme,
                                                   const ::ui::ThemePalette& palette) {
  ::ui::CUniversalUXInputDlg dialog(std::move(title), std::move(fields), parent);
  dialog.theme = theme;
  dialog.palette = palette;
  // An empty std::function tests as false, so without an installed runner the dialog runs modally.
  const int answer = Runner() ? Runner()(dialog) : dialog.DoModal();
  if (answer != wxID_OK) return std::nullopt;
  // Copied out, since the dialog ends with this function.
  return dialog.fields;
}

}  // namespace

std::vector<UXInputField> MakeFindFields(const BlockFindState& state) {
  return {Field(::ui::kFieldText, u"find", u"Find what", state.findText),
          Field(::ui::kFieldCheckbox, u"match_case", u"Match Case", {}, state.matchCase)};
}

std::vector<UXInputField> MakeReplaceFields(const BlockFindState& state) {
  // The scope starts at the entire document each time; unlike the other answers it is not kept in
  // the state.
  UXInputField scope = Field(::ui::kFieldDropDown, u"scope", u"Scope", std::u16string(kScopeEntireDocument));
  scope.options = {std::u16string(kScopeEntireDocument), std::u16string(kScopeSelectedBlock)};
  return {Field(::ui::kFieldText, u"find", u"Find what", state.findText),
          Field(::ui::kFieldText, u"replace", u"Replace with", state.replaceText),
          Field(::ui::kFieldCheckbox, u"match_case", u"Match Case", {}, state.matchCase),
          Field(::ui::kFieldCheckbox, u"whole_word", u"Whole Word", {}, state.wholeWord), std::move(scope)};
}

void ReadFindFields(const std::vector<UXInputField>& fields, BlockFindState& state) {
  AcceptFindDialog(state, TextOf(fields, u"find"), CheckOf(fields, u"match_case"));
}

// Stores the texts and checks in the state and hands the scope back, for the caller to pass on to
// ReplaceInScope.
std::u16string ReadReplaceFields(const std::vector<UXInputField>& fields, BlockFindState& state) {
  AcceptReplaceDialog(state, TextOf(fields, u"find"), TextOf(fields, u"replace"), CheckOf(fields, u"match_case"),
                      CheckOf(fields, u"whole_word"));
  return TextOf(fields, u"scope");
}

FindDialogRunner SetFindDialogRunner(FindDialogRunner runner) {
  // Moving out leaves the static function in an unspecified state, so the assignment after it is
  // needed even when `runner` is empty.
  FindDialogRunner previous = std::move(Runner());
  Runner() = std::move(runner);
  return previous;
}

bool ShowFindInBlocksDialog(wxWindow* parent, ::ui::ThemeIndex theme, const ::ui::ThemePalette& palette,
                            BlockFindState& state) {
  const auto fields = RunDialog(parent, u"Find in Blocks", MakeFindFields(state), theme, palette);
  if (!fields) return false;
  ReadFindFields(*fields, state);
  // Tested in the state rather than in the field, so AcceptFindDialog decides what is left of the
  // typed text.
  if (state.findText.empty()) return false;
  state.ResetLastMatch();
  return true;
}

bool ShowReplaceInBlocksDialog(wxWindow* parent, ::ui::ThemeIndex theme, const ::ui::ThemePalette& palette,
                               BlockFindState& state, CBrindlecastDoc& document) {
  const auto fields = RunDialog(parent, u"Replace in Blocks", MakeReplaceFields(state), theme, palette);
  if (!fields) return false;
  const std::u16string scope = ReadReplaceFields(*fields, state);
  if (state.findText.empty()) return false;
  // Dropped before the text changes, since a remembered match would refer to the old text.
  state.ResetLastMatch();
  // ReplaceInScope works out the block id and the message; the lambda is its way to the document.
  // `blocksChanged` is a reference, so the document's count travels back through it.
  const ReplaceOutcome outcome =
      ReplaceInScope(state, scope, document.book.selectedBlockId,
                     [&](std::u16string_view find, std::u16string_view replacement, bool matchCase, bool wholeWord,
                         uint32_t blockId, uint32_t& blocksChanged) {
                       return document.ReplaceInBook(find, replacement, matchCase, wholeWord, blockId, blocksChanged);
                     });
  platform::ui::MessageBoxRequest request;
  request.text = outcome.message;
  request.icon = platform::ui::MessageIcon::kInformation;
  platform::ui::ShowMessageBox(parent, request);
  // The message also appears when nothing was replaced; the return value tells the two cases
  // apart.
  return outcome.replaced > 0;
}

}  // namespace blockview::ui
