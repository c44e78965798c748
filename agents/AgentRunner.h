// The agent runner: carries out one recipe over the open book on a worker
// thread. Every read and write of the document is a closure that the
// context's runOnUi runs on the UI thread while the worker waits; the AI
// loops ask the language model from the worker, one block at a time.
//
// Each AI loop is one batch of the document: user edits are refused while it
// runs (the document's edit gate), the run's closures write through a
// RunWriteScope, and the end records one undo step when the book changed
// and none (leaving redo alone) when it did not. The other steps' document
// operations record their undo steps as the document does, one each.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "agents/AgentRecipe.h"
#include "llm/LlmClient.h"
#include "llm/PromptFlowSettings.h"

class CBrindlecastDoc;

namespace agents {

enum class AgentRunState : int32_t { Idle = 0, Running = 1, Completed = 2, Failed = 3, Cancelled = 4 };
enum class AgentLogLevel : int32_t { Info = 0, Warn = 1, Error = 2 };

struct AgentExecutionState {
  AgentRunState state = AgentRunState::Idle;
  uint64_t currentStep = 0;  // 0-based; stays at the last step run
  uint64_t stepCount = 0;
  uint64_t blockIndex = 0;   // 1-based position in the AI loop's block list; 0 outside loops
  uint64_t blockCount = 0;   // length of that list; 0 outside loops
  uint32_t blockId = 0;      // 0 outside loops
  std::u16string stepName;   // caption of the current step; empty after completion
  std::u16string error;      // the last failure

  friend bool operator==(const AgentExecutionState&, const AgentExecutionState&) = default;
};

// The state being reported and where reports go. Either callback may be
// empty. They are called from the worker and, for lines the UI-thread
// closures write, from the UI thread: they must be cheap and must not block.
struct AgentRunMonitor {
  AgentExecutionState state;
  std::function<void(const AgentExecutionState&)> onProgress;
  std::function<void(AgentLogLevel, const std::u16string&)> onLog;

  void Progress() const;
  void Log(AgentLogLevel level, const std::u16string& text) const;
  // Records the failure in the state and logs it as an error line; false.
  bool Fail(std::u16string message);
};

// Runs a closure on the UI thread and waits; false when it did not run.
using RunOnUi = std::function<bool(const std::function<void()>&)>;

struct AgentRunContext {
  CBrindlecastDoc* document = nullptr;
  const AgentRecipe* recipe = nullptr;        // the worker's own copy
  const llm::PromptFlowSettings* promptFlow = nullptr;
  RunOnUi runOnUi;
  std::u16string baseUrl;
  std::u16string apiKey;
  std::u16string model;
  bool includeModel = false;
  const std::atomic<bool>* cancelFlag = nullptr;  // may be null
  std::filesystem::path savesFolder;              // empty when unknown
  llm::LlmTimeouts timeouts;

  bool Cancelled() const { return cancelFlag && cancelFlag->load(); }
};

// One block of an AI loop, read on the UI thread.
struct AgentBlockWork {
  bool found = false;  // the block still exists
  uint32_t blockId = 0;
  std::u16string text;  // the live text, or the summary source
  llm::ChatRequest request;  // assembled only when `text` is not blank
};

// The whole recipe; true only when every step ran to its end.
bool RunAgentRecipe(AgentRunMonitor& monitor, const AgentRunContext& context);
// One step; false stops the recipe.
bool RunAgentStep(AgentRunMonitor& monitor, const AgentRunContext& context, const AgentRecipeStep& step, uint64_t index);

// Bodies of two steps, run on the UI thread inside a closure.
bool RunSaveIncrementalStep(AgentRunMonitor& monitor, CBrindlecastDoc& document, const SaveIncrementalSettings& settings,
                            const std::filesystem::path& savesFolder);
bool RunAddSummaryPointsStep(AgentRunMonitor& monitor, CBrindlecastDoc& document, const SummaryPointsSettings& settings);

// The two loops, on the worker thread.
bool RunAiLoopTextStep(AgentRunMonitor& monitor, const AgentRunContext& context, const AiLoopTextSettings& settings);
bool RunAiLoopSummarizeStep(AgentRunMonitor& monitor, const AgentRunContext& context,
                            const AiLoopSummarizeSettings& settings);

}  // namespace agents
