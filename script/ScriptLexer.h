// Turns the text of a script into tokens; never fails (characters that
// start no token become Stray tokens for the parser to report).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace script {

enum class ScriptTokenKind : int32_t {
  Number = 0, String, Identifier,
  For, Next, In, To, Step, While, Wend, If, Then, Else, Endif, Let, Print, Stop, Break, Continue,
  Sub, End, Return, Global, And, Or, Not, True, False, Null,
  Plus, Minus, Star, Slash, Ampersand,
  Assign, Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual,
  LeftParen, RightParen, LeftBracket, RightBracket, Dot, Comma,
  Newline, EndOfInput, Stray
};

struct ScriptToken {
  ScriptTokenKind kind = ScriptTokenKind::EndOfInput;
  std::u16string text;
  double number = 0.0;
  bool isInteger = false;
  int32_t line = 1;
};

class ScriptLexer {
 public:
  explicit ScriptLexer(std::u16string_view source) : source_(source) {}

  // All tokens in source order, ending with exactly one EndOfInput.
  std::vector<ScriptToken> Tokenize();
  // The next token; EndOfInput at the end of the text, and again for every
  // later call.
  ScriptToken Next();

 private:
  ScriptToken LexNumber();
  ScriptToken LexString();
  ScriptToken LexWord();
  ScriptToken LexOperator();

  std::u16string_view source_;
  size_t position_ = 0;
  int32_t line_ = 1;
};

// Drops a leading byte-order mark (U+FEFF) from script text read from a file.
std::u16string_view StripScriptByteOrderMark(std::u16string_view text);

}  // namespace script
