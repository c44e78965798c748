// Creation, layout, document refresh, typing and theme of the right editing
// pane; the strips' buttons and what they do are in RightPaneStrips.cpp.
#include "assistant/ui/RightPane.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/stc/stc.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "assistant/RewriteHeights.h"
#include "document/BrindlecastDoc.h"
#include "exchange/ReviewText.h"
#include "language/SpellChecker.h"
#include "language/ui/ProseEditorChecks.h"
#include "language/ui/ProseSynonymTools.h"
#include "language/ui/QuoteIndicators.h"
#include "platform/SettingsStore.h"
#include "platform/TimingTrace.h"
#include "platform/ui/WxText.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/DpiScale.h"
#include "ui/MenuIds.h"
#include "ui/ProseEditor.h"
#include "ui/ProseLexers.h"
#include "ui/SplitterControl.h"
#include "platform/ui/UiMailbox.h"
#include "text/WordDiff.h"
#include "ui/StatusPanelWnd.h"
#include "ui/ThemeComboBox.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/ToolbarHostWnd.h"
#include "ui/WxBridge.h"

namespace assistant::ui {
namespace {

// Keys that move the caret, select or copy: they change nothing.
bool IsReadingKey(const wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_LEFT: case WXK_RIGHT: case WXK_UP: case WXK_DOWN: case WXK_HOME: case WXK_END:
    case WXK_PAGEUP: case WXK_PAGEDOWN: case WXK_SHIFT: case WXK_CONTROL: case WXK_ALT: case WXK_ESCAPE:
      return true;
    // With Ctrl these select all and copy; a bare A or C types a letter and counts as an edit.
    case 'A': case 'C': return event.ControlDown();
    default: return false;
  }
}

constexpr std::u16string_view kView = u"View";
constexpr std::u16string_view kEditors = u"Editors";
// Each change to the prose starts the timer again, so the text is written to the book 150 ms after
// the last change, not at every keystroke.
constexpr int kSyncDelayMs = 150;
constexpr int kBusyTimerId = 1001;
constexpr int kSyncTimerId = 1003;
constexpr int kDiffTimerId = 1004;
// Restarted in the same way, so the word diff over both whole texts waits for a pause in typing.
constexpr int kDiffDelayMs = 250;
// Editor indicators of the result diff: the prose editor's words the reply
// lacks, and the reply's words the prose lacks.
constexpr int kProseDiffIndicator = 9;
constexpr int kResultDiffIndicator = 10;

// Layout node ids.
enum Node : int {
  // The nodes from kProseSplitterNode on are added only in the rewrite layout; code that asks for
  // their rectangles or sizes has to check the mode first.
  kTopRow = 1,
  kTabsNode = 2,
  kMarksNode = 3,
  kToolbarNode = 4,
  kProseNode = 5,
  kNavRow = 6,
  kNavNode = 7,
  kDeleteNode = 8,
  kProseSplitterNode = 9,
  kSourceRow = 10,
  kPresetNode = 11,
  kSourceNode = 12,
  kOptionsRow = 13,
  kOptionsNode = 14,
  kPromptRow = 15,
  kPromptNode = 16,
  kActionNode = 17,
  kPromptSplitterNode = 18,
  kResultNode = 19,
  kStatusNode = 20,
  kResultStripNode = 21,
};

int Scaled(int value96) { return ::ui::ScaleForDpi(value96); }

// Pixels between the pane's rows; a low pane narrows them before its
// editors shrink.
constexpr int kRowGap = 10;
constexpr int kNarrowRowGap = 4;

// An empty text is blank too. Other spaces, such as a no-break space, count as content.
bool IsBlank(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; });
}

// The editor's whole text as UTF-8, as its positions count.
std::string Utf8Text(wxStyledTextCtrl* editor) {
  // The length comes from the buffer, so a zero byte within the text does not cut it short.
  const wxCharBuffer raw = editor->GetTextRaw();
  return std::string(raw.data(), raw.length());
}

}  // namespace

CRightPane::CRightPane(wxWindow* parent, platform::ISettingsStore& settings, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      settings_(settings),
      palette_(::ui::GetThemePalette(1)),
      syncTimer_(this, kSyncTimerId),
      busyTimer_(this, kBusyTimerId),
      diffTimer_(this, kDiffTimerId) {
  SetName("BrindlecastRightPane");
  // With this style wxWidgets does not erase the background itself; OnPaint has to fill it.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Any stored value other than 1 gives the write layout.
  layoutMode_ = settings_.GetInt(kView, u"RightPaneLayout", 0) == 1 ? kRewriteLayout : kWriteLayout;
  showChanges_ = settings_.GetInt(kView, u"ResultDiff", 0) != 0;
  // The children come first, because the layout, the strips and the theme all use them. The
  // handlers are bound after that, so none of them meets a child that does not exist yet.
  CreateChildren();
  BuildLayout();
  ShowLayoutWindows();
  BuildVersionToolbar();
  ApplyTheme(theme_, palette_);
  Bind(wxEVT_SIZE, &CRightPane::OnSize, this);
  Bind(wxEVT_PAINT, &CRightPane::OnPaint, this);
  Bind(wxEVT_SHOW, &CRightPane::OnShow, this);
  // The three timers send the same event type, and the id leads each to its own handler.
  Bind(wxEVT_TIMER, &CRightPane::OnSyncTimer, this, kSyncTimerId);
  Bind(wxEVT_TIMER, &CRightPane::OnBusyTimer, this, kBusyTimerId);
  Bind(wxEVT_TIMER, &CRightPane::OnDiffTimer, this, kDiffTimerId);
  RefreshFromDocument(true);
}

CRightPane::~CRightPane() {
  StopWorker();
  // A raised cancel flag ends a worker within about 50 ms; give it that long
  // so that it does not outlive the program's shared services.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  // Stops waiting as soon as the count is zero. After 500 ms it gives up, so a worker that does
  // not react cannot hold up closing any longer.
  while (ActiveRewriteWorkers() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  syncTimer_.Stop();
  busyTimer_.Stop();
  diffTimer_.Stop();
  // Both were built on a reference to the prose editor, so they go while that child window still
  // exists.
  synonyms_.reset();
  checks_.reset();
}

// The child windows belong to the pane, and wxWidgets destroys them with it; the raw pointers here
// are never deleted by hand.
void CRightPane::CreateChildren() {
  tabs_ = new ::ui::ButtonRendererWnd(this, kVersionTabStrip);
  marks_ = new ::ui::ButtonRendererWnd(this, kMarkStrip);
  toolbar_ = new ::ui::CToolbarHostWnd(this, kMarkdownToolbar);
  toolbar_->EnableIconInversion();
  toolbar_->SetHeight(30);
  toolbar_->SetButtonPadding(4);
  prose_ = new ::ui::CThemedScintillaCtrl(this, kProseEditor);
  nav_ = new ::ui::ButtonRendererWnd(this, kVersionNavStrip);
  delete_ = new ::ui::ButtonRendererWnd(this, kDeleteStrip);
  proseSplitter_ = new ::ui::CSplitterControl(this, kProseSplitter);
  promptOptions_ = new ::ui::ButtonRendererWnd(this, kPromptOptionStrip);
  prompt_ = new ::ui::CThemedScintillaCtrl(this, kPromptEditor);
  promptSplitter_ = new ::ui::CSplitterControl(this, kPromptSplitter);
  result_ = new ::ui::CThemedScintillaCtrl(this, kResultEditor);
  status_ = new ::ui::CStatusPanelWnd(this, kStatusPanel);
  presets_ = new ::ui::CThemeComboBox(this, kPresetList);
  presets_->SetWindowStyleFlag(presets_->GetWindowStyleFlag() | wxCB_READONLY);
  promptSource_ = new ::ui::ButtonRendererWnd(this, kPromptSourceStrip);
  agentStrip_ = new ::ui::ButtonRendererWnd(this, kAgentStrip);
  actions_ = new ::ui::ButtonRendererWnd(this, kActionStrip);
  resultStrip_ = new ::ui::ButtonRendererWnd(this, kResultStrip);

  prose_->ConfigureForProse(16);
  prompt_->ConfigureForProse(11);
  result_->ConfigureForProse(14);
  prompt_->AttachLexer(std::make_shared<::ui::CPromptVariableLexer>());
  prose_->editor->UsePopUp(wxSTC_POPUP_NEVER);  // the pane shows its own menu
  // The stored zooms are set before the zoom handlers are bound, so restoring them does not write
  // the settings again.
  prose_->editor->SetZoom(settings_.GetInt(kEditors, u"ProseZoom", 0));
  prompt_->editor->SetZoom(settings_.GetInt(kEditors, u"PromptZoom", 0));
  result_->editor->SetZoom(settings_.GetInt(kEditors, u"ResultZoom", 0));
  prose_->editor->Bind(wxEVT_STC_MODIFIED, &CRightPane::OnProseModified, this);
  prose_->editor->Bind(wxEVT_KEY_DOWN, &CRightPane::OnProseKeyDown, this);
  prose_->editor->Bind(wxEVT_STC_ZOOM, &CRightPane::OnProseZoom, this);
  prose_->editor->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) { ShowProseMenu(event.GetPosition()); });
  result_->editor->Bind(wxEVT_STC_MODIFIED, &CRightPane::OnResultModified, this);
  prompt_->editor->Bind(wxEVT_STC_MODIFIED, &CRightPane::OnPromptModified, this);
  presets_->Bind(wxEVT_COMBOBOX, &CRightPane::OnPresetChanged, this);
  checks_ = std::make_unique<language::ui::ProseEditorChecks>(*prose_->editor, settings_);
  // Text loaded by RefreshFromDocument raises the same events as typing; this lets the checks tell
  // the two apart.
  checks_->typingSuppressed = [this] { return suppressProseSync_; };
  // Text still waiting for the sync timer goes to the book first, or the delayed write could
  // overwrite the edit that follows.
  checks_->beforeBookEdit = [this] { FlushPendingEditorSync(); };
  checks_->spellingTimerSection = "RightPane::SpellCheckTimer";
  // The prose editor is not in this list because OnProseZoom also has to fit the line number
  // margin.
  for (auto [editor, key] : {std::pair{prompt_, u"PromptZoom"}, std::pair{result_, u"ResultZoom"}}) {
    editor->editor->Bind(wxEVT_STC_ZOOM, [this, editor, key](wxStyledTextEvent& event) {
      event.Skip();
      settings_.WriteInt(kEditors, key, editor->editor->GetZoom());
    });
  }
  for (::ui::CSplitterControl* splitter : {proseSplitter_, promptSplitter_}) {
    splitter->orientation = 1;
    splitter->thickness = std::max(2, Scaled(6));
  }
  proseSplitter_->SetDragHandler([this](int position) { OnProseSplitterDrag(position); });
  promptSplitter_->SetDragHandler([this](int position) { OnPromptSplitterDrag(position); });

  for (::ui::ButtonRendererWnd* strip : {tabs_, nav_, promptOptions_, promptSource_, agentStrip_, resultStrip_})
    strip->renderer.alignment = ::ui::kStripLeft;
  marks_->renderer.alignment = ::ui::kStripRight;
  marks_->SetClickHandler([this](int id) { OnGradeStripClick(id); });
  nav_->SetClickHandler([this](int id) { OnVersionNavClick(id); });
  delete_->SetClickHandler([this](int id) { OnDeleteClick(id); });
  promptOptions_->SetClickHandler([this](int id) { OnPromptOptionClick(id); });
  promptSource_->SetClickHandler([this](int id) { OnEditClick(id); });
  actions_->SetClickHandler([this](int id) { OnActionStrip(id); });
  resultStrip_->SetClickHandler([this](int id) { OnResultStripAction(id); });

  SetResultText(kResultPlaceholder);
  status_->ClearText();
  FillPromptPresetList();
}

// Builds the node tree from nothing each time, as the two layouts have different rows. Rows are
// stacked in the order they are added. The write layout ends after the navigation row, and the
// rewrite layout goes on with the prompt and result rows.
void CRightPane::BuildLayout() {
  layout_.Reset();
  layout_.gap = kRowGap;
  const bool rewrite = layoutMode_ == kRewriteLayout;
  const auto fixed = [this](::ui::PaneLayoutNode* parent, int id, int orientation, int size) {
    ::ui::PaneLayoutNode* node = layout_.AddChild(parent, id, ::ui::kLayoutFixed, orientation);
    // Equal lower and upper limits pin the size.
    layout_.SetSizeRange(id, size, size);
    return node;
  };
  const auto fill = [this](::ui::PaneLayoutNode* parent, int id, int minimum) {
    ::ui::PaneLayoutNode* node = layout_.AddChild(parent, id, ::ui::kLayoutFill, ::ui::kLayoutVertical);
    layout_.SetConstraint(id, {minimum, INT_MAX, 1.0f});
    return node;
  };

  ::ui::PaneLayoutNode* top = fixed(&layout_, kTopRow, ::ui::kLayoutHorizontal, Scaled(34));
  top->gap = 8;
  fill(top, kTabsNode, Scaled(100));
  fixed(top, kMarksNode, ::ui::kLayoutVertical, Scaled(260));
  fixed(&layout_, kToolbarNode, ::ui::kLayoutVertical, Scaled(30));
  // In the rewrite layout the prose height is set by its splitter and the result editor takes the
  // space left over; in the write layout the prose itself fills the pane.
  if (rewrite) {
    layout_.AddChild(&layout_, kProseNode, ::ui::kLayoutSized, ::ui::kLayoutVertical);
  } else {
    fill(&layout_, kProseNode, Scaled(120));
  }
  ::ui::PaneLayoutNode* nav = fixed(&layout_, kNavRow, ::ui::kLayoutHorizontal, Scaled(42));
  nav->gap = 8;
  fill(nav, kNavNode, Scaled(180));
  fixed(nav, kDeleteNode, ::ui::kLayoutVertical, Scaled(80));
  layout_.AttachWindow(kTabsNode, tabs_);
  layout_.AttachWindow(kMarksNode, marks_);
  layout_.AttachWindow(kToolbarNode, toolbar_);
  layout_.AttachWindow(kProseNode, prose_);
  layout_.AttachWindow(kNavNode, nav_);
  layout_.AttachWindow(kDeleteNode, delete_);
  if (!rewrite) return;

  const int splitter = proseSplitter_->thickness;
  fixed(&layout_, kProseSplitterNode, ::ui::kLayoutVertical, splitter);
  ::ui::PaneLayoutNode* source = fixed(&layout_, kSourceRow, ::ui::kLayoutHorizontal, Scaled(42));
  source->gap = 8;
  fixed(source, kPresetNode, ::ui::kLayoutVertical, Scaled(300));
  fill(source, kSourceNode, Scaled(120));
  ::ui::PaneLayoutNode* options = fixed(&layout_, kOptionsRow, ::ui::kLayoutHorizontal, Scaled(38));
  fill(options, kOptionsNode, Scaled(220));
  ::ui::PaneLayoutNode* promptRow = layout_.AddChild(&layout_, kPromptRow, ::ui::kLayoutSized, ::ui::kLayoutHorizontal);
  promptRow->gap = 8;
  fill(promptRow, kPromptNode, Scaled(180));
  fixed(promptRow, kActionNode, ::ui::kLayoutVertical, Scaled(92));
  fixed(&layout_, kPromptSplitterNode, ::ui::kLayoutVertical, splitter);
  fill(&layout_, kResultNode, Scaled(120));
  fixed(&layout_, kStatusNode, ::ui::kLayoutVertical, Scaled(28));
  fixed(&layout_, kResultStripNode, ::ui::kLayoutVertical, Scaled(42));
  layout_.AttachWindow(kProseSplitterNode, proseSplitter_);
  // The preset list and the summarizer label share one box.
  layout_.AttachWindow(kPresetNode, agentStripShown_ ? static_cast<wxWindow*>(agentStrip_) : presets_);
  layout_.AttachWindow(kSourceNode, promptSource_);
  layout_.AttachWindow(kOptionsNode, promptOptions_);
  layout_.AttachWindow(kPromptNode, prompt_);
  layout_.AttachWindow(kActionNode, actions_);
  layout_.AttachWindow(kPromptSplitterNode, promptSplitter_);
  layout_.AttachWindow(kResultNode, result_);
  layout_.AttachWindow(kStatusNode, status_);
  layout_.AttachWindow(kResultStripNode, resultStrip_);
}

// Works out sizes first, then places the windows, then sets the splitters' limits from the
// finished rectangles. It may run at any time, since the heights the writer chose are kept apart
// from the fitted ones.
void CRightPane::LayoutControls() {
  const wxSize client = GetClientSize();
  const ::ui::Rect content{16, 14, client.x - 16, client.y - 14};
  // A pane too small for its margins keeps its last layout: a client width of 41 leaves 41 - 32 =
  // 9 pixels.
  if (content.Width() < 10 || content.Height() < 10) return;
  // A negative height means that none has been chosen yet. The default is set here.
  if (proseHeight_ < 0) proseHeight_ = Scaled(220);
  if (promptRowHeight_ < 0) promptRowHeight_ = Scaled(82);
  // The marks get the width they need but no more than half the row, so the version tabs keep
  // room.
  const int marksWidth = std::min(marks_->renderer.MeasureWidth(Scaled(34)), content.Width() / 2);
  if (marksWidth > 0) layout_.SetSizeRange(kMarksNode, marksWidth, marksWidth);
  if (layoutMode_ == kRewriteLayout) {
    // The prompt options take a second line in a narrow pane rather than
    // cutting their labels.
    const int line = Scaled(38);
    // At a scale of 1 the row is 38 pixels high for one line and 76 for two.
    const bool wrap = promptOptions_->renderer.MeasureWidth(line) > content.Width();
    promptOptions_->renderer.wrapLineHeight = wrap ? line : 0;
    layout_.SetSizeRange(kOptionsRow, wrap ? 2 * line : line, wrap ? 2 * line : line);
    // The splitters' heights as far as the pane's height allows; they stay
    // what the writer chose for when the pane grows again.
    RewriteHeightRequest request;
    // The space left for the two editors, the prompt row and the gaps. The options row got its
    // height above, before the fixed rows are added up here.
    request.space = content.Height();
    for (const auto& row : layout_.children)
      if (row->kind == ::ui::kLayoutFixed) request.space -= row->size;
    // Gaps lie between rows: the rewrite layout has 12 rows and so 11 gaps, which take 110 pixels
    // at the normal gap and 44 at the narrow one.
    request.gapCount = static_cast<int>(layout_.children.size()) - 1;
    request.gap = kRowGap;
    request.minGap = kNarrowRowGap;
    request.proseWanted = proseHeight_;
    request.promptWanted = promptRowHeight_;
    request.editorMin = Scaled(120);
    request.promptMin = Scaled(72);
    const RewriteHeights fit = FitRewriteHeights(request);
    layout_.gap = fit.gap;
    layout_.SetResizable(kProseNode, fit.prose, fit.editorMin);
    layout_.SetResizable(kPromptRow, fit.promptRow, Scaled(72));
    // The result editor has no height of its own; it gets what the fitted rows leave, down to the
    // fitted minimum.
    layout_.SetConstraint(kResultNode, {fit.editorMin, INT_MAX, 1.0f});
  }
  layout_.rect = content;
  layout_.LayoutChildren(layout_);
  layout_.ApplyToWindows();
  if (layoutMode_ != kRewriteLayout) return;
  for (auto [splitter, above, node] : {std::tuple{proseSplitter_, int(kProseNode), int(kProseSplitterNode)},
                                       std::tuple{promptSplitter_, int(kPromptRow), int(kPromptSplitterNode)}}) {
    int low = 0;
    int high = 0;
    layout_.GetDragRange(above, 3, low, high);
    // The drag range is for the bottom edge of the row above, while the splitter counts from its
    // own top. With a gap of 10, a range of 300 to 600 becomes 310 to 610.
    const int shift = layout_.GetRect(node).top - layout_.GetRect(above).bottom;
    splitter->minimum = low + shift;
    splitter->maximum = high + shift;
    splitter->position = std::clamp(layout_.GetRect(node).top, splitter->minimum, splitter->maximum);
    splitter->Refresh();
  }
  // The drop-down list sets its own height: the strip beside it lines up.
  const wxRect list = presets_->GetRect();
  if (presets_->IsShown() && list.height >= 1) {
    const wxRect strip = promptSource_->GetRect();
    promptSource_->SetSize(strip.x, list.y, strip.width, list.height);
  }
}

// Turns the splitter's new top into the bottom edge of the row above: with that edge at 300 and
// the splitter at 310 the shift is -10, so a drag to 350 moves the edge to 340. The size the
// layout then reports, not the raw mouse position, becomes the wanted height.
void CRightPane::DragSplitter(int nodeAbove, int splitterNode, int position) {
  const int shift = layout_.GetRect(nodeAbove).bottom - layout_.GetRect(splitterNode).top;
  layout_.DragEdgeTo(nodeAbove, 3, position + shift);
  (nodeAbove == kProseNode ? proseHeight_ : promptRowHeight_) = layout_.GetSize(nodeAbove);
  LayoutControls();
}

void CRightPane::OnProseSplitterDrag(int position) { DragSplitter(kProseNode, kProseSplitterNode, position); }
void CRightPane::OnPromptSplitterDrag(int position) { DragSplitter(kPromptRow, kPromptSplitterNode, position); }

void CRightPane::SetPaneMode(int mode) {
  if (mode == layoutMode_) return;
  layoutMode_ = mode;
  // Rebuilds nodes, visibility and positions in one go, which is just what a change of layout
  // needs as well.
  ShowPresetOrAgentStrip();
}

// The layout has to be rebuilt before the windows are shown and placed, because agentStripShown_
// and layoutMode_ decide which windows it holds.
void CRightPane::ShowPresetOrAgentStrip() {
  BuildLayout();
  const bool focusHidden = ShowLayoutWindows();
  LayoutControls();
  Refresh();
  // Without this, keys would go on to a window that can no longer be seen.
  if (focusHidden) prose_->editor->SetFocus();
}

// Returns true when the keyboard focus was inside a window that is now hidden, so that the caller
// can move it.
bool CRightPane::ShowLayoutWindows() {
  for (wxWindow* window : {static_cast<wxWindow*>(tabs_), static_cast<wxWindow*>(marks_),
                           static_cast<wxWindow*>(toolbar_), static_cast<wxWindow*>(prose_),
                           static_cast<wxWindow*>(nav_), static_cast<wxWindow*>(delete_)})
    window->Show();
  bool focusHidden = false;
  // Read before anything is hidden, since hiding a window can move the focus.
  const wxWindow* focus = wxWindow::FindFocus();
  const bool rewrite = layoutMode_ == kRewriteLayout;
  wxWindow* const presetOrAgent = agentStripShown_ ? static_cast<wxWindow*>(agentStrip_) : presets_;
  // The preset list and the agent strip take turns in one box; the one not in use stays hidden in
  // both layouts.
  wxWindow* const other = agentStripShown_ ? static_cast<wxWindow*>(presets_) : agentStrip_;
  for (wxWindow* window : {static_cast<wxWindow*>(proseSplitter_), presetOrAgent, other,
                           static_cast<wxWindow*>(promptSource_), static_cast<wxWindow*>(promptOptions_),
                           static_cast<wxWindow*>(prompt_), static_cast<wxWindow*>(actions_),
                           static_cast<wxWindow*>(promptSplitter_), static_cast<wxWindow*>(result_),
                           static_cast<wxWindow*>(status_), static_cast<wxWindow*>(resultStrip_)}) {
    const bool show = rewrite && window != other;
    // The focus usually sits in an inner control, such as the editor inside its themed container,
    // so the search goes up through the parents.
    for (const wxWindow* w = focus; w && !show; w = w->GetParent())
      if (w == window) focusHidden = true;
    window->Show(show);
  }
  return focusHidden;
}

void CRightPane::SetDocument(CBrindlecastDoc* doc) {
  const bool changed = doc != doc_;
  doc_ = doc;
  if (changed) {
    CancelRequest();
    LoadProjectDictionaryWords();
  }
  // A different document forces a full load, because its block and version ids may equal those
  // shown before and so would not reveal the change.
  RefreshFromDocument(changed);
  Refresh();
}

const BookBlock* CRightPane::SelectedBlock() const {
  return doc_ ? doc_->book.FindBlock(doc_->book.selectedBlockId) : nullptr;
}

// Brings the pane in line with the selected block and its edit version. Typed text is flushed
// first, then the ids and the text are compared with what is shown, and only the editors that need
// it are loaded. The current ids are stored after the comparisons that need the old ones.
void CRightPane::RefreshFromDocument(bool force) {
  platform::ScopedTiming timing("RightPane::RefreshFromDocument");
  // Must come before the comparison below: with typing still pending, the book's older text would
  // look like a change and replace what was just typed.
  FlushPendingEditorSync();
  const BookBlock* block = SelectedBlock();
  // A picture, or an edit index beyond the versions, leaves no version to show: the editors are
  // emptied and the prose becomes read-only.
  const bool usable = block && !block->IsPicture() && block->editIndex < block->versions.size();
  const BlockVersion* version = usable ? &block->versions[block->editIndex] : nullptr;
  // 0 stands for none. A picture block keeps its block id but has version id 0.
  const std::uint32_t blockId = block ? block->id : 0;
  const std::uint32_t versionId = version ? version->id : 0;
  const bool summary = block && block->kind == kBlockSummary;
  const bool changed = blockId != currentBlockId_ || versionId != currentVersionId_;
  const bool relayout = force || changed || summary != currentIsSummary_;
  bool textDiffers = false;
  // The same version can still have been changed in the book from elsewhere. The texts are
  // compared only in this case, as the others load or clear the editors anyway.
  if (!force && !changed && version) textDiffers = ::ui::GetEditorText(prose_) != version->text.str();
  const bool textLoaded = force || changed || textDiffers;

  if (textLoaded) {
    if (version) {
      // Without this, OnProseModified would take the loading for typing and queue a write back to
      // the book.
      suppressProseSync_ = true;
      ::ui::SetEditorText(prose_, version->text.str());
      UpdateLineNumberMargins();
      // A prompt the writer has typed survives a move between blocks of the same kind. It is
      // replaced when it is blank, on a forced load, or between summary and other blocks, which
      // use different prompts.
      if (force || IsBlank(::ui::GetEditorText(prompt_)) || summary != currentIsSummary_) {
        std::u16string text = summary ? doc_->book.summaryPrompt : doc_->book.rewritePrompt;
        // The document's own prompt comes first; the application's is used when that one is empty.
        if (text.empty()) text = summary ? applicationSummaryPrompt : applicationRewritePrompt;
        ::ui::SetEditorText(prompt_, text);
        SelectMatchingPromptPreset();
      }
      suppressProseSync_ = false;
      // A reply belongs to the block, so changing between versions of one block leaves the result
      // editor as it is.
      if (force || blockId != currentBlockId_) {
        // The block's reply: still streaming, stored, or none yet.
        bool clearedUnseen = false;
        const std::optional<std::u16string> reply = session_.ResultFor(blockId, clearedUnseen);
        SetResultText(reply ? std::u16string_view(*reply) : kResultPlaceholder);
        MarkIncompleteReply(session_.IsIncomplete(blockId));
        if (clearedUnseen) PostRequestStateChanged();
      }
      ScheduleResultDiff();
    } else if (force || changed) {
      suppressProseSync_ = true;
      ::ui::SetEditorText(prose_, u"");
      UpdateLineNumberMargins();
      ::ui::SetEditorText(prompt_, u"");
      SelectMatchingPromptPreset();
      suppressProseSync_ = false;
      SetResultText(u"");
      ClearResultDiff();
    }
  }
  // Undo must not bring the previous block's text into this one. A reload of the same version
  // leaves the undo history alone.
  if (changed) {
    for (::ui::CThemedScintillaCtrl* editor : {prose_, prompt_, result_}) {
      editor->editor->EmptyUndoBuffer();
      editor->editor->SetSavePoint();
    }
  }
  prose_->editor->SetReadOnly(version == nullptr || (doc_ && doc_->UserEditsPaused()));
  currentBlockId_ = blockId;
  currentVersionId_ = versionId;
  currentIsSummary_ = summary;
  checks_->SetShown(doc_, blockId, versionId, textLoaded);
  if (synonyms_) synonyms_->SetShown(doc_, blockId, versionId);
  if (doc_) {
    if (version) {
      doc_->LoadPendingTextEdit(blockId, block->editIndex);
    } else {
      doc_->ClearPendingTextEdit();
    }
  }
  UpdatePromptOptions(block);
  // The strip's box changes only between summary and other blocks. ShowPresetOrAgentStrip lays out
  // the controls itself, so the plain layout is left to the other branch.
  if (summary != agentStripShown_) {
    agentStripShown_ = summary;
    ShowPresetOrAgentStrip();
  } else if (relayout) {
    LayoutControls();
  }
  UpdateVersionStrip();
}

void CRightPane::OnProseModified(wxStyledTextEvent& event) {
  event.Skip();
  if (suppressProseSync_ || !doc_ || currentBlockId_ == 0) return;
  // Styling and indicator changes raise this event too. Letting them through would make the marks
  // set by UpdateResultDiff start the next diff without end.
  if ((event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)) == 0) return;
  platform::ScopedTiming timing("RightPane::OnEditor1Modified");
  pending_.active = true;
  // The ids are kept with the text, so a later flush writes to the version that was typed in,
  // whatever is selected by then.
  pending_.blockId = currentBlockId_;
  pending_.versionId = currentVersionId_;
  pending_.text = ::ui::GetEditorText(prose_);
  syncTimer_.StartOnce(kSyncDelayMs);
  UpdateLineNumberMargins();
  ScheduleResultDiff();
}

void CRightPane::OnProseKeyDown(wxKeyEvent& event) {
  event.Skip();
  if (!doc_ || currentBlockId_ == 0 || !doc_->UserEditsPaused() || IsReadingKey(event)) return;
  // A run began after the text was loaded: the key reaches a read-only
  // editor, and asking the book for the edit shows the status saying why.
  prose_->editor->SetReadOnly(true);
  doc_->AllowUserEdit();
}

void CRightPane::OnSyncTimer(wxTimerEvent&) { FlushPendingEditorSync(); }

void CRightPane::ScheduleResultDiff() { diffTimer_.StartOnce(kDiffDelayMs); }

void CRightPane::OnDiffTimer(wxTimerEvent&) {
  platform::ScopedTiming timing("RightPane::ResultDiffTimer");
  diffTimer_.Stop();
  UpdateResultDiff();
}

// Marks what differs between the prose and the reply, in both editors. With the prose "the old
// cat" and the reply "the cat", "old" is marked in the prose and nothing in the reply.
void CRightPane::UpdateResultDiff() {
  if (!showChanges_) {
    ClearResultDiff();
    return;
  }
  const std::u16string reply = ::ui::GetEditorText(result_);
  // The placeholder is no reply; comparing with it would mark nearly the whole prose.
  if (IsResultPlaceholder(reply)) {
    ClearResultDiff();
    return;
  }
  const std::u16string prose = ::ui::GetEditorText(prose_);
  const auto mark = [](wxStyledTextCtrl* editor, int indicator, std::u16string_view text, std::u16string_view other) {
    editor->SetIndicatorCurrent(indicator);
    // Filling only adds marks, so those of the last diff are cleared first.
    editor->IndicatorClearRange(0, editor->GetLength());
    for (const exchange::ByteRange& range : exchange::WordDiffByteRanges(text, text::ComputeWordDiff(text, other, false)))
      editor->IndicatorFillRange(static_cast<int>(range.start), static_cast<int>(range.length));
  };
  // The second call swaps the texts, since each editor marks the words that the other text lacks.
  // The ranges are in UTF-8 bytes, as the editor's positions are.
  mark(prose_->editor, kProseDiffIndicator, prose, reply);
  mark(result_->editor, kResultDiffIndicator, reply, prose);
}

void CRightPane::ClearResultDiff() {
  for (auto [editor, indicator] : {std::pair{prose_, kProseDiffIndicator}, std::pair{result_, kResultDiffIndicator}}) {
    editor->editor->SetIndicatorCurrent(indicator);
    editor->editor->IndicatorClearRange(0, editor->editor->GetLength());
  }
}

void CRightPane::FlushPendingEditorSync() {
  if (!pending_.active) return;
  platform::ScopedTiming timing("RightPane::FlushPendingEditorSync");
  syncTimer_.Stop();
  // Taken out and cleared before the write. A refused write calls RefreshFromDocument, which calls
  // this method again, and that inner call then finds nothing pending and returns.
  PendingSync sync = std::move(pending_);
  pending_ = PendingSync{};
  if (!doc_ || sync.blockId == 0 || sync.versionId == 0) return;
  const bool written = doc_->SetVersionTextById(sync.blockId, sync.versionId, std::move(sync.text));
  // Refused while a run holds the book: the editor shows the book again.
  if (!written && doc_->UserEditsPaused()) RefreshFromDocument(true);
}

wxStyledTextCtrl* CRightPane::GetFocusedEditor() const {
  const wxWindow* focus = wxWindow::FindFocus();
  if (!focus) return nullptr;
  // The focus is on the inner Scintilla control, not on its container, so that is what is
  // compared. Focus anywhere else gives null.
  for (::ui::CThemedScintillaCtrl* editor : {prose_, prompt_, result_}) {
    if (editor && editor->editor == focus) return editor->editor;
  }
  return nullptr;
}

void CRightPane::ApplyTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette) {
  theme_ = theme;
  // Stored before the colours are applied, because ApplyEditorColours and ApplyWhitespaceView read
  // palette_ and not the argument.
  palette_ = palette;
  BuildVersionToolbar();
  for (::ui::CThemedScintillaCtrl* editor : {prose_, prompt_, result_}) ApplyEditorColours(editor);
  status_->SetTheme(theme, palette);
  presets_->SetTheme(theme);
  for (::ui::CSplitterControl* splitter : {proseSplitter_, promptSplitter_}) {
    splitter->barColor = palette.InputBorder;
    splitter->dragColor = palette.Accent;
    splitter->Refresh();
  }
  ApplyWhitespaceView(settings_.GetInt(kView, u"ShowWhitespace", 0) != 0);
  UpdateVersionStrip();
  // The strips were rebuilt above and may need other widths, such as the one measured for the
  // marks.
  LayoutControls();
  Refresh();
}

// The common theme goes on first and each editor's own styles after it, so that the theme does not
// overwrite them.
void CRightPane::ApplyEditorColours(::ui::CThemedScintillaCtrl* editor) {
  ::ui::ApplyEditorTheme(editor, palette_, theme_);
  if (editor == prose_) {
    UpdateLineNumberMargins();
    ::ui::SetupSpellingIndicator(prose_, theme_);
    language::ui::ApplyQuoteIndicatorColours(*prose_->editor, palette_);
  }
  if (editor == prompt_) {
    // The placeholders of a prompt ("{current_variation}") in green.
    wxStyledTextCtrl* e = prompt_->editor;
    e->StyleSetForeground(::ui::kPromptVarPlaceholder, wxColour(78, 196, 154));
    // Copies the background the theme has just given the default style, so placeholders do not
    // stand out as boxes.
    e->StyleSetBackground(::ui::kPromptVarPlaceholder, e->StyleGetBackground(wxSTC_STYLE_DEFAULT));
    e->StyleSetBold(::ui::kPromptVarPlaceholder, false);
    // Styles the text from the start to the end (-1) again, so that text already there takes the
    // new look.
    e->Colourise(0, -1);
  }
  if (editor == result_) {
    StyleIncompleteReplyNote(*result_->editor, palette_);
  }
  if (editor == prose_ || editor == result_) {
    const bool prose = editor == prose_;
    const int indicator = prose ? kProseDiffIndicator : kResultDiffIndicator;
    wxStyledTextCtrl* e = editor->editor;
    e->IndicatorSetStyle(indicator, wxSTC_INDIC_STRAIGHTBOX);
    // Red marks prose words the reply drops, green marks words the reply brings in.
    e->IndicatorSetForeground(indicator, ::ui::ToWxColour(prose ? palette_.RedTint : palette_.GreenTint));
    // Drawn beneath the text, so the marked words stay readable.
    e->IndicatorSetUnder(indicator, true);
    e->IndicatorSetAlpha(indicator, 120);
    e->IndicatorSetOutlineAlpha(indicator, 160);
  }
}

void CRightPane::ApplyWhitespaceView(bool show) {
  const wxColour space = ::ui::ToWxColour(::ui::MixWeighted(palette_.Accent, 41, palette_.Text, 10));
  for (::ui::CThemedScintillaCtrl* container : {prose_, prompt_, result_}) {
    wxStyledTextCtrl* editor = container->editor;
    editor->SetViewWhiteSpace(show ? wxSTC_WS_VISIBLEALWAYS : wxSTC_WS_INVISIBLE);
    container->SetLineEndMarks(show, palette_.Accent);
    editor->SetWhitespaceForeground(true, space);
  }
}

void CRightPane::SetShowLineNumbers(bool show) {
  showLineNumbers_ = show;
  UpdateLineNumberMargins();
}

// Runs again after edits, zooming and theme changes, since the width depends on the number of
// digits and the font.
void CRightPane::UpdateLineNumberMargins() {
  wxStyledTextCtrl* editor = prose_->editor;
  editor->SetMarginType(0, wxSTC_MARGIN_NUMBER);
  if (!showLineNumbers_) {
    editor->SetMarginWidth(0, 0);
    return;
  }
  const int lines = std::max(1, editor->GetLineCount());
  // Measures the largest line number with one extra character: for 1234 lines that is "_1234" plus
  // 12 pixels. The margin is at least 40 wide, so it does not jump while the text is short.
  const int width = editor->TextWidth(wxSTC_STYLE_LINENUMBER, wxString::Format("_%d", lines)) + 12;
  editor->SetMarginWidth(0, std::max(40, width));
  editor->Refresh();
}

void CRightPane::ReloadProseZoom() {
  prose_->editor->SetZoom(settings_.GetInt(kEditors, u"ProseZoom", 0));
  UpdateLineNumberMargins();
}

void CRightPane::OnProseZoom(wxStyledTextEvent& event) {
  event.Skip();
  settings_.WriteInt(kEditors, u"ProseZoom", prose_->editor->GetZoom());
  UpdateLineNumberMargins();
}

void CRightPane::OnShow(wxShowEvent& event) {
  event.Skip();
  // A zoom stored while the pane was hidden takes effect when it is shown again.
  if (event.IsShown()) ReloadProseZoom();
}

void CRightPane::SelectRangeInProse(std::uint32_t blockId, int start, int end) {
  wxStyledTextCtrl* editor = prose_->editor;
  // The range may come from an earlier state of the text. It is ignored when another block is
  // shown or it reaches past the end; an empty range just places the caret.
  if (blockId != currentBlockId_ || start < 0 || start > end || end > editor->GetLength()) return;
  editor->SetSelection(start, end);
  editor->EnsureCaretVisible();
  editor->SetFocus();
}

bool CRightPane::PasteIntoProse() { return checks_->PasteClipboard(); }

void CRightPane::SetSpellChecker(language::SpellChecker* checker) {
  spellChecker_ = checker;
  checks_->SetSpellChecker(checker);
  // Passing true says that the text is newly loaded, as RefreshFromDocument does, though only the
  // checker has changed.
  checks_->SetShown(doc_, currentBlockId_, currentVersionId_, true);
}

void CRightPane::LoadProjectDictionaryWords() {
  if (!spellChecker_) return;
  // Without a document an empty list is loaded, so the words of the previous project no longer
  // count.
  spellChecker_->ReloadWithProjectWords(doc_ ? doc_->book.projectWords : std::vector<std::u16string>{});
  RecheckSpelling();
}

void CRightPane::SetThesaurus(language::ThesaurusSession* thesaurus) {
  // A null thesaurus removes the tools; the refresh and the prose menu test synonyms_ before they
  // use it.
  synonyms_ = thesaurus ? std::make_unique<language::ui::ProseSynonymTools>(*prose_->editor, thesaurus) : nullptr;
  if (synonyms_) {
    synonyms_->view = GetParent();
    synonyms_->SetShown(doc_, currentBlockId_, currentVersionId_);
  }
}

void CRightPane::RecheckSpelling() { checks_->RecheckSpelling(); }

void CRightPane::RecheckQuoteMarks() { checks_->RecheckQuoteMarks(); }

// Replaces the bytes from `from` to `to` as one undo step. The change raises OnProseModified, so
// it reaches the book by the same delayed write as typing. An empty edit changes nothing.
void CRightPane::ApplyMarkdownEdit(const std::optional<MarkdownEdit>& edit) {
  if (!edit) return;
  wxStyledTextCtrl* editor = prose_->editor;
  editor->BeginUndoAction();
  editor->SetTargetStart(edit->from);
  editor->SetTargetEnd(edit->to);
  editor->ReplaceTargetRaw(edit->insert.data(), static_cast<int>(edit->insert.size()));
  editor->EndUndoAction();
  // Set last, because these positions refer to the text after the replacement.
  editor->SetSelection(edit->selection.start, edit->selection.end);
}

bool CRightPane::WrapSelectionWithMarkup(std::string_view marker) {
  if (currentBlockId_ == 0 || prose_->editor->GetReadOnly()) return false;
  wxStyledTextCtrl* editor = prose_->editor;
  // The namespace is needed: the bare name would find this member function. The function works on
  // a copy of the text, and its byte positions match the editor's.
  const auto edit = assistant::WrapSelectionWithMarkup(Utf8Text(editor), {editor->GetSelectionStart(), editor->GetSelectionEnd()}, marker);
  ApplyMarkdownEdit(edit);
  return edit.has_value();
}

bool CRightPane::ApplyHeadingMarkup(int level) {
  if (currentBlockId_ == 0 || prose_->editor->GetReadOnly()) return false;
  // Works from the caret and not from the selection, unlike the other markup commands.
  const auto edit = assistant::ApplyHeadingMarkup(Utf8Text(prose_->editor), prose_->editor->GetCurrentPos(), level);
  ApplyMarkdownEdit(edit);
  return edit.has_value();
}

bool CRightPane::ToggleCodeBlock() {
  if (currentBlockId_ == 0 || prose_->editor->GetReadOnly()) return false;
  wxStyledTextCtrl* editor = prose_->editor;
  const auto edit = assistant::ToggleCodeBlock(Utf8Text(editor), {editor->GetSelectionStart(), editor->GetSelectionEnd()});
  ApplyMarkdownEdit(edit);
  return edit.has_value();
}

bool CRightPane::InsertMarkdownTable(int rows, int columns) {
  if (currentBlockId_ == 0 || prose_->editor->GetReadOnly()) return false;
  wxStyledTextCtrl* editor = prose_->editor;
  const auto edit = assistant::InsertMarkdownTable(Utf8Text(editor), {editor->GetSelectionStart(), editor->GetSelectionEnd()},
                                                   rows, columns);
  ApplyMarkdownEdit(edit);
  // Puts the focus back in the prose once the table is in, so that typing goes there.
  if (edit) editor->SetFocus();
  return edit.has_value();
}

void CRightPane::ShowProseMenu(wxPoint screen) {
  wxStyledTextCtrl* editor = prose_->editor;
  int lookup = editor->GetCurrentPos();
  // A context menu opened from the keyboard has no position. It appears one line below the caret:
  // with the caret at y 100 and a line height of 20, at 120. The word looked up is then the one at
  // the caret, not under the mouse.
  if (screen == wxDefaultPosition) {
    const wxPoint at = editor->PointFromPosition(lookup);
    screen = editor->ClientToScreen(wxPoint(at.x, at.y + editor->TextHeight(editor->LineFromPosition(lookup))));
  } else {
    lookup = editor->PositionFromPoint(editor->ScreenToClient(screen));
  }
  const bool selection = editor->GetSelectionStart() != editor->GetSelectionEnd();
  wxMenu menu;
  checks_->AppendMenuSections(menu, lookup);
  if (synonyms_) synonyms_->AppendMenuItems(menu, lookup);
  menu.Append(wxID_UNDO, "Undo")->Enable(editor->CanUndo());
  menu.AppendSeparator();
  menu.Append(wxID_CUT, "Cut")->Enable(selection && !editor->GetReadOnly());
  menu.Append(wxID_COPY, "Copy")->Enable(selection);
  menu.Append(wxID_PASTE, "Paste")->Enable(editor->CanPaste());
  menu.AppendSeparator();
  menu.Append(wxID_SELECTALL, "Select All");
  // The result is negative when the menu is closed without a choice, which the tests below and the
  // switch's default let pass.
  const int chosen = GetPopupMenuSelectionFromUser(menu, ScreenToClient(screen));
  // The checks get the command first, then the synonyms; the first to use it ends the search, and
  // the standard items are left for the switch.
  if (chosen >= 0 && checks_->RunMenuCommand(::ui::CommandOfMenuId(chosen))) return;
  if (chosen >= 0 && synonyms_ && synonyms_->RunMenuCommand(::ui::CommandOfMenuId(chosen))) return;
  switch (chosen) {
    case wxID_UNDO: editor->Undo(); break;
    case wxID_CUT: editor->Cut(); break;
    case wxID_COPY: editor->Copy(); break;
    // Goes through checks_ like PasteIntoProse elsewhere, not straight to the editor's own paste.
    case wxID_PASTE: PasteIntoProse(); break;
    case wxID_SELECTALL: editor->SelectAll(); break;
    default: break;
  }
}

void CRightPane::OnSize(wxSizeEvent& event) {
  event.Skip();
  LayoutControls();
}

void CRightPane::OnPaint(wxPaintEvent&) {
  platform::ScopedTiming timing("RightPane::OnPaint");
  wxPaintDC dc(this);
  // The children cover their own areas, so this colour shows in the margins and the gaps between
  // rows.
  dc.SetBackground(wxBrush(::ui::ToWxColour(palette_.StripBack)));
  dc.Clear();
}

}  // namespace assistant::ui
