// The command table, its wx menus and the main menu bar.
#include "app/ui/CommandTable.h"

#include <wx/accel.h>
#include <wx/menu.h>

#include <algorithm>
#include <stdexcept>

#include "app/ui/CommandIds.h"
#include "platform/TextConvert.h"
#include "platform/ui/WxText.h"
#include "ui/MenuIds.h"

namespace appui {

namespace {

// Keeps the command list and turns menu descriptions into wxMenu objects. MainCommands fills one
// table, once, by calling the Add function of each command group; the second-key and item-kind
// lookups then read it. MainMenuBar gives only titles, ids and order, and BuildMenu joins these
// with the text, status and kind stored in the table. A repeated id, a menu item without a command
// or an unreadable second key throws std::logic_error.
wxItemKind ToWxKind(ItemKind kind) {
  switch (kind) {
    case ItemKind::kCheck: return wxITEM_CHECK;
    case ItemKind::kRadio: return wxITEM_RADIO;
    default: return wxITEM_NORMAL;
  }
}

}  // namespace

// Without a line feed, find returns npos and substr then keeps the whole text. "Undo typing\nUndo"
// gives "Undo typing", and a text that starts with a line feed gives an empty prompt.
std::u16string StatusPrompt(std::u16string_view status) { return std::u16string(status.substr(0, status.find(u'\n'))); }

MenuEntry Item(int command) { return MenuEntry{command, {}, {}}; }
MenuEntry Separator() { return MenuEntry{}; }
// The entry keeps command 0, so only its items tell it from a separator: with an empty list,
// BuildMenu adds a separator and the title is not shown.
MenuEntry Submenu(std::u16string title, std::vector<MenuEntry> items) {
  return MenuEntry{0, std::move(title), std::move(items)};
}

void CommandTable::Add(Command command) {
  // The check runs before the move, while command.id can still be read and the table is unchanged
  // if it throws.
  if (Find(command.id)) throw std::logic_error("command " + std::to_string(command.id) + " is in the table twice");
  commands_.push_back(std::move(command));
}

// Returns a pointer into the vector, so a later Add may reallocate and leave it dangling. Pointers
// from MainCommands stay good because that table is const once built.
const Command* CommandTable::Find(int id) const {
  const auto found = std::find_if(commands_.begin(), commands_.end(), [id](const Command& c) { return c.id == id; });
  return found == commands_.end() ? nullptr : &*found;
}

std::unique_ptr<wxMenu> CommandTable::BuildMenu(const std::vector<MenuEntry>& entries) const {
  auto menu = std::make_unique<wxMenu>();
  for (const MenuEntry& entry : entries) {
    // Submenus must be tested before separators, because both have command 0.
    if (!entry.items.empty()) {
      // The wx menu takes ownership of the submenu, hence the release.
      menu->AppendSubMenu(BuildMenu(entry.items).release(), platform::ui::ToWx(entry.title));
      continue;
    }
    if (entry.command == 0) {
      menu->AppendSeparator();
      continue;
    }
    const Command* command = Find(entry.command);
    // An id listed in a menu but never added to the table stops here, when the menu is built, not
    // when MainMenuBar lists it.
    if (!command) throw std::logic_error("menu item of command " + std::to_string(entry.command) + " has no command");
    // The item gets MenuId of the command, not the bare command id. In the text, wx reads what
    // follows the tab as the shortcut, so "&Undo\tCtrl+Z" also sets the key.
    menu->Append(::ui::MenuId(command->id), platform::ui::ToWx(command->text),
                 platform::ui::ToWx(StatusPrompt(command->status)), ToWxKind(command->kind));
  }
  return menu;
}

const CommandTable& MainCommands() {
  // Built on the first call. The Add functions must not call MainCommands themselves, since
  // re-entering a static's initialization is undefined. Their order here is the order of
  // Commands().
  static const CommandTable table = [] {
    CommandTable made;
    AddFileCommands(made);
    AddPublishCommands(made);
    AddEditCommands(made);
    AddBlockCommands(made);
    AddViewCommands(made);
    AddAssistantCommands(made);
    AddPictureCommands(made);
    AddLlmCommands(made);
    AddChatCommands(made);
    AddExchangeCommands(made);
    AddScriptCommands(made);
    return made;
  }();
  return table;
}

int CommandOfAlsoKey(int modifiers, int keyCode) {
  // The keys are read once; the table does not change while the program runs.
  struct AlsoKey {
    int modifiers;
    int keyCode;
    int command;
  };
  static const std::vector<AlsoKey> keys = [] {
    std::vector<AlsoKey> read;
    for (const Command& command : MainCommands().Commands()) {
      // An empty key has to be skipped, as it would fail to parse below and throw.
      if (command.alsoKey.empty()) continue;
      wxAcceleratorEntry entry;
      // Parsed on the first key lookup, so a bad key text shows up then and not when the table is
      // built.
      if (!entry.FromString(platform::ui::ToWx(command.alsoKey))) {
        throw std::logic_error("command " + std::to_string(command.id) + " has an unreadable second key");
      }
      read.push_back({entry.GetFlags(), entry.GetKeyCode(), command.id});
    }
    return read;
  }();
  for (const AlsoKey& key : keys) {
    // The wxACCEL flags from the entry can be compared with wxMOD modifiers because Alt, Ctrl and
    // Shift have the same values in both. The match is exact: Shift with Delete finds kCmdEditCut,
    // but Ctrl+Shift with Delete does not. If two commands share a key, the earlier in the table
    // wins.
    if (key.modifiers == modifiers && key.keyCode == keyCode) return key.command;
  }
  return 0;
}

// Takes the command id, not the MenuId of its item. The -1 differs from the three kinds ToWxKind
// can return.
int MenuItemKind(int id) {
  const Command* command = MainCommands().Find(id);
  return command ? ToWxKind(command->kind) : -1;
}

std::vector<MenuBarMenu> MainMenuBar() {
  std::vector<MenuEntry> themes;
  // Follows kThemeMenuOrder, not kThemeCommands, so the menu can be reordered without changing
  // theme numbers.
  for (int command : kThemeMenuOrder) themes.push_back(Item(command));
  // An ampersand in a title marks the letter that opens the menu with Alt.
  return {
      {u"&File",
       {Item(kCmdFileNew), Item(kCmdFileOpen), Item(kCmdFileSave), Item(kCmdFileSaveAs), Separator(),
        Item(kCmdQuickImport),
        Submenu(u"TXT", {Item(kCmdImportAndAppend), Separator(), Item(kCmdExportText), Item(kCmdExportCompact),
                         Item(kCmdExportDoubleSpaced)}),
        Submenu(u"MD", {Item(kCmdImportMarkdownWithImages), Separator(), Item(kCmdExportMarkdown),
                        Item(kCmdExportMarkdownWithImages)}),
        Submenu(u"Import Publications", {Item(kCmdImportDocx), Item(kCmdImportEpub)}),
        Submenu(u"Roundtrip Edit", {Item(kCmdExportForExternalEditing), Item(kCmdImportExternalEdits)}), Separator(),
        Item(kCmdPublishPdf), Item(kCmdPublishEpub), Item(kCmdPublishDocx), Separator(),
        Item(kCmdFilePrint), Item(kCmdFilePrintPreview), Item(kCmdEditorsCopySetup), Item(kCmdFilePrintSetup),
        Separator(), Item(kCmdAppExit)}},
      {u"&Edit",
       {Item(kCmdEditUndo), Item(kCmdEditRedo), Separator(), Item(kCmdEditCut), Item(kCmdEditCopy),
        Item(kCmdEditPaste), Item(kCmdEditSelectAll), Separator(), Item(kCmdEditFind), Item(kCmdFindNext),
        Item(kCmdEditReplace), Separator(), Item(kCmdShowWhitespace), Item(kCmdRightPaneLineNumbers)}},
      {u"&Paragraph",
       {Submenu(u"Style", {Item(kCmdNormalParagraph), Separator(), Item(kCmdH1), Item(kCmdH2), Item(kCmdH3)}),
        Separator(), Item(kCmdStartChapter), Item(kCmdNumberedChapter), Item(kCmdSetChapters),
        Item(kCmdInsertPageBreak), Item(kCmdInsertSceneBreak), Separator(),
        Submenu(u"Add", {Item(kCmdAddText), Item(kCmdAddImageBlock), Item(kCmdAddOutline), Item(kCmdAddSummary),
                         Item(kCmdAddLore), Item(kCmdAddNotes)}),
        Item(kCmdAddTitlePage), Item(kCmdEditNote), Item(kCmdRemoveAllNotes), Separator(), Item(kCmdDeleteBlock),
        Item(kCmdInsertEmpty), Item(kCmdSplit), Separator(), Item(kCmdRearrange), Item(kCmdTextSelect), Item(kCmdManualSplit)}},
      {u"&House Style",
       {Item(kCmdJustify), Item(kCmdHyphenation),
        Submenu(u"&Quotes", {Item(kCmdQuotesUs), Item(kCmdQuotesBritish), Item(kCmdQuotesStraight), Separator(),
                             Item(kCmdConvertQuotes), Item(kCmdReviewQuotes), Separator(), Item(kCmdShowQuoteMarks),
                             Item(kCmdApostropheWords)}),
        Separator(), Item(kCmdPageSetup), Item(kCmdShowPageDivision), Separator(),
        Submenu(u"&E-ink Output (All Images)",
                {Item(kCmdPrepareEink), Item(kCmdEinkSixteenGreys), Item(kCmdEinkThreeGreys)})}},
      {u"&View",
       {Submenu(u"&Theme", std::move(themes)), Separator(), Item(kCmdInlineStyling), Item(kCmdFullDiff),
        Item(kCmdHeatMap), Item(kCmdStickyChapterLine), Item(kCmdAnimateVersions), Separator(),
        Item(kCmdReadingMode), Submenu(u"Reading Layout", {Item(kCmdReaderReflowPdf), Item(kCmdReaderReflowEpub)}),
        Separator(), Item(kCmdPromptLog)}},
      {u"Ai &Agent", {Item(kCmdTabWrite), Item(kCmdTabRewrite), Item(kCmdTabAgent), Item(kCmdTabScript), Item(kCmdTabChat), Item(kCmdTabThesaurus)}},
      {u"&Options", {Item(kCmdSyncLiveWithEdit)}},
      {u"&Settings",
       {Item(kCmdTextProcessingSettings), Item(kCmdSafetySettings), Item(kCmdLiveScriptAnalysis), Separator(), Item(kCmdLlmSettings),
        Item(kCmdPromptScript), Item(kCmdSystemPrompt), Item(kCmdSummarizerPrompt), Item(kCmdDocSystemPrompt),
        Separator(), Item(kCmdResetProjectDictionary)}},
      {u"&Tools",
       {Item(kCmdSelectDictionary),
        Submenu(u"Block Tools", {Item(kCmdWordCount), Item(kCmdAutoSplit), Item(kCmdReplaceMarkdownHeadings),
                                 Item(kCmdCollapse), Item(kCmdSetLiveVariations), Item(kCmdAddSummaryPoints)})}},
      {u"&Help", {Item(kCmdHelpManual), Separator(), Item(kCmdAppAbout)}},
  };
}

}  // namespace appui
