// One script run as the script pane holds it: the document's edit batch
// (the whole run one undo step, the user's edits refused meanwhile), the
// worker thread with its interpreter and host objects, output and the end
// reported back to the UI thread, Cancel, and shutting down during a run.
// The pane supplies the links to the UI thread and the display; the session
// holds no window, so tests drive it with plain closures.
//
// UI thread: Start, Cancel, Shutdown and the reports. Worker: the run.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "agents/AgentRunSession.h"
#include "script/ScriptAst.h"
#include "script/host/ScriptHost.h"

class CBrindlecastDoc;

namespace script::host {

// Post, wait, close and thread start, as agent runs have them.
using ScriptRunLinks = agents::AgentRunLinks;

// What the pane shows. Every callback may be empty.
struct ScriptRunDisplay {
  // Text the script printed (one print call, without its line end).
  std::function<void(const std::u16string&)> output;
  // The run ended: true when it finished or stopped; otherwise the line of
  // the failure (0 when none is known).
  std::function<void(bool succeeded, int32_t errorLine)> done;
};

class ScriptRunSession {
 public:
  ScriptRunSession(ScriptRunLinks links, ScriptRunDisplay display);
  ~ScriptRunSession();
  ScriptRunSession(const ScriptRunSession&) = delete;
  ScriptRunSession& operator=(const ScriptRunSession&) = delete;

  // Opens the document's script batch, counts the run and starts the worker
  // on the program. False when a run is going, there is no document, the
  // session is shutting down, or the thread could not start (then nothing
  // stays open and the reason was shown as output).
  bool Start(CBrindlecastDoc* document, ScriptProgram program, ScriptHostServices services);
  // Raises the cancel flag; true the first time in a run. The run stops at
  // its next statement or from inside a waiting model request.
  bool Cancel();
  bool Running() const { return running_; }

  // Every wait on the UI thread answers false from now on, the run is
  // cancelled and its worker joined, and the run's batch is closed.
  void Shutdown();

 private:
  void RunJob(const std::shared_ptr<const ScriptProgram>& program,
              const std::shared_ptr<const ScriptHostServices>& services);
  void OnDone(bool succeeded, int32_t errorLine);
  void Finish();
  void Join();

  ScriptRunLinks links_;
  ScriptRunDisplay display_;
  CBrindlecastDoc* document_ = nullptr;
  bool running_ = false;
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> closing_{false};
  std::thread worker_;
};

}  // namespace script::host
