// What a script run reaches besides the interpreter: the document it runs
// on, the configured language-model server, the prompt-flow texts and the
// input form. Nothing else: no files, processes or network of the script's
// own choosing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "llm/LlmClient.h"
#include "llm/PromptFlowSettings.h"
#include "script/ScriptValue.h"

namespace script::host {

// One field of an input form as a script describes it; kinds as the form
// dialog numbers them (0 info, 1 text, 2 multi-line, 3 selector, 4 checkbox).
struct ScriptFormField {
  int kind = 0;
  std::u16string id;
  std::u16string label;
  std::u16string value;
  std::vector<std::u16string> options;
  int rows = 1;
  bool checked = false;
  friend bool operator==(const ScriptFormField&, const ScriptFormField&) = default;
};

// Taken on the UI thread when a run starts; read by the worker.
struct ScriptHostServices {
  // The active connection.
  std::u16string baseUrl;
  std::u16string apiKey;
  std::u16string defaultModel;
  bool includeModel = false;
  llm::LlmTimeouts timeouts;
  // The program's prompt-flow texts as they were when the run started.
  llm::PromptFlowSettings promptFlow;
  // Shows the form modally on the UI thread; true when the user pressed OK,
  // and `fields` then hold what the user left in them. Empty: no form.
  std::function<bool(const std::u16string& title, std::vector<ScriptFormField>& fields)> showForm;
};

// What every host object of one run holds: the parts of the run's context it
// needs and the services. Host objects keep this and not the context, whose
// globals hold them.
struct HostRun {
  CBrindlecastDoc* document = nullptr;
  std::function<bool(std::function<void()>)> runOnUiThread;
  std::function<void(const std::u16string&)> print;
  std::atomic<bool>* cancelFlag = nullptr;
  std::shared_ptr<const ScriptHostServices> services;

  // Runs `action` on the UI thread as a write of the run (past the edit
  // gate) and waits; false when it did not run.
  bool OnUi(const std::function<void(CBrindlecastDoc&)>& action) const;
  void Print(const std::u16string& text) const {
    if (print) print(text);
  }
};

// Binds "document", "llm", "promptFlow" and "input" into the context's
// globals, made for this run. Needs a context with a document and its
// runOnUiThread.
void BindScriptHostObjects(ScriptRunContext& context, std::shared_ptr<const ScriptHostServices> services);

}  // namespace script::host
