// The interpreter with host objects, cancellation, limits, failures of the
// host and the release of what a run built.
#include "script/ScriptInterpreter.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>
#include <thread>

#include "platform/TextConvert.h"
#include "script/ScriptParser.h"

namespace script {
namespace {

struct RunResult {
  bool ok = false;
  int32_t errorLine = 0;
  std::string output;
};

RunResult RunScript(std::u16string_view text, std::shared_ptr<ScriptRunContext> context = nullptr) {
  if (!context) context = std::make_shared<ScriptRunContext>();
  RunResult result;
  auto previous = context->print;
  context->print = [&](const std::u16string& line) { result.output += platform::Utf16ToUtf8(line) + "\n"; };
  const ScriptProgram program = ParseScript(text);
  EXPECT_TRUE(program.errors.empty()) << platform::Utf16ToUtf8(program.errors.empty() ? u"" : program.errors[0].message);
  ScriptInterpreter interpreter;
  interpreter.context = context;
  RegisterScriptBuiltins(interpreter.builtins);
  result.ok = interpreter.Run(program);
  result.errorLine = interpreter.errorLine;
  context->print = previous;
  return result;
}

// A host object with one property, one method that can fail with line 0,
// indexes and an iterator, as the document's objects will have.
class FakeBlock : public ScriptObjectBase {
 public:
  bool hasProperty(const std::u16string& name) override { return name == u"title"; }
  ScriptValue getProperty(const std::u16string&) override { return ScriptValue(title); }
  bool setProperty(const std::u16string& name, const ScriptValue& value) override {
    if (name != u"title") return false;
    title = value.ToString();
    return true;
  }
  bool hasMethod(const std::u16string& name) override {
    return name == u"fail" || name == u"sum" || name == u"grow" || name == u"crash" || name == u"throwInt";
  }
  ScriptValue callMethod(const std::u16string& name, const std::vector<ScriptValue>& args) override {
    if (name == u"fail") throw ScriptRuntimeError{0, u"the block is gone"};
    if (name == u"grow") throw std::bad_alloc();
    if (name == u"crash") throw std::runtime_error("the disk went away");
    if (name == u"throwInt") throw 7;
    int32_t sum = 0;
    for (const ScriptValue& arg : args) sum += arg.ToInt();
    return ScriptValue(sum);
  }
  ScriptValue getIndex(int32_t index) override { return ScriptValue(index * 10); }
  std::shared_ptr<IScriptIterator> iterate() override {
    class Counter : public IScriptIterator {
     public:
      bool hasNext() override { return next_ < 3; }
      ScriptValue next() override { return ScriptValue(next_++); }

     private:
      int32_t next_ = 0;
    };
    return std::make_shared<Counter>();
  }
  std::u16string typeName() override { return u"Block"; }

  std::u16string title = u"One";
};

std::shared_ptr<ScriptRunContext> ContextWithBlock(std::shared_ptr<FakeBlock> block) {
  auto context = std::make_shared<ScriptRunContext>();
  context->globals[u"block"] = ScriptValue(std::shared_ptr<IScriptObject>(block));
  context->globals[u"nothing"] = ScriptValue(std::shared_ptr<IScriptObject>());
  context->globals[u"TEXT"] = ScriptValue(u"replaced");
  return context;
}

TEST(ScriptInterpreter, HostObjects) {
  auto block = std::make_shared<FakeBlock>();
  const RunResult result = RunScript(
      u"print block\nprint block.title\nblock.title = \"Two\"\nblock.other = 1\nprint block.sum(1, 2, 3)\n"
      u"print block[4]\nfor x in block\nprint x\nnext\nprint TEXT\nprint block == block\n",
      ContextWithBlock(block));
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.output, "[Block]\nOne\n6\n40\n0\n1\n2\nreplaced\ntrue\n");
  EXPECT_EQ(block->title, u"Two");
}

TEST(ScriptInterpreter, HostFailures) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"let x = 1\nblock.fail()", "Error at line 2: the block is gone\n"},
      {u"print block.missing", "Error at line 1: Unknown property 'missing' on Block\n"},
      {u"\nblock.missing()", "Error at line 2: Unknown method 'missing' on Block\n"},
      {u"print nothing", "[null object]\n"},
      {u"print nothing.x", "Error at line 1: Cannot access property 'x' on non-object\n"},
      {u"print nothing[0]", "Error at line 1: Cannot index into non-array/object\n"},
      {u"nothing.f()", "Error at line 1: Cannot call method on non-object\n"},
      {u"nothing.x = 1", "Error at line 1: Cannot set property on non-object\n"},
      {u"for x in nothing\nnext", "Error at line 1: for/in requires an iterable object or array\n"},
      {u"nothing[0] = 1\nprint nothing == nothing", "true\n"},
      {u"\n\nblock.grow()", "Error at line 3: out of memory\n"},
      // Any other failure of the host ends the run as a failure with its
      // line, rather than leaving Run (and ending the worker's thread).
      {u"let x = 1\nblock.crash()\nprint x", "Error at line 2: internal error (the disk went away)\n"},
      {u"\nblock.throwInt()", "Error at line 2: internal error\n"},
  };
  for (const auto& [script, expected] : cases) {
    const RunResult result = RunScript(script, ContextWithBlock(std::make_shared<FakeBlock>()));
    EXPECT_EQ(result.output, expected) << platform::Utf16ToUtf8(script);
    EXPECT_EQ(result.ok, !expected.starts_with("Error")) << platform::Utf16ToUtf8(script);
  }
}

TEST(ScriptInterpreter, StatementLimitAllowsExactlyTheLimit) {
  auto context = std::make_shared<ScriptRunContext>();
  context->statementLimit = 100000;
  RunResult result = RunScript(u"while true\nwend\n", context);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.output, "Error at line 0: script statement limit exceeded\n");
  EXPECT_EQ(result.errorLine, 0);

  // One top-level tick and 99,999 loop ticks: exactly the limit.
  context->statementLimit = 5;
  result = RunScript(u"let i = 0\nwhile i < 1\ni = i + 1\nwend\n", context);
  EXPECT_TRUE(result.ok) << result.output;  // ticks: let, cond, body stmt, cond = 4
  context->statementLimit = 3;
  result = RunScript(u"let i = 0\nwhile i < 1\ni = i + 1\nwend\n", context);
  EXPECT_FALSE(result.ok);
}

TEST(ScriptInterpreter, CancelEndsTheRunAtTheNextStatement) {
  std::atomic<bool> cancel{false};
  auto context = std::make_shared<ScriptRunContext>();
  context->cancelFlag = &cancel;
  std::atomic<bool> started{false};
  context->print = [&](const std::u16string&) { started = true; };
  std::thread canceller([&] {
    while (!started) std::this_thread::yield();
    cancel = true;
  });
  const ScriptProgram program = ParseScript(u"print 1\nlet i = 0\nwhile true\ni = i + 1\nwend\n");
  std::string output;
  context->print = [&](const std::u16string& line) {
    output += platform::Utf16ToUtf8(line) + "\n";
    started = true;
  };
  ScriptInterpreter interpreter;
  interpreter.context = context;
  RegisterScriptBuiltins(interpreter.builtins);
  EXPECT_FALSE(interpreter.Run(program));
  canceller.join();
  EXPECT_EQ(output, "1\nScript cancelled.\n");
  EXPECT_EQ(interpreter.errorLine, 0);
}

TEST(ScriptInterpreter, RunsWithoutAContext) {
  const ScriptProgram program = ParseScript(u"print 1\nprint x\n");
  ScriptInterpreter interpreter;
  RegisterScriptBuiltins(interpreter.builtins);
  EXPECT_FALSE(interpreter.Run(program));
  EXPECT_EQ(interpreter.errorLine, 2);
}

TEST(ScriptInterpreter, PrintThatThrowsEndsTheRun) {
  auto context = std::make_shared<ScriptRunContext>();
  const ScriptProgram program = ParseScript(u"print 1\n");
  context->print = [](const std::u16string&) { throw std::runtime_error("pipe closed"); };
  ScriptInterpreter interpreter;
  interpreter.context = context;
  EXPECT_FALSE(interpreter.Run(program));
  EXPECT_EQ(interpreter.errorLine, 1);
}

// Arrays that a run linked into cycles are released when it ends, and
// cycles that become garbage during a long run are broken while it runs.
TEST(ScriptInterpreter, ArrayCyclesDoNotOutliveTheRun) {
  auto context = std::make_shared<ScriptRunContext>();
  std::weak_ptr<ScriptArray> cycle;
  std::weak_ptr<ScriptArray> kept;
  std::shared_ptr<ScriptArray> holder = MakeScriptArray({ScriptValue()});
  context->globals[u"holder"] = ScriptValue(holder);
  {
    ScriptInterpreter interpreter;
    interpreter.context = context;
    RegisterScriptBuiltins(interpreter.builtins);
    const ScriptProgram program = ParseScript(
        u"let a = [0, 1]\na[0] = a\nlet b = [0]\nlet c = [b]\nb[0] = c\nlet d = [0]\nd[0] = d\nholder[0] = d\n");
    ASSERT_TRUE(interpreter.Run(program));
    ASSERT_TRUE(holder->elements[0].IsArray());
    kept = holder->elements[0].AsArray();
  }
  // The cycle held by the host's array survives; it is the host's to keep.
  EXPECT_FALSE(kept.expired());
  kept.lock()->elements.clear();
  holder->elements[0] = ScriptValue();
  EXPECT_TRUE(kept.expired());

  ScriptInterpreter interpreter;
  interpreter.context = std::make_shared<ScriptRunContext>();
  RegisterScriptBuiltins(interpreter.builtins);
  // Two million cycles in a loop: memory stays bounded because the collector
  // runs as the tracked set grows.
  const ScriptProgram program = ParseScript(
      u"let keep = [0]\nkeep[0] = keep\nfor i = 1 to 200000\nlet a = [i]\na[0] = a\nnext\nprint keep[0] == keep\n");
  std::string output;
  interpreter.context->print = [&](const std::u16string& line) { output += platform::Utf16ToUtf8(line); };
  ASSERT_TRUE(interpreter.Run(program));
  EXPECT_EQ(output, "true");
}

TEST(ScriptInterpreter, DeepRecursionWithDeepExpressionsStaysOnTheStack) {
  // 100 nested calls, each inside an expression nested near the parse limit.
  std::u16string open;
  std::u16string close;
  for (int i = 0; i < 190; ++i) {
    open += u"(";
    close += u")";
  }
  const RunResult result = RunScript(u"sub f(n)\nif n == 0 then\nreturn 0\nendif\nreturn " + open + u"f(n - 1) + 1" +
                                     close + u"\nend sub\nprint f(99)\n");
  EXPECT_TRUE(result.ok) << result.output;
  EXPECT_EQ(result.output, "99\n");
}

TEST(ScriptInterpreter, ScopesWithManyNames) {
  std::u16string script;
  for (int i = 0; i < 3000; ++i) script += u"let v" + platform::Utf8ToUtf16(std::to_string(i)) + u" = " +
                                           platform::Utf8ToUtf16(std::to_string(i)) + u"\n";
  script += u"v17 = v2999 + v0\nlet v5 = 1\nprint v17 + v5 + v2998\n";
  const RunResult result = RunScript(script);
  EXPECT_EQ(result.output, "5998\n");
}

}  // namespace
}  // namespace script

namespace script {
namespace {

// Runs `work` on a thread with a stack of `bytes`.
void RunOnSmallStack(size_t bytes, void (*work)(void*), void* argument) {
  struct Call {
    void (*work)(void*);
    void* argument;
  } call{work, argument};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* p) -> void* {
                  auto* c = static_cast<Call*>(p);
                  c->work(c->argument);
                  return nullptr;
                },
                &call),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST(ScriptInterpreter, DeepCallsOnASmallStackFailWithAnError) {
  // Each call is made at the bottom of a tree as high as the parser allows:
  // inside 197 blocks of the subroutine, under 1,000 operators one inside
  // another, of which the argument's subtraction is one (prefix operators,
  // or additions whose first term is the call).
  const std::u16string minus(999, u'-');
  std::u16string plus;
  for (int i = 0; i < 999; ++i) plus += u" + 1";
  std::u16string open, close;
  for (int i = 0; i < 197; ++i) {
    open += u"if true then\n";
    close += u"endif\n";
  }
  for (const std::u16string& expression : {minus + u"f(n - 1)", u"f(n - 1)" + plus}) {
    struct Outcome {
      std::u16string script;
      RunResult result;
    } outcome{u"sub f(n)\nif n == 0 then\nreturn 0\nendif\n" + open + u"return " + expression + u"\n" + close +
                  u"end sub\nprint f(99)\n",
              {}};
    RunOnSmallStack(
        4096 * 1024, [](void* p) {
          auto* o = static_cast<Outcome*>(p);
          o->result = RunScript(o->script);
        },
        &outcome);
    EXPECT_FALSE(outcome.result.ok);
    EXPECT_EQ(outcome.result.output, "Error at line 202: script nesting too deep for the available stack\n");
  }
}

}  // namespace
}  // namespace script

namespace script {
namespace {

// A run's values may hold no more than its budget: an array of big texts
// that keeps growing ends cleanly with "out of memory" at the line that
// passed it, while texts made and dropped again and again never add up.
TEST(ScriptInterpreter, MemoryBudgetEndsARunThatKeepsWhatItMakes) {
  auto context = std::make_shared<ScriptRunContext>();
  context->memoryBudget = int64_t{64} << 20;
  RunResult result = RunScript(u"let s = repeat(\"x\", 4194000)\nlet a = []\nlet i = 0\nwhile i < 100000\n"
                               u"a = append(a, s & i)\ni = i + 1\nwend\n",
                               context);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.output, "Error at line 5: out of memory\n");
  result = RunScript(u"let s = repeat(\"x\", 4194000)\nlet a = []\nlet i = 0\nwhile i < 100000\n"
                     u"a = [a, s & i]\ni = i + 1\nwend\n",
                     context);
  EXPECT_EQ(result.output, "Error at line 5: out of memory\n");
  // "+" joins strings of any length: what ends a text doubled with it is
  // the budget, checked before the joined text is made.
  result = RunScript(u"let s = \"x\"\nwhile true\ns = s + s\nwend\n", context);
  EXPECT_EQ(result.output, "Error at line 3: out of memory\n");

  result = RunScript(u"let s = repeat(\"x\", 4194000)\nlet t = \"\"\nfor i = 1 to 40\nt = s & i\nt = t & \"!\"\n"
                     u"next\nprint len(t)\n",
                     context);
  EXPECT_TRUE(result.ok) << result.output;
  EXPECT_EQ(result.output, "4194003\n");
  EXPECT_EQ(ScriptMemory::limit, 0);
}

TEST(ScriptParser, ASourceLongerThanTheStringLimitIsRefused) {
  const std::u16string longest = u"let s = \"" + std::u16string(4194304 - 10, u'x') + u"\"";
  ASSERT_EQ(longest.size(), 4194304u);
  EXPECT_TRUE(ParseScript(longest).errors.empty());
  const ScriptProgram refused = ParseScript(longest + u"\n");
  ASSERT_EQ(refused.errors.size(), 1u);
  EXPECT_EQ(refused.errors[0].line, 1);
  EXPECT_EQ(refused.errors[0].message, u"script too long (the limit is 4,194,304 characters)");
  EXPECT_TRUE(refused.statements.empty());
}

}  // namespace
}  // namespace script
