// The script runner pane (right-pane mode 8): a script editor with live
// warnings, a button strip (Run, Cancel, Clear, Find, Load, Save, Close), a
// busy strip, a splitter and the output log, and the find bar over the
// editor. It checks a script before running it, runs it on one worker per
// run through a script run session (the whole run one undo step, the user's
// edits refused meanwhile) and reports the outcome in the log.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/SettingsStore.h"
#include "script/host/ScriptHost.h"
#include "ui/Theme.h"

class CBrindlecastDoc;
class wxStyledTextEvent;

namespace platform::ui {
class UiMailbox;
}
namespace script {
struct ScriptFileText;
}
namespace script::host {
class ScriptRunSession;
}
namespace ui {
class ButtonRendererWnd;
class CScriptFindBar;
class CScriptLogWnd;
class CSplitterControl;
class CMarqueeProgressWnd;
class CThemedScintillaCtrl;
}  // namespace ui

namespace script::ui {

class CScriptRunnerPane : public wxWindow {
 public:
  static constexpr int kPaneId = 1006;
  static constexpr int kStripId = 8001;
  static constexpr int kEditorId = 8002;
  static constexpr int kLogId = 8003;
  static constexpr int kProgressId = 8004;
  static constexpr int kSplitterId = 8005;
  enum Button : int { kRun = 1, kCancel = 2, kClear = 3, kFind = 4, kLoad = 5, kSave = 6, kClose = 7 };
  static constexpr int kErrorMarker = 20;
  static constexpr int kWarningMarker = 21;
  static constexpr int kAnalysisDelayMs = 500;

  // `settings` (may be null) keeps Editors/ScriptZoom and is read for
  // View/ShowWhitespace and Script/LiveAnalysis.
  CScriptRunnerPane(wxWindow* parent, platform::ISettingsStore* settings);
  ~CScriptRunnerPane() override;

  void SetDocument(CBrindlecastDoc* document) { document_ = document; }
  CBrindlecastDoc* Document() const { return document_; }

  ::ui::ThemeIndex theme = ::ui::kThemeCream;
  ::ui::ThemePalette palette = ::ui::GetThemePalette(::ui::kThemeCream);
  // What a run reaches: the model connection and prompt-flow texts, asked
  // for on the UI thread at every Run.
  std::function<script::host::ScriptHostServices()> servicesProvider;
  // The Close button; absent without a handler.
  std::function<void()> closeHandler;
  // Load and Save ask for a file through this (save: true for Save; the
  // suggested name and the folder); absent without it.
  std::function<std::optional<std::filesystem::path>(bool save, const std::u16string& name,
                                                     const std::filesystem::path& folder)>
      chooseFile;
  // Shows a message about a file that could not be read or written.
  std::function<void(const std::u16string&)> showError;

  void ApplyTheme();
  void SetShowInvisibles(bool show);
  void SetLiveAnalysis(bool on);

  // Replaces the editor text, with nothing to undo.
  void SetScriptText(std::u16string_view text);
  std::u16string ScriptText() const;

  void RunScript();
  void CancelScript();
  void ClearOutput();
  bool Running() const;
  void AnalyzeLive();

  // Find (the bar and the F3 keys).
  void ShowFindBar();
  bool TakeFindTextFromSelection();
  bool FindNext(bool wrap, bool matchCase, bool wholeWord);
  bool FindPrevious(bool matchCase, bool wholeWord);
  // A key pressed while the editor has the focus; true when consumed.
  bool HandleEditorKey(int keyCode, bool ctrl, bool shift);
  const std::u16string& FindText() const { return findText_; }

  void OnButton(int id);
  bool LoadScriptFrom(const std::filesystem::path& path);
  bool SaveScriptTo(const std::filesystem::path& path);

  // The script last run or in the editor: Documents/Quillfern/settings/last_script.bas.
  static std::filesystem::path LastScriptPath();

  ::ui::CThemedScintillaCtrl* Editor() const { return editor_; }
  ::ui::CScriptLogWnd* Log() const { return log_; }
  ::ui::CScriptFindBar* FindBar() const { return findBar_; }
  ::ui::ButtonRendererWnd* Strip() const { return strip_; }
  ::ui::CMarqueeProgressWnd* Progress() const { return progress_; }
  // The log's lines as they stand.
  std::vector<std::u16string> LogLines() const;

 private:
  void ConfigureEditor();
  void ApplyEditorColours();
  void BuildButtons();
  void UpdateRunButtons();
  void Relayout();
  void PlaceFindBar();
  void AppendOutput(std::u16string_view text);
  void OnRunDone(bool succeeded, int32_t errorLine);
  void MarkErrorLine(int line);
  void MarkWarningLine(int line);
  void ClearMarks(bool warningsOnly);
  void SelectMatch(int start, int end);
  int SearchRange(const std::string& needle, int flags, int from, int to);
  void OnEditorModified(wxStyledTextEvent& event);
  void OnEditorCharAdded(wxStyledTextEvent& event);
  void OnEditorZoom(wxStyledTextEvent& event);
  void OnPaint(wxPaintEvent& event);
  // The text of a script file read, whose byte-order mark Save and the
  // last script write back.
  void ShowScriptFile(const ScriptFileText& file);
  void SaveLastScript();

  platform::ISettingsStore* settings_;
  CBrindlecastDoc* document_ = nullptr;
  ::ui::ButtonRendererWnd* strip_ = nullptr;
  ::ui::CThemedScintillaCtrl* editor_ = nullptr;
  ::ui::CMarqueeProgressWnd* progress_ = nullptr;
  ::ui::CSplitterControl* splitter_ = nullptr;
  ::ui::CScriptLogWnd* log_ = nullptr;
  ::ui::CScriptFindBar* findBar_ = nullptr;
  std::unique_ptr<platform::ui::UiMailbox> mailbox_;
  std::unique_ptr<script::host::ScriptRunSession> session_;
  wxTimer analysisTimer_;
  bool liveAnalysis_ = true;
  int logHeight_ = 160;
  std::u16string findText_;
  std::filesystem::path scriptPath_;
  // The script loaded last (by Load, or the last script at the start) began
  // with a byte-order mark: the editor shows the text without it, and Save
  // and the last script write it back.
  bool byteOrderMark_ = false;
};

}  // namespace script::ui
