// Tests of the shared export text helpers.
#include "text/ExportText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace text {
namespace {

// Pins the exact output of the shared text helpers with literal inputs, so the tables act as their
// specification. A StringCase pairs an input with the whole text expected back, and the tests of
// helpers that map one string to another loop over arrays of them. Where a helper takes UTF-16 or
// a limit, or returns a flag or a length, the test declares its own row type or calls it directly.
// The tests share no state and can run in any order.
struct StringCase {
  std::string input;
  std::string expected;
};

TEST(ExportText, XmlEscape) {
  // XML 1.0 allows only tab, line feed and carriage return below U+0020, so the form feed, 0x01
  // and 0x1F are dropped rather than escaped, while 0x7F stays.
  const StringCase cases[] = {
      {"a<b & 'c'", "a&lt;b &amp; &apos;c&apos;"},
      {"\"x\">", "&quot;x&quot;&gt;"},
      {std::string("a\fb\tc\nd\re\x01\x1f\x7f", 12), "ab\tc\nd\re\x7f"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlEscape(c.input), c.expected) << c.input;
}

TEST(ExportText, TrimCollapseAndBlank) {
  EXPECT_EQ(TrimAsciiSpace(" \t\v\fa b\r\n"), "a b");
  EXPECT_EQ(TrimAsciiSpace(" \n "), "");
  // C2 A0 is a no-break space in UTF-8; only ASCII blanks are trimmed, so it survives, and further
  // down it also keeps a text from being blank.
  EXPECT_EQ(TrimAsciiSpace("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
  EXPECT_EQ(CollapseWhitespace("  a \t\n b  "), "a b");
  EXPECT_EQ(CollapseWhitespace(" \t\r\n "), "");
  EXPECT_EQ(CollapseWhitespace("a\v\fb"), "a b");
  EXPECT_EQ(CollapseWhitespace("one two three"), "one two three");  // already collapsed
  EXPECT_EQ(CollapseWhitespace("one two  three "), "one two three");
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank(" \t\r\n\v\f"));
  EXPECT_FALSE(IsBlank(" \xC2\xA0 "));
}

TEST(ExportText, SplitLines) {
  using Lines = std::vector<std::string>;
  // The result has one line more than there are breaks, so an empty text still gives one empty
  // line.
  EXPECT_EQ(SplitLines(""), Lines{""});
  EXPECT_EQ(SplitLines("a\nb"), (Lines{"a", "b"}));
  // CR LF is one break and the lone CR after it another. In the reverse order, LF CR, they count
  // as two.
  EXPECT_EQ(SplitLines("x\r\n\ry"), (Lines{"x", "", "y"}));
  EXPECT_EQ(SplitLines("x\n"), (Lines{"x", ""}));
  EXPECT_EQ(SplitLines("\n\r"), (Lines{"", "", ""}));
}

TEST(ExportText, FlattenMarkdownLinks) {
  // Pictures are replaced first and the result is read again for links: ![a](b)(c) becomes [Image:
  // a](c), then "Image: a (c)". An empty label makes no link, and whitespace is collapsed, so the
  // line break inside a label ends up as one blank.
  const StringCase cases[] = {
      {"See ![map](m.png) and [the notes](notes.html)", "See [Image: map] and the notes (notes.html)"},
      {"![](x.png)", "[Image: ]"},
      {"[](empty) stays", "[](empty) stays"},
      {"[a] (b) [c]d) [e](f", "[a] (b) [c]d) [e](f"},
      {"[[a](b)", "[a (b)"},
      {"[x](y)(z)", "x (y)(z)"},
      {"![a](b)(c)", "Image: a (c)"},
      {"[two\nlines](t)  &amp;lt;", "two lines (t) &amp;lt;"},
      // Entities are the book's text as written, never read as markup.
      {"&amp; &lt;b&gt; &#38; &nbsp;", "&amp; &lt;b&gt; &#38; &nbsp;"},
  };
  for (const auto& c : cases) EXPECT_EQ(FlattenMarkdownLinks(c.input), c.expected) << c.input;
}

// What a Markdown reader would take for a character reference or a tag gets
// a backslash, so it shows as written; the program's own marks do not.
TEST(ExportText, EscapeMarkupForMarkdown) {
  // Only the character that starts the markup gets the backslash, so <b> becomes \<b>. Text
  // already escaped is not escaped twice, and closed code spans and fences stay as they are
  // because Markdown shows them literally; an unclosed backtick protects nothing.
  const struct {
    std::u16string text;
    std::u16string markdown;
  } cases[] = {
      {u"&amp; &lt;b&gt; &#38; &#x26; &nbsp; &copy;", u"\\&amp; \\&lt;b\\&gt; \\&#38; \\&#x26; \\&nbsp; \\&copy;"},
      {u"<b>bold</b> <i>", u"\\<b>bold\\</b> \\<i>"},
      // Neither a reference nor a tag: text to every reader.
      {u"AT&T, a & b, &;, &#;, &#x;, &#12a;, 3 < 4, a <- b, <>",
       u"AT&T, a & b, &;, &#;, &#x;, &#12a;, 3 < 4, a <- b, <>"},
      {u"*not emphasis* **bold** C:\\Users \\&amp; \\<b>", u"*not emphasis* **bold** C:\\Users \\&amp; \\<b>"},
      {u"`&amp; <b>` and ``a ` &amp;``", u"`&amp; <b>` and ``a ` &amp;``"},
      {u"`open &amp;", u"`open \\&amp;"},
      {u"```\n&amp; <b>\n```\n&amp;", u"```\n&amp; <b>\n```\n\\&amp;"},
      {u"| a<br>b | &amp; |", u"| a<br>b | \\&amp; |"},
      {u"<!-- quillfern-title-page -->\nTitle\\\nline", u"<!-- quillfern-title-page -->\nTitle\\\nline"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeMarkupForMarkdown(c.text), c.markdown) << NarrowUtf8(c.text);
}

TEST(ExportText, FlattenMarkdownLinksStaysLinearOnHostileInput) {
  // Unclosed brackets by the hundred thousand must neither recurse deeply nor
  // take quadratic time.
  const std::string opens(200000, '[');
  // The link opens at the first bracket, so its label is the other 199,999. Pairing the last
  // bracket instead would leave an empty label, which is no link. No time is asserted: a
  // regression shows as a very slow run or a stack overflow.
  EXPECT_EQ(FlattenMarkdownLinks(opens + "](x)"), std::string(199999, '[') + " (x)");
  std::string pictures;
  for (int i = 0; i < 50000; ++i) pictures += "![";
  EXPECT_EQ(FlattenMarkdownLinks(pictures + "]"), pictures + "]");
}

TEST(ExportText, StripMarkdownInline) {
  // Marks are removed wherever they stand, without looking for a partner, so snake_case loses its
  // underscore. A label is compared with its target without the http, https or mailto prefix; a
  // different host is still printed.
  const StringCase cases[] = {
      {"**Bold** _it_ `code`", "Bold it code"},
      {"snake_case ~~gone~~ ***x***", "snakecase gone x"},
      {"a_**_b", "ab"},
      {"[**link**](u) * ", "link (u)"},
      // A link that reads as its own target prints once.
      {"at [www.example.org](http://www.example.org) now", "at www.example.org now"},
      {"[a@b.org](mailto:a@b.org) [x.org](https://x.org) [x.org](https://y.org)", "a@b.org x.org x.org (https://y.org)"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripMarkdownInline(c.input), c.expected) << c.input;
}

TEST(ExportText, HasWordCharacter) {
  EXPECT_FALSE(HasWordCharacter(""));
  EXPECT_FALSE(HasWordCharacter(" *-_. "));
  EXPECT_TRUE(HasWordCharacter("--7"));
  // An em dash counts because its UTF-8 bytes lie beyond ASCII.
  EXPECT_TRUE(HasWordCharacter("\xE2\x80\x94"));
}

TEST(ExportText, NormalizeSpaceCharacters) {
  // Each wide or narrow space becomes one plain blank without collapsing, so four in a row give
  // four. The soft hyphen and the zero-width characters vanish; U+3000 and U+2011 stay.
  const std::u16string in = u"a\u00A0b\u2000\u200A\u202F\u205F|\u00AD\u200B\u200C\u200D\uFEFFc\u3000\u2011";
  EXPECT_EQ(NormalizeSpaceCharacters(in), u"a b    |c\u3000\u2011");
}

TEST(ExportText, TrailingCloserLength) {
  EXPECT_EQ(TrailingCloserLength(""), 0u);
  EXPECT_EQ(TrailingCloserLength("x\""), 1u);
  EXPECT_EQ(TrailingCloserLength("}"), 1u);
  EXPECT_EQ(TrailingCloserLength("said\xE2\x80\x9D"), 3u);
  EXPECT_EQ(TrailingCloserLength("\xE2\x80\x99"), 3u);
  // The length is in bytes, and a closing quote counts only as its full three-byte sequence, not
  // by its last two bytes.
  EXPECT_EQ(TrailingCloserLength("\x80\x99"), 0u);
  EXPECT_EQ(TrailingCloserLength("word."), 0u);
}

TEST(ExportText, EndsSentence) {
  // Trailing closers are passed over first, then the end of the word is judged. Titles in either
  // case, single-letter initials and an ellipsis do not end a sentence; a single digit with a full
  // stop does.
  const struct {
    std::string word;
    bool ends;
  } cases[] = {
      {"end.", true},       {"Mr.", false},          {"MRS.", false},        {"J.", false},
      {"wait...", false},   {"said.\xE2\x80\x9D", true}, {"(done!)", true}, {"word", false},
      {"why?'\")", true},   {".", true},              {"\"", false},          {"", false},
      {"5.", true},         {"Prof.", false},         {"etc.", true},        {"no.)]", true},
  };
  for (const auto& c : cases) EXPECT_EQ(EndsSentence(c.word), c.ends) << c.word;
}

TEST(ExportText, LeadInLength) {
  // The limit counts words and the length counts bytes. The lead-in stops at the first sentence
  // end or at the limit: "It was late." ends after three words, giving 12. A limit of zero or less
  // acts as one, and leading blanks are counted but trailing ones are not.
  const struct {
    std::string text;
    int32_t limit;
    size_t length;
  } cases[] = {
      {"It was late. The rain fell.", 4, 12},
      {"One two three four five.", 4, 18},
      {"Dr. Smith arrived early today.", 10, 30},
      {"One two three", 0, 3},
      {"One two three", -5, 3},
      {"  Lead  in  ", 10, 10},
      {"  ", 3, 0},
      {"", 3, 0},
      {"Mr. J. Smith left. Then", 10, 18},
  };
  for (const auto& c : cases) EXPECT_EQ(LeadInLength(c.text, c.limit), c.length) << c.text;
}

TEST(ExportText, TrimLineWhitespace) {
  EXPECT_EQ(TrimLineWhitespace(u" \t\r\n \n"), u"");
  EXPECT_EQ(TrimLineWhitespace(u"\u00A0 a b \u00A0"), u"\u00A0 a b \u00A0");
  EXPECT_EQ(TrimLineWhitespace(u"\r\n\tText\v\f"), u"Text\v\f");
}

TEST(ExportText, NarrowAndWidenUtf8) {
  EXPECT_EQ(NarrowUtf8(u""), "");
  // The literal is split because the b would otherwise be read as another hex digit. A lone
  // surrogate becomes U+FFFD, which is EF BF BD.
  EXPECT_EQ(NarrowUtf8(std::u16string(u"a\xD800") + u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(NarrowUtf8(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(WidenUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80"), u"caf\u00E9 \U0001F600");
  EXPECT_EQ(WidenUtf8("a\xFF" "b"), u"a\uFFFDb");
}

}  // namespace
}  // namespace text
