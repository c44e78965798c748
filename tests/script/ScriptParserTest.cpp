// The parser's nesting limit over every kind of nesting, and hostile sizes.
#include "script/ScriptParser.h"

#include <gtest/gtest.h>

#include "platform/TextConvert.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptScopeCheck.h"

namespace script {
namespace {

const std::u16string kTooDeep = u"Nesting too deep (the limit is 200 levels)";

std::u16string Repeat(std::u16string_view text, int count) {
  std::u16string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

std::u16string NestedIfs(int count) {
  return Repeat(u"if true then\n", count) + u"print 1\n" + Repeat(u"endif\n", count);
}

std::u16string Chain(std::u16string_view head, std::u16string_view link, std::u16string_view tail, int links) {
  return u"let a = [[1]]\nprint " + std::u16string(head) + Repeat(link, links) + std::u16string(tail) + u"\n";
}

struct DepthCase {
  const char* name;
  std::u16string accepted;  // exactly at the limit
  std::u16string refused;   // one level more
};

// The statement is level 1 and its first primary level 2; every block,
// parenthesis, prefix operator, infix link or postfix link adds one.
std::vector<DepthCase> DepthCases() {
  return {
      {"nested if blocks", NestedIfs(198), NestedIfs(199)},
      {"parentheses", u"print " + Repeat(u"(", 198) + u"1" + Repeat(u")", 198),
       u"print " + Repeat(u"(", 199) + u"1" + Repeat(u")", 199)},
      {"brackets", u"print " + Repeat(u"[", 198) + u"1" + Repeat(u"]", 198),
       u"print " + Repeat(u"[", 199) + u"1" + Repeat(u"]", 199)},
      {"call arguments", u"print " + Repeat(u"abs(", 198) + u"1" + Repeat(u")", 198),
       u"print " + Repeat(u"abs(", 199) + u"1" + Repeat(u")", 199)},
      {"prefix minus", Chain(u"", u"- ", u"1", 198), Chain(u"", u"- ", u"1", 199)},
      {"prefix not", Chain(u"", u"not ", u"1", 198), Chain(u"", u"not ", u"1", 199)},
      {"infix plus", Chain(u"1", u"+1", u"", 198), Chain(u"1", u"+1", u"", 199)},
      {"infix and", Chain(u"1", u" and 1", u"", 198), Chain(u"1", u" and 1", u"", 199)},
      {"infix star", Chain(u"1", u"*1", u"", 198), Chain(u"1", u"*1", u"", 199)},
      {"postfix index", Chain(u"a", u"[0]", u"", 198), Chain(u"a", u"[0]", u"", 199)},
      {"postfix member", Chain(u"a", u".b", u"", 199), Chain(u"a", u".b", u"", 200)},
  };
}

TEST(ScriptParser, NestingLimitCountsEveryLevel) {
  for (const DepthCase& c : DepthCases()) {
    const ScriptProgram accepted = ParseScript(c.accepted);
    EXPECT_TRUE(accepted.errors.empty()) << c.name << ": "
                                         << (accepted.errors.empty() ? "" : platform::Utf16ToUtf8(accepted.errors[0].message));
    const ScriptProgram refused = ParseScript(c.refused);
    ASSERT_EQ(refused.errors.size(), 1u) << c.name;
    EXPECT_EQ(refused.errors[0].message, kTooDeep) << c.name;
  }
}

TEST(ScriptParser, TreesAtTheLimitRunCheckAndFree) {
  for (const DepthCase& c : DepthCases()) {
    ScriptProgram program = ParseScript(c.accepted);
    ScriptScopeChecker checker;
    CollectScriptKnownNames(checker);
    CheckScriptScopes(checker, program.statements, program.subroutines);
    auto context = std::make_shared<ScriptRunContext>();
    ScriptInterpreter interpreter;
    interpreter.context = context;
    RegisterScriptBuiltins(interpreter.builtins);
    interpreter.Run(program);
  }
}

TEST(ScriptParser, TooDeepIsReportedOnceAtTheLineWhereItHappens) {
  const ScriptProgram program = ParseScript(u"print 1\n\n" + NestedIfs(250) + u"print (\nlet let");
  ASSERT_EQ(program.errors.size(), 1u);
  // The 200th block's condition is the first primary past the limit.
  EXPECT_EQ(program.errors[0].line, 2 + 200);
  EXPECT_EQ(program.statements.size(), 1u + 1u);
}

TEST(ScriptParser, HostileSizesParseWithoutOverflow) {
  // Chains far past the limit stop at the limit: one error, a shallow tree.
  const std::u16string scripts[] = {
      u"print " + Repeat(u"1+", 200000) + u"1",
      u"print " + Repeat(u"-", 200000) + u"1",
      u"print " + Repeat(u"not ", 100000) + u"1",
      u"print x" + Repeat(u"[0]", 100000),
      u"print x" + Repeat(u".y", 100000),
      u"print " + Repeat(u"(", 100000),
      u"print " + Repeat(u"[", 100000),
      u"print " + Repeat(u"f(", 100000),
      Repeat(u"while 1\n", 100000),
      Repeat(u"sub ", 100000),
  };
  for (const std::u16string& text : scripts) {
    const ScriptProgram program = ParseScript(text);
    ASSERT_FALSE(program.errors.empty());
  }
  // Wide is fine: a long flat list of statements and a long array literal.
  const ScriptProgram flat = ParseScript(Repeat(u"let x = 1\n", 1) + Repeat(u"x = x + 1\n", 100000));
  EXPECT_TRUE(flat.errors.empty());
  EXPECT_EQ(flat.statements.size(), 100001u);
  const ScriptProgram wide = ParseScript(u"print [" + Repeat(u"1,", 100000) + u"1]");
  EXPECT_TRUE(wide.errors.empty());
}

TEST(ScriptParser, NodesCarryTheirLines) {
  const ScriptProgram program = ParseScript(u"\nlet a =\n[1]\nsub f(x)\nreturn x\nend sub\nx = a.b(1)[2]\n");
  ASSERT_EQ(program.statements.size(), 2u);
  EXPECT_EQ(program.statements[0]->line, 2);
  ASSERT_TRUE(program.subroutines.contains(u"f"));
  const ScriptSubroutine& f = program.subroutines.at(u"f");
  EXPECT_EQ(f.line, 4);
  EXPECT_EQ(f.parameters, std::vector<std::u16string>{u"x"});
  const AstStmtNode& assign = *program.statements[1];
  EXPECT_EQ(assign.kind, AstStmtKind::Assign);
  EXPECT_EQ(assign.value->kind, AstExprKind::Index);
  EXPECT_EQ(assign.value->left->kind, AstExprKind::MethodCall);
  EXPECT_EQ(assign.value->left->name->text, u"b");
}

}  // namespace
}  // namespace script
