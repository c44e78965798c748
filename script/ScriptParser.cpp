// The script parser: statements, subroutines and expressions by precedence.
#include "script/ScriptParser.h"

#include <functional>

#include "script/ScriptValue.h"

namespace script {
namespace {

using K = ScriptTokenKind;

AstExprPtr MakeExpr(AstExprKind kind, int32_t line) {
  auto node = std::make_shared<AstExprNode>();
  node->kind = kind;
  node->line = line;
  return node;
}

AstStmtPtr MakeStmt(AstStmtKind kind, int32_t line) {
  auto node = std::make_shared<AstStmtNode>();
  node->kind = kind;
  node->line = line;
  return node;
}

bool IsPureOperand(const AstExprPtr& node) {
  return node && (node->kind == AstExprKind::Identifier ||
                  (node->kind == AstExprKind::NumberLit && node->isInteger) || node->pureArithmetic);
}

AstExprPtr MakeInfix(const ScriptToken& token, AstOperator op, AstExprPtr left, AstExprPtr right) {
  auto node = MakeExpr(AstExprKind::InfixOp, token.line);
  node->pureArithmetic = (op == AstOperator::Add || op == AstOperator::Subtract || op == AstOperator::Multiply) &&
                         IsPureOperand(left) && IsPureOperand(right);
  node->op = op;
  node->opText = token.text;
  node->left = std::move(left);
  node->right = std::move(right);
  return node;
}

AstExprPtr MakeZero(int32_t line) {
  auto node = MakeExpr(AstExprKind::NumberLit, line);
  node->isInteger = true;
  return node;
}

}  // namespace

size_t HashScriptName(const std::u16string& name) { return std::hash<std::u16string>{}(name); }

// Holds levels of nesting for the scope of one parse step.
class ScriptParser::DepthGuard {
 public:
  explicit DepthGuard(ScriptParser& parser) : parser_(parser) {}
  ~DepthGuard() {
    for (int32_t i = 0; i < levels_; ++i) parser_.LeaveLevel();
  }
  bool Enter() {
    ++levels_;
    return parser_.EnterLevel();
  }

 private:
  ScriptParser& parser_;
  int32_t levels_ = 0;
};

std::shared_ptr<const std::u16string> ScriptParser::Intern(const std::u16string& name) {
  auto& slot = names_[name];
  if (!slot) slot = std::make_shared<const std::u16string>(name);
  return slot;
}

const ScriptToken& ScriptParser::Current() const { return Peek(0); }

const ScriptToken& ScriptParser::Peek(size_t ahead) const {
  static const ScriptToken kEnd{};
  const size_t index = position_ + ahead;
  if (index < tokens_.size()) return tokens_[index];
  return tokens_.empty() ? kEnd : tokens_.back();
}

void ScriptParser::Advance() {
  if (position_ + 1 < tokens_.size()) ++position_;
}

void ScriptParser::SkipLineEnds() {
  while (At(K::Newline)) Advance();
}

void ScriptParser::ExpectEndOfLine() {
  if (At(K::Newline)) {
    Advance();
    return;
  }
  if (At(K::EndOfInput)) return;
  RecordError(Current().line, u"Expected end of line");
  while (!At(K::Newline) && !At(K::EndOfInput)) Advance();
  if (At(K::Newline)) Advance();
}

void ScriptParser::RecordError(int32_t line, std::u16string message) {
  if (!stopErrors_) errors_.push_back({line, std::move(message)});
}

bool ScriptParser::EnterLevel() {
  ++depth_;
  if (depth_ <= kMaxParseDepth) return true;
  RecordError(Current().line, u"Nesting too deep (the limit is 200 levels)");
  stopErrors_ = true;
  position_ = tokens_.empty() ? 0 : tokens_.size() - 1;
  return false;
}

ScriptProgram ScriptParser::ParseProgram() {
  ScriptProgram program;
  SkipLineEnds();
  while (!At(K::EndOfInput)) {
    if (At(K::Sub)) {
      ParseSubroutine(program);
    } else if (auto statement = ParseStatement()) {
      program.statements.push_back(std::move(statement));
    }
    SkipLineEnds();
  }
  program.errors = std::move(errors_);
  return program;
}

void ScriptParser::ParseSubroutine(ScriptProgram& program) {
  ScriptSubroutine sub;
  sub.line = Current().line;
  Advance();
  if (!At(K::Identifier)) {
    RecordError(sub.line, u"Expected subroutine name after 'sub'");
    return;
  }
  sub.name = Current().text;
  Advance();
  if (!At(K::LeftParen)) {
    RecordError(sub.line, u"Expected '(' after subroutine name");
    return;
  }
  Advance();
  if (!At(K::RightParen)) {
    while (true) {
      if (!At(K::Identifier)) {
        RecordError(Current().line, u"Expected parameter name");
        break;
      }
      sub.parameters.push_back(Current().text);
      Advance();
      if (!At(K::Comma)) break;
      Advance();
    }
  }
  if (!At(K::RightParen)) {
    RecordError(Current().line, u"Expected ')' after parameter list");
    return;
  }
  Advance();
  ExpectEndOfLine();
  while (true) {
    SkipLineEnds();
    if (At(K::EndOfInput)) {
      RecordError(Current().line, u"Expected 'end sub' to close subroutine starting on line " +
                                      ScriptValue(sub.line).ToString());
      return;
    }
    if (At(K::End) && Peek(1).kind == K::Sub) {
      Advance();
      Advance();
      break;
    }
    if (At(K::Sub)) {
      RecordError(Current().line, u"Nested subroutines are not supported");
      return;
    }
    if (auto statement = ParseStatement()) sub.body.push_back(std::move(statement));
  }
  ExpectEndOfLine();
  if (program.subroutines.contains(sub.name)) {
    RecordError(sub.line, u"Duplicate subroutine: " + sub.name);
    return;
  }
  program.subroutineOrder.push_back(sub.name);
  std::u16string name = sub.name;
  program.subroutines.emplace(std::move(name), std::move(sub));
}

AstStmtPtr ScriptParser::ParseStatement() {
  SkipLineEnds();
  DepthGuard guard(*this);
  if (!guard.Enter()) return nullptr;
  return ParseStatementBody();
}

AstStmtPtr ScriptParser::ParseStatementBody() {
  const ScriptToken& first = Current();
  const int32_t line = first.line;
  switch (first.kind) {
    case K::Let: {
      Advance();
      auto statement = MakeStmt(AstStmtKind::Let, line);
      statement->target = ParsePostfix();
      if (!At(K::Assign)) {
        RecordError(line, u"Expected '=' in let statement");
        return nullptr;
      }
      Advance();
      statement->value = ParseExpression();
      ExpectEndOfLine();
      return statement;
    }
    case K::Print: {
      Advance();
      auto statement = MakeStmt(AstStmtKind::Print, line);
      statement->value = ParseExpression();
      ExpectEndOfLine();
      return statement;
    }
    case K::Stop:
    case K::Break:
    case K::Continue: {
      const auto kind = first.kind == K::Stop    ? AstStmtKind::Stop
                        : first.kind == K::Break ? AstStmtKind::Break
                                                 : AstStmtKind::Continue;
      Advance();
      ExpectEndOfLine();
      return MakeStmt(kind, line);
    }
    case K::Return: {
      Advance();
      auto statement = MakeStmt(AstStmtKind::Return, line);
      if (!At(K::Newline) && !At(K::EndOfInput)) statement->value = ParseExpression();
      ExpectEndOfLine();
      return statement;
    }
    case K::Global: {
      Advance();
      if (!At(K::Identifier)) {
        RecordError(line, u"Expected variable name after 'global'");
        return nullptr;
      }
      auto statement = MakeStmt(AstStmtKind::Global, line);
      statement->name = Current().text;
      statement->nameHash = HashScriptName(statement->name);
      statement->nameKey = Intern(statement->name);
      Advance();
      ExpectEndOfLine();
      return statement;
    }
    case K::If: return ParseIf(line);
    case K::While: return ParseWhile(line);
    case K::For: return ParseFor(line);
    default: break;
  }
  statementStart_ = true;
  AstExprPtr expression = ParseExpression();
  statementStart_ = false;
  AstStmtPtr statement;
  if (At(K::Assign)) {
    Advance();
    statement = MakeStmt(AstStmtKind::Assign, line);
    statement->target = std::move(expression);
    statement->value = ParseExpression();
  } else {
    statement = MakeStmt(AstStmtKind::ExprStmt, line);
    statement->value = std::move(expression);
  }
  ExpectEndOfLine();
  return statement;
}

AstStmtList ScriptParser::ParseBlock(std::initializer_list<ScriptTokenKind> enders, const char16_t* subMessage) {
  AstStmtList statements;
  while (true) {
    SkipLineEnds();
    if (At(K::EndOfInput)) break;
    bool ended = false;
    for (ScriptTokenKind kind : enders) ended = ended || At(kind);
    if (ended) break;
    if (At(K::Sub)) {
      RecordError(Current().line, subMessage);
      break;
    }
    if (auto statement = ParseStatement()) statements.push_back(std::move(statement));
  }
  return statements;
}

AstStmtPtr ScriptParser::ParseIf(int32_t line) {
  Advance();
  auto statement = MakeStmt(AstStmtKind::If, line);
  statement->value = ParseExpression();
  if (At(K::Then))
    Advance();
  else
    RecordError(line, u"Expected 'then' after condition");
  ExpectEndOfLine();
  const char16_t* subMessage = u"Expected 'endif' to close 'if' before subroutine declaration";
  statement->body = ParseBlock({K::Else, K::Endif}, subMessage);
  if (At(K::Else)) {
    Advance();
    ExpectEndOfLine();
    statement->elseBody = ParseBlock({K::Endif}, subMessage);
  }
  if (At(K::Endif)) {
    Advance();
    ExpectEndOfLine();
  } else {
    RecordError(Current().line, u"Expected 'endif' to close 'if'");
  }
  return statement;
}

AstStmtPtr ScriptParser::ParseWhile(int32_t line) {
  Advance();
  auto statement = MakeStmt(AstStmtKind::While, line);
  statement->value = ParseExpression();
  ExpectEndOfLine();
  statement->body = ParseBlock({K::Wend}, u"Expected 'wend' to close 'while' before subroutine declaration");
  if (At(K::Wend)) {
    Advance();
    ExpectEndOfLine();
  } else {
    RecordError(Current().line, u"Expected 'wend' to close 'while'");
  }
  return statement;
}

AstStmtPtr ScriptParser::ParseFor(int32_t line) {
  Advance();
  if (!At(K::Identifier)) {
    RecordError(line, u"Expected variable name after 'for'");
    return nullptr;
  }
  std::u16string variable = Current().text;
  Advance();
  AstStmtPtr statement;
  const char16_t* subMessage;
  const char16_t* missingMessage;
  if (At(K::In)) {
    Advance();
    statement = MakeStmt(AstStmtKind::ForIn, line);
    statement->value = ParseExpression();
    subMessage = u"Expected 'next' to close 'for in' before subroutine declaration";
    missingMessage = u"Expected 'next' to close 'for in'";
  } else if (At(K::Assign)) {
    Advance();
    statement = MakeStmt(AstStmtKind::For, line);
    statement->start = ParseExpression();
    if (!At(K::To)) {
      RecordError(line, u"Expected 'to' in for loop");
      return nullptr;
    }
    Advance();
    statement->end = ParseExpression();
    if (At(K::Step)) {
      Advance();
      statement->step = ParseExpression();
    }
    subMessage = u"Expected 'next' to close 'for' before subroutine declaration";
    missingMessage = u"Expected 'next' to close 'for'";
  } else {
    RecordError(line, u"Expected '=' or 'in' after loop variable");
    return nullptr;
  }
  statement->name = variable;
  statement->nameHash = HashScriptName(variable);
  statement->nameKey = Intern(variable);
  ExpectEndOfLine();
  statement->body = ParseBlock({K::Next}, subMessage);
  if (At(K::Next)) {
    Advance();
    ParseNextName(variable);
    ExpectEndOfLine();
  } else {
    RecordError(Current().line, missingMessage);
  }
  return statement;
}

void ScriptParser::ParseNextName(const std::u16string& variable) {
  if (!At(K::Identifier)) return;
  if (Current().text != variable)
    RecordError(Current().line, u"Expected 'next " + variable + u"' to match opening loop variable");
  Advance();
}

AstExprPtr ScriptParser::ParseExpression() { return ParseOr(); }

AstExprPtr ScriptParser::ParseOr() {
  DepthGuard guard(*this);
  AstExprPtr left = ParseAnd();
  while (At(K::Or)) {
    const ScriptToken& token = Current();
    if (!guard.Enter()) return left;
    Advance();
    left = MakeInfix(token, AstOperator::Or, std::move(left), ParseAnd());
  }
  return left;
}

AstExprPtr ScriptParser::ParseAnd() {
  DepthGuard guard(*this);
  AstExprPtr left = ParseComparison();
  while (At(K::And)) {
    const ScriptToken& token = Current();
    if (!guard.Enter()) return left;
    Advance();
    left = MakeInfix(token, AstOperator::And, std::move(left), ParseComparison());
  }
  return left;
}

AstExprPtr ScriptParser::ParseComparison() {
  DepthGuard guard(*this);
  AstExprPtr left = ParseAdditive();
  AstOperator op;
  switch (Current().kind) {
    case K::Equal: op = AstOperator::Equal; break;
    case K::NotEqual: op = AstOperator::NotEqual; break;
    case K::Less: op = AstOperator::Less; break;
    case K::Greater: op = AstOperator::Greater; break;
    case K::LessEqual: op = AstOperator::LessEqual; break;
    case K::GreaterEqual: op = AstOperator::GreaterEqual; break;
    case K::Assign:
      if (statementStart_) return left;
      op = AstOperator::Equal;
      break;
    default: return left;
  }
  ScriptToken token = Current();
  if (token.kind == K::Assign) {
    RecordError(token.line, u"Use '==' for equality comparison, not '='");
    token.text = u"==";
  }
  if (!guard.Enter()) return left;
  Advance();
  return MakeInfix(token, op, std::move(left), ParseAdditive());
}

AstExprPtr ScriptParser::ParseAdditive() {
  DepthGuard guard(*this);
  AstExprPtr left = ParseMultiplicative();
  while (At(K::Plus) || At(K::Minus) || At(K::Ampersand)) {
    const ScriptToken& token = Current();
    const AstOperator op = At(K::Plus) ? AstOperator::Add : At(K::Minus) ? AstOperator::Subtract : AstOperator::Concat;
    if (!guard.Enter()) return left;
    Advance();
    left = MakeInfix(token, op, std::move(left), ParseMultiplicative());
  }
  return left;
}

AstExprPtr ScriptParser::ParseMultiplicative() {
  DepthGuard guard(*this);
  AstExprPtr left = ParseUnary();
  while (At(K::Star) || At(K::Slash)) {
    const ScriptToken& token = Current();
    const AstOperator op = At(K::Star) ? AstOperator::Multiply : AstOperator::Divide;
    if (!guard.Enter()) return left;
    Advance();
    left = MakeInfix(token, op, std::move(left), ParseUnary());
  }
  return left;
}

AstExprPtr ScriptParser::ParseUnary() {
  if (!At(K::Minus) && !At(K::Not)) return ParsePostfix();
  const ScriptToken& token = Current();
  DepthGuard guard(*this);
  if (!guard.Enter()) return MakeZero(token.line);
  Advance();
  auto node = MakeExpr(AstExprKind::PrefixOp, token.line);
  node->op = token.kind == K::Minus ? AstOperator::Negate : AstOperator::Not;
  node->opText = token.text;
  node->left = ParseUnary();
  node->pureArithmetic = node->op == AstOperator::Negate && IsPureOperand(node->left);
  return node;
}

AstExprPtr ScriptParser::ParsePostfix() {
  DepthGuard guard(*this);
  AstExprPtr object = ParsePrimary();
  while (At(K::Dot) || At(K::LeftBracket)) {
    const int32_t line = Current().line;
    const bool member = At(K::Dot);
    if (!guard.Enter()) return object;
    Advance();
    if (member) {
      if (!At(K::Identifier)) {
        RecordError(line, u"Expected member name after '.'");
        break;
      }
      std::u16string name = Current().text;
      Advance();
      AstExprPtr node;
      if (At(K::LeftParen)) {
        Advance();
        node = MakeExpr(AstExprKind::MethodCall, line);
        node->arguments = ParseArguments();
        if (At(K::RightParen))
          Advance();
        else
          RecordError(line, u"Expected ')' after method arguments");
      } else {
        node = MakeExpr(AstExprKind::Member, line);
      }
      node->name = std::move(name);
      node->left = std::move(object);
      object = std::move(node);
    } else {
      auto node = MakeExpr(AstExprKind::Index, line);
      node->left = std::move(object);
      node->right = ParseExpression();
      if (At(K::RightBracket))
        Advance();
      else
        RecordError(line, u"Expected ']' after index");
      object = std::move(node);
    }
  }
  return object;
}

AstExprPtr ScriptParser::ParsePrimary() {
  const int32_t line = Current().line;
  DepthGuard guard(*this);
  if (!guard.Enter()) return MakeZero(line);
  return ParsePrimaryBody();
}

AstExprPtr ScriptParser::ParsePrimaryBody() {
  const ScriptToken& token = Current();
  const int32_t line = token.line;
  switch (token.kind) {
    case K::Number: {
      auto node = MakeExpr(AstExprKind::NumberLit, line);
      node->number = token.number;
      node->isInteger = token.isInteger;
      node->intValue = ScriptValue(token.number).ToInt();
      Advance();
      return node;
    }
    case K::String: {
      if (token.text.size() > StringLengthLimit) RecordError(line, std::u16string(kStringTooLong));
      auto node = MakeExpr(AstExprKind::StringLit, line);
      node->text = token.text;
      Advance();
      return node;
    }
    case K::True:
    case K::False: {
      auto node = MakeExpr(AstExprKind::BoolLit, line);
      node->boolValue = token.kind == K::True;
      Advance();
      return node;
    }
    case K::Null: Advance(); return MakeExpr(AstExprKind::NullLit, line);
    case K::Identifier: {
      std::u16string name = token.text;
      Advance();
      AstExprPtr node;
      if (At(K::LeftParen)) {
        Advance();
        node = MakeExpr(AstExprKind::Call, line);
        node->arguments = ParseArguments();
        if (At(K::RightParen))
          Advance();
        else
          RecordError(line, u"Expected ')' after function arguments");
      } else {
        node = MakeExpr(AstExprKind::Identifier, line);
      }
      node->name = std::move(name);
      node->nameHash = HashScriptName(node->name);
      node->nameKey = Intern(node->name);
      return node;
    }
    case K::LeftParen: {
      Advance();
      AstExprPtr inner = ParseExpression();
      if (At(K::RightParen))
        Advance();
      else
        RecordError(line, u"Expected ')'");
      return inner;
    }
    case K::LeftBracket: {
      Advance();
      auto node = MakeExpr(AstExprKind::ArrayLit, line);
      if (At(K::RightBracket)) {
        Advance();
        return node;
      }
      while (true) {
        node->arguments.push_back(ParseExpression());
        if (!At(K::Comma)) break;
        Advance();
      }
      if (At(K::RightBracket))
        Advance();
      else
        RecordError(line, u"Expected ']' after array literal");
      return node;
    }
    default: {
      RecordError(line, u"Unexpected token: '" + token.text + u"'");
      Advance();
      return MakeExpr(AstExprKind::NullLit, line);
    }
  }
}

std::vector<AstExprPtr> ScriptParser::ParseArguments() {
  std::vector<AstExprPtr> arguments;
  if (At(K::RightParen)) return arguments;
  while (true) {
    arguments.push_back(ParseExpression());
    if (!At(K::Comma)) break;
    Advance();
  }
  return arguments;
}

ScriptProgram ParseScript(std::u16string_view text) {
  if (text.size() > StringLengthLimit) {
    ScriptProgram refused;
    refused.errors.push_back({1, std::u16string(kScriptTooLong)});
    return refused;
  }
  ScriptLexer lexer(text);
  const std::vector<ScriptToken> tokens = lexer.Tokenize();
  ScriptParser parser(tokens);
  return parser.ParseProgram();
}

}  // namespace script
