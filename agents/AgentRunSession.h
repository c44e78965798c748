// A recipe run as the agent pane holds it: starting the worker, the job it
// runs, the reports it posts back (progress, log lines, done) and the lines
// they put into the pane's log, Cancel, and shutting down while a run goes.
// The pane supplies the links to the UI thread and the display; the session
// itself holds no window, so a test drives it with plain closures.
//
// UI thread: Start, Cancel, Shutdown and the three handlers. Worker: the job.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "agents/AgentRecipe.h"
#include "agents/AgentRunner.h"
#include "llm/PromptFlowSettings.h"

class CBrindlecastDoc;

namespace agents {

// Automation runs in progress (recipes and scripts), process-wide; the PDF
// publish command reads it.
std::atomic<int>& ActiveAutomationRuns();

// What the worker gets, copied on the UI thread when the run starts.
struct AgentRunJob {
  AgentRecipe recipe;
  llm::PromptFlowSettings promptFlow;
  std::u16string baseUrl;
  std::u16string apiKey;
  std::u16string model;
  bool includeModel = false;
  std::filesystem::path savesFolder;
  llm::LlmTimeouts timeouts;
};

struct AgentLogEntry {
  AgentLogLevel level = AgentLogLevel::Info;
  std::u16string text;
};

struct AgentRunResult {
  bool succeeded = false;
  AgentExecutionState state;
};

// How the worker reaches the UI thread.
struct AgentRunLinks {
  // Queues a closure for the UI thread, run in the order queued; false (and
  // the closure dropped) once the pane is gone. Any thread.
  std::function<bool(std::function<void()>)> post;
  // Runs a closure on the UI thread and waits; false when it did not run.
  RunOnUi runAndWait;
  // Answers every wait in progress or to come with false. UI thread.
  std::function<void()> close;
  // Starts the worker; throws std::system_error when it cannot. Empty:
  // a std::thread.
  std::function<std::thread(std::function<void()>)> startThread;
};

// What the pane shows. Every callback may be empty.
struct AgentRunDisplay {
  std::function<void()> clearLog;
  std::function<void(const std::u16string&)> appendLogLine;
  std::function<void(uint64_t stepIndex)> highlightStep;
  std::function<void(bool running)> runningChanged;  // buttons and marquee
  // Code 1 running with the status text, 0 stopped with an empty text.
  std::function<void(int code, const std::u16string& text)> agentStatus;
  std::function<void(const std::u16string& message)> showError;
};

class AgentRunSession {
 public:
  AgentRunSession(AgentRunLinks links, AgentRunDisplay display);
  ~AgentRunSession();
  AgentRunSession(const AgentRunSession&) = delete;
  AgentRunSession& operator=(const AgentRunSession&) = delete;

  // Starts a run of the job's recipe over the document. False when a run is
  // going, there is no document, the pane is shutting down, or the worker
  // could not start (the session is then idle again and says why).
  bool Start(CBrindlecastDoc* document, AgentRunJob job);
  // Raises the cancel flag; the run stops at its next look and reports done.
  void Cancel();
  bool Running() const { return running_; }

  // The pane is going away: every wait on the UI thread answers false from
  // now on, the run is cancelled and its worker joined, an edit batch the
  // run left open is closed, and nothing more is shown.
  void Shutdown();

  // The handlers of the worker's reports (run on the UI thread).
  void OnProgress(const AgentExecutionState& state);
  void OnLog(const AgentLogEntry& entry);
  void OnDone(const AgentRunResult& result);

 private:
  void RunJob(const AgentRunJob& job);
  bool RunOnUi(const std::function<void()>& closure) const;
  void Post(std::function<void()> report) const;
  void LeaveRunning();
  void Join();

  AgentRunLinks links_;
  AgentRunDisplay display_;
  CBrindlecastDoc* document_ = nullptr;
  bool running_ = false;
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> closing_{false};
  std::thread worker_;
};

}  // namespace agents
