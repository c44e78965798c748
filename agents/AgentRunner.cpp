// The agent runner: the step dispatch, the single-closure steps and the two
// AI loops.
#include "agents/AgentRunner.h"

#include <system_error>
#include <utility>
#include <vector>

#include "agents/AgentDocumentWork.h"
#include "document/BrindlecastDoc.h"
#include "document/IncrementalSave.h"
#include "platform/TextConvert.h"

namespace agents {
namespace {

namespace fs = std::filesystem;

// Carries out a recipe step by step on a worker thread, with the document work handed to the UI
// thread. RunAgentRecipe walks the steps and RunAgentStep picks the way: short steps do all their
// work in one closure, while the two AI loops alternate between closures that read or write a
// block and requests sent from the worker. RunOnDocument is the common gate to the document, and
// false from it means that the work did not run. Progress and errors gather in the monitor's
// state, and the first step that returns false ends the run.
std::u16string Number(uint64_t value) { return platform::Utf8ToUtf16(std::to_string(value)); }

// Runs `work` on the UI thread as the run's own write: the edit gate lets it
// through while the run holds the book.
bool RunOnDocument(const AgentRunContext& context, const std::function<void(CBrindlecastDoc&)>& work) {
  // The context must have a document here, which RunAgentRecipe checks before the first step. The
  // closure below holds references to locals, which is sound because runOnUi waits for it.
  if (!context.runOnUi) return false;
  CBrindlecastDoc& document = *context.document;
  return context.runOnUi([&] {
    CBrindlecastDoc::RunWriteScope scope(document);
    work(document);
  });
}

// What the disabled-step line calls each step.
std::u16string SkippedName(AgentStepType type) {
  return type == AgentStepType::SetActiveVariation ? u"Set Active Variation" : AgentStepDisplayName(type);
}

// Each loop builds its client once and uses it for all of its blocks.
llm::LlmClient MakeClient(const AgentRunContext& context) {
  llm::LlmClient client(context.baseUrl, context.apiKey);
  client.timeouts = context.timeouts;
  return client;
}

// Sends one request without streaming; the client's lines become info lines.
llm::ChatResult SendBlockRequest(const AgentRunMonitor& monitor, const AgentRunContext& context,
                                 const llm::LlmClient& client, llm::ChatRequest& request) {
  request.title = u"Agent";
  const llm::LogCallback forward = [&monitor](const std::string& line) {
    monitor.Log(AgentLogLevel::Info, platform::Utf8ToUtf16(line));
  };
  // The cancel flag goes along so that a Cancel can end a request in progress; the loops then find
  // reply.cancelled set.
  return client.SendChat(request, {}, forward, context.cancelFlag);
}

// The batch of edits of one AI loop: everything the loop writes becomes one
// undo step. Every way out of the loop ends it.
class LoopBatch {
 public:
  // open_ becomes true only when the UI thread ran BeginAgentRun, so a batch that did not begin is
  // not ended.
  explicit LoopBatch(const AgentRunContext& context)
      : context_(context), open_(RunOnDocument(context, [](CBrindlecastDoc& document) { document.BeginAgentRun(); })) {}
  // Covers the early returns of the loops. The result of End is dropped here, so the success path
  // calls End itself to report a failure.
  ~LoopBatch() {
    if (open_) End();
  }
  LoopBatch(const LoopBatch&) = delete;
  LoopBatch& operator=(const LoopBatch&) = delete;

  bool IsOpen() const { return open_; }
  // Ends the batch; false when the UI thread did not run the end.
  bool End() {
    // Cleared before the attempt, so that the destructor does not try again when the UI thread
    // refuses.
    open_ = false;
    return RunOnDocument(context_, [](CBrindlecastDoc& document) { document.EndAgentRun(); });
  }

 private:
  // Held by reference: the context must outlive the batch.
  const AgentRunContext& context_;
  bool open_;
};

bool RunSingleClosureStep(AgentRunMonitor& monitor, const AgentRunContext& context, const AgentRecipeStep& step) {
  // Starts as false, so a type without a case below would count as a failed step.
  bool result = false;
  const bool ran = RunOnDocument(context, [&](CBrindlecastDoc& document) {
    switch (step.type) {
      case AgentStepType::SaveIncremental:
        result = RunSaveIncrementalStep(monitor, document, step.saveIncremental, context.savesFolder);
        break;
      case AgentStepType::SetActiveVariation: {
        const int32_t n = step.setActiveVariation.variationNumber;
        // A number below 1 is passed as 0, the newest variation: -2 gives 0, 3 stays 3. Finding
        // nothing to change is still a success.
        monitor.Log(AgentLogLevel::Info, document.SetLiveVariations(n > 0 ? uint32_t(n) : 0)
                                             ? u"Finished step: Set Active Variation."
                                             : u"Set Active Variation made no changes.");
        result = true;
        break;
      }
      case AgentStepType::Collapse:
        monitor.Log(AgentLogLevel::Info,
                    document.CollapseVariations() ? u"Finished step: Collapse." : u"Collapse made no changes.");
        result = true;
        break;
      case AgentStepType::AddSummaryPoints:
        result = RunAddSummaryPointsStep(monitor, document, step.summaryPoints);
        break;
      case AgentStepType::SplitParagraphs:
        monitor.Log(AgentLogLevel::Info, document.AutoSplitParagraphs() ? u"Finished step: Split Paragraphs."
                                                                        : u"Split Paragraphs made no changes.");
        result = true;
        break;
      default: break;
    }
  });
  // This message is for a closure that did not run. A step that ran and failed has already put its
  // own error into the monitor.
  if (!ran) return monitor.Fail(u"Could not execute " + AgentStepDisplayName(step.type) + u" on the UI thread.");
  return result;
}

}  // namespace

void AgentRunMonitor::Progress() const {
  if (onProgress) onProgress(state);
}

void AgentRunMonitor::Log(AgentLogLevel level, const std::u16string& text) const {
  if (onLog) onLog(level, text);
}

bool AgentRunMonitor::Fail(std::u16string message) {
  state.error = std::move(message);
  Log(AgentLogLevel::Error, state.error);
  // The fixed false lets callers record the error and leave in one statement, as in "return
  // monitor.Fail(...)".
  return false;
}

bool RunAgentRecipe(AgentRunMonitor& monitor, const AgentRunContext& context) {
  if (!context.document || !context.recipe) return monitor.Fail(u"Agent runner requires a document and a recipe.");
  AgentExecutionState& state = monitor.state;
  // The monitor may still hold an earlier run's state, error text included, so it is reset before
  // the first report.
  state = AgentExecutionState{};
  state.stepCount = context.recipe->steps.size();
  state.state = AgentRunState::Running;
  monitor.Progress();

  bool ok = true;
  for (uint64_t index = 0; ok && index < context.recipe->steps.size(); ++index) {
    // Cancel is looked at before each step, and inside the loops before each block. One that
    // arrives during a last single-closure step is not seen here, and the run ends as Completed.
    if (context.Cancelled()) {
      state.state = AgentRunState::Cancelled;
      ok = false;
    } else if (!RunAgentStep(monitor, context, context.recipe->steps[index], index)) {
      ok = false;
    }
  }
  if (!ok) {
    // A loop that noticed the cancel has already set Cancelled; any other false is a failure.
    if (state.state != AgentRunState::Cancelled) state.state = AgentRunState::Failed;
    monitor.Progress();
    return false;
  }
  state.state = AgentRunState::Completed;
  // With the step name and the block fields empty, AgentRunSession::OnProgress writes no log line
  // for this last report.
  state.stepName.clear();
  state.blockIndex = state.blockCount = 0;
  state.blockId = 0;
  monitor.Progress();
  return true;
}

bool RunAgentStep(AgentRunMonitor& monitor, const AgentRunContext& context, const AgentRecipeStep& step, uint64_t index) {
  AgentExecutionState& state = monitor.state;
  state.currentStep = index;
  state.stepName = AgentStepDisplayName(step.type);
  // Removes the previous loop's block numbers, which would otherwise appear in this step's
  // progress.
  state.blockIndex = state.blockCount = 0;
  state.blockId = 0;
  monitor.Progress();
  const auto type = static_cast<int32_t>(step.type);
  // 7 is Note, the highest value of AgentStepType. The bound has to grow with the enum, or a new
  // type is refused here.
  if (type < 0 || type > 7) return monitor.Fail(u"Unknown agent step type.");
  // A note succeeds without a log line.
  if (step.type == AgentStepType::Note) return true;
  if (!step.Enabled()) {
    monitor.Log(AgentLogLevel::Info, u"Skipped disabled step: " + SkippedName(step.type) + u".");
    return true;
  }
  // The loops stay on the worker because they wait for the server between blocks; the other steps
  // run whole on the UI thread.
  switch (step.type) {
    case AgentStepType::AiLoopText: return RunAiLoopTextStep(monitor, context, step.aiLoopText);
    case AgentStepType::AiLoopSummarize: return RunAiLoopSummarizeStep(monitor, context, step.aiLoopSummarize);
    default: return RunSingleClosureStep(monitor, context, step);
  }
}

// Runs on the UI thread, inside the closure of RunSingleClosureStep. The name is checked again
// although PreflightCheck does so, because this function does not depend on the preflight having
// run.
bool RunSaveIncrementalStep(AgentRunMonitor& monitor, CBrindlecastDoc& document, const SaveIncrementalSettings& settings,
                            const fs::path& savesFolder) {
  if (document.pathName.empty()) {
    return monitor.Fail(u"Save Incremental requires the document to have an existing file path.");
  }
  // A recipe names its copy only inside the Saves folder.
  if (!settings.filename.empty() && !document::IsBareFileName(settings.filename)) {
    return monitor.Fail(u"Save Incremental needs a plain file name inside the Saves folder, not \"" +
                        settings.filename + u"\".");
  }
  // A copy, because the path is put back after the second save.
  const fs::path ownPath = document.pathName;
  // The document's own file is saved first, so a failure of the copy further down does not cost
  // the user this save.
  if (!document.OnSaveDocument(ownPath)) return monitor.Fail(u"Save Incremental could not save the current document.");
  fs::path target;
  if (!settings.filename.empty()) {
    if (savesFolder.empty()) return monitor.Fail(u"Save Incremental could not resolve the Saves folder path.");
    std::error_code ignored;
    // An error here is left for the write below to run into.
    fs::create_directories(savesFolder, ignored);
    target = savesFolder / fs::path(platform::Utf16ToUtf8(settings.filename));
  } else {
    target = document::MakeIncrementalSavePath(ownPath, settings.postfix);
    if (target.empty()) return monitor.Fail(u"Save Incremental could not allocate a new incremental filename.");
  }
  const bool written = document.OnSaveDocument(target);
  // The document goes on belonging to its own file, not to the copy. This comes before the check
  // of `written`, so that it also holds when the copy failed.
  document.pathName = ownPath;
  // The own file was saved above, so there are no unsaved changes even if the copy could not be
  // written.
  document.SetModifiedFlag(false);
  if (!written) return monitor.Fail(u"Save Incremental could not write the incremental document file.");
  monitor.Log(AgentLogLevel::Info,
              u"Saved incremental document: " + platform::PathForDisplay(target.filename()));
  return true;
}

bool RunAddSummaryPointsStep(AgentRunMonitor& monitor, CBrindlecastDoc& document, const SummaryPointsSettings& settings) {
  const uint32_t inserted = document.AddSummaryPoints(settings.startsWithText);
  monitor.Log(AgentLogLevel::Info, inserted > 0 ? u"Inserted " + Number(inserted) + u" summary point(s)."
                                                : u"Summary Points made no changes.");
  // Inserting nothing is a success too, so the recipe goes on.
  return true;
}

bool RunAiLoopTextStep(AgentRunMonitor& monitor, const AgentRunContext& context, const AiLoopTextSettings& settings) {
  AgentExecutionState& state = monitor.state;
  std::vector<uint32_t> ids;
  // Only ids are kept. Each block is looked up again at its turn, since it may be gone by then.
  if (!RunOnDocument(context, [&](CBrindlecastDoc& document) { ids = CollectTextLoopBlocks(document, settings); })) {
    return monitor.Fail(u"Could not collect text blocks on the UI thread.");
  }
  // Reported before the first block, while blockIndex is still 0, so the pane learns the total
  // first.
  state.blockCount = ids.size();
  monitor.Progress();
  const llm::LlmClient client = MakeClient(context);
  // Opened after the collecting, so a failure there leaves no batch behind. An empty id list still
  // opens and closes one.
  LoopBatch batch(context);
  if (!batch.IsOpen()) return monitor.Fail(u"Could not begin agent edit step on the UI thread.");

  // The block written last shows the reply as its edit version until the
  // next block is written or the loop leaves.
  uint32_t lastWritten = 0;
  const auto settle = [&] {
    // 0 means that no block has been written yet. The exits call this before the batch closes,
    // which keeps the settling in the same undo step. Exits taken because the UI thread did not
    // run a closure leave it out, as it needs that same thread.
    if (lastWritten != 0) RunOnDocument(context, [&](CBrindlecastDoc& document) { SettleRewrittenBlock(document, lastWritten); });
  };
  for (size_t i = 0; i < ids.size(); ++i) {
    const uint32_t id = ids[i];
    if (context.Cancelled()) {
      settle();
      state.state = AgentRunState::Cancelled;
      return false;
    }
    state.blockIndex = i + 1;
    state.blockId = id;
    monitor.Progress();
    AgentBlockWork work;
    // The request is put together on the UI thread, where the document may be read, and sent from
    // the worker afterwards, so the window is not held up by the server.
    if (!RunOnDocument(context, [&](CBrindlecastDoc&) { work = GatherTextBlockWork(context, id, settings); })) {
      return monitor.Fail(u"Could not gather text loop block state on the UI thread.");
    }
    // A block that is no longer found is passed over without a log line, unlike an empty one.
    if (!work.found) continue;
    if (IsBlank(work.text)) {
      monitor.Log(AgentLogLevel::Info, u"Skipped empty text block " + Number(id) + u".");
      continue;
    }
    const llm::ChatResult reply = SendBlockRequest(monitor, context, client, work.request);
    // Tested before reply.ok, so that a cancelled request ends the run as Cancelled and not as a
    // failure with an error message.
    if (reply.cancelled) {
      settle();
      state.state = AgentRunState::Cancelled;
      return false;
    }
    if (!reply.ok) {
      settle();
      return monitor.Fail(u"AI loop (text) failed on block " + Number(id) + u": " + platform::Utf8ToUtf16(reply.error));
    }
    bool written = false;
    const std::u16string text = platform::Utf8ToUtf16(reply.text);
    if (!RunOnDocument(context, [&](CBrindlecastDoc& document) {
          // lastWritten still names the previous block here, or is 0 for the first one written.
          written = ApplyTextLoopResult(document, id, text, settings, lastWritten);
        })) {
      return monitor.Fail(u"Could not apply rewrite result on the UI thread for block " + Number(id) + u".");
    }
    // Here the closure did run but the result was not applied. The UI thread is still answering,
    // so the block before it can be settled.
    if (!written) {
      settle();
      return monitor.Fail(u"Could not apply rewrite result to block " + Number(id) + u".");
    }
    // Set only after a successful write, so that settle does not touch a block whose rewrite
    // failed.
    lastWritten = id;
  }
  settle();
  // Settling comes first, because it must still fall inside the batch.
  if (!batch.End()) return monitor.Fail(u"Could not end agent edit step on the UI thread.");
  monitor.Log(AgentLogLevel::Info, u"Finished step: AI Loop (Text).");
  return true;
}

// Follows the same course as the text loop, but has no edit version to settle, so its early
// returns leave everything to the batch's destructor.
bool RunAiLoopSummarizeStep(AgentRunMonitor& monitor, const AgentRunContext& context,
                            const AiLoopSummarizeSettings& settings) {
  AgentExecutionState& state = monitor.state;
  std::vector<uint32_t> ids;
  if (!RunOnDocument(context, [&](CBrindlecastDoc& document) { ids = CollectSummaryBlocks(document); })) {
    return monitor.Fail(u"Could not collect summary blocks on the UI thread.");
  }
  state.blockCount = ids.size();
  monitor.Progress();
  const llm::LlmClient client = MakeClient(context);
  LoopBatch batch(context);
  if (!batch.IsOpen()) return monitor.Fail(u"Could not begin agent edit step on the UI thread.");
  for (size_t i = 0; i < ids.size(); ++i) {
    const uint32_t id = ids[i];
    if (context.Cancelled()) {
      state.state = AgentRunState::Cancelled;
      // Summaries written so far stay in the book; the destructor closes them into one undo step.
      return false;
    }
    state.blockIndex = i + 1;
    state.blockId = id;
    monitor.Progress();
    AgentBlockWork work;
    if (!RunOnDocument(context, [&](CBrindlecastDoc&) { work = GatherSummaryBlockWork(context, id, settings); })) {
      return monitor.Fail(u"Could not gather summary loop block state on the UI thread.");
    }
    if (!work.found) continue;
    if (IsBlank(work.text)) {
      monitor.Log(AgentLogLevel::Info, u"Skipped summary block " + Number(id) + u" because the summary source is empty.");
      continue;
    }
    const llm::ChatResult reply = SendBlockRequest(monitor, context, client, work.request);
    if (reply.cancelled) {
      state.state = AgentRunState::Cancelled;
      return false;
    }
    if (!reply.ok) {
      return monitor.Fail(u"AI loop (summarize) failed on block " + Number(id) + u": " +
                          platform::Utf8ToUtf16(reply.error));
    }
    bool written = false;
    bool skipped = false;
    const std::u16string text = platform::Utf8ToUtf16(reply.text);
    if (!RunOnDocument(context, [&](CBrindlecastDoc& document) {
          written = ApplySummaryLoopResult(document, id, text, settings, skipped);
        })) {
      return monitor.Fail(u"Could not apply summary result on the UI thread for block " + Number(id) + u".");
    }
    // A skipped block must also come back with `written` true, or this line would end the run
    // before the skip is logged.
    if (!written) return monitor.Fail(u"Could not apply summary result to block " + Number(id) + u".");
    // The block keeps the text it has, and the loop goes on with the next one.
    if (skipped) {
      monitor.Log(AgentLogLevel::Info,
                  u"Skipped summary overwrite for block " + Number(id) + u" because it already has text.");
    }
  }
  // Called here and not left to the destructor, so that a refused end makes the step fail instead
  // of being logged as finished.
  if (!batch.End()) return monitor.Fail(u"Could not end agent edit step on the UI thread.");
  monitor.Log(AgentLogLevel::Info, u"Finished step: AI Loop (Summarize).");
  return true;
}

}  // namespace agents
