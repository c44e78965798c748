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
// Greatest number of operators (prefix, infix and postfix) one inside
// another, counted down the tree as it is built: in "a + b + c" the first
// "+" is an operand of the second, and a bracketed or argument expression
// brings its operators into those around it. The checks, the compiler and
// the run walk the tree by recursion; on any path down it the levels stay
// within the nesting limit, so with this limit the tree's height, and the
// stack they need, stays within 1,200 nodes.
constexpr int32_t kMaxChainedOperators = 1000;
inline constexpr std::u16string_view kExpressionTooDeep =
    u"Expression too deep (the limit is 1,000 operators one inside another)";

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
  // An expression as built, with the most operators on a path down it.
  struct ParsedExpr {
    AstExprPtr node = nullptr;
    int32_t operators = 0;
  };

  const ScriptToken& Current() const;
  // `ahead` is 0 or 1: the parser never looks further.
  const ScriptToken& Peek(size_t ahead) const;
  bool At(ScriptTokenKind kind) const { return Current().kind == kind; }
  void Advance();
  void SkipLineEnds();
  void ExpectEndOfLine();
  void RecordError(int32_t line, std::u16string message);
  // False when the nesting limit was passed. A level is a statement or a
  // primary.
  bool EnterLevel();
  void LeaveLevel() { --depth_; }
  // False when an operator at `line` over `operators` operators one inside
  // another passes the operator limit.
  bool FitsOperators(int32_t operators, int32_t line);
  bool PassLimit(int32_t line, std::u16string message);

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
  // `left` becomes `left` op `right`, unless that passes the operator limit.
  bool AddInfix(ParsedExpr& left, int32_t line, AstOperator op, const ParsedExpr& right);
  AstExprNode* MakeZero(int32_t line);

  ParsedExpr ParseExpression();
  ParsedExpr ParseOr();
  ParsedExpr ParseAnd();
  ParsedExpr ParseComparison();
  ParsedExpr ParseAdditive();
  ParsedExpr ParseMultiplicative();
  ParsedExpr ParseUnary();
  ParsedExpr ParsePostfix();
  ParsedExpr ParsePrimary();
  ParsedExpr ParsePrimaryBody();
  // Expressions separated by commas, none when ")" follows; `operators`
  // gets the most of any of them.
  AstExprSpan ParseArguments(int32_t& operators);
  AstExprSpan ParseList(int32_t& operators);

  // The tokens: a whole list, or a lexer with a window of the current token
  // and the one after it.
  const std::vector<ScriptToken>* tokens_ = nullptr;
  size_t position_ = 0;
  ScriptLexer* lexer_ = nullptr;
  mutable std::array<ScriptToken, 2> window_;
  mutable size_t windowCount_ = 0;

  int32_t depth_ = 0;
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
