// The prompt log window: strip, read-only editor, entry styles, placement.
#include "llm/ui/PromptLogWnd.h"

#include <wx/dc.h>
#include <wx/display.h>

#include "llm/PromptLogText.h"
#include "platform/Dpi.h"
#include "platform/TextConvert.h"
#include "platform/ui/UiMailbox.h"
#include "platform/ui/WxText.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/DpiScale.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/WindowPlacement.h"
#include "ui/WxBridge.h"

namespace llm::ui {
namespace {

// Turns prompt log entries into styled lines of a read-only editor and keeps up with the log while
// the window lives. The log's notifier only posts a message; the mailbox handler then calls
// RefreshEntries, which fetches the entries after lastShownId_ and passes their formatted lines to
// AppendStyledLine. A theme change redefines the styles, so text already shown changes colour
// without being appended again. Strip and editor must exist before the toolbar, theme and layout
// are set up. The placement is read on creation and written on hiding and on destruction.
constexpr std::u16string_view kSection = u"PromptLog";
// The mailbox handler ignores this id: whatever arrives, it looks for new entries.
constexpr int kLogChangedMessage = 0x81F5;

using ::ui::ColorRef;
using ::ui::MakeColor;
using ::ui::MixWeighted;

wxColour Wx(ColorRef color) { return ::ui::ToWxColour(color); }

// At 96 dpi. The least leaves room for the strip's buttons and a few lines.
constexpr int kDefaultWidth = 560;
constexpr int kDefaultHeight = 720;
constexpr int kLeastWidth = 300;
constexpr int kLeastHeight = 200;

// The stored values are plain pixels, as SavePlacement writes them, so only the default size is
// scaled here. With nothing stored, the position reads as -1, -1.
WindowPlacement StoredPlacement(const platform::ISettingsStore& settings) {
  return WindowPlacement{settings.GetInt(kSection, u"X", -1), settings.GetInt(kSection, u"Y", -1),
                         settings.GetInt(kSection, u"Width", ::ui::ScaleForDpi(kDefaultWidth)),
                         settings.GetInt(kSection, u"Height", ::ui::ScaleForDpi(kDefaultHeight))};
}

wxRect PlacementRect(const platform::ISettingsStore& settings) {
  // The work area is that of display 0, so a window last left on another screen opens on this one.
  return PromptLogWindowRect(StoredPlacement(settings), wxDisplay(0u).GetClientArea(), platform::CurrentDpi());
}

}  // namespace

wxRect PromptLogWindowRect(const WindowPlacement& stored, const wxRect& workArea, int dpi) {
  // The size is settled before the position, because both placing steps below need it. At 144 dpi
  // the default passed here is 840 x 1080 and the least size 450 x 300.
  const wxSize size = ::ui::UsableStoredSize(
      wxSize(stored.width, stored.height),
      wxSize(::ui::ScaleAtDpi(kDefaultWidth, dpi), ::ui::ScaleAtDpi(kDefaultHeight, dpi)),
      wxSize(::ui::ScaleAtDpi(kLeastWidth, dpi), ::ui::ScaleAtDpi(kLeastHeight, dpi)), workArea);
  const WindowPlacement placed =
      ComputePromptLogWindowRect(WindowPlacement{stored.x, stored.y, size.x, size.y},
                                 WindowPlacement{workArea.x, workArea.y, workArea.width, workArea.height}, dpi);
  // The rule above moves only a window nearly off the work area; one that
  // hangs over an edge (stored on a larger screen, say) is moved in whole.
  return ::ui::MovedInside(wxRect(placed.x, placed.y, placed.width, placed.height), workArea);
}

CPromptLogWnd::CPromptLogWnd(wxWindow* owner, platform::ISettingsStore& settings, ::ui::ThemeIndex theme)
    : wxFrame(owner, wxID_ANY, "Prompt Log", PlacementRect(settings).GetPosition(), PlacementRect(settings).GetSize(),
              wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT),
      settings_(settings),
      theme_(theme),
      palette_(::ui::GetThemePalette(theme)) {
  SetName("PromptLogWnd");
  SetMinSize(wxSize(::ui::ScaleForDpi(kLeastWidth), ::ui::ScaleForDpi(kLeastHeight)));
  strip_ = new ::ui::ButtonRendererWnd(this, kStripId);
  strip_->renderer.SetLabelFont("Segoe UI", 13, 400);
  editor_ = new ::ui::CThemedScintillaCtrl(this, kEditorId);
  wxStyledTextCtrl* e = editor_->editor;
  editor_->ConfigureForProse(10);
  e->SetViewWhiteSpace(wxSTC_WS_INVISIBLE);
  editor_->SetLineEndMarks(false);
  e->SetMarginLeft(::ui::ScaleForDpi(8));
  e->SetMarginRight(::ui::ScaleForDpi(8));
  e->SetExtraAscent(::ui::ScaleForDpi(1));
  e->SetExtraDescent(::ui::ScaleForDpi(1));
  e->SetCaretStyle(wxSTC_CARETSTYLE_INVISIBLE);
  // Without this, Scintilla would keep an undo record of each appended line for as long as the
  // window lives.
  e->SetUndoCollection(false);
  e->SetReadOnly(true);
  BuildToolbar();
  ApplyEditorTheme();
  // The size handler is bound only below, so the first layout is done by hand.
  PlaceChildren();
  Bind(wxEVT_SIZE, &CPromptLogWnd::OnSize, this);
  Bind(wxEVT_ERASE_BACKGROUND, &CPromptLogWnd::OnErase, this);
  Bind(wxEVT_CLOSE_WINDOW, &CPromptLogWnd::OnCloseBox, this);

  // Any thread may log; the notice reaches this window on the UI thread.
  mailbox_ = std::make_unique<platform::ui::UiMailbox>(
      [this](int, int64_t, std::unique_ptr<platform::ui::MessagePayload>) { RefreshEntries(); });
  // Installed before the first RefreshEntries, so an entry logged in between is either read by
  // that call or announced by a message. A notice for entries already read finds nothing and does
  // no harm. The lambda holds only the mailbox's sender, not the window.
  PromptLog::Get().SetNotifier([sender = mailbox_->Sender()] { sender.Post(kLogChangedMessage); });
  RefreshEntries();
}

CPromptLogWnd::~CPromptLogWnd() {
  // First the log stops posting, then the mailbox closes, so that no late notice calls
  // RefreshEntries on a window being destroyed.
  PromptLog::Get().SetNotifier({});
  mailbox_->Close();
  // The native window still exists here, as the wxFrame base is destroyed after this body, so its
  // rectangle can still be read.
  SavePlacement();
}

void CPromptLogWnd::SetTheme(::ui::ThemeIndex theme) {
  theme_ = theme;
  palette_ = ::ui::GetThemePalette(theme);
  BuildToolbar();
  ApplyEditorTheme();
  Refresh();
}

void CPromptLogWnd::Toggle() {
  if (IsShown()) {
    SavePlacement();
    Hide();
    return;
  }
  // Picks up entries whose notice is still waiting in the mailbox, so the text is up to date when
  // the window appears.
  RefreshEntries();
  Show();
  Raise();
}

void CPromptLogWnd::SavePlacement() {
  // The rectangle of a minimised or maximised window is not its normal one; the placement stored
  // earlier is kept instead.
  if (IsIconized() || IsMaximized()) return;
  const wxRect rect = GetRect();
  settings_.WriteInt(kSection, u"X", rect.x);
  settings_.WriteInt(kSection, u"Y", rect.y);
  settings_.WriteInt(kSection, u"Width", rect.width);
  settings_.WriteInt(kSection, u"Height", rect.height);
}

void CPromptLogWnd::BuildToolbar() {
  const bool dark = ::ui::IsDarkTheme(theme_);
  strip_->renderer.background = palette_.StripBack;
  strip_->renderer.textColor = palette_.ControlText;
  strip_->renderer.alignment = ::ui::kStripLeft;
  strip_->renderer.gap = strip_->renderer.Scale(6);
  strip_->SetSpacing(5, 5);
  strip_->ClearButtons();
  ::ui::StripButtonSpec clear;
  clear.id = kClearButton;
  clear.label = u"Clear";
  clear.kind = ::ui::kStripNormal;
  clear.text = 0xFAF7F5;
  clear.fill = dark ? 0x914048 : 0xC7565C;
  clear.border = dark ? 0x78373C : 0xB2494F;
  strip_->AddButton(clear);
  ::ui::StripButtonSpec follow;
  follow.id = kAutoScrollButton;
  follow.label = u"Auto-scroll";
  follow.kind = ::ui::kStripCheck;
  // The strip is rebuilt on every theme change; taking the state from autoScroll_ keeps the box in
  // step with what the window does.
  follow.checked = autoScroll_;
  follow.fill = palette_.InputBack;
  follow.text = dark ? 0xD2C9C4 : 0x5A5A5A;
  follow.border = dark ? 0x5C5451 : 0xD2CDCD;
  strip_->AddButton(follow);
  strip_->SetClickHandler([this](int id) { OnToolbarClick(id); });
  strip_->Repaint();
}

void CPromptLogWnd::OnToolbarClick(int id) {
  if (id == kClearButton) {
    // lastShownId_ is left alone, so the next refresh still asks only for entries after the last
    // one shown.
    PromptLog::Get().Clear();
    wxStyledTextCtrl* e = editor_->editor;
    e->SetReadOnly(false);
    e->ClearAll();
    e->SetReadOnly(true);
    editor_->SyncScrollBars();
  } else if (id == kAutoScrollButton) {
    // Reads the state from the button instead of flipping autoScroll_, so the two cannot drift
    // apart. A button that is not found counts as off.
    const ::ui::StripButton* button = strip_->renderer.Find(kAutoScrollButton);
    autoScroll_ = button != nullptr && button->spec.checked;
  }
}

void CPromptLogWnd::ApplyEditorTheme() {
  wxStyledTextCtrl* e = editor_->editor;
  const ColorRef accent = palette_.Accent;
  const ColorRef back = palette_.InputBack;
  const ColorRef ink = palette_.EditorText;
  e->StyleSetForeground(wxSTC_STYLE_DEFAULT, Wx(ink));
  e->StyleSetBackground(wxSTC_STYLE_DEFAULT, Wx(back));
  // Resets all styles to the default just set, the entry styles included, which is why
  // DefineEntryStyles has to run after it.
  e->StyleClearAll();
  e->SetSelForeground(true, Wx(ink));
  e->SetSelBackground(true, Wx(::ui::IsDarkTheme(theme_) ? accent : MixWeighted(accent, 9, back, 8)));
  e->SetCaretForeground(Wx(palette_.Caret));
  DefineEntryStyles();
  editor_->SetScrollColors(palette_.ScrollTrack, palette_.ScrollThumb, palette_.ScrollThumbHover,
                           palette_.ScrollBorder, palette_.ScrollThumbPressed);
  e->Refresh();
}

void CPromptLogWnd::DefineEntryStyles() {
  wxStyledTextCtrl* e = editor_->editor;
  const ColorRef accent = palette_.Accent;
  const ColorRef back = palette_.InputBack;
  const ColorRef caret = palette_.Caret;
  const ColorRef ink = palette_.EditorText;
  const ColorRef system = MakeColor(150, 95, 200);
  const ColorRef other = MakeColor(70, 130, 210);
  const ColorRef assistant = MakeColor(75, 160, 95);
  const ColorRef failure = MakeColor(200, 70, 70);
  struct Style {
    int number;
    ColorRef text;
    ColorRef back;
    bool bold;
    bool toLineEnd;
  };
  const Style styles[] = {
      {kPromptLogHeader, caret, MixWeighted(accent, 14, back, 37), true, true},
      {kPromptLogSystemLabel, MixWeighted(ink, 23, system, 28), MixWeighted(back, 73, system, 12), true, true},
      {kPromptLogOtherLabel, MixWeighted(ink, 23, other, 28), MixWeighted(back, 73, other, 12), true, true},
      {kPromptLogAssistantLabel, MixWeighted(ink, 23, assistant, 28), MixWeighted(back, 73, assistant, 12), true, true},
      {kPromptLogSystemText, ink, MixWeighted(back, 241, system, 14), false, true},
      {kPromptLogOtherText, ink, MixWeighted(back, 241, other, 14), false, true},
      {kPromptLogAssistantText, ink, MixWeighted(back, 241, assistant, 14), false, true},
      {kPromptLogReply, MixWeighted(ink, 29, assistant, 22), back, false, false},
      {kPromptLogFailedReply, MixWeighted(ink, 7, failure, 10), back, true, false},
  };
  for (const Style& style : styles) {
    e->StyleSetForeground(style.number, Wx(style.text));
    e->StyleSetBackground(style.number, Wx(style.back));
    e->StyleSetBold(style.number, style.bold);
    // A filled style paints its background on to the right edge, so headers and messages show as
    // solid bands. The two reply styles use the editor's own background, where filling would
    // change nothing.
    e->StyleSetEOLFilled(style.number, style.toLineEnd);
  }
}

void CPromptLogWnd::RefreshEntries() {
  // Several notices may arrive for entries that one call has already shown. With lastShownId_ at 4
  // and entries 5 and 6 waiting, the first call appends both and moves the mark to 6; the second
  // gets an empty list and leaves the view where it is.
  const std::vector<PromptLogEntry> entries = PromptLog::Get().EntriesAfter(lastShownId_);
  for (const PromptLogEntry& entry : entries) {
    for (const PromptLogLine& line : FormatPromptLogEntry(entry)) AppendStyledLine(line.text, line.style);
    lastShownId_ = entry.id;
  }
  if (entries.empty()) return;
  wxStyledTextCtrl* e = editor_->editor;
  if (autoScroll_) e->GotoPos(e->GetLength());
  editor_->SyncScrollBars();
}

void CPromptLogWnd::AppendStyledLine(std::u16string_view text, int style) {
  const std::string bytes = platform::Utf16ToUtf8(std::u16string(text) + u"\n");
  wxStyledTextCtrl* e = editor_->editor;
  // Taken before the append, this is where the new line will begin and its styling must start.
  const int start = e->GetLength();
  e->SetReadOnly(false);
  e->AppendText(platform::ui::Utf8ToWx(bytes));
  e->SetReadOnly(true);
  e->StartStyling(start);
  // Scintilla counts positions in UTF-8 bytes, so the length is that of the converted text: "é"
  // with its line break is 3 bytes, though only 2 UTF-16 units. Counting units would leave the end
  // of the line unstyled. The line break is styled too, which the filled styles need to reach the
  // right edge.
  e->SetStyling(static_cast<int>(bytes.size()), style);
}

std::u16string CPromptLogWnd::Text() const { return platform::ui::FromWx(editor_->editor->GetText()); }

int CPromptLogWnd::StyleAt(int position) const { return editor_->editor->GetStyleAt(position); }

void CPromptLogWnd::PlaceChildren() {
  const wxSize client = GetClientSize();
  // A minimised window can report an empty client area; the children then keep their last layout.
  if (client.x <= 0 || client.y <= 0) return;
  const int stripHeight = ::ui::ScaleForDpi(36);
  strip_->SetSize(0, 0, client.x, stripHeight);
  editor_->SetSize(0, stripHeight, client.x, std::max(0, client.y - stripHeight));
}

void CPromptLogWnd::OnSize(wxSizeEvent& event) {
  event.Skip();
  PlaceChildren();
  // Lines wrap anew at the new width; the end stays in view.
  if (autoScroll_) editor_->editor->GotoPos(editor_->editor->GetLength());
}

void CPromptLogWnd::OnErase(wxEraseEvent& event) {
  wxDC* dc = event.GetDC();
  if (!dc) return;
  dc->SetBackground(wxBrush(Wx(palette_.StripBack)));
  dc->Clear();
}

void CPromptLogWnd::OnCloseBox(wxCloseEvent& event) {
  // A close that cannot be refused goes on to the default handler, which destroys the frame, and
  // the destructor saves the placement. Otherwise the event is not skipped, so the window is only
  // hidden and goes on collecting entries.
  if (!event.CanVeto()) {
    event.Skip();
    return;
  }
  SavePlacement();
  Hide();
}

}  // namespace llm::ui
