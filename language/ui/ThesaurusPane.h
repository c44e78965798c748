// The thesaurus pane (right-pane mode 12): the selected block's edit version
// in an editor with the synonym sheet above it, always showing the synonyms
// of the word at the caret or of the selected word; choosing one replaces
// the word with its case kept, as one undo step. A status line and a strip
// to step through the versions, add one, sync live and edit versions, and
// go back to writing. The editor has spelling and quote marks like the
// writing pane's.
//
// UI thread only. The main view owns the window and gives it the document,
// the thesaurus, the spell checker and the theme.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/PaneWindowLayout.h"
#include "ui/Theme.h"

class CBrindlecastDoc;
class wxStyledTextEvent;

namespace platform {
class ISettingsStore;
}
namespace ui {
class ButtonRendererWnd;
class CSplitterControl;
class CStatusPanelWnd;
class CThemedScintillaCtrl;
}  // namespace ui
namespace language {
class SpellChecker;
class ThesaurusSession;
}  // namespace language

namespace language::ui {

class CSynonymSheetWnd;
class ProseEditorChecks;
struct CapturedWord;

constexpr int kThesaurusPaneId = 1011;

enum ThesaurusPaneChild : int { kSheetChild = 9101, kSplitterChild = 9102, kEditorChild = 9103, kStatusChild = 9104, kStripChild = 9105 };
enum ThesaurusPaneButton : int {
  kThesaurusPrevious = 1,
  kThesaurusPosition = 2,
  kThesaurusNext = 3,
  kThesaurusAddVersion = 4,
  kThesaurusSync = 5,
  kThesaurusBack = 6,
};

class CThesaurusPane : public wxWindow {
 public:
  CThesaurusPane(wxWindow* parent, platform::ISettingsStore& settings, ThesaurusSession* thesaurus,
                 wxWindowID id = kThesaurusPaneId);
  ~CThesaurusPane() override;

  void SetDocument(CBrindlecastDoc* doc);
  void SetSpellChecker(SpellChecker* checker);
  // Shows the document's selected block; `force` reloads the text.
  void RefreshFromDocument(bool force);
  void FlushPendingEditorSync();
  void ApplyTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette);
  bool HasEditorFocus() const;
  bool PasteIntoEditor();
  void RecheckSpelling();
  void RecheckQuotes();
  void SyncLiveAndEditVersions();
  // Selects the word at the caret (or the selected word) and looks it up.
  void LookupWordAtCaret();
  // A word captured in the writing pane: looked up where it stands when
  // this pane shows the same version and the word is still there, else
  // the word at the caret.
  void LookupCapturedWord(const CapturedWord& captured);
  // A synonym chosen in the sheet: replaces the looked-up word, its case
  // kept. Says in the status line why when it cannot.
  void ReplaceLookedUpWord(const std::string& chosen);
  // "Explore alternatives" for `word`; a word taken there replaces the
  // looked-up word as a synonym from the sheet does.
  void OpenWordExplorer(const std::string& word, const std::string& sentence);

  // Button 6: the view shows the writing pane again.
  std::function<void()> onBackToWriting;
  // Button 5: the writing pane's toggle follows.
  std::function<void()> onSyncToggled;

  ::ui::CThemedScintillaCtrl* Editor() const { return editor_; }
  CSynonymSheetWnd* Sheet() const { return sheet_; }
  ::ui::CStatusPanelWnd* Status() const { return status_; }
  ::ui::ButtonRendererWnd* Strip() const { return strip_; }
  ProseEditorChecks* Checks() const { return checks_.get(); }
  uint32_t ShownBlockId() const { return shownBlock_; }
  const std::string& LookupWord() const { return lookup_.word; }
  bool LookupPending() const;
  std::u16string StatusText() const { return statusText_; }

 private:
  struct Lookup {
    bool valid = false;
    uint32_t blockId = 0;
    uint32_t versionId = 0;
    int start = 0;
    int end = 0;
    std::string word;
    std::string sentence;
  };

  void BuildLayout();
  void LayoutControls();
  void BuildStrip();
  void UpdateVersionStrip();
  void OnStripClick(int id);
  void OnEditorModified(wxStyledTextEvent& event);
  void OnEditorUpdateUi(wxStyledTextEvent& event);
  void ShowEditorMenu(wxPoint screen);
  void ShowSheetMenu(wxPoint screen);
  void LookupTypedWord();
  void LookupSelection();
  // `quiet` for the lookups that follow the caret: a thesaurus that cannot
  // load says so in the status line instead of a box at every move.
  void LookupWordAt(int start, int end, const std::string& word, const std::string& sentence, bool quiet = false);
  // `gaveNotice` is set when the switch put a notice into the status line.
  bool UseDocumentDictionary(bool quiet = false, bool* gaveNotice = nullptr);
  void Retarget(const std::string& fileName);
  void SetStatus(std::u16string text, bool error = false);
  void ForgetLookup();

  platform::ISettingsStore& settings_;
  ThesaurusSession* thesaurus_;
  CBrindlecastDoc* doc_ = nullptr;
  ::ui::ThemeIndex theme_ = 1;
  ::ui::ThemePalette palette_;
  ::ui::PaneWindowLayout layout_;
  int sheetHeight_ = -1;
  CSynonymSheetWnd* sheet_ = nullptr;
  ::ui::CSplitterControl* splitter_ = nullptr;
  ::ui::CThemedScintillaCtrl* editor_ = nullptr;
  ::ui::CStatusPanelWnd* status_ = nullptr;
  ::ui::ButtonRendererWnd* strip_ = nullptr;
  std::unique_ptr<ProseEditorChecks> checks_;
  std::u16string statusText_;

  uint32_t shownBlock_ = 0;
  uint32_t shownVersion_ = 0;
  bool settingText_ = false;
  bool selecting_ = false;
  struct PendingEdit {
    bool active = false;
    uint32_t blockId = 0;
    uint32_t versionId = 0;
    std::u16string text;
  } pending_;
  Lookup lookup_;
  wxTimer syncTimer_;
  wxTimer selectionTimer_;
  wxTimer typedTimer_;
};

}  // namespace language::ui
