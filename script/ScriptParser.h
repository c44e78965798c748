// Recursive-descent parser from tokens to a ScriptProgram. It records every
// error with its line and goes on, so a program with errors is still a tree.
#pragma once

#include <cstdint>
#include <vector>

#include "script/ScriptAst.h"
#include "script/ScriptLexer.h"

namespace script {

// Greatest nesting of the tree: statements inside blocks, primaries inside
// parentheses, brackets and arguments, and every link of a prefix, infix or
// postfix chain each count one level.
constexpr int32_t kMaxParseDepth = 200;

class ScriptParser {
 public:
  // `tokens` must end with EndOfInput and outlive the parser.
  explicit ScriptParser(const std::vector<ScriptToken>& tokens) : tokens_(tokens) {}

  ScriptProgram ParseProgram();

 private:
  class DepthGuard;

  const ScriptToken& Current() const;
  const ScriptToken& Peek(size_t ahead) const;
  bool At(ScriptTokenKind kind) const { return Current().kind == kind; }
  void Advance();
  void SkipLineEnds();
  void ExpectEndOfLine();
  void RecordError(int32_t line, std::u16string message);
  bool EnterLevel();  // false when the nesting limit was passed
  void LeaveLevel() { --depth_; }

  void ParseSubroutine(ScriptProgram& program);
  AstStmtPtr ParseStatement();
  AstStmtPtr ParseStatementBody();
  // Statements up to one of `enders`, EndOfInput or a `sub` keyword (which
  // records `subMessage`).
  AstStmtList ParseBlock(std::initializer_list<ScriptTokenKind> enders, const char16_t* subMessage);
  AstStmtPtr ParseIf(int32_t line);
  AstStmtPtr ParseWhile(int32_t line);
  AstStmtPtr ParseFor(int32_t line);
  void ParseNextName(const std::u16string& variable);

  AstExprPtr ParseExpression();
  AstExprPtr ParseOr();
  AstExprPtr ParseAnd();
  AstExprPtr ParseComparison();
  AstExprPtr ParseAdditive();
  AstExprPtr ParseMultiplicative();
  AstExprPtr ParseUnary();
  AstExprPtr ParsePostfix();
  AstExprPtr ParsePrimary();
  AstExprPtr ParsePrimaryBody();
  std::vector<AstExprPtr> ParseArguments();

  const std::vector<ScriptToken>& tokens_;
  size_t position_ = 0;
  int32_t depth_ = 0;
  bool stopErrors_ = false;
  bool statementStart_ = false;
  std::vector<ScriptParseError> errors_;
  std::unordered_map<std::u16string, std::shared_ptr<const std::u16string>> names_;

  std::shared_ptr<const std::u16string> Intern(const std::u16string& name);
};

// Lexes and parses a script text.
ScriptProgram ParseScript(std::u16string_view text);

}  // namespace script
