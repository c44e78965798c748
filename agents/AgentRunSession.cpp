// A recipe run of the agent pane: start, the worker's job, its reports and
// their log lines, cancel and shut-down.
#include "agents/AgentRunSession.h"

#include <system_error>
#include <utility>

#include "assistant/RightTabs.h"
#include "document/BrindlecastDoc.h"
#include "platform/TextConvert.h"

namespace agents {
namespace {

// Carries one recipe run from the UI thread to a worker thread and back. Start copies the job and
// launches RunJob, which calls RunAgentRecipe and posts its progress, log lines and result as
// closures that run OnProgress, OnLog and OnDone on the UI thread. The worker reaches the document
// through RunOnUi, which waits for the UI thread. cancel_ and closing_ are atomic because both
// threads use them, while running_ belongs to the UI thread. A run ends in OnDone or, when the
// pane goes first, in Shutdown.
std::u16string Number(uint64_t value) { return platform::Utf8ToUtf16(std::to_string(value)); }

template <typename Callback, typename... Args>
void Call(const Callback& callback, Args&&... args) {
  // Calling an empty std::function would throw std::bad_function_call.
  if (callback) callback(std::forward<Args>(args)...);
}

}  // namespace

std::atomic<int>& ActiveAutomationRuns() {
  // One counter serves the whole process. Start raises it, and LeaveRunning or Shutdown lowers it
  // once for that run, with running_ guarding against a second time.
  static std::atomic<int> runs{0};
  return runs;
}

AgentRunSession::AgentRunSession(AgentRunLinks links, AgentRunDisplay display)
    : links_(std::move(links)), display_(std::move(display)) {}

AgentRunSession::~AgentRunSession() { Shutdown(); }

bool AgentRunSession::Start(CBrindlecastDoc* document, AgentRunJob job) {
  if (running_ || !document || closing_) return false;
  // Assigning to worker_ while it is still joinable would terminate the program.
  Join();
  ++ActiveAutomationRuns();
  running_ = true;
  // Lowered before the thread exists; a flag left up by an earlier Cancel would stop the new run
  // before its first step.
  cancel_->store(false);
  document_ = document;
  Call(display_.runningChanged, true);
  Call(display_.clearLog);
  Call(display_.agentStatus, 1, assistant::FormatAgentStatusText(0, 0, 0, {}));
  Call(display_.appendLogLine, u"Running recipe: " + job.recipe.name);
  // std::function copies its closure, so the copies share one job. The capture also keeps the job
  // alive while RunJob holds pointers into it.
  auto shared = std::make_shared<const AgentRunJob>(std::move(job));
  std::function<void()> body = [this, shared] { RunJob(*shared); };
  try {
    worker_ = links_.startThread ? links_.startThread(std::move(body)) : std::thread(std::move(body));
  } catch (const std::system_error& error) {
    // No worker exists to post a done report, so the count and the running state raised above are
    // taken back here.
    LeaveRunning();
    const std::u16string message = u"Could not start the recipe run: " + platform::Utf8ToUtf16(error.what());
    Call(display_.appendLogLine, u"[error] " + message);
    Call(display_.showError, message);
    return false;
  }
  return true;
}

void AgentRunSession::Cancel() { cancel_->store(true); }

void AgentRunSession::Shutdown() {
  // The destructor calls this as well; the exchange turns a second call into a no-op.
  if (closing_.exchange(true)) return;
  cancel_->store(true);
  // A worker waiting for the UI thread is released with false; every later
  // wait fails at once, so the join below cannot hang.
  Call(links_.close);
  Join();
  // Post drops reports once closing_ is set, so OnDone may not come and the count is lowered here.
  // LeaveRunning would do the same but also call the display.
  if (running_) {
    --ActiveAutomationRuns();
    running_ = false;
  }
  // A run stopped between its begin and end leaves the batch open; closing
  // it records what the run wrote and lets the user edit again.
  if (document_ && document_->AgentBatchOpen()) document_->EndAgentRun();
}

void AgentRunSession::OnProgress(const AgentExecutionState& state) {
  Call(display_.highlightStep, state.currentStep);
  // A report handled after the run has ended must not bring the running status back.
  if (running_) {
    Call(display_.agentStatus, 1,
         assistant::FormatAgentStatusText(int(state.blockIndex), int(state.blockCount), int(state.currentStep), state.stepName));
  }
  // Step indexes start at 0, so index 0 is logged as "Step 1". The block index already counts from
  // 1, and 0 there means that no block is being worked on.
  const std::u16string step = u"Step " + Number(state.currentStep + 1);
  if (state.blockCount != 0 && state.blockIndex != 0) {
    Call(display_.appendLogLine, step + u": block " + Number(state.blockIndex) + u"/" + Number(state.blockCount) +
                                     u" (id " + Number(state.blockId) + u")");
  } else if (!state.stepName.empty()) {
    Call(display_.appendLogLine, step + u": " + state.stepName);
  }
}

void AgentRunSession::OnLog(const AgentLogEntry& entry) {
  const char16_t* prefix = entry.level == AgentLogLevel::Warn    ? u"[warn] "
                           : entry.level == AgentLogLevel::Error ? u"[error] "
                                                                 : u"[info] ";
  Call(display_.appendLogLine, prefix + entry.text);
}

void AgentRunSession::OnDone(const AgentRunResult& result) {
  // The done report is the worker's last post, so this wait is short.
  Join();
  LeaveRunning();
  if (result.succeeded) {
    Call(display_.appendLogLine, u"Recipe completed.");
  } else if (result.state.state == AgentRunState::Cancelled) {
    Call(display_.appendLogLine, u"Recipe cancelled.");
  } else {
    Call(display_.appendLogLine, u"Recipe failed.");
    if (!result.state.error.empty()) Call(display_.showError, result.state.error);
  }
  // Done after a cancel or failure too, because the steps before it may have changed the book.
  if (document_) document_->UpdateAllViews(HintRebuildAll);
}

void AgentRunSession::RunJob(const AgentRunJob& job) {
  AgentRunMonitor monitor;
  // The report takes a copy of the state: the worker goes on changing the monitor, which is gone
  // once RunJob returns.
  monitor.onProgress = [this](const AgentExecutionState& state) { Post([this, state] { OnProgress(state); }); };
  monitor.onLog = [this](AgentLogLevel level, const std::u16string& text) {
    Post([this, entry = AgentLogEntry{level, text}] { OnLog(entry); });
  };
  AgentRunContext context;
  context.document = document_;
  context.recipe = &job.recipe;
  context.promptFlow = &job.promptFlow;
  context.runOnUi = [this](const std::function<void()>& closure) { return RunOnUi(closure); };
  context.baseUrl = job.baseUrl;
  context.apiKey = job.apiKey;
  context.model = job.model;
  context.includeModel = job.includeModel;
  context.cancelFlag = cancel_.get();
  context.savesFolder = job.savesFolder;
  context.timeouts = job.timeouts;
  const bool succeeded = RunAgentRecipe(monitor, context);
  Post([this, result = AgentRunResult{succeeded, monitor.state}] { OnDone(result); });
}

bool AgentRunSession::RunOnUi(const std::function<void()>& closure) const {
  // Once the pane is going away nothing more runs on its thread.
  if (closing_ || !links_.runAndWait) return false;
  return links_.runAndWait(closure);
}

void AgentRunSession::Post(std::function<void()> report) const {
  // Checked here so that a worker still winding down queues nothing for a pane that is closing.
  if (!closing_ && links_.post) links_.post(std::move(report));
}

void AgentRunSession::LeaveRunning() {
  if (!running_) return;
  --ActiveAutomationRuns();
  running_ = false;
  Call(display_.runningChanged, false);
  Call(display_.agentStatus, 0, std::u16string());
}

void AgentRunSession::Join() {
  if (worker_.joinable()) worker_.join();
}

}  // namespace agents
