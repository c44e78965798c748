// Runs scripts on a real document with the host objects bound, the UI
// thread stood in for by calling each deferred edit inline.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/TextConvert.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptParser.h"
#include "script/host/ScriptHost.h"
#include "tests/document/DocumentTestSupport.h"

namespace hosttest {

struct RunResult {
  bool ok = false;
  int32_t errorLine = 0;
  std::vector<std::u16string> lines;
  // The printed lines joined with "\n" (UTF-8, for messages and matching).
  std::string Output() const {
    std::string out;
    for (const auto& line : lines) out += platform::Utf16ToUtf8(line) + "\n";
    return out;
  }
};

// Runs `source` over the document as the pane does: one script batch
// around the run, every deferred edit run at once on this thread.
inline RunResult RunOn(CBrindlecastDoc& doc, std::u16string_view source, script::host::ScriptHostServices services = {},
                       std::atomic<bool>* cancel = nullptr) {
  RunResult result;
  const script::ScriptProgram program = script::ParseScript(source);
  for (const auto& error : program.errors) {
    ADD_FAILURE() << "line " << error.line << ": " << platform::Utf16ToUtf8(error.message) << " in "
                  << platform::Utf16ToUtf8(source);
  }
  auto context = std::make_shared<script::ScriptRunContext>();
  context->document = &doc;
  context->runOnUiThread = [](std::function<void()> action) {
    action();
    return true;
  };
  context->print = [&result](const std::u16string& line) { result.lines.push_back(line); };
  context->cancelFlag = cancel;
  script::host::BindScriptHostObjects(*context, std::make_shared<const script::host::ScriptHostServices>(services));
  doc.BeginScriptEdits();
  {
    script::ScriptInterpreter interpreter;
    interpreter.context = context;
    script::RegisterScriptBuiltins(interpreter.builtins);
    result.ok = interpreter.Run(program);
    result.errorLine = interpreter.errorLine;
  }
  doc.EndScriptEdits();
  return result;
}

}  // namespace hosttest
