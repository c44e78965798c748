// The Llm, PromptFlow and Input host objects and the binding of all four
// globals of a run.
#include "script/host/LlmHostObjects.h"

#include <algorithm>

#include "document/BrindlecastDoc.h"
#include "llm/MessageAssembly.h"
#include "platform/TextConvert.h"
#include "script/host/DocumentHostObjects.h"
#include "text/JoinText.h"

namespace script::host {
namespace {

using Args = std::vector<ScriptValue>;

// Scripts may leave trailing arguments out, so a position is checked here, or against the argument
// count, before args is indexed.
bool Has(const Args& args, size_t i) { return i < args.size(); }
// A missing argument reads as empty text, so optional text parameters need no case of their own in
// the methods below.
std::u16string TextArg(const Args& args, size_t i) { return Has(args, i) ? args[i].ToString() : std::u16string(); }
[[noreturn]] void Raise(std::u16string message) { throw ScriptRuntimeError{0, std::move(message)}; }

// Script text is UTF-16 while chat messages hold UTF-8, so text is converted on its way into a
// request and back when a reply or log line comes out.
std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }
std::u16string Utf16(std::string_view text) { return platform::Utf8ToUtf16(text); }

// Empty text counts as blank too, because the search finds nothing in it either.
bool IsBlank(std::u16string_view text) { return text.find_first_not_of(u" \t\r\n") == std::u16string_view::npos; }

// Rounds up by adding 3 before the integer division: 4 bytes give 1, 5 bytes give (5 + 3) / 4 = 2,
// and 0 bytes stay 0.
int64_t Quarter(size_t bytes) { return bytes == 0 ? 0 : static_cast<int64_t>((bytes + 3) / 4); }

std::u16string TrimmedPiece(std::u16string_view piece) {
  const size_t first = piece.find_first_not_of(u" \t\r\n");
  // A piece of whitespace alone has no first character to keep; without this return, substr would
  // be given npos as its start and throw.
  if (first == std::u16string_view::npos) return {};
  const size_t last = piece.find_last_not_of(u" \t\r\n");
  return std::u16string(piece.substr(first, last - first + 1));
}

std::u16string NumberText(int64_t value) { return Utf16(std::to_string(value)); }

// These names must match the branches of callMethod. A name handled there but absent here is
// denied by hasMethod, and one listed here without a branch yields an empty value.
const std::u16string kLlmMethods[] = {u"clearMessages", u"reset", u"addUser", u"addAssistant",
                                      u"call", u"callBudgeted", u"summarize", u"applyLive"};
const std::u16string kFlowProperties[] = {u"systemPrompt", u"summarizerSystemPrompt", u"summariesBridgePrompt",
                                          u"previousParagraphsBridgePrompt", u"rewritePrompt", u"summaryPrompt"};
const std::u16string kFlowMethods[] = {u"buildSystemPrompt", u"buildSummarizerSystemPrompt",
                                       u"buildSummariesAssistantBlock", u"buildPreviousParagraphsAssistantBlock",
                                       u"buildFinalUserPrompt", u"buildSummaryFinalUserPrompt", u"wrapTag"};
const std::u16string kInputMethods[] = {u"begin", u"addInfo", u"addText", u"addMultiLine", u"addSelector",
                                        u"addCheckbox", u"show", u"getText", u"getBool"};

// The array length N is deduced from the argument, so a name added to one of the lists above is
// searched without a count to update.
template <size_t N>
bool Listed(const std::u16string (&names)[N], const std::u16string& name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

// Works through the texts as they would be sent, counting each message's role as well as its
// content. A system prompt of 10 ASCII characters costs 3 + 8 = 11, and a "user" message with 9
// bytes of content costs 6 + 1 + 3 = 10, together 21.
int64_t EstimateChatTokens(std::u16string_view systemPrompt, const std::vector<llm::ChatMessage>& messages) {
  int64_t total = 0;
  if (!systemPrompt.empty()) {
    const size_t bytes = Utf8(systemPrompt).size();
    // When the conversion of a non-empty prompt yields no bytes, the estimate falls back to half
    // its UTF-16 length, rounded up, so the prompt is still charged for.
    const int64_t estimate = bytes > 0 ? Quarter(bytes) : static_cast<int64_t>((systemPrompt.size() + 1) / 2);
    total += std::max<int64_t>(estimate, 1) + 8;
  }
  for (const llm::ChatMessage& message : messages) {
    total += 6 + Quarter(message.role.size()) + Quarter(message.content.size());
  }
  return total;
}

std::vector<std::u16string> SplitSelectorOptions(std::u16string_view text) {
  std::vector<std::u16string> options;
  size_t start = 0;
  // The bound includes text.size() so that the piece after the last semicolon is looked at as
  // well. "a; b;;" gives "a", "b" and two empty pieces that are dropped; start then becomes 7,
  // past the size of 6, and the loop ends.
  while (start <= text.size()) {
    // With no further semicolon, find returns npos and min turns it into the end of the text,
    // which also keeps end + 1 from wrapping round to 0.
    const size_t end = std::min(text.find(u';', start), text.size());
    std::u16string piece = TrimmedPiece(text.substr(start, end - start));
    if (!piece.empty()) options.push_back(std::move(piece));
    start = end + 1;
  }
  return options;
}

// ---- Llm ----

bool LlmObject::hasProperty(const std::u16string& name) {
  return name == u"model" || name == u"temperature" || name == u"systemPrompt";
}

// The model reads back as the script set it, so it is empty while the default is in use; ModelName
// fills in the default when a request is built.
ScriptValue LlmObject::getProperty(const std::u16string& name) {
  if (name == u"model") return ScriptValue(model);
  if (name == u"temperature") return ScriptValue(temperature);
  if (name == u"systemPrompt") return ScriptValue(systemPrompt);
  return {};
}

// Values are converted rather than checked for their type. False means that the name is not a
// property of this object and nothing was changed.
bool LlmObject::setProperty(const std::u16string& name, const ScriptValue& value) {
  if (name == u"model") {
    model = value.ToString();
  } else if (name == u"temperature") {
    temperature = value.ToNumber();
  } else if (name == u"systemPrompt") {
    systemPrompt = value.ToString();
  } else {
    return false;
  }
  return true;
}

bool LlmObject::hasMethod(const std::u16string& name) { return Listed(kLlmMethods, name); }

// The short methods work on the messages and settings kept in this object; the four that send
// requests have functions of their own. Methods without a result, and unknown names, fall through
// to the empty value at the end.
ScriptValue LlmObject::callMethod(const std::u16string& name, const Args& args) {
  if (name == u"clearMessages") {
    messages.clear();
  } else if (name == u"reset") {
    // Puts back the state of a new object: the temperature must equal the member's initial value
    // in the header, and the cleared model selects the configured default again.
    messages.clear();
    systemPrompt.clear();
    model.clear();
    temperature = 0.7;
  } else if (name == u"addUser" || name == u"addAssistant") {
    // This only stores the message; nothing is sent until call or callBudgeted. A missing argument
    // adds a message with empty content.
    messages.push_back({name == u"addUser" ? "user" : "assistant", Utf8(TextArg(args, 0))});
  } else if (name == u"call") {
    return Call(args);
  } else if (name == u"callBudgeted") {
    return CallBudgeted(args);
  } else if (name == u"summarize") {
    return Summarize(args);
  } else if (name == u"applyLive") {
    return ApplyLive(args);
  }
  return {};
}

std::u16string LlmObject::ModelName() const { return model.empty() ? run_->services->defaultModel : model; }

// Called before a request is built, so a run without a configured server gets a printed line and
// an empty or false result instead of a script error.
bool LlmObject::CheckBaseUrl(std::u16string_view method) const {
  if (!run_->services->baseUrl.empty()) return true;
  run_->Print(u"llm." + std::u16string(method) + u": API base URL is not configured.");
  return false;
}

// Runs on the worker and holds it until the reply is complete, so it must be called outside OnUi,
// as Summarize and ApplyLive do; inside it, the UI thread would be blocked for the whole request.
std::u16string LlmObject::Send(llm::ChatRequest& request) const {
  const ScriptHostServices& services = *run_->services;
  request.title = u"Script";
  llm::LlmClient client(services.baseUrl, services.apiKey);
  client.timeouts = services.timeouts;
  const HostRun& run = *run_;
  // Capturing the run by reference is enough because the callback is used for a call that finishes
  // before this function returns.
  const llm::LogCallback log = [&run](const std::string& line) { run.Print(Utf16(line)); };
  const llm::ChatResult result = client.SendChat(request, {}, log, run.cancelFlag);
  // The flag is read again after the call, so a cancel raised just as a reply arrives still ends
  // the run and the reply is dropped. The exception leaves the calling script method as well, so
  // no later step of it runs.
  if (result.cancelled || (run.cancelFlag && run.cancelFlag->load())) throw ScriptCancelRequest{};
  if (result.ok) return Utf16(result.text);
  // The raw response body stands in when the client gives no error text, so the printed line still
  // shows what came back.
  run.Print(u"[LLM error] " + Utf16(result.error.empty() ? result.rawBody : result.error));
  return {};
}

// Sends the stored messages plus the optional prompt. Neither that prompt nor the reply is added
// to messages, so a script that wants a continuing conversation must call addUser and addAssistant
// itself.
ScriptValue LlmObject::Call(const Args& args) {
  if (!CheckBaseUrl(u"call")) return ScriptValue(u"");
  llm::ChatRequest request;
  llm::InitChatRequest(ModelName(), run_->services->includeModel, false, request);
  request.systemPrompt = Utf8(systemPrompt);
  request.messages = messages;
  if (Has(args, 0)) request.messages.push_back({"user", Utf8(args[0].ToString())});
  request.temperature = temperature;
  return ScriptValue(Send(request));
}

// Like Call, but drops the oldest messages until the estimate fits the window less the room
// reserved for the reply, and sends nothing if it still does not fit.
ScriptValue LlmObject::CallBudgeted(const Args& args) {
  if (args.size() < 3) {
    run_->Print(u"llm.callBudgeted usage: llm.callBudgeted(userPrompt, contextWindowTokens, reserveOutputTokens)");
    return ScriptValue(u"");
  }
  if (!CheckBaseUrl(u"callBudgeted")) return ScriptValue(u"");
  const int64_t window = args[1].ToInt();
  const int64_t reserve = std::max<int64_t>(args[2].ToInt(), 0);
  // A window of 8000 with a reserve of 1000 leaves 7000. A reserve larger than the window would go
  // negative and is raised to 1, a budget that even a single short message exceeds, so such a
  // request is refused below.
  const int64_t budget = std::max<int64_t>(std::max<int64_t>(window, 1) - reserve, 1);
  // Trimming works on a copy, so the script's own messages stay complete for later calls.
  std::vector<llm::ChatMessage> copy = messages;
  const std::u16string prompt = args[0].ToString();
  if (!prompt.empty()) copy.push_back({"user", Utf8(prompt)});
  int64_t trimmed = 0;
  // The last message is kept whatever its size, and that is the prompt when one was given. The
  // system prompt counts in the estimate but is not trimmed.
  while (copy.size() >= 2 && EstimateChatTokens(systemPrompt, copy) > budget) {
    const std::string role = copy.front().role;
    copy.erase(copy.begin());
    ++trimmed;
    const char16_t* shown = role == "user" ? u"user" : role == "assistant" ? u"assistant" : role == "system" ? u"system"
                                                                                                             : u"message";
    run_->Print(u"llm.callBudgeted: trimmed oldest " + std::u16string(shown) + u" message to fit the context budget.");
  }
  // The loop may also have stopped because one message was left, so the estimate is taken again to
  // tell whether the request really fits.
  const int64_t estimate = EstimateChatTokens(systemPrompt, copy);
  if (estimate > budget) {
    run_->Print(
        u"llm.callBudgeted: request still exceeds the context budget after trimming. Use a larger budget or shorter "
        u"prompt/context.");
    return ScriptValue(u"");
  }
  std::u16string line = u"llm.callBudgeted: estimated input tokens " + NumberText(estimate) + u" / " + NumberText(budget);
  if (trimmed > 0) line += u"; trimmed messages: " + NumberText(trimmed);
  run_->Print(line);
  llm::ChatRequest request;
  llm::InitChatRequest(ModelName(), run_->services->includeModel, false, request);
  request.systemPrompt = Utf8(systemPrompt);
  request.messages = std::move(copy);
  request.temperature = temperature;
  // The reserve doubles as the reply limit. Without a positive reserve maxTokens keeps the value
  // it already had, and the cap at INT32_MAX keeps the narrowing cast in range.
  if (reserve >= 1) request.maxTokens = static_cast<int32_t>(std::min<int64_t>(reserve, INT32_MAX));
  return ScriptValue(Send(request));
}

// Gathers everything it needs from the document in one visit to the UI thread, then sends from the
// worker. The result is only returned to the script; the document is left as it is.
ScriptValue LlmObject::Summarize(const Args& args) {
  if (args.empty() || args[0].IsNull()) return ScriptValue(u"");
  const uint32_t id = BlockIdFromArgument(args[0], u"summarize");
  // Lore is included unless the script passes a second argument that is not truthy.
  const bool useLore = !Has(args, 1) || args[1].IsTruthy();
  if (!CheckBaseUrl(u"summarize")) return ScriptValue(u"");
  const ScriptHostServices& services = *run_->services;
  llm::ChatRequest request;
  bool found = false;
  bool nothing = false;
  // The lambda may write to locals by reference because OnUi waits for it. If the action does not
  // run, found stays false and the result is empty, just as for a deleted block.
  run_->OnUi([&](CBrindlecastDoc& doc) {
    if (!doc.book.FindBlock(id)) return;
    found = true;
    const std::u16string range = doc.book.GetSummaryRangeText(id);
    if (IsBlank(range)) {
      nothing = true;
      return;
    }
    const llm::PromptFlowSettings& flow = services.promptFlow;
    std::u16string lore;
    // Only lore blocks before this block are collected, up to the limit in the prompt-flow
    // settings.
    if (useLore) lore = text::JoinWithBlankLines(doc.book.CollectBlockTextsBefore(id, kBlockLore, flow.loreCountLimit));
    llm::InitChatRequest(ModelName(), services.includeModel, false, request);
    request.systemPrompt = Utf8(flow.ComposeSystemPrompt(lore, true, {}));
    request.messages.push_back({"user", Utf8(flow.BuildFinalUserPrompt(flow.summaryPrompt, u"", range))});
  });
  if (!found) return ScriptValue(u"");
  if (nothing) {
    run_->Print(u"llm.summarize: no draft text between this summary and the previous one; skipped.");
    return ScriptValue(u"");
  }
  return ScriptValue(Send(request));
}

// Works in three steps: build the request from the live version on the UI thread, send it from the
// worker, then write the reply on the UI thread. False means that nothing was sent or no reply
// text came back.
ScriptValue LlmObject::ApplyLive(const Args& args) {
  if (args.size() < 2 || args[0].IsNull()) return ScriptValue(false);
  const uint32_t id = BlockIdFromArgument(args[0], u"applyLive");
  const std::u16string instruction = args[1].ToString();
  const bool asNewVersion = Has(args, 2) && args[2].IsTruthy();
  if (!CheckBaseUrl(u"applyLive")) return ScriptValue(false);
  const ScriptHostServices& services = *run_->services;
  llm::ChatRequest request;
  bool ready = false;
  run_->OnUi([&](CBrindlecastDoc& doc) {
    const BookBlock* block = doc.book.FindBlock(id);
    // Pictures have no text to rewrite, and the index check protects the versions access below.
    if (!block || block->IsPicture() || block->liveIndex >= block->versions.size()) return;
    llm::InitChatRequest(ModelName(), services.includeModel, false, request);
    request.temperature = temperature;
    // A script that has set no system prompt of its own gets the program's prompt-flow one.
    request.systemPrompt = Utf8(systemPrompt.empty() ? services.promptFlow.systemPrompt : systemPrompt);
    request.messages.push_back({"user", Utf8(instruction + u"\n\n" + block->versions[block->liveIndex].text.str())});
    ready = true;
  });
  if (!ready) return ScriptValue(false);
  const std::u16string reply = Send(request);
  // An empty reply, which is also what a failed request gives, must not replace the existing text.
  if (reply.empty()) return ScriptValue(false);
  run_->OnUi([&](CBrindlecastDoc& doc) {
    // The UI thread was free during the request, so the block may have been deleted or moved in
    // memory. It is looked up again by id instead of keeping the earlier pointer.
    const BookBlock* block = doc.book.FindBlock(id);
    if (!block) return;
    std::u16string fixed = doc.ConformQuotesForBlock(id, reply);
    if (asNewVersion) {
      doc.AppendVersionFromScript(id, std::move(fixed));
    } else if (block->liveIndex < block->versions.size()) {
      doc.SetVersionTextFromScript(id, block->liveIndex, std::move(fixed));
    }
  });
  return ScriptValue(true);
}

// ---- PromptFlow ----

bool PromptFlowObject::hasProperty(const std::u16string& name) { return Listed(kFlowProperties, name); }

// Reads the settings taken when the run started, so edits made to the prompts meanwhile do not
// show up in a running script.
ScriptValue PromptFlowObject::getProperty(const std::u16string& name) {
  const llm::PromptFlowSettings& flow = run_->services->promptFlow;
  if (name == u"systemPrompt") return ScriptValue(flow.systemPrompt);
  if (name == u"summarizerSystemPrompt") return ScriptValue(flow.summarizerSystemPrompt);
  if (name == u"summariesBridgePrompt") return ScriptValue(flow.summariesBridgePrompt);
  if (name == u"previousParagraphsBridgePrompt") return ScriptValue(flow.previousParagraphsBridgePrompt);
  if (name == u"rewritePrompt") return ScriptValue(flow.rewritePrompt);
  if (name == u"summaryPrompt") return ScriptValue(flow.summaryPrompt);
  return {};
}

bool PromptFlowObject::hasMethod(const std::u16string& name) { return Listed(kFlowMethods, name); }

ScriptValue PromptFlowObject::callMethod(const std::u16string& name, const Args& args) {
  const llm::PromptFlowSettings& flow = run_->services->promptFlow;
  if (name == u"buildSystemPrompt") return ScriptValue(flow.ComposeSystemPrompt(TextArg(args, 0), false, {}));
  // Differs from buildSystemPrompt only in the flag, which llm.summarize passes as true as well.
  if (name == u"buildSummarizerSystemPrompt") return ScriptValue(flow.ComposeSystemPrompt(TextArg(args, 0), true, {}));
  // Both names hand the text back unchanged.
  if (name == u"buildSummariesAssistantBlock" || name == u"buildPreviousParagraphsAssistantBlock") {
    return ScriptValue(TextArg(args, 0));
  }
  if (name == u"buildFinalUserPrompt") {
    return ScriptValue(flow.BuildFinalUserPrompt(TextArg(args, 0), TextArg(args, 1), u""));
  }
  if (name == u"buildSummaryFinalUserPrompt") {
    return ScriptValue(flow.BuildFinalUserPrompt(TextArg(args, 0), TextArg(args, 1), TextArg(args, 2)));
  }
  if (name == u"wrapTag") return ScriptValue(llm::WrapInContextTag(TextArg(args, 0), TextArg(args, 1)));
  return {};
}

// ---- Input ----

bool InputObject::hasMethod(const std::u16string& name) { return Listed(kInputMethods, name); }

// A script calls begin, adds fields, calls show and then reads the values by id. The form lives in
// title and fields between these calls.
ScriptValue InputObject::callMethod(const std::u16string& name, const Args& args) {
  // Raises a script error that names the method and what it expected, before args is indexed.
  auto need = [&](size_t count, const char16_t* what) {
    if (args.size() < count) Raise(u"input." + name + u": expected " + what);
  };
  if (name == u"begin") {
    title = Has(args, 0) ? args[0].ToString() : u"Input";
    // Fields from an earlier form would otherwise appear again in the new one.
    fields.clear();
  } else if (name == u"addInfo") {
    ScriptFormField field;
    field.kind = 0;
    field.value = TextArg(args, 0);
    field.rows = Has(args, 1) ? std::max(args[1].ToInt(), 1) : 2;
    field.label = TextArg(args, 2);
    fields.push_back(std::move(field));
  } else if (name == u"addText" || name == u"addMultiLine") {
    need(2, u"id and label");
    ScriptFormField field;
    field.kind = name == u"addText" ? 1 : 2;
    field.id = args[0].ToString();
    field.label = args[1].ToString();
    field.value = TextArg(args, 2);
    // A multi-line field has at least 2 rows and 5 by default, so an argument of 1 becomes 2. A
    // plain text field keeps the single row from ScriptFormField.
    if (field.kind == 2) field.rows = Has(args, 3) ? std::max(args[3].ToInt(), 2) : 5;
    fields.push_back(std::move(field));
  } else if (name == u"addSelector") {
    need(3, u"id, label, and options");
    ScriptFormField field;
    field.kind = 3;
    field.id = args[0].ToString();
    field.label = args[1].ToString();
    field.options = SplitSelectorOptions(args[2].ToString());
    field.value = TextArg(args, 3);
    // Without a given value the first option is preselected: "Draft;Final" starts at "Draft". The
    // next line covers the reverse, where a value without options becomes the only option.
    if (field.value.empty() && !field.options.empty()) field.value = field.options.front();
    if (field.options.empty() && !field.value.empty()) field.options.push_back(field.value);
    field.rows = 2;
    fields.push_back(std::move(field));
  } else if (name == u"addCheckbox") {
    need(2, u"id and label");
    ScriptFormField field;
    field.kind = 4;
    field.id = args[0].ToString();
    field.label = args[1].ToString();
    field.checked = Has(args, 2) && args[2].IsTruthy();
    fields.push_back(std::move(field));
  } else if (name == u"show") {
    const auto& showForm = run_->services->showForm;
    if (!showForm || !run_->runOnUiThread) return ScriptValue(false);
    bool confirmed = false;
    // The form edits a copy, so cancelling it leaves the script's fields and their values as they
    // were.
    std::vector<ScriptFormField> shown = fields;
    const std::u16string shownTitle = title;
    // Goes to the UI thread directly and not through OnUi, since showing a form is not a write to
    // the document.
    const bool ran = run_->runOnUiThread([&] { confirmed = showForm(shownTitle, shown); });
    // Both conditions are needed: the action may not have run at all, or the user may have closed
    // the form without OK.
    if (ran && confirmed) fields = std::move(shown);
    return ScriptValue(ran && confirmed);
  } else if (name == u"getText" || name == u"getBool") {
    need(1, u"id");
    const std::u16string id = args[0].ToString();
    // The first field with the id wins when ids repeat. Before show is confirmed, this returns the
    // starting values.
    for (const ScriptFormField& field : fields) {
      if (field.id == id) return name == u"getText" ? ScriptValue(field.value) : ScriptValue(field.checked);
    }
    // An unknown id gives an empty script value for getText but false for getBool, so neither
    // raises an error.
    return name == u"getText" ? ScriptValue() : ScriptValue(false);
  }
  return {};
}

// ---- Binding ----

void BindScriptHostObjects(ScriptRunContext& context, std::shared_ptr<const ScriptHostServices> services) {
  auto run = std::make_shared<HostRun>();
  run->document = context.document;
  run->runOnUiThread = context.runOnUiThread;
  run->print = context.print;
  run->cancelFlag = context.cancelFlag;
  // Without services a default set is used, so the objects can read through the pointer unchecked;
  // its base URL is empty, and model calls then just print that none is configured.
  run->services = services ? std::move(services) : std::make_shared<const ScriptHostServices>();
  // One run object is shared by all four globals, and it is const from here on because the worker
  // reads it throughout the run.
  std::shared_ptr<const HostRun> shared = std::move(run);
  context.globals[u"document"] = ScriptValue(std::shared_ptr<IScriptObject>(std::make_shared<DocumentObject>(shared)));
  context.globals[u"llm"] = ScriptValue(std::shared_ptr<IScriptObject>(std::make_shared<LlmObject>(shared)));
  context.globals[u"promptFlow"] =
      ScriptValue(std::shared_ptr<IScriptObject>(std::make_shared<PromptFlowObject>(shared)));
  context.globals[u"input"] = ScriptValue(std::shared_ptr<IScriptObject>(std::make_shared<InputObject>(shared)));
}

}  // namespace script::host
