// Creation, layout, theme and update fan-out of the main view.
#include "app/ui/MainView.h"

#include <wx/dcclient.h>
#include <wx/stc/stc.h>
#include <wx/wupdlock.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

#include "app/DictionaryChoice.h"
#include "app/ui/AgentRecipePane.h"
#include "app/UserFolders.h"
#include "app/ui/ChapterOutlinePanel.h"
#include "app/ui/CommandIds.h"
#include "app/ui/CommandTable.h"
#include "app/ui/EditorsCopyPrinting.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/MainToolbar.h"
#include "app/ui/ProgressWindows.h"
#include "app/ui/ViewPanes.h"
#include "assistant/ui/AgentStatusLine.h"
#include "assistant/ui/ChatPane.h"
#include "assistant/ui/IncompleteReplyNote.h"
#include "assistant/ui/RightPane.h"
#include "assistant/ui/RightPaneTabStrip.h"
#include "blockview/MergePaneLayout.h"
#include "blockview/ui/MergePane.h"
#include "document/BrindlecastDoc.h"
#include "language/SpellChecker.h"
#include "language/ThesaurusSession.h"
#include "language/ui/ProseEditorChecks.h"
#include "language/ui/ProseSynonymTools.h"
#include "language/ui/SynonymPopupWnd.h"
#include "language/ui/ThesaurusPane.h"
#include "llm/PromptFlowSettings.h"
#include "llm/ui/PromptFlowEditorPane.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "platform/Dpi.h"
#include "platform/Folders.h"
#include "platform/TimingTrace.h"
#include "script/ui/ScriptRunnerPane.h"
#include "platform/TextConvert.h"
#include "platform/ui/UiMailbox.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/ProseEditor.h"
#include "ui/SplitterControl.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/ToolbarHostWnd.h"
#include "ui/WxBridge.h"

namespace appui {
namespace {

// Sets up the main window's two halves: the block pane on the left and, on the right, one pane at
// a time picked by rightMode_. The constructor builds and wires the child windows, then
// OnInitialUpdate gives them the document and the stored settings. Pane changes go through
// ShowRightPane, which writes pending typing, swaps the windows and redraws the tab strip.
// Document changes come in at OnDocumentUpdate and leave through fanOut_, whose steps may
// themselves change the pane. Tab clicks and some callbacks are sent as menu commands. Typing
// waits in the prose editors, so code that hands block text elsewhere calls FlushPendingTyping
// first.
constexpr std::u16string_view kView = u"View";

// The mode whose pane a tab shows; -1 for the editor tab, whose pane is
// whichever editor is open.
int ModeOfTab(int tab) {
  switch (tab) {
    case righttabs::kImage: return assistant::kModePicture;
    // Write and Rewrite are two layouts of one pane, so both give the editing mode;
    // GetRightPaneTabState tells them apart by the pane's own PaneMode().
    case righttabs::kWrite:
    case righttabs::kRewrite: return assistant::kModeEditing;
    case righttabs::kAgent: return assistant::kModeAgent;
    case righttabs::kScript: return assistant::kModeScript;
    case righttabs::kChat: return assistant::kModeChat;
    case righttabs::kThesaurus: return assistant::kModeThesaurus;
    default: return -1;
  }
}

// A stored dictionary file name; anything but a bare name (a path, "..")
// reads as the default.
std::u16string DictionaryFileName(const platform::ISettingsStore& settings, std::u16string_view name,
                                  std::u16string_view fallback) {
  const std::u16string stored = settings.GetString(u"Spell", name, fallback);
  const std::filesystem::path path(platform::Utf16ToUtf8(stored));
  // A bare name equals its own filename(): "en_GB.dic" passes, while "sub/en_GB.dic" does not, as
  // its filename() is "en_GB.dic". "." and ".." are their own filename(), so they have to be ruled
  // out by name.
  const bool bare = !stored.empty() && path == path.filename() && path != "." && path != "..";
  return bare ? stored : std::u16string(fallback);
}

}  // namespace

// The menu command behind a tab, or 0 for a tab without one, which ActivateTab takes as nothing to
// send. The cases are plain numbers while ModeOfTab uses the righttabs names, so the two must be
// kept in step when tabs are added or reordered.
int TabCommand(int tab) {
  switch (tab) {
    case 0: return kCmdTabImage;
    case 1: return kCmdTabWrite;
    case 2: return kCmdTabRewrite;
    case 3: return kCmdTabAgent;
    case 4: return kCmdTabScript;
    case 5: return kCmdTabChat;
    case 6: return kCmdTabThesaurus;
    default: return 0;
  }
}

CBrindlecastView::CBrindlecastView(wxWindow* parent, CBrindlecastDoc& doc, platform::ISettingsStore& settings)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxBORDER_NONE),
      doc_(doc),
      settings_(settings),
      printing_(std::make_unique<EditorsCopyPrinting>(doc, settings)) {
  SetName("BrindlecastView");
  platform::ScopedTiming timing("View::Create");
  blockPane_ = new blockview::ui::CBlockPane(settings_);
  blockPane_->Create(this);
  blockPane_->commandItemKind = [](int command) { return MenuItemKind(command); };
  blockPane_->outlineButtonHandler = [this] {
    // The button can open the outline but not close it; closing is left to FilterOutlineEvent.
    // outline_ is created further down, which works because the handler reads it through this when
    // it is called, not now.
    if (!outline_->IsExpanded()) outline_->SetExpanded(true);
  };
  blockPane_->findNextInProseEditor = [this] { FindNextInProseEditor(); };
  blockSlot_ = std::make_unique<BlockPaneSlot>(*blockPane_);
  {
    platform::ScopedTiming rightTiming("View::CreateRightPane");
    rightPane_ = new assistant::ui::CRightPane(this, settings_);
  }
  rightSlot_ = std::make_unique<RightPaneSlot>(*rightPane_, doc_);
  rightPane_->onMergeVersions = [this] { StartVersionMerge(); };
  rightPane_->onRequestStateChanged = [this] { OnRequestStateChanged(); };
  rightPane_->onLayoutModeChanged = [this] {
    // Stored as 1 for the rewrite layout and 0 for any other. ShowEditingPane writes the same key
    // in the same way.
    settings_.WriteInt(kView, u"RightPaneLayout", rightPane_->PaneMode() == assistant::ui::kRewriteLayout ? 1 : 0);
    UpdateTabStrip();
  };
  rightPane_->onResultMerge = [this](std::uint32_t blockId, std::u16string_view text, bool incomplete) {
    return BeginTextMerge(blockId, text, incomplete);
  };
  rightPane_->onServerSettings = [this] {
    SendCommand(kCmdLlmSettings);
    return true;
  };
  rightPane_->onEditPrompt = [this](assistant::ui::PromptToEdit prompt) {
    switch (prompt) {
      case assistant::ui::PromptToEdit::kSystem: SendCommand(kCmdSystemPrompt); break;
      case assistant::ui::PromptToEdit::kSummarizer: SendCommand(kCmdSummarizerPrompt); break;
      case assistant::ui::PromptToEdit::kDocSystem: SendCommand(kCmdDocSystemPrompt); break;
    }
  };
  // Needs rightPane_, which InstallSpellChecker uses without a null test. When there are no
  // dictionary files the checker is installed within this call, before the thesaurus pane exists;
  // that pane is then given it by SetSpellChecker further down.
  StartSpellingDictionaryLoad();
  rightPane_->Toolbar()->iconFolder = "icons";
  rightPane_->Toolbar()->SetButtons(BuildMarkdownToolbarSpecs());
  tabStrip_ = new assistant::ui::CRightPaneTabStrip(this);
  tabStrip_->LoadIcons(platform::ExecutableFolder() / "icons");
  // A click does not change the pane itself. It becomes a menu command, so a tab and a menu item
  // with the same command share one path.
  tabStrip_->onSelect = [this](righttabs::Tab tab) { ActivateTab(tab); };
  // The editor tab closes the merge pane or the prompt editor, whichever it stands for.
  tabStrip_->onClose = [this] {
    if (rightMode_ == assistant::kModeMerge) CloseMergePane();
    else ClosePromptEditor();
  };
  layoutState_.splitterWidth = ::ui::ScaleForDpi(6);
  splitter_ = new ::ui::CSplitterControl(this, 1003);
  // The thickness has a floor of 2, so that a small scaled width still leaves a bar that can be
  // grabbed.
  splitter_->thickness = std::max(2, layoutState_.splitterWidth);
  splitter_->SetDragHandler([this](int position) { OnSplitterDrag(position); });
  outline_ = new CChapterOutlinePanel(this, 1010);
  mergePane_ = new ::blockview::ui::CMergePane(this, ::blockview::ui::kMergePaneId, &settings_);
  mergePane_->Hide();
  mergePane_->SetDocument(&doc_);
  mergePane_->SetCloseCallback([this] { CloseMergePane(); });
  // Part of a reply reaches the live text through a merge only when asked:
  // written over the edit version, or as a new version the live one follows.
  mergePane_->SetIncompleteCommitCheck([this](bool addAsNewVersion) {
    if (!addAsNewVersion)
      return assistant::ui::ConfirmIncompleteReplyWrite(this, assistant::ui::IncompleteReplyWrite::kReplaceVersionText);
    // With AutoSelectVariation at 0 the added version does not become the live one, so the commit
    // goes ahead without a question. The setting is read at each commit, so a change to it counts
    // from the next one.
    const bool liveFollows = settings_.GetInt(kView, u"AutoSelectVariation", 1) != 0;
    return !liveFollows ||
           assistant::ui::ConfirmIncompleteReplyWrite(this, assistant::ui::IncompleteReplyWrite::kAddLiveVersion);
  });
  promptEditor_ = new ::llm::ui::CPromptFlowEditorPane(this, 1004, &settings_);
  promptEditor_->Hide();
  promptEditor_->cancelHandler = [this] { ClosePromptEditor(); };
  agentPane_ = new CAgentRecipePane(this, CAgentRecipePane::kPaneId, &settings_);
  agentPane_->Hide();
  agentStatus_ = new assistant::ui::CAgentStatusLine(this);
  agentStatus_->onOpen = [this] { SendCommand(kCmdTabAgent); };
  agentPane_->statusCallback = [this](bool running, const std::u16string& text) {
    // The text changes on each call, but the panes are laid out again only when running flips. The
    // flag has to be set before the two calls below, since LayoutPanes and UpdateTabStrip both
    // read it from agentStatus_.
    agentStatus_->SetStatusText(text);
    if (running == agentStatus_->running) return;
    agentStatus_->running = running;
    LayoutPanes();
    UpdateTabStrip();
  };
  agentPane_->closeHandler = [this] {
    // A close that comes while another pane is shown must not pull the user away from that pane.
    if (rightMode_ != assistant::kModeAgent) return;
    ShowRightPane(assistant::kModeEditing);
    ReattachRightPane();
  };
  // The script and chat panes are made when first shown or asked for: the
  // first frame does not need them.
  lazyPanes_[assistant::kModeScript] = [this] { return ScriptPane(); };
  lazyPanes_[assistant::kModeChat] = [this] { return ChatPane(); };
  thesaurus_ = std::make_unique<language::ThesaurusSession>();
  // A failure to find the folder or to load from it is dropped here, so that the view still opens.
  // The panes below are given the session either way.
  try {
    platform::ScopedTiming thesaurusTiming("View::LoadThesaurus");
    thesaurus_->LoadThesaurus(platform::ExecutableFolder() / "dictionaries");
  } catch (const std::exception&) {
  }
  thesaurusPane_ = new language::ui::CThesaurusPane(this, settings_, thesaurus_.get());
  thesaurusPane_->Hide();
  // Still null while the worker loads the engine; InstallSpellChecker passes the finished one on
  // to this pane.
  thesaurusPane_->SetSpellChecker(spellChecker_.get());
  thesaurusPane_->onBackToWriting = [this] {
    // The selection is read before the switch, while this pane is still the one shown. The two
    // offsets are Scintilla positions, counted in bytes, which is also what SelectRangeInProse is
    // given by FindNextInProseEditor.
    wxStyledTextCtrl* editor = thesaurusPane_->Editor()->editor;
    const int start = editor->GetSelectionStart();
    const int end = editor->GetSelectionEnd();
    ShowRightPane(assistant::kModeEditing);
    ReattachRightPane();
    // The writing pane takes over the selection when it shows the same block.
    rightPane_->SelectRangeInProse(thesaurusPane_->ShownBlockId(), start, end);
  };
  thesaurusPane_->onSyncToggled = [this] { rightPane_->SyncLiveAndEditVersions(); };
  pictureEditor_ = new ::pictureeditor::ui::CImageEditorPane(this);
  pictureEditor_->Hide();
  pictureEditor_->chooseFile = [this](const ::pictureeditor::ui::PaneFileRequest& request) {
    FileDialogRequest dialog;
    dialog.title = request.title;
    dialog.save = request.save;
    dialog.wildcard = request.wildcard;
    dialog.defaultExtension = request.defaultExtension;
    return ShowFileDialog(this, dialog);
  };
  pictureEditor_->pictureProgress = [this] {
    // The progress window comes at the first report that finds the picture
    // still coming in (a twentieth of a second on), and from then on keeps
    // the main window painted.
    auto progress = std::make_shared<appui::SlowWorkProgress>(this, Theme());
    return [progress](int done, int total) {
      // The steady clock does not jump when the system time is changed, so the delay before the
      // window appears is measured correctly. At the last report, say 10 of 10, done < total is
      // false, which marks the work as finished.
      const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now().time_since_epoch());
      return progress->Report(static_cast<std::uint64_t>(now.count()), done < total,
                              [] { return std::u16string(u"Importing the picture"); });
    };
  };
  pictureEditor_->onUndoKey = [this](bool redo) { SendCommand(redo ? kCmdEditRedo : kCmdEditUndo); };
  pictureEditor_->BindSettings(&settings_);
  pictureEditor_->aiDrawServer = [this] {
    ::pictureeditor::AiDrawServer server;
    // Without a provider the default-made server is returned. The provider is asked on each call,
    // so changed server settings are picked up without wiring this again.
    if (rightPane_->serverProvider) {
      const assistant::RewriteServer settings = rightPane_->serverProvider();
      server = {settings.baseUrl, settings.apiKey, settings.model, settings.includeModel};
    }
    return server;
  };
  RegisterRightPane(assistant::kModeEditing, rightPane_);
  RegisterRightPane(assistant::kModeThesaurus, thesaurusPane_);
  // Both editors share one spelling engine, so a word added from either of them has to clear its
  // marks in both.
  for (language::ui::ProseEditorChecks* checks : {rightPane_->Checks(), thesaurusPane_->Checks()}) {
    checks->onWordsAdded = [this] {
      rightPane_->RecheckSpelling();
      thesaurusPane_->RecheckSpelling();
    };
  }
  rightPane_->SetThesaurus(thesaurus_.get());
  rightPane_->Synonyms()->onOpenThesaurusPane = [this](const language::ui::CapturedWord& word) {
    // The order matters: ShowThesaurusPane looks up the word at the caret when it opens the pane,
    // and the captured word must come after that to be the one left showing.
    ShowThesaurusPane();
    thesaurusPane_->LookupCapturedWord(word);
  };
  RegisterRightPane(assistant::kModeMerge, mergePane_);
  RegisterRightPane(assistant::kModeAgent, agentPane_);
  RegisterRightPane(assistant::kModePicture, pictureEditor_);
  // One prompt editor serves the six prompt modes.
  for (int mode = assistant::kModePromptScript; mode <= assistant::kModeStepText; ++mode) {
    RegisterRightPane(mode, promptEditor_);
  }
  fanOut_.SetPane(ViewPaneSlot::kBlockView, blockSlot_.get());
  fanOut_.SetPane(ViewPaneSlot::kOutlinePanel, outline_);
  fanOut_.SetPane(ViewPaneSlot::kRightPane, rightSlot_.get());
  // The steps are added once the panes above are registered. The script and chat panes are still
  // missing here, and their steps ask for the window each time instead of keeping a pointer to it.
  AddPaneUpdateSteps();
  // Bound after the child windows are made: OnSize runs LayoutPanes, which uses the splitter, tab
  // strip, block pane, status line and outline without testing them for null.
  Bind(wxEVT_SIZE, &CBrindlecastView::OnSize, this);
  Bind(wxEVT_ERASE_BACKGROUND, &CBrindlecastView::OnErase, this);
  // Joins the document last, so that an update finds the panes and the fan-out complete.
  doc_.AddView(this);
}

CBrindlecastView::~CBrindlecastView() {
  // Destroying a std::thread that is still joinable ends the program, so a running load is waited
  // for. Closing the view during a load can therefore take as long as the rest of that load.
  if (spellingLoader_.joinable()) spellingLoader_.join();
  doc_.RemoveView(this);
}

::script::ui::CScriptRunnerPane* CBrindlecastView::ScriptPane() {
  // Made on the first call and returned as it is afterwards. A caller that only wants to know
  // whether the pane exists must test scriptPane_, as ApplyTheme does, since calling this would
  // create it.
  if (scriptPane_) return scriptPane_;
  platform::ScopedTiming timing("View::CreateScriptPane");
  scriptPane_ = new ::script::ui::CScriptRunnerPane(this, &settings_);
  scriptPane_->Hide();
  scriptPane_->SetDocument(&doc_);
  scriptPane_->closeHandler = [this] {
    if (rightMode_ != assistant::kModeScript) return;
    ShowRightPane(assistant::kModeEditing);
    ReattachRightPane();
  };
  // ApplyTheme passes over the pane while it is null, so a new pane has to be given the current
  // theme here.
  ApplyScriptPaneTheme();
  RegisterRightPane(assistant::kModeScript, scriptPane_);
  return scriptPane_;
}

// Makes the chat pane on first use and returns the same one from then on. A new pane gets the
// current theme and document here, because theme changes and document updates pass it by until it
// exists. Registering it hides it unless chat is the current mode.
assistant::ui::CChatPane* CBrindlecastView::ChatPane() {
  if (chatPane_) return chatPane_;
  platform::ScopedTiming timing("View::CreateChatPane");
  chatPane_ = new assistant::ui::CChatPane(this, settings_);
  chatPane_->ApplyTheme(theme_, palette_);
  chatPane_->AttachDocument(&doc_);
  RegisterRightPane(assistant::kModeChat, chatPane_);
  return chatPane_;
}

// Expects scriptPane_ to exist; both callers see to that. The two fields are set first because
// ApplyTheme() takes no arguments and so has to work from them.
void CBrindlecastView::ApplyScriptPaneTheme() {
  scriptPane_->theme = theme_;
  scriptPane_->palette = palette_;
  scriptPane_->ApplyTheme();
}

std::vector<std::uint32_t> CBrindlecastView::SelectedBlockIds() const {
  // A selection made in the block pane wins; without one the document's current block stands
  // alone. An id of 0, or one whose block is no longer in the book, gives an empty list instead of
  // an id that cannot be found.
  if (!blockPane_->SelectedBlockIds().empty()) return blockPane_->SelectedBlockIds();
  if (doc_.book.selectedBlockId == 0 || !doc_.book.FindBlock(doc_.book.selectedBlockId)) return {};
  return {doc_.book.selectedBlockId};
}

void CBrindlecastView::FindNextInProseEditor() {
  const blockview::BlockFindState& find = blockPane_->FindState();
  const std::uint32_t block = find.lastMatchBlockId;
  // Nothing has been found yet, or the match is empty: there is no stretch to select.
  if (block == 0 || find.lastMatchPos < 0 || find.lastMatchLength <= 0) return;
  // The match can be carried over only when its block is both the current one and the one loaded
  // in the writing pane. Otherwise the positions would select unrelated text.
  if (block != doc_.book.selectedBlockId || rightPane_->CurrentBlockId() != block) return;
  const BookBlock* found = doc_.book.FindBlock(block);
  // The search ran over the live version while the editor holds the edit version. When the two are
  // different versions, the positions do not carry over.
  if (!found || found->liveIndex != found->editIndex) return;
  // The editor shows the live text the block view searched: the match is the
  // same stretch of it, turned from UTF-16 units into the editor's bytes.
  const std::u16string text = ::ui::GetEditorText(rightPane_->Prose());
  const auto position = static_cast<size_t>(find.lastMatchPos);
  const auto length = static_cast<size_t>(find.lastMatchLength);
  // position is tested first, so the subtraction cannot wrap below zero. Adding position and
  // length instead could overflow. The test also catches a text that has become shorter since the
  // search.
  if (position > text.size() || length > text.size() - position) return;
  const std::u16string_view shown(text);
  // The bytes before the match give its start and its own bytes give the length. In "né à" a match
  // on "à" has position 3 and length 1: "né " takes 4 bytes and "à" takes 2, so bytes 4 to 6 are
  // selected.
  const auto start = static_cast<int>(platform::Utf16ToUtf8(shown.substr(0, position)).size());
  const auto end = start + static_cast<int>(platform::Utf16ToUtf8(shown.substr(position, length)).size());
  rightPane_->SelectRangeInProse(block, start, end);
}

bool CBrindlecastView::PrintEditorsCopy(bool preview) {
  // Words still waiting in an editor would be absent from the printed copy.
  FlushPendingTyping();
  return printing_->Print(this, SelectedBlockIds(), theme_, preview);
}

void CBrindlecastView::EditorsCopySetup() { printing_->Setup(this, SelectedBlockIds(), theme_); }

::pictureeditor::ui::CImageEditorPane* CBrindlecastView::ShownPictureEditor() const {
  // The mode alone is not enough, since the window may be hidden. Callers get null unless the
  // editor is really on show.
  const bool shown = rightMode_ == assistant::kModePicture && pictureEditor_ && pictureEditor_->IsShown();
  return shown ? pictureEditor_ : nullptr;
}

void CBrindlecastView::OnInitialUpdate() {
  platform::ScopedTiming timing("View::OnInitialUpdate");
  int theme = settings_.GetInt(kView, u"Theme", ::ui::kThemeCream);
  // A stored number outside the theme table falls back to cream before it is used to look up a
  // palette. SetTheme applies the same rule.
  if (theme < 0 || theme >= ::ui::kThemeCount) theme = ::ui::kThemeCream;
  theme_ = theme;
  layoutState_.splitPercent = ClampSplitPercent(settings_.GetInt(kView, u"MainSplitterPercent", 40));
  layoutState_.splitInitialized = false;
  ApplyTheme();
  blockPane_->SetDocument(&doc_);
  blockPane_->SetFullDiff(settings_.GetInt(kView, u"FullDiff", 1) != 0);
  blockPane_->renderer.showHeatMap = settings_.GetInt(kView, u"ShowHeatmap", 0) != 0;
  blockPane_->SetStickyChapterLine(settings_.GetInt(kView, u"StickyChapterLine", 1) != 0);
  blockPane_->SetTextSelectMode(settings_.GetInt(kView, u"LeftPaneTextSelectMode", 0) != 0);
  blockPane_->renderer.SetReaderReflow(settings_.GetInt(kView, u"ReaderReflow", 0) != 0);
  rightPane_->SetDocument(&doc_);
  rightPane_->RefreshFromDocument(true);
  agentPane_->SetDocument(&doc_);
  thesaurusPane_->SetDocument(&doc_);
  thesaurusPane_->RecheckSpelling();
  rightPane_->SetShowLineNumbers(settings_.GetInt(kView, u"ShowRightPaneLineNumbers", 0) != 0);
  const bool whitespace = settings_.GetInt(kView, u"ShowWhitespace", 0) != 0;
  rightPane_->ApplyWhitespaceView(whitespace);
  ::ui::SetShowWhitespaceSetting(whitespace);
  promptEditor_->SetShowWhitespace(whitespace);
  outline_->OnDocumentUpdate(&doc_);
  // The chat pane may not exist yet; ChatPane() attaches the document itself when it makes one.
  if (chatPane_) chatPane_->AttachDocument(&doc_);
  pictureEditor_->BindDocument(&doc_);
  // Comes last because it also sizes the panes and redraws the tab strip. With a picture block
  // selected, the picture editor opens instead of the writing pane.
  ShowRightPane(assistant::kModeEditing);
}

namespace {

// A spelling engine loaded on the worker, on its way to the UI thread.
struct LoadedSpellChecker : platform::ui::MessagePayload {
  std::unique_ptr<language::SpellChecker> checker;
};

// Where the spelling engine's files are: the user's dictionaries folder
// first, else the program's; no folder when the word list is not there.
struct SpellingFiles {
  std::filesystem::path folder;
  std::string affix;
  std::string dictionary;
};

SpellingFiles FindSpellingFiles(platform::ISettingsStore& settings) {
  const std::u16string affix = DictionaryFileName(settings, u"DictAff", u"en_US.aff");
  const std::u16string dictionary = DictionaryFileName(settings, u"DictDic", u"en_US.dic");
  std::filesystem::path programFolder;
  // If the program's folder cannot be found, its path stays empty and the user's folder can still
  // supply the dictionary.
  try {
    programFolder = platform::ExecutableFolder() / "dictionaries";
  } catch (const std::exception&) {
  }
  SpellingFiles files{app::DictionaryFolderFor(affix, dictionary, app::GetUserDataPath({}, "dictionaries"), programFolder),
                      platform::Utf16ToUtf8(affix), platform::Utf16ToUtf8(dictionary)};
  // Hunspell without its word list would mark every word: no engine then.
  std::error_code error;
  // The overload with an error code does not throw. A path that cannot be examined counts as
  // missing, and an empty folder is how both loaders learn that there is nothing to initialise.
  if (!files.folder.empty() && !std::filesystem::is_regular_file(files.folder / files.dictionary, error))
    files.folder.clear();
  return files;
}

}  // namespace

void CBrindlecastView::LoadSpellingDictionary() {
  // Loads on the calling thread and has the new engine installed on return, unlike
  // StartSpellingDictionaryLoad. The worker is joined before the mailbox is emptied: once it has
  // ended, its result has been posted and can be discarded. The other way round, a late result
  // could arrive and replace the newer engine.
  platform::ScopedTiming timing("View::LoadSpellingDictionary");
  // A load still running on the worker is overtaken by this one.
  if (spellingLoader_.joinable()) spellingLoader_.join();
  if (spellingMailbox_) spellingMailbox_->DiscardPending();
  const SpellingFiles files = FindSpellingFiles(settings_);
  auto checker = std::make_unique<language::SpellChecker>(app::GetUserDataPath("user_dict.txt"));
  // Without files the checker is installed uninitialised, so the editors still get an object to
  // hold and the old engine is let go.
  if (!files.folder.empty()) checker->Initialize(files.folder, files.affix, files.dictionary);
  InstallSpellChecker(std::move(checker));
}

// The engine takes tens of milliseconds to load, which the first frame does
// not wait for: the editors are marked once it is there.
void CBrindlecastView::StartSpellingDictionaryLoad() {
  // The settings are read here on the UI thread, and the worker is given the finished paths and
  // names.
  const SpellingFiles files = FindSpellingFiles(settings_);
  auto checker = std::make_unique<language::SpellChecker>(app::GetUserDataPath("user_dict.txt"));
  if (files.folder.empty()) {
    InstallSpellChecker(std::move(checker));
    return;
  }
  // Made before the thread, which needs a sender from it.
  spellingMailbox_ = std::make_unique<platform::ui::UiMailbox>(
      [this](int, int64_t, std::unique_ptr<platform::ui::MessagePayload> payload) {
        // Posting is the last thing the worker does, so this wait is short. It also leaves
        // spellingLoader_ not joinable, so later joins are skipped.
        if (spellingLoader_.joinable()) spellingLoader_.join();
        InstallSpellChecker(std::move(static_cast<LoadedSpellChecker&>(*payload).checker));
      });
  // The worker owns its captures and does not touch the view. The lambda is mutable because the
  // checker is moved out of it into the message, which carries ownership back to the UI thread.
  spellingLoader_ = std::thread([sender = spellingMailbox_->Sender(), files, checker = std::move(checker)]() mutable {
    {
      platform::ScopedTiming timing("SpellChecker::Load");
      checker->Initialize(files.folder, files.affix, files.dictionary);
    }
    auto loaded = std::make_unique<LoadedSpellChecker>();
    loaded->checker = std::move(checker);
    sender.Post(0, 0, std::move(loaded));
  });
}

void CBrindlecastView::ReloadProjectDictionary() { rightPane_->LoadProjectDictionaryWords(); }

void CBrindlecastView::InstallSpellChecker(std::unique_ptr<language::SpellChecker> checker) {
  // The editors are given the new pointer before spellChecker_ is assigned, because that
  // assignment destroys the old engine. Done the other way round, they would for a moment point at
  // a deleted object.
  rightPane_->SetSpellChecker(checker.get());
  if (thesaurusPane_) thesaurusPane_->SetSpellChecker(checker.get());
  spellChecker_ = std::move(checker);
  doc_.ShowStatus(spellChecker_->UserDictionaryNotice());
  rightPane_->LoadProjectDictionaryWords();
  // Comes after the project's words are loaded, so that the marks are made with those words known.
  if (thesaurusPane_) thesaurusPane_->RecheckSpelling();
}

void CBrindlecastView::SetTheme(::ui::ThemeIndex theme) {
  // The fallback is chosen before the value is written, so an invalid number is not stored.
  if (theme < 0 || theme >= ::ui::kThemeCount) theme = ::ui::kThemeCream;
  theme_ = theme;
  settings_.WriteInt(kView, u"Theme", theme);
  ApplyTheme();
}

void CBrindlecastView::ApplyTheme() {
  palette_ = ::ui::GetThemePalette(theme_);
  blockPane_->SetTheme(theme_, palette_);
  rightPane_->ApplyTheme(theme_, palette_);
  thesaurusPane_->ApplyTheme(theme_, palette_);
  rightPane_->Synonyms()->Popup().SetColours(language::ui::SynonymPopupColoursFor(theme_, palette_));
  tabStrip_->SetTheme(theme_, palette_);
  splitter_->barColor = palette_.ToolbarLine;
  splitter_->dragColor = palette_.Accent;
  splitter_->Refresh();
  outline_->SetTheme(theme_, palette_);
  mergePane_->ApplyTheme(theme_, palette_);
  pictureEditor_->ApplyTheme(theme_, palette_);
  promptEditor_->theme = theme_;
  promptEditor_->palette = palette_;
  promptEditor_->ApplyTheme();
  agentPane_->ApplyTheme(theme_, palette_);
  agentStatus_->SetTheme(theme_, palette_);
  // The chat and script panes may not have been made yet; they take theme_ and palette_ when they
  // are created.
  if (chatPane_) chatPane_->ApplyTheme(theme_, palette_);
  if (scriptPane_) ApplyScriptPaneTheme();
  if (onThemeApplied) onThemeApplied(theme_);
  Refresh();
}

void CBrindlecastView::LayoutPanes() {
  const wxSize client = GetClientSize();
  ViewLayoutInput input;
  input.width = client.x;
  input.height = client.y;
  input.dpi = platform::CurrentDpi();
  input.rightMode = rightMode_;
  input.hasTabStrip = true;
  input.agentStatusShown = agentStatus_->running;
  // Turns the view's size, the mode and the status line's state into one set of rectangles. The
  // agent's running flag goes in as an input, so it must be up to date before this runs.
  layout_ = ComputeViewLayout(layoutState_, input);
  splitter_->minimum = layout_.minLeft;
  splitter_->maximum = layout_.maxLeft;
  splitter_->position = layout_.left;
  blockPane_->SetSize(::ui::ToWxRect(layout_.blockView));
  tabStrip_->SetSize(::ui::ToWxRect(layout_.tabStrip));
  // Just the pane of the current mode is sized; the hidden ones keep their old size. That is why
  // ShowRightPane sets the mode and lays out before it shows a pane. The lookup allows for a mode
  // that has no window yet.
  if (wxWindow* pane = rightPanes_.count(rightMode_) ? rightPanes_.at(rightMode_) : nullptr)
    pane->SetSize(::ui::ToWxRect(layout_.rightPanes));
  splitter_->SetSize(::ui::ToWxRect(layout_.splitter));
  agentStatus_->Show(layout_.statusLine.Height() > 0);
  if (layout_.statusLine.Height() > 0) agentStatus_->SetSize(::ui::ToWxRect(layout_.statusLine));
  outline_->SetPlacement(layout_.blockView);
}

// Returns true when the event has been used up and should go no further. While the outline is
// collapsed, nothing is held back.
bool CBrindlecastView::FilterOutlineEvent(wxEvent& event) {
  if (!outline_->IsExpanded()) return false;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_KEY_DOWN && static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) {
    outline_->SetExpanded(false);
    return true;
  }
  if (type == wxEVT_MOUSEWHEEL) {
    auto& mouse = static_cast<wxMouseEvent&>(event);
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (window && window != outline_) {
      // The wheel position is relative to the window that got the event, often not the one under
      // the pointer, so it is turned into screen coordinates before being compared with the panel.
      // Events sent to the panel itself are left for it to handle.
      const wxPoint screen = window->ClientToScreen(mouse.GetPosition());
      if (outline_->GetScreenRect().Contains(screen)) return outline_->ScrollByWheel(mouse.GetWheelRotation());
    }
    return false;
  }
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN) {
    // A click elsewhere closes the panel, yet false is returned below, so the same click still
    // does its work in the window it hit.
    if (event.GetEventObject() != outline_) outline_->SetExpanded(false);
  }
  return false;
}

void CBrindlecastView::OnSplitterDrag(int position) {
  const int width = GetClientSize().x;
  ApplySplitterDrag(layoutState_, position, width);
  // A view without width gives no meaningful share, so the stored percentage is left as it was.
  if (width > 0) settings_.WriteInt(kView, u"MainSplitterPercent", layoutState_.splitPercent);
  LayoutPanes();
}

void CBrindlecastView::AddPaneUpdateSteps() {
  auto add = [this](ViewPaneSlot slot, std::function<bool()> hasWindow, std::function<void(DocumentUpdateHint)> step) {
    // paneSteps_ owns the steps while fanOut_ gets plain pointers. Holding them by unique_ptr
    // keeps each step at its address when the vector grows.
    paneSteps_.push_back(std::make_unique<UpdateStep>(std::move(hasWindow), std::move(step)));
    fanOut_.SetPane(slot, paneSteps_.back().get());
  };
  add(ViewPaneSlot::kAgentRecipe, [this] { return agentPane_ != nullptr; }, [this](DocumentUpdateHint) {
    // Skipped while the pane is hidden; ShowRightPane brings the recipe up to date whenever the
    // pane is opened.
    if (rightMode_ == assistant::kModeAgent) agentPane_->ShowCurrentRecipe();
  });
  // The step uses scriptPane_ without a test of its own and so depends on the first function being
  // asked beforehand.
  add(ViewPaneSlot::kScriptRunner, [this] { return scriptPane_ != nullptr; },
      [this](DocumentUpdateHint) { scriptPane_->SetDocument(&doc_); });
  add(ViewPaneSlot::kChat, [this] { return chatPane_ != nullptr; }, [this](DocumentUpdateHint hint) {
    // A reloaded document ends the chat's request and shows its own chat;
    // otherwise the transcript follows the number of turns.
    if (hint == HintDocumentReloaded) {
      // The request is ended before the transcript is rebuilt, so that a reply meant for the old
      // document does not run on into the new one.
      chatPane_->CancelRequest();
      chatPane_->RebuildTranscript();
    }
    chatPane_->AttachDocument(&doc_);
  });
  add(ViewPaneSlot::kThesaurus, [this] { return thesaurusPane_ != nullptr; }, [this](DocumentUpdateHint) {
    if (rightMode_ == assistant::kModeThesaurus) thesaurusPane_->RefreshFromDocument(false);
  });
  // A merge belongs to its block: choosing another block ends it.
  add(ViewPaneSlot::kMerge, [this] { return mergePane_ != nullptr; }, [this](DocumentUpdateHint hint) {
    // With a merge open on block 7, choosing block 9 closes it, while a change report with 7 still
    // selected leaves it open. Other hints do not end a merge.
    if (hint == HintCurrentBlockChanged && rightMode_ == assistant::kModeMerge &&
        doc_.book.selectedBlockId != mergePane_->BlockId())
      CloseMergePane();
  });
  add(ViewPaneSlot::kPictureEditor, [this] { return pictureEditor_ != nullptr; }, [this](DocumentUpdateHint hint) {
    // The sync may change the mode, and the tabs depend on both the mode and the selected block,
    // so the strip is redrawn after it.
    SyncPictureEditor(hint);
    UpdateTabStrip();
  });
}

void CBrindlecastView::OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t blockId,
                                        const BlockStructureUpdateHint* structure) {
  platform::ScopedTiming timing("View::OnUpdate");
  fanOut_.Send(hint, blockId, structure);
}

// Keeps the right pane in line with the kind of block selected. In picture mode another picture is
// loaded, and a text block leads back to the writing pane. From the writing or thesaurus pane a
// picture block opens the picture editor. Other modes, such as chat, agent or merge, stay open
// whatever is selected.
void CBrindlecastView::SyncPictureEditor(DocumentUpdateHint /*hint*/) {
  const BookBlock* selected = doc_.book.FindBlock(doc_.book.selectedBlockId);
  const bool picture = selected && selected->IsPicture();
  if (rightMode_ == assistant::kModePicture) {
    if (picture) {
      pictureEditor_->BindDocument(&doc_);
      pictureEditor_->LoadPicture(selected->id);
    } else {
      // The picture is let go before the switch, so the hidden editor does not hold on to a block
      // that is no longer selected.
      pictureEditor_->LoadPicture(0);
      ShowRightPane(assistant::kModeEditing);
      ReattachRightPane();
    }
  } else if (picture && (rightMode_ == assistant::kModeEditing || rightMode_ == assistant::kModeThesaurus)) {
    ShowPictureEditor();
  }
}

bool CBrindlecastView::ShowPictureEditor() {
  const BookBlock* selected = doc_.book.FindBlock(doc_.book.selectedBlockId);
  if (!selected || !selected->IsPicture()) return false;
  // Shown already: the picture being edited stays as it is.
  if (rightMode_ == assistant::kModePicture) return true;
  pictureEditor_->BindDocument(&doc_);
  pictureEditor_->LoadPicture(selected->id);
  ShowRightPane(assistant::kModePicture);
  return true;
}

bool CBrindlecastView::StartVersionMerge() {
  if (!HasRightPane(assistant::kModeMerge)) return false;
  const BookBlock* block = doc_.book.FindBlock(doc_.book.selectedBlockId);
  if (!block || block->IsPicture()) return false;
  const int32_t other = blockview::ChooseMergeOtherVersion(*block);
  // A negative index means the block has no other version to compare with.
  if (other < 0) return false;
  // Typing is written first so that the merge compares what the user sees in the editor.
  FlushPendingTyping();
  mergePane_->StartVersionMerge(block->id, other);
  // The merge pane may not have taken up the request. Its state is checked so that the current
  // pane stays in place instead of giving way to an empty merge.
  if (!mergePane_->SelectorMode() || mergePane_->BlockId() != block->id) return false;
  return ShowRightPane(assistant::kModeMerge);
}

bool CBrindlecastView::BeginTextMerge(std::uint32_t blockId, std::u16string_view proposedText, bool incomplete) {
  const BookBlock* block = doc_.book.FindBlock(blockId);
  // The edit index is tested against the version list because it is used as a subscript below.
  if (!block || block->IsPicture() || block->editIndex >= block->versions.size()) return false;
  FlushPendingTyping();
  // The proposed text gets the block's style of quotes before the comparison; otherwise each
  // differing quote mark would show up as a change.
  const std::u16string proposed = doc_.ConformQuotesForBlock(blockId, proposedText);
  mergePane_->BeginTextMerge(blockId, block->versions[block->editIndex].text.str(), proposed,
                             incomplete ? std::u16string(assistant::ui::kIncompleteReplyNote) : std::u16string());
  return ShowRightPane(assistant::kModeMerge);
}

void CBrindlecastView::CloseMergePane() {
  // When the merge is not the current mode, hiding it is enough: changing the mode here would
  // replace the pane the user is in.
  if (rightMode_ != assistant::kModeMerge) {
    mergePane_->Hide();
    return;
  }
  ShowRightPane(assistant::kModeEditing);
  ReattachRightPane();
}

void CBrindlecastView::SetApplicationPrompts(const llm::PromptFlowSettings& flow) {
  rightPane_->SetApplicationPrompts(flow);
}

void CBrindlecastView::OnRequestStateChanged() {
  blockPane_->renderer.resultBlockIds = rightPane_->UnseenResultBlocks();
  blockPane_->renderer.busyBlockId = rightPane_->BusyBlock();
  blockPane_->Refresh();
}

void CBrindlecastView::ShowPromptEditor(int mode, std::u16string_view text,
                                        std::function<void(const std::u16string&)> save) {
  FlushPendingTyping();
  promptEditor_->SetSaveHandler(std::move(save));
  promptEditor_->SetText(text);
  ShowRightPane(mode);
  // Focus comes after the pane is shown, since a hidden window cannot take it.
  promptEditor_->Editor()->SetFocus();
}

void CBrindlecastView::OpenTextInEditorPane(std::u16string_view text,
                                            std::function<void(const std::u16string&)> save) {
  // Remembers where to go back to: opened from chat, closing returns to chat. If a step text is
  // already open, its own mode must not be remembered, or closing would lead straight back to it,
  // so the writing pane is used.
  modeBeforeEditor_ = rightMode_ == assistant::kModeStepText ? assistant::kModeEditing : rightMode_;
  ShowPromptEditor(assistant::kModeStepText, text, [this, save = std::move(save)](const std::u16string& edited) {
    // The text is handed over before the editor closes. Prompts opened directly through
    // ShowPromptEditor stay open after saving unless their own handler closes them.
    save(edited);
    ClosePromptEditor();
  });
}

void CBrindlecastView::ClosePromptEditor() {
  if (rightMode_ < assistant::kModePromptScript || rightMode_ > assistant::kModeStepText) return;
  // A step text returns to the remembered mode, which is cleared as it is read; the other prompt
  // modes return to writing.
  const int mode = rightMode_ == assistant::kModeStepText ? std::exchange(modeBeforeEditor_, 0)
                                                          : int{assistant::kModeEditing};
  if (mode == assistant::kModeChat) {
    ShowChatPane();
    return;
  }
  ShowRightPane(mode);
  // Tests the mode actually reached: with a picture block selected, ShowRightPane opens the
  // picture editor instead, and the writing pane need not be attached again.
  if (rightMode_ == assistant::kModeEditing) ReattachRightPane();
}

void CBrindlecastView::ShowChatPane() {
  if (rightMode_ == assistant::kModeChat) return;
  FlushPendingTyping();
  ChatPane()->AttachDocument(&doc_);
  ShowRightPane(assistant::kModeChat);
}

void CBrindlecastView::ReattachRightPane() {
  rightPane_->SetDocument(&doc_);
  rightPane_->Refresh();
}

void CBrindlecastView::RegisterRightPane(int mode, wxWindow* pane) {
  rightPanes_[mode] = pane;
  // A new pane starts hidden unless it belongs to the current mode, so making one in the
  // background does not cover the pane on show.
  if (mode != rightMode_) pane->Hide();
}

bool CBrindlecastView::HasRightPane(int mode) const {
  return rightPanes_.count(mode) != 0 || lazyPanes_.count(mode) != 0;
}

bool CBrindlecastView::ShowRightPane(int mode) {
  // A picture block is edited in the picture editor: asking for the writing
  // pane with one selected shows its picture instead.
  if (mode == assistant::kModeEditing && pictureEditor_) {
    const BookBlock* selected = doc_.book.FindBlock(doc_.book.selectedBlockId);
    if (selected && selected->IsPicture()) {
      pictureEditor_->BindDocument(&doc_);
      pictureEditor_->LoadPicture(selected->id);
      mode = assistant::kModePicture;
    }
  }
  // Leaves the current pane and mode untouched when nothing is registered for the mode; callers
  // see false.
  if (!HasRightPane(mode)) return false;
  // The function called registers its window under this mode, which is what lets the later
  // rightPanes_.at(mode) succeed.
  if (!rightPanes_.count(mode)) lazyPanes_.at(mode)();
  // Any other pane takes over from the editing pane with its typing written.
  if (mode != assistant::kModeEditing) rightPane_->FlushPendingEditorSync();
  if (mode != assistant::kModeThesaurus && thesaurusPane_) thesaurusPane_->FlushPendingEditorSync();
  // Holds back painting until the function returns, so hiding, sizing and showing appear as one
  // change.
  wxWindowUpdateLocker lock(this);
  // The prompt editor is listed under six modes, so this loop hides it even when it is the pane
  // wanted. Show() has to come after the loop to bring it back.
  for (const auto& [paneMode, pane] : rightPanes_) {
    if (paneMode != mode) pane->Hide();
  }
  rightMode_ = mode;
  LayoutPanes();
  rightPanes_.at(mode)->Show();
  if (mode == assistant::kModeAgent) agentPane_->ShowCurrentRecipe();
  UpdateTabStrip();
  return true;
}

void CBrindlecastView::StopAgentRun() { agentPane_->StopRun(); }

void CBrindlecastView::ShowEditingPane(int layout) {
  const BookBlock* selected = doc_.book.FindBlock(doc_.book.selectedBlockId);
  if (selected && selected->IsPicture()) return;
  // The layout is set before the pane is shown, so it opens in the right form. If the writing pane
  // is already up, this is the whole change and the text is not attached again.
  rightPane_->SetPaneMode(layout);
  settings_.WriteInt(kView, u"RightPaneLayout", rightPane_->PaneMode() == assistant::ui::kRewriteLayout ? 1 : 0);
  if (rightMode_ != assistant::kModeEditing) {
    ShowRightPane(assistant::kModeEditing);
    ReattachRightPane();
  }
  UpdateTabStrip();
}

assistant::RightPaneTabState CBrindlecastView::GetRightPaneTabState() const {
  const BookBlock* selected = doc_.book.FindBlock(doc_.book.selectedBlockId);
  return assistant::RightPaneTabStateForMode(rightMode_, rightPane_->PaneMode() == assistant::ui::kRewriteLayout,
                                             selected && selected->IsPicture(), agentStatus_->running);
}

std::vector<assistant::RightPaneTab> CBrindlecastView::ShownTabs() const {
  std::vector<assistant::RightPaneTab> tabs = assistant::BuildRightPaneTabs(GetRightPaneTabState());
  std::erase_if(tabs, [this](const assistant::RightPaneTab& tab) {
    const int mode = ModeOfTab(tab.tab);
    // The editor tab has mode -1 and is kept; a tab for a mode with neither a window nor a way to
    // make one is dropped.
    return mode >= 0 && !HasRightPane(mode);
  });
  return tabs;
}

void CBrindlecastView::UpdateTabStrip() { tabStrip_->SetTabs(GetRightPaneTabState(), ShownTabs()); }

void CBrindlecastView::ActivateTab(int tab) {
  const int command = TabCommand(tab);
  if (command != 0) SendCommand(command);
}

void CBrindlecastView::SendCommand(int command) {
  // The event is handled before this returns. Command events travel up to the parent windows, so a
  // handler in the main frame gets it when the view has none.
  wxCommandEvent event(wxEVT_MENU, command);
  event.SetEventObject(this);
  GetEventHandler()->ProcessEvent(event);
}

void CBrindlecastView::SelectInWriter(int first, int last) {
  if (rightMode_ != assistant::kModeEditing) return;
  // The editor is brought up to date first, so the length used below is that of the current text.
  // An end past it is cut back: 40 in a text of 30 bytes becomes 30.
  rightPane_->RefreshFromDocument(false);
  rightPane_->SelectRangeInProse(doc_.book.selectedBlockId, first,
                                 std::min(last, rightPane_->Prose()->editor->GetLength()));
}

void CBrindlecastView::FlushPendingTyping() {
  // Either editor may hold typing for a block, so both are written whichever one is shown.
  rightPane_->FlushPendingEditorSync();
  thesaurusPane_->FlushPendingEditorSync();
}

void CBrindlecastView::ShowThesaurusPane() {
  // Shown already: the word looked up stays.
  if (rightMode_ == assistant::kModeThesaurus) return;
  const BookBlock* selected = doc_.book.FindBlock(doc_.book.selectedBlockId);
  if (selected && selected->IsPicture()) return;
  // The writing pane's text must reach the document before the thesaurus pane reads the block from
  // it.
  rightPane_->FlushPendingEditorSync();
  thesaurusPane_->SetDocument(&doc_);
  thesaurusPane_->RefreshFromDocument(false);
  ShowRightPane(assistant::kModeThesaurus);
  thesaurusPane_->LookupWordAtCaret();
  thesaurusPane_->Editor()->editor->SetFocus();
}

void CBrindlecastView::OnSize(wxSizeEvent& event) {
  // Lets wxWidgets go on with its own handling of the size event.
  event.Skip();
  LayoutPanes();
}

void CBrindlecastView::OnErase(wxEraseEvent& event) {
  wxDC* dc = event.GetDC();
  // An erase event may come without a device context, and then there is nothing to paint on.
  if (!dc) return;
  dc->SetBackground(wxBrush(::ui::ToWxColour(palette_.WindowBack)));
  dc->Clear();
}

}  // namespace appui
