// The chat pane's windows, layout, theme, transcript and message tools; the
// strips' actions and the requests are in ChatPaneActions.cpp.
#include "assistant/ui/ChatPane.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/stc/stc.h>

#include <algorithm>

#include "assistant/ChatMarkdown.h"
#include "assistant/ui/IncompleteReplyNote.h"
#include "document/BrindlecastDoc.h"
#include "platform/TextConvert.h"
#include "platform/ui/UiMailbox.h"
#include "platform/ui/WxText.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/DpiScale.h"
#include "ui/ProseEditor.h"
#include "ui/ScriptFindBar.h"
#include "ui/SplitterControl.h"
#include "ui/StatusPanelWnd.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/ToolbarHostWnd.h"
#include "ui/WxBridge.h"

namespace assistant::ui {
namespace {

using ::ui::ColorRef;
using ::ui::MakeColor;

// Builds the chat pane from child windows, lays them out around a draggable splitter, and shows
// the document's chat messages as styled, read-only text with a small toolbar over the message
// under the mouse. The constructor creates the children first, because the strips, layout, theme
// and transcript steps after it all use them. RebuildTranscript writes each message through
// AppendTurn, which puts a marker on its header line. Those markers are the link back to the
// document: the n-th marked line belongs to the n-th chat message, and the message tools rely on
// that order. Scrolling to the end is repeated from idle events until the position stops changing.
constexpr int kUserMarker = 20;
constexpr int kAssistantMarker = 21;
// Matches a header line of either role, so turns can be counted without caring who spoke: bits 20
// and 21 give 0x300000.
constexpr int kHeaderMask = (1 << kUserMarker) | (1 << kAssistantMarker);

enum Node : int { kTopNode = 1, kTranscriptNode = 2, kSplitterNode = 3, kInputNode = 4, kBottomNode = 5, kStatusNode = 6 };

int Scaled(int value96) { return ::ui::ScaleForDpi(value96); }
wxColour Wx(ColorRef color) { return ::ui::ToWxColour(color); }
ColorRef Role(const ::ui::ThemePalette& palette, int index) { return ::ui::PaletteRole(palette, index); }

// The read-only transcript lifts its lock for the pane's own writes.
class WritableScope {
 public:
  // Scopes must not be nested: the inner one would lock the editor again while the outer one still
  // has text to write.
  explicit WritableScope(wxStyledTextCtrl* editor) : editor_(editor) { editor_->SetReadOnly(false); }
  ~WritableScope() { editor_->SetReadOnly(true); }

 private:
  wxStyledTextCtrl* editor_;
};

}  // namespace

CChatPane::CChatPane(wxWindow* parent, platform::ISettingsStore& settings, wxWindowID id)
    : settings_(settings), palette_(::ui::GetThemePalette(1)), spinnerTimer_(this) {
  // Hiding before Create makes wxWidgets create the window hidden, so it does not flash up before
  // it is laid out.
  Hide();
  Create(parent, id, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxBORDER_NONE);
  SetName("ChatPane");
  // wxAutoBufferedPaintDC in OnPaint needs this style; it also stops the system from erasing the
  // background first, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  mailbox_ = std::make_unique<platform::ui::UiMailbox>(
      [this](int messageId, std::int64_t generation, std::unique_ptr<platform::ui::MessagePayload> payload) {
        OnMailbox(messageId, generation, std::move(payload));
      });
  CreateChildren();
  // A negative height means none has been set yet, so the input starts at 110 units scaled for the
  // display.
  if (inputHeight_ < 0) inputHeight_ = Scaled(110);
  // Read before BuildButtonStrips, which copies the value into the check box.
  enterToSend_ = settings_.GetInt(u"Chat", u"EnterToSend", 0) != 0;
  BuildButtonStrips();
  BuildLayout();
  ApplyTheme(theme_, palette_);
  LayoutControls();
  RebuildTranscript();
  SetStatusText(enterToSend_ ? u"Enter sends. Shift+Enter for a new line." : u"Ctrl+Enter sends.", false);
  // The handlers are bound last because OnSize, OnTimer and OnIdle use the children and the layout
  // without checking that they exist.
  Bind(wxEVT_SIZE, &CChatPane::OnSize, this);
  Bind(wxEVT_PAINT, &CChatPane::OnPaint, this);
  Bind(wxEVT_TIMER, &CChatPane::OnTimer, this);
  Bind(wxEVT_IDLE, &CChatPane::OnIdle, this);
  // Child windows get their own mouse events, so this runs only over the pane's bare background,
  // where no message is under the pointer.
  Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    event.Skip();
    HideMessageTools();
  });
}

CChatPane::~CChatPane() {
  spinnerTimer_.Stop();
  // cancel_ may be null. When it is set, raising the flag tells the request to stop before its way
  // back to this pane is closed.
  if (cancel_) cancel_->store(true);
  // A worker still running finds the mailbox closed and drops its messages.
  mailbox_->Close();
}

void CChatPane::CreateChildren() {
  // The children are created with this pane as parent, so wxWidgets destroys them with it and the
  // raw pointers are never deleted here.
  top_ = new ::ui::ButtonRendererWnd(this, kTopStripId);
  transcript_ = new ::ui::CThemedScintillaCtrl(this, kTranscriptId, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
  splitter_ = new ::ui::CSplitterControl(this, kSplitterId);
  input_ = new ::ui::CThemedScintillaCtrl(this, kInputId, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
  bottom_ = new ::ui::ButtonRendererWnd(this, kBottomStripId);
  status_ = new ::ui::CStatusPanelWnd(this, kStatusId);
  tools_ = new ::ui::CToolbarHostWnd(this, kToolsId);
  tools_->height = 26;
  tools_->buttonPadding = 4;
  tools_->iconFolder = "icons";
  tools_->EnableIconInversion();
  tools_->Hide();
  findBar_ = new ::ui::CScriptFindBar(this);
  findBar_->SetCloseCallback([this] {
    findBar_->Hide();
    // Focus goes back to the transcript so that its key handler keeps receiving F3 and Ctrl+F
    // after the bar is gone.
    transcript_->editor->SetFocus();
  });
  findBar_->SetFindCallback([this](bool backward) {
    // The bar's text replaces the remembered one even when it is empty, and an empty text also
    // turns F3 off in HandleFindKey.
    findText_ = findBar_->GetFindText();
    if (findText_.empty()) return;
    if (backward) {
      FindPrevious(findBar_->matchCase, findBar_->wholeWord);
    } else {
      FindNext(findBar_->matchCase, findBar_->wholeWord);
    }
  });
  for (::ui::ButtonRendererWnd* strip : {top_, bottom_})
    strip->SetWindowStyleFlag(strip->GetWindowStyleFlag() | wxCLIP_CHILDREN);

  ConfigureEditor(transcript_);
  ConfigureEditor(input_);
  wxStyledTextCtrl* t = transcript_->editor;
  t->SetLexer(wxSTC_LEX_CONTAINER);  // the pane styles each message itself
  t->SetReadOnly(true);
  t->UsePopUp(wxSTC_POPUP_TEXT);
  t->MarkerDefine(kUserMarker, wxSTC_MARK_BACKGROUND);
  t->MarkerDefine(kAssistantMarker, wxSTC_MARK_BACKGROUND);
  t->Bind(wxEVT_MOTION, &CChatPane::OnTranscriptMotion, this);
  t->Bind(wxEVT_LEAVE_WINDOW, &CChatPane::OnTranscriptLeave, this);
  t->Bind(wxEVT_STC_UPDATEUI, &CChatPane::OnTranscriptUpdateUi, this);
  t->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    if (!HandleFindKey(event)) event.Skip();
  });
  input_->editor->Bind(wxEVT_KEY_DOWN, &CChatPane::OnInputKeyDown, this);
  input_->editor->Bind(wxEVT_STC_PAINTED, &CChatPane::OnInputPainted, this);

  splitter_->orientation = 1;
  // The splitter keeps at least two pixels, so it can still be grabbed at a small scale.
  splitter_->thickness = std::max(2, Scaled(6));
  splitter_->SetDragHandler([this](int position) { OnSplitterDrag(position); });
  top_->renderer.alignment = ::ui::kStripLeft;
  bottom_->renderer.alignment = ::ui::kStripRight;
  top_->SetClickHandler([this](int item) { OnTopStripClick(item); });
  bottom_->SetClickHandler([this](int item) { OnBottomStripClick(item); });
}

void CChatPane::ConfigureEditor(::ui::CThemedScintillaCtrl* editor) {
  editor->ConfigureForProse(10);
  wxStyledTextCtrl* e = editor->editor;
  e->SetViewWhiteSpace(wxSTC_WS_INVISIBLE);
  editor->SetLineEndMarks(false);
  e->SetMarginLeft(Scaled(8));
  e->SetMarginRight(Scaled(8));
}

// Stacks the nodes from top to bottom in the order they are added. The strips, splitter and status
// have equal minimum and maximum sizes, the transcript takes what is left but no less than 120
// scaled units, and the input gets its height later, from SetResizable in LayoutControls.
void CChatPane::BuildLayout() {
  layout_.Reset();
  layout_.gap = Scaled(2);
  const auto fixed = [this](int id, int size) {
    layout_.AddChild(&layout_, id, ::ui::kLayoutFixed, ::ui::kLayoutVertical);
    layout_.SetSizeRange(id, size, size);
  };
  fixed(kTopNode, Scaled(40));
  layout_.AddChild(&layout_, kTranscriptNode, ::ui::kLayoutFill, ::ui::kLayoutVertical);
  layout_.SetConstraint(kTranscriptNode, {Scaled(120), INT_MAX, 1.0f});
  fixed(kSplitterNode, splitter_->thickness);
  layout_.AddChild(&layout_, kInputNode, ::ui::kLayoutSized, ::ui::kLayoutVertical);
  fixed(kBottomNode, Scaled(40));
  fixed(kStatusNode, Scaled(26));
  layout_.AttachWindow(kTopNode, top_);
  layout_.AttachWindow(kTranscriptNode, transcript_);
  layout_.AttachWindow(kSplitterNode, splitter_);
  layout_.AttachWindow(kInputNode, input_);
  layout_.AttachWindow(kBottomNode, bottom_);
  layout_.AttachWindow(kStatusNode, status_);
}

void CChatPane::LayoutControls() {
  const wxSize client = GetClientSize();
  // A window that has no real size yet is skipped; laying it out would overwrite inputHeight_
  // below with a meaningless value.
  if (client.x < 10 || client.y < 10) return;
  HideMessageTools();
  layout_.SetResizable(kInputNode, inputHeight_, Scaled(60));
  layout_.rect = ::ui::Rect{Scaled(8), Scaled(2), client.x - Scaled(8), client.y - Scaled(4)};
  layout_.LayoutChildren(layout_);
  layout_.ApplyToWindows();
  // The layout may grant a different height from the one asked for, so the granted one is kept for
  // the next pass.
  inputHeight_ = layout_.GetSize(kInputNode);
  int low = 0;
  int high = 0;
  layout_.GetDragRange(kInputNode, 1, low, high);
  // The drag range describes the input's top edge, while the splitter works with its own top. With
  // the splitter at 400 and the input at 408 the shift is 8, so a range of 128 to 500 becomes 120
  // to 492 for the splitter.
  const int shift = layout_.GetRect(kInputNode).top - layout_.GetRect(kSplitterNode).top;
  splitter_->minimum = low - shift;
  splitter_->maximum = high - shift;
  splitter_->position = layout_.GetRect(kSplitterNode).top;
  splitter_->Refresh();
  PositionFindBar();
}

void CChatPane::PositionFindBar() {
  const wxRect area = transcript_->GetRect();
  const int width = Scaled(::ui::CScriptFindBar::kWidth);
  const int height = Scaled(::ui::CScriptFindBar::kHeight);
  const int scrollWidth = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X);
  // GetRight is the last pixel inside, hence the + 1. An area at 8 that is 500 wide ends at 508;
  // less a margin of 4, a scroll bar of 17 and a bar 300 wide, left is 187. In a narrow pane the
  // bar starts at the transcript's left edge instead of running out of it.
  const int left = std::max(area.x, area.GetRight() + 1 - Scaled(4) - scrollWidth - width);
  findBar_->SetSize(left, area.y + Scaled(4), width, height);
  // The bar overlaps its sibling, the transcript, and would be hidden behind it if it were not
  // raised.
  if (findBar_->IsShown()) findBar_->Raise();
}

void CChatPane::OpenFindBar() {
  const std::u16string selected = TrimChatText(platform::ui::FromWx(transcript_->editor->GetSelectedText()));
  // Only a selection within one line becomes the search text; otherwise the previous search text
  // stays in place.
  if (!selected.empty() && selected.find(u'\n') == std::u16string::npos) {
    findText_ = selected;
    findBar_->SetFindText(selected);
  }
  PositionFindBar();
  findBar_->Show();
  findBar_->Raise();
  findBar_->FocusFindText();
}

// Returns true when the key was used, and the caller must then not pass the event on. F3 without a
// remembered search text returns false.
bool CChatPane::HandleFindKey(const wxKeyEvent& event) {
  // Ctrl together with Alt is left out because AltGr arrives as that pair on some keyboards.
  if (event.GetKeyCode() == 'F' && event.ControlDown() && !event.AltDown()) {
    OpenFindBar();
    return true;
  }
  if (event.GetKeyCode() == WXK_F3 && !findText_.empty()) {
    const bool visible = findBar_->IsShown();
    // With the bar hidden its options cannot be seen, so F3 then searches without them.
    const bool matchCase = visible && findBar_->matchCase;
    const bool wholeWord = visible && findBar_->wholeWord;
    if (event.ShiftDown()) {
      FindPrevious(matchCase, wholeWord);
    } else {
      FindNext(matchCase, wholeWord);
    }
    return true;
  }
  return false;
}

// Searches from one position to the other and selects and scrolls to a match. Scintilla searches
// backwards when from is greater than to, which FindPrevious relies on. The selection is also the
// starting point of the next search.
bool CChatPane::SearchTranscript(int from, int to, bool matchCase, bool wholeWord) {
  wxStyledTextCtrl* e = transcript_->editor;
  e->SetSearchFlags((matchCase ? wxSTC_FIND_MATCHCASE : 0) | (wholeWord ? wxSTC_FIND_WHOLEWORD : 0));
  e->SetTargetRange(from, to);
  if (e->SearchInTarget(platform::ui::ToWx(findText_)) < 0) return false;
  e->SetSelection(e->GetTargetStart(), e->GetTargetEnd());
  e->EnsureCaretVisible();
  e->ScrollRange(e->GetTargetStart(), e->GetTargetEnd());
  return true;
}

void CChatPane::FindNext(bool matchCase, bool wholeWord) {
  if (findText_.empty()) return;
  wxStyledTextCtrl* e = transcript_->editor;
  const int end = e->GetSelectionEnd();
  // Looks from the end of the selection to the end of the text, then wraps to the part before it.
  // The second range includes the selection itself, so a single match is found again instead of
  // being reported as missing.
  if (SearchTranscript(end, e->GetLength(), matchCase, wholeWord) || SearchTranscript(0, end, matchCase, wholeWord))
    return;
  SetStatusText(u"Not found: " + findText_, true);
}

void CChatPane::FindPrevious(bool matchCase, bool wholeWord) {
  if (findText_.empty()) return;
  wxStyledTextCtrl* e = transcript_->editor;
  const int start = e->GetSelectionStart();
  // Both ranges run from high to low and so search backwards: first towards the start, then from
  // the end of the text down to the selection. The start > 0 test keeps the position from becoming
  // negative.
  if ((start > 0 && SearchTranscript(start - 1, 0, matchCase, wholeWord)) ||
      SearchTranscript(e->GetLength(), start, matchCase, wholeWord))
    return;
  SetStatusText(u"Not found: " + findText_, true);
}

void CChatPane::OnSplitterDrag(int position) {
  const int shift = layout_.GetRect(kInputNode).top - layout_.GetRect(kSplitterNode).top;
  // Reverses the shift made in LayoutControls: with a shift of 8, a splitter dragged to 380 asks
  // for an input edge at 388.
  layout_.DragEdgeTo(kInputNode, 1, position + shift);
  inputHeight_ = layout_.GetSize(kInputNode);
  // A full layout follows, so the windows move and the splitter's limits and position match the
  // new height.
  LayoutControls();
}

// Creates all strip buttons anew, since their colours are fixed when they are added. Whatever the
// old buttons showed is lost, so the check mark, model label, busy state and send size are put
// back from the pane's own fields at the end. A new button with changing state needs the same
// treatment.
void CChatPane::BuildButtonStrips() {
  const bool dark = ::ui::IsDarkTheme(theme_);
  const ColorRef back = Role(palette_, 17);
  ::ui::ButtonStripStyle style;
  ::ui::MakeButtonStripStyle(style, palette_, theme_);
  const ColorRef purple = dark ? MakeColor(72, 64, 145) : MakeColor(92, 86, 199);
  const ColorRef purpleBorder = dark ? MakeColor(60, 55, 120) : MakeColor(79, 73, 178);
  const ColorRef paleText = MakeColor(245, 247, 250);
  const ColorRef labelText = dark ? MakeColor(196, 201, 210) : MakeColor(90, 90, 90);
  const ColorRef sendText = dark ? paleText : MakeColor(255, 255, 255);
  const ColorRef sendBorder = dark ? MakeColor(67, 97, 153) : MakeColor(86, 125, 199);
  const auto spec = [](int id, std::u16string label, ColorRef fill, ColorRef text, ColorRef border, int kind) {
    return ::ui::MakeStripButtonSpec(id, std::move(label), fill, text, border, kind);
  };
  for (::ui::ButtonRendererWnd* strip : {top_, bottom_}) {
    strip->renderer.ApplyStyle(style);
    strip->renderer.background = back;
    strip->SetSpacing(6, 6);
    strip->ClearButtons();
  }
  top_->renderer.gap = top_->renderer.Scale(6);
  bottom_->renderer.gap = bottom_->renderer.Scale(14);
  top_->AddButton(spec(kNewChat, u"New Chat", MakeColor(181, 75, 75), MakeColor(255, 255, 255),
                       dark ? MakeColor(151, 73, 73) : MakeColor(181, 75, 75), ::ui::kStripNormal));
  top_->AddButton(spec(kSystemPrompt, u"System Prompt...", purple, paleText, purpleBorder, ::ui::kStripNormal));
  top_->AddButton(spec(kAddLore, u"Add Lore", purple, paleText, purpleBorder, ::ui::kStripNormal));
  top_->AddButton(spec(kAddSummaries, u"Add Summaries", purple, paleText, purpleBorder, ::ui::kStripNormal));
  top_->AddButton(spec(kExport, u"Export...", purple, paleText, purpleBorder, ::ui::kStripNormal));
  top_->AddButton(spec(kConfigure, u"CFG", MakeColor(64, 88, 145), MakeColor(255, 255, 255), MakeColor(44, 62, 102),
                       ::ui::kStripNormal));
  top_->AddButton(spec(kModelLabel, u"", back, labelText, back, ::ui::kStripFlatMedium));
  bottom_->AddButton(spec(kSendSize, u"", back, labelText, back, ::ui::kStripFlatMedium));
  ::ui::StripButtonSpec enter = spec(kEnterToSend, u"Use Enter to Send", purple, Role(palette_, 20), purpleBorder,
                                     ::ui::kStripCheck);
  enter.checked = enterToSend_;
  bottom_->AddButton(enter);
  bottom_->AddButton(spec(kSend, u"Send", MakeColor(86, 125, 199), sendText, sendBorder, ::ui::kStripNormal));
  ::ui::StripButtonSpec spinner = spec(kSpinner, u"", MakeColor(86, 125, 199), sendText, sendBorder, ::ui::kStripBusy);
  // Send and the spinner share a place in the strip; SetBusy shows exactly one of them.
  spinner.visible = false;
  bottom_->AddButton(spinner);
  UpdateModelLabel();
  SetBusy(Busy());
  UpdateSendSize();
}

void CChatPane::ApplyTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette) {
  // Stored first, because the calls below read the theme and palette from these fields.
  theme_ = theme;
  palette_ = palette;
  BuildButtonStrips();
  ApplyEditorColours(transcript_, true);
  ApplyEditorColours(input_, false);
  HideMessageTools();
  // No role equals -1, so the next ShowToolsForTurn rebuilds the toolbar, which takes its colours
  // only in BuildMessageTools.
  toolsRole_ = -1;
  splitter_->barColor = Role(palette_, 19);
  splitter_->dragColor = Role(palette_, 5);
  splitter_->Refresh();
  status_->SetTheme(theme_, palette_);
  findBar_->SetTheme(theme_, palette_);
  top_->Repaint();
  bottom_->Repaint();
  Refresh();
}

ChatEditorColours MakeChatEditorColours(const ::ui::ThemePalette& palette) {
  ChatEditorColours c;
  c.text = Role(palette, 23);
  c.back = Role(palette, 18);
  // The weights add up to 255, so 70 and 185 give about 27 percent of role 5 over the plain
  // background. Both tinted backgrounds are needed before readable is called, as it tests against
  // them.
  c.userBack = ::ui::MixColor(Role(palette, 5), 70, c.back, 185);
  c.assistantBack = ::ui::MixColor(c.back, 221, c.text, 34);
  const auto readable = [&c](ColorRef colour) {
    // Each pass starts from the colour the previous one returned. The plain background comes first
    // and again last, because an adjustment for a tinted background may have changed the contrast
    // against the plain one.
    for (ColorRef back : {c.back, c.userBack, c.assistantBack, c.back})
      colour = ::ui::WithContrast(colour, back, ::ui::kBodyTextContrast);
    return colour;
  };
  c.text = readable(c.text);
  // Mixed from the text colour after its contrast was adjusted, so this line has to follow that
  // one.
  c.dim = readable(::ui::MixColor(c.text, 105, c.back, 150));
  c.quote = readable(::ui::MixColor(c.back, 85, c.text, 170));
  c.heading = readable(Role(palette, 20));
  c.codeBack = ::ui::MixColor(c.text, 22, c.back, 233);
  c.cue = readable(::ui::MixWeighted(c.text, 20, c.back, 31));
  return c;
}

void CChatPane::ApplyEditorColours(::ui::CThemedScintillaCtrl* editor, bool transcript) {
  wxStyledTextCtrl* e = editor->editor;
  const ChatEditorColours colours = MakeChatEditorColours(palette_);
  const ColorRef text = colours.text;
  const ColorRef back = colours.back;
  const ColorRef accent = Role(palette_, 5);
  const bool dark = ::ui::IsDarkTheme(theme_);
  e->StyleSetForeground(wxSTC_STYLE_DEFAULT, Wx(text));
  e->StyleSetBackground(wxSTC_STYLE_DEFAULT, Wx(back));
  // Copies the default style to every other style. It must come after the default colours and
  // before the styles below, which it would otherwise wipe out.
  e->StyleClearAll();
  e->SetCaretForeground(Wx(Role(palette_, 20)));
  e->SetSelForeground(true, Wx(text));
  // Light themes soften the selection by mixing accent and background 9 to 8, about 53 percent
  // accent.
  e->SetSelBackground(true, Wx(dark ? accent : ::ui::MixWeighted(accent, 9, back, 8)));
  if (transcript) {
    const ColorRef dim = colours.dim;
    e->StyleSetForeground(kChatStyleDelimiter, Wx(dim));
    e->StyleSetBold(kChatStyleBold, true);
    e->StyleSetItalic(kChatStyleItalic, true);
    e->StyleSetBold(kChatStyleBoldItalic, true);
    e->StyleSetItalic(kChatStyleBoldItalic, true);
    e->StyleSetFaceName(kChatStyleCode, "Consolas");
    e->StyleSetSize(kChatStyleCode, 9);
    e->StyleSetBackground(kChatStyleCode, Wx(colours.codeBack));
    e->StyleSetForeground(kChatStyleStrike, Wx(dim));
    e->StyleSetBold(kChatStyleHeading, true);
    e->StyleSetSize(kChatStyleHeading, 12);
    e->StyleSetForeground(kChatStyleHeading, Wx(colours.heading));
    e->StyleSetItalic(kChatStyleQuote, true);
    e->StyleSetForeground(kChatStyleQuote, Wx(colours.quote));
    e->StyleSetBold(kChatStyleHeader, true);
    e->MarkerSetBackground(kUserMarker, Wx(colours.userBack));
    e->MarkerSetBackground(kAssistantMarker, Wx(colours.assistantBack));
    // The caret still moves with searches and scrolling, but a read-only text shows none.
    e->SetCaretStyle(wxSTC_CARETSTYLE_INVISIBLE);
    StyleIncompleteReplyNote(*e, palette_);
  } else {
    // Kept for OnInputPainted, which draws the hint in the empty input box.
    cueColour_ = colours.cue;
  }
  e->Refresh();
  editor->SetScrollColors(Role(palette_, 12), Role(palette_, 13), Role(palette_, 15), Role(palette_, 14),
                          Role(palette_, 24));
  editor->corner->fill = Role(palette_, 12);
  editor->corner->Refresh();
}

// Prefers the model in servedModel_, falls back to the configured model when the settings include
// one, and otherwise leaves the label empty.
void CChatPane::UpdateModelLabel() {
  std::u16string label = servedModel_;
  if (label.empty()) {
    const ChatModelSettings model = CurrentModelSettings();
    if (model.includeModel) label = model.model;
  }
  top_->renderer.SetButtonText(kModelLabel, label);
  top_->Repaint();
}

ChatModelSettings CChatPane::CurrentModelSettings() const {
  // Without a modelSettings callback the default settings apply.
  return modelSettings ? modelSettings() : ChatModelSettings{};
}

void CChatPane::UpdateSendSize() {
  const std::size_t n = doc_ ? ChatSendSize(doc_->book.chatSystemPrompt, doc_->book.chatMessages) : 0;
  bottom_->renderer.SetButtonText(kSendSize, ChatSendSizeLabel(n));
  bottom_->Repaint();
}

// Swaps Send for the spinner and runs the 16 ms timer, about 60 ticks a second, only while busy.
// It may be called repeatedly with the same value, as BuildButtonStrips does.
void CChatPane::SetBusy(bool busy) {
  if (::ui::StripButton* send = bottom_->renderer.Find(kSend)) send->spec.visible = !busy;
  if (::ui::StripButton* spinner = bottom_->renderer.Find(kSpinner)) spinner->spec.visible = busy;
  status_->SetBusy(busy);
  if (busy) {
    bottom_->renderer.spinnerStartTick = 0;
    bottom_->renderer.AdvanceSpinner();
    spinnerTimer_.Start(16);
  } else {
    spinnerTimer_.Stop();
  }
  bottom_->Repaint();
}

void CChatPane::SetStatusText(std::u16string text, bool error) { status_->SetText(std::move(text), error); }

void CChatPane::OnTimer(wxTimerEvent&) {
  if (bottom_->renderer.AdvanceSpinner()) bottom_->Repaint();
  status_->StepMarquee();
}

void CChatPane::OnSize(wxSizeEvent& event) {
  event.Skip();
  LayoutControls();
  Refresh();
}

void CChatPane::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(Wx(Role(palette_, 17))));
  dc.Clear();
}

void CChatPane::OnInputPainted(wxStyledTextEvent& event) {
  // Runs after the editor has painted itself, so the hint lies on top of the editor's own
  // background.
  event.Skip();
  ::ui::DrawEmptyEditorCue(*input_->editor, u"Send a message to the model...", cueColour_, wxPoint(Scaled(8), Scaled(4)));
}

// ---- Transcript ----

void CChatPane::AttachDocument(CBrindlecastDoc* doc) {
  if (doc != doc_) {
    doc_ = doc;
    CancelRequest();
    incompleteReplies_.clear();
    RebuildTranscript();
    return;
  }
  if (doc_ && !Busy() && doc_->book.chatMessages.size() != turnCountAtRebuild_) RebuildTranscript();
}

void CChatPane::RebuildTranscript(bool keepFirstVisibleLine) {
  if (!transcript_) return;
  HideMessageTools();
  wxStyledTextCtrl* e = transcript_->editor;
  // Read before the text is cleared, since clearing moves the view to the top.
  const int firstVisible = e->GetFirstVisibleLine();
  {
    WritableScope writable(e);
    e->ClearAll();
  }
  // Scintilla merges the markers of deleted lines into the line that remains. Left there, they
  // would count as an extra header and shift every turn index.
  e->MarkerDeleteAll(kUserMarker);
  e->MarkerDeleteAll(kAssistantMarker);
  e->AnnotationClearAll();
  if (doc_) {
    for (const KeyedText& turn : doc_->book.chatMessages) {
      AppendTurn(turn.key, turn.text);
      // Incomplete replies are remembered by their text, so any assistant turn with the same text
      // is marked. The 2 steps back over the blank-line ending that AppendTurn adds.
      if (!IsUserTurn(turn) && incompleteReplies_.count(turn.text) != 0) MarkIncompleteReply(e->GetLength() - 2);
    }
  }
  // Recorded for AttachDocument, which compares it with the document's current count.
  turnCountAtRebuild_ = doc_ ? doc_->book.chatMessages.size() : 0;
  if (keepFirstVisibleLine) {
    e->SetFirstVisibleLine(firstVisible);
  } else {
    ScrollTranscriptToEnd();
  }
  transcript_->SyncScrollBars();
  UpdateSendSize();
}

void CChatPane::AppendTurnHeader(std::int32_t role) {
  wxStyledTextCtrl* e = transcript_->editor;
  const bool user = role == kChatUser;
  const std::string header = user ? "You:\n" : "Assistant:\n";
  const int start = e->GetLength();
  {
    WritableScope writable(e);
    e->AppendTextRaw(header.data(), static_cast<int>(header.size()));
  }
  // The marker colours the header line and also makes the turn countable, so each turn must get
  // exactly one.
  e->MarkerAdd(e->LineFromPosition(start), user ? kUserMarker : kAssistantMarker);
  // One style byte per text byte, leaving out the line break: the 5 bytes of "You:\n" get 4 style
  // bytes.
  std::string styles(header.size() - 1, static_cast<char>(kChatStyleHeader));
  e->StartStyling(start);
  e->SetStyleBytes(static_cast<int>(styles.size()), styles.data());
}

void CChatPane::AppendTurn(std::int32_t role, std::u16string_view text) {
  AppendTurnHeader(role);
  // Taken after the header is written, so the Markdown styles cover only the message body.
  // Positions are byte offsets in UTF-8.
  const int start = transcript_->editor->GetLength();
  const std::string utf8 = platform::Utf16ToUtf8(text) + "\n\n";
  AppendStreamText(utf8);
  StyleMarkdown(start, utf8);
}

bool CChatPane::TranscriptShowsEnd() const {
  wxStyledTextCtrl* e = transcript_->editor;
  const int lastLine = e->GetLineCount() - 1;
  // Counts display lines, not text lines, as one long wrapped line can fill several rows.
  const int lastDisplayLine = e->VisibleFromDocLine(lastLine) + e->WrapCount(lastLine) - 1;
  // Allows one row of slack: with first row 60 and 40 rows on screen, rows 60 to 99 are visible,
  // yet a last row of 100 still counts as showing the end.
  return lastDisplayLine <= e->GetFirstVisibleLine() + e->LinesOnScreen();
}

void CChatPane::MarkIncompleteReply(int end) {
  wxStyledTextCtrl* e = transcript_->editor;
  // end is the position just after the reply, so one step back lands on its last line; the maximum
  // keeps an end of 0 valid.
  ShowIncompleteReplyNote(*e, e->LineFromPosition(std::max(0, end - 1)));
}

// Appends plain bytes without styling them; the caller styles the range afterwards with
// StyleMarkdown, as AppendTurn does.
void CChatPane::AppendStreamText(const std::string& utf8) {
  wxStyledTextCtrl* e = transcript_->editor;
  WritableScope writable(e);
  e->AppendTextRaw(utf8.data(), static_cast<int>(utf8.size()));
}

void CChatPane::StyleMarkdown(int start, std::string_view utf8) {
  if (!transcript_ || utf8.empty()) return;
  std::string styles = ChatMarkdownStyles(utf8);
  wxStyledTextCtrl* e = transcript_->editor;
  // Never styles past the end of the document, even if start plus the given text reaches further
  // than what the editor holds.
  const int length = std::min(static_cast<int>(styles.size()), e->GetLength() - start);
  if (length <= 0) return;
  e->StartStyling(start);
  e->SetStyleBytes(length, styles.data());
}

void CChatPane::ScrollTranscriptToEnd() {
  wxStyledTextCtrl* e = transcript_->editor;
  e->GotoPos(e->GetLength());
  ScrollLastLineToBottom();
  // The editor wraps its lines again in idle time after a size change (and
  // a hidden pane has no size yet): the end is placed again until it holds.
  scrollToEndPending_ = true;
  // Reset after the scroll above, which may already have counted one stable pass.
  stableScrolls_ = 0;
}

void CChatPane::ScrollLastLineToBottom() {
  wxStyledTextCtrl* e = transcript_->editor;
  // The editor lets the view run past the end; the last line goes to the bottom.
  const int lastLine = e->GetLineCount() - 1;
  const int lastDisplayLine = e->VisibleFromDocLine(lastLine) + std::max(1, e->WrapCount(lastLine)) - 1;
  // Puts the last row at the bottom: last row 100 with 40 rows on screen gives 61, so rows 61 to
  // 100 show. A text shorter than the screen gives 0, and a hidden editor with no rows is treated
  // as having one.
  const int target = std::max(0, lastDisplayLine - std::max(1, e->LinesOnScreen()) + 1);
  if (e->GetFirstVisibleLine() != target) {
    e->SetFirstVisibleLine(target);
    // Any movement starts the count again, so OnIdle waits for three passes in a row that change
    // nothing.
    stableScrolls_ = 0;
  } else {
    ++stableScrolls_;
  }
  transcript_->SyncScrollBars();
}

void CChatPane::OnIdle(wxIdleEvent& event) {
  event.Skip();
  // While the pane is hidden the request stays pending, because its size may still change before
  // it is shown.
  if (!scrollToEndPending_ || !IsShownOnScreen()) return;
  ScrollLastLineToBottom();
  if (stableScrolls_ >= 3) {
    scrollToEndPending_ = false;
  } else {
    // Asks for another idle event; without it the next pass might wait until the user does
    // something.
    event.RequestMore();
  }
}

// Walks the header markers from the top: index 2 takes the first marked line and then moves on
// twice. Returns -1 for a negative index or when there are too few headers.
int CChatPane::FindTurnHeaderLine(int index) const {
  if (index < 0) return -1;
  wxStyledTextCtrl* e = transcript_->editor;
  int line = e->MarkerNext(0, kHeaderMask);
  for (int k = 0; line >= 0 && k < index; ++k) line = e->MarkerNext(line + 1, kHeaderMask);
  return line;
}

// ---- Message tools ----

void CChatPane::BuildMessageTools(int role) {
  tools_->colors = ::ui::MakePaneToolbarColors(palette_, palette_.InputBack, palette_.InputBorder);
  std::vector<::ui::ToolbarButtonSpec> specs;
  const auto add = [&specs](int command, const char16_t* icon, const char16_t* label, const char16_t* tip) {
    // A separator goes before each button except the first.
    if (!specs.empty()) specs.push_back(::ui::MakeToolbarSeparator(4));
    specs.push_back(::ui::MakeToolbarButton(command, icon, label, tip));
  };
  add(kCmdChatCopy, u"tool_copy.png", u"Copy", u"Copy this message's text to the clipboard.");
  if (role != kChatUser) {
    add(kCmdChatRegenerate, u"tool_repeat.png", u"Regenerate",
        u"Ask again with the history up to this answer's question; only this answer is replaced.");
  }
  add(kCmdChatEditTurn, u"tool_edit.png", u"Edit",
      u"Edit this message's text in the full-pane editor (rewrites the history).");
  add(kCmdChatDeletePair, u"tool_delete.png", u"Delete Pair",
      u"Remove both the question and its answer from the conversation.");
  tools_->SetButtons(specs);
  // The width must fit the buttons added above: four for an assistant turn, three for a user turn.
  // It is scaled only when the tools are placed.
  toolsWidth_ = role != kChatUser ? 148 : 116;
  toolsRole_ = role;
}

void CChatPane::HideMessageTools() {
  // Cleared even when the tools are already hidden, so no command can refer to a turn that is no
  // longer under the mouse.
  hoveredTurn_ = -1;
  if (tools_ && tools_->IsShown()) tools_->Hide();
}

bool CChatPane::ShowToolsForTurn(int index) {
  if (!doc_ || Busy() || index < 0 || static_cast<std::size_t>(index) >= doc_->book.chatMessages.size()) {
    HideMessageTools();
    return false;
  }
  const int line = FindTurnHeaderLine(index);
  if (line < 0) {
    HideMessageTools();
    return false;
  }
  const int role = IsUserTurn(doc_->book.chatMessages[index]) ? kChatUser : kChatAssistant;
  // The tools ask the main window's enable rules, which look at the hovered turn.
  hoveredTurn_ = index;
  if (role != toolsRole_) BuildMessageTools(role);
  wxStyledTextCtrl* e = transcript_->editor;
  const wxRect area = transcript_->GetRect();
  const int width = Scaled(toolsWidth_);
  const int height = Scaled(26);
  const int scrollWidth = transcript_->vertBar && transcript_->vertBar->IsShown() ? transcript_->vertBar->GetSize().x
                                                                                 : wxSystemSettings::GetMetric(wxSYS_VSCROLL_X);
  const int right = area.GetRight() + 1 - Scaled(6) - scrollWidth;
  // Adds the transcript's place in the pane, the editor's place in the transcript and the header's
  // place in the editor, because the tools are a child of the pane.
  int top = area.y + e->GetPosition().y + e->PointFromPosition(e->PositionFromLine(line)).y;
  top = std::min(top, area.GetBottom() + 1 - Scaled(2) - height);
  // Applied after the lower limit, so the top edge wins in a very small area. For a long message
  // whose header has scrolled out of view, the tools stay at the top of the transcript.
  top = std::max(top, area.y + Scaled(2));
  tools_->SetSize(right - width, top, width, height);
  hoveredTurn_ = index;
  if (!tools_->IsShown()) tools_->Show();
  tools_->Raise();
  return true;
}

void CChatPane::UpdateMessageTools(wxPoint point) {
  if (!doc_ || Busy()) {
    HideMessageTools();
    return;
  }
  wxStyledTextCtrl* e = transcript_->editor;
  const int line = e->LineFromPosition(e->PositionFromPoint(point));
  int count = 0;
  for (int h = e->MarkerNext(0, kHeaderMask); h >= 0 && h <= line; h = e->MarkerNext(h + 1, kHeaderMask)) ++count;
  if (count >= 1) {
    ShowToolsForTurn(count - 1);
  } else {
    HideMessageTools();
  }
}

void CChatPane::OnTranscriptMotion(wxMouseEvent& event) {
  event.Skip();
  UpdateMessageTools(event.GetPosition());
}

void CChatPane::OnTranscriptLeave(wxMouseEvent& event) {
  event.Skip();
  // Moving onto the tools also leaves the editor. Hiding them then would take the buttons away
  // before they could be clicked.
  if (tools_->IsShown() && tools_->GetScreenRect().Contains(wxGetMousePosition())) return;
  HideMessageTools();
}

void CChatPane::OnTranscriptUpdateUi(wxStyledTextEvent& event) {
  event.Skip();
  if (!tools_->IsShown()) return;
  const wxPoint mouse = wxGetMousePosition();
  wxStyledTextCtrl* e = transcript_->editor;
  // Scrolling moves the text under a resting mouse without a motion event, so the turn under it is
  // looked up again from the mouse's current position.
  if (e->GetScreenRect().Contains(mouse)) {
    UpdateMessageTools(e->ScreenToClient(mouse));
  } else if (!tools_->GetScreenRect().Contains(mouse)) {
    HideMessageTools();
  }
}

}  // namespace assistant::ui
