// The block list and the write pane of the main view.
#include "app/ui/ViewPanes.h"

#include "document/BrindlecastDoc.h"
#include "platform/ui/WxText.h"
#include "ui/WxBridge.h"

namespace appui {
namespace {

constexpr size_t kRowTextLength = 90;

std::u16string RowText(const BookBlock& block) {
  if (block.IsPicture()) return u"[picture]";
  const BlockVersion* live = block.LiveVersion();
  std::u16string text = live ? live->text : std::u16string();
  const size_t end = text.find_first_of(u"\r\n");
  if (end != std::u16string::npos) text.resize(end);
  if (text.size() > kRowTextLength) {
    text.resize(kRowTextLength);
    text.push_back(u'\u2026');
  }
  if (text.empty()) text.push_back(u'\u00B6');
  if (block.structure == kStructureChapter) text.insert(0, u"\u00A7 ");
  if (block.structure == kStructureSceneBreak) text = u"* * *";
  return text;
}

}  // namespace

BlockListPane::BlockListPane(wxWindow* parent, wxWindowID id, CBrindlecastDoc& doc)
    : wxListBox(parent, id, wxDefaultPosition, wxSize(0, 0), 0, nullptr, wxLB_SINGLE | wxBORDER_NONE), doc_(doc) {
  SetName("BrindlecastBlockPane");
  Bind(wxEVT_LISTBOX, &BlockListPane::OnSelect, this);
}

void BlockListPane::ApplyTheme(const ::ui::ThemePalette& palette) {
  SetBackgroundColour(::ui::ToWxColour(palette.PanelBack));
  SetForegroundColour(::ui::ToWxColour(palette.Text));
  Refresh();
}

void BlockListPane::Rebuild() {
  wxArrayString rows;
  rowBlocks_.clear();
  for (const BookBlock& block : doc_.book.blocks) {
    rows.Add(platform::ui::ToWx(RowText(block)));
    rowBlocks_.push_back(block.id);
  }
  syncing_ = true;
  Set(rows);
  syncing_ = false;
  SyncSelection();
}

void BlockListPane::SyncSelection() {
  syncing_ = true;
  for (size_t i = 0; i < rowBlocks_.size(); ++i) {
    if (rowBlocks_[i] == doc_.book.selectedBlockId) {
      SetSelection(static_cast<int>(i));
      break;
    }
  }
  syncing_ = false;
}

void BlockListPane::OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t blockId, const BlockStructureUpdateHint*) {
  if (hint == HintVersionMarksChanged) return;
  if (hint == HintCurrentBlockChanged) {
    SyncSelection();
    return;
  }
  if (hint == HintBlockChanged) {
    for (size_t i = 0; i < rowBlocks_.size(); ++i) {
      const BookBlock* block = doc_.book.FindBlock(blockId);
      if (rowBlocks_[i] == blockId && block) {
        const wxString text = platform::ui::ToWx(RowText(*block));
        if (GetString(static_cast<unsigned>(i)) != text) SetString(static_cast<unsigned>(i), text);
        return;
      }
    }
  }
  Rebuild();
}

void BlockListPane::OnSelect(wxCommandEvent& event) {
  if (syncing_) return;
  const int row = event.GetSelection();
  if (row >= 0 && static_cast<size_t>(row) < rowBlocks_.size()) doc_.SelectBlock(rowBlocks_[static_cast<size_t>(row)]);
}

WritePane::WritePane(wxWindow* parent, wxWindowID id, CBrindlecastDoc& doc)
    : CThemedScintillaCtrl(parent, id), doc_(doc), syncTimer_(this) {
  SetName("BrindlecastRightPane");
  ConfigureForProse(11);
  editor->Bind(wxEVT_STC_CHANGE, &WritePane::OnChange, this);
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
  editor->SetReadOnly(live == nullptr);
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

void WritePane::OnSyncTimer(wxTimerEvent&) { FlushPendingEditorSync(); }

void WritePane::FlushPendingEditorSync() {
  syncTimer_.Stop();
  if (!pending_) return;
  pending_ = false;
  writing_ = true;
  doc_.SetVersionTextById(blockId_, versionId_, platform::ui::FromWx(editor->GetText()));
  writing_ = false;
}

}  // namespace appui
