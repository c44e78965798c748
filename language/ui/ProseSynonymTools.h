// The thesaurus in a prose editor: the word under the mouse or caret
// captured for the context menu's "Synonym", "Thesaurus" and "Word
// Explorer", the synonym popup under that word, and the chosen synonym put
// in its place with the word's capitals, as one undo step.
//
// UI thread only. The hosting pane owns it beside the editor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CBrindlecastDoc;
class wxMenu;
class wxRect;
class wxStyledTextCtrl;
class wxWindow;

namespace language {
class ThesaurusSession;
struct ThesaurusSwitch;
}

namespace language::ui {

class CSynonymPopupWnd;

// ThesaurusSession::SwitchDictionary under the wait cursor: a first switch
// loads the dictionary and the tagger, which takes a moment.
ThesaurusSwitch SwitchThesaurusDictionary(ThesaurusSession& session, std::u16string_view name);

enum SynonymCommand : int { kCmdSynonym = 32920, kCmdThesaurus = 32921, kCmdWordExplorer = 32922 };

struct CapturedWord {
  bool valid = false;
  uint32_t blockId = 0;
  uint32_t versionId = 0;
  int start = 0;  // UTF-8 bytes in the editor
  int end = 0;
  std::string word;
  std::string sentence;
};

class ProseSynonymTools {
 public:
  ProseSynonymTools(wxStyledTextCtrl& editor, ThesaurusSession* thesaurus);
  ~ProseSynonymTools();

  void SetShown(CBrindlecastDoc* doc, uint32_t blockId, uint32_t versionId);
  // Appends "Synonym", "Thesaurus" and "Word Explorer" (greyed without a
  // word at `position`) and a separator.
  void AppendMenuItems(wxMenu& menu, int position);
  // Carries out one of those commands; false for any other.
  bool RunMenuCommand(int command);
  // The popup for the word at the caret (or the selected word).
  bool ShowSynonymsAtCaret();
  // Puts `synonym` where the captured word still stands, with its case.
  bool ReplaceCapturedWord(const std::string& synonym);
  void HidePopup();

  CSynonymPopupWnd& Popup() { return *popup_; }
  const CapturedWord& Captured() const { return captured_; }

  // "Thesaurus": the view shows the thesaurus pane with this word.
  std::function<void(const CapturedWord& word)> onOpenThesaurusPane;
  // The main window's view: a popup closed without a choice while the view
  // itself holds the focus gives the focus to the editor.
  wxWindow* view = nullptr;

 private:
  bool Capture(int position);
  // The captured word's box on the screen, which the popup opens under.
  wxRect CapturedWordScreenRect() const;
  bool EnsureDictionary();
  bool ShowPopup();
  void ShowStatus(const std::u16string& text);

  wxStyledTextCtrl& editor_;
  ThesaurusSession* thesaurus_;
  CBrindlecastDoc* doc_ = nullptr;
  uint32_t blockId_ = 0;
  uint32_t versionId_ = 0;
  CapturedWord captured_;
  CapturedWord menuCapture_;
  std::unique_ptr<CSynonymPopupWnd> popup_;
};

}  // namespace language::ui
