// The lexer rules of the prose editors, run over a plain buffer.
#include <gtest/gtest.h>

#include "ui/ProseLexers.h"

using namespace ui;

namespace {

// A text buffer with one style byte per text byte.
class BufferDocument : public LexerDocument {
 public:
  // The parameter hides the member of the same name and is moved from first, so the size is read
  // through this->text. That works because text is declared before styles and members are
  // initialised in that order.
  explicit BufferDocument(std::string text) : text(std::move(text)), styles(this->text.size(), '\x7F') {}
  int Length() const override { return static_cast<int>(text.size()); }
  int LineStartOf(int position) const override {
    // The search starts one byte before position, so a newline standing at position itself does
    // not count as the start of its own line. In "intro\nsee ..." position 15 finds the newline at
    // 5 and gives 6.
    const size_t at = text.find_last_of('\n', position > 0 ? position - 1 : 0);
    return position == 0 || at == std::string::npos ? 0 : static_cast<int>(at + 1);
  }
  std::string Bytes(int start, int end) const override { return text.substr(start, end - start); }
  void SetStyles(int start, std::string_view s) override { styles.replace(start, s.size(), s); }
  std::string text;
  std::string styles;
};

// Styles as digits, for readable expectations.
std::string Digits(const std::string& styles) {
  std::string out;
  for (char c : styles) out += c == '\x7F' ? '?' : static_cast<char>('0' + c);
  return out;
}

}  // namespace

TEST(PromptVariableLexer, MarksOnlyThePlaceholdersBytes) {
  // The pieces are 8, 19, 17 and 20 + 19 bytes long, which gives the offsets 8, 27 and 44 below.
  // {style} is no known placeholder, so it stays 0 inside the third piece.
  const std::string text = "Rewrite {current_variation} as {style} then {text_summary_range}{current_variation}";
  const std::string styles = Digits(StylePromptVariables(text));
  EXPECT_EQ(styles.substr(8, 19), std::string(19, '1'));
  EXPECT_EQ(styles.substr(0, 8), std::string(8, '0'));
  EXPECT_EQ(styles.substr(27, 17), std::string(17, '0'));  // " as {style} then "
  EXPECT_EQ(styles.substr(44), std::string(39, '1'));
  EXPECT_EQ(StylePromptVariables(""), "");
}

TEST(PromptVariableLexer, RestylesFromTheLineStart) {
  // A placeholder split across two styling passes is not found; restyling
  // its line finds it again.
  BufferDocument doc("intro\nsee {current_variation} here");
  const CPromptVariableLexer lexer;
  lexer.Lex(0, 15, &doc);
  lexer.Lex(15, doc.Length() - 15, &doc);
  EXPECT_EQ(Digits(doc.styles).substr(10, 19), std::string(19, '1'));  // the second pass widened to the line
  // The second pass starts at 10, already a line start, so widening cannot reach the opening
  // brace. The zeros also show that unmatched bytes are written, not left at 0x7F.
  BufferDocument split("{current_\nvariation}");
  lexer.Lex(0, 10, &split);
  lexer.Lex(10, split.Length() - 10, &split);
  EXPECT_EQ(Digits(split.styles), std::string(20, '0'));
  // A zero-length or missing request changes nothing.
  BufferDocument untouched("abc");
  lexer.Lex(1, 0, &untouched);
  lexer.Lex(0, 3, nullptr);
  EXPECT_EQ(Digits(untouched.styles), "???");
  EXPECT_STREQ(lexer.GetName(), "promptvars");
  EXPECT_STREQ(CScriptConfigLexer().GetName(), "scriptconfig");
}

TEST(ScriptConfigLexer, Rules) {
  struct Case {
    const char* text;
    const char* styles;
  } cases[] = {
      {"  // note {name} end", "22222222223333332222"},
      {"[Rewrite]", "111111111"},
      {" [Open and never closed", "00000000000000000000000"},
      {"x {a} {b", "00333000"},
      {"[Head] {v}", "1111110333"},
      {"\t//", "222"},
      {"/ not", "00000"},
      {"a\r\n[b]\n{c}", "000111\n333"},
  };
  for (const Case& c : cases) {
    std::string expected = c.styles;
    // The '\n' in an expected string only keeps it readable. It stands for the newline byte of the
    // text, which has style 0.
    for (char& ch : expected) {
      if (ch == '\n') ch = '0';
    }
    EXPECT_EQ(Digits(StyleScriptConfig(c.text)), expected) << c.text;
  }
}

TEST(ScriptConfigLexer, EditMidLineRestylesTheWholeLine) {
  BufferDocument doc("[S]\n  // {x}");
  const CScriptConfigLexer lexer;
  lexer.Lex(0, doc.Length(), &doc);
  EXPECT_EQ(Digits(doc.styles), "111022222333");
  // The new 'y' is at offset 11, inside the braces. Only by going back to the line start at 4 does
  // the lexer see both the "//" and the '{' at 9.
  doc.text = "[S]\n  // {xy}";
  doc.styles.resize(doc.text.size(), '\x7F');
  lexer.Lex(11, 2, &doc);
  EXPECT_EQ(Digits(doc.styles), "1110222223333");
}
