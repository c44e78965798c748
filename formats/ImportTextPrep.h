// The line-based passes that prepare a text for the Markdown parse: line
// ends, page-break markers, setext underlines and one-paragraph-per-line
// prose. Each pass is pure, never fails and adds no trailing line feed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace formats {

// The UTF-16 units that a metadata block at the very start of a Markdown
// file takes, its closing line end included; 0 for none. The block is a
// "---" line, "key: value" lines (and "- item" lines under a key), and a
// closing "---" or "..." line.
size_t MarkdownFrontMatterLength(std::u16string_view text);

// The passes below read an imported text line by line. Each gives `text`
// itself back (moved, not copied) when it changes nothing in it.

// Every CR LF pair and every lone CR becomes LF.
std::u16string NormalizeLineEndings(std::u16string_view text);

// Cuts at every LF: n line feeds give n + 1 lines, each a view into `text`.
std::vector<std::u16string_view> SplitLinesForImport(std::u16string_view text);

// '`' or '~' when the line, after leading space, tab, CR and form feed,
// starts with three of that character; else 0.
char16_t FenceCharOfLine(std::u16string_view line);

// At least three characters, the first '-', '=' or '_', every other one the
// same character or white space.
bool IsThematicBreakLine(std::u16string_view line);

// Turns form feeds outside code into page-break marker comments, drops a
// "---" right after a marker, and in split mode turns a "---" or "——" line
// into a marker.
std::u16string PreparePageBreakMarkers(std::u16string text, bool splitMode);

// Puts a blank line before a "---" or "===" line that would otherwise make
// a heading of a wrapped or long paragraph. Code inside fences is left as
// it is.
std::u16string GuardSetextUnderlines(std::u16string text);

// Scene breaks and spaced marks as written in books: an indented line of
// break marks ("      * * * * *") after a blank line loses its indent, so
// it is a scene break and not code; a line that starts with three spaced
// asterisks followed by words ("* * * Then the rain") gets a backslash
// before its first mark, so it stays text and opens no list. Fenced code is left alone.
std::u16string PrepareBreakLines(std::u16string text);

// Passages set off by their indent in a text whose paragraphs start at the
// margin (a letter, an inscription, verse, a contents list) become block
// quotes, so that no indented line is read as code: the lines of a wrapped
// paragraph join, short lines keep their breaks as hard line breaks, and the
// passage's paragraphs stay paragraphs of the quote. One indented line that reads as a heading (a centred
// chapter heading) or a line of break marks only loses its indent, and so
// does a paragraph's indented first line. A text that indents most of its
// paragraphs sets nothing off by it: every indent goes. Code inside fences,
// and the indented lines that continue a list or quote, are left alone.
std::u16string SetOffIndentedPassages(std::u16string text);

// Gives every line its own paragraph in a run of lines that mostly end
// sentences. In hard-wrapped text (most lines end where the next line's
// first word would pass one width) a line that ends there never counts as a
// sentence end, so wrapped paragraphs stay whole. A text that is not wrapped
// and whose lines run past any wrapping width was written a paragraph per
// line: every line there is a paragraph of its own.
std::u16string SeparateSentenceLines(std::u16string text);

}  // namespace formats
