// The script parser: statements, subroutines and expressions by precedence.
#include "script/ScriptParser.h"

#include <algorithm>
#include <functional>

#include "script/ScriptValue.h"

namespace script {
namespace {

using K = ScriptTokenKind;

// Builds the syntax tree of a script by recursive descent, with one method per precedence level.
// ParseProgram loops over statements and subroutines; a statement asks ParseExpression for its
// expressions and ParseBlock for its nested statements. Tokens come from a finished vector or
// straight from a lexer through a small window, and Peek and Advance hide which. Errors are
// collected in errors_ while parsing goes on, so one pass can report several; passing a size limit
// instead jumps to the end of the input and silences further errors. Nodes and names live in an
// arena that the finished program shares.
bool IsPureOperand(AstExprPtr node) {
  return node && (node->kind == AstExprKind::Identifier ||
                  (node->kind == AstExprKind::NumberLit && node->isInteger) || node->pureArithmetic);
}

}  // namespace

size_t HashScriptName(const std::u16string& name) { return std::hash<std::u16string>{}(name); }

// Holds a level of nesting for the scope of one parse step.
class ScriptParser::DepthGuard {
 public:
  explicit DepthGuard(ScriptParser& parser) : parser_(parser) {}
  ~DepthGuard() {
    // Given back even when Enter was refused, because EnterLevel counts the level before it tests
    // the limit.
    if (entered_) parser_.LeaveLevel();
  }
  bool Enter() {
    entered_ = true;
    return parser_.EnterLevel();
  }

 private:
  ScriptParser& parser_;
  bool entered_ = false;
};

// Keeps a pointer to the tokens, so the vector must outlive the parser. Unless it is empty it must
// end with EndOfInput: Advance stays on the last token, and ParseProgram loops until it sees that
// kind.
ScriptParser::ScriptParser(const std::vector<ScriptToken>& tokens)
    : tokens_(&tokens), arena_(std::make_shared<AstArena>()) {}

ScriptParser::ScriptParser(ScriptLexer& lexer) : lexer_(&lexer), arena_(std::make_shared<AstArena>()) {}

// Gives one AstName per distinct text, so that equal names in the tree share a pointer.
const AstName* ScriptParser::Intern(std::u16string name) {
  const auto found = names_.find(name);
  if (found != names_.end()) return found->second;
  const size_t hash = HashScriptName(name);
  const AstName* stored = arena_->AddName(std::move(name), hash);
  names_.emplace(stored->text, stored);
  return stored;
}

AstExprNode* ScriptParser::MakeExpr(AstExprKind kind, int32_t line) {
  AstExprNode* node = arena_->New<AstExprNode>();
  node->kind = kind;
  node->line = line;
  return node;
}

AstStmtNode* ScriptParser::MakeStmt(AstStmtKind kind, int32_t line) {
  AstStmtNode* node = arena_->New<AstStmtNode>();
  node->kind = kind;
  node->line = line;
  return node;
}

// Joins `left` and `right` under a new node and puts the result in `left`, which makes operator
// chains group to the left. `operators` is the height of the operator tree: in a + b + c the first
// sum has max(0, 0) + 1 = 1 and the second max(1, 0) + 1 = 2. When the height is over the limit,
// `left` stays as it was.
bool ScriptParser::AddInfix(ParsedExpr& left, int32_t line, AstOperator op, const ParsedExpr& right) {
  const int32_t operators = std::max(left.operators, right.operators) + 1;
  if (!FitsOperators(operators, line)) return false;
  AstExprNode* node = MakeExpr(AstExprKind::InfixOp, line);
  // Marks trees of +, - and * over names and integer literals: a + 2 * b qualifies, a / 2 and a +
  // 1.5 do not.
  node->pureArithmetic = (op == AstOperator::Add || op == AstOperator::Subtract || op == AstOperator::Multiply) &&
                         IsPureOperand(left.node) && IsPureOperand(right.node);
  node->op = op;
  node->left = left.node;
  node->right = right.node;
  left = {node, operators};
  return true;
}

// Fills the operand's place when a limit was passed, so that callers still get a node.
AstExprNode* ScriptParser::MakeZero(int32_t line) {
  AstExprNode* node = MakeExpr(AstExprKind::NumberLit, line);
  node->isInteger = true;
  node->number = 0.0;
  node->intValue = 0;
  return node;
}

const ScriptToken& ScriptParser::Current() const { return Peek(0); }

// Reading past the last token yields the EndOfInput token. A lexer fills
// the window on demand (the window is cache, not state the caller sees).
const ScriptToken& ScriptParser::Peek(size_t ahead) const {
  static const ScriptToken kEnd{};
  if (lexer_) {
    ahead = std::min<size_t>(ahead, window_.size() - 1);
    // Stops reading at EndOfInput. The test for an empty window comes first because windowCount_ -
    // 1 would wrap around.
    while (windowCount_ <= ahead &&
           (windowCount_ == 0 || window_[windowCount_ - 1].kind != ScriptTokenKind::EndOfInput))
      window_[windowCount_++] = lexer_->Next();
    return window_[std::min(ahead, windowCount_ - 1)];
  }
  const size_t index = position_ + ahead;
  if (index < tokens_->size()) return (*tokens_)[index];
  return tokens_->empty() ? kEnd : tokens_->back();
}

void ScriptParser::Advance() {
  if (lexer_) {
    // Makes sure the window holds the token to drop; without it windowCount_ could be 0 and wrap
    // below.
    Peek(0);
    // EndOfInput is not consumed, so calls past the end change nothing.
    if (window_[0].kind == ScriptTokenKind::EndOfInput) return;
    // Overwrites window_[0]: a reference from Current() does not keep its token across this call,
    // so callers copy what they need first.
    if (windowCount_ == 2) window_[0] = std::move(window_[1]);
    --windowCount_;
    return;
  }
  if (position_ + 1 < tokens_->size()) ++position_;
}

void ScriptParser::SkipToEnd() {
  if (lexer_) {
    while (!At(K::EndOfInput)) Advance();
    return;
  }
  position_ = tokens_->empty() ? 0 : tokens_->size() - 1;
}

void ScriptParser::SkipLineEnds() {
  while (At(K::Newline)) Advance();
}

// Closes a statement's line. Anything left on it gives one error and is skipped, so the next
// statement starts on a fresh line.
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
  if (++depth_ > kMaxParseDepth) return PassLimit(Current().line, u"Nesting too deep (the limit is 200 levels)");
  return true;
}

bool ScriptParser::FitsOperators(int32_t operators, int32_t line) {
  // PassLimit returns false, so a refusal has already been recorded when the caller sees it.
  return operators <= kMaxChainedOperators || PassLimit(line, std::u16string(kExpressionTooDeep));
}

// Records the error and moves to the end, so that every open construct ends
// at once without further errors.
bool ScriptParser::PassLimit(int32_t line, std::u16string message) {
  // Recorded before stopErrors_ is set, since RecordError would otherwise drop this message too.
  RecordError(line, std::move(message));
  stopErrors_ = true;
  SkipToEnd();
  return false;
}

ScriptProgram ScriptParser::ParseProgram() {
  ScriptProgram program;
  std::vector<AstStmtPtr> statements;
  SkipLineEnds();
  while (!At(K::EndOfInput)) {
    if (At(K::Sub)) {
      ParseSubroutine(program);
    } else if (AstStmtPtr statement = ParseStatement()) {
      statements.push_back(statement);
    }
    SkipLineEnds();
  }
  program.statements = AstStmtList(arena_, arena_->Store(statements));
  program.errors = std::move(errors_);
  names_.clear();
  return program;
}

// Parses `sub name(a, b)`, its body and `end sub`, and adds it to the program at the very end. An
// early return leaves the subroutine out, and ParseProgram reads on from the token where it
// stopped.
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
        // After a trailing comma, as in `sub f(a,)`, the ')' is still there to be matched below,
        // so the body is parsed all the same.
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
  std::vector<AstStmtPtr> body;
  while (true) {
    SkipLineEnds();
    if (At(K::EndOfInput)) {
      RecordError(Current().line, u"Expected 'end sub' to close subroutine starting on line " +
                                      ScriptValue(sub.line).ToString());
      return;
    }
    // The end mark is two words, which ParseBlock cannot test for and which needs the second token
    // of the window. A lone `end` goes on to ParseStatement.
    if (At(K::End) && Peek(1).kind == K::Sub) {
      Advance();
      Advance();
      break;
    }
    // The inner `sub` is left unread, so ParseProgram takes it up as a subroutine of its own; the
    // outer one is dropped.
    if (At(K::Sub)) {
      RecordError(Current().line, u"Nested subroutines are not supported");
      return;
    }
    if (AstStmtPtr statement = ParseStatement()) body.push_back(statement);
  }
  sub.body = AstStmtList(arena_, arena_->Store(body));
  ExpectEndOfLine();
  // Tested after the body so that the repeated definition is read to its end and its own errors
  // are found; the first one is kept.
  if (program.subroutines.contains(sub.name)) {
    RecordError(sub.line, u"Duplicate subroutine: " + sub.name);
    return;
  }
  program.subroutineOrder.push_back(sub.name);
  // The key gets its own copy because `sub` is moved in the same call.
  std::u16string name = sub.name;
  program.subroutines.emplace(std::move(name), std::move(sub));
}

// Holds one nesting level while the statement and the blocks inside it are parsed. Null means that
// an error was recorded and there is no statement to keep; callers skip it.
AstStmtNode* ScriptParser::ParseStatement() {
  SkipLineEnds();
  DepthGuard guard(*this);
  if (!guard.Enter()) return nullptr;
  return ParseStatementBody();
}

AstStmtNode* ScriptParser::ParseStatementBody() {
  const ScriptToken& first = Current();
  // Copied now, because `first` refers to a token that Advance may replace.
  const int32_t line = first.line;
  switch (first.kind) {
    case K::Let: {
      Advance();
      AstStmtNode* statement = MakeStmt(AstStmtKind::Let, line);
      // A postfix expression and not a full one: ParseExpression would read the '=' as a
      // comparison and report it.
      statement->target = ParsePostfix().node;
      if (!At(K::Assign)) {
        RecordError(line, u"Expected '=' in let statement");
        return nullptr;
      }
      Advance();
      statement->value = ParseExpression().node;
      ExpectEndOfLine();
      return statement;
    }
    case K::Print: {
      Advance();
      AstStmtNode* statement = MakeStmt(AstStmtKind::Print, line);
      statement->value = ParseExpression().node;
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
      AstStmtNode* statement = MakeStmt(AstStmtKind::Return, line);
      // A bare `return` leaves the value unset.
      if (!At(K::Newline) && !At(K::EndOfInput)) statement->value = ParseExpression().node;
      ExpectEndOfLine();
      return statement;
    }
    case K::Global: {
      Advance();
      if (!At(K::Identifier)) {
        RecordError(line, u"Expected variable name after 'global'");
        return nullptr;
      }
      AstStmtNode* statement = MakeStmt(AstStmtKind::Global, line);
      statement->name = Intern(Current().text);
      Advance();
      ExpectEndOfLine();
      return statement;
    }
    case K::If: return ParseIf(line);
    case K::While: return ParseWhile(line);
    case K::For: return ParseFor(line);
    default: break;
  }
  // While this is set, ParseComparison leaves '=' alone, so `a = 1` yields `a` here and becomes an
  // assignment below. It is cleared before the right side, where a second '=', as in a = b = 1, is
  // reported and read as a comparison.
  statementStart_ = true;
  AstExprPtr expression = ParseExpression().node;
  statementStart_ = false;
  AstStmtNode* statement;
  if (At(K::Assign)) {
    Advance();
    statement = MakeStmt(AstStmtKind::Assign, line);
    statement->target = expression;
    statement->value = ParseExpression().node;
  } else {
    statement = MakeStmt(AstStmtKind::ExprStmt, line);
    statement->value = expression;
  }
  ExpectEndOfLine();
  return statement;
}

// Collects statements up to a token in `enders`, which is left unread for the caller to check. The
// end of input stops it without a message, since the caller reports the missing end word; a `sub`
// is reported with `subMessage` and also left unread.
AstStmtSpan ScriptParser::ParseBlock(std::initializer_list<ScriptTokenKind> enders, const char16_t* subMessage) {
  std::vector<AstStmtPtr> statements;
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
    if (AstStmtPtr statement = ParseStatement()) statements.push_back(statement);
  }
  return arena_->Store(statements);
}

AstStmtNode* ScriptParser::ParseIf(int32_t line) {
  Advance();
  AstStmtNode* statement = MakeStmt(AstStmtKind::If, line);
  statement->value = ParseExpression().node;
  if (At(K::Then))
    Advance();
  else
    RecordError(line, u"Expected 'then' after condition");
  // The body starts on a new line: in `if a then print 1` the rest of the line is reported and
  // skipped.
  ExpectEndOfLine();
  const char16_t* subMessage = u"Expected 'endif' to close 'if' before subroutine declaration";
  statement->body = ParseBlock({K::Else, K::Endif}, subMessage);
  if (At(K::Else)) {
    Advance();
    ExpectEndOfLine();
    // `else` is no end word here, so a second one is reported as an unexpected token by
    // ParsePrimaryBody.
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

AstStmtNode* ScriptParser::ParseWhile(int32_t line) {
  Advance();
  AstStmtNode* statement = MakeStmt(AstStmtKind::While, line);
  statement->value = ParseExpression().node;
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

AstStmtNode* ScriptParser::ParseFor(int32_t line) {
  Advance();
  if (!At(K::Identifier)) {
    RecordError(line, u"Expected variable name after 'for'");
    return nullptr;
  }
  std::u16string variable = Current().text;
  Advance();
  AstStmtNode* statement;
  const char16_t* subMessage;
  const char16_t* missingMessage;
  if (At(K::In)) {
    Advance();
    statement = MakeStmt(AstStmtKind::ForIn, line);
    statement->value = ParseExpression().node;
    subMessage = u"Expected 'next' to close 'for in' before subroutine declaration";
    missingMessage = u"Expected 'next' to close 'for in'";
  } else if (At(K::Assign)) {
    Advance();
    statement = MakeStmt(AstStmtKind::For, line);
    statement->start = ParseExpression().node;
    if (!At(K::To)) {
      RecordError(line, u"Expected 'to' in for loop");
      return nullptr;
    }
    Advance();
    statement->end = ParseExpression().node;
    if (At(K::Step)) {
      Advance();
      statement->step = ParseExpression().node;
    }
    subMessage = u"Expected 'next' to close 'for' before subroutine declaration";
    missingMessage = u"Expected 'next' to close 'for'";
  } else {
    RecordError(line, u"Expected '=' or 'in' after loop variable");
    return nullptr;
  }
  statement->name = Intern(variable);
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

// The name after `next` is optional. A wrong one is reported but still consumed, so
// ExpectEndOfLine does not report it again.
void ScriptParser::ParseNextName(const std::u16string& variable) {
  if (!At(K::Identifier)) return;
  if (Current().text != variable)
    RecordError(Current().line, u"Expected 'next " + variable + u"' to match opening loop variable");
  Advance();
}

// Starts at the loosest level. From loose to tight the order is or, and, comparison, then + - &,
// then * /, prefix and postfix; so a + b * c has the product as its right operand.
ScriptParser::ParsedExpr ScriptParser::ParseExpression() { return ParseOr(); }

ScriptParser::ParsedExpr ScriptParser::ParseOr() {
  ParsedExpr left = ParseAnd();
  while (At(K::Or)) {
    const int32_t line = Current().line;
    Advance();
    if (!AddInfix(left, line, AstOperator::Or, ParseAnd())) break;
  }
  return left;
}

ScriptParser::ParsedExpr ScriptParser::ParseAnd() {
  ParsedExpr left = ParseComparison();
  while (At(K::And)) {
    const int32_t line = Current().line;
    Advance();
    if (!AddInfix(left, line, AstOperator::And, ParseComparison())) break;
  }
  return left;
}

// Takes at most one comparison: in a < b < c the second '<' is left over, and a statement then
// reports it through ExpectEndOfLine.
ScriptParser::ParsedExpr ScriptParser::ParseComparison() {
  ParsedExpr left = ParseAdditive();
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
  const int32_t line = Current().line;
  // Reported, yet parsed as '==', so that `if a = 1 then` gives a single error.
  if (At(K::Assign)) RecordError(line, u"Use '==' for equality comparison, not '='");
  Advance();
  AddInfix(left, line, op, ParseAdditive());
  return left;
}

ScriptParser::ParsedExpr ScriptParser::ParseAdditive() {
  ParsedExpr left = ParseMultiplicative();
  while (At(K::Plus) || At(K::Minus) || At(K::Ampersand)) {
    const int32_t line = Current().line;
    // '&' shares the level of + and -: a & b + c is (a & b) + c.
    const AstOperator op = At(K::Plus) ? AstOperator::Add : At(K::Minus) ? AstOperator::Subtract : AstOperator::Concat;
    Advance();
    if (!AddInfix(left, line, op, ParseMultiplicative())) break;
  }
  return left;
}

ScriptParser::ParsedExpr ScriptParser::ParseMultiplicative() {
  ParsedExpr left = ParseUnary();
  while (At(K::Star) || At(K::Slash)) {
    const int32_t line = Current().line;
    const AstOperator op = At(K::Star) ? AstOperator::Multiply : AstOperator::Divide;
    Advance();
    if (!AddInfix(left, line, op, ParseUnary())) break;
  }
  return left;
}

// Prefix operators are read in a loop and applied innermost first, so that
// only nesting, which has its own limit, makes the parser recurse. They are
// all on one line: a line end is no operator.
ScriptParser::ParsedExpr ScriptParser::ParseUnary() {
  // Prefixes bind tighter than the binary operators: `not a == b` is (not a) == b.
  if (!At(K::Minus) && !At(K::Not)) return ParsePostfix();
  const int32_t line = Current().line;
  std::vector<AstOperator> prefixes;
  while (At(K::Minus) || At(K::Not)) {
    if (!FitsOperators(static_cast<int32_t>(prefixes.size()) + 1, line)) return {MakeZero(line)};
    prefixes.push_back(At(K::Minus) ? AstOperator::Negate : AstOperator::Not);
    Advance();
  }
  ParsedExpr operand = ParsePostfix();
  // From last to first: `- not x` becomes Negate over Not over x.
  for (auto op = prefixes.rbegin(); op != prefixes.rend(); ++op) {
    // Tested again, since the operand adds its own height to that of the prefixes.
    if (!FitsOperators(operand.operators + 1, line)) break;
    AstExprNode* node = MakeExpr(AstExprKind::PrefixOp, line);
    node->op = *op;
    node->left = operand.node;
    node->pureArithmetic = *op == AstOperator::Negate && IsPureOperand(operand.node);
    operand = {node, operand.operators + 1};
  }
  return operand;
}

// Wraps the object once per '.' or '[', from left to right: a.b[0] is an Index node whose left is
// the Member node for a.b.
ScriptParser::ParsedExpr ScriptParser::ParsePostfix() {
  ParsedExpr object = ParsePrimary();
  while (At(K::Dot) || At(K::LeftBracket)) {
    const int32_t line = Current().line;
    const bool member = At(K::Dot);
    Advance();
    AstExprNode* node;
    int32_t operators = object.operators;
    if (member) {
      if (!At(K::Identifier)) {
        RecordError(line, u"Expected member name after '.'");
        break;
      }
      const AstName* name = Intern(Current().text);
      Advance();
      if (At(K::LeftParen)) {
        Advance();
        node = MakeExpr(AstExprKind::MethodCall, line);
        int32_t argumentOperators = 0;
        node->arguments = ParseArguments(argumentOperators);
        operators = std::max(operators, argumentOperators);
        if (At(K::RightParen))
          Advance();
        else
          RecordError(line, u"Expected ')' after method arguments");
      } else {
        node = MakeExpr(AstExprKind::Member, line);
      }
      node->name = name;
    } else {
      node = MakeExpr(AstExprKind::Index, line);
      const ParsedExpr index = ParseExpression();
      node->right = index.node;
      operators = std::max(operators, index.operators);
      if (At(K::RightBracket))
        Advance();
      else
        RecordError(line, u"Expected ']' after index");
    }
    if (!FitsOperators(operators + 1, line)) break;
    node->left = object.node;
    object = {node, operators + 1};
  }
  return object;
}

ScriptParser::ParsedExpr ScriptParser::ParsePrimary() {
  const int32_t line = Current().line;
  DepthGuard guard(*this);
  if (!guard.Enter()) return {MakeZero(line)};
  return ParsePrimaryBody();
}

ScriptParser::ParsedExpr ScriptParser::ParsePrimaryBody() {
  const ScriptToken& token = Current();
  const int32_t line = token.line;
  switch (token.kind) {
    case K::Number: {
      AstExprNode* node = MakeExpr(AstExprKind::NumberLit, line);
      node->number = token.number;
      node->isInteger = token.isInteger;
      node->intValue = ScriptValue(token.number).ToInt();
      Advance();
      return {node};
    }
    case K::String: {
      if (token.text.size() > StringLengthLimit) RecordError(line, std::u16string(kStringTooLong));
      AstExprNode* node = MakeExpr(AstExprKind::StringLit, line);
      // A lexer's token is not needed again: its text moves into the tree.
      node->text = arena_->AddText(lexer_ ? std::move(window_[0].text) : token.text);
      Advance();
      return {node};
    }
    case K::True:
    case K::False: {
      AstExprNode* node = MakeExpr(AstExprKind::BoolLit, line);
      node->boolValue = token.kind == K::True;
      Advance();
      return {node};
    }
    case K::Null: Advance(); return {MakeExpr(AstExprKind::NullLit, line)};
    case K::Identifier: {
      const AstName* name = Intern(token.text);
      Advance();
      AstExprNode* node;
      int32_t operators = 0;
      if (At(K::LeftParen)) {
        Advance();
        node = MakeExpr(AstExprKind::Call, line);
        node->arguments = ParseArguments(operators);
        if (At(K::RightParen))
          Advance();
        else
          RecordError(line, u"Expected ')' after function arguments");
      } else {
        node = MakeExpr(AstExprKind::Identifier, line);
        node->nameHash = name->hash;
      }
      node->name = name;
      return {node, operators};
    }
    case K::LeftParen: {
      Advance();
      const ParsedExpr inner = ParseExpression();
      if (At(K::RightParen))
        Advance();
      else
        RecordError(line, u"Expected ')'");
      // Parentheses make no node; they show only in the shape of the tree.
      return inner;
    }
    case K::LeftBracket: {
      Advance();
      AstExprNode* node = MakeExpr(AstExprKind::ArrayLit, line);
      // Handled first, because ParseList expects at least one item.
      if (At(K::RightBracket)) {
        Advance();
        return {node};
      }
      int32_t operators = 0;
      node->arguments = ParseList(operators);
      if (At(K::RightBracket))
        Advance();
      else
        RecordError(line, u"Expected ']' after array literal");
      return {node, operators};
    }
    default: {
      RecordError(line, u"Unexpected token: '" + token.text + u"'");
      // Consumed so that the parser moves on; otherwise ParseProgram would meet the same token
      // again without end.
      Advance();
      return {MakeExpr(AstExprKind::NullLit, line)};
    }
  }
}

AstExprSpan ScriptParser::ParseArguments(int32_t& operators) {
  if (At(K::RightParen)) return {};
  return ParseList(operators);
}

// Raises the caller's `operators` to that of the highest item, so the caller has to set it first.
AstExprSpan ScriptParser::ParseList(int32_t& operators) {
  std::vector<AstExprPtr> items;
  while (true) {
    // Also runs after a comma, so a trailing one, as in [1,], makes the ']' an unexpected token.
    const ParsedExpr item = ParseExpression();
    items.push_back(item.node);
    operators = std::max(operators, item.operators);
    if (!At(K::Comma)) break;
    Advance();
  }
  return arena_->Store(items);
}

ScriptProgram ParseScript(std::u16string_view text) {
  if (text.size() > StringLengthLimit) {
    ScriptProgram refused;
    refused.errors.push_back({1, std::u16string(kScriptTooLong)});
    return refused;
  }
  ScriptLexer lexer(text);
  ScriptParser parser(lexer);
  return parser.ParseProgram();
}

}  // namespace script
