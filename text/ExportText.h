// Small pure text helpers shared by the typesetter and the import and export
// formats: XML escaping, line splitting, white-space trimming, Markdown
// flattening, space-character clean-up, lead-in detection and the UTF-16 /
// UTF-8 conversions at the export edges.
//
// In the UTF-8 helpers white space is only the six ASCII bytes space, tab,
// line feed, vertical tab, form feed and carriage return; letters and digits
// are only ASCII ones; bytes from 0x80 up are never any of these. Every
// function is stateless, never fails and may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Escapes " & ' < > as entities and drops the control bytes 0-31 other than
// tab, line feed and carriage return. Safe in XML text and in attributes.
std::string XmlEscape(std::string_view text);

std::string TrimAsciiSpace(std::string_view text);
// True when every byte is white space; true for the empty string.
bool IsBlank(std::string_view text);

// Splits at CR LF, lone CR and lone LF (terminators dropped). The empty
// string gives one empty line; a trailing line break gives a last empty line.
std::vector<std::string> SplitLines(std::string_view text);

// A line break inside a table cell, as a cell of a Markdown table (one line
// of text) holds it.
inline constexpr std::string_view kTableCellBreak = "<br>";

// A table cell's text with each kTableCellBreak made a line feed, so that the
// cell prints line by line as a paragraph's hard lines do.
std::string TableCellLines(std::string_view cell);

// Each run of white space becomes one blank; the result is trimmed.
std::string CollapseWhitespace(std::string_view text);

// One plain line from Markdown: "![alt](src)" becomes "[Image: alt]",
// "[text](target)" becomes "text (target)" (a link with empty text stays;
// one whose text is its target, "[www.example.org](http://www.example.org)",
// prints its text once),
// and white space collapsed. Entities are text: "&amp;" stays as written.
std::string FlattenMarkdownLinks(std::string_view text);

// FlattenMarkdownLinks, then every "**", "__", "~~", "*", "_" and backquote
// removed (in that order, also inside words), then white space collapsed.
std::string StripMarkdownInline(std::string_view text);

// A block's text for a Markdown file: a backslash before each "&" that
// begins a character reference ("&amp;", "&#38;") and each "<" that begins a
// tag ("<b>", "</i>"), which a Markdown reader would read as markup, so that
// it shows them as the book has them. Code spans, fenced code, the table
// cell break kTableCellBreak and marker comments ("<!--") are left as they
// are; so is every escape already made.
std::u16string EscapeMarkupForMarkdown(std::u16string_view text);

// True when some byte is an ASCII letter or digit or a byte from 0x80 up.
bool HasWordCharacter(std::string_view text);

// Turns U+00A0, U+2000-U+200A, U+202F and U+205F into blanks and removes
// U+00AD, U+200B-U+200D and U+FEFF; every other unit is kept (U+3000 too).
std::u16string NormalizeSpaceCharacters(std::u16string_view text);

// Bytes of a closing quote or bracket at the end of a word: 1 for
// " ' ) ] }, 3 for a UTF-8 right single or double curly quote, else 0.
size_t TrailingCloserLength(std::string_view word);

// True when the word, with its trailing closers removed, ends in "!" or "?",
// or in a full stop that is not part of an ellipsis and does not follow a
// single-letter initial or a common title abbreviation ("Mr.", "Dr.", ...).
bool EndsSentence(std::string word);

// Byte length of a paragraph's lead-in: up to the end of the first sentence
// but over at most `wordLimit` words (a limit of 1 or less stops after the
// first word); 0 for an empty or blank text.
size_t LeadInLength(std::string_view text, int32_t wordLimit);

// Removes space, tab, CR and LF (only these) from both ends of a UTF-16
// text; other white space such as U+00A0 stays.
std::u16string TrimLineWhitespace(std::u16string_view text);

// The line without the backslash that ends it as a Markdown hard line
// break, which the views and exports show as the end of the line; an escaped
// backslash stays.
template <class CharT>
std::basic_string_view<CharT> WithoutHardBreak(std::basic_string_view<CharT> line) {
  size_t backslashes = 0;
  while (backslashes < line.size() && line[line.size() - 1 - backslashes] == CharT('\\')) ++backslashes;
  return backslashes % 2 == 1 ? line.substr(0, line.size() - 1) : line;
}

// The lines of a text as the lines of one Markdown paragraph: a backslash,
// the hard line break, at the end of every line that another line follows;
// an empty line still parts paragraphs.
template <class CharT>
std::basic_string<CharT> WithHardBreaks(std::basic_string_view<CharT> text) {
  std::basic_string<CharT> out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == CharT('\n') && i > 0 && text[i - 1] != CharT('\n') && i + 1 < text.size() &&
        text[i + 1] != CharT('\n'))
      out += CharT('\\');
    out += text[i];
  }
  return out;
}

// UTF-16 to UTF-8 and back over the whole string, embedded NULs included;
// lone surrogates and malformed bytes become U+FFFD.
std::string NarrowUtf8(std::u16string_view text);
std::u16string WidenUtf8(std::string_view text);

}  // namespace text
