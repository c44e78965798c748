// Capturing a word, the popup for it and putting the chosen synonym back.
#include "language/ui/ProseSynonymTools.h"

#include <wx/menu.h>
#include <wx/stc/stc.h>
#include <wx/utils.h>

#include <cmath>

#include "document/BrindlecastDoc.h"
#include "language/SpellChecker.h"
#include "language/ThesaurusSession.h"
#include "language/ui/SpellingInEditors.h"
#include "language/ui/SynonymPopupWnd.h"
#include "language/ui/WordSpaceWnd.h"
#include "platform/TextConvert.h"
#include "platform/ui/MessageBox.h"
#include "ui/DpiScale.h"
#include "ui/MenuIds.h"

namespace language::ui {

// Takes a word from the editor, looks it up in the thesaurus and puts the chosen synonym back in
// its place. Capture stores the word, its byte range and its block and version in menuCapture_; a
// command copies that to captured_, which the popup, its callbacks and the Word Explorer dialog
// work from. The capture is used up by ReplaceCapturedWord and dropped when the popup closes or
// another block or version is shown. Because the text may change in between, the replacement first
// checks that the word still stands where it was. Lookups are preceded by EnsureDictionary, which
// switches the session to the book's dictionary.
ThesaurusSwitch SwitchThesaurusDictionary(ThesaurusSession& session, std::u16string_view name) {
  wxBusyCursor wait;
  return session.SwitchDictionary(name);
}

ProseSynonymTools::ProseSynonymTools(wxStyledTextCtrl& editor, ThesaurusSession* thesaurus)
    : editor_(editor), thesaurus_(thesaurus), popup_(std::make_unique<CSynonymPopupWnd>()) {
  popup_->SetActivateOnShow(true);
  popup_->onChosen = [this](const std::string& chosen) {
    ReplaceCapturedWord(chosen);
    editor_.SetFocus();
  };
  popup_->onClosed = [this] {
    captured_ = CapturedWord{};
    // The editor takes the focus back unless the user put it elsewhere: it
    // does when the focus is nowhere, in a hidden window (the popup's) or on
    // the view itself.
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus || !focus->IsShownOnScreen() || (view && focus == view)) editor_.SetFocus();
  };
  // The new dictionary is stored in the document first, because ShowPopup switches to the one the
  // document names.
  popup_->onRetarget = [this](const std::string& fileName) {
    if (!captured_.valid) return;
    if (doc_) doc_->SetThesaurusDictionary(ThesaurusDictionaryStoredName(fileName));
    if (!ShowPopup()) ShowStatus(u"No synonyms found for \u201C" + platform::Utf8ToUtf16(captured_.word) + u"\u201D.");
  };
  popup_->onSheet = [this] {
    // The capture is copied and cleared before the callback runs, so the pane gets a word that no
    // longer depends on this object's state.
    const CapturedWord word = captured_;
    captured_ = CapturedWord{};
    if (word.valid && onOpenThesaurusPane) onOpenThesaurusPane(word);
  };
  popup_->onZoom = [this](int zoom) {
    if (editor_.GetZoom() != zoom) editor_.SetZoom(zoom);
    // The word grew or shrank with the editor: the popup stays under it.
    if (!captured_.valid || captured_.blockId != blockId_ || captured_.end > editor_.GetLength()) return;
    popup_->SetAnchor(CapturedWordScreenRect());
    if (popup_->IsShown()) popup_->UpdateLayout(false);
  };
}

// Defined here, where CSynonymPopupWnd is complete: the header just declares it, and unique_ptr
// needs the full type to delete the popup.
ProseSynonymTools::~ProseSynonymTools() = default;

void ProseSynonymTools::SetShown(CBrindlecastDoc* doc, uint32_t blockId, uint32_t versionId) {
  if (blockId != blockId_ || versionId != versionId_) HidePopup();
  doc_ = doc;
  blockId_ = blockId;
  versionId_ = versionId;
}

void ProseSynonymTools::HidePopup() {
  if (popup_->IsShown()) popup_->Hide();
  captured_ = CapturedWord{};
}

bool ProseSynonymTools::Capture(int position) {
  menuCapture_ = CapturedWord{};
  if (blockId_ == 0) return false;
  const std::string text = GetEditorTextUtf8(editor_);
  WordAtPosition word;
  if (!FindWordAtPosition(editor_, text, position, true, word)) return false;
  menuCapture_ = {true, blockId_, versionId_, word.start, word.end, word.word, word.sentence};
  return true;
}

void ProseSynonymTools::AppendMenuItems(wxMenu& menu, int position) {
  const bool word = thesaurus_ && Capture(position);
  menu.Append(::ui::MenuId(kCmdSynonym), "Synonym")->Enable(word);
  menu.Append(::ui::MenuId(kCmdThesaurus), "Thesaurus")->Enable(word);
  menu.Append(::ui::MenuId(kCmdWordExplorer), "Word Explorer")->Enable(word);
  menu.AppendSeparator();
}

bool ProseSynonymTools::RunMenuCommand(int command) {
  if (command != kCmdSynonym && command != kCmdThesaurus && command != kCmdWordExplorer) return false;
  if (!menuCapture_.valid || !thesaurus_) return true;
  captured_ = menuCapture_;
  switch (command) {
    case kCmdSynonym:
      if (!ShowPopup()) ShowStatus(u"No synonyms found for \u201C" + platform::Utf8ToUtf16(captured_.word) + u"\u201D.");
      break;
    case kCmdThesaurus: {
      const CapturedWord word = captured_;
      captured_ = CapturedWord{};
      if (onOpenThesaurusPane) onOpenThesaurusPane(word);
      break;
    }
    case kCmdWordExplorer: {
      if (!EnsureDictionary()) break;
      std::string chosen;
      const int answer = OpenWordSpaceDialog(&thesaurus_->Engine(), wxGetTopLevelParent(&editor_),
                                             StraightenApostrophes(captured_.word),
                                             StraightenApostrophes(captured_.sentence), chosen);
      // A positive answer brings a word to put in, a negative one is reported as no synonyms, and
      // 0 just drops the capture. ReplaceCapturedWord clears the capture itself.
      if (answer > 0) {
        ReplaceCapturedWord(chosen);
      } else {
        if (answer < 0) ShowStatus(u"No synonyms found for \u201C" + platform::Utf8ToUtf16(captured_.word) + u"\u201D.");
        captured_ = CapturedWord{};
      }
      editor_.SetFocus();
      break;
    }
  }
  return true;
}

bool ProseSynonymTools::ShowSynonymsAtCaret() {
  if (!thesaurus_ || !Capture(editor_.GetCurrentPos())) {
    ShowStatus(u"Put the caret in a word, or select one, for its synonyms.");
    return false;
  }
  captured_ = menuCapture_;
  editor_.SetFocus();
  if (ShowPopup()) return true;
  ShowStatus(u"No synonyms found for \u201C" + platform::Utf8ToUtf16(captured_.word) + u"\u201D.");
  return false;
}

// Needs a non-null thesaurus_, which the commands check before they set captured_. Without a
// document the empty name is passed. A failure is shown in a message box, a notice after success
// in the status line.
bool ProseSynonymTools::EnsureDictionary() {
  const ThesaurusSwitch result =
      SwitchThesaurusDictionary(*thesaurus_, doc_ ? doc_->book.thesaurusDictionary : std::u16string());
  if (!result.ok) {
    platform::ui::MessageBoxRequest box;
    box.text = result.error;
    box.icon = platform::ui::MessageIcon::kWarning;
    platform::ui::ShowMessageBox(&editor_, box);
    return false;
  }
  if (!result.notice.empty()) ShowStatus(result.notice);
  return true;
}

bool ProseSynonymTools::ShowPopup() {
  if (!captured_.valid || !EnsureDictionary()) return false;
  // Selecting can scroll the editor, so the anchor is measured after it. A capture from another
  // block or past the end of the text is left unselected, as its positions don't fit what is
  // shown.
  if (captured_.blockId == blockId_ && captured_.end <= editor_.GetLength()) editor_.SetSelection(captured_.start, captured_.end);
  const wxRect anchor = CapturedWordScreenRect();
  popup_->SetZoom(editor_.GetZoom());
  SynonymLookupResult result;
  // The lookup gets straight apostrophes, while captured_ keeps the word as it stands in the text:
  // ReplaceCapturedWord compares the two byte for byte, and a curly apostrophe takes 3 bytes where
  // a straight one takes 1.
  if (!thesaurus_->Engine().Lookup(StraightenApostrophes(captured_.word), StraightenApostrophes(captured_.sentence), result)) {
    return false;
  }
  return popup_->ShowAt(&editor_, anchor, result, ::ui::ScaleForDpi(560));
}

wxRect ProseSynonymTools::CapturedWordScreenRect() const {
  const wxPoint start = editor_.PointFromPosition(captured_.start);
  const wxPoint end = editor_.PointFromPosition(captured_.end);
  const int height = editor_.TextHeight(editor_.LineFromPosition(captured_.start));
  const wxPoint screen = editor_.ClientToScreen(start);
  // A word wrapped onto the next screen line can end left of its start: x 300 to x 40 gives -260,
  // which is raised to a width of 1.
  return wxRect(screen.x, screen.y, std::max(1, end.x - start.x), height);
}

bool ProseSynonymTools::ReplaceCapturedWord(const std::string& synonym) {
  const CapturedWord word = captured_;
  captured_ = CapturedWord{};
  if (!word.valid || synonym.empty() || word.blockId != blockId_ || word.versionId != versionId_) return false;
  const std::string text = GetEditorTextUtf8(editor_);
  // The length test comes first, as compare throws when the start lies past the end of the text.
  // If the bytes at the old place are no longer the word, nothing is replaced.
  if (static_cast<size_t>(word.end) > text.size() || text.compare(static_cast<size_t>(word.start), word.word.size(), word.word) != 0) {
    return false;
  }
  const std::string replacement = TransferWordCase(word.word, synonym);
  // An unchanged word returns before the undo action begins, so the text isn't touched and no undo
  // step is made.
  if (replacement == word.word) return false;
  editor_.BeginUndoAction();
  editor_.SetTargetStart(word.start);
  editor_.SetTargetEnd(word.end);
  editor_.ReplaceTargetRaw(replacement.data(), static_cast<int>(replacement.size()));
  editor_.EndUndoAction();
  editor_.SetSelection(word.start, word.start + static_cast<int>(replacement.size()));
  return true;
}

void ProseSynonymTools::ShowStatus(const std::u16string& text) {
  if (doc_) doc_->ShowStatus(text);
}

}  // namespace language::ui
