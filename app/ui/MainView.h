// The main view: the one window inside the main frame that holds every pane,
// places them, gives them the theme, chooses the right-hand pane, fans the
// document's updates out to the panes and answers the tab shortcuts.
#pragma once

#include <wx/window.h>

#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "assistant/RightTabs.h"
#include "app/ui/ViewLayout.h"
#include "document/DocumentView.h"
#include "platform/SettingsStore.h"
#include "ui/Theme.h"

class CBrindlecastDoc;

namespace language {
class SpellChecker;
class ThesaurusSession;
}

namespace language::ui {
class CThesaurusPane;
}

namespace blockview::ui {
class CBlockPane;
class CMergePane;
}

namespace ui {
class CSplitterControl;
}

namespace llm {
struct PromptFlowSettings;
}

namespace llm::ui {
class CPromptFlowEditorPane;
}

namespace pictureeditor::ui {
class CImageEditorPane;
}

namespace assistant::ui {
class CAgentStatusLine;
class CChatPane;
class CRightPane;
class CRightPaneTabStrip;
}

namespace script::ui {
class CScriptRunnerPane;
}

namespace platform::ui {
class UiMailbox;
}

namespace appui {

class BlockPaneSlot;
class CAgentRecipePane;
class EditorsCopyPrinting;
class CChapterOutlinePanel;
class RightPaneSlot;

// The command a tab sends; 0 for the editor tab.
int TabCommand(int tab);

class CBrindlecastView : public wxWindow, public document::IDocumentView {
 public:
  CBrindlecastView(wxWindow* parent, CBrindlecastDoc& doc, platform::ISettingsStore& settings);
  ~CBrindlecastView() override;

  // Re-reads the view settings, applies the theme and re-attaches the
  // document; runs for every new or opened document.
  void OnInitialUpdate();
  void LayoutPanes();
  void ApplyTheme();
  void SetTheme(::ui::ThemeIndex theme);
  void OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t blockId,
                        const BlockStructureUpdateHint* structure) override;
  // The right-hand area shows one pane at a time, chosen by the right mode
  // (assistant::RightMode). A pane registers for its mode; a mode without a
  // pane is absent from the tabs and its commands are disabled.
  void RegisterRightPane(int mode, wxWindow* pane);
  bool HasRightPane(int mode) const;
  // Shows the pane of `mode` and hides the others; false when the mode has
  // no pane. The editing pane asked for while a picture block is selected
  // gives the picture editor with that picture.
  bool ShowRightPane(int mode);
  // Write (layout 0) and AI Rewrite (layout 1): the editing pane in that
  // layout, kept as View/RightPaneLayout. Nothing on a picture block.
  void ShowEditingPane(int layout);
  // What the tab strip shows, and the tabs themselves: only tabs whose
  // pane exists.
  assistant::RightPaneTabState GetRightPaneTabState() const;
  std::vector<assistant::RightPaneTab> ShownTabs() const;
  // Sends the main window the command of `tab` (nothing for the editor tab).
  void ActivateTab(int tab);
  // Hands the tab strip a new state when it changed.
  void UpdateTabStrip();
  // Writes typing still waiting in the editors into the document.
  void FlushPendingTyping();
  // Shows the merge pane (right-pane mode 11) with the selected block's edit
  // version against another of its versions; false for a block with fewer
  // than two versions.
  bool StartVersionMerge();
  // Shows the merge pane with the block's edit version against a proposed
  // text, its quote marks first fixed to the book's quote style. An
  // `incomplete` proposal (a reply that stopped early) is marked so, and a
  // commit of its changes asks first.
  bool BeginTextMerge(std::uint32_t blockId, std::u16string_view proposedText, bool incomplete = false);
  // Shows the selected block in the editing pane with UTF-8 positions
  // `first` to `last` selected, scrolled into view and focused.
  void SelectInWriter(int first, int last);
  // Returns the right side to the editing pane when the merge pane shows.
  void CloseMergePane();
  // Shows the picture editor (right-pane mode 9) on the selected picture
  // block; false when the selected block is no picture.
  bool ShowPictureEditor();
  // The program's rewrite and summary prompts, which the editing pane offers
  // for a book without its own.
  void SetApplicationPrompts(const llm::PromptFlowSettings& flow);
  // The editing pane's request state changed: the block view marks the
  // blocks with an unseen reply and the block whose request runs.
  void OnRequestStateChanged();
  // Shows the prompt editor pane (right-pane modes 1 to 6) with `text`;
  // its Save hands the edited text to `save`, its Cancel closes it.
  void ShowPromptEditor(int mode, std::u16string_view text, std::function<void(const std::u16string&)> save);
  // Opens `text` in the prompt editor pane as the step-text editor (mode 6):
  // Save runs `save` with the edited text and returns to the mode that
  // opened it (the editing pane when that was the step-text editor itself);
  // Cancel returns there without running it.
  void OpenTextInEditorPane(std::u16string_view text, std::function<void(const std::u16string&)> save);
  // Closes the prompt editor: the step-text editor returns to the mode that
  // opened it, every other prompt mode to the editing pane.
  void ClosePromptEditor();
  // Chat (right-pane mode 10): the chat pane takes the document, then shows.
  void ShowChatPane();
  // The selected block ids: the block view's selection, else the
  // document's selected block, else none.
  std::vector<std::uint32_t> SelectedBlockIds() const;
  // Selects the block view's last find match in the editing pane's editor
  // and gives it the focus, when that editor shows the matched block's
  // text; otherwise nothing happens.
  void FindNextInProseEditor();
  // Cancels an agent run and waits for it to stop (the program is closing).
  void StopAgentRun();
  // Loads the spelling engine from the Spell/DictAff and Spell/DictDic
  // files (the user's dictionaries folder first, else the program's), with
  // the user dictionary and the book's project words, and re-marks the
  // editors. Without the dictionary file nothing is marked.
  void LoadSpellingDictionary();
  // Loads the editing pane's spelling again with the book's project words as
  // they are now, and re-marks its editor.
  void ReloadProjectDictionary();
  language::SpellChecker* SpellChecker() const { return spellChecker_.get(); }
  // The thesaurus pane (right-pane mode 12) for the selected block, with
  // the word at its caret looked up; nothing on a picture block.
  void ShowThesaurusPane();
  language::ui::CThesaurusPane* ThesaurusPane() const { return thesaurusPane_; }
  language::ThesaurusSession* Thesaurus() const { return thesaurus_.get(); }
  // Print Editor's Copy (or its preview) and Editor's Copy Setup.
  bool PrintEditorsCopy(bool preview);
  void EditorsCopySetup();
  EditorsCopyPrinting& Printing() { return *printing_; }

  ::ui::ThemeIndex Theme() const { return theme_; }
  const ::ui::ThemePalette& Palette() const { return palette_; }
  const ViewLayoutState& LayoutState() const { return layoutState_; }
  const ViewLayout& LastLayout() const { return layout_; }
  int RightMode() const { return rightMode_; }
  blockview::ui::CBlockPane* BlockPane() const { return blockPane_; }
  assistant::ui::CRightPane* RightPane() const { return rightPane_; }
  assistant::ui::CRightPaneTabStrip* TabStrip() const { return tabStrip_; }
  ::ui::CSplitterControl* Splitter() const { return splitter_; }
  CChapterOutlinePanel* OutlinePanel() const { return outline_; }
  ::blockview::ui::CMergePane* MergePane() const { return mergePane_; }
  ::llm::ui::CPromptFlowEditorPane* PromptEditor() const { return promptEditor_; }
  CAgentRecipePane* AgentPane() const { return agentPane_; }
  assistant::ui::CAgentStatusLine* AgentStatusLine() const { return agentStatus_; }
  // Made on first use.
  assistant::ui::CChatPane* ChatPane();
  ::script::ui::CScriptRunnerPane* ScriptPane();
  ::pictureeditor::ui::CImageEditorPane* PictureEditor() const { return pictureEditor_; }
  // The picture editor while it is the right-hand pane on show, else null:
  // where main-window commands meant for the picture go.
  ::pictureeditor::ui::CImageEditorPane* ShownPictureEditor() const;
  // While the outline drawer is open: Escape closes it, a button pressed in
  // any other window closes it (and still acts), and the wheel over it
  // scrolls it wherever the focus is. True when the event was used up.
  bool FilterOutlineEvent(wxEvent& event);

  // Called after every theme change, with the theme (the main frame
  // recolours its toolbar and status bar).
  std::function<void(::ui::ThemeIndex)> onThemeApplied;

 private:
  void OnSize(wxSizeEvent& event);
  void OnErase(wxEraseEvent& event);
  void OnSplitterDrag(int position);
  // Sends `command` up to the main window's command table.
  void SendCommand(int command);
  // The editing pane takes the document again after another pane showed.
  void ReattachRightPane();
  // The update steps of the panes after the editing pane, in the fan-out.
  void AddPaneUpdateSteps();
  // After a document update: the picture editor follows the selected block,
  // opening over the editing pane for a picture block and closing for any
  // other.
  void SyncPictureEditor(DocumentUpdateHint hint);
  void ApplyScriptPaneTheme();
  // Loads the spelling engine on a worker (start-up).
  void StartSpellingDictionaryLoad();
  // Gives the panes a spelling engine that has loaded.
  void InstallSpellChecker(std::unique_ptr<language::SpellChecker> checker);

  CBrindlecastDoc& doc_;
  platform::ISettingsStore& settings_;
  blockview::ui::CBlockPane* blockPane_ = nullptr;
  std::unique_ptr<BlockPaneSlot> blockSlot_;
  assistant::ui::CRightPane* rightPane_ = nullptr;
  std::unique_ptr<RightPaneSlot> rightSlot_;
  assistant::ui::CRightPaneTabStrip* tabStrip_ = nullptr;
  std::map<int, wxWindow*> rightPanes_;
  // Modes whose pane is made when first shown: the maker registers it.
  std::map<int, std::function<wxWindow*()>> lazyPanes_;
  ::ui::CSplitterControl* splitter_ = nullptr;
  CChapterOutlinePanel* outline_ = nullptr;
  ::blockview::ui::CMergePane* mergePane_ = nullptr;
  ::llm::ui::CPromptFlowEditorPane* promptEditor_ = nullptr;
  CAgentRecipePane* agentPane_ = nullptr;
  assistant::ui::CAgentStatusLine* agentStatus_ = nullptr;
  assistant::ui::CChatPane* chatPane_ = nullptr;
  ::script::ui::CScriptRunnerPane* scriptPane_ = nullptr;
  std::unique_ptr<language::SpellChecker> spellChecker_;
  std::unique_ptr<platform::ui::UiMailbox> spellingMailbox_;
  std::thread spellingLoader_;
  std::unique_ptr<language::ThesaurusSession> thesaurus_;
  language::ui::CThesaurusPane* thesaurusPane_ = nullptr;
  ::pictureeditor::ui::CImageEditorPane* pictureEditor_ = nullptr;
  UpdateFanOut fanOut_;
  std::vector<std::unique_ptr<IViewPane>> paneSteps_;  // the fan-out's steps after the editing pane
  std::unique_ptr<EditorsCopyPrinting> printing_;
  ViewLayoutState layoutState_;
  ViewLayout layout_;
  int rightMode_ = 0;
  int modeBeforeEditor_ = 0;  // the mode the step-text editor returns to
  ::ui::ThemeIndex theme_ = ::ui::kThemeCream;
  ::ui::ThemePalette palette_ = ::ui::GetThemePalette(::ui::kThemeCream);
};

}  // namespace appui
