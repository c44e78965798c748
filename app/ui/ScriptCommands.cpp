// The script runner's commands: the Script tab, which shows the pane and
// hands it what a run reaches (the active model connection and the
// prompt-flow texts) and the file dialogs of Load and Save, and the switch of
// its live analysis.
#include <wx/stc/stc.h>

#include "app/AppSettings.h"
#include "app/ui/CommandIds.h"
#include "app/ui/CommandSupport.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/MainView.h"
#include "assistant/RightTabs.h"
#include "platform/ui/MessageBox.h"
#include "script/ui/ScriptRunnerPane.h"
#include "ui/ThemedScintillaCtrl.h"

namespace appui {
namespace {

constexpr std::u16string_view kScriptWildcard = u"Script Files (*.bas)|*.bas|Text Files (*.txt)|*.txt|All Files (*.*)|*.*";

void ShowScriptPane(CMainFrame& frame) {
  ::script::ui::CScriptRunnerPane* pane = frame.View()->ScriptPane();
  if (!pane->servicesProvider) {
    pane->servicesProvider = [&frame] {
      const app::AppSettings values = app::ReadAppSettings(frame.Settings(), frame.Secrets());
      script::host::ScriptHostServices services;
      services.baseUrl = values.baseUrl;
      services.apiKey = values.apiKey;
      services.defaultModel = values.defaultModel;
      services.includeModel = values.includeModel;
      services.promptFlow = frame.Prompts().flow;
      return services;
    };
    pane->chooseFile = [pane](bool save, const std::u16string& name, const std::filesystem::path& folder) {
      FileDialogRequest request;
      request.save = save;
      request.wildcard = std::u16string(kScriptWildcard);
      request.defaultExtension = u"bas";
      request.folder = folder;
      request.suggestedName = name;
      return ShowFileDialog(pane, request);
    };
    pane->showError = [pane](const std::u16string& text) {
      platform::ui::ShowMessageBox(pane, {text, {}, platform::ui::MessageButtons::kOk, platform::ui::MessageIcon::kError});
    };
    pane->ApplyTheme();  // Load, Save and Close join the strip
  }
  frame.View()->ShowRightPane(assistant::kModeScript);
  pane->Editor()->editor->SetFocus();
}

}  // namespace

void AddScriptCommands(CommandTable& table) {
  table.Add({kCmdTabScript, u"Script Agent  Ctrl+4", ItemKind::kCheck, ShowScriptPane,
             [](CMainFrame& f) { return CheckedIf(f.View()->RightMode() == assistant::kModeScript); }});
  table.Add({kCmdLiveScriptAnalysis, u"Live Script Analysis", ItemKind::kCheck,
             [](CMainFrame& f) {
               const bool on = f.Settings().GetInt(u"Script", u"LiveAnalysis", 1) == 0;
               f.Settings().WriteInt(u"Script", u"LiveAnalysis", on ? 1 : 0);
               f.View()->ScriptPane()->SetLiveAnalysis(on);
             },
             [](CMainFrame& f) { return CheckedIf(f.Settings().GetInt(u"Script", u"LiveAnalysis", 1) != 0); }});
}

}  // namespace appui
