// The parser's nesting limit over every kind of nesting, and hostile sizes.
#include "script/ScriptParser.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <thread>

#include "platform/TextConvert.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptLexer.h"
#include "script/ScriptScopeCheck.h"

namespace script {
namespace {

const std::u16string kTooDeep = u"Nesting too deep (the limit is 200 levels)";

std::u16string Repeat(std::u16string_view text, int count) {
  std::u16string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

std::u16string NestedIfs(int count, std::u16string_view printed = u"1") {
  return Repeat(u"if true then\n", count) + u"print " + std::u16string(printed) + u"\n" + Repeat(u"endif\n", count);
}

std::u16string Chain(std::u16string_view head, std::u16string_view link, std::u16string_view tail, int links) {
  return u"let a = [[1]]\nprint " + std::u16string(head) + Repeat(link, links) + std::u16string(tail) + u"\n";
}

struct DepthCase {
  const char* name;
  std::u16string accepted;  // exactly at the limit
  std::u16string refused;   // one level more
  std::u16string message;   // the error of the refused one
};

// Nesting: the statement is level 1 and its first primary level 2; every
// block, parenthesis, bracket or argument adds one. Chains of operators do
// not nest; they have a limit of their own, wherever they stand.
std::vector<DepthCase> DepthCases() {
  const std::u16string tooLong(kExpressionTooDeep);
  return {
      {"nested if blocks", NestedIfs(198), NestedIfs(199), kTooDeep},
      {"parentheses", u"print " + Repeat(u"(", 198) + u"1" + Repeat(u")", 198),
       u"print " + Repeat(u"(", 199) + u"1" + Repeat(u")", 199), kTooDeep},
      {"brackets", u"print " + Repeat(u"[", 198) + u"1" + Repeat(u"]", 198),
       u"print " + Repeat(u"[", 199) + u"1" + Repeat(u"]", 199), kTooDeep},
      {"call arguments", u"print " + Repeat(u"abs(", 198) + u"1" + Repeat(u")", 198),
       u"print " + Repeat(u"abs(", 199) + u"1" + Repeat(u")", 199), kTooDeep},
      {"prefix minus", Chain(u"", u"- ", u"1", 1000), Chain(u"", u"- ", u"1", 1001), tooLong},
      {"prefix not", Chain(u"", u"not ", u"1", 1000), Chain(u"", u"not ", u"1", 1001), tooLong},
      {"infix plus", Chain(u"1", u"+1", u"", 1000), Chain(u"1", u"+1", u"", 1001), tooLong},
      {"infix and", Chain(u"1", u" and 1", u"", 1000), Chain(u"1", u" and 1", u"", 1001), tooLong},
      {"infix star", Chain(u"1", u"*1", u"", 1000), Chain(u"1", u"*1", u"", 1001), tooLong},
      {"postfix index", Chain(u"a", u"[0]", u"", 1000), Chain(u"a", u"[0]", u"", 1001), tooLong},
      {"postfix member", Chain(u"a", u".b", u"", 1000), Chain(u"a", u".b", u"", 1001), tooLong},
      // The highest tree the parser lets through: both limits reached at once.
      {"operators in the deepest blocks", NestedIfs(198, u"1" + Repeat(u"+1", 1000)),
       NestedIfs(198, u"1" + Repeat(u"+1", 1001)), tooLong},
      {"deepest blocks around operators", NestedIfs(198, Repeat(u"-", 1000) + u"1"),
       NestedIfs(199, Repeat(u"-", 1000) + u"1"), kTooDeep},
  };
}

TEST(ScriptParser, NestingLimitCountsEveryLevel) {
  for (const DepthCase& c : DepthCases()) {
    const ScriptProgram accepted = ParseScript(c.accepted);
    EXPECT_TRUE(accepted.errors.empty()) << c.name << ": "
                                         << (accepted.errors.empty() ? "" : platform::Utf16ToUtf8(accepted.errors[0].message));
    const ScriptProgram refused = ParseScript(c.refused);
    ASSERT_EQ(refused.errors.size(), 1u) << c.name;
    EXPECT_EQ(refused.errors[0].message, c.message) << c.name;
  }
}

// The operator limit counts operators only: the blocks and brackets around
// an expression count towards the nesting limit alone (the edges of both are
// in DepthCases), and a chain ended gives its count back.
TEST(ScriptParser, OperatorLimitCountsOnlyOperators) {
  const auto plus = [](int count) { return u"1" + Repeat(u" + 1", count); };
  const std::pair<const char*, std::u16string> accepted[] = {
      {"999 additions", u"print " + plus(999)},
      {"850 additions in 150 nested ifs", NestedIfs(150, plus(850))},
      {"1,000 products in 198 parentheses",
       u"print " + Repeat(u"(", 198) + u"2" + Repeat(u" * 1", 1000) + Repeat(u")", 198)},
      {"two chains of 600 side by side", u"print (" + plus(600) + u") - (" + plus(600) + u")"},
      {"1,000 additions after 1,000 in the line before", u"let x = " + plus(1000) + u"\nprint " + plus(1000)},
  };
  for (const auto& [name, script] : accepted) {
    const ScriptProgram program = ParseScript(script);
    EXPECT_TRUE(program.errors.empty())
        << name << ": " << (program.errors.empty() ? "" : platform::Utf16ToUtf8(program.errors[0].message));
  }
}

TEST(ScriptParser, ChainsOfOperatorsAreNotNesting) {
  // Two hundred terms, and chains inside the deepest parentheses allowed.
  const std::u16string terms = u"let x = 1" + Repeat(u" + 1", 199) + u"\nprint x\n";
  const std::u16string deep = u"print " + Repeat(u"(", 198) + u"1" + Repeat(u" * 1", 300) + Repeat(u")", 198) + u"\n";
  for (const std::u16string& text : {terms, deep}) {
    const ScriptProgram program = ParseScript(text);
    EXPECT_TRUE(program.errors.empty()) << (program.errors.empty() ? "" : platform::Utf16ToUtf8(program.errors[0].message));
  }
  // A chain far past what the tree may hold is refused, without running out of stack.
  const ScriptProgram huge = ParseScript(u"print 1" + Repeat(u"+1", 200000) + u"\nprint " + Repeat(u"-", 200000) + u"1\n");
  ASSERT_EQ(huge.errors.size(), 1u);
  EXPECT_EQ(huge.errors[0].message, std::u16string(kExpressionTooDeep));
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

// What the program does with a script, as text: the parse errors, or the
// findings of the full check and of the live analysis (both on the window
// thread) followed by what the compiled run printed (on the worker).
std::string ParseCheckAndRun(const std::u16string& text) {
  const ScriptProgram program = ParseScript(text);
  std::string out;
  for (const ScriptParseError& error : program.errors)
    out += "parse error " + std::to_string(error.line) + ": " + platform::Utf16ToUtf8(error.message) + "\n";
  ScriptScopeChecker checker;
  CollectScriptKnownNames(checker);
  ScriptLiveAnalyzer analyzer;
  for (const std::u16string& name : ListPredefinedScriptGlobals()) analyzer.predefinedNames.insert(name);
  // A tree the parser refused is checked all the same, as the pane does.
  const auto findings = CheckScriptScopes(checker, program.statements, program.subroutines, program.subroutineOrder);
  const auto live = AnalyzeScriptScopes(analyzer, program.statements, program.subroutines, program.subroutineOrder);
  if (!program.errors.empty()) return out;
  for (const ScriptDiagnostic& finding : findings) out += platform::Utf16ToUtf8(FormatScriptDiagnostic(finding)) + "\n";
  for (const ScriptDiagnostic& finding : live) out += "live " + std::to_string(finding.line) + "\n";
  auto context = std::make_shared<ScriptRunContext>();
  context->print = [&](const std::u16string& line) { out += platform::Utf16ToUtf8(line) + "\n"; };
  ScriptInterpreter interpreter;
  interpreter.context = context;
  RegisterScriptBuiltins(interpreter.builtins);
  interpreter.Run(program);
  return out;
}

// "(" + text + ")" followed by `links` additions of 1, `levels` times over.
std::u16string BracketedChains(std::u16string text, int levels, int links) {
  for (int i = 0; i < levels; ++i) text = u"(" + text + u")" + Repeat(u"+1", links);
  return text;
}

struct HeightCase {
  const char* name;
  std::u16string accepted;  // the highest tree of its shape the parser takes
  std::string output;       // what it prints
  std::u16string refused;   // one operator or level more
  std::u16string message;
};

// Trees that grow to the left (an operand that is a chain, a bracket, a
// call or a block holding more) at the height limits and one past them.
std::vector<HeightCase> HeightCases() {
  const std::u16string tooDeep = u"Expression too deep (the limit is 1,000 operators one inside another)";
  const auto plus = [](int count) { return Repeat(u"+1", count); };
  const std::u16string nestedArray = u"let a = 0\nfor i = 1 to 1000\na = [a]\nnext\nprint ";
  const auto inSub = [](const std::u16string& body) { return u"sub f()\n" + body + u"end sub\nf()\n"; };
  return {
      {"one chain", u"print 1" + plus(1000), "1001\n", u"print 1" + plus(1001), tooDeep},
      {"a bracketed chain chained on", u"print " + BracketedChains(u"1", 1, 999) + plus(1), "1001\n",
       u"print " + BracketedChains(u"1", 1, 999) + plus(2), tooDeep},
      {"chains in four brackets", u"print " + BracketedChains(u"1", 4, 250), "1001\n",
       u"print " + BracketedChains(u"1", 4, 250) + plus(1), tooDeep},
      {"prefix operators around a bracket", u"print " + Repeat(u"-", 500) + u"(" + Repeat(u"-", 500) + u"1)", "1\n",
       u"print " + Repeat(u"-", 501) + u"(" + Repeat(u"-", 500) + u"1)", tooDeep},
      {"a call's argument chained on", u"print abs(-1" + Repeat(u"-1", 499) + u")" + plus(500), "1000\n",
       u"print abs(-1" + Repeat(u"-1", 499) + u")" + plus(501), tooDeep},
      {"an array element indexed", u"print [1" + plus(999) + u"][0]", "1000\n", u"print [1" + plus(1000) + u"][0]",
       tooDeep},
      {"and over a bracketed and", u"print (true" + Repeat(u" and true", 999) + u") or false", "true\n",
       u"print (true" + Repeat(u" and true", 999) + u") or false or false", tooDeep},
      {"indexes", nestedArray + u"a" + Repeat(u"[0]", 1000), "0\n", nestedArray + u"a" + Repeat(u"[0]", 1001),
       tooDeep},
      {"indexes of a bracket", nestedArray + u"(a" + Repeat(u"[0]", 500) + u")" + Repeat(u"[0]", 500), "0\n",
       nestedArray + u"(a" + Repeat(u"[0]", 500) + u")" + Repeat(u"[0]", 501), tooDeep},
      {"nested calls", u"print " + Repeat(u"abs(", 198) + u"-1" + Repeat(u")", 198), "1\n",
       u"print " + Repeat(u"abs(", 199) + u"-1" + Repeat(u")", 199), kTooDeep},
      {"a chain in the deepest blocks", NestedIfs(198, u"1" + plus(1000)), "1001\n",
       NestedIfs(198, u"1" + plus(1001)), tooDeep},
      {"blocks around the longest chain", NestedIfs(198, u"1" + plus(1000)), "1001\n",
       NestedIfs(199, u"1" + plus(1000)), kTooDeep},
      {"a chain in the deepest blocks of a subroutine", inSub(NestedIfs(198, u"1" + plus(1000))), "1001\n",
       inSub(NestedIfs(198, u"1" + plus(1001))), tooDeep},
  };
}

// Every tree the parser takes checks, compiles and runs with its result,
// on the main thread and on a thread as the program's worker gets; one
// operator or level more is refused with one error that names what is
// counted.
TEST(ScriptParser, TreesUpToTheHeightLimitCheckCompileAndRun) {
  const auto check = [] {
    for (const HeightCase& c : HeightCases()) {
      EXPECT_EQ(ParseCheckAndRun(c.accepted), c.output) << c.name;
      const ScriptProgram refused = ParseScript(c.refused);
      ASSERT_EQ(refused.errors.size(), 1u) << c.name;
      EXPECT_EQ(refused.errors[0].message, c.message) << c.name;
      ParseCheckAndRun(c.refused);
    }
  };
  check();
  std::thread(check).join();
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

// The whole tree as text: kinds, lines, and the fields each kind has.
std::string Dump(AstExprPtr e) {
  if (!e) return "-";
  std::string out = std::to_string(static_cast<int>(e->kind)) + "@" + std::to_string(e->line) + "{";
  switch (e->kind) {
    case AstExprKind::NullLit: break;
    case AstExprKind::BoolLit: out += e->boolValue ? "true" : "false"; break;
    case AstExprKind::NumberLit:
      out += std::to_string(e->number) + (e->isInteger ? " int " + std::to_string(e->intValue) : "");
      break;
    case AstExprKind::StringLit: out += "\"" + platform::Utf16ToUtf8(*e->text) + "\""; break;
    case AstExprKind::Index: out += Dump(e->left) + " " + Dump(e->right); break;
    case AstExprKind::InfixOp:
      out += platform::Utf16ToUtf8(AstOperatorText(e->op)) + (e->pureArithmetic ? " pure " : " ") + Dump(e->left) +
             " " + Dump(e->right);
      break;
    case AstExprKind::PrefixOp:
      out += platform::Utf16ToUtf8(AstOperatorText(e->op)) + (e->pureArithmetic ? " pure " : " ") + Dump(e->left);
      break;
    default: out += platform::Utf16ToUtf8(e->name->text) + " " + Dump(e->left); break;
  }
  for (AstExprPtr argument : e->arguments) out += " " + Dump(argument);
  return out + "}";
}

std::string Dump(const AstStmtSpan& statements);

std::string Dump(const AstStmtNode& s) {
  // Assign and Let keep their target where For keeps its start.
  return std::to_string(static_cast<int>(s.kind)) + "@" + std::to_string(s.line) + "{" +
         platform::Utf16ToUtf8(s.name->text) + " " + Dump(s.target) + " " + Dump(s.value) + " " + Dump(s.end) +
         " " + Dump(s.step) + " [" + Dump(s.body) + "] [" + Dump(s.elseBody) + "]}";
}

std::string Dump(const AstStmtSpan& statements) {
  std::string out;
  for (AstStmtPtr statement : statements) out += Dump(*statement) + ";";
  return out;
}

std::string Dump(const ScriptProgram& program) {
  std::string out = Dump(program.statements);
  for (const std::u16string& name : program.subroutineOrder) {
    const ScriptSubroutine& sub = program.subroutines.at(name);
    out += "sub " + platform::Utf16ToUtf8(sub.name) + "@" + std::to_string(sub.line) + "(";
    for (const std::u16string& parameter : sub.parameters) out += platform::Utf16ToUtf8(parameter) + ",";
    out += ") " + Dump(sub.body);
  }
  for (const ScriptParseError& error : program.errors)
    out += "\nerror " + std::to_string(error.line) + ": " + platform::Utf16ToUtf8(error.message);
  return out;
}

// ParseScript reads tokens from the lexer two at a time; the tree and the
// errors must be those of parsing the whole token list, also where the
// parser looks ahead ("end sub"), skips to the end (nesting too deep) or
// stops at a broken line.
TEST(ScriptParser, ReadingTokensAsItGoesBuildsTheSameTree) {
  std::vector<std::u16string> texts = {
      u"let a = [1, 2.5, \"x\\ty\", true, null]\nprint a[1] + -a[0] * 3 & \"s\" / 2 <> not false\n",
      u"sub f(x, y)\n  global g\n  return x.len(y)[0] . z\nend sub\nlet g = f(1, 2) == 3 or 4 >= 5 and 6 <= 7\n",
      u"for i = 1 to 10 step 2\n  if i < 3 then\n    continue\n  else\n    break\n  endif\nnext i\n",
      u"for w in split(\"a b\", \" \")\nwhile w > 1\nw = w - 1\nwend\nnext\nstop\n",
      u"x = = 1\nprint a, b\nlet = 2\nfor 1\nglobal\nif x\nprint \"\"\"a\n\nb\"\"\" # 'q\nsub g(\nend sub\n",
      u"sub f()\nsub g()\nend sub\nwhile 1\nsub h()\nend sub\nfor i = 1 to\nnext j\n",
      u"end\nend sub\nsub f(a,)\nreturn\nend sub\nsub f()\nend sub\nprint f(",
      u"print \"never closed",
      u"",
  };
  for (const DepthCase& c : DepthCases()) texts.push_back(c.refused + u"\nprint 1\nsub late()\nend sub\n");
  texts.push_back(NestedIfs(250) + u"print (\nlet let");
  for (const std::u16string& text : texts) {
    const std::vector<ScriptToken> tokens = ScriptLexer(text).Tokenize();
    EXPECT_EQ(Dump(ParseScript(text)), Dump(ScriptParser(tokens).ParseProgram())) << platform::Utf16ToUtf8(text);
  }
  EXPECT_EQ(Dump(ParseScript(texts[0])),
            "1@1{ 4@1{a -} 5@1{ - 2@1{1.000000 int 1} 2@1{2.500000} 3@1{\"x\ty\"} 1@1{true} 0@1{}} - - [] []};"
            "2@2{ - 6@2{<> 6@2{& 6@2{+ 9@2{4@2{a -} 2@2{1.000000 int 1}} 6@2{* 7@2{- 9@2{4@2{a -} 2@2{0.000000 int 0}}} "
            "2@2{3.000000 int 3}}} 6@2{/ 3@2{\"s\"} 2@2{2.000000 int 2}}} 7@2{not 1@2{false}}} - - [] []};");
}

// The same over texts put together at random from pieces of the language,
// broken ones mostly.
TEST(ScriptParser, ReadingTokensAsItGoesMatchesTheTokenListOnRandomTexts) {
  const std::u16string pieces[] = {
      u"(", u")", u"[", u"]", u",", u".", u"=", u"==", u"<>", u"+", u"-", u"*", u"/", u"&", u"\"", u"\"\"\"",
      u"//", u"\\", u"\n", u"let ", u"print ", u"if ", u" then\n", u"else\n", u"endif\n", u"while ", u"wend\n",
      u"for ", u" in ", u" to ", u" step ", u"next\n", u"sub ", u"end sub\n", u"end", u"return ", u"global ",
      u"break\n", u"continue\n", u"stop\n", u"not ", u" and ", u" or ", u"x", u"a1", u"f(", u"null", u"true",
      u"12", u"3.5", u"#", u"x[0] = x\n", u"f()\n"};
  std::mt19937 random(20261214);
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    const std::vector<ScriptToken> tokens = ScriptLexer(text).Tokenize();
    ASSERT_EQ(Dump(ParseScript(text)), Dump(ScriptParser(tokens).ParseProgram())) << platform::Utf16ToUtf8(text);
  }
}

// The program's statements and each subroutine's body keep the whole tree
// alive: compiled drawing programs keep both without the program, and the
// interpreter keeps its own copy of the subroutines.
TEST(ScriptParser, StatementListsKeepTheirTreeAlive) {
  AstStmtList statements;
  std::unordered_map<std::u16string, ScriptSubroutine> subroutines;
  {
    ScriptProgram program = ParseScript(u"let x = \"half of \" & twice(21)\nprint x\n"
                                        u"sub twice(n)\n  return n * 2\nend sub\n");
    ASSERT_TRUE(program.errors.empty());
    statements = program.statements;
    subroutines = std::move(program.subroutines);
  }
  std::u16string printed;
  auto context = std::make_shared<ScriptRunContext>();
  context->print = [&](const std::u16string& line) { printed += line + u"\n"; };
  ScriptInterpreter interpreter;
  interpreter.context = context;
  RegisterScriptBuiltins(interpreter.builtins);
  EXPECT_TRUE(interpreter.Run(statements, subroutines));
  EXPECT_EQ(printed, u"half of 42\n");
  // A subroutine table alone, called from another program's statements.
  statements = AstStmtList();
  const ScriptProgram caller = ParseScript(u"print twice(4) + twice(0.25)\n");
  printed.clear();
  EXPECT_TRUE(interpreter.Run(caller.statements, subroutines));
  EXPECT_EQ(printed, u"8.5\n");
}

// Nodes with the same name share one record; different names do not.
TEST(ScriptParser, NamesAreStoredOncePerProgram) {
  const ScriptProgram program = ParseScript(u"let total = 1\ntotal = total + totals\n");
  ASSERT_EQ(program.statements.size(), 2u);
  const AstExprNode& declared = *program.statements[0]->target;
  const AstStmtNode& assign = *program.statements[1];
  EXPECT_EQ(assign.target->name, declared.name);
  EXPECT_EQ(assign.value->left->name, declared.name);
  EXPECT_NE(assign.value->right->name, declared.name);
  EXPECT_EQ(assign.value->right->name->text, u"totals");
  EXPECT_EQ(declared.name->hash, HashScriptName(u"total"));
}

}  // namespace
}  // namespace script
