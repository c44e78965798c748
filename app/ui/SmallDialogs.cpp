/*
 * Runs three modal dialogs that pass their value through public members: the caller fills text,
 * prefix or number, calls DoModal and reads the same member afterwards. DoModal creates the window
 * on first use, and that is when the members are copied into the controls, so they must be set
 * before it. OK runs Finish, which copies the control back into the member, and only then ends the
 * modal loop. On Cancel the member keeps what it held, though the editor dialog still runs Finish
 * to store its size.
 */
#include "app/ui/SmallDialogs.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <charconv>

#include "app/AppSettings.h"
#include "platform/Numbers.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/EditorContainerModel.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/WindowPlacement.h"
#include "ui/WxBridge.h"

namespace appui {

using platform::ui::FromWx;
using platform::ui::ToWx;
using ui::ScaleForDpi;

namespace {

// Narrows a half-open range from both ends, so " 12 " ends with start 1 and end 3 and gives "12".
// Text of spaces alone lets start reach end and gives an empty string.
std::u16string Trim(std::u16string_view text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && platform::unicode::IsSpace(text[start])) ++start;
  while (end > start && platform::unicode::IsSpace(text[end - 1])) --end;
  return std::u16string(text.substr(start, end - start));
}

}  // namespace

// Works up from the bottom edge. With unscaled sizes a 400 by 300 client gives an editor from 8,8
// to 392,258, OK from 224 to 304 and Cancel from 312 to 392, both between 266 and 292, so a gap of
// 8 separates all three.
EditorDlgLayout ComputeEditorDlgLayout(int width, int height) {
  const int g = ScaleForDpi(8);
  const int w = ScaleForDpi(80);
  const int h = ScaleForDpi(26);
  EditorDlgLayout l;
  l.editor = {g, g, width - g, height - 2 * g - h};
  const int top = height - h - g;
  l.cancel = {width - w - g, top, width - g, top + h};
  l.ok = {width - 2 * g - 2 * w, top, width - 2 * g - w, top + h};
  return l;
}

// Text that does not parse and numbers below 1 both end as 1: "abc", "-4" and "99999999999", which
// overflows int, all give 1, while " 12 " gives 12.
int ReadVersionNumber(std::u16string_view text) {
  const std::string ascii = platform::Utf16ToUtf8(Trim(text));
  int value = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // from_chars stops at the first character it cannot use and still reports success, so "3a" would
  // pass as 3 without the test that the whole text was consumed.
  if (error != std::errc() || end != ascii.data() + ascii.size()) value = 0;
  return std::max(value, 1);
}

CEditorDlg::CEditorDlg(wxWindow* parent, platform::ISettingsStore* settings) : settings_(settings), parent_(parent) {}

// Reads title, text, fontSize, theme and palette once, while building the window. The order
// matters: the size is set before centring, and the editor is configured before the text goes in.
bool CEditorDlg::CreateDialog() {
  if (!Create(parent_, wxID_ANY, title.empty() ? wxString("Editor") : ToWx(title), wxDefaultPosition,
              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)) {
    return false;
  }
  namespace keys = app::settingkeys;
  const int width = settings_ ? settings_->GetInt(keys::kEditorDlgWidth.section, keys::kEditorDlgWidth.name,
                                                  keys::kEditorDlgWidthDefault)
                              : keys::kEditorDlgWidthDefault;
  const int height = settings_ ? settings_->GetInt(keys::kEditorDlgHeight.section, keys::kEditorDlgHeight.name,
                                                   keys::kEditorDlgHeightDefault)
                               : keys::kEditorDlgHeightDefault;
  const wxSize least(ScaleForDpi(300), ScaleForDpi(220));
  SetMinSize(least);
  // The stored size is not used as read: the default size, the minimum and the parent's work area
  // go in with it to get one that fits.
  SetSize(::ui::UsableStoredSize(wxSize(width, height),
                                 wxSize(keys::kEditorDlgWidthDefault, keys::kEditorDlgHeightDefault), least,
                                 ::ui::WorkAreaOf(parent_)));
  if (parent_) CentreOnParent();
  else CentreOnScreen();
  // The dialog owns its three children and deletes them with itself, so the raw pointers need no
  // cleanup. Their creation order is also the tab order.
  editor_ = new wxStyledTextCtrl(this, 1001, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxTAB_TRAVERSAL);
  ok_ = new wxButton(this, wxID_OK, "OK");
  cancel_ = new wxButton(this, wxID_CANCEL, "Cancel");
  SetDefaultItem(ok_);
  Configure();
  if (!text.empty()) {
    const std::string utf8 = platform::Utf16ToUtf8(text);
    editor_->SetTextRaw(utf8.c_str());
    // Inserting the text counts as an edit. Without clearing the buffer the user's first undo
    // could empty the editor.
    editor_->EmptyUndoBuffer();
    editor_->SetSavePoint();
    editor_->GotoPos(0);
  }
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    Layout2();
    e.Skip();
  });
  // Finish comes first so that text is up to date when DoModal returns. EndModal is valid only in
  // a modal loop, hence the IsModal test for a window made by CreateDialog alone.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    Finish(true);
    if (IsModal()) EndModal(wxID_OK);
  }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    Finish(false);
    if (IsModal()) EndModal(wxID_CANCEL);
  }, wxID_CANCEL);
  // SetSize ran before the size handler was bound, so the first layout is done by hand.
  Layout2();
  editor_->SetFocus();
  return true;
}

int CEditorDlg::DoModal() {
  // The handle is null until Create has succeeded, so a second call shows the same window again. A
  // failed creation reads as Cancel to the caller.
  if (!GetHandle() && !CreateDialog()) return wxID_CANCEL;
  return platform::ui::ShowModalDialog(*this);
}

void CEditorDlg::Configure() {
  wxStyledTextCtrl* e = editor_;
  e->SetWrapMode(wxSTC_WRAP_WORD);
  e->SetWrapVisualFlags(wxSTC_WRAPVISUALFLAG_NONE);
  // Starts from the smallest scroll width and lets tracking widen it to the lines shown, in place
  // of Scintilla's wide fixed default.
  e->SetScrollWidth(1);
  e->SetScrollWidthTracking(true);
  const bool ws = ui::ShowWhitespaceSetting();
  e->SetViewWhiteSpace(ws ? wxSTC_WS_VISIBLEALWAYS : wxSTC_WS_INVISIBLE);
  if (ws) ui::ShowLineEndMarks(*e);
  e->SetUseTabs(false);
  // New lines are typed as LF, and pasted line ends are converted to match.
  e->SetEOLMode(wxSTC_EOL_LF);
  e->SetPasteConvertEndings(true);
  e->SetCaretWidth(ScaleForDpi(2));
  e->SetEdgeMode(wxSTC_EDGE_NONE);
  e->SetMultipleSelection(false);
  e->SetVirtualSpaceOptions(0);
  e->SetMarginWidth(0, 0);
  e->SetMarginWidth(1, 0);
  e->StyleResetDefault();
  e->StyleSetFaceName(wxSTC_STYLE_DEFAULT, "Segoe UI");
  e->StyleSetSize(wxSTC_STYLE_DEFAULT, fontSize);
  e->StyleSetVisible(wxSTC_STYLE_DEFAULT, true);
  // StyleClearAll copies the default style to every other style, so face and size must be set
  // before it.
  e->StyleClearAll();
  e->SetExtraAscent(ScaleForDpi(2));
  e->SetExtraDescent(ScaleForDpi(2));
  e->SetReadOnly(false);
  ApplyEditorTheme();
}

// Does nothing before the editor exists; Configure calls it again at creation, so a palette set
// early still takes effect. The second StyleClearAll spreads the colours and keeps the font
// already in the default style.
void CEditorDlg::ApplyEditorTheme() {
  if (!editor_) return;
  wxStyledTextCtrl* e = editor_;
  const ui::EditorThemeColors c = ui::ComputeEditorThemeColors(palette, theme);
  e->StyleSetForeground(wxSTC_STYLE_DEFAULT, ui::ToWxColour(c.text));
  e->StyleSetBackground(wxSTC_STYLE_DEFAULT, ui::ToWxColour(c.back));
  e->StyleClearAll();
  e->SetCaretForeground(ui::ToWxColour(c.caret));
  e->SetSelForeground(true, ui::ToWxColour(c.text));
  e->SetSelBackground(true, ui::ToWxColour(c.selectionBack));
  e->SetCaretLineVisible(true);
  e->SetCaretLineBackground(ui::ToWxColour(c.caretLineBack));
  e->SetCaretLineBackAlpha(28);
  e->SetMarginLeft(ScaleForDpi(10));
  e->SetMarginRight(ScaleForDpi(10));
  e->Refresh();
}

// Before creation only the field changes and Configure uses it later. Afterwards the size has to
// be spread to all styles again.
void CEditorDlg::ResetFontSize() {
  fontSize = 11;
  if (!editor_) return;
  editor_->StyleSetSize(wxSTC_STYLE_DEFAULT, fontSize);
  editor_->StyleClearAll();
  ApplyEditorTheme();
}

void CEditorDlg::Layout2() {
  if (!editor_ || !ok_ || !cancel_) return;
  const wxSize client = GetClientSize();
  const EditorDlgLayout l = ComputeEditorDlgLayout(client.x, client.y);
  editor_->SetSize(ui::ToWxRect(l.editor));
  ok_->SetSize(ui::ToWxRect(l.ok));
  cancel_->SetSize(ui::ToWxRect(l.cancel));
}

// Only OK replaces text, but both answers store the size. GetSize is the outer size, the same
// measure SetSize takes in CreateDialog, so the dialog does not shrink or grow from one run to the
// next.
void CEditorDlg::Finish(bool ok) {
  if (ok && editor_) {
    const wxCharBuffer buffer = editor_->GetTextRaw();
    text = platform::Utf8ToUtf16(std::string_view(buffer.data(), buffer.length()));
  }
  if (settings_) {
    namespace keys = app::settingkeys;
    const wxSize size = GetSize();
    settings_->WriteInt(keys::kEditorDlgWidth.section, keys::kEditorDlgWidth.name, size.x);
    settings_->WriteInt(keys::kEditorDlgHeight.section, keys::kEditorDlgHeight.name, size.y);
  }
}

CAddSummaryPointsDlg::CAddSummaryPointsDlg(wxWindow* parent) : parent_(parent) {}

bool CAddSummaryPointsDlg::CreateDialog() {
  if (!Create(parent_, wxID_ANY, "Add Summary Points")) return false;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Insert a summary block before each paragraph starting with:"), 0,
             wxALL, ScaleForDpi(10));
  edit_ = new wxTextCtrl(this, 1018, ToWx(prefix));
  sizer->Add(edit_, 0, wxEXPAND | wxLEFT | wxRIGHT, ScaleForDpi(10));
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, ScaleForDpi(10));
  SetSizerAndFit(sizer);
  // Only OK is bound. Cancel is left to wxDialog, which closes without Finish, so prefix stays as
  // it was.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    Finish();
    if (IsModal()) EndModal(wxID_OK);
  }, wxID_OK);
  edit_->SetFocus();
  edit_->SelectAll();
  return true;
}

int CAddSummaryPointsDlg::DoModal() {
  if (!GetHandle() && !CreateDialog()) return wxID_CANCEL;
  return platform::ui::ShowModalDialog(*this);
}

// Needs the created edit control. An entry of spaces alone becomes an empty prefix.
void CAddSummaryPointsDlg::Finish() { prefix = Trim(FromWx(edit_->GetValue())); }

CSwitchAllToDlg::CSwitchAllToDlg(wxWindow* parent) : parent_(parent) {}

bool CSwitchAllToDlg::CreateDialog() {
  if (!Create(parent_, wxID_ANY, "Switch All to Variation")) return false;
  const int pad = ScaleForDpi(10);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Set the live version for all paragraphs to:"), 0, wxALL, pad);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  edit_ = new wxTextCtrl(this, 1016, wxEmptyString, wxDefaultPosition, wxSize(ScaleForDpi(60), -1));
  spin_ = new wxSpinButton(this, 1017, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
  // Bounds the arrow control only; a typed number may be higher.
  spin_->SetRange(1, 9999);
  row->Add(edit_, 0, wxALIGN_CENTER_VERTICAL);
  row->Add(spin_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, ScaleForDpi(4));
  sizer->Add(row, 0, wxALIGN_CENTER_HORIZONTAL);
  auto* note = new wxStaticText(this, wxID_ANY,
                                "Every block's Live version will be set to the same index (if a paragraph doesn't "
                                "have that many variations, the last one will be set)");
  note->Wrap(ScaleForDpi(260));
  sizer->Add(note, 0, wxALL, pad);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, pad);
  SetSizerAndFit(sizer);
  // The up arrow raises the number: each arrow moves it by one and the
  // control keeps no position of its own.
  spin_->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent& e) {
    StepBy(-1);
    e.Veto();
  });
  spin_->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent& e) {
    StepBy(1);
    e.Veto();
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    Finish();
    if (IsModal()) EndModal(wxID_OK);
  }, wxID_OK);
  // Comes last because it fills, focuses and selects the edit field.
  ShowNumber(number);
  return true;
}

int CSwitchAllToDlg::DoModal() {
  if (!GetHandle() && !CreateDialog()) return wxID_CANCEL;
  return platform::ui::ShowModalDialog(*this);
}

// ChangeValue sets the text without sending a text event. The number is left selected so that
// typing replaces it.
void CSwitchAllToDlg::ShowNumber(int value) {
  value = std::max(value, 1);
  const std::string digits = platform::FormatInt(value);
  edit_->ChangeValue(wxString::FromAscii(digits.data(), digits.size()));
  edit_->SetFocus();
  edit_->SelectAll();
}

// Starts from the text as typed and subtracts: "4" with step -1 becomes 5, and "1" with step 1
// gives 0, which ShowNumber raises to 1.
void CSwitchAllToDlg::StepBy(int step) { ShowNumber(ReadVersionNumber(FromWx(edit_->GetValue())) - step); }

// Writes the number back to the field, so an entry such as "abc" is seen as the 1 it was read as.
void CSwitchAllToDlg::Finish() {
  number = ReadVersionNumber(FromWx(edit_->GetValue()));
  ShowNumber(number);
}

}  // namespace appui
