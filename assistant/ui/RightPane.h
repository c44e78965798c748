// The right editing pane: the selected block's edit version in a prose
// editor, the version tabs and caption, the colour-mark, grade and Set Live
// strip, the Markdown toolbar, the version navigation and Del strips and, in
// the rewrite layout, the prompt options, the prompt editor and the result
// editor with a status line.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "assistant/MarkdownEdits.h"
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
namespace ui {
class ButtonRendererWnd;
class CSplitterControl;
class CStatusPanelWnd;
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
  kPromptOptionStrip = 3011,
  kPromptEditor = 3012,
  kPromptSplitter = 3014,
  kResultEditor = 3015,
  kStatusPanel = 3016,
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
  kButtonMarks = 48,    // swatch items 50 to 54: no mark, red, blue, green, gold
  kButtonGrade = 49,    // choice items 55 to 60: grades 0 to 5
  kButtonMergeVersions = 63,
  kButtonEditTab = 64,
  kButtonCaption = 65,
};
constexpr int kFirstMarkItem = 50;
constexpr int kFirstGradeItem = 55;
constexpr int kFirstPreviousItem = 13;
constexpr int kFirstNextItem = 25;

// Layout modes.
constexpr int kWriteLayout = 0;
constexpr int kRewriteLayout = 1;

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

  // Set by the view: Merge Versions asks the view to open the merge pane.
  std::function<void()> onMergeVersions;
  // The caption a block gets before its position; may be empty.
  std::function<std::u16string(const BookBlock&)> blockLabelProvider;
  // The application's rewrite and summary prompts, used when the book has none.
  std::u16string applicationRewritePrompt;
  std::u16string applicationSummaryPrompt;

  ::ui::CThemedScintillaCtrl* Prose() const { return prose_; }
  ::ui::CThemedScintillaCtrl* PromptEditor() const { return prompt_; }
  ::ui::CThemedScintillaCtrl* ResultEditor() const { return result_; }
  ::ui::CToolbarHostWnd* Toolbar() const { return toolbar_; }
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

  std::unique_ptr<language::ui::ProseEditorChecks> checks_;
  std::unique_ptr<language::ui::ProseSynonymTools> synonyms_;
  language::SpellChecker* spellChecker_ = nullptr;
  wxTimer syncTimer_;
  PendingSync pending_;
  bool suppressProseSync_ = false;
  std::uint32_t currentBlockId_ = 0;
  std::uint32_t currentVersionId_ = 0;
  bool currentIsSummary_ = false;
};

}  // namespace assistant::ui
