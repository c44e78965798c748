// The block pane's context menu and the chapter button's menu. An item's id
// is MenuId(command): the pane passes the items' events on as the commands,
// which the main window's command routing handles.
#pragma once

#include <functional>
#include <memory>

class wxMenu;

namespace blockview::ui {

// The commands of the two menus.
enum BlockPaneCommand : int {
  kCmdAddText = 32841,
  kCmdAddImageBlock = 32840,
  kCmdAddOutline = 32814,
  kCmdAddSummary = 32777,
  kCmdAddLore = 32778,
  kCmdAddNotes = 32852,
  kCmdStartChapterHere = 32903,
  kCmdNumberedChapter = 32907,
  kCmdSetChapters = 32906,
  kCmdInsertPageBreak = 32904,
  kCmdInsertSceneBreak = 32905,
  kCmdAddTitlePage = 32881,
  kCmdEditNote = 32776,
  kCmdStyleParagraph = 32804,
  kCmdStyleTitle = 32801,
  kCmdStyleSubtitle = 32802,
  kCmdStyleHeading = 32803,
  kCmdFontIncrease = 32856,
  kCmdFontDecrease = 32857,
  kCmdDeleteBlock = 32792,
  kCmdSplit = 32815,
  kCmdRearrange = 32779,
  kCmdTextSelect = 32817,
};

// The right-click menu of the pane, and the menu of a chapter heading's
// menu button. `itemKind` gives each command's kind of item (wxITEM_NORMAL,
// wxITEM_CHECK, wxITEM_RADIO) or -1 to leave it out; without it every item
// is a normal one.
std::unique_ptr<wxMenu> BuildContextMenu(const std::function<int(int)>& itemKind = {});
std::unique_ptr<wxMenu> BuildChapterMenu(const std::function<int(int)>& itemKind = {});

}  // namespace blockview::ui
