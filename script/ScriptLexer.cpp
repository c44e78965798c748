// The script lexer: numbers, strings, words, operators, line ends.
#include "script/ScriptLexer.h"

#include <array>
#include <charconv>

#include "platform/Unicode.h"

namespace script {
namespace {

// Splits script text into tokens in one pass from left to right. Next skips blanks and comments,
// then picks the number, string, word or operator routine by the first character, in that order.
// The routines share position_ and line_, and each leaves position_ just past its token. Tokenize
// collects the whole list, while a caller may also pull tokens one at a time through Next. Bad
// input raises no error here: it becomes a Stray token or a string that runs to the end of the
// text.
constexpr std::array<std::u16string_view, 26> kKeywords = {
    u"for", u"next", u"in", u"to", u"step", u"while", u"wend", u"if", u"then",
    u"else", u"endif", u"let", u"print", u"stop", u"break", u"continue", u"sub",
    u"end", u"return", u"global", u"and", u"or", u"not", u"true", u"false", u"null"};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Letters by code unit; a surrogate pair is decoded so that letters outside
// the Basic Multilingual Plane can start and continue names.
size_t WordCharLength(std::u16string_view text, size_t pos, bool allowDigits) {
  const char16_t c = text[pos];
  if (c == u'_') return 1;
  if (c >= 0xD800 && c <= 0xDBFF && pos + 1 < text.size() && text[pos + 1] >= 0xDC00 && text[pos + 1] <= 0xDFFF) {
    // Example: 0xD835 0xDC00 gives 0x10000 + (0x35 << 10) + 0 = U+1D400.
    const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[pos + 1]) - 0xDC00);
    const bool ok = allowDigits ? platform::unicode::IsAlphaNumeric(cp) : platform::unicode::IsLetter(cp);
    return ok ? 2 : 0;
  }
  // An unpaired surrogate also comes here and is tested as a single code unit.
  const bool ok = allowDigits ? platform::unicode::IsAlphaNumeric(c) : platform::unicode::IsLetter(c);
  return ok ? 1 : 0;
}

}  // namespace

std::u16string_view StripScriptByteOrderMark(std::u16string_view text) {
  if (!text.empty() && text.front() == u'\uFEFF') text.remove_prefix(1);
  return text;
}

std::vector<ScriptToken> ScriptLexer::Tokenize() {
  std::vector<ScriptToken> tokens;
  do {
    tokens.push_back(Next());
  } while (tokens.back().kind != ScriptTokenKind::EndOfInput);
  return tokens;
}

ScriptToken ScriptLexer::Next() {
  while (position_ < source_.size()) {
    const char16_t c = source_[position_];
    if (c == u' ' || c == u'\t' || c == u'\r') {
      ++position_;
      continue;
    }
    // The line end is left in place, so a comment still ends its statement with a Newline token.
    if (c == u'/' && position_ + 1 < source_.size() && source_[position_ + 1] == u'/') {
      while (position_ < source_.size() && source_[position_] != u'\n') ++position_;
      continue;
    }
    if (c == u'\n') {
      // The token gets the number of the line it ends, so line_ goes up afterwards.
      ScriptToken token{ScriptTokenKind::Newline, u"\n", 0.0, false, line_};
      ++line_;
      ++position_;
      return token;
    }
    if (IsDigit(c) || (c == u'.' && position_ + 1 < source_.size() && IsDigit(source_[position_ + 1])))
      return LexNumber();
    if (c == u'"') return LexString();
    if (WordCharLength(source_, position_, false) > 0) return LexWord();
    return LexOperator();
  }
  return {ScriptTokenKind::EndOfInput, u"", 0.0, false, line_};
}

// Takes digits and at most one point: "1.2.3" becomes the numbers 1.2 and .3. A point anywhere, as
// in "1.", makes the token not an integer.
ScriptToken ScriptLexer::LexNumber() {
  const size_t start = position_;
  bool sawPoint = false;
  while (position_ < source_.size()) {
    const char16_t c = source_[position_];
    if (IsDigit(c)) {
      ++position_;
    } else if (c == u'.' && !sawPoint) {
      sawPoint = true;
      ++position_;
    } else {
      break;
    }
  }
  ScriptToken token{ScriptTokenKind::Number, std::u16string(source_.substr(start, position_ - start)), 0.0,
                    !sawPoint, line_};
  std::string narrow(token.text.begin(), token.text.end());
  double value = 0.0;
  const auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  token.number = result.ec == std::errc() ? value : 0.0;
  return token;
}

ScriptToken ScriptLexer::LexString() {
  // Holds line_ as it is at the opening quote; the triple-quoted form raises line_ afterwards.
  ScriptToken token{ScriptTokenKind::String, u"", 0.0, false, line_};
  // Triple quotes are tested first, or they would read as an empty string followed by a new one.
  // Text between them is taken as it stands, without escapes.
  if (source_.substr(position_, 3) == u"\"\"\"") {
    position_ += 3;
    const size_t close = source_.find(u"\"\"\"", position_);
    const size_t end = close == std::u16string_view::npos ? source_.size() : close;
    token.text.assign(source_.substr(position_, end - position_));
    for (char16_t c : token.text)
      if (c == u'\n') ++line_;
    position_ = close == std::u16string_view::npos ? source_.size() : close + 3;
    return token;
  }
  ++position_;
  while (position_ < source_.size()) {
    const char16_t c = source_[position_];
    if (c == u'"') {
      ++position_;
      break;
    }
    // A backslash that ends the source has nothing to escape and is kept as text.
    if (c == u'\\' && position_ + 1 < source_.size()) {
      const char16_t e = source_[position_ + 1];
      switch (e) {
        case u'n': token.text += u'\n'; break;
        case u'r': token.text += u'\r'; break;
        case u't': token.text += u'\t'; break;
        default: token.text += e; break;
      }
      position_ += 2;
      continue;
    }
    token.text += c;
    ++position_;
  }
  return token;
}

ScriptToken ScriptLexer::LexWord() {
  const size_t start = position_;
  while (position_ < source_.size()) {
    const size_t length = WordCharLength(source_, position_, true);
    if (length == 0) break;
    position_ += length;
  }
  ScriptToken token{ScriptTokenKind::Identifier, std::u16string(source_.substr(start, position_ - start)), 0.0,
                    false, line_};
  for (size_t i = 0; i < kKeywords.size(); ++i) {
    if (token.text == kKeywords[i]) {
      // kKeywords must stay in the order of the enum from For to Null: "in" at index 2 becomes For
      // + 2, which is In.
      token.kind = static_cast<ScriptTokenKind>(static_cast<int32_t>(ScriptTokenKind::For) + i);
      break;
    }
  }
  return token;
}

ScriptToken ScriptLexer::LexOperator() {
  using K = ScriptTokenKind;
  const char16_t c = source_[position_];
  const char16_t d = position_ + 1 < source_.size() ? source_[position_ + 1] : u'\0';
  auto emit = [&](K kind, std::u16string text, size_t length) {
    position_ += length;
    return ScriptToken{kind, std::move(text), 0.0, false, line_};
  };
  // Two-character operators go first, or "<=" would come out as Less and Assign. Both spellings of
  // not-equal yield the text "<>".
  if (c == u'!' && d == u'=') return emit(K::NotEqual, u"<>", 2);
  if (c == u'<' && d == u'>') return emit(K::NotEqual, u"<>", 2);
  if (c == u'<' && d == u'=') return emit(K::LessEqual, u"<=", 2);
  if (c == u'>' && d == u'=') return emit(K::GreaterEqual, u">=", 2);
  if (c == u'=' && d == u'=') return emit(K::Equal, u"==", 2);
  K kind = K::Stray;
  switch (c) {
    case u'+': kind = K::Plus; break;
    case u'-': kind = K::Minus; break;
    case u'*': kind = K::Star; break;
    case u'/': kind = K::Slash; break;
    case u'&': kind = K::Ampersand; break;
    case u'=': kind = K::Assign; break;
    case u'<': kind = K::Less; break;
    case u'>': kind = K::Greater; break;
    case u'(': kind = K::LeftParen; break;
    case u')': kind = K::RightParen; break;
    case u'[': kind = K::LeftBracket; break;
    case u']': kind = K::RightBracket; break;
    case u'.': kind = K::Dot; break;
    case u',': kind = K::Comma; break;
    default: break;
  }
  // A character that matched nothing is still consumed as Stray, so that Next moves on.
  return emit(kind, std::u16string(1, c), 1);
}

}  // namespace script
