// Recursive-descent parser from tokens to a ScriptProgram. It records every
// error with its line and goes on, so a program with errors is still a tree.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/ScriptAst.h"
#include "script/ScriptLexer.h"

namespace script {

// Greatest nesting of statements inside blocks and of primaries inside
// parentheses, brackets and arguments, each counting one level.
constexpr int32_t kMaxParseDepth = 200;
// Greatest number of prefix, infix and postfix operators one inside the
// other, which do not count as nesting: the checks, the compiler and the
// run walk the tree by recursion, so with the nesting limit this bounds the
// tree's height, and the stack they need, at 1,200.
constexpr int32_t kMaxChainedOperators = 1000;
inline constexpr std::u16string_view kExpressionTooDeep = u"Expression too long (the limit is 1,000 chained operators)";

class ScriptParser {
 public:
  // `tokens` must end with EndOfInput and outlive the parser.
  explicit ScriptParser(const std::vector<ScriptToken>& tokens);
  // Reads the tokens from `lexer` as it goes, holding no more than two at a
  // time; the lexer must outlive the parser.
  explicit ScriptParser(ScriptLexer& lexer);

  ScriptProgram ParseProgram();

 private:
  class DepthGuard;

  const ScriptToken& Current() const;
  // `ahead` is 0 or 1: the parser never looks further.
  const ScriptToken& Peek(size_t ahead) const;
  bool At(ScriptTokenKind kind) const { return Current().kind == kind; }
  void Advance();
  void SkipLineEnds();
  void ExpectEndOfLine();
  void RecordError(int32_t line, std::u16string message);
  // Each false when its limit was passed. A level is a statement or a
  // primary; a link is an operator.
  bool EnterLevel();
  bool EnterLink();
  void LeaveLevel() { --depth_; }
  void LeaveLink() { --links_; }
  bool PassLimit(std::u16string message);

  void ParseSubroutine(ScriptProgram& program);
  AstStmtNode* ParseStatement();
  AstStmtNode* ParseStatementBody();
  // Statements up to one of `enders`, EndOfInput or a `sub` keyword (which
  // records `subMessage`).
  AstStmtSpan ParseBlock(std::initializer_list<ScriptTokenKind> enders, const char16_t* subMessage);
  AstStmtNode* ParseIf(int32_t line);
  AstStmtNode* ParseWhile(int32_t line);
  AstStmtNode* ParseFor(int32_t line);
  void ParseNextName(const std::u16string& variable);
  // Moves to the end of the input, so that every open construct ends.
  void SkipToEnd();

  AstExprNode* MakeExpr(AstExprKind kind, int32_t line);
  AstStmtNode* MakeStmt(AstStmtKind kind, int32_t line);
  AstExprNode* MakeInfix(int32_t line, AstOperator op, AstExprPtr left, AstExprPtr right);
  AstExprNode* MakeZero(int32_t line);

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
  AstExprSpan ParseArguments();

  // The tokens: a whole list, or a lexer with a window of the current token
  // and the one after it.
  const std::vector<ScriptToken>* tokens_ = nullptr;
  size_t position_ = 0;
  ScriptLexer* lexer_ = nullptr;
  mutable std::array<ScriptToken, 2> window_;
  mutable size_t windowCount_ = 0;

  int32_t depth_ = 0;
  int32_t links_ = 0;
  bool stopErrors_ = false;
  bool statementStart_ = false;
  std::vector<ScriptParseError> errors_;
  std::shared_ptr<AstArena> arena_;
  std::unordered_map<std::u16string_view, const AstName*> names_;

  const AstName* Intern(std::u16string name);
};

// Lexes and parses a script text.
ScriptProgram ParseScript(std::u16string_view text);

}  // namespace script
