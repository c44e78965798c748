/*
 * Turns text into a string of style bytes, one per input byte, which the lexer objects hand to the
 * document. Lex fetches the bytes from a line start, gets their styles through the virtual
 * StyleFrom and writes them back from that same position. The rule functions keep no state between
 * calls, and a byte that no rule claims stays plain.
 */
#include "ui/ProseLexers.h"

#include <array>

namespace ui {

namespace {

constexpr std::array<std::string_view, 2> kPlaceholders = {"{current_variation}", "{text_summary_range}"};

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Styles one line (without its line end) of "scriptconfig" into `styles`
// from `offset` on.
void StyleConfigLine(std::string_view line, std::string& styles, size_t offset) {
  // Skip the indent, so a comment or section header may start after blanks.
  size_t k = 0;
  while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
  if (line.size() - k >= 2 && line.compare(k, 2, "//") == 0) {
    // The indent is painted too, as the loop starts at 0 and not at k.
    for (size_t i = 0; i < line.size(); ++i) styles[offset + i] = kScriptConfigComment;
  } else if (k < line.size() && line[k] == '[') {
    const size_t close = line.find(']', k + 1);
    if (close != std::string_view::npos) {
      for (size_t i = k; i <= close; ++i) styles[offset + i] = kScriptConfigSection;
    }
  }
  // Braces come last and overwrite what is there: in "// see {x}" bytes 7 to 9 end as brace style,
  // the rest as comment. A brace without a partner on its line changes nothing.
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '{') {
      const size_t close = line.find('}', i + 1);
      if (close != std::string_view::npos) {
        for (size_t j = i; j <= close; ++j) styles[offset + j] = kScriptConfigBrace;
        i = close + 1;
        continue;
      }
    }
    ++i;
  }
}

}  // namespace

std::string StylePromptVariables(std::string_view bytes) {
  std::string styles(bytes.size(), static_cast<char>(kPromptVarPlain));
  for (std::string_view placeholder : kPlaceholders) {
    size_t at = bytes.find(placeholder);
    while (at != std::string_view::npos) {
      for (size_t i = 0; i < placeholder.size(); ++i) styles[at + i] = kPromptVarPlaceholder;
      at = bytes.find(placeholder, at + placeholder.size());
    }
  }
  return styles;
}

std::string StyleScriptConfig(std::string_view bytes) {
  std::string styles(bytes.size(), static_cast<char>(kScriptConfigPlain));
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = start;
    while (end < bytes.size() && !IsLineEnd(bytes[end])) ++end;
    StyleConfigLine(bytes.substr(start, end - start), styles, start);
    while (end < bytes.size() && IsLineEnd(bytes[end])) ++end;
    // The whole run of line ends was skipped, so blank lines never reach StyleConfigLine and
    // line-end bytes stay plain.
    start = end;
  }
  return styles;
}

void ProseLexer::Lex(int start, int length, LexerDocument* document) const {
  if (length <= 0 || !document) return;
  const int end = start + length;
  const int from = document->LineStartOf(start);
  const std::string bytes = document->Bytes(from, end);
  const int initialStyle = from > 0 ? document->StyleAt(from - 1) : 0;
  document->SetStyles(from, StyleFrom(bytes, initialStyle));
}

}  // namespace ui
