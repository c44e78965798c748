// The script runner pane: layout, buttons, the run and its reports, markers,
// live analysis, the last script, Load and Save.
#include "script/ui/ScriptRunnerPane.h"

#include <wx/dcbuffer.h>
#include <wx/stc/stc.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include "app/UserFolders.h"
#include "platform/TextConvert.h"
#include "platform/ui/UiMailbox.h"
#include "platform/ui/WxText.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptFile.h"
#include "script/ScriptLexer.h"
#include "script/ScriptParser.h"
#include "script/ScriptScopeCheck.h"
#include "script/host/ScriptRunSession.h"
#include "script/ui/ScriptRunnerLexer.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/DpiScale.h"
#include "ui/FormLayout.h"
#include "ui/MarqueeProgressWnd.h"
#include "ui/ScriptFindBar.h"
#include "ui/ScriptLogWnd.h"
#include "ui/SplitterControl.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/UniversalInputDlg.h"
#include "ui/WxBridge.h"

namespace script::ui {
namespace {

using ::ui::ColorRef;
using ::ui::MakeColor;
using ::ui::ScaleForDpi;

constexpr std::u16string_view kEditors = u"Editors";
constexpr std::u16string_view kScriptZoom = u"ScriptZoom";
// The id given to posted run reports. The mailbox handler ignores the id and recognises a report
// by its payload type, so the two sides agree through ReportPayload rather than through this
// number.
constexpr int kRunReport = 0x80D1;
constexpr std::string_view kLastScript = "the last script";

wxColour Wx(ColorRef color) { return ::ui::ToWxColour(color); }

// Carries one closure from the worker through the mailbox. The handler set in the constructor
// casts the payload back to this type and calls the closure, which is how run reports come to
// execute on the UI thread.
struct ReportPayload : platform::ui::MessagePayload {
  explicit ReportPayload(std::function<void()> run) : report(std::move(run)) {}
  std::function<void()> report;
};

std::u16string Number(int64_t value) { return platform::Utf8ToUtf16(std::to_string(value)); }

// Every lone LF becomes CR LF; CR and CR LF stay.
std::u16string WithCrLf(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The test for i == 0 must come first, since there is no character before the first one to
    // look at. "a\nb\r\n" becomes "a\r\nb\r\n": the first LF gains a CR, the second already has
    // one.
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
    out += text[i];
  }
  return out;
}

std::u16string Trimmed(std::u16string_view text) {
  const size_t first = text.find_first_not_of(u" \t\r\n");
  // Text made up of nothing but blanks and line ends gives an empty result. Callers rely on that
  // to tell that there is nothing to search for.
  if (first == std::u16string_view::npos) return {};
  const size_t last = text.find_last_not_of(u" \t\r\n");
  return std::u16string(text.substr(first, last - first + 1));
}

ColorRef Darkened(ColorRef c, int amount) {
  // Stops each channel at 0, so a near-black background stays valid: a channel of 6 darkened by 10
  // gives 0, not -4.
  return ::ui::MapChannels(c, [amount](int v) { return std::max(0, v - amount); });
}

::ui::StripButtonSpec Spec(int id, const char16_t* label, int kind, ColorRef fill, ColorRef text, ColorRef border) {
  ::ui::StripButtonSpec spec;
  spec.id = id;
  spec.label = label;
  spec.kind = kind;
  spec.fill = fill;
  spec.text = text;
  spec.border = border;
  return spec;
}

}  // namespace

// The order of steps matters here. The child windows come first because everything after touches
// them, the mailbox precedes the session that posts through it, and the saved zoom and the last
// script are put in place before the editor events are bound. Restoring them therefore neither
// writes the zoom back to the settings nor starts the analysis timer.
CScriptRunnerPane::CScriptRunnerPane(wxWindow* parent, platform::ISettingsStore* settings)
    : wxWindow(parent, kPaneId, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxBORDER_NONE),
      settings_(settings),
      analysisTimer_(this) {
  SetName("ScriptRunnerPane");
  // wxAutoBufferedPaintDC needs this background style. It also means nothing is erased before
  // painting, so OnPaint has to fill the whole client area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  strip_ = new ::ui::ButtonRendererWnd(this, kStripId);
  strip_->SetWindowStyleFlag(strip_->GetWindowStyleFlag() | wxCLIP_SIBLINGS);
  editor_ = new ::ui::CThemedScintillaCtrl(this, kEditorId, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
  progress_ = new ::ui::CMarqueeProgressWnd(this, kProgressId);
  splitter_ = new ::ui::CSplitterControl(this, kSplitterId);
  splitter_->orientation = 1;
  splitter_->thickness = std::max(2, ScaleForDpi(6));
  log_ = new ::ui::CScriptLogWnd(this, kLogId);
  log_->SetLogFont({"Consolas", ScaleForDpi(12), 400});
  if (settings_) liveAnalysis_ = settings_->GetInt(u"Script", u"LiveAnalysis", 1) != 0;

  ConfigureEditor();
  if (settings_) editor_->editor->SetZoom(settings_->GetInt(kEditors, kScriptZoom, 0));
  editor_->AttachLexer(std::make_shared<CScriptRunnerLexer>());
  splitter_->SetDragHandler([this](int position) {
    const int height = GetClientSize().y;
    // Turns the bar's position into the height left below it, the reverse of the sum in Relayout.
    // Unscaled, with a client height of 600, a position of 400, a thickness of 6 and a gap of 4,
    // the log gets 190. The value is stored as it comes; Relayout clamps it when it is used.
    logHeight_ = height - (position + splitter_->thickness + ScaleForDpi(4));
    Relayout();
  });
  strip_->SetClickHandler([this](int id) { OnButton(id); });

  mailbox_ = std::make_unique<platform::ui::UiMailbox>(
      [](int, int64_t, std::unique_ptr<platform::ui::MessagePayload> payload) {
        if (auto* report = dynamic_cast<ReportPayload*>(payload.get()); report && report->report) report->report();
      });
  script::host::ScriptRunLinks links;
  // The post and wait closures hold a copy of the sender and not the pane, so the worker can call
  // them without reaching into any window.
  const platform::ui::MailboxSender sender = mailbox_->Sender();
  links.post = [sender](std::function<void()> report) {
    return sender.Post(kRunReport, 0, std::make_unique<ReportPayload>(std::move(report)));
  };
  links.runAndWait = [sender](const std::function<void()>& closure) { return sender.RunAndWait(closure); };
  links.close = [this] { mailbox_->Close(); };
  script::host::ScriptRunDisplay display;
  display.output = [this](const std::u16string& text) { AppendOutput(text); };
  display.done = [this](bool succeeded, int32_t line) { OnRunDone(succeeded, line); };
  session_ = std::make_unique<script::host::ScriptRunSession>(std::move(links), std::move(display));

  ApplyTheme();
  const std::filesystem::path lastScript = LastScriptPath();
  // Runs before the file is read and its result is not consulted, because showing the script does
  // not depend on it. SaveLastScript asks again before it overwrites the file, and skips the write
  // on false.
  if (!lastScript.empty()) KeepScriptFileBeforeWriting(lastScript, kLastScript);
  if (auto file = ReadScriptFile(lastScript); file && !file->text.empty()) ShowScriptFile(*file);

  findBar_ = new ::ui::CScriptFindBar(this);
  // ApplyTheme ran before the bar existed and passed it over, so the bar gets its first colours
  // here.
  findBar_->SetTheme(theme, palette);
  findBar_->SetFindCallback([this](bool backward) {
    // The bar's text is copied to findText_, which F3 in the editor also uses, so a search begun
    // in the bar can be carried on after the bar is closed.
    findText_ = findBar_->GetFindText();
    if (findText_.empty()) return;
    if (backward) {
      FindPrevious(findBar_->matchCase, findBar_->wholeWord);
    } else {
      FindNext(true, findBar_->matchCase, findBar_->wholeWord);
    }
  });
  findBar_->SetCloseCallback([this] {
    findBar_->Hide();
    editor_->editor->SetFocus();
  });

  wxStyledTextCtrl* e = editor_->editor;
  e->Bind(wxEVT_STC_MODIFIED, &CScriptRunnerPane::OnEditorModified, this);
  e->Bind(wxEVT_STC_CHARADDED, &CScriptRunnerPane::OnEditorCharAdded, this);
  e->Bind(wxEVT_STC_ZOOM, &CScriptRunnerPane::OnEditorZoom, this);
  e->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    // Keys the pane does not use must be skipped, otherwise typing and cursor movement would never
    // reach the editor.
    if (!HandleEditorKey(event.GetKeyCode(), event.ControlDown(), event.ShiftDown())) event.Skip();
  });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { AnalyzeLive(); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    Relayout();
  });
  Bind(wxEVT_PAINT, &CScriptRunnerPane::OnPaint, this);
  Relayout();
}

CScriptRunnerPane::~CScriptRunnerPane() {
  analysisTimer_.Stop();
  // Cancels a run, releases a worker waiting for this thread and joins it.
  session_->Shutdown();
  // The editor can still be read at this point, as wxWidgets destroys child windows in the base
  // class destructor, after this body has ended.
  SaveLastScript();
}

// ---- Editor set-up and colours ----

void CScriptRunnerPane::ConfigureEditor() {
  // Must come first, so that the script editor's own choices below, such as no wrapping and the
  // margins, have the last word over the prose set-up.
  editor_->ConfigureForProse(11);
  editor_->horizontalBarEnabled = true;
  wxStyledTextCtrl* e = editor_->editor;
  e->SetWrapMode(wxSTC_WRAP_NONE);
  // The width grows with the longest line shown, from nothing.
  e->SetScrollWidth(1);
  e->SetScrollWidthTracking(true);
  e->SetMarginType(0, wxSTC_MARGIN_NUMBER);
  e->SetMarginWidth(0, ScaleForDpi(40));
  e->SetMarginWidth(1, 0);
  e->SetMarginWidth(2, 0);
  e->SetUseTabs(false);
  e->SetTabWidth(2);
  e->SetIndent(2);
  e->MarkerDefine(kErrorMarker, wxSTC_MARK_BACKGROUND);
  e->MarkerDefine(kWarningMarker, wxSTC_MARK_BACKGROUND);
  e->StyleSetFaceName(wxSTC_STYLE_DEFAULT, "Consolas");
  e->StyleSetSize(wxSTC_STYLE_DEFAULT, 11);
  // Copies the default style to all the other styles, so the face and size have to be set before
  // it. Any style set earlier would be overwritten.
  e->StyleClearAll();
  // Limits modification events to inserted and deleted text. Restyling and marker changes then do
  // not reach OnEditorModified, so the marks an analysis pass sets cannot start another pass.
  e->SetModEventMask(wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT);
  editor_->RecalcLayout();
}

void CScriptRunnerPane::ApplyEditorColours() {
  wxStyledTextCtrl* e = editor_->editor;
  const bool dark = ::ui::IsDarkTheme(theme);
  const ColorRef back = palette.InputBack;
  e->StyleSetForeground(wxSTC_STYLE_DEFAULT, Wx(palette.EditorText));
  e->StyleSetBackground(wxSTC_STYLE_DEFAULT, Wx(back));
  // Spreads the default text colour and background over all styles, and wipes the token colours in
  // doing so. The loop below must therefore follow it on each theme change.
  e->StyleClearAll();
  struct StyleColour {
    int style;
    ColorRef light, darkColour;
    bool bold, italic;
  };
  const StyleColour styles[] = {
      {kScriptStyleKeyword, MakeColor(0, 0, 200), MakeColor(86, 156, 214), true, false},
      {kScriptStyleString, MakeColor(163, 21, 21), MakeColor(206, 145, 120), false, false},
      {kScriptStyleComment, MakeColor(0, 128, 0), MakeColor(106, 153, 85), false, true},
      {kScriptStyleNumber, MakeColor(9, 134, 88), MakeColor(181, 206, 168), false, false},
      {kScriptStyleLibrary, MakeColor(121, 94, 38), MakeColor(220, 220, 170), false, false},
      {kScriptStyleConstant, MakeColor(30, 102, 184), MakeColor(156, 220, 254), true, false},
      {kScriptStyleMethod, MakeColor(120, 60, 180), MakeColor(180, 130, 220), false, false},
  };
  for (const StyleColour& s : styles) {
    e->StyleSetForeground(s.style, Wx(dark ? s.darkColour : s.light));
    e->StyleSetBackground(s.style, Wx(back));
    e->StyleSetBold(s.style, s.bold);
    e->StyleSetItalic(s.style, s.italic);
  }
  e->StyleSetForeground(wxSTC_STYLE_LINENUMBER, Wx(dark ? MakeColor(120, 120, 120) : MakeColor(160, 160, 160)));
  e->StyleSetBackground(wxSTC_STYLE_LINENUMBER, Wx(Darkened(back, 10)));
  e->SetFoldMarginColour(true, Wx(Darkened(back, 10)));
  e->SetFoldMarginHiColour(true, Wx(Darkened(back, 10)));
  e->MarkerSetBackground(kErrorMarker, Wx(dark ? MakeColor(110, 30, 30) : MakeColor(255, 200, 200)));
  const ColorRef warm = dark ? MakeColor(230, 180, 60) : MakeColor(245, 200, 80);
  e->MarkerSetBackground(kWarningMarker, Wx(::ui::MixColor(back, 205, warm, 50)));
  e->SetCaretForeground(Wx(palette.EditorText));
  e->SetSelBackground(true, Wx(::ui::MixWeighted(back, 8, palette.Accent, 9)));
  e->SetCaretLineVisible(true);
  e->SetCaretLineBackground(Wx(::ui::MixColor(back, 229, palette.Accent, 26)));
  // A translucent caret line lets marker backgrounds show through. This matters because
  // MarkErrorLine puts the caret on the very line it marks; an opaque caret line would hide the
  // error colour.
  e->SetCaretLineBackAlpha(30);
  e->Colourise(0, -1);
  e->Refresh();
  editor_->SetScrollColors(palette.ScrollTrack, palette.ScrollThumb, palette.ScrollThumbHover, palette.ScrollBorder,
                           palette.ScrollThumbPressed);
}

void CScriptRunnerPane::SetShowInvisibles(bool show) {
  wxStyledTextCtrl* e = editor_->editor;
  e->SetViewWhiteSpace(show ? wxSTC_WS_VISIBLEALWAYS : wxSTC_WS_INVISIBLE);
  editor_->SetLineEndMarks(show, palette.Accent);
  e->SetWhitespaceForeground(true, Wx(::ui::MixWeighted(palette.Accent, 41, palette.Text, 10)));
}

void CScriptRunnerPane::ApplyTheme() {
  BuildButtons();
  ApplyEditorColours();
  progress_->blockColor = palette.Accent;
  progress_->backColor = palette.StripBack;
  progress_->textColor = palette.ControlText;
  progress_->Refresh(false);
  log_->theme = theme;
  log_->palette = palette;
  log_->Refresh(false);
  if (findBar_) findBar_->SetTheme(theme, palette);
  splitter_->barColor = palette.InputBorder;
  splitter_->dragColor = palette.Accent;
  splitter_->Refresh(false);
  // Read again on each theme change, both to pick up the setting and because the whitespace and
  // line end marks take their colours from the palette.
  SetShowInvisibles(settings_ ? settings_->GetInt(u"View", u"ShowWhitespace", 0) != 0 : false);
  Refresh(false);
}

void CScriptRunnerPane::BuildButtons() {
  const bool dark = ::ui::IsDarkTheme(theme);
  strip_->renderer.background = palette.StripBack;
  strip_->renderer.textColor = palette.ControlText;
  strip_->renderer.gap = strip_->renderer.Scale(6);
  strip_->SetSpacing(6, 6);
  // The strip is rebuilt from nothing each time. Load and Save appear only if chooseFile is set by
  // now, and Close only if closeHandler is, so a callback assigned later shows its button after
  // the next rebuild, which ApplyTheme brings about.
  strip_->ClearButtons();
  const ColorRef white = MakeColor(255, 255, 255);
  const ColorRef pale = MakeColor(245, 247, 250);
  strip_->AddButton(Spec(kRun, u"Run", ::ui::kStripPrimary, MakeColor(86, 125, 199), dark ? pale : white,
                         dark ? MakeColor(67, 97, 153) : MakeColor(86, 125, 199)));
  const ColorRef red = MakeColor(181, 75, 75);
  const ColorRef redBorder = dark ? MakeColor(151, 73, 73) : red;
  strip_->AddButton(Spec(kCancel, u"Cancel", ::ui::kStripNormal, red, white, redBorder));
  const ColorRef quietText = dark ? MakeColor(196, 201, 210) : MakeColor(90, 90, 90);
  const ColorRef quietBorder = dark ? MakeColor(81, 84, 92) : MakeColor(205, 205, 210);
  strip_->AddButton(Spec(kClear, u"Clear", ::ui::kStripNormal, palette.InputBack, quietText, quietBorder));
  strip_->AddButton(Spec(kFind, u"Find", ::ui::kStripNormal, palette.InputBack, quietText, quietBorder));
  if (chooseFile) {
    const ColorRef violet = dark ? MakeColor(72, 64, 145) : MakeColor(92, 86, 199);
    const ColorRef violetBorder = dark ? MakeColor(60, 55, 120) : MakeColor(79, 73, 178);
    strip_->AddButton(Spec(kLoad, u"Load", ::ui::kStripNormal, violet, pale, violetBorder));
    strip_->AddButton(Spec(kSave, u"Save", ::ui::kStripNormal, violet, pale, violetBorder));
  }
  if (closeHandler) strip_->AddButton(Spec(kClose, u"Close", ::ui::kStripNormal, red, white, redBorder));
  // The new buttons know nothing of a run in progress, so a theme change during a run has to set
  // their enabled state again.
  UpdateRunButtons();
  strip_->Repaint();
}

void CScriptRunnerPane::UpdateRunButtons() {
  strip_->EnableButton(kRun, !Running());
  strip_->EnableButton(kCancel, Running());
}

// ---- Layout ----

void CScriptRunnerPane::Relayout() {
  const wxSize client = GetClientSize();
  // Leaves the children where they are while the window has no useful size, as before its first
  // layout.
  if (client.x < 10 || client.y < 10) return;
  const int stripHeight = ScaleForDpi(40);
  const int progressHeight = ScaleForDpi(10);
  const int gap = ScaleForDpi(4);
  const int split = splitter_->thickness;
  const int editorMin = ScaleForDpi(120);
  const int logMin = ScaleForDpi(90);
  const int fixed = stripHeight + progressHeight + split + gap;
  // Never below logMin, which keeps the range given to std::clamp valid in a small window.
  // Unscaled, the fixed parts take 40 + 10 + 6 + 4 = 60. A height of 600 allows a log of up to
  // 420; a height of 200 would allow 20, so 90 is used and the editor shrinks to 50, below its own
  // minimum.
  const int logMax = std::max(logMin, client.y - fixed - editorMin);
  const int logHeight = std::clamp(logHeight_, logMin, logMax);
  const int editorHeight = std::max(0, client.y - fixed - logHeight);
  int y = 0;
  strip_->SetSize(0, y, client.x, stripHeight);
  y += stripHeight;
  editor_->SetSize(0, y, client.x, editorHeight);
  y += editorHeight;
  progress_->SetSize(0, y, client.x, progressHeight);
  y += progressHeight;
  splitter_->SetSize(0, y, client.x, split);
  splitter_->position = y;
  // The drag limits match the clamp above. Unscaled, at a height of 600, the bar may move from
  // 170, where the log has its greatest height of 420, to 500, where it has its least, 90.
  splitter_->minimum = stripHeight + editorMin + progressHeight;
  splitter_->maximum = std::max(splitter_->minimum, client.y - logMin - gap - split);
  y += split + gap;
  log_->SetSize(0, y, client.x, std::max(0, client.y - y));
  splitter_->Refresh(false);
  PlaceFindBar();
}

void CScriptRunnerPane::PlaceFindBar() {
  if (!findBar_) return;
  const int bar = editor_->vertBar && editor_->vertBar->IsShown() ? editor_->vertBar->GetSize().x : 0;
  // Keeps the bar clear of the editor's scroll bar when that is shown, and at the left edge when
  // the pane is too narrow. With a client width of 800 and a scroll bar of 14 it starts at 448.
  const int left = std::max(0, GetClientSize().x - bar - 338);
  findBar_->SetSize(left, editor_->GetPosition().y + 2, ::ui::CScriptFindBar::kWidth, ::ui::CScriptFindBar::kHeight);
  findBar_->Raise();
}

void CScriptRunnerPane::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(Wx(palette.StripBack)));
  dc.Clear();
}

// ---- Text ----

void CScriptRunnerPane::SetScriptText(std::u16string_view text) {
  // New text starts without a byte order mark. ShowScriptFile sets the flag after this call; set
  // before, it would be lost.
  byteOrderMark_ = false;
  wxStyledTextCtrl* e = editor_->editor;
  e->SetText(platform::ui::ToWx(text));
  // Without this, Undo would take the user back to the text that was replaced, or to an empty
  // editor.
  e->EmptyUndoBuffer();
  e->SetSavePoint();
  e->Colourise(0, -1);
  editor_->SyncScrollBars();
}

void CScriptRunnerPane::ShowScriptFile(const ScriptFileText& file) {
  SetScriptText(file.text);
  byteOrderMark_ = file.byteOrderMark;
}

std::u16string CScriptRunnerPane::ScriptText() const { return platform::ui::FromWx(editor_->editor->GetText()); }

std::vector<std::u16string> CScriptRunnerPane::LogLines() const {
  std::vector<std::u16string> lines;
  for (const auto& line : log_->model.lines) lines.push_back(line.text);
  return lines;
}

std::filesystem::path CScriptRunnerPane::LastScriptPath() { return app::GetUserDataPath("last_script.bas", "settings"); }

void CScriptRunnerPane::SaveLastScript() {
  const std::filesystem::path path = LastScriptPath();
  // When what is in the existing file could not be kept, the write is skipped and that file stays
  // as it is, at the cost of not saving the current text.
  if (path.empty() || !KeepScriptFileBeforeWriting(path, kLastScript)) return;
  try {
    WriteScriptFile(path, {ScriptText(), byteOrderMark_});
  } catch (const std::exception&) {
    // The last script is a convenience; a failed write loses nothing else.
  }
}

// ---- Running ----

bool CScriptRunnerPane::Running() const { return session_ && session_->Running(); }

void CScriptRunnerPane::RunScript() {
  if (Running() || !document_) return;
  // The text is on disk before anything runs, so it outlasts a run that takes the program down
  // with it.
  SaveLastScript();
  const std::u16string text = ScriptText();
  ScriptProgram program = ParseScript(text);
  ClearMarks(false);
  log_->Clear();
  for (const ScriptParseError& error : program.errors) {
    // Each error is logged and marked. MarkErrorLine also moves the caret, so after several errors
    // it rests on the one marked last.
    log_->AppendText(u"Parse error at line " + Number(error.line) + u": " + error.message);
    MarkErrorLine(error.line);
  }
  ScriptScopeChecker checker;
  CollectScriptKnownNames(checker);
  bool failed = !program.errors.empty();
  // The scope check runs even after parse errors, so one press of Run lists both kinds of finding.
  // It works on whatever statements the parser produced.
  for (const ScriptDiagnostic& finding :
       CheckScriptScopes(checker, program.statements, program.subroutines, program.subroutineOrder)) {
    log_->AppendText(FormatScriptDiagnostic(finding));
    // Severity 1 stops the run; a finding of any other severity is logged and marked as a warning,
    // and the script still starts.
    if (finding.severity == 1) {
      failed = true;
      MarkErrorLine(finding.line);
    } else {
      MarkWarningLine(finding.line);
    }
  }
  if (failed) return;
  analysisTimer_.Stop();
  script::host::ScriptHostServices services = servicesProvider ? servicesProvider() : script::host::ScriptHostServices{};
  // Replaces any showForm the provider supplied. It opens a modal dialog, so it has to be called
  // on the UI thread. The fields are copied into the dialog and matched back by position; when the
  // dialog is not confirmed the caller's fields stay untouched and the answer is false.
  services.showForm = [this](const std::u16string& title, std::vector<script::host::ScriptFormField>& fields) {
    std::vector<::ui::UXInputField> shown;
    for (const auto& f : fields) shown.push_back({f.kind, f.id, f.label, f.value, f.options, f.rows, f.checked});
    ::ui::CUniversalUXInputDlg dialog(title, shown, wxGetTopLevelParent(this));
    dialog.theme = theme;
    dialog.palette = palette;
    if (dialog.DoModal() != wxID_OK) return false;
    for (size_t i = 0; i < fields.size() && i < dialog.fields.size(); ++i) {
      fields[i].value = dialog.fields[i].value;
      fields[i].checked = dialog.fields[i].checked;
    }
    return true;
  };
  // Logged before Start, so this line stands above whatever Start itself prints, such as the
  // reason a thread could not be started.
  log_->AppendText(u"Running script...");
  // After a refusal the progress bar and the buttons keep their idle state, since no run is there
  // to reset them.
  if (!session_->Start(document_, std::move(program), std::move(services))) return;
  progress_->Start();
  UpdateRunButtons();
  strip_->Repaint();
}

void CScriptRunnerPane::CancelScript() {
  // Cancel answers true once per run, so pressing the button repeatedly logs a single line.
  if (session_->Cancel()) log_->AppendText(u"Cancel requested...");
}

void CScriptRunnerPane::ClearOutput() {
  log_->Clear();
  ClearMarks(false);
}

void CScriptRunnerPane::AppendOutput(std::u16string_view text) { log_->AppendText(WithCrLf(text)); }

void CScriptRunnerPane::OnRunDone(bool succeeded, int32_t errorLine) {
  progress_->Stop();
  // Takes the state from Running(), so the session must already count the run as over when it
  // reports the end. Otherwise Run would stay disabled.
  UpdateRunButtons();
  strip_->Repaint();
  log_->AppendText(succeeded ? u"Script finished." : u"Script finished with errors.");
  if (!succeeded && errorLine > 0) MarkErrorLine(errorLine);
}

void CScriptRunnerPane::OnButton(int id) {
  switch (id) {
    case kRun:
      // The Run command doubles as Cancel during a run, should it arrive while its button is
      // disabled.
      if (Running()) {
        CancelScript();
      } else {
        RunScript();
      }
      break;
    case kCancel: CancelScript(); break;
    case kClear: ClearOutput(); break;
    case kFind: ShowFindBar(); break;
    case kLoad:
      if (chooseFile) {
        // The first argument is false for opening and true for saving. An empty answer means no
        // file was chosen, and nothing happens.
        if (auto path = chooseFile(false, u"", app::GetUserDataPath({}, "scripts"))) LoadScriptFrom(*path);
      }
      break;
    case kSave:
      if (chooseFile) {
        // Offers the name of the file last loaded or saved. The last script restored at start-up
        // does not set scriptPath_, so script.bas is offered for it.
        const std::u16string name =
            scriptPath_.empty() ? u"script.bas" : platform::Utf8ToUtf16(scriptPath_.filename().string());
        if (auto path = chooseFile(true, name, app::GetUserDataPath({}, "scripts"))) SaveScriptTo(*path);
      }
      break;
    case kClose:
      if (closeHandler) closeHandler();
      break;
    default: break;
  }
}

bool CScriptRunnerPane::LoadScriptFrom(const std::filesystem::path& path) {
  const std::optional<ScriptFileText> file = ReadScriptFile(path);
  // A failed read returns before anything changes: the editor keeps its text and scriptPath_ its
  // file.
  if (!file) {
    if (showError) showError(u"Could not open file.");
    return false;
  }
  ShowScriptFile(*file);
  scriptPath_ = path;
  return true;
}

bool CScriptRunnerPane::SaveScriptTo(const std::filesystem::path& path) {
  // What the editor could not hold of the file there (a script loaded from
  // it, say) is kept beside it first.
  if (!KeepScriptFileBeforeWriting(path, "the script file")) {
    if (showError) showError(u"Could not write file.");
    return false;
  }
  try {
    WriteScriptFile(path, {ScriptText(), byteOrderMark_});
  } catch (const std::exception&) {
    if (showError) showError(u"Could not write file.");
    return false;
  }
  // Set only after the write succeeded, so a failed save does not change the name offered next
  // time.
  scriptPath_ = path;
  return true;
}

// ---- Markers and live analysis ----

void CScriptRunnerPane::MarkErrorLine(int line) {
  if (line <= 0) return;
  wxStyledTextCtrl* e = editor_->editor;
  // An error takes the place of a warning already on the line, so the two backgrounds do not
  // compete.
  e->MarkerDelete(line - 1, kWarningMarker);
  e->MarkerAdd(line - 1, kErrorMarker);
  e->GotoPos(e->PositionFromLine(line - 1));
  // The scroll bar takes display lines, which can differ from document lines. It holds one error
  // mark, so a later error replaces the earlier one there, while the editor keeps a marker for
  // each.
  editor_->vertBar->errorMark = e->VisibleFromDocLine(line - 1);
  editor_->vertBar->Refresh(false);
}

void CScriptRunnerPane::MarkWarningLine(int line) {
  if (line <= 0) return;
  wxStyledTextCtrl* e = editor_->editor;
  // Unlike MarkErrorLine this leaves the caret alone, which is needed because live analysis calls
  // it while the user is typing.
  e->MarkerAdd(line - 1, kWarningMarker);
  editor_->vertBar->warningMarks.push_back(e->VisibleFromDocLine(line - 1));
  editor_->vertBar->Refresh(false);
}

void CScriptRunnerPane::ClearMarks(bool warningsOnly) {
  wxStyledTextCtrl* e = editor_->editor;
  e->MarkerDeleteAll(kWarningMarker);
  editor_->vertBar->warningMarks.clear();
  // Live analysis clears warnings only, so the error lines of the last run stay visible while the
  // user edits. An errorMark of -1 stands for none.
  if (!warningsOnly) {
    e->MarkerDeleteAll(kErrorMarker);
    editor_->vertBar->errorMark = -1;
  }
  editor_->vertBar->Refresh(false);
}

void CScriptRunnerPane::SetLiveAnalysis(bool on) {
  liveAnalysis_ = on;
  if (on) {
    // Switched on during a run, analysis waits: the first edit after the run starts the timer
    // again.
    if (!Running()) AnalyzeLive();
  } else {
    analysisTimer_.Stop();
    ClearMarks(true);
  }
}

void CScriptRunnerPane::AnalyzeLive() {
  // Checked here as well as where the timer is started, since a run may begin or the option may
  // change in between.
  if (!liveAnalysis_ || Running()) return;
  const auto start = std::chrono::steady_clock::now();
  const std::u16string text = ScriptText();
  // Parse errors are not reported here, as a half-typed line would raise them constantly. They are
  // shown when the script is run; this pass only marks the lines the analyzer finds.
  const ScriptProgram program = ParseScript(text);
  ClearMarks(true);
  ScriptLiveAnalyzer analyzer;
  for (const std::u16string& name : ListPredefinedScriptGlobals()) analyzer.predefinedNames.insert(name);
  for (const ScriptDiagnostic& finding :
       AnalyzeScriptScopes(analyzer, program.statements, program.subroutines, program.subroutineOrder)) {
    MarkWarningLine(finding.line);
  }
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // The pass runs on the UI thread and holds up typing while it lasts, so one of more than 100 ms
  // is noted in the log.
  if (ms > 100) log_->AppendText(u"[analyzer] slow pass: " + Number(ms) + u" ms");
}

void CScriptRunnerPane::OnEditorModified(wxStyledTextEvent& event) {
  event.Skip();
  if (!(event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT))) return;
  // Starting a running timer restarts it, so a burst of typing leads to one pass, kAnalysisDelayMs
  // after the last change.
  if (liveAnalysis_ && !Running()) analysisTimer_.StartOnce(kAnalysisDelayMs);
}

void CScriptRunnerPane::OnEditorCharAdded(wxStyledTextEvent& event) {
  event.Skip();
  // With CR LF line ends a new line arrives as two characters. Waiting for the LF means the new
  // line is complete and is indented once.
  if (event.GetKey() != '\n') return;
  wxStyledTextCtrl* e = editor_->editor;
  const int line = e->GetCurrentLine();
  if (line <= 0) return;
  std::u16string previous = platform::ui::FromWx(e->GetLine(line - 1));
  while (!previous.empty() && (previous.back() == u' ' || previous.back() == u'\t' || previous.back() == u'\r' ||
                               previous.back() == u'\n'))
    previous.pop_back();
  // Copies the indentation of the line above and adds one step of 2 after a colon. Below "  if x:"
  // the new line gets 2 + 2 = 4. Trailing blanks were removed first, so "if x:  " counts as ending
  // in a colon too.
  const int indent = e->GetLineIndentation(line - 1) + (!previous.empty() && previous.back() == u':' ? 2 : 0);
  e->SetLineIndentation(line, indent);
  // Changing the indentation does not by itself put the caret behind it, so it is moved to where
  // typing should go on.
  e->GotoPos(e->GetLineIndentPosition(line));
}

void CScriptRunnerPane::OnEditorZoom(wxStyledTextEvent& event) {
  event.Skip();
  if (settings_) settings_->WriteInt(kEditors, kScriptZoom, editor_->editor->GetZoom());
}

// ---- Find ----

bool CScriptRunnerPane::TakeFindTextFromSelection() {
  wxStyledTextCtrl* e = editor_->editor;
  std::u16string text = platform::ui::FromWx(e->GetSelectedText());
  // With nothing selected, the word at the caret is taken. If that is blank too, the method
  // answers false and findText_ keeps the earlier search text.
  if (text.empty()) {
    const int caret = e->GetCurrentPos();
    text = platform::ui::FromWx(e->GetTextRange(e->WordStartPosition(caret, true), e->WordEndPosition(caret, true)));
  }
  text = Trimmed(text);
  if (text.empty()) return false;
  findText_ = std::move(text);
  return true;
}

void CScriptRunnerPane::ShowFindBar() {
  if (!findBar_) return;
  if (TakeFindTextFromSelection()) findBar_->SetFindText(findText_);
  PlaceFindBar();
  findBar_->Show();
  findBar_->FocusFindText();
}

// Searches backward when from is greater than to, as Scintilla does for a reversed target. Returns
// a negative value when nothing is found. On success the target is left on the match, and the
// callers read its start and end from there, so no other search may come between.
int CScriptRunnerPane::SearchRange(const std::string& needle, int flags, int from, int to) {
  wxStyledTextCtrl* e = editor_->editor;
  e->SetSearchFlags(flags);
  e->SetTargetStart(from);
  e->SetTargetEnd(to);
  return e->SearchInTarget(platform::ui::Utf8ToWx(needle));
}

void CScriptRunnerPane::SelectMatch(int start, int end) {
  wxStyledTextCtrl* e = editor_->editor;
  // The selection is also the state of the search: FindNext goes on from its end and FindPrevious
  // from its start.
  e->SetSelection(start, end);
  e->EnsureCaretVisible();
  e->EnsureVisibleEnforcePolicy(e->LineFromPosition(start));
}

bool CScriptRunnerPane::FindNext(bool wrap, bool matchCase, bool wholeWord) {
  if (findText_.empty()) return false;
  wxStyledTextCtrl* e = editor_->editor;
  const std::string needle = platform::Utf16ToUtf8(findText_);
  const int flags = (matchCase ? wxSTC_FIND_MATCHCASE : 0) | (wholeWord ? wxSTC_FIND_WHOLEWORD : 0);
  const int selectionEnd = e->GetSelectionEnd();
  int found = SearchRange(needle, flags, selectionEnd, e->GetLength());
  // The second pass stops where the first began. With a selection of 40 to 45 in a text of 100, it
  // searches 45 to 100 and then 0 to 45, so a sole match that is already selected is found again.
  if (found < 0 && wrap) found = SearchRange(needle, flags, 0, selectionEnd);
  if (found < 0) return false;
  SelectMatch(e->GetTargetStart(), e->GetTargetEnd());
  return true;
}

bool CScriptRunnerPane::FindPrevious(bool matchCase, bool wholeWord) {
  if (findText_.empty()) return false;
  wxStyledTextCtrl* e = editor_->editor;
  const std::string needle = platform::Utf16ToUtf8(findText_);
  const int flags = (matchCase ? wxSTC_FIND_MATCHCASE : 0) | (wholeWord ? wxSTC_FIND_WHOLEWORD : 0);
  const int selectionStart = e->GetSelectionStart();
  // The reversed range makes this a backward search, giving the nearest match before the
  // selection. If there is none, the next line goes on from the end of the text down to the
  // selection, without a wrap option.
  int found = SearchRange(needle, flags, selectionStart, 0);
  if (found < 0) found = SearchRange(needle, flags, e->GetLength(), selectionStart);
  if (found < 0) return false;
  SelectMatch(e->GetTargetStart(), e->GetTargetEnd());
  return true;
}

bool CScriptRunnerPane::HandleEditorKey(int keyCode, bool ctrl, bool shift) {
  // The match options count only while the bar is visible, so F3 with the bar hidden ignores case
  // and word limits the user can no longer see.
  const bool barShown = findBar_ && findBar_->IsShown();
  const bool matchCase = barShown && findBar_->matchCase;
  const bool wholeWord = barShown && findBar_->wholeWord;
  if (ctrl && keyCode == 'F') {
    ShowFindBar();
    return true;
  }
  // Has to stand before the plain F3 test, which does not look at Ctrl and would take this key as
  // well. This search does not wrap.
  if (ctrl && keyCode == WXK_F3) {
    if (TakeFindTextFromSelection()) {
      if (barShown) findBar_->SetFindText(findText_);
      FindNext(false, matchCase, wholeWord);
    }
    return true;
  }
  if (keyCode == WXK_F3) {
    if (!findText_.empty()) {
      if (shift) {
        FindPrevious(matchCase, wholeWord);
      } else {
        FindNext(true, matchCase, wholeWord);
      }
    }
    // F3 counts as handled even with nothing to search for, so the editor does not receive it.
    return true;
  }
  return false;
}

}  // namespace script::ui
