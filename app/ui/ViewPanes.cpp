// The block pane's slot and the write pane of the main view.
#include "app/ui/ViewPanes.h"

#include "document/BrindlecastDoc.h"
#include "platform/ui/WxText.h"
#include "ui/WxBridge.h"

namespace appui {
namespace {

// Keys that move the caret, select or copy: they change nothing.
bool IsReadingKey(const wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_LEFT: case WXK_RIGHT: case WXK_UP: case WXK_DOWN: case WXK_HOME: case WXK_END:
    case WXK_PAGEUP: case WXK_PAGEDOWN: case WXK_SHIFT: case WXK_CONTROL: case WXK_ALT: case WXK_ESCAPE:
      return true;
    case 'A': case 'C': return event.ControlDown();
    default: return false;
  }
}

}  // namespace

bool BlockPaneSlot::HasWindow() const { return pane_.GetHandle() != nullptr; }

void BlockPaneSlot::OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t blockId,
                                     const BlockStructureUpdateHint* structure) {
  pane_.RouteViewUpdate(hint, blockId, structure);
}

WritePane::WritePane(wxWindow* parent, wxWindowID id, CBrindlecastDoc& doc)
    : CThemedScintillaCtrl(parent, id), doc_(doc), syncTimer_(this) {
  SetName("BrindlecastRightPane");
  ConfigureForProse(11);
  editor->Bind(wxEVT_STC_CHANGE, &WritePane::OnChange, this);
  editor->Bind(wxEVT_KEY_DOWN, &WritePane::OnKeyDown, this);
  Bind(wxEVT_TIMER, &WritePane::OnSyncTimer, this);
}

void WritePane::ApplyTheme(const ::ui::ThemePalette& palette) {
  editor->StyleSetBackground(wxSTC_STYLE_DEFAULT, ::ui::ToWxColour(palette.InputBack));
  editor->StyleSetForeground(wxSTC_STYLE_DEFAULT, ::ui::ToWxColour(palette.EditorText));
  for (int style = 0; style < 40; ++style) {
    editor->StyleSetBackground(style, ::ui::ToWxColour(palette.InputBack));
    editor->StyleSetForeground(style, ::ui::ToWxColour(palette.EditorText));
  }
  editor->SetCaretForeground(::ui::ToWxColour(palette.Caret));
  editor->SetSelBackground(true, ::ui::ToWxColour(palette.SelectionBack));
  SetScrollColors(palette.ScrollTrack, palette.ScrollThumb, palette.SecondaryText, palette.ScrollBorder,
                  palette.ScrollThumbPressed);
  Refresh();
}

void WritePane::Reload() {
  syncTimer_.Stop();
  pending_ = false;
  const BookBlock* block = doc_.book.FindBlock(doc_.book.selectedBlockId);
  const BlockVersion* live = block && !block->IsPicture() ? block->LiveVersion() : nullptr;
  blockId_ = live ? block->id : 0;
  versionId_ = live ? live->id : 0;
  loading_ = true;
  editor->SetReadOnly(false);
  editor->SetText(platform::ui::ToWx(live ? live->text : std::u16string()));
  editor->EmptyUndoBuffer();
  editor->SetReadOnly(live == nullptr || doc_.UserEditsPaused());
  loading_ = false;
  if (live) doc_.LoadPendingTextEdit(block->id, block->liveIndex);
}

void WritePane::OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t blockId, const BlockStructureUpdateHint*) {
  if (writing_ || hint == HintVersionMarksChanged) return;
  if (hint == HintBlockChanged && blockId != blockId_) return;
  if (hint == HintBlockChanged) {
    const BookBlock* block = doc_.book.FindBlock(blockId_);
    const BlockVersion* live = block ? block->LiveVersion() : nullptr;
    if (live && live->id == versionId_ && platform::ui::FromWx(editor->GetText()) == live->text) return;
  }
  Reload();
}

void WritePane::OnChange(wxStyledTextEvent& event) {
  event.Skip();
  if (loading_ || blockId_ == 0) return;
  pending_ = true;
  syncTimer_.StartOnce(150);
}

void WritePane::OnKeyDown(wxKeyEvent& event) {
  event.Skip();
  if (blockId_ == 0 || !doc_.UserEditsPaused() || IsReadingKey(event)) return;
  // The run began after the text was loaded: the key reaches a read-only
  // editor, and the status says why.
  editor->SetReadOnly(true);
  doc_.AllowUserEdit();
}

void WritePane::OnSyncTimer(wxTimerEvent&) { FlushPendingEditorSync(); }

void WritePane::FlushPendingEditorSync() {
  syncTimer_.Stop();
  if (!pending_) return;
  pending_ = false;
  writing_ = true;
  const bool written = doc_.SetVersionTextById(blockId_, versionId_, platform::ui::FromWx(editor->GetText()));
  writing_ = false;
  // Refused while a run holds the book: the editor shows the book again.
  if (!written && doc_.UserEditsPaused()) Reload();
}

}  // namespace appui
