// Creation, layout, theme and update fan-out of the main view.
#include "app/ui/MainView.h"

#include <wx/dcclient.h>

#include "app/ui/ChapterOutlinePanel.h"
#include "app/ui/CommandIds.h"
#include "app/ui/CommandTable.h"
#include "app/ui/EditorsCopyPrinting.h"
#include "app/ui/ViewPanes.h"
#include "blockview/MergePaneLayout.h"
#include "blockview/ui/MergePane.h"
#include "document/BrindlecastDoc.h"
#include "language/QuoteMarks.h"
#include "llm/ui/PromptFlowEditorPane.h"
#include "platform/Dpi.h"
#include "ui/DpiScale.h"
#include "ui/SplitterControl.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/WxBridge.h"

namespace appui {
namespace {

constexpr std::u16string_view kView = u"View";
// The right-pane mode that shows the merge pane.
constexpr int kMergeMode = 11;
// The right-pane modes that show the prompt editor pane.
constexpr int kFirstPromptMode = 1;
constexpr int kLastPromptMode = 6;

bool IsPromptMode(int mode) { return mode >= kFirstPromptMode && mode <= kLastPromptMode; }

}  // namespace

int TabCommand(int tab) {
  switch (tab) {
    case 0: return kCmdTabImage;
    case 1: return kCmdTabWrite;
    case 2: return kCmdTabRewrite;
    case 3: return kCmdTabAgent;
    case 4: return kCmdTabScript;
    case 5: return kCmdTabChat;
    case 6: return kCmdTabThesaurus;
    default: return 0;
  }
}

CBrindlecastView::CBrindlecastView(wxWindow* parent, CBrindlecastDoc& doc, platform::ISettingsStore& settings)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxBORDER_NONE),
      doc_(doc),
      settings_(settings),
      printing_(std::make_unique<EditorsCopyPrinting>(doc, settings)) {
  SetName("BrindlecastView");
  blockPane_ = new blockview::ui::CBlockPane(settings_);
  blockPane_->Create(this);
  blockPane_->commandItemKind = [](int command) { return MenuItemKind(command); };
  blockPane_->outlineButtonHandler = [this] {
    if (!outline_->IsExpanded()) outline_->SetExpanded(true);
  };
  blockSlot_ = std::make_unique<BlockPaneSlot>(*blockPane_);
  writePane_ = new WritePane(this, 1002, doc_);
  layoutState_.splitterWidth = ::ui::ScaleForDpi(6);
  splitter_ = new ::ui::CSplitterControl(this, 1003);
  splitter_->thickness = std::max(2, layoutState_.splitterWidth);
  splitter_->SetDragHandler([this](int position) { OnSplitterDrag(position); });
  outline_ = new CChapterOutlinePanel(this, 1010);
  mergePane_ = new ::blockview::ui::CMergePane(this, ::blockview::ui::kMergePaneId, &settings_);
  mergePane_->Hide();
  mergePane_->SetDocument(&doc_);
  mergePane_->SetCloseCallback([this] { CloseMergePane(); });
  promptEditor_ = new ::llm::ui::CPromptFlowEditorPane(this, 1004, &settings_);
  promptEditor_->Hide();
  promptEditor_->cancelHandler = [this] { ClosePromptEditor(); };
  fanOut_.SetPane(ViewPaneSlot::kBlockView, blockSlot_.get());
  fanOut_.SetPane(ViewPaneSlot::kOutlinePanel, outline_);
  fanOut_.SetPane(ViewPaneSlot::kRightPane, writePane_);
  Bind(wxEVT_SIZE, &CBrindlecastView::OnSize, this);
  Bind(wxEVT_ERASE_BACKGROUND, &CBrindlecastView::OnErase, this);
  for (int tab = 0; tab <= 6; ++tab) Bind(wxEVT_MENU, &CBrindlecastView::OnTabCommand, this, TabCommand(tab));
  doc_.AddView(this);
}

CBrindlecastView::~CBrindlecastView() { doc_.RemoveView(this); }

std::vector<std::uint32_t> CBrindlecastView::SelectedBlockIds() const {
  // The block list selects one block at a time: the document's selected block.
  if (doc_.book.selectedBlockId == 0 || !doc_.book.FindBlock(doc_.book.selectedBlockId)) return {};
  return {doc_.book.selectedBlockId};
}

bool CBrindlecastView::PrintEditorsCopy(bool preview) {
  FlushPendingTyping();
  return printing_->Print(this, SelectedBlockIds(), theme_, preview);
}

void CBrindlecastView::EditorsCopySetup() { printing_->Setup(this, SelectedBlockIds(), theme_); }

void CBrindlecastView::OnInitialUpdate() {
  int theme = settings_.GetInt(kView, u"Theme", ::ui::kThemeCream);
  if (theme < 0 || theme >= ::ui::kThemeCount) theme = ::ui::kThemeCream;
  theme_ = theme;
  layoutState_.splitPercent = ClampSplitPercent(settings_.GetInt(kView, u"MainSplitterPercent", 40));
  layoutState_.leftOfWidth = 0;
  ApplyTheme();
  blockPane_->SetDocument(&doc_);
  blockPane_->SetFullDiff(settings_.GetInt(kView, u"FullDiff", 1) != 0);
  blockPane_->renderer.showHeatMap = settings_.GetInt(kView, u"ShowHeatmap", 0) != 0;
  blockPane_->SetStickyChapterLine(settings_.GetInt(kView, u"StickyChapterLine", 1) != 0);
  blockPane_->SetTextSelectMode(settings_.GetInt(kView, u"LeftPaneTextSelectMode", 0) != 0);
  blockPane_->renderer.SetReaderReflow(settings_.GetInt(kView, u"ReaderReflow", 0) != 0);
  writePane_->Reload();
  const bool whitespace = settings_.GetInt(kView, u"ShowWhitespace", 0) != 0;
  writePane_->editor->SetViewWhiteSpace(whitespace ? wxSTC_WS_VISIBLEALWAYS : wxSTC_WS_INVISIBLE);
  ::ui::SetShowWhitespaceSetting(whitespace);
  promptEditor_->SetShowWhitespace(whitespace);
  outline_->OnDocumentUpdate(&doc_);
  mergePane_->Hide();
  promptEditor_->Hide();
  writePane_->Show();
  rightMode_ = 0;
  LayoutPanes();
}

void CBrindlecastView::SetTheme(::ui::ThemeIndex theme) {
  if (theme < 0 || theme >= ::ui::kThemeCount) theme = ::ui::kThemeCream;
  theme_ = theme;
  settings_.WriteInt(kView, u"Theme", theme);
  ApplyTheme();
}

void CBrindlecastView::ApplyTheme() {
  palette_ = ::ui::GetThemePalette(theme_);
  blockPane_->SetTheme(theme_, palette_);
  writePane_->ApplyTheme(palette_);
  splitter_->barColor = palette_.ToolbarLine;
  splitter_->dragColor = palette_.Accent;
  splitter_->Refresh();
  outline_->SetTheme(theme_, palette_);
  mergePane_->ApplyTheme(theme_, palette_);
  promptEditor_->theme = theme_;
  promptEditor_->palette = palette_;
  promptEditor_->ApplyTheme();
  if (onThemeApplied) onThemeApplied(theme_);
  Refresh();
}

void CBrindlecastView::LayoutPanes() {
  const wxSize client = GetClientSize();
  ViewLayoutInput input;
  input.width = client.x;
  input.height = client.y;
  input.dpi = platform::CurrentDpi();
  input.rightMode = rightMode_;
  layout_ = ComputeViewLayout(layoutState_, input);
  splitter_->minimum = layout_.minLeft;
  splitter_->maximum = layout_.maxLeft;
  splitter_->position = layout_.left;
  blockPane_->SetSize(::ui::ToWxRect(layout_.blockView));
  writePane_->SetSize(::ui::ToWxRect(layout_.rightPanes));
  if (rightMode_ == kMergeMode) mergePane_->SetSize(::ui::ToWxRect(layout_.rightPanes));
  if (IsPromptMode(rightMode_)) promptEditor_->SetSize(::ui::ToWxRect(layout_.rightPanes));
  splitter_->SetSize(::ui::ToWxRect(layout_.splitter));
  outline_->SetPlacement(layout_.blockView);
}

bool CBrindlecastView::FilterOutlineEvent(wxEvent& event) {
  if (!outline_->IsExpanded()) return false;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_KEY_DOWN && static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) {
    outline_->SetExpanded(false);
    return true;
  }
  if (type == wxEVT_MOUSEWHEEL) {
    auto& mouse = static_cast<wxMouseEvent&>(event);
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (window && window != outline_) {
      const wxPoint screen = window->ClientToScreen(mouse.GetPosition());
      if (outline_->GetScreenRect().Contains(screen)) return outline_->ScrollByWheel(mouse.GetWheelRotation());
    }
    return false;
  }
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN) {
    if (event.GetEventObject() != outline_) outline_->SetExpanded(false);
  }
  return false;
}

void CBrindlecastView::OnSplitterDrag(int position) {
  const int width = GetClientSize().x;
  ApplySplitterDrag(layoutState_, position, width);
  if (width > 0) settings_.WriteInt(kView, u"MainSplitterPercent", layoutState_.splitPercent);
  LayoutPanes();
}

void CBrindlecastView::OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t blockId,
                                        const BlockStructureUpdateHint* structure) {
  fanOut_.Send(hint, blockId, structure);
  // A merge belongs to its block: choosing another block ends it.
  if (hint == HintCurrentBlockChanged && rightMode_ == kMergeMode && doc_.book.selectedBlockId != mergePane_->BlockId())
    CloseMergePane();
}

bool CBrindlecastView::StartVersionMerge() {
  const BookBlock* block = doc_.book.FindBlock(doc_.book.selectedBlockId);
  if (!block || block->IsPicture()) return false;
  const int32_t other = blockview::ChooseMergeOtherVersion(*block);
  if (other < 0) return false;
  FlushPendingTyping();
  mergePane_->StartVersionMerge(block->id, other);
  if (!mergePane_->SelectorMode() || mergePane_->BlockId() != block->id) return false;
  ShowMergePane();
  return true;
}

bool CBrindlecastView::BeginTextMerge(std::uint32_t blockId, std::u16string_view proposedText) {
  const BookBlock* block = doc_.book.FindBlock(blockId);
  if (!block || block->IsPicture() || block->editIndex >= block->versions.size()) return false;
  FlushPendingTyping();
  const std::u16string proposed = language::FixCertainQuotes(proposedText, doc_.GetQuoteSettings(), {});
  mergePane_->BeginTextMerge(blockId, block->versions[block->editIndex].text.str(), proposed);
  ShowMergePane();
  return true;
}

void CBrindlecastView::ShowMergePane() {
  rightMode_ = kMergeMode;
  writePane_->Hide();
  promptEditor_->Hide();
  LayoutPanes();
  mergePane_->Show();
}

void CBrindlecastView::CloseMergePane() {
  const bool wasShowing = rightMode_ == kMergeMode;
  mergePane_->Hide();
  if (!wasShowing) return;
  rightMode_ = 0;
  writePane_->Show();
  writePane_->Reload();
  LayoutPanes();
}

void CBrindlecastView::ShowPromptEditor(int mode, std::u16string_view text,
                                        std::function<void(const std::u16string&)> save) {
  FlushPendingTyping();
  CloseMergePane();
  promptEditor_->SetSaveHandler(std::move(save));
  promptEditor_->SetText(text);
  rightMode_ = mode;
  writePane_->Hide();
  LayoutPanes();
  promptEditor_->Show();
  promptEditor_->Editor()->SetFocus();
}

void CBrindlecastView::ClosePromptEditor() {
  const bool wasShowing = IsPromptMode(rightMode_);
  promptEditor_->Hide();
  if (!wasShowing) return;
  rightMode_ = 0;
  writePane_->Show();
  writePane_->Reload();
  LayoutPanes();
}

std::vector<RightPaneTabEntry> CBrindlecastView::ShownTabs() const {
  std::vector<RightPaneTabEntry> tabs;
  const BookBlock* selected = doc_.book.FindBlock(doc_.book.selectedBlockId);
  // The picture editor does not exist yet, so the Image tab shows disabled.
  if (selected && selected->IsPicture()) tabs.push_back({0, false});
  tabs.push_back({1, true});
  return tabs;
}

void CBrindlecastView::ActivateTab(int tab) {
  const int command = TabCommand(tab);
  if (command == 0) return;
  wxCommandEvent event(wxEVT_MENU, command);
  event.SetEventObject(this);
  GetEventHandler()->ProcessEvent(event);
}

void CBrindlecastView::OnTabCommand(wxCommandEvent& event) {
  if (event.GetId() == kCmdTabWrite) {
    rightMode_ = 0;
    mergePane_->Hide();
    promptEditor_->Hide();
    writePane_->Show();
    LayoutPanes();
    writePane_->editor->SetFocus();
    return;
  }
  event.Skip();
}

void CBrindlecastView::SelectInWriter(int first, int last) {
  if (rightMode_ != 0) return;
  writePane_->Reload();
  writePane_->editor->SetSelection(first, std::min(last, writePane_->editor->GetLength()));
  writePane_->editor->EnsureCaretVisible();
  writePane_->editor->SetFocus();
}

void CBrindlecastView::FlushPendingTyping() { writePane_->FlushPendingEditorSync(); }

void CBrindlecastView::OnSize(wxSizeEvent& event) {
  event.Skip();
  LayoutPanes();
}

void CBrindlecastView::OnErase(wxEraseEvent& event) {
  wxDC* dc = event.GetDC();
  if (!dc) return;
  dc->SetBackground(wxBrush(::ui::ToWxColour(palette_.WindowBack)));
  dc->Clear();
}

}  // namespace appui
