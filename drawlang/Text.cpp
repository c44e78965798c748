// Line cutting, tokenizing and reply scanning of the drawing language.
#include "drawlang/Text.h"

#include "drawlang/CommandTable.h"

namespace drawlang {

// The line feed is left out because ParseLines cuts on it; the carriage return is in, so CRLF line
// ends are trimmed away.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view TrimSpace(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsSpace(text[b])) ++b;
  while (e > b && IsSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// Bytes outside A to Z stay as they are, so UTF-8 sequences survive.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

std::string NormalizeQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Curly quotes are three bytes in UTF-8: E2 80 and then 9C or 9D for double, 98 or 99 for
    // single ones. Each becomes one ASCII quote, the only kind Tokenize knows, and i skips two
    // bytes on top of the loop's own step.
    if (i + 2 < text.size() && uint8_t(text[i]) == 0xE2 && uint8_t(text[i + 1]) == 0x80) {
      const uint8_t third = uint8_t(text[i + 2]);
      if (third == 0x9C || third == 0x9D) {
        out += '"';
        i += 2;
        continue;
      }
      if (third == 0x98 || third == 0x99) {
        out += '\'';
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

namespace {

bool IsKeyByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
  size_t pos = 0;
  const size_t n = line.size();
  while (true) {
    while (pos < n && IsSpace(line[pos])) ++pos;
    if (pos >= n) return true;
    // Comment marks count only where a token starts, so fill=#ff0000 keeps its colour, while a
    // bare #ff0000 ends the line.
    if (line[pos] == '#' || (line[pos] == '/' && pos + 1 < n && line[pos + 1] == '/')) return true;
    Token token;
    size_t run = pos;
    while (run < n && IsKeyByte(line[run])) ++run;
    // A key must touch its equals sign, and the value is read right after it: "fill= red" gives an
    // empty fill and a separate token red.
    if (run > pos && run < n && line[run] == '=') {
      token.keyed = true;
      token.key = AsciiLower(line.substr(pos, run - pos));
      pos = run + 1;
    }
    if (pos < n && (line[pos] == '"' || line[pos] == '\'')) {
      const char quote = line[pos++];
      bool closed = false;
      while (pos < n) {
        const char c = line[pos];
        if (c == '\\' && pos + 1 < n) {
          const char next = line[pos + 1];
          // An escaped double quote is recognised only inside double quotes, the line feed and
          // backslash escapes in both kinds. In other pairs the backslash stays in the value.
          if ((next == '"' && quote == '"') || next == 'n' || next == '\\') {
            token.value += next == 'n' ? '\n' : next;
            pos += 2;
            continue;
          }
        }
        if (c == quote) {
          ++pos;
          closed = true;
          break;
        }
        token.value += c;
        ++pos;
      }
      if (!closed) {
        error = "unterminated quote";
        return false;
      }
    } else {
      const size_t start = pos;
      while (pos < n && !IsSpace(line[pos])) ++pos;
      token.value.assign(line.substr(start, pos - start));
    }
    tokens.push_back(std::move(token));
  }
}

std::vector<Line> ParseLines(std::string_view input) {
  const std::string text = NormalizeQuotes(input);
  std::vector<Line> lines;
  int32_t number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Blank and comment lines are counted too, so the number is the line's place in the text
    // passed in, starting at 1.
    ++number;
    const std::string_view piece = TrimSpace(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (piece.empty() || piece[0] == '#' || piece.starts_with("//")) continue;
    Line line;
    line.number = number;
    line.text.assign(piece);
    std::vector<Token> tokens;
    std::string error;
    if (!Tokenize(piece, tokens, error)) {
      line.error = error;
      lines.push_back(std::move(line));
      continue;
    }
    if (tokens.empty()) continue;
    if (tokens[0].keyed || tokens[0].value.empty()) {
      line.error = "missing command word";
      lines.push_back(std::move(line));
      continue;
    }
    ParsedCommand parsed;
    parsed.command = AsciiLower(tokens[0].value);
    // Keys may stand anywhere after the command word. A repeated one keeps its last value, so
    // fill=red fill=blue gives blue.
    for (size_t i = 1; i < tokens.size(); ++i) {
      if (tokens[i].keyed)
        parsed.keys[tokens[i].key] = std::move(tokens[i].value);
      else
        parsed.positionals.push_back(std::move(tokens[i].value));
    }
    line.parsed = std::move(parsed);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string ExtractDrawBlock(std::string_view reply) {
  struct Extent {
    size_t start, end;  // end past the line feed
  };
  std::vector<Extent> fences;
  size_t start = 0;
  while (start < reply.size()) {
    size_t end = reply.find('\n', start);
    end = end == std::string_view::npos ? reply.size() : end + 1;
    size_t p = start;
    while (p < end && IsSpace(reply[p])) ++p;
    if (reply.substr(p, end - p).starts_with("```")) fences.push_back({start, end});
    start = end;
  }
  if (fences.empty()) return std::string(reply);
  // An odd count leaves the last fence unclosed, as when a long reply is cut, so everything after
  // it is taken. With an even count the last pair wins and earlier blocks are ignored.
  if (fences.size() % 2 == 1) return std::string(reply.substr(fences.back().end));
  const Extent& open = fences[fences.size() - 2];
  const Extent& close = fences.back();
  return std::string(reply.substr(open.end, close.start - open.end));
}

bool HasDrawCommands(std::string_view reply, const std::vector<Line>& lines) {
  if (lines.empty()) return false;
  // One fence is enough even if no line parsed, so that broken commands are reported rather than
  // taken for prose. The reply itself has to be passed, since ExtractDrawBlock strips the fences.
  if (reply.find("```") != std::string_view::npos) return true;
  for (const Line& line : lines) {
    if (!line.parsed) continue;
    for (const CommandSpec& spec : GetCommandTable()) {
      if (spec.name == line.parsed->command) return true;
    }
  }
  return false;
}

// Compares the first two words of the raw text, so it also works for lines that failed before a
// command was parsed. A missing word is empty and matches neither name.
bool IsCanvasLine(std::string_view text) {
  std::string words[2];
  size_t pos = 0;
  for (int w = 0; w < 2; ++w) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    const size_t begin = pos;
    while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t') ++pos;
    words[w] = AsciiLower(text.substr(begin, pos - begin));
  }
  return words[0] == "canvas" || (words[0] == "update" && words[1] == "canvas");
}

}  // namespace drawlang
