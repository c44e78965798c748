// The chat's commands: the Chat tab, and the message tools' Copy,
// Regenerate, Edit and Delete Pair for the message under the mouse; and what
// the chat pane asks of the program (the model, the server, the full-pane
// editor, the export file and the server settings).
#include <optional>

#include "app/AppSettings.h"
#include "app/ui/CommandIds.h"
#include "app/ui/CommandSupport.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/LlmCommands.h"
#include "assistant/RightTabs.h"
#include "assistant/ui/ChatPane.h"

namespace appui {
namespace {

static_assert(assistant::ui::kCmdChatEditTurn == kFirstChatToolCommand &&
              assistant::ui::kCmdChatCopy == kLastChatToolCommand);

assistant::ui::CChatPane& Chat(CMainFrame& frame) { return *frame.View()->ChatPane(); }

// Hands the pane the program's services the first time the chat shows.
void ConnectChatPane(CMainFrame& frame) {
  assistant::ui::CChatPane& pane = Chat(frame);
  if (pane.makeClient) return;
  CMainFrame* f = &frame;
  pane.modelSettings = [f] {
    const app::AppSettings values = app::ReadAppSettings(f->Settings(), nullptr);
    return assistant::ChatModelSettings{values.defaultModel, values.includeModel};
  };
  pane.makeClient = [f] {
    const app::AppSettings values = app::ReadAppSettings(f->Settings(), f->Secrets());
    return llm::LlmClient(values.baseUrl, values.apiKey);
  };
  pane.editText = [f](std::u16string_view text, std::function<void(const std::u16string&)> save) {
    f->View()->OpenTextInEditorPane(text, std::move(save));
  };
  pane.askExportPath = [f]() -> std::optional<std::filesystem::path> {
    FileDialogRequest request;
    request.save = true;
    request.wildcard = u"Markdown (*.md)|*.md|Plain text (*.txt)|*.txt|All files (*.*)|*.*";
    request.defaultExtension = u"md";
    request.suggestedName = u"chat.md";
    return ShowFileDialog(f, request);
  };
  pane.openServerSettings = [f] { RunLlmServerSettings(*f); };
}

// The message tools act only on the shown chat, idle, on a message that exists.
bool ToolsUsable(CMainFrame& frame) {
  if (frame.View()->RightMode() != assistant::kModeChat) return false;
  assistant::ui::CChatPane& pane = Chat(frame);
  return pane.Document() && !pane.Busy() && pane.HoveredTurn() >= 0 &&
         static_cast<std::size_t>(pane.HoveredTurn()) < pane.Document()->book.chatMessages.size();
}

}  // namespace

void AddChatCommands(CommandTable& table) {
  table.Add({kCmdTabChat, u"Chat  Ctrl+5", ItemKind::kCheck,
             [](CMainFrame& f) {
               ConnectChatPane(f);
               f.View()->ShowChatPane();
             },
             [](CMainFrame& f) { return CheckedIf(f.View()->RightMode() == assistant::kModeChat); }});
  using assistant::ui::CChatPane;
  const auto tool = [&](int id, void (CChatPane::*action)(int)) {
    table.Add({id, u"", ItemKind::kNormal,
               [action](CMainFrame& f) {
                 if (ToolsUsable(f)) (Chat(f).*action)(Chat(f).HoveredTurn());
               },
               {}});
  };
  tool(assistant::ui::kCmdChatEditTurn, &CChatPane::EditTurn);
  tool(assistant::ui::kCmdChatDeletePair, &CChatPane::DeleteTurnPair);
  tool(assistant::ui::kCmdChatRegenerate, &CChatPane::RegenerateTurn);
  tool(assistant::ui::kCmdChatCopy, &CChatPane::CopyTurn);
}

}  // namespace appui
