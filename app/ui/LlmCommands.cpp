// The language-model commands: the server settings, the prompt editors and
// the prompt log.
#include "app/ui/LlmCommands.h"

#include "app/AppSettings.h"
#include "app/UserFolders.h"
#include "app/ui/CommandIds.h"
#include "app/ui/CommandSupport.h"
#include "llm/ui/LlmSettingsDlg.h"
#include "assistant/ui/RightPane.h"
#include "llm/ui/PromptLogWnd.h"
#include "platform/ui/ModalDialog.h"

namespace appui {
namespace {

// Right-pane modes of the prompt editor.
constexpr int kPromptScriptMode = 1;
constexpr int kPromptLibraryMode = 2;
constexpr int kSystemPromptMode = 3;
constexpr int kDocSystemPromptMode = 4;
constexpr int kSummarizerPromptMode = 5;

// ShowPromptEditor gets the current text and a callback that takes the edited one. The callback
// holds the frame by reference, so the frame must outlive the open editor.
void EditPromptScript(CMainFrame& frame) {
  frame.View()->ShowPromptEditor(kPromptScriptMode, frame.Prompts().flow.ToEditText(),
                                 [&frame](const std::u16string& text) {
                                   // The text is parsed into a copy that starts from the current
                                   // settings. Whatever FromEditText does not set is therefore
                                   // kept, and if it throws, the settings in use remain as they
                                   // were.
                                   llm::PromptFlowSettings edited = frame.Prompts().flow;
                                   edited.FromEditText(text);
                                   frame.Prompts().flow = std::move(edited);
                                   // Saved only after the new settings are in place, since
                                   // SavePromptFlow takes no argument and works from the frame's
                                   // own state.
                                   frame.SavePromptFlow();
                                   frame.View()->ClosePromptEditor();
                                 });
}

// System Prompt and Summarizer Prompt: one text of the prompt-flow settings.
void EditFlowText(CMainFrame& frame, int mode, std::u16string llm::PromptFlowSettings::*field) {
  // The member pointer picks the text, both for filling the editor and for storing the result, so
  // the two commands share this code. It is captured by value because the parameter is gone by the
  // time the callback runs.
  frame.View()->ShowPromptEditor(mode, frame.Prompts().flow.*field, [&frame, field](const std::u16string& text) {
    frame.Prompts().flow.*field = text;
    frame.SavePromptFlow();
    frame.View()->ClosePromptEditor();
  });
}

// This prompt belongs to the book rather than to the prompt-flow settings. It is therefore not
// saved here; the document is marked as modified and the text waits for the next save of the book.
void EditDocSystemPrompt(CMainFrame& frame) {
  frame.View()->ShowPromptEditor(kDocSystemPromptMode, frame.Doc().book.docSystemPrompt,
                                 [&frame](const std::u16string& text) {
                                   // Closing the editor with unchanged text must not mark the book
                                   // as modified.
                                   if (text != frame.Doc().book.docSystemPrompt) {
                                     frame.Doc().book.docSystemPrompt = text;
                                     frame.Doc().SetModifiedFlag(true);
                                     // Called after the flag is set, so the title is refreshed
                                     // from the new state.
                                     frame.UpdateTitle();
                                   }
                                   frame.View()->ClosePromptEditor();
                                 });
}

}  // namespace

// The library is edited as one text with sections and read back into a copy, in the same way as
// the prompt script, so a parse that throws leaves the current library untouched.
void EditPromptLibrary(CMainFrame& frame) {
  frame.View()->ShowPromptEditor(kPromptLibraryMode, llm::PromptLibraryToSectionText(frame.Prompts().library),
                                 [&frame](const std::u16string& text) {
                                   llm::PromptLibrary edited = frame.Prompts().library;
                                   llm::PromptLibraryFromSectionText(edited, text);
                                   frame.Prompts().library = std::move(edited);
                                   frame.Prompts().SaveLibrary();
                                   // The right pane is handed the new library explicitly, once it
                                   // has been stored and saved.
                                   frame.View()->RightPane()->SetPromptLibrary(frame.Prompts().library);
                                   frame.View()->ClosePromptEditor();
                                 });
}

// Returns true only when the dialog was accepted and the values were written. The menu command
// ignores the result, so it matters only to other callers.
bool RunLlmServerSettings(CMainFrame& frame) {
  // The whole set of settings is read, although the dialog edits just the connection. Both stores
  // are passed along because a setting may live in the ordinary settings or among the secrets.
  app::AppSettings values = app::ReadAppSettings(frame.Settings(), frame.Secrets());
  const llm::ui::ActiveConnection active{values.baseUrl, values.apiKey, values.defaultModel, values.includeModel};
  llm::ui::CLLMSettingsDlg dialog(&frame, active, app::GetUserDataPath("llm_server_list.json"), frame.Secrets());
  dialog.theme = frame.Theme();
  // Any other way out returns before the four settings below are written.
  if (platform::ui::ShowModalDialog(dialog) != wxID_OK) return false;
  // A reference into the dialog, valid because the dialog lives until the end of this function.
  const llm::ui::ActiveConnection& accepted = dialog.Accepted();
  values.baseUrl = accepted.baseUrl;
  values.apiKey = accepted.apiKey;
  values.defaultModel = accepted.modelName;
  values.includeModel = accepted.includeModel;
  // Writes just the four settings the dialog can change. A further connection field has to be
  // copied into values above and listed here as well, or the change is lost.
  for (const app::AppSetting setting : {app::AppSetting::kBaseUrl, app::AppSetting::kApiKey,
                                        app::AppSetting::kDefaultModel, app::AppSetting::kIncludeModel}) {
    app::WriteAppSetting(frame.Settings(), values, setting, frame.Secrets());
  }
  return true;
}

void AddLlmCommands(CommandTable& table) {
  table.Add({kCmdLlmSettings, u"LLM Server Settings", ItemKind::kNormal,
             [](CMainFrame& f) { RunLlmServerSettings(f); }, {}});
  table.Add({kCmdPromptScript, u"Prompt Script...", ItemKind::kNormal, [](CMainFrame& f) { EditPromptScript(f); }, {}});
  table.Add({kCmdSystemPrompt, u"System Prompt...", ItemKind::kNormal,
             [](CMainFrame& f) { EditFlowText(f, kSystemPromptMode, &llm::PromptFlowSettings::systemPrompt); }, {}});
  // Differs from the System Prompt entry only in the editor mode and the member it passes; the
  // mode and the member have to match.
  table.Add({kCmdSummarizerPrompt, u"Summarizer Prompt", ItemKind::kNormal,
             [](CMainFrame& f) {
               EditFlowText(f, kSummarizerPromptMode, &llm::PromptFlowSettings::summarizerSystemPrompt);
             },
             {}});
  table.Add({kCmdDocSystemPrompt, u"Doc System Prompt...", ItemKind::kNormal,
             [](CMainFrame& f) { EditDocSystemPrompt(f); }, {}});
  // A check item has a second function that reports whether it is ticked. The log window is tested
  // for null before IsShown is called on it, so no window and a hidden window both leave the item
  // unticked.
  table.Add({kCmdPromptLog, u"Prompt Log", ItemKind::kCheck, [](CMainFrame& f) { f.TogglePromptLog(); },
             [](CMainFrame& f) { return CheckedIf(f.PromptLogWindow() && f.PromptLogWindow()->IsShown()); }});
}

}  // namespace appui
