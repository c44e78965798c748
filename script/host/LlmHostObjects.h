// The language model, the prompt-flow texts and the input form as scripts
// see them (the globals llm, promptFlow and input). Requests go to the
// configured server only, block the worker until the reply is complete and
// end the run as cancelled when the run's cancel flag is raised.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "llm/LlmClient.h"
#include "script/ScriptValue.h"
#include "script/host/ScriptHost.h"

namespace script::host {

class LlmObject : public ScriptObjectBase {
 public:
  explicit LlmObject(std::shared_ptr<const HostRun> run) : run_(std::move(run)) {}
  bool hasProperty(const std::u16string& name) override;
  ScriptValue getProperty(const std::u16string& name) override;
  bool setProperty(const std::u16string& name, const ScriptValue& value) override;
  bool hasMethod(const std::u16string& name) override;
  ScriptValue callMethod(const std::u16string& name, const std::vector<ScriptValue>& arguments) override;
  std::u16string typeName() override { return u"Llm"; }

  std::vector<llm::ChatMessage> messages;
  std::u16string systemPrompt;
  std::u16string model;
  double temperature = 0.7;

 private:
  ScriptValue Call(const std::vector<ScriptValue>& arguments);
  ScriptValue CallBudgeted(const std::vector<ScriptValue>& arguments);
  ScriptValue Summarize(const std::vector<ScriptValue>& arguments);
  ScriptValue ApplyLive(const std::vector<ScriptValue>& arguments);
  // Sends the request; the reply text, or empty after printing the failure.
  // Throws ScriptCancelRequest when the run was cancelled meanwhile.
  std::u16string Send(llm::ChatRequest& request) const;
  bool CheckBaseUrl(std::u16string_view method) const;
  std::u16string ModelName() const;

  std::shared_ptr<const HostRun> run_;
};

class PromptFlowObject : public ScriptObjectBase {
 public:
  explicit PromptFlowObject(std::shared_ptr<const HostRun> run) : run_(std::move(run)) {}
  bool hasProperty(const std::u16string& name) override;
  ScriptValue getProperty(const std::u16string& name) override;
  bool hasMethod(const std::u16string& name) override;
  ScriptValue callMethod(const std::u16string& name, const std::vector<ScriptValue>& arguments) override;
  std::u16string typeName() override { return u"PromptFlow"; }

 private:
  std::shared_ptr<const HostRun> run_;
};

class InputObject : public ScriptObjectBase {
 public:
  explicit InputObject(std::shared_ptr<const HostRun> run) : run_(std::move(run)) {}
  bool hasMethod(const std::u16string& name) override;
  ScriptValue callMethod(const std::u16string& name, const std::vector<ScriptValue>& arguments) override;
  std::u16string typeName() override { return u"Input"; }

  std::u16string title = u"Input";
  std::vector<ScriptFormField> fields;

 private:
  std::shared_ptr<const HostRun> run_;
};

// A rough token count of a request: a quarter of the UTF-8 bytes of each
// text, rounded up, plus 8 for a system prompt and 6 for each message.
int64_t EstimateChatTokens(std::u16string_view systemPrompt, const std::vector<llm::ChatMessage>& messages);

// Cut at ";", each piece trimmed of spaces, tabs, CR and LF, empty pieces dropped.
std::vector<std::u16string> SplitSelectorOptions(std::u16string_view text);

}  // namespace script::host
