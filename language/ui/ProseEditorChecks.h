// The spelling and quote-mark upkeep of one prose editor that shows a
// block: squiggles re-marked over the changed lines after typing (the whole
// text after a load), quote indicators rechecked after a pause, typed
// quotes turned curly, the quotes of every paste, and the quote and spelling
// sections of the editor's context menu with their commands.
//
// UI thread only. The hosting pane owns it beside the editor, tells it what
// the editor shows, and calls it from its Paste commands and context menu.
#pragma once

#include <wx/event.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "language/ui/EditorQuoteMarks.h"
#include "language/ui/SpellingInEditors.h"

class CBrindlecastDoc;
class wxMenu;
class wxStyledTextCtrl;
class wxStyledTextEvent;

namespace platform {
class ISettingsStore;
}

namespace language::ui {

class ProseEditorChecks : public wxEvtHandler {
 public:
  // Timer delays in milliseconds.
  static constexpr int kRecheckAfterLoadMs = 100;
  static constexpr int kSpellingAfterTypingMs = 400;
  static constexpr int kQuotesAfterTypingMs = 300;

  ProseEditorChecks(wxStyledTextCtrl& editor, platform::ISettingsStore& settings);
  ~ProseEditorChecks() override;
  ProseEditorChecks(const ProseEditorChecks&) = delete;
  ProseEditorChecks& operator=(const ProseEditorChecks&) = delete;

  // The view's spelling engine; null switches spelling off.
  void SetSpellChecker(SpellChecker* checker);
  // What the editor shows now (block 0: nothing, and the marks are cleared).
  // `textLoaded` after the whole text was set: both checks run soon over
  // all of it; otherwise only the quote check (the book around may have
  // changed).
  void SetShown(CBrindlecastDoc* doc, uint32_t blockId, uint32_t versionId, bool textLoaded);
  // Re-marks the whole text now (after words were added or the engine
  // reloaded).
  void RecheckSpelling();
  void RecheckQuoteMarks();
  // Pastes the clipboard's text over the selection, after the space
  // clean-up and with its quotes curled where their direction is certain, as
  // one undo action; false when nothing was pasted. The editor's own pastes
  // (its keys, and a middle click with the primary selection) take the same
  // way.
  bool PasteClipboard();

  // The quote section, "Flip this mark" and the spelling section for the
  // text at `position` (kept for RunMenuCommand).
  void AppendMenuSections(wxMenu& menu, int position);
  // Carries out a command of those sections (a command number, not the
  // menu item's id); false for any other.
  bool RunMenuCommand(int id);

  bool SpellingReady() const;
  // The timing trace's name for the spelling timer's work; untimed when null.
  const char* spellingTimerSection = nullptr;
  // While true (the host is loading text) typed characters are left alone.
  std::function<bool()> typingSuppressed;
  // Called before a command changes the book, so typing still waiting is
  // written first.
  std::function<void()> beforeBookEdit;
  // Called after Add to Dictionary or Add to Project Dictionary taught the
  // engine a word, so every checked editor is marked again; without it only
  // this editor is.
  std::function<void()> onWordsAdded;

  // The lines waiting for the spelling timer (-1 when none), for tests.
  int DirtyFirstLine() const { return dirtyFirst_; }
  int DirtyLastLine() const { return dirtyLast_; }
  // Runs the timers' work now, for tests and benchmarks.
  void RunSpellingTimer();
  // Whether a check still waits for its timer, for tests.
  bool ChecksWaiting() const { return spellTimer_.IsRunning() || quoteTimer_.IsRunning(); }

 private:
  void OnModified(wxStyledTextEvent& event);
  void OnCharAdded(wxStyledTextEvent& event);
  // The editor's own paste, about to insert the event's text.
  void OnEditorPaste(wxStyledTextEvent& event);
  void OnMiddleUp(wxMouseEvent& event);
  // The way every paste takes: `text` over the selection, its quotes fixed.
  bool PasteText(std::u16string_view text);
  bool ShowQuoteMarks() const;
  bool EditorLives() const;
  void ShowStatus(std::u16string_view text);

  wxStyledTextCtrl& editor_;
  platform::ISettingsStore& settings_;
  SpellChecker* checker_ = nullptr;
  CBrindlecastDoc* doc_ = nullptr;
  uint32_t blockId_ = 0;
  uint32_t versionId_ = 0;
  wxTimer spellTimer_;
  wxTimer quoteTimer_;
  bool fullRecheckPending_ = false;
  int dirtyFirst_ = -1;
  int dirtyLast_ = -1;
  MisspellingInfo menuMisspelling_;
  QuoteProblemInfo menuQuoteProblem_;
};

}  // namespace language::ui
