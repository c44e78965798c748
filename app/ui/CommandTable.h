// The main window's commands in one table: each command's number, its menu
// text (with its key), the kind of item it shows as, what it does and when it
// is enabled, checked or relabelled. The menu bar is built from the table,
// the frame routes every menu, context-menu, toolbar and key event through
// it, and tests walk it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class wxMenu;

namespace appui {

class CMainFrame;

// What an update decides for a command's menu items and toolbar button.
struct CommandState {
  bool enabled = true;
  std::optional<bool> checked;         // a tick, or a radio item's bullet
  std::optional<std::u16string> text;  // replaces the item's text
};

enum class ItemKind { kNormal, kCheck, kRadio };

struct Command {
  int id = 0;
  std::u16string text;  // the menu text, "&Undo\tCtrl+Z"; empty for a command without a menu item
  ItemKind kind = ItemKind::kNormal;
  std::function<void(CMainFrame&)> run;
  // Empty: always enabled.
  std::function<CommandState(CMainFrame&)> update = {};
  // A second key that runs the command, "Alt+Backspace"; empty for none.
  std::u16string alsoKey = {};
  // The prompt the status bar shows while the menu item is highlighted,
  // then after a line feed the short tip a toolbar button of the command
  // shows; empty for none.
  std::u16string status = {};
};

// The prompt part of a command's status text (all of it without a line feed).
std::u16string StatusPrompt(std::u16string_view status);

// An entry of a menu: a command, a separator, or a submenu.
struct MenuEntry {
  int command = 0;            // 0: a separator, or a submenu when it has items
  std::u16string title;       // a submenu's title
  std::vector<MenuEntry> items;
};
MenuEntry Item(int command);
MenuEntry Separator();
MenuEntry Submenu(std::u16string title, std::vector<MenuEntry> items);

struct MenuBarMenu {
  std::u16string title;
  std::vector<MenuEntry> items;
};

class CommandTable {
 public:
  // Adds a command; a number already in the table is a programming error.
  void Add(Command command);
  const Command* Find(int id) const;
  const std::vector<Command>& Commands() const { return commands_; }
  // A wx menu of the entries: each command's item has the id MenuId(command)
  // and its table text and kind.
  std::unique_ptr<wxMenu> BuildMenu(const std::vector<MenuEntry>& entries) const;

 private:
  std::vector<Command> commands_;
};

// Every command of the main window.
const CommandTable& MainCommands();
// The command whose second key is `modifiers` (wxMOD_ALT, wxMOD_CONTROL,
// wxMOD_SHIFT) with `keyCode`,
// or 0.
int CommandOfAlsoKey(int modifiers, int keyCode);
// The wx item kind of a command's menu item, or -1 when the table lacks it.
int MenuItemKind(int command);
// The menu bar, left to right (the recent files join the File menu later).
std::vector<MenuBarMenu> MainMenuBar();

// The groups of the table, each in its own file.
void AddFileCommands(CommandTable& table);
void AddPublishCommands(CommandTable& table);
void AddEditCommands(CommandTable& table);
void AddBlockCommands(CommandTable& table);
void AddViewCommands(CommandTable& table);
void AddAssistantCommands(CommandTable& table);
void AddPictureCommands(CommandTable& table);
void AddLlmCommands(CommandTable& table);
void AddChatCommands(CommandTable& table);
void AddExchangeCommands(CommandTable& table);
void AddScriptCommands(CommandTable& table);

}  // namespace appui
