// A script run: start, the worker's job, output and done, cancel, shut-down.
#include "script/host/ScriptRunSession.h"

#include <system_error>
#include <utility>

#include "document/BrindlecastDoc.h"
#include "platform/TextConvert.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptInterpreter.h"

namespace script::host {

// Runs one script at a time on a worker thread and reports its output and end through callbacks
// posted to the UI thread. Start opens the document's script edits and counts the run as active,
// RunJob builds the context and interprets the program, and OnDone joins the worker and closes the
// edits through Finish. Shutdown takes the same closing steps itself, because posts are dropped
// once closing_ is set.
ScriptRunSession::ScriptRunSession(ScriptRunLinks links, ScriptRunDisplay display)
    : links_(std::move(links)), display_(std::move(display)) {}

ScriptRunSession::~ScriptRunSession() { Shutdown(); }

bool ScriptRunSession::Start(CBrindlecastDoc* document, ScriptProgram program, ScriptHostServices services) {
  if (running_ || !document || closing_) return false;
  // The worker of a run that has ended must be joined first, since assigning to a joinable
  // std::thread terminates the program.
  Join();
  document_ = document;
  document->BeginScriptEdits();
  ++agents::ActiveAutomationRuns();
  running_ = true;
  // Clears a cancel left from the previous run, before the new worker can see it.
  cancel_->store(false);
  auto sharedProgram = std::make_shared<const ScriptProgram>(std::move(program));
  auto sharedServices = std::make_shared<const ScriptHostServices>(std::move(services));
  std::function<void()> body = [this, sharedProgram, sharedServices] { RunJob(sharedProgram, sharedServices); };
  try {
    worker_ = links_.startThread ? links_.startThread(std::move(body)) : std::thread(std::move(body));
  } catch (const std::system_error& error) {
    // No worker exists to report an end, so the edits and the run count are undone here.
    Finish();
    if (display_.output) display_.output(u"Could not start the script: " + platform::Utf8ToUtf16(error.what()));
    return false;
  }
  return true;
}

bool ScriptRunSession::Cancel() {
  if (!running_) return false;
  // True only for the first request; repeated cancels return false.
  return !cancel_->exchange(true);
}

void ScriptRunSession::Shutdown() {
  // The destructor calls this again after an explicit shutdown, and the exchange makes that second
  // call do nothing.
  if (closing_.exchange(true)) return;
  cancel_->store(true);
  // A worker waiting for the UI thread is released with false and every later
  // wait fails at once, so the join cannot hang; a waiting model request
  // watches the cancel flag.
  if (links_.close) links_.close();
  Join();
  if (running_) Finish();
}

void ScriptRunSession::RunJob(const std::shared_ptr<const ScriptProgram>& program,
                              const std::shared_ptr<const ScriptHostServices>& services) {
  bool succeeded = false;
  int32_t errorLine = 0;
  {
    auto context = std::make_shared<ScriptRunContext>();
    context->document = document_;
    context->runOnUiThread = [this](std::function<void()> action) {
      if (closing_ || !links_.runAndWait) return false;
      return links_.runAndWait(action);
    };
    context->print = [this](const std::u16string& text) {
      if (closing_ || !links_.post) return;
      links_.post([this, text] {
        if (display_.output) display_.output(text);
      });
    };
    context->cancelFlag = cancel_.get();
    BindScriptHostObjects(*context, services);
    ScriptInterpreter interpreter;
    interpreter.context = context;
    interpreter.builtins = CreateScriptBuiltinTable();
    RegisterScriptBuiltins(interpreter.builtins);
    succeeded = interpreter.Run(program->statements, program->subroutines);
    errorLine = succeeded ? 0 : interpreter.errorLine;
    // The values die here, on the worker, before the end is reported.
  }
  // Posted rather than called, because OnDone joins this very thread.
  if (!closing_ && links_.post) links_.post([this, succeeded, errorLine] { OnDone(succeeded, errorLine); });
}

void ScriptRunSession::OnDone(bool succeeded, int32_t errorLine) {
  Join();
  // Shutdown may already have finished the run.
  if (!running_) return;
  Finish();
  if (display_.done) display_.done(succeeded, errorLine);
}

void ScriptRunSession::Finish() {
  if (document_) document_->EndScriptEdits();
  if (running_) --agents::ActiveAutomationRuns();
  running_ = false;
}

void ScriptRunSession::Join() {
  // A thread that joins itself would deadlock, so the worker is skipped here.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

}  // namespace script::host
