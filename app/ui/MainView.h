// The main view: the one window inside the main frame that holds every pane,
// places them, gives them the theme, chooses the right-hand pane, fans the
// document's updates out to the panes and answers the tab shortcuts.
#pragma once

#include <wx/window.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/ui/ViewLayout.h"
#include "document/DocumentView.h"
#include "platform/SettingsStore.h"
#include "ui/Theme.h"

class CBrindlecastDoc;

namespace blockview::ui {
class CBlockPane;
class CMergePane;
}

namespace ui {
class CSplitterControl;
}

namespace llm::ui {
class CPromptFlowEditorPane;
}

namespace appui {

class BlockPaneSlot;
class EditorsCopyPrinting;
class CChapterOutlinePanel;
class WritePane;

// The right-hand tabs: 0 Image, 1 Write, 2 AI Rewrite, 3 Agent, 4 Script,
// 5 Chat, 6 Thesaurus, 7 the editor tab.
struct RightPaneTabEntry {
  int tab = 1;
  bool enabled = true;
};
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
  // The tabs shown above the right-hand area; only the panes that exist.
  std::vector<RightPaneTabEntry> ShownTabs() const;
  // Sends the view the command of `tab` (nothing for the editor tab).
  void ActivateTab(int tab);
  // Writes typing still waiting in the editors into the document.
  void FlushPendingTyping();
  // Shows the merge pane (right-pane mode 11) with the selected block's edit
  // version against another of its versions; false for a block with fewer
  // than two versions.
  bool StartVersionMerge();
  // Shows the merge pane with the block's edit version against a proposed
  // text, its quote marks first fixed to the book's quote style.
  bool BeginTextMerge(std::uint32_t blockId, std::u16string_view proposedText);
  // Shows the selected block in the writing pane with UTF-8 positions
  // `first` to `last` selected, scrolled into view and focused.
  void SelectInWriter(int first, int last);
  // Returns the right side to the writing pane when the merge pane shows.
  void CloseMergePane();
  // Shows the prompt editor pane (right-pane modes 1 to 6) with `text`;
  // its Save hands the edited text to `save`, its Cancel closes it.
  void ShowPromptEditor(int mode, std::u16string_view text, std::function<void(const std::u16string&)> save);
  // Returns the right side to the writing pane when the prompt editor shows.
  void ClosePromptEditor();
  // The selected block ids: the document's selected block, or none.
  std::vector<std::uint32_t> SelectedBlockIds() const;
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
  WritePane* Writer() const { return writePane_; }
  ::ui::CSplitterControl* Splitter() const { return splitter_; }
  CChapterOutlinePanel* OutlinePanel() const { return outline_; }
  ::blockview::ui::CMergePane* MergePane() const { return mergePane_; }
  ::llm::ui::CPromptFlowEditorPane* PromptEditor() const { return promptEditor_; }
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
  void OnTabCommand(wxCommandEvent& event);
  void OnSplitterDrag(int position);
  void ShowMergePane();

  CBrindlecastDoc& doc_;
  platform::ISettingsStore& settings_;
  blockview::ui::CBlockPane* blockPane_ = nullptr;
  std::unique_ptr<BlockPaneSlot> blockSlot_;
  WritePane* writePane_ = nullptr;
  ::ui::CSplitterControl* splitter_ = nullptr;
  CChapterOutlinePanel* outline_ = nullptr;
  ::blockview::ui::CMergePane* mergePane_ = nullptr;
  ::llm::ui::CPromptFlowEditorPane* promptEditor_ = nullptr;
  UpdateFanOut fanOut_;
  std::unique_ptr<EditorsCopyPrinting> printing_;
  ViewLayoutState layoutState_;
  ViewLayout layout_;
  int rightMode_ = 0;
  ::ui::ThemeIndex theme_ = ::ui::kThemeCream;
  ::ui::ThemePalette palette_ = ::ui::GetThemePalette(::ui::kThemeCream);
};

}  // namespace appui
