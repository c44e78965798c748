// The Edit commands: Undo and Redo, the clipboard among the block view, the
// picture editor and the window's editors, Select All, Find, Find Next and
// Replace, and the white-space switch of the editors.
#include <wx/stc/stc.h>
#include <wx/textentry.h>

#include "app/ui/CommandIds.h"
#include "app/ui/CommandSupport.h"
#include "app/ui/SystemBlockClipboard.h"
#include "assistant/ui/RightPane.h"
#include "formats/TextFileDecoding.h"
#include "language/ui/ThesaurusPane.h"
#include "llm/ui/PromptFlowEditorPane.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WxText.h"
#include "script/ui/ScriptRunnerPane.h"
#include "ui/ProseEditor.h"
#include "ui/ThemedScintillaCtrl.h"

namespace appui {
namespace {

bool FocusIsIn(const wxWindow* window) {
  for (const wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent()) {
    if (focus == window) return true;
  }
  return false;
}

bool FocusInBlockView(CMainFrame& frame) { return Pane(frame) && FocusIsIn(Pane(frame)); }

// The editing pane's editor that has the keyboard focus.
wxStyledTextCtrl* FocusedEditor(CMainFrame& frame) {
  if (wxStyledTextCtrl* editor = frame.View()->RightPane()->GetFocusedEditor()) return editor;
  language::ui::CThesaurusPane* thesaurus = frame.View()->ThesaurusPane();
  return thesaurus && thesaurus->HasEditorFocus() ? thesaurus->Editor()->editor : nullptr;
}

// An editor the Edit commands act on: an editing component or a text
// field. Either member is set, or neither.
struct EditTarget {
  wxStyledTextCtrl* styled = nullptr;
  wxTextEntry* entry = nullptr;
  explicit operator bool() const { return styled || entry; }
};

// Any other editor with the keyboard focus (the script editor, the chat
// input, the prompt editor, a find field, a note being edited): the Edit
// commands act on it as its own keys do.
EditTarget FocusedOtherEditor(CMainFrame& frame) {
  wxWindow* focus = wxWindow::FindFocus();
  if (!focus || wxGetTopLevelParent(focus) != &frame) return {};
  // The writing pane's version editor and the thesaurus editor fall back to
  // the book's Undo and Redo.
  language::ui::CThesaurusPane* thesaurus = frame.View()->ThesaurusPane();
  if (focus == frame.View()->RightPane()->Prose()->editor || (thesaurus && focus == thesaurus->Editor()->editor)) {
    return {};
  }
  if (auto* styled = dynamic_cast<wxStyledTextCtrl*>(focus)) return {styled, nullptr};
  if (auto* entry = dynamic_cast<wxTextEntry*>(focus)) return {nullptr, entry};
  return {};
}

bool EditorHasSelection(const wxStyledTextCtrl* editor) {
  return editor && editor->GetSelectionStart() != editor->GetSelectionEnd();
}

// The prompt editor while one of the prompt modes shows it.
wxStyledTextCtrl* ShownPromptEditor(CMainFrame& frame) {
  const int mode = frame.View()->RightMode();
  if (mode < assistant::kModePromptScript || mode > assistant::kModeStepText) return nullptr;
  return frame.View()->PromptEditor()->Editor()->editor;
}

bool CanUndo(CMainFrame& frame) {
  if (const EditTarget other = FocusedOtherEditor(frame)) {
    return other.styled ? other.styled->CanUndo() : other.entry->CanUndo();
  }
  if (wxStyledTextCtrl* editor = FocusedEditor(frame); editor && editor->CanUndo()) return true;
  return frame.Doc().PendingEditChanged() || !frame.Doc().UndoSteps().empty();
}

void Undo(CMainFrame& frame) {
  if (const EditTarget other = FocusedOtherEditor(frame)) {
    if (other.styled && other.styled->CanUndo()) other.styled->Undo();
    if (other.entry && other.entry->CanUndo()) other.entry->Undo();
    return;
  }
  if (wxStyledTextCtrl* editor = FocusedEditor(frame); editor && editor->CanUndo()) {
    editor->Undo();
    return;
  }
  CommitTyping(frame);
  frame.Doc().Undo();
}

bool CanRedo(CMainFrame& frame) {
  // A text field has no redo of its own.
  if (const EditTarget other = FocusedOtherEditor(frame)) return other.styled && other.styled->CanRedo();
  if (wxStyledTextCtrl* editor = FocusedEditor(frame); editor && editor->CanRedo()) return true;
  // Typing not yet recorded ends the redo history.
  return !frame.Doc().PendingEditChanged() && !frame.Doc().RedoSteps().empty();
}

void Redo(CMainFrame& frame) {
  if (const EditTarget other = FocusedOtherEditor(frame)) {
    if (other.styled && other.styled->CanRedo()) other.styled->Redo();
    return;
  }
  if (wxStyledTextCtrl* editor = FocusedEditor(frame); editor && editor->CanRedo()) {
    editor->Redo();
    return;
  }
  CommitTyping(frame);
  frame.Doc().Redo();
}

// The editor Cut, Copy and Select All act on, in this order: the prompt
// editor of the prompt modes, the writing or thesaurus pane's focused
// editor, any other focused editor.
EditTarget TextCommandTarget(CMainFrame& frame) {
  if (wxStyledTextCtrl* prompt = ShownPromptEditor(frame)) return {prompt, nullptr};
  if (wxStyledTextCtrl* editor = FocusedEditor(frame)) return {editor, nullptr};
  return FocusedOtherEditor(frame);
}

bool TargetHasSelection(const EditTarget& target) {
  if (target.styled) return EditorHasSelection(target.styled);
  return target.entry && target.entry->CanCopy();
}

// The block view takes Cut, Copy and Paste while it, and no editor inside
// it, has the focus.
bool BlockViewTakesClipboard(CMainFrame& frame) { return FocusInBlockView(frame) && !FocusedOtherEditor(frame); }

void CopyOrCut(CMainFrame& frame, bool cut) {
  if (BlockViewTakesClipboard(frame)) {
    blockview::ui::CBlockPane& pane = *Pane(frame);
    if (!cut && pane.TextSelectMode()) {
      const std::u16string text = pane.renderer.GetSelectedText();
      if (!text.empty() && platform::ui::PutClipboardText(text)) return;
    }
    const std::vector<uint32_t> ids = SelectedBlockIds(frame);
    if (ids.empty()) return;
    CommitTyping(frame);
    SystemBlockClipboard clipboard;
    if (cut) {
      frame.Doc().CutBlocks(ids, clipboard);
    } else {
      frame.Doc().CopyBlocks(ids, clipboard);
    }
    return;
  }
  const EditTarget target = TextCommandTarget(frame);
  if (!TargetHasSelection(target)) return;
  if (target.styled) {
    cut ? target.styled->Cut() : target.styled->Copy();
  } else {
    cut ? target.entry->Cut() : target.entry->Copy();
  }
}

bool CanCopyOrCut(CMainFrame& frame, bool cut) {
  if (BlockViewTakesClipboard(frame)) {
    return !SelectedBlockIds(frame).empty();
  }
  const EditTarget target = TextCommandTarget(frame);
  if (target.entry) return cut ? target.entry->CanCut() : target.entry->CanCopy();
  return TargetHasSelection(target);
}

// The selected block when it is a picture block still without a picture.
const BookBlock* EmptyPictureBlock(CMainFrame& frame) {
  const BookBlock* block = SelectedBlock(frame);
  return block && block->IsPicture() && block->picture.pictureId == 0 ? block : nullptr;
}

// A picture on the clipboard fills an empty picture block, as PNG, once it
// has come through the picture gate.
bool PastePictureIntoBlock(CMainFrame& frame) {
  const BookBlock* block = EmptyPictureBlock(frame);
  if (!block) return false;
  std::optional<std::vector<uint8_t>> file = platform::ui::GetClipboardData(platform::ui::kClipboardPictureFormat);
  std::vector<uint8_t> png;
  int32_t width = 0, height = 0;
  if (!file || !formats::NormalizePictureBytes(*file, false, png, width, height)) return false;
  CommitTyping(frame);
  return frame.Doc().SetBlockPicture(block->id, std::move(png), width, height);
}

// Pastes into the writing or thesaurus pane's focused editor, or the prompt
// editor, after the space clean-up; false when nothing was pasted.
bool PasteIntoPaneEditor(CMainFrame& frame) {
  if (wxStyledTextCtrl* prompt = ShownPromptEditor(frame); prompt && prompt->CanPaste()) {
    if (::ui::PasteClipboardText(prompt)) return true;
  }
  wxStyledTextCtrl* editor = FocusedEditor(frame);
  if (!editor || !editor->CanPaste()) return false;
  if (editor == frame.View()->RightPane()->Prose()->editor) return frame.View()->RightPane()->PasteIntoProse();
  if (language::ui::CThesaurusPane* thesaurus = frame.View()->ThesaurusPane();
      thesaurus && editor == thesaurus->Editor()->editor) {
    return thesaurus->PasteIntoEditor();
  }
  return ::ui::PasteClipboardText(editor);
}

// The focused editor that pastes as plain text: any other editor but the
// editing panes' and the prompt editor, which paste after the space clean-up.
EditTarget PlainPasteEditor(CMainFrame& frame) {
  const EditTarget other = FocusedOtherEditor(frame);
  if (!other || FocusedEditor(frame) || (other.styled && other.styled == ShownPromptEditor(frame))) return {};
  return other;
}

void Paste(CMainFrame& frame) {
  if (const EditTarget other = PlainPasteEditor(frame)) {
    if (other.styled && other.styled->CanPaste()) other.styled->Paste();
    if (other.entry && other.entry->CanPaste()) other.entry->Paste();
    return;
  }
  if (PastePictureIntoBlock(frame)) return;
  if (FocusInBlockView(frame) && platform::ui::ClipboardHasFormat(document::kBlockClipboardFormatName)) {
    CommitTyping(frame);
    SystemBlockClipboard clipboard;
    frame.Doc().PasteBlocks(clipboard);
    return;
  }
  // The picture editor on show: its canvas's paste, or a picture from the
  // clipboard added to the picture it shows.
  if (auto* pictures = frame.View()->ShownPictureEditor(); pictures && pictures->PasteCommand(false)) return;
  PasteIntoPaneEditor(frame);
}

bool CanPaste(CMainFrame& frame) {
  if (const EditTarget other = PlainPasteEditor(frame)) {
    return other.styled ? other.styled->CanPaste() : other.entry->CanPaste();
  }
  const wxStyledTextCtrl* editor = FocusedEditor(frame);
  const wxStyledTextCtrl* prompt = ShownPromptEditor(frame);
  auto* pictures = frame.View()->ShownPictureEditor();
  return (EmptyPictureBlock(frame) && platform::ui::ClipboardHasPicture()) ||
         (FocusInBlockView(frame) && platform::ui::ClipboardHasFormat(document::kBlockClipboardFormatName)) ||
         (prompt && prompt->CanPaste()) || (editor && editor->CanPaste()) || (pictures && pictures->CanPasteCommand());
}

void SelectAll(CMainFrame& frame) {
  const EditTarget target = TextCommandTarget(frame);
  if (target.styled) target.styled->SelectAll();
  if (target.entry) target.entry->SelectAll();
}

// Ctrl+Shift+V in the picture editor: the clipboard's picture replaces the
// block's picture.
bool CanPasteReplacingPicture(CMainFrame& frame) {
  const BookBlock* block = SelectedBlock(frame);
  const auto* pictures = frame.View()->ShownPictureEditor();
  return pictures && block && block->IsPicture() && block->picture.pictureId != 0 && pictures->BlockId() == block->id &&
         platform::ui::ClipboardHasPicture();
}

}  // namespace

void AddEditCommands(CommandTable& table) {
  table.Add({kCmdEditUndo, u"&Undo\tCtrl+Z", ItemKind::kNormal, Undo, [](CMainFrame& f) { return EnabledIf(CanUndo(f)); },
             u"Alt+Backspace"});
  table.Add({kCmdEditRedo, u"&Redo\tCtrl+Y", ItemKind::kNormal, Redo, [](CMainFrame& f) { return EnabledIf(CanRedo(f)); }});
  table.Add({kCmdEditCut, u"Cu&t\tCtrl+X", ItemKind::kNormal, [](CMainFrame& f) { CopyOrCut(f, true); },
             [](CMainFrame& f) { return EnabledIf(CanCopyOrCut(f, true)); }, u"Shift+Delete"});
  table.Add({kCmdEditCopy, u"&Copy\tCtrl+C", ItemKind::kNormal, [](CMainFrame& f) { CopyOrCut(f, false); },
             [](CMainFrame& f) { return EnabledIf(CanCopyOrCut(f, false)); }, u"Ctrl+Insert"});
  table.Add({kCmdEditPaste, u"&Paste\tCtrl+V", ItemKind::kNormal, Paste, [](CMainFrame& f) { return EnabledIf(CanPaste(f)); },
             u"Shift+Insert"});
  table.Add({kCmdPasteReplacingPicture, u"", ItemKind::kNormal,
             [](CMainFrame& f) {
               if (CanPasteReplacingPicture(f)) f.View()->ShownPictureEditor()->PasteFromClipboard(true);
             },
             [](CMainFrame& f) { return EnabledIf(CanPasteReplacingPicture(f)); }, u"Ctrl+Shift+V"});
  table.Add({kCmdEditSelectAll, u"Select &All\tCtrl+A", ItemKind::kNormal, SelectAll,
             [](CMainFrame& f) { return EnabledIf(static_cast<bool>(TextCommandTarget(f))); }});
  // Find searches the document, so typing not yet written back is written
  // first: the match it selects in the editor is then the one it found.
  table.Add({kCmdEditFind, u"Find\tCtrl+F", ItemKind::kNormal, [](CMainFrame& f) {
               f.View()->FlushPendingTyping();
               Pane(f)->SetFocus();
               if (Pane(f)->ShowFindDialog()) f.View()->FindNextInProseEditor();
               Pane(f)->SetFocus();
             }});
  table.Add({kCmdFindNext, u"Find Next\tF3", ItemKind::kNormal, [](CMainFrame& f) {
               f.View()->FlushPendingTyping();
               blockview::ui::CBlockPane* pane = Pane(f);
               if (pane->FindState().findText.empty()) {
                 // The dialog sounds its own alert when its search finds nothing.
                 if (pane->ShowFindDialog()) f.View()->FindNextInProseEditor();
               } else if (pane->FindNext(false)) {
                 f.View()->FindNextInProseEditor();
               } else {
                 platform::ui::MessageBeep(platform::ui::MessageIcon::kInformation);
               }
               pane->SetFocus();
             }});
  table.Add({kCmdEditReplace, u"Replace...\tCtrl+H", ItemKind::kNormal, [](CMainFrame& f) {
               Pane(f)->SetFocus();
               Pane(f)->ShowReplaceDialog();
             }});
  table.Add({kCmdShowWhitespace, u"Show White Spaces", ItemKind::kCheck,
             [](CMainFrame& f) {
               const bool on = f.Settings().GetInt(u"View", u"ShowWhitespace", 0) == 0;
               f.Settings().WriteInt(u"View", u"ShowWhitespace", on ? 1 : 0);
               f.View()->RightPane()->ApplyWhitespaceView(on);
               ::ui::SetShowWhitespaceSetting(on);
               f.View()->PromptEditor()->SetShowWhitespace(on);
               f.View()->ScriptPane()->SetShowInvisibles(on);
             },
             [](CMainFrame& f) { return CheckedIf(f.Settings().GetInt(u"View", u"ShowWhitespace", 0) != 0); }});
}

}  // namespace appui
