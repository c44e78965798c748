// The block pane's context menu and the chapter button's menu.
#include "blockview/ui/BlockPaneMenus.h"

#include <wx/menu.h>

#include <vector>

#include "ui/MenuIds.h"

namespace blockview::ui {

using ::ui::MenuId;

namespace {

// An entry: a command with its text, a separator (0), or a submenu.
struct Entry {
  // 0 serves both separators and submenus; Build tells them apart by whether items is empty. A
  // default entry, written {}, is therefore a separator.
  int command = 0;
  const char* text = nullptr;
  std::vector<Entry> items = {};
};

const std::vector<Entry>& ContextEntries() {
  // Built once, on the first call, so the returned reference stays valid. In a text, wxWidgets
  // takes what follows the tab as the shortcut.
  static const std::vector<Entry> entries = {
      {0, "Add",
       {{kCmdAddText, "Add Text"},
        {kCmdAddImageBlock, "Add Image Block"},
        {kCmdAddOutline, "Add Outline"},
        {kCmdAddSummary, "Add Summary"},
        {kCmdAddLore, "Add Lore"},
        {kCmdAddNotes, "Add Notes"}}},
      {},
      {kCmdStartChapterHere, "Start Chapter Here\tCtrl+Shift+C"},
      {kCmdNumberedChapter, "Numbered Chapter"},
      {kCmdSetChapters, "Set Chapters..."},
      {kCmdInsertPageBreak, "Insert Page Break"},
      {kCmdInsertSceneBreak, "Insert Scene Break"},
      {},
      {kCmdAddTitlePage, "Add Title Page"},
      {},
      {kCmdEditNote, "Edit Note"},
      {},
      {0, "Style",
       {{kCmdStyleParagraph, "Paragraph"},
        {},
        {kCmdStyleTitle, "H1 Title"},
        {kCmdStyleSubtitle, "H2 Subtitle"},
        {kCmdStyleHeading, "H3 Heading"}}},
      {0, "Font Size", {{kCmdFontIncrease, "Increase"}, {kCmdFontDecrease, "Decrease"}}},
      {},
      {kCmdDeleteBlock, "Delete"},
      {kCmdSplit, "Split"},
      {},
      {kCmdRearrange, "Rearrange"},
      {kCmdTextSelect, "Text Select"},
  };
  return entries;
}

const std::vector<Entry>& ChapterEntries() {
  static const std::vector<Entry> entries = {{kCmdNumberedChapter, "Numbered Chapter"},
                                             {kCmdStartChapterHere, "Start Chapter Here"},
                                             {kCmdSetChapters, "Set Chapters..."}};
  return entries;
}

// The entries whose commands are available; no empty submenu and no
// separator at an end or next to another.
std::unique_ptr<wxMenu> Build(const std::vector<Entry>& entries, const std::function<int(int)>& itemKind) {
  auto menu = std::make_unique<wxMenu>();
  bool separatorDue = false;
  for (const Entry& entry : entries) {
    if (entry.command == 0 && entry.items.empty()) {
      // A separator is only owed here and is added when a later entry really appears. If Edit Note
      // is left out, the separators on both sides of it become one before Style. One still owed at
      // the end is dropped.
      separatorDue = menu->GetMenuItemCount() > 0;
      continue;
    }
    std::unique_ptr<wxMenu> submenu;
    if (!entry.items.empty()) {
      submenu = Build(entry.items, itemKind);
      // A submenu with all its commands left out is skipped, and an owed separator stays owed for
      // the next entry.
      if (submenu->GetMenuItemCount() == 0) continue;
    }
    // Submenus have no command to ask about, and an empty itemKind must not be called, as an empty
    // std::function throws. A negative kind leaves the entry out.
    const int kind = submenu || !itemKind ? wxITEM_NORMAL : itemKind(entry.command);
    if (kind < 0) continue;
    if (separatorDue) menu->AppendSeparator();
    separatorDue = false;
    if (submenu) {
      // The parent menu takes ownership of the submenu, so the unique_ptr has to let go of it.
      menu->AppendSubMenu(submenu.release(), entry.text);
    } else {
      menu->Append(MenuId(entry.command), wxString::FromUTF8(entry.text), wxString(), static_cast<wxItemKind>(kind));
    }
  }
  return menu;
}

}  // namespace

std::unique_ptr<wxMenu> BuildContextMenu(const std::function<int(int)>& itemKind) {
  return Build(ContextEntries(), itemKind);
}

std::unique_ptr<wxMenu> BuildChapterMenu(const std::function<int(int)>& itemKind) {
  return Build(ChapterEntries(), itemKind);
}

}  // namespace blockview::ui
