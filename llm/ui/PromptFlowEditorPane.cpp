// The prompt editor pane: editor set-up, colours, buttons and layout.
#include "llm/ui/PromptFlowEditorPane.h"

#include <wx/dcbuffer.h>
#include <wx/stc/stc.h>

#include <algorithm>

#include "platform/TextConvert.h"
#include "platform/ui/WxText.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/DpiScale.h"
#include "ui/ProseLexers.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/WxBridge.h"

namespace llm::ui {
namespace {

using ::ui::ColorRef;
using ::ui::MakeColor;

// Lays one editable prompt text above a strip of two buttons and passes their clicks on to
// handlers. The constructor creates both children before it applies the theme or binds events,
// since the other methods use them without a null check. Text enters through SetText, and a Save
// click reads it back through Text for the save handler. Colours come from the public theme and
// palette fields, so a change to those shows only after ApplyTheme has rebuilt the buttons and
// styles. The zoom level is read from the settings at construction and on each show, and written
// on each zoom event.
constexpr std::u16string_view kEditors = u"Editors";
constexpr std::u16string_view kProseZoom = u"ProseZoom";

wxColour Wx(ColorRef color) { return ::ui::ToWxColour(color); }

}  // namespace

CPromptFlowEditorPane::CPromptFlowEditorPane(wxWindow* parent, wxWindowID id, platform::ISettingsStore* settings)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxBORDER_NONE), settings_(settings) {
  SetName("PromptFlowEditorPane");
  // OnPaint draws through wxAutoBufferedPaintDC, which requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  editor_ = new ::ui::CThemedScintillaCtrl(this, kEditorId, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
  strip_ = new ::ui::ButtonRendererWnd(this, kStripId);
  strip_->SetWindowStyleFlag(strip_->GetWindowStyleFlag() | wxCLIP_CHILDREN);
  editor_->ConfigureForProse(11);
  if (settings_) editor_->editor->SetZoom(settings_->GetInt(kEditors, kProseZoom, 0));
  editor_->AttachLexer(std::make_shared<::ui::CScriptConfigLexer>());
  strip_->SetClickHandler([this](int buttonId) { OnButtonClick(buttonId); });
  ApplyTheme();
  Bind(wxEVT_SIZE, &CPromptFlowEditorPane::OnSize, this);
  Bind(wxEVT_PAINT, &CPromptFlowEditorPane::OnPaint, this);
  Bind(wxEVT_SHOW, &CPromptFlowEditorPane::OnShown, this);
  // Bound after the stored zoom was applied, so that restoring it does not write it straight back.
  editor_->editor->Bind(wxEVT_STC_ZOOM, &CPromptFlowEditorPane::OnZoom, this);
}

void CPromptFlowEditorPane::SetText(std::u16string_view text) {
  wxStyledTextCtrl* e = editor_->editor;
  // Scintilla ignores text changes while read-only. The flag stays off afterwards, so the new text
  // can be edited.
  e->SetReadOnly(false);
  e->SetText(platform::ui::ToWx(text));
  // Replacing the text is itself an undoable edit; without this, Undo would bring back the
  // previous prompt.
  e->EmptyUndoBuffer();
  e->SetSavePoint();
  RecolourAll();
  editor_->SyncScrollBars();
}

std::u16string CPromptFlowEditorPane::Text() const { return platform::ui::FromWx(editor_->editor->GetText()); }

void CPromptFlowEditorPane::SetSaveHandler(std::function<void(const std::u16string&)> handler) {
  saveHandler_ = std::move(handler);
}

bool CPromptFlowEditorPane::HasSelection() const {
  return editor_->editor->GetSelectionStart() != editor_->editor->GetSelectionEnd();
}

// An end position of -1 means the end of the document, so the whole text is coloured again.
void CPromptFlowEditorPane::RecolourAll() { editor_->editor->Colourise(0, -1); }

void CPromptFlowEditorPane::SetShowWhitespace(bool show) {
  wxStyledTextCtrl* e = editor_->editor;
  e->SetViewWhiteSpace(show ? wxSTC_WS_VISIBLEALWAYS : wxSTC_WS_INVISIBLE);
  editor_->SetLineEndMarks(show, palette.Accent);
  e->SetWhitespaceForeground(true, Wx(::ui::MixWeighted(palette.Accent, 41, palette.Text, 10)));
}

void CPromptFlowEditorPane::ApplyTheme() {
  BuildButtons();
  ApplyEditorColours();
  strip_->Repaint();
  // The marks take their colours from the palette, so they are set again with each theme. This
  // also replaces the choice of an earlier SetShowWhitespace call with the current setting.
  SetShowWhitespace(::ui::ShowWhitespaceSetting());
  Refresh();
}

void CPromptFlowEditorPane::BuildButtons() {
  const bool dark = ::ui::IsDarkTheme(theme);
  strip_->renderer.background = palette.StripBack;
  strip_->renderer.textColor = palette.ControlText;
  strip_->renderer.alignment = ::ui::kStripRight;
  strip_->renderer.gap = strip_->renderer.Scale(8);
  strip_->SetSpacing(8, 8);
  // ApplyTheme may run many times; emptying the strip first keeps a rerun from adding a second
  // Save and Cancel.
  strip_->ClearButtons();
  ::ui::StripButtonSpec save;
  save.id = kSaveButton;
  save.label = u"Save";
  save.kind = ::ui::kStripPrimary;
  save.fill = MakeColor(86, 125, 199);
  save.text = dark ? MakeColor(245, 247, 250) : MakeColor(255, 255, 255);
  save.border = dark ? MakeColor(67, 97, 153) : MakeColor(86, 125, 199);
  strip_->AddButton(save);
  ::ui::StripButtonSpec cancel;
  cancel.id = kCancelButton;
  cancel.label = u"Cancel";
  cancel.kind = ::ui::kStripNormal;
  cancel.fill = dark ? MakeColor(72, 64, 145) : MakeColor(92, 86, 199);
  cancel.text = MakeColor(245, 247, 250);
  cancel.border = dark ? MakeColor(60, 55, 120) : MakeColor(79, 73, 178);
  strip_->AddButton(cancel);
}

void CPromptFlowEditorPane::ApplyEditorColours() {
  wxStyledTextCtrl* e = editor_->editor;
  const bool dark = ::ui::IsDarkTheme(theme);
  const ColorRef accent = palette.Accent;
  const ColorRef back = palette.InputBack;
  const ColorRef ink = palette.EditorText;
  e->StyleSetForeground(wxSTC_STYLE_DEFAULT, Wx(ink));
  e->StyleSetBackground(wxSTC_STYLE_DEFAULT, Wx(back));
  // Copies the default style, with the two colours just set, to every other style. It has to run
  // before the loop below, whose colours and bold it would wipe out.
  e->StyleClearAll();
  struct Marked {
    int style;
    ColorRef darkText;
    ColorRef lightText;
    bool bold;
  };
  const Marked marked[] = {
      {::ui::kScriptConfigSection, MakeColor(230, 120, 120), MakeColor(176, 48, 48), true},
      {::ui::kScriptConfigComment, MakeColor(116, 176, 116), MakeColor(48, 128, 64), false},
      {::ui::kScriptConfigBrace, MakeColor(120, 180, 230), MakeColor(32, 100, 180), true},
  };
  for (const Marked& m : marked) {
    e->StyleSetForeground(m.style, Wx(dark ? m.darkText : m.lightText));
    e->StyleSetBackground(m.style, Wx(back));
    e->StyleSetBold(m.style, m.bold);
  }
  e->SetCaretForeground(Wx(palette.Caret));
  editor_->SetSelectionColors(ink, dark ? accent : ::ui::MixColor(accent, 135, back, 120),
                              ::ui::MixColor(back, 230, ::ui::MakeColor(255, 255, 255), dark ? 25 : 0));
  e->SetCaretLineVisible(true);
  e->SetCaretLineBackground(Wx(::ui::MixColor(accent, 26, back, 229)));
  e->SetCaretLineBackAlpha(28);
  e->SetMarginLeft(::ui::ScaleForDpi(10));
  e->SetMarginRight(::ui::ScaleForDpi(10));
  RecolourAll();
  e->Refresh();
  editor_->SetScrollColors(palette.ScrollTrack, palette.ScrollThumb, palette.ScrollThumbHover, palette.ScrollBorder,
                           palette.ScrollThumbPressed);
}

void CPromptFlowEditorPane::OnButtonClick(int id) {
  if (id == kSaveButton && saveHandler_) {
    // The handler receives a temporary that dies when the call ends, so a handler that needs the
    // text later must copy it.
    saveHandler_(Text());
  } else if (id == kCancelButton && cancelHandler) {
    cancelHandler();
  }
}

void CPromptFlowEditorPane::OnSize(wxSizeEvent& event) {
  event.Skip();
  const wxSize client = GetClientSize();
  const int left = ::ui::ScaleForDpi(16);
  const int top = ::ui::ScaleForDpi(14);
  const int width = std::max(0, client.x - 2 * left);
  const int bottom = std::max(top, client.y - top);
  // Keeps 52 units at 96 dpi for the gap and the strip. A client height of 300 gives bottom 286
  // and editorBottom 234: the editor is 220 high and the strip, from 244, is 42. At height 50
  // editorBottom is held at 14, so the editor shrinks to 0 and never gets a negative height.
  const int editorBottom = std::max(top, bottom - ::ui::ScaleForDpi(52));
  editor_->SetSize(left, top, width, editorBottom - top);
  const int stripTop = editorBottom + ::ui::ScaleForDpi(10);
  strip_->SetSize(left, stripTop, width, std::max(0, bottom - stripTop));
  Refresh();
}

void CPromptFlowEditorPane::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(Wx(palette.StripBack)));
  dc.Clear();
}

void CPromptFlowEditorPane::OnShown(wxShowEvent& event) {
  event.Skip();
  // Reads the zoom again, so a level written under the same key while the pane was hidden takes
  // effect when it shows.
  if (event.IsShown() && settings_) editor_->editor->SetZoom(settings_->GetInt(kEditors, kProseZoom, 0));
}

void CPromptFlowEditorPane::OnZoom(wxStyledTextEvent& event) {
  event.Skip();
  if (settings_) settings_->WriteInt(kEditors, kProseZoom, editor_->editor->GetZoom());
}

}  // namespace llm::ui
