// The block pane's context menu and the chapter button's menu.
#include "blockview/ui/BlockPaneMenus.h"

#include <wx/menu.h>

#include "ui/MenuIds.h"

namespace blockview::ui {

using ::ui::MenuId;

std::unique_ptr<wxMenu> BuildContextMenu() {
  auto menu = std::make_unique<wxMenu>();
  auto* add = new wxMenu;
  add->Append(MenuId(kCmdAddText), "Add Text");
  add->Append(MenuId(kCmdAddImageBlock), "Add Image Block");
  add->Append(MenuId(kCmdAddOutline), "Add Outline");
  add->Append(MenuId(kCmdAddSummary), "Add Summary");
  add->Append(MenuId(kCmdAddLore), "Add Lore");
  add->Append(MenuId(kCmdAddNotes), "Add Notes");
  menu->AppendSubMenu(add, "Add");
  menu->AppendSeparator();
  menu->Append(MenuId(kCmdStartChapterHere), "Start Chapter Here\tCtrl+Shift+C");
  menu->Append(MenuId(kCmdNumberedChapter), "Numbered Chapter");
  menu->Append(MenuId(kCmdSetChapters), "Set Chapters...");
  menu->Append(MenuId(kCmdInsertPageBreak), "Insert Page Break");
  menu->Append(MenuId(kCmdInsertSceneBreak), "Insert Scene Break");
  menu->AppendSeparator();
  menu->Append(MenuId(kCmdAddTitlePage), "Add Title Page");
  menu->AppendSeparator();
  menu->Append(MenuId(kCmdEditNote), "Edit Note");
  menu->AppendSeparator();
  auto* style = new wxMenu;
  style->Append(MenuId(kCmdStyleParagraph), "Paragraph");
  style->AppendSeparator();
  style->Append(MenuId(kCmdStyleTitle), "H1 Title");
  style->Append(MenuId(kCmdStyleSubtitle), "H2 Subtitle");
  style->Append(MenuId(kCmdStyleHeading), "H3 Heading");
  menu->AppendSubMenu(style, "Style");
  auto* font = new wxMenu;
  font->Append(MenuId(kCmdFontIncrease), "Increase");
  font->Append(MenuId(kCmdFontDecrease), "Decrease");
  menu->AppendSubMenu(font, "Font Size");
  menu->AppendSeparator();
  menu->Append(MenuId(kCmdDeleteBlock), "Delete");
  menu->Append(MenuId(kCmdSplit), "Split");
  menu->AppendSeparator();
  menu->Append(MenuId(kCmdRearrange), "Rearrange");
  menu->Append(MenuId(kCmdTextSelect), "Text Select");
  return menu;
}

std::unique_ptr<wxMenu> BuildChapterMenu() {
  auto menu = std::make_unique<wxMenu>();
  menu->Append(MenuId(kCmdNumberedChapter), "Numbered Chapter");
  menu->Append(MenuId(kCmdStartChapterHere), "Start Chapter Here");
  menu->Append(MenuId(kCmdSetChapters), "Set Chapters...");
  return menu;
}

}  // namespace blockview::ui
