// Creation, layout, refresh, typing, word lookups and replacement, the
// editor's menu and the version strip of the thesaurus pane.
#include "language/ui/ThesaurusPane.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/stc/stc.h>

#include <algorithm>

#include "assistant/VersionStrip.h"
#include "document/BrindlecastDoc.h"
#include "language/SpellChecker.h"
#include "language/ThesaurusSession.h"
#include "language/ui/ProseEditorChecks.h"
#include "language/ui/ProseSynonymTools.h"
#include "language/ui/QuoteIndicators.h"
#include "language/ui/SynonymSheetWnd.h"
#include "language/ui/WordSpaceWnd.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "platform/TimingTrace.h"
#include "platform/ui/MessageBox.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/DpiScale.h"
#include "ui/MenuIds.h"
#include "ui/ProseEditor.h"
#include "ui/SplitterControl.h"
#include "ui/StatusPanelWnd.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/WindowPlacement.h"
#include "ui/WxBridge.h"

namespace language::ui {
namespace {

// Joins a prose editor for the selected block's edit version with a sheet of synonyms, a status
// line and a strip of version buttons. Typing is held in pending_ with its block and version ids
// and reaches the document after a short pause, or earlier when an action calls
// FlushPendingEditorSync. Moving the caret or selecting text starts a timer whose lookup fills the
// sheet and records the word's place in lookup_; a word picked in the sheet replaces the text at
// that place. settingText_ marks text loaded by the pane, and selecting_ marks selections and
// replacements it makes itself, so neither is taken for the user's work.
constexpr int kSyncDelayMs = 150;
constexpr int kSelectionLookupMs = 150;
constexpr int kTypedLookupMs = 200;
constexpr int kMinimumSheet = 120;
constexpr int kMinimumEditor = 120;
enum Node : int { kSheetNode = 1, kSplitterNode = 2, kEditorNode = 3, kStatusNode = 4, kStripNode = 5 };

int Scaled(int value96) { return ::ui::ScaleForDpi(value96); }

std::u16string Wide(std::string_view utf8) { return platform::Utf8ToUtf16(utf8); }

}  // namespace

CThesaurusPane::CThesaurusPane(wxWindow* parent, platform::ISettingsStore& settings, ThesaurusSession* thesaurus,
                               wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      settings_(settings),
      thesaurus_(thesaurus),
      palette_(::ui::GetThemePalette(1)),
      syncTimer_(this),
      selectionTimer_(this),
      typedTimer_(this) {
  SetName("BrindlecastThesaurusPane");
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // -1 stands for no stored height; LayoutControls then settles on a usable one.
  sheetHeight_ = settings_.GetInt(u"Thesaurus", u"SheetHeight", -1);
  sheet_ = new CSynonymSheetWnd(this, kSheetChild);
  splitter_ = new ::ui::CSplitterControl(this, kSplitterChild);
  splitter_->orientation = 1;
  splitter_->thickness = std::max(2, 6);
  // The splitter reports its own top, but the layout moves the sheet's bottom edge. shift is the
  // gap between the two and is taken off before the drag. The height is stored here and not in
  // LayoutControls, so resizing the pane does not overwrite the user's setting.
  splitter_->SetDragHandler([this](int position) {
    const int shift = layout_.GetRect(kSplitterNode).top - layout_.GetRect(kSheetNode).bottom;
    layout_.DragEdgeTo(kSheetNode, 3, position - shift);
    sheetHeight_ = layout_.GetSize(kSheetNode);
    settings_.WriteInt(u"Thesaurus", u"SheetHeight", sheetHeight_);
    LayoutControls();
  });
  editor_ = new ::ui::CThemedScintillaCtrl(this, kEditorChild);
  editor_->ConfigureForProse(16);
  // Turns off Scintilla's own context menu, because ShowEditorMenu supplies one.
  editor_->editor->UsePopUp(wxSTC_POPUP_NEVER);
  const int zoom = settings_.GetInt(u"Editors", u"ProseZoom", 0);
  editor_->editor->SetZoom(zoom);
  sheet_->SetZoom(zoom);
  status_ = new ::ui::CStatusPanelWnd(this, kStatusChild);
  strip_ = new ::ui::ButtonRendererWnd(this, kStripChild);
  strip_->renderer.alignment = ::ui::kStripLeft;
  strip_->SetClickHandler([this](int button) { OnStripClick(button); });
  checks_ = std::make_unique<ProseEditorChecks>(*editor_->editor, settings_);
  // Keeps the checks from treating text the pane loads or replaces itself as typing.
  checks_->typingSuppressed = [this] { return settingText_ || selecting_; };
  // Typing still held in pending_ has to reach the document before the checks edit the book;
  // written later, it would overwrite their change.
  checks_->beforeBookEdit = [this] { FlushPendingEditorSync(); };

  wxStyledTextCtrl* e = editor_->editor;
  e->Bind(wxEVT_STC_MODIFIED, &CThesaurusPane::OnEditorModified, this);
  e->Bind(wxEVT_STC_UPDATEUI, &CThesaurusPane::OnEditorUpdateUi, this);
  e->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) { ShowEditorMenu(event.GetPosition()); });
  // The editor is the source of the zoom: its event stores the setting and passes the step to the
  // sheet. The sheet's SetZoom does not report back, so the exchange ends there.
  e->Bind(wxEVT_STC_ZOOM, [this](wxStyledTextEvent& event) {
    event.Skip();
    settings_.WriteInt(u"Editors", u"ProseZoom", editor_->editor->GetZoom());
    sheet_->SetZoom(editor_->editor->GetZoom());
  });
  sheet_->onChosen = [this](const std::string& chosen) { ReplaceLookedUpWord(chosen); };
  sheet_->onDone = [this] { editor_->editor->SetFocus(); };
  sheet_->onRetarget = [this](const std::string& fileName) { Retarget(fileName); };
  sheet_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) { ShowSheetMenu(event.GetPosition()); });
  // Ctrl and the wheel over the sheet go through the editor, whose zoom event then saves the
  // setting.
  sheet_->onZoom = [this](int step) {
    if (editor_->editor->GetZoom() != step) editor_->editor->SetZoom(step);
  };
  // The three timers send the same event type to this window, so each handler is bound to its own
  // timer's id.
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { FlushPendingEditorSync(); }, syncTimer_.GetId());
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { LookupSelection(); }, selectionTimer_.GetId());
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { LookupTypedWord(); }, typedTimer_.GetId());
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    LayoutControls();
  });
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(::ui::ToWxColour(::ui::PaletteRole(palette_, 17))));
    dc.Clear();
  });
  // The setting may have changed while the pane was hidden, so the zoom is read again on each
  // show. The sheet follows through the editor's zoom event.
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    event.Skip();
    if (event.IsShown()) editor_->editor->SetZoom(settings_.GetInt(u"Editors", u"ProseZoom", 0));
  });
  // The child windows must exist before they are attached to the layout. ApplyTheme also creates
  // the strip's buttons, which the refresh after it then updates.
  BuildLayout();
  ApplyTheme(theme_, palette_);
  RefreshFromDocument(true);
}

// Stops the timers so that no lookup or sync runs on a pane being destroyed, and releases the
// checks while the editor they refer to still exists.
CThesaurusPane::~CThesaurusPane() {
  for (wxTimer* timer : {&syncTimer_, &selectionTimer_, &typedTimer_}) timer->Stop();
  checks_.reset();
}

// Children are stacked from top to bottom in the order they are added. The sheet has a settable
// height and the editor takes what the fixed parts leave. The gap of 10 and the heights 28 and 42
// appear again in LayoutControls and must be changed in both places.
void CThesaurusPane::BuildLayout() {
  layout_.Reset();
  layout_.gap = 10;
  layout_.AddChild(&layout_, kSheetNode, ::ui::kLayoutSized, ::ui::kLayoutVertical);
  layout_.AddChild(&layout_, kSplitterNode, ::ui::kLayoutFixed, ::ui::kLayoutVertical);
  layout_.SetSizeRange(kSplitterNode, splitter_->thickness, splitter_->thickness);
  layout_.AddChild(&layout_, kEditorNode, ::ui::kLayoutFill, ::ui::kLayoutVertical);
  layout_.SetConstraint(kEditorNode, {Scaled(kMinimumEditor), INT_MAX, 1.0f});
  layout_.AddChild(&layout_, kStatusNode, ::ui::kLayoutFixed, ::ui::kLayoutVertical);
  layout_.SetSizeRange(kStatusNode, Scaled(28), Scaled(28));
  layout_.AddChild(&layout_, kStripNode, ::ui::kLayoutFixed, ::ui::kLayoutVertical);
  layout_.SetSizeRange(kStripNode, Scaled(42), Scaled(42));
  layout_.AttachWindow(kSheetNode, sheet_);
  layout_.AttachWindow(kSplitterNode, splitter_);
  layout_.AttachWindow(kEditorNode, editor_);
  layout_.AttachWindow(kStatusNode, status_);
  layout_.AttachWindow(kStripNode, strip_);
}

void CThesaurusPane::LayoutControls() {
  const wxSize client = GetClientSize();
  const ::ui::Rect content{16, 14, client.x - 16, client.y - 14};
  // A pane that is hidden or not yet sized would squeeze the sheet and lose its height, so the old
  // layout is kept.
  if (content.Width() < 10 || content.Height() < 10) return;
  // Height left for the sheet and the editor: five parts have four gaps of 10. At 96 dpi a content
  // height of 640 leaves 640 - 6 - 28 - 42 - 40 = 524, so the sheet's fallback height is 262.
  const int rest = content.Height() - splitter_->thickness - Scaled(28) - Scaled(42) - 4 * 10;
  sheetHeight_ = ::ui::UsableStoredLength(sheetHeight_, std::max(Scaled(kMinimumSheet), rest / 2),
                                          Scaled(kMinimumSheet), content.Height());
  layout_.SetResizable(kSheetNode, sheetHeight_, Scaled(kMinimumSheet));
  layout_.rect = content;
  layout_.LayoutChildren(layout_);
  layout_.ApplyToWindows();
  // The layout may grant less than was asked, so the real height is read back.
  sheetHeight_ = layout_.GetSize(kSheetNode);
  int low = 0;
  int high = 0;
  // The range is that of the sheet's bottom edge; adding shift turns it into positions of the
  // splitter's top, the reverse of what the drag handler does.
  layout_.GetDragRange(kSheetNode, 3, low, high);
  const int shift = layout_.GetRect(kSplitterNode).top - layout_.GetRect(kSheetNode).bottom;
  splitter_->minimum = low + shift;
  splitter_->maximum = high + shift;
  splitter_->position = std::clamp(layout_.GetRect(kSplitterNode).top, splitter_->minimum, splitter_->maximum);
  splitter_->Refresh();
  Refresh();
}

// A different document forces a full reload, because its block and version ids may equal those of
// the old one.
void CThesaurusPane::SetDocument(CBrindlecastDoc* doc) {
  const bool changed = doc != doc_;
  doc_ = doc;
  if (changed) ForgetLookup();
  RefreshFromDocument(changed);
}

// Announces the shown version again as freshly loaded, so that the text is checked with the new
// checker.
void CThesaurusPane::SetSpellChecker(SpellChecker* checker) {
  checks_->SetSpellChecker(checker);
  checks_->SetShown(doc_, shownBlock_, shownVersion_, true);
}

// Also stops the lookup timers: one started for the old text would otherwise record a word again
// just after this.
void CThesaurusPane::ForgetLookup() {
  lookup_ = Lookup{};
  selectionTimer_.Stop();
  typedTimer_.Stop();
}

bool CThesaurusPane::LookupPending() const { return selectionTimer_.IsRunning() || typedTimer_.IsRunning(); }

// Brings the editor in line with the selected block's edit version. Another version, or `force`,
// loads the text afresh; the same version with different text is replaced in place; equal text is
// left alone, with its caret and undo steps. Pictures and blocks without a valid edit version
// empty the editor and make it read-only.
void CThesaurusPane::RefreshFromDocument(bool force) {
  platform::ScopedTiming timing("ThesaurusPane::RefreshFromDocument");
  // Must come first: until the typing is in the document, the comparison below would take the
  // document's older text for a change and put it over what was typed.
  FlushPendingEditorSync();
  const BookBlock* block = doc_ ? doc_->book.FindBlock(doc_->book.selectedBlockId) : nullptr;
  const bool usable = block && !block->IsPicture() && block->editIndex < block->versions.size();
  const BlockVersion* version = usable ? &block->versions[block->editIndex] : nullptr;
  const uint32_t blockId = version ? block->id : 0;
  const uint32_t versionId = version ? version->id : 0;
  const bool changed = blockId != shownBlock_ || versionId != shownVersion_;
  bool loaded = false;
  wxStyledTextCtrl* e = editor_->editor;
  if (version) {
    const std::u16string& text = version->text.str();
    if (force || changed) {
      settingText_ = true;
      ::ui::SetEditorText(editor_, text);
      settingText_ = false;
      loaded = true;
    } else if (::ui::GetEditorText(editor_) != text) {
      // Only the text changed: keep the caret and the view.
      const int caret = e->GetCurrentPos();
      const int first = e->GetFirstVisibleLine();
      settingText_ = true;
      const std::string utf8 = platform::Utf16ToUtf8(text);
      e->SetTextRaw(utf8.c_str());
      // Drops the undo steps, which belong to the text before the change from outside.
      e->EmptyUndoBuffer();
      // The new text may be shorter than the old caret position.
      e->GotoPos(std::min(caret, e->GetLength()));
      e->SetFirstVisibleLine(first);
      settingText_ = false;
      loaded = true;
    }
    e->SetReadOnly(false);
  } else if (force || shownBlock_ != 0) {
    settingText_ = true;
    ::ui::SetEditorText(editor_, u"");
    settingText_ = false;
    e->SetReadOnly(true);
  }
  // lookup_ holds byte offsets into the version shown before, which mean nothing in another one.
  if (changed) ForgetLookup();
  shownBlock_ = blockId;
  shownVersion_ = versionId;
  // Uses `loaded` to tell the checks whether the editor's text was replaced or only looked at.
  checks_->SetShown(doc_, blockId, versionId, loaded);
  if (doc_ && version) doc_->LoadPendingTextEdit(blockId, block->editIndex);
  UpdateVersionStrip();
}

// Takes the whole text along with the ids of the version it belongs to, so a later change of
// selection cannot send it to another version. Each edit restarts the timers, so the sync comes
// 150 ms after the last one. Changes made under selecting_ are synced too but start no lookup.
void CThesaurusPane::OnEditorModified(wxStyledTextEvent& event) {
  event.Skip();
  if (settingText_ || !doc_ || shownBlock_ == 0) return;
  // Scintilla also reports changes of styling and indicators here; only inserted or deleted text
  // matters.
  if ((event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)) == 0) return;
  pending_ = {true, shownBlock_, shownVersion_, ::ui::GetEditorText(editor_)};
  syncTimer_.StartOnce(kSyncDelayMs);
  if (!selecting_) typedTimer_.StartOnce(kTypedLookupMs);
}

void CThesaurusPane::OnEditorUpdateUi(wxStyledTextEvent& event) {
  event.Skip();
  if ((event.GetUpdated() & wxSTC_UPDATE_SELECTION) == 0 || selecting_) return;
  wxStyledTextCtrl* e = editor_->editor;
  // A typed-word timer that is still running does no harm when a selection appears:
  // LookupTypedWord returns at once while text is selected.
  if (e->GetSelectionStart() != e->GetSelectionEnd()) {
    selectionTimer_.StartOnce(kSelectionLookupMs);
  } else {
    selectionTimer_.Stop();
    // A caret moved by a click or a key follows its word too.
    typedTimer_.StartOnce(kTypedLookupMs);
  }
}

void CThesaurusPane::FlushPendingEditorSync() {
  syncTimer_.Stop();
  if (!pending_.active) return;
  PendingEdit edit = std::move(pending_);
  // pending_ is emptied before the document is called, so a nested flush during that call finds
  // nothing to do.
  pending_ = PendingEdit{};
  if (doc_ && edit.blockId != 0 && edit.versionId != 0) doc_->SetVersionTextById(edit.blockId, edit.versionId, std::move(edit.text));
}

// Needs a caret without a selection and a word of more than one byte. The same word at the same
// place is not looked up twice, so small caret moves inside it leave the sheet and its scroll
// position alone.
void CThesaurusPane::LookupTypedWord() {
  typedTimer_.Stop();
  wxStyledTextCtrl* e = editor_->editor;
  if (shownBlock_ == 0 || e->GetSelectionStart() != e->GetSelectionEnd()) return;
  const std::string text = GetEditorTextUtf8(*e);
  WordAtPosition word;
  if (!FindWordAtPosition(*e, text, e->GetCurrentPos(), false, word) || word.word.size() <= 1) return;
  if (lookup_.valid && lookup_.blockId == shownBlock_ && lookup_.versionId == shownVersion_ && lookup_.start == word.start &&
      lookup_.end == word.end && lookup_.word == word.word)
    return;
  LookupWordAt(word.start, word.end, word.word, word.sentence, true);
}

// Goes by the start of the selection, so one spanning several words is looked up at its beginning.
void CThesaurusPane::LookupSelection() {
  selectionTimer_.Stop();
  wxStyledTextCtrl* e = editor_->editor;
  if (shownBlock_ == 0 || e->GetSelectionStart() == e->GetSelectionEnd()) return;
  const std::string text = GetEditorTextUtf8(*e);
  WordAtPosition word;
  if (!FindWordAtPosition(*e, text, e->GetSelectionStart(), true, word)) return;
  if (lookup_.valid && lookup_.start == word.start && lookup_.end == word.end && lookup_.word == word.word) return;
  LookupWordAt(word.start, word.end, word.word, word.sentence, true);
}

// The text may have changed since the word was captured, so block, version and the bytes at its
// start must still match. Otherwise the word at the caret is looked up instead.
void CThesaurusPane::LookupCapturedWord(const CapturedWord& captured) {
  wxStyledTextCtrl* e = editor_->editor;
  const std::string text = GetEditorTextUtf8(*e);
  // The offset is checked before compare, which throws for a start past the end. A negative start
  // turns into a huge unsigned value and fails the same check.
  const bool same = captured.valid && captured.blockId == shownBlock_ && captured.versionId == shownVersion_ &&
                    !captured.word.empty() && static_cast<size_t>(captured.start) <= text.size() &&
                    text.compare(static_cast<size_t>(captured.start), captured.word.size(), captured.word) == 0;
  if (!same) {
    LookupWordAtCaret();
    return;
  }
  selecting_ = true;
  e->SetSelection(captured.start, captured.end);
  selecting_ = false;
  LookupWordAt(captured.start, captured.end, captured.word, SentenceAroundWord(text, captured.start, captured.end));
  e->SetFocus();
}

void CThesaurusPane::LookupWordAtCaret() {
  if (shownBlock_ == 0) return;
  wxStyledTextCtrl* e = editor_->editor;
  const std::string text = GetEditorTextUtf8(*e);
  WordAtPosition word;
  if (!FindWordAtPosition(*e, text, e->GetCurrentPos(), true, word)) return;
  selecting_ = true;
  e->SetSelection(word.start, word.end);
  selecting_ = false;
  LookupWordAt(word.start, word.end, word.word, word.sentence);
}

// Switches the engine to the document's dictionary before it is used; false means no lookup may
// follow. With `quiet`, used by the timers, an error goes to the status line, so that no message
// box interrupts typing. `gaveNotice` may be null and is set when the status now holds a notice
// worth keeping.
bool CThesaurusPane::UseDocumentDictionary(bool quiet, bool* gaveNotice) {
  if (gaveNotice) *gaveNotice = false;
  if (!thesaurus_) return false;
  const ThesaurusSwitch result =
      SwitchThesaurusDictionary(*thesaurus_, doc_ ? doc_->book.thesaurusDictionary : std::u16string());
  if (!result.ok && quiet) {
    SetStatus(result.error, true);
    return false;
  }
  if (!result.ok) {
    platform::ui::MessageBoxRequest box;
    box.text = result.error;
    box.icon = platform::ui::MessageIcon::kWarning;
    platform::ui::ShowMessageBox(this, box);
    return false;
  }
  if (!result.notice.empty()) {
    SetStatus(result.notice);
    if (gaveNotice) *gaveNotice = true;
  } else {
    SetStatus(Wide(DictionaryMenuName(thesaurus_->Engine().Info().fileName)));
  }
  return true;
}

void CThesaurusPane::LookupWordAt(int start, int end, const std::string& word, const std::string& sentence, bool quiet) {
  bool gaveNotice = false;
  // A failed switch returns before lookup_ is touched, so the previous word stays replaceable.
  if (shownBlock_ == 0 || !UseDocumentDictionary(quiet, &gaveNotice)) return;
  // Keeps the word as the editor has it. Only the engine gets straightened apostrophes; storing
  // those would make the comparison in ReplaceLookedUpWord fail for a word with a curly one.
  lookup_ = Lookup{true, shownBlock_, shownVersion_, start, end, word, sentence};
  SynonymLookupResult result;
  if (thesaurus_->Engine().Lookup(StraightenApostrophes(word), StraightenApostrophes(sentence), result)) {
    sheet_->SetData(BuildSynonymSheetData(result));
  }
  // A notice of the switch (a dictionary that fell back to General, ranking
  // without its tagger) is given once a run: it stays to be read.
  if (!gaveNotice) SetStatus({});
}

// Puts `chosen` in place of the word in lookup_, but only if the same version is shown and the
// same bytes are still at the recorded start. Otherwise the user is asked to select again, since
// the replacement would hit other text.
void CThesaurusPane::ReplaceLookedUpWord(const std::string& chosen) {
  if (chosen.empty()) return;
  if (!lookup_.valid || lookup_.blockId != shownBlock_ || lookup_.versionId != shownVersion_) {
    SetStatus(u"Select a word in the text first.");
    return;
  }
  wxStyledTextCtrl* e = editor_->editor;
  const std::string text = GetEditorTextUtf8(*e);
  if (static_cast<size_t>(lookup_.start) > text.size() || text.compare(static_cast<size_t>(lookup_.start), lookup_.word.size(), lookup_.word) != 0) {
    ForgetLookup();
    SetStatus(u"The word has moved; select it again.");
    return;
  }
  // The replacement takes over the case of the word in the text. If that gives the same word, the
  // document and the undo list are left untouched.
  const std::string replacement = TransferWordCase(lookup_.word, chosen);
  if (replacement != lookup_.word) {
    selecting_ = true;
    // Groups the replacement into a single undo step.
    e->BeginUndoAction();
    e->SetTargetStart(lookup_.start);
    // Scintilla positions count UTF-8 bytes, as size() does, so words with accented letters need
    // no conversion.
    e->SetTargetEnd(lookup_.start + static_cast<int>(lookup_.word.size()));
    e->ReplaceTargetRaw(replacement.data(), static_cast<int>(replacement.size()));
    e->EndUndoAction();
    // The record follows the new word, so another pick replaces it in turn: "big" at 10 to 13
    // changed to "large" becomes 10 to 15, and the next pick replaces "large".
    lookup_.word = replacement;
    lookup_.end = lookup_.start + static_cast<int>(replacement.size());
    e->SetSelection(lookup_.start, lookup_.end);
    selecting_ = false;
  }
  // A lookup still waiting would swap the sheet's list for that of the new word while the user may
  // want to try other alternatives.
  typedTimer_.Stop();
  selectionTimer_.Stop();
}

// The choice is stored in the document first, because UseDocumentDictionary reads it from there.
// fileName can be a reference into the sheet's data, so it must not be used after SetData.
void CThesaurusPane::Retarget(const std::string& fileName) {
  if (fileName.empty() || !thesaurus_) return;
  if (doc_) doc_->SetThesaurusDictionary(ThesaurusDictionaryStoredName(fileName));
  if (!UseDocumentDictionary()) return;
  ThesaurusEngine& engine = thesaurus_->Engine();
  SynonymLookupResult result;
  // Copies, so the engine may change its own last word and sentence during the lookup that is
  // given them.
  const std::string word = engine.lastWord;
  const std::string sentence = engine.lastSentence;
  if (engine.Lookup(word, sentence, result)) sheet_->SetData(BuildSynonymSheetData(result));
  sheet_->SetFocus();
}

void CThesaurusPane::SetStatus(std::u16string text, bool error) {
  statusText_ = text;
  if (text.empty()) {
    status_->ClearText();
  } else {
    status_->SetText(std::move(text), error);
  }
}

// The focus sits on the Scintilla control inside editor_, so the parents are walked up to find it.
bool CThesaurusPane::HasEditorFocus() const {
  for (const wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent()) {
    if (w == editor_) return true;
  }
  return false;
}

bool CThesaurusPane::PasteIntoEditor() { return checks_->PasteClipboard(); }

void CThesaurusPane::RecheckSpelling() { checks_->RecheckSpelling(); }
void CThesaurusPane::RecheckQuotes() { checks_->RecheckQuoteMarks(); }

void CThesaurusPane::ShowEditorMenu(wxPoint screen) {
  wxStyledTextCtrl* e = editor_->editor;
  int position = e->GetCurrentPos();
  // The menu key gives no position; the menu then opens under the caret's line and applies to the
  // caret. A right click applies to the character under the pointer, and the caret stays where it
  // is.
  if (screen == wxDefaultPosition) {
    const wxPoint at = e->PointFromPosition(position);
    screen = e->ClientToScreen(wxPoint(at.x, at.y + e->TextHeight(e->LineFromPosition(position))));
  } else {
    position = e->PositionFromPoint(e->ScreenToClient(screen));
  }
  const bool selection = e->GetSelectionStart() != e->GetSelectionEnd();
  wxMenu menu;
  checks_->AppendMenuSections(menu, position);
  const std::string text = GetEditorTextUtf8(*e);
  WordAtPosition clicked;
  const bool hasWord = shownBlock_ != 0 && FindWordAtPosition(*e, text, position, false, clicked);
  menu.Append(::ui::MenuId(kCmdWordExplorer), "Word Explorer")->Enable(hasWord);
  menu.AppendSeparator();
  menu.Append(wxID_UNDO, "Undo")->Enable(e->CanUndo());
  menu.AppendSeparator();
  menu.Append(wxID_CUT, "Cut")->Enable(selection);
  menu.Append(wxID_COPY, "Copy")->Enable(selection);
  menu.Append(wxID_PASTE, "Paste");
  menu.AppendSeparator();
  menu.Append(wxID_SELECTALL, "Select All");
  const int chosen = GetPopupMenuSelectionFromUser(menu, ScreenToClient(screen));
  // The checks get the first chance at the command, for the items they added to the menu
  // themselves. A dismissed menu gives a negative id and runs nothing.
  if (chosen >= 0 && checks_->RunMenuCommand(::ui::CommandOfMenuId(chosen))) return;
  if (chosen == ::ui::MenuId(kCmdWordExplorer) && hasWord) {
    selecting_ = true;
    e->SetSelection(clicked.start, clicked.end);
    selecting_ = false;
    // The clicked word has to be in lookup_ before the explorer opens, since a word chosen there
    // is put in by ReplaceLookedUpWord. A word already looked up is not searched again.
    if (!(lookup_.valid && lookup_.start == clicked.start && lookup_.word == clicked.word)) {
      LookupWordAt(clicked.start, clicked.end, clicked.word, clicked.sentence);
    }
    OpenWordExplorer(clicked.word, clicked.sentence);
    return;
  }
  switch (chosen) {
    case wxID_UNDO: e->Undo(); break;
    case wxID_CUT: e->Cut(); break;
    case wxID_COPY: e->Copy(); break;
    // Paste goes through the checks, the same way as PasteIntoEditor for outside callers, and not
    // straight to Scintilla.
    case wxID_PASTE: PasteIntoEditor(); break;
    case wxID_SELECTALL: e->SelectAll(); break;
    default: break;
  }
}

void CThesaurusPane::ShowSheetMenu(wxPoint screen) {
  const wxPoint at = sheet_->ScreenToClient(screen);
  // Rows are found in content coordinates, hence the sheet's scroll offset. Away from any row the
  // menu is for the looked-up word, and it is disabled when there is none.
  const int row = sheet_->Layout().RowAtPoint(at.x, at.y + sheet_->Scroll());
  const std::string word = row >= 0 ? sheet_->Data().rows[static_cast<size_t>(row)].text : lookup_.word;
  wxMenu menu;
  menu.Append(::ui::MenuId(kCmdWordExplorer), "Word Explorer")->Enable(!word.empty());
  if (sheet_->GetPopupMenuSelectionFromUser(menu, at) == ::ui::MenuId(kCmdWordExplorer) && !word.empty()) {
    OpenWordExplorer(word, lookup_.valid ? lookup_.sentence : std::string());
  }
}

// A negative answer means nothing was found and is shown in the status line. A positive one with a
// word replaces the word in lookup_, which need not be the `word` explored: from the sheet's menu
// that is one of its alternatives.
void CThesaurusPane::OpenWordExplorer(const std::string& word, const std::string& sentence) {
  if (!thesaurus_ || word.empty() || !UseDocumentDictionary()) return;
  std::string chosen;
  const int answer = OpenWordSpaceDialog(&thesaurus_->Engine(), wxGetTopLevelParent(this), StraightenApostrophes(word),
                                         StraightenApostrophes(sentence), chosen);
  if (answer < 0) {
    SetStatus(u"No synonyms found for \u201C" + Wide(word) + u"\u201D.");
  } else if (answer > 0 && !chosen.empty()) {
    ReplaceLookedUpWord(chosen);
  }
  editor_->editor->SetFocus();
}

// The theme and palette are stored first because BuildStrip and the paint handler read the
// members. The strip is built anew since its colours are part of the button specs.
void CThesaurusPane::ApplyTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette) {
  theme_ = theme;
  palette_ = palette;
  ::ui::ApplyEditorTheme(editor_, palette_, theme_);
  ::ui::SetupSpellingIndicator(editor_, theme_);
  ApplyQuoteIndicatorColours(*editor_->editor, palette_);
  editor_->Refresh();
  status_->SetTheme(theme_, palette_);
  splitter_->barColor = palette_.InputBorder;
  splitter_->dragColor = palette_.Accent;
  splitter_->Refresh();
  sheet_->SetColours(SynonymSheetColoursFor(theme_, palette_));
  BuildStrip();
  Refresh();
}

void CThesaurusPane::BuildStrip() {
  ::ui::ButtonStripStyle style;
  ::ui::MakeButtonStripStyle(style, palette_, theme_);
  strip_->renderer.ApplyStyle(style);
  strip_->renderer.background = style.slots[17];
  strip_->SetSpacing(8, 8);
  // Runs on each theme change, so the old buttons must go or they would appear twice.
  strip_->ClearButtons();
  const ::ui::ColorRef panel = palette_.PanelBack;
  const ::ui::ColorRef bronze = assistant::BronzeFill(panel);
  const ::ui::ColorRef white = ::ui::MakeColor(255, 255, 255);
  const ::ui::ColorRef text = ::ui::PaletteRole(palette_, 20);
  strip_->AddButton(::ui::MakeStripButtonSpec(kThesaurusPrevious, u"<", bronze, white, assistant::BronzeBorder(panel), ::ui::kStripNormal));
  strip_->AddButton(::ui::MakeStripButtonSpec(kThesaurusPosition, u" - ", 0, text, 0, ::ui::kStripFlatMedium));
  strip_->AddButton(::ui::MakeStripButtonSpec(kThesaurusNext, u">", bronze, white, assistant::BronzeBorder(panel), ::ui::kStripNormal));
  strip_->AddButton(::ui::MakeStripButtonSpec(kThesaurusAddVersion, u"Add Version", panel, white, panel, ::ui::kStripNormal));
  ::ui::StripButtonSpec sync = ::ui::MakeStripButtonSpec(kThesaurusSync, u"Sync Live and Edit Versions", style.slots[15],
                                                         text, style.slots[16], ::ui::kStripCheck);
  sync.checked = settings_.GetInt(u"View", u"AutoSelectVariation", 1) != 0;
  strip_->AddButton(sync);
  strip_->AddButton(::ui::MakeStripButtonSpec(kThesaurusBack, u"Back to Writing/Editing", style.slots[0], text,
                                              style.slots[1], ::ui::kStripNormal));
  // The new buttons carry placeholder labels; this puts back the labels and enabled states for the
  // selected block.
  UpdateVersionStrip();
}

// Works from the document's selected block and not from shownBlock_. Without a usable block the
// position shows a dash, and the previous, next and add buttons are disabled.
void CThesaurusPane::UpdateVersionStrip() {
  const BookBlock* block = doc_ ? doc_->book.FindBlock(doc_->book.selectedBlockId) : nullptr;
  const bool usable = block && !block->IsPicture() && !block->versions.empty();
  const assistant::VersionStripState state =
      assistant::ComputeVersionStrip(usable ? block : nullptr, 0, u"", palette_.PanelBack);
  strip_->renderer.SetButtonText(kThesaurusPosition, usable ? state.navigationLabel : u" - ");
  strip_->EnableButton(kThesaurusPrevious, usable && state.previousEnabled);
  strip_->EnableButton(kThesaurusNext, usable && state.nextEnabled);
  strip_->EnableButton(kThesaurusAddVersion, usable);
  strip_->renderer.SetButtonText(kThesaurusAddVersion, usable ? state.newVersionLabel : u"Add Version");
  if (usable) {
    strip_->SetButtonColors(kThesaurusAddVersion, ::ui::MakeColor(255, 255, 255), state.newVersionColour, state.newVersionColour);
  }
  if (::ui::StripButton* sync = strip_->renderer.Find(kThesaurusSync)) {
    sync->spec.checked = settings_.GetInt(u"View", u"AutoSelectVariation", 1) != 0;
  }
  strip_->Repaint();
}

void CThesaurusPane::OnStripClick(int id) {
  switch (id) {
    case kThesaurusSync: {
      // A missing setting counts as 1, so the first click on an untouched setting turns it off. It
      // is written before SyncLiveAndEditVersions, which reads it again.
      const bool on = settings_.GetInt(u"View", u"AutoSelectVariation", 1) == 0;
      settings_.WriteInt(u"View", u"AutoSelectVariation", on ? 1 : 0);
      SyncLiveAndEditVersions();
      if (onSyncToggled) onSyncToggled();
      return;
    }
    case kThesaurusBack:
      FlushPendingEditorSync();
      if (onBackToWriting) onBackToWriting();
      return;
    default: break;
  }
  // Typing must be stored in its own version before another one becomes the edit version.
  FlushPendingEditorSync();
  if (!doc_ || shownBlock_ == 0) return;
  switch (id) {
    case kThesaurusPrevious: doc_->PreviousVariation(shownBlock_); break;
    case kThesaurusNext: doc_->NextVariation(shownBlock_); break;
    // Passes the editor's current text along to the new version.
    case kThesaurusAddVersion: doc_->AddVersion(shownBlock_, ::ui::GetEditorText(editor_)); break;
    default: break;
  }
}

// Always updates the check mark, but changes the live version only when the setting is on and the
// pane can be seen, so a hidden pane leaves the document alone.
void CThesaurusPane::SyncLiveAndEditVersions() {
  const bool on = settings_.GetInt(u"View", u"AutoSelectVariation", 1) != 0;
  if (::ui::StripButton* sync = strip_->renderer.Find(kThesaurusSync)) sync->spec.checked = on;
  strip_->Repaint();
  if (on && IsShownOnScreen() && doc_ && shownBlock_ != 0) {
    FlushPendingEditorSync();
    doc_->SetLiveToEdit(shownBlock_);
  }
}

}  // namespace language::ui
