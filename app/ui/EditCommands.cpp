// The Edit commands: Undo and Redo, the clipboard between the block view
// and the writing pane, Select All, Find, Find Next and Replace, and the
// white-space switch of the editors.
#include <wx/stc/stc.h>

#include "app/ui/CommandIds.h"
#include "app/ui/CommandSupport.h"
#include "app/ui/SystemBlockClipboard.h"
#include "assistant/ui/RightPane.h"
#include "language/ui/ThesaurusPane.h"
#include "llm/ui/PromptFlowEditorPane.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/WxText.h"
#include "script/ui/ScriptRunnerPane.h"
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

bool EditorHasSelection(const wxStyledTextCtrl* editor) {
  return editor && editor->GetSelectionStart() != editor->GetSelectionEnd();
}

void Undo(CMainFrame& frame) {
  if (wxStyledTextCtrl* editor = FocusedEditor(frame); editor && editor->CanUndo()) {
    editor->Undo();
    return;
  }
  CommitTyping(frame);
  frame.Doc().Undo();
}

void Redo(CMainFrame& frame) {
  if (wxStyledTextCtrl* editor = FocusedEditor(frame); editor && editor->CanRedo()) {
    editor->Redo();
    return;
  }
  CommitTyping(frame);
  frame.Doc().Redo();
}

void CopyOrCut(CMainFrame& frame, bool cut) {
  if (FocusInBlockView(frame)) {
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
  if (wxStyledTextCtrl* editor = FocusedEditor(frame); EditorHasSelection(editor)) {
    if (cut) {
      editor->Cut();
    } else {
      editor->Copy();
    }
  }
}

// The selected block when it is a picture block still without a picture.
const BookBlock* EmptyPictureBlock(CMainFrame& frame) {
  const BookBlock* block = SelectedBlock(frame);
  return block && block->IsPicture() && block->picture.pictureId == 0 ? block : nullptr;
}

// A picture on the clipboard fills an empty picture block, as PNG.
bool PastePictureIntoBlock(CMainFrame& frame) {
  const BookBlock* block = EmptyPictureBlock(frame);
  if (!block) return false;
  const std::optional<platform::RasterImage> picture = platform::ui::GetClipboardPicture();
  if (!picture) return false;
  platform::EncodeResult png = platform::EncodePng(*picture);
  if (!png.ok()) return false;
  CommitTyping(frame);
  return frame.Doc().SetBlockPicture(block->id, std::move(png.bytes), picture->width, picture->height);
}

void Paste(CMainFrame& frame) {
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
  if (wxStyledTextCtrl* editor = FocusedEditor(frame); editor && editor->CanPaste()) {
    if (editor == frame.View()->RightPane()->Prose()->editor) {
      frame.View()->RightPane()->PasteIntoProse();
    } else if (language::ui::CThesaurusPane* thesaurus = frame.View()->ThesaurusPane();
               thesaurus && editor == thesaurus->Editor()->editor) {
      thesaurus->PasteIntoEditor();
    } else {
      editor->Paste();
    }
  }
}

// Find and Find Next hand the match on to the editing pane when it shows
// the matched block's text: the find text is looked up there and selected.
void FollowMatchIntoEditor(CMainFrame& frame) {
  blockview::ui::CBlockPane* pane = Pane(frame);
  assistant::ui::CRightPane* writer = frame.View()->RightPane();
  const blockview::BlockFindState& find = pane->FindState();
  const uint32_t block = find.lastMatchBlockId;
  if (block == 0 || find.lastMatchPos < 0 || find.lastMatchLength == 0) return;
  if (block != frame.Doc().book.selectedBlockId || writer->CurrentBlockId() != block) return;
  const BookBlock* found = frame.Doc().book.FindBlock(block);
  if (!found || found->liveIndex != found->editIndex) return;
  wxStyledTextCtrl* editor = writer->Prose()->editor;
  if (editor->GetLength() == 0) return;
  const int at = editor->FindText(0, editor->GetLength(), platform::ui::ToWx(find.findText),
                                  find.matchCase ? wxSTC_FIND_MATCHCASE : 0);
  if (at < 0) return;
  editor->SetSelection(at, at + static_cast<int>(platform::ui::ToWx(find.findText).utf8_str().length()));
  editor->EnsureCaretVisible();
  editor->SetFocus();
}

}  // namespace

void AddEditCommands(CommandTable& table) {
  table.Add({kCmdEditUndo, u"&Undo\tCtrl+Z", ItemKind::kNormal, Undo, [](CMainFrame& f) {
               if (wxStyledTextCtrl* editor = FocusedEditor(f); editor && editor->CanUndo()) return EnabledIf(true);
               return EnabledIf(f.Doc().PendingEditChanged() || !f.Doc().UndoSteps().empty());
             },
             u"Alt+Backspace"});
  table.Add({kCmdEditRedo, u"&Redo\tCtrl+Y", ItemKind::kNormal, Redo, [](CMainFrame& f) {
               if (wxStyledTextCtrl* editor = FocusedEditor(f); editor && editor->CanRedo()) return EnabledIf(true);
               // Typing not yet recorded ends the redo history.
               return EnabledIf(!f.Doc().PendingEditChanged() && !f.Doc().RedoSteps().empty());
             }});
  table.Add({kCmdEditCut, u"Cu&t\tCtrl+X", ItemKind::kNormal, [](CMainFrame& f) { CopyOrCut(f, true); },
             [](CMainFrame& f) {
               return EnabledIf((FocusInBlockView(f) && !SelectedBlockIds(f).empty()) ||
                                EditorHasSelection(FocusedEditor(f)));
             },
             u"Shift+Delete"});
  table.Add({kCmdEditCopy, u"&Copy\tCtrl+C", ItemKind::kNormal, [](CMainFrame& f) { CopyOrCut(f, false); },
             [](CMainFrame& f) {
               return EnabledIf((FocusInBlockView(f) && !SelectedBlockIds(f).empty()) ||
                                EditorHasSelection(FocusedEditor(f)));
             },
             u"Ctrl+Insert"});
  table.Add({kCmdEditPaste, u"&Paste\tCtrl+V", ItemKind::kNormal, Paste, [](CMainFrame& f) {
               const wxStyledTextCtrl* editor = FocusedEditor(f);
               return EnabledIf(
                   (EmptyPictureBlock(f) && platform::ui::ClipboardHasPicture()) ||
                   (FocusInBlockView(f) && platform::ui::ClipboardHasFormat(document::kBlockClipboardFormatName)) ||
                   (editor && editor->CanPaste()) ||
                   (f.View()->ShownPictureEditor() && f.View()->ShownPictureEditor()->CanPasteCommand()));
             },
             u"Shift+Insert"});
  table.Add({kCmdEditSelectAll, u"Select &All\tCtrl+A", ItemKind::kNormal,
             [](CMainFrame& f) {
               if (wxStyledTextCtrl* editor = FocusedEditor(f)) editor->SelectAll();
             },
             [](CMainFrame& f) { return EnabledIf(FocusedEditor(f) != nullptr); }});
  table.Add({kCmdEditFind, u"Find\tCtrl+F", ItemKind::kNormal, [](CMainFrame& f) {
               Pane(f)->SetFocus();
               if (Pane(f)->ShowFindDialog()) FollowMatchIntoEditor(f);
               Pane(f)->SetFocus();
             }});
  table.Add({kCmdFindNext, u"Find Next\tF3", ItemKind::kNormal, [](CMainFrame& f) {
               blockview::ui::CBlockPane* pane = Pane(f);
               const bool found = pane->FindState().findText.empty() ? pane->ShowFindDialog() : pane->FindNext(false);
               if (found) FollowMatchIntoEditor(f);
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
