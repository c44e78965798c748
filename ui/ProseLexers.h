// The two small lexers of the prose editors: "promptvars" marks the prompt
// placeholders, "scriptconfig" marks section headers, comment lines and brace
// references of prompt-flow texts. The rules work on the editor's UTF-8 bytes
// and are pure; the lexer objects run them over any LexerDocument, which is
// the editor itself on screen and a plain buffer in tests.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace ui {

// What a lexer needs of the text it styles (positions are UTF-8 bytes).
class LexerDocument {
 public:
  virtual ~LexerDocument() = default;
  virtual int Length() const = 0;
  // Byte position where the line holding `position` starts.
  virtual int LineStartOf(int position) const = 0;
  virtual std::string Bytes(int start, int end) const = 0;
  // Sets the styles of the bytes from `start` on, one style byte each.
  virtual void SetStyles(int start, std::string_view styles) = 0;
  // The style byte at `position`; 0 where nothing is styled.
  virtual int StyleAt(int /*position*/) const { return 0; }
};

// Styles of "promptvars": 0 plain text, 1 a placeholder.
constexpr int kPromptVarPlain = 0;
constexpr int kPromptVarPlaceholder = 1;
// Styles of "scriptconfig".
constexpr int kScriptConfigPlain = 0;
constexpr int kScriptConfigSection = 1;
constexpr int kScriptConfigComment = 2;
constexpr int kScriptConfigBrace = 3;

// One style byte per input byte.
std::string StylePromptVariables(std::string_view bytes);
std::string StyleScriptConfig(std::string_view bytes);

// A lexer attached to an editor. Lex styles `length` bytes from `start`,
// widened back to the start of that position's line.
class ProseLexer {
 public:
  virtual ~ProseLexer() = default;
  virtual const char* GetName() const = 0;
  void Lex(int start, int length, LexerDocument* document) const;

 protected:
  virtual std::string Style(std::string_view bytes) const = 0;
  // Lexers whose constructs run over line ends (a string spanning lines)
  // look at `initialStyle`, the style of the byte before the line start.
  virtual std::string StyleFrom(std::string_view bytes, int /*initialStyle*/) const { return Style(bytes); }
};

class CPromptVariableLexer : public ProseLexer {
 public:
  const char* GetName() const override { return "promptvars"; }

 protected:
  std::string Style(std::string_view bytes) const override { return StylePromptVariables(bytes); }
};

class CScriptConfigLexer : public ProseLexer {
 public:
  const char* GetName() const override { return "scriptconfig"; }

 protected:
  std::string Style(std::string_view bytes) const override { return StyleScriptConfig(bytes); }
};

}  // namespace ui
