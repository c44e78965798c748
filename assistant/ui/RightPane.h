// The right editing pane: the selected block's edit version in a prose
// editor, the version tabs and caption, the colour-mark, grade and Set Live
// strip, the Markdown toolbar, the version navigation and Del strips and, in
// the rewrite layout, the prompt presets, the prompt options, the prompt
// editor with Run, and the result editor with its status line and the
// actions that turn a reply into a version.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/MarkdownEdits.h"
#include "assistant/RewriteRequest.h"
#include "assistant/ui/IncompleteReplyNote.h"
#include "llm/PromptFlowSettings.h"
#include "llm/PromptLibrary.h"
#include "ui/PaneWindowLayout.h"
#include "ui/Theme.h"

class CBrindlecastDoc;
class wxStyledTextCtrl;
class wxStyledTextEvent;
struct BookBlock;

namespace language {
class SpellChecker;
class ThesaurusSession;
}  // namespace language
namespace language::ui {
class ProseEditorChecks;
class ProseSynonymTools;
}  // namespace language::ui
namespace platform {
class ISettingsStore;
}
namespace platform::ui {
struct MessagePayload;
class UiMailbox;
}
namespace ui {
class ButtonRendererWnd;
class CSplitterControl;
class CStatusPanelWnd;
class CThemeComboBox;
class CThemedScintillaCtrl;
class CToolbarHostWnd;
}  // namespace ui

namespace assistant::ui {

constexpr int kRightPaneId = 1002;

// Child window ids.
enum RightPaneChild : int {
  kVersionTabStrip = 3001,
  kMarkStrip = 3002,
  kMarkdownToolbar = 3003,
  kProseEditor = 3004,
  kVersionNavStrip = 3005,
  kDeleteStrip = 3006,
  kProseSplitter = 3007,
  kPresetList = 3008,
  kPromptSourceStrip = 3009,
  kAgentStrip = 3010,
  kPromptOptionStrip = 3011,
  kPromptEditor = 3012,
  kActionStrip = 3013,
  kPromptSplitter = 3014,
  kResultEditor = 3015,
  kStatusPanel = 3016,
  kResultStrip = 3017,
};

// Button ids of the strips.
enum RightPaneButton : int {
  kButtonPrevious = 1,
  kButtonNext = 2,
  kButtonPosition = 3,
  kButtonNewVersion = 4,
  kButtonSyncLiveAndEdit = 5,
  kButtonLiveTab = 6,
  kButtonSetLive = 7,
  kButtonDelete = 8,
  kButtonCopyToCurrent = 9,
  kButtonCopyToNew = 10,
  kButtonEdit = 11,
  kButtonInclude = 12,
  kButtonPreviousCount = 23,  // items 13 to 22: 0 to 9 blocks
  kButtonPreviousLabel = 24,
  kButtonNextCount = 35,  // items 25 to 34
  kButtonNextLabel = 36,
  kButtonSystem = 37,
  kButtonSystemLabel = 38,
  kButtonSummaries = 39,
  kButtonLore = 40,
  kButtonDocSystem = 41,
  kButtonConfigure = 42,
  kButtonModelLabel = 43,
  kButtonSystemPromptEditor = 44,
  kButtonDocSystemPromptEditor = 45,
  kButtonRun = 46,
  kButtonBusy = 47,
  kButtonMarks = 48,    // swatch items 50 to 54: no mark, red, blue, green, gold
  kButtonGrade = 49,    // choice items 55 to 60: grades 0 to 5
  kButtonInteractiveMerge = 62,
  kButtonMergeVersions = 63,
  kButtonEditTab = 64,
  kButtonCaption = 65,
  kButtonClear = 66,
  kButtonShowChanges = 61,
  kButtonSummarizerAgent = 5001,
};
constexpr int kFirstMarkItem = 50;
constexpr int kFirstGradeItem = 55;
constexpr int kFirstPreviousItem = 13;
constexpr int kFirstNextItem = 25;

// Layout modes.
constexpr int kWriteLayout = 0;
constexpr int kRewriteLayout = 1;

// The prompts the "..." buttons of the prompt options open.
enum class PromptToEdit { kSystem, kSummarizer, kDocSystem };

// UI thread only. The main view owns the window (as a child) and gives it
// the document, the theme and the handlers below.
class CRightPane : public wxWindow {
 public:
  CRightPane(wxWindow* parent, platform::ISettingsStore& settings, wxWindowID id = kRightPaneId);
  ~CRightPane() override;

  // Attaches the document (null detaches) and refreshes.
  void SetDocument(CBrindlecastDoc* doc);
  // Brings the editors, strips and layout in line with the document's
  // selected block; `force` reloads even when nothing changed.
  void RefreshFromDocument(bool force);
  void ApplyTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette);
  // Writes typing that is still waiting into the document now.
  void FlushPendingEditorSync();
  void SetPaneMode(int mode);
  int PaneMode() const { return layoutMode_; }
  // The editor component of the pane's editor that has the keyboard focus.
  wxStyledTextCtrl* GetFocusedEditor() const;
  void ApplyWhitespaceView(bool show);
  void SetShowLineNumbers(bool show);
  void UpdateLineNumberMargins();
  // Reads the prose zoom again (other prose editors share it).
  void ReloadProseZoom();
  // Makes the edit version live when View/AutoSelectVariation is on, and
  // sets the Sync toggle to the setting.
  void SyncLiveAndEditVersions();
  // Selects UTF-8 positions `start` to `end` when `blockId` is shown,
  // scrolled into view, and focuses the editor.
  void SelectRangeInProse(std::uint32_t blockId, int start, int end);
  // The clipboard's text into the prose editor, its quotes curled where
  // their direction is certain; false when nothing pasted.
  bool PasteIntoProse();

  // The view's spelling engine (null: no spelling).
  void SetSpellChecker(language::SpellChecker* checker);
  // Loads the engine again from its files, with the user dictionary and the
  // document's project words, and re-marks the prose editor.
  void LoadProjectDictionaryWords();
  void RecheckSpelling();
  void RecheckQuoteMarks();
  // The spelling and quote checks of the prose editor.
  language::ui::ProseEditorChecks* Checks() const { return checks_.get(); }
  // The thesaurus (null: no synonym tools); its popup, Thesaurus and Word
  // Explorer items in the prose editor's menu.
  void SetThesaurus(language::ThesaurusSession* thesaurus);
  language::ui::ProseSynonymTools* Synonyms() const { return synonyms_.get(); }

  // The Markdown operations on the prose editor; false when nothing changed.
  bool WrapSelectionWithMarkup(std::string_view marker);
  bool ApplyHeadingMarkup(int level);
  bool ToggleCodeBlock();
  bool InsertMarkdownTable(int rows, int columns);

  // The strips' click handlers (as a click on a button or an item runs them).
  void OnGradeStripClick(int id);
  void OnVersionNavClick(int id);
  void OnDeleteClick(int id);
  void OnPromptOptionClick(int id);
  void OnEditClick(int id);
  // Run (46) and the busy button (47).
  void OnActionStrip(int id);
  // Copy to Current Version, Copy to New Version, Interactive Merge, Clear.
  void OnResultStripAction(int id);

  // Rewrites the selected block, or summarises the draft before a summary
  // block, from the prompt editor's text; the reply streams into the result
  // editor. Nothing while a request runs.
  void RunSelectedAction();
  // Another document, or the same one reloaded: the running request stops at
  // once without writing, and every stored reply is forgotten.
  void CancelRequest();
  bool IsBusy() const { return busy_; }
  bool ShowsChanges() const { return showChanges_; }
  const RewriteSession& Session() const { return session_; }
  // What the block view marks: blocks with an unseen reply (ascending) and
  // the block whose request runs (0 none).
  std::vector<std::uint32_t> UnseenResultBlocks() const;
  std::uint32_t BusyBlock() const { return session_.BusyBlock(); }
  const std::u16string& ModelLabelText() const { return modelLabelText_; }

  // The program's prompt-flow settings (the rewrite and summary prompts and
  // the texts around them) and its prompt library, whose names fill the
  // preset list.
  void SetApplicationPrompts(const llm::PromptFlowSettings& flow);
  void SetPromptLibrary(const llm::PromptLibrary& library);
  void FillPromptPresetList();

  // Set by the view: Merge Versions asks the view to open the merge pane.
  std::function<void()> onMergeVersions;
  // The caption a block gets before its position; may be empty.
  std::function<std::u16string(const BookBlock&)> blockLabelProvider;
  // The application's rewrite and summary prompts, used when the book has none.
  std::u16string applicationRewritePrompt;
  std::u16string applicationSummaryPrompt;
  // Set by the view: the connection and model a Run uses, read at each Run.
  std::function<RewriteServer()> serverProvider;
  // Set by the view: the request state changed (the block view's marks).
  std::function<void()> onRequestStateChanged;
  // Set by the view: a Run switched the write layout to the rewrite layout.
  std::function<void()> onLayoutModeChanged;
  // Set by the view: Edit opens the prompt library, CFG the server settings,
  // "..." a prompt's editor, Interactive Merge the merge pane on a reply.
  std::function<void()> onEditPromptLibrary;
  std::function<bool()> onServerSettings;
  std::function<void(PromptToEdit)> onEditPrompt;
  // Interactive Merge of the reply; `incomplete` when the reply stopped
  // before the model finished it.
  std::function<bool(std::uint32_t blockId, std::u16string_view proposed, bool incomplete)> onResultMerge;
  // Starts a request's worker; a thread of its own unless a test says
  // otherwise. May throw std::system_error.
  std::function<void(std::function<void()>)> workerStarter;
  llm::LlmTimeouts requestTimeouts;

  ::ui::CThemedScintillaCtrl* Prose() const { return prose_; }
  ::ui::CThemedScintillaCtrl* PromptEditor() const { return prompt_; }
  ::ui::CThemedScintillaCtrl* ResultEditor() const { return result_; }
  ::ui::CToolbarHostWnd* Toolbar() const { return toolbar_; }
  ::ui::CStatusPanelWnd* StatusPanel() const { return status_; }
  ::ui::CThemeComboBox* PresetList() const { return presets_; }
  // The button strip with a child id of RightPaneChild, or null.
  ::ui::ButtonRendererWnd* Strip(int childId) const;
  std::uint32_t CurrentBlockId() const { return currentBlockId_; }
  std::uint32_t CurrentVersionId() const { return currentVersionId_; }
  const ::ui::ThemePalette& Palette() const { return palette_; }
  bool SyncPending() const { return pending_.active; }

 private:
  void CreateChildren();
  void BuildLayout();
  // Shows the children of the layout mode and hides the others; true when
  // the keyboard focus was in one that was hidden.
  bool ShowLayoutWindows();
  void LayoutControls();
  void BuildVersionToolbar();
  void UpdateVersionStrip();
  void UpdatePromptOptions(const BookBlock* block);
  void ApplyEditorColours(::ui::CThemedScintillaCtrl* editor);
  void ApplyMarkdownEdit(const std::optional<MarkdownEdit>& edit);
  void ShowProseMenu(wxPoint screen);
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnProseModified(wxStyledTextEvent& event);
  // While a recipe or script run holds the book the editor is read-only: an
  // editing key shows why, and typing refused by the book is put back.
  void OnProseKeyDown(wxKeyEvent& event);
  void OnProseZoom(wxStyledTextEvent& event);
  void OnShow(wxShowEvent& event);
  void OnSyncTimer(wxTimerEvent& event);
  void OnBusyTimer(wxTimerEvent& event);
  void OnDiffTimer(wxTimerEvent& event);
  // Marks in each of the prose and result editors the words the other's
  // text does not have, while Show Changes is on (View/ResultDiff).
  void UpdateResultDiff();
  void ClearResultDiff();
  void ScheduleResultDiff();
  void OnResultModified(wxStyledTextEvent& event);
  void OnPromptModified(wxStyledTextEvent& event);
  void OnPresetChanged(wxCommandEvent& event);
  void SelectMatchingPromptPreset();
  void ShowPresetOrAgentStrip();
  void UpdateModelLabel();
  void SetBusy(bool busy);
  void SetStatusText(std::u16string text, bool error);
  void StartLlmRequest(const llm::ChatRequest& request, const RewriteServer& server,
                       std::optional<WriteBackTarget> writeBack);
  void OnRequestMessage(int messageId, std::unique_ptr<platform::ui::MessagePayload> payload);
  void OnRequestChunk(std::uint64_t generation, const std::u16string& chunk);
  void OnRequestDone(std::uint64_t generation, const llm::ChatResult& result);
  // Shows `text` in the result editor without storing it as the user's edit.
  void SetResultText(std::u16string_view text);
  // Marks the reply in the result editor as incomplete (a note under its
  // last line), or takes the mark away.
  void MarkIncompleteReply(bool incomplete);
  // Applies the book's certain quote fixes for `blockId` to a reply.
  std::u16string FixReplyQuotes(std::uint32_t blockId, std::u16string_view text);
  void PostRequestStateChanged();
  void StopWorker();
  void OnProseSplitterDrag(int position);
  void OnPromptSplitterDrag(int position);
  void DragSplitter(int nodeAbove, int splitterNode, int position);
  // Runs a document operation on the current block with the version
  // animation armed for `animatedBlock` (0 for none).
  void RunAnimated(std::uint32_t animatedBlock, const std::function<void()>& operation);
  const BookBlock* SelectedBlock() const;
  bool AutoSelectVariation() const;

  struct PendingSync {
    bool active = false;
    std::uint32_t blockId = 0;
    std::uint32_t versionId = 0;
    std::u16string text;
  };

  platform::ISettingsStore& settings_;
  CBrindlecastDoc* doc_ = nullptr;
  ::ui::ThemeIndex theme_ = 1;
  ::ui::ThemePalette palette_;
  ::ui::PaneWindowLayout layout_;
  int layoutMode_ = kWriteLayout;
  int proseHeight_ = -1;
  int promptRowHeight_ = -1;
  bool showLineNumbers_ = false;

  ::ui::ButtonRendererWnd* tabs_ = nullptr;
  ::ui::ButtonRendererWnd* marks_ = nullptr;
  ::ui::CToolbarHostWnd* toolbar_ = nullptr;
  ::ui::CThemedScintillaCtrl* prose_ = nullptr;
  ::ui::ButtonRendererWnd* nav_ = nullptr;
  ::ui::ButtonRendererWnd* delete_ = nullptr;
  ::ui::CSplitterControl* proseSplitter_ = nullptr;
  ::ui::ButtonRendererWnd* promptOptions_ = nullptr;
  ::ui::CThemedScintillaCtrl* prompt_ = nullptr;
  ::ui::CSplitterControl* promptSplitter_ = nullptr;
  ::ui::CThemedScintillaCtrl* result_ = nullptr;
  ::ui::CStatusPanelWnd* status_ = nullptr;
  ::ui::CThemeComboBox* presets_ = nullptr;
  ::ui::ButtonRendererWnd* promptSource_ = nullptr;
  ::ui::ButtonRendererWnd* agentStrip_ = nullptr;
  ::ui::ButtonRendererWnd* actions_ = nullptr;
  ::ui::ButtonRendererWnd* resultStrip_ = nullptr;

  std::unique_ptr<language::ui::ProseEditorChecks> checks_;
  std::unique_ptr<language::ui::ProseSynonymTools> synonyms_;
  language::SpellChecker* spellChecker_ = nullptr;
  wxTimer syncTimer_;
  wxTimer busyTimer_;
  wxTimer diffTimer_;
  bool showChanges_ = false;
  PendingSync pending_;
  bool suppressProseSync_ = false;
  bool suppressResultSync_ = false;
  bool suppressPresetReset_ = false;
  bool agentStripShown_ = false;
  bool busy_ = false;

  llm::PromptFlowSettings applicationFlow_;
  llm::PromptLibrary library_;
  RewriteSession session_;
  llm::CancelFlag cancel_;
  std::u16string requestKey_;  // the running request's API key, kept out of status texts
  std::unique_ptr<platform::ui::UiMailbox> mailbox_;
  std::u16string modelLabelText_;
  std::uint32_t currentBlockId_ = 0;
  std::uint32_t currentVersionId_ = 0;
  bool currentIsSummary_ = false;
};

}  // namespace assistant::ui
