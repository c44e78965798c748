// Timers, typing and menu commands of the spelling and quote checks of one
// prose editor.
#include "language/ui/ProseEditorChecks.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/stc/stc.h>

#include <algorithm>
#include <optional>

#include "document/BrindlecastDoc.h"
#include "language/SpellChecker.h"
#include "language/ui/QuoteIndicators.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "platform/TimingTrace.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/WxText.h"
#include "ui/ProseEditor.h"

namespace language::ui {

// Turns edits in one styled text control into delayed spelling and quote checks, and handles its
// pastes and context-menu commands. Insertions and deletions widen a range of dirty lines and
// restart two one-shot timers, whose handlers re-mark the text once typing pauses. SetShown comes
// first: until it names a block, edits and timers do no checking. Pastes from the command, the
// editor's keys and the middle button meet in PasteText, which also fixes quotes.
// AppendMenuSections stores what it finds at the menu's position and RunMenuCommand acts on that,
// so the menu has to be filled before a command runs.
ProseEditorChecks::ProseEditorChecks(wxStyledTextCtrl& editor, platform::ISettingsStore& settings)
    : editor_(editor), settings_(settings), spellTimer_(this), quoteTimer_(this) {
  SetProseWordCharacters(editor_);
  editor_.Bind(wxEVT_STC_MODIFIED, &ProseEditorChecks::OnModified, this);
  editor_.Bind(wxEVT_STC_CHARADDED, &ProseEditorChecks::OnCharAdded, this);
  editor_.Bind(wxEVT_STC_CLIPBOARD_PASTE, &ProseEditorChecks::OnEditorPaste, this);
  editor_.Bind(wxEVT_MIDDLE_UP, &ProseEditorChecks::OnMiddleUp, this);
  // Both timers send their events to this object, so the timer id picks the handler. A tick can
  // still arrive after the window was closed, and EditorLives then drops it before the editor or
  // the document is touched.
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { if (EditorLives()) RunSpellingTimer(); }, spellTimer_.GetId());
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { if (EditorLives()) RecheckQuoteMarks(); }, quoteTimer_.GetId());
}

// The editor has to outlive this object, since the handlers are taken off it here. Unbind finds a
// handler by the same event, method and object as Bind, so a Bind on the editor in the constructor
// needs its twin in this list.
ProseEditorChecks::~ProseEditorChecks() {
  spellTimer_.Stop();
  quoteTimer_.Stop();
  editor_.Unbind(wxEVT_STC_MODIFIED, &ProseEditorChecks::OnModified, this);
  editor_.Unbind(wxEVT_STC_CHARADDED, &ProseEditorChecks::OnCharAdded, this);
  editor_.Unbind(wxEVT_STC_CLIPBOARD_PASTE, &ProseEditorChecks::OnEditorPaste, this);
  editor_.Unbind(wxEVT_MIDDLE_UP, &ProseEditorChecks::OnMiddleUp, this);
}

void ProseEditorChecks::SetSpellChecker(SpellChecker* checker) {
  checker_ = checker;
  if (!SpellingReady()) ClearMisspellings(editor_);
}

bool ProseEditorChecks::EditorLives() const {
  // A closed window waits for the next idle time to be deleted; the book
  // and settings it showed may be gone already.
  wxWindow* top = wxGetTopLevelParent(&editor_);
  return !editor_.IsBeingDeleted() && !(top && wxTheApp && wxTheApp->IsScheduledForDestruction(top));
}

bool ProseEditorChecks::SpellingReady() const { return checker_ && checker_->HasEngine(); }

bool ProseEditorChecks::ShowQuoteMarks() const { return settings_.GetInt(u"View", u"ShowQuoteMarks", 1) != 0; }

void ProseEditorChecks::SetShown(CBrindlecastDoc* doc, uint32_t blockId, uint32_t versionId, bool textLoaded) {
  doc_ = doc;
  // Without a document both ids become 0, so a nonzero blockId_ implies a document and some
  // methods test the id alone.
  blockId_ = doc ? blockId : 0;
  versionId_ = doc ? versionId : 0;
  if (blockId_ == 0 || versionId_ == 0) {
    spellTimer_.Stop();
    quoteTimer_.Stop();
    fullRecheckPending_ = false;
    dirtyFirst_ = dirtyLast_ = -1;
    ClearMisspellings(editor_);
    ClearQuoteIndicators(editor_);
    return;
  }
  if (textLoaded && SpellingReady()) {
    fullRecheckPending_ = true;
    spellTimer_.StartOnce(kRecheckAfterLoadMs);
  }
  quoteTimer_.StartOnce(kRecheckAfterLoadMs);
}

void ProseEditorChecks::RecheckSpelling() {
  if (!SpellingReady() || blockId_ == 0) return;
  MarkMisspellings(editor_, *checker_);
}

void ProseEditorChecks::RunSpellingTimer() {
  std::optional<platform::ScopedTiming> timing;
  if (spellingTimerSection) timing.emplace(spellingTimerSection);
  spellTimer_.Stop();
  // A pending full recheck outranks the dirty lines, as it covers them too. Both are reset below
  // even when spelling is off, so old line numbers don't wait for a later engine.
  if (SpellingReady() && blockId_ != 0) {
    if (fullRecheckPending_) {
      MarkMisspellings(editor_, *checker_);
    } else if (dirtyFirst_ >= 0) {
      RecheckSpellingLines(editor_, *checker_, dirtyFirst_, dirtyLast_);
    }
  }
  fullRecheckPending_ = false;
  dirtyFirst_ = dirtyLast_ = -1;
}

void ProseEditorChecks::RecheckQuoteMarks() {
  quoteTimer_.Stop();
  if (doc_ && blockId_ != 0) {
    QuoteMarks::Recheck(editor_, *doc_, blockId_, versionId_, ShowQuoteMarks());
  } else {
    ClearQuoteIndicators(editor_);
  }
}

void ProseEditorChecks::OnModified(wxStyledTextEvent& event) {
  event.Skip();
  // Scintilla also reports style and indicator changes as modifications. Letting them through
  // would make the marks drawn by a check set off the next check.
  if ((event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)) == 0) return;
  if (blockId_ == 0) return;
  // Starting a running timer again pushes its check back: edits at 0 and 200 ms bring the quote
  // check at 500 ms and the spelling check at 600 ms.
  quoteTimer_.StartOnce(kQuotesAfterTypingMs);
  if (!SpellingReady()) return;
  const int position = event.GetPosition();
  int first = editor_.LineFromPosition(position);
  int last = first;
  if (event.GetModificationType() & wxSTC_MOD_INSERTTEXT) last = editor_.LineFromPosition(position + event.GetLength());
  dirtyFirst_ = dirtyFirst_ < 0 ? first : std::min(dirtyFirst_, first);
  dirtyLast_ = std::max(dirtyLast_, last);
  spellTimer_.StartOnce(kSpellingAfterTypingMs);
}

void ProseEditorChecks::OnCharAdded(wxStyledTextEvent& event) {
  event.Skip();
  if (!doc_ || blockId_ == 0 || (typingSuppressed && typingSuppressed())) return;
  QuoteMarks::OnCharAdded(editor_, *doc_, blockId_, event.GetKey());
}

bool ProseEditorChecks::PasteClipboard() {
  if (!editor_.CanPaste()) return false;
  const std::optional<std::u16string> clip = platform::ui::GetClipboardText();
  return clip && PasteText(*clip);
}

void ProseEditorChecks::OnEditorPaste(wxStyledTextEvent& event) {
  // The editor has cleared the selection inside its undo action and inserts
  // what the event holds when it returns: nothing, as the text went in here.
  const std::u16string text = platform::ui::FromWx(event.GetString());
  event.SetString(wxString());
  PasteText(text);
}

// The event isn't skipped, so the control's default handling doesn't add the text a second time.
// Moving the caret also drops the selection, so the text goes in at the click and replaces
// nothing.
void ProseEditorChecks::OnMiddleUp(wxMouseEvent& event) {
  // In place of the editor's own paste of the primary selection at the click.
  editor_.GotoPos(editor_.PositionFromPoint(event.GetPosition()));
  if (const std::optional<std::u16string> text = platform::ui::GetPrimarySelectionText()) PasteText(*text);
}

// The start is read before the paste, while the selection still tells where the text will go; the
// caret afterwards serves as the end of the range whose quotes are fixed. The outer undo action
// joins the paste and the fixes into one step.
bool ProseEditorChecks::PasteText(std::u16string_view text) {
  editor_.BeginUndoAction();
  const int start = editor_.GetSelectionStart();
  const bool pasted = ::ui::PasteText(editor_, text);
  if (pasted && doc_ && blockId_ != 0) QuoteMarks::FixRange(editor_, *doc_, blockId_, start, editor_.GetCurrentPos());
  editor_.EndUndoAction();
  return pasted;
}

void ProseEditorChecks::AppendMenuSections(wxMenu& menu, int position) {
  // Both findings are emptied first, so a command can't act on a word or quote from an earlier
  // menu.
  menuMisspelling_ = MisspellingInfo{};
  menuQuoteProblem_ = QuoteProblemInfo{};
  if (doc_ && blockId_ != 0) {
    menuQuoteProblem_ = QuoteMarks::ProblemAt(editor_, *doc_, blockId_, versionId_, position, ShowQuoteMarks());
  }
  QuoteMarks::AppendMenuItems(menu, editor_, menuQuoteProblem_);
  if (SpellingReady()) {
    menuMisspelling_ = GetMisspellingAt(editor_, GetEditorTextUtf8(editor_), *checker_, position);
    ShowSpellingSuggestionsMenu(menu, menuMisspelling_, doc_ != nullptr);
  }
}

bool ProseEditorChecks::RunMenuCommand(int id) {
  if (doc_ && id >= kCmdQuoteFix && id <= kCmdQuoteFlip) {
    if (id == kCmdQuoteAlwaysApostrophe && beforeBookEdit) beforeBookEdit();
    return QuoteMarks::OnContextCommand(id, editor_, *doc_, blockId_, versionId_, menuQuoteProblem_, ShowQuoteMarks());
  }
  const MisspellingInfo info = menuMisspelling_;
  const int lastSuggestion = kCmdFirstSuggestion + static_cast<int>(kMaxSpellingSuggestions) - 1;
  if (id >= kCmdFirstSuggestion && id <= lastSuggestion) {
    const auto index = static_cast<size_t>(id - kCmdFirstSuggestion);
    if (!info.found || index >= info.suggestions.size() || info.start >= info.end) return true;
    const std::string replacement = SpellChecker::ToUtf8(info.suggestions[index]);
    editor_.BeginUndoAction();
    editor_.SetSelection(info.start, info.end);
    editor_.SetTargetStart(info.start);
    editor_.SetTargetEnd(info.end);
    editor_.ReplaceTargetRaw(replacement.data(), static_cast<int>(replacement.size()));
    editor_.EndUndoAction();
    // Positions and the replacement's size are both UTF-8 bytes: a word at 10 replaced by "café"
    // (5 bytes) leaves the caret at 15.
    editor_.SetEmptySelection(info.start + static_cast<int>(replacement.size()));
    return true;
  }
  if (id != kCmdIgnoreAll && id != kCmdAddToDictionary && id != kCmdAddToProjectDictionary) return false;
  if (!info.found || !checker_) return true;
  switch (id) {
    case kCmdIgnoreAll:
      checker_->AddWordToEngine(info.word);
      break;
    case kCmdAddToDictionary: {
      const UserDictionaryWrite written = AddWordToUserDictionary(checker_->UserDictionaryPath(), info.word);
      if (written != UserDictionaryWrite::kWritten) {
        // The word stays marked: only a word that is saved stops being one.
        const std::u16string path = platform::PathForDisplay(checker_->UserDictionaryPath());
        std::u16string why;
        if (written == UserDictionaryWrite::kNoUserFolder) {
          why = u"has no folder (the Documents folder cannot be found).";
        } else if (written == UserDictionaryWrite::kLocked) {
          why = u"is locked by another program (" + path + u"). Try again when it is done.";
        } else {
          why = u"could not be written (" + path + u").";
        }
        ShowStatus(u"\u201C" + info.word + u"\u201D was not added: the user dictionary " + why);
        return true;
      }
      checker_->AddWordToEngine(info.word);
      break;
    }
    case kCmdAddToProjectDictionary:
      // Without a document there is no project list to hold the word, so the engine isn't taught
      // it either.
      if (!doc_) return true;
      checker_->AddWordToEngine(info.word);
      doc_->AddProjectWord(info.word);
      break;
  }
  // Ignore All re-marks this editor alone, even when onWordsAdded is set.
  if (id != kCmdIgnoreAll && onWordsAdded) {
    onWordsAdded();
  } else {
    RecheckSpelling();
  }
  return true;
}

void ProseEditorChecks::ShowStatus(std::u16string_view text) {
  if (doc_) doc_->ShowStatus(text);
}

}  // namespace language::ui
