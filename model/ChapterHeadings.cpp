// Number labels of headings, composed chapter headings and their Markdown.
#include "model/ChapterHeadings.h"

#include "model/BlockStructureNames.h"
#include "model/ChapterNumbering.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"
#include "text/InlineEmphasis.h"

namespace model {
namespace {

// Blanks inside a heading: tab, space and no-break space.
bool IsHeadingBlank(char16_t c) { return c == u'\t' || c == u' ' || c == 0x00A0; }

// Returns the text's length when only blanks are left, and `pos` itself when there are none.
// Callers compare the result with both.
size_t SkipBlanks(std::u16string_view text, size_t pos) {
  while (pos < text.size() && IsHeadingBlank(text[pos])) ++pos;
  return pos;
}

// Takes `pos` by value, so looking ahead does not move the caller's position.
char32_t CodePointAt(std::u16string_view text, size_t pos) { return platform::DecodeUtf16At(text, pos); }

// The end of the word from `start`: letters and digits, and a '-' that is
// not the first character and is followed by a letter.
size_t ScanWord(std::u16string_view text, size_t start) {
  size_t pos = start;
  while (pos < text.size()) {
    // Decoding moves `next` past the whole character, surrogate pairs included. `pos` follows only
    // once the character is accepted, so a refused one stays outside the word.
    size_t next = pos;
    const char32_t c = platform::DecodeUtf16At(text, next);
    if (platform::unicode::IsAlphaNumeric(c)) {
      pos = next;
    } else if (c == u'-' && pos > start && next < text.size() &&
               platform::unicode::IsLetter(CodePointAt(text, next))) {
      // "Twenty-One" is therefore one word, while "3-4" ends after the 3 because no letter follows
      // the hyphen.
      pos = next;
    } else {
      break;
    }
  }
  return pos;
}

// Accepts 1 to 999 in ASCII digits without a leading zero, so a year such as "2024" and "007" are
// not taken as chapter numbers.
bool IsShortNumber(std::u16string_view word) {
  if (word.empty() || word.size() > 3 || word[0] == u'0') return false;
  for (const char16_t c : word) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

size_t SkipRepeated(std::u16string_view word, size_t pos, char16_t c, size_t most) {
  for (size_t n = 0; n < most && pos < word.size() && word[pos] == c; ++n) ++pos;
  return pos;
}

// One decimal place of a Roman numeral: nine, four, or an optional five and
// up to three ones.
size_t SkipRomanPlace(std::u16string_view word, size_t pos, char16_t one, char16_t five, char16_t ten) {
  if (pos + 1 < word.size() && word[pos] == one && (word[pos + 1] == ten || word[pos + 1] == five)) return pos + 2;
  if (pos < word.size() && word[pos] == five) ++pos;
  return SkipRepeated(word, pos, one, 3);
}

// Bare numbers that are not chapter labels: "3.5", "12:30", an initial
// ("M. Smith", "V. S.").
bool LooksLikeNonLabel(std::u16string_view t, std::u16string_view w, size_t a) {
  // `w` is the first word of `t` and `a` the index just behind it, which must lie inside `t`. For
  // "3.5", `a` is 1 and a digit follows the point.
  if ((t[a] == u'.' || t[a] == u':') && a + 1 < t.size() && IsAsciiDigit(t[a + 1])) return true;
  // These letters alone are refused whatever follows them; I, V and X go on to the test for
  // initials.
  if (w == u"L" || w == u"C" || w == u"D" || w == u"M") return true;
  if (w.size() == 1 && t[a] == u'.') {
    size_t q = a + 1;
    if (q < t.size() && t[q] == u' ') ++q;
    // In "V. S." the S stands at 3 with a point at 4, so it is a name. "V. Storm" has a "t" at 4
    // and remains a label.
    if (q + 1 < t.size() && platform::unicode::IsLetter(CodePointAt(t, q)) && t[q + 1] == u'.') return true;
  }
  return false;
}

// The end of a number in words from the end of its first word `w`, which
// ends at `end`: "One Hundred" goes on over its second word; every other
// number ends with its first.
size_t ScanNumberWordsTail(std::u16string_view t, std::u16string_view w, size_t end) {
  if (platform::unicode::ToLower(w) != u"one") return end;
  const size_t next = SkipBlanks(t, end);
  if (next == end) return end;
  const size_t nextEnd = ScanWord(t, next);
  // "One Hundred" gives 11, the end of its second word. "One Fine Day" gives 3, which leaves text
  // over and makes the caller refuse it.
  return platform::unicode::ToLower(t.substr(next, nextEnd - next)) == u"hundred" ? nextEnd : end;
}

}  // namespace

// Gives at least one line, even for empty text, and FormatChapterHeading relies on that when it
// takes the first. A final line break adds an empty last line. Both LF and CRLF endings are
// accepted.
std::vector<std::u16string> SplitTextLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  for (;;) {
    const size_t at = text.find(u'\n');
    auto line = text.substr(0, at);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (at == std::u16string_view::npos) return lines;
    text.remove_prefix(at + 1);
  }
}

// Takes the places from thousands down to ones and succeeds only if nothing is left. "XIV" passes
// X, then IV, and ends at 3, its length; "IIII" stops at 3 of 4 and fails. Only capitals count, up
// to 4999.
bool IsRomanNumeral(std::u16string_view word) {
  if (word.empty()) return false;
  size_t pos = SkipRepeated(word, 0, u'M', 4);
  pos = SkipRomanPlace(word, pos, u'C', u'D', u'M');
  pos = SkipRomanPlace(word, pos, u'X', u'L', u'C');
  pos = SkipRomanPlace(word, pos, u'I', u'V', u'X');
  return pos == word.size();
}

// Splits a heading into number label and title. "Chapter 3: Storm" gives "Chapter 3" and "Storm".
// Three forms match: a keyword with a number, a number in words alone, and a bare number. Anything
// else returns an unmatched result, so the caller leaves the heading alone.
HeadingSplit SplitNumberedHeading(std::u16string_view heading) {
  const auto trimmed = TrimBlankText(heading);
  const std::u16string_view t = trimmed;
  if (t.empty()) return {};
  size_t a = ScanWord(t, 0);
  const auto w = t.substr(0, a);
  const auto keyword = platform::unicode::ToLower(w);
  if (keyword == u"chapter" || keyword == u"part" || keyword == u"book") {
    // "Chapter" alone, or followed directly by punctuation, has no number and counts as an
    // ordinary title.
    if (a >= t.size() || !IsHeadingBlank(t[a])) return {};
    const size_t numberStart = SkipBlanks(t, a);
    size_t numberEnd = ScanWord(t, numberStart);
    const auto n = t.substr(numberStart, numberEnd - numberStart);
    const auto lowerN = platform::unicode::ToLower(n);
    // This keeps titles such as "Part of Me" whole, since "of" is no number.
    if (!IsShortNumber(n) && !IsRomanNumeral(n) && !IsNumberWord(lowerN)) return {};
    if (IsNumberWord(lowerN)) numberEnd = ScanNumberWordsTail(t, n, numberEnd);
    a = numberEnd;
  } else if (IsNumberWord(platform::unicode::ToLower(w)) && !IsRomanNumeral(w)) {
    // A heading that is only a number in words ("Twelve", "Twenty-One") is
    // the chapter's number; "One Fine Day" is a title.
    const size_t end = ScanNumberWordsTail(t, w, a);
    if (SkipBlanks(t, end) < t.size()) return {};
    return {true, std::u16string(t.substr(0, end)), std::u16string()};
  } else {
    if (!IsShortNumber(w) && !IsRomanNumeral(w)) return {};
    // The lookup needs a character behind the word, so a heading that is only "C" is not tested
    // and counts as a number.
    if (a < t.size() && LooksLikeNonLabel(t, w, a)) return {};
  }

  const size_t o = SkipBlanks(t, a);
  size_t titleStart = o;
  if (o < t.size()) {
    const char16_t c = t[o];
    // A hyphen separates only with a blank before it and a blank or the end behind it: "3 - Storm"
    // splits, "3 -Storm" does not.
    const bool dash = c == u'-' && o > a && (o + 1 == t.size() || IsHeadingBlank(t[o + 1]));
    // Text after the number without a separator means a title, so "3 Days Later" is not split.
    if (c != u'.' && c != u':' && c != 0x2013 && c != 0x2014 && !dash) return {};
    titleStart = o + 1;
  }
  return {true, std::u16string(t.substr(0, a)), TrimBlankText(t.substr(titleStart))};
}

// Removes the label from the first line only. "# Chapter 3: Storm" becomes "# Storm". With no
// title left the line becomes empty and loses its hashes too, while the line break and everything
// after it remain.
std::u16string StripChapterNumberLabel(std::u16string_view text) {
  const size_t lineEnd = text.find(u'\n');
  const auto first = text.substr(0, lineEnd);
  const auto rest = lineEnd == std::u16string_view::npos ? std::u16string_view() : text.substr(lineEnd);
  size_t pos = 0;
  while (pos < first.size() && first[pos] == u' ') ++pos;
  const size_t hashStart = pos;
  while (pos < first.size() && first[pos] == u'#') ++pos;
  const size_t hashes = pos - hashStart;
  const auto split = SplitNumberedHeading(TrimBlankText(first.substr(pos)));
  if (!split.matched) return std::u16string(text);
  std::u16string line;
  if (!split.title.empty()) {
    if (hashes > 0) line = std::u16string(hashes, u'#') + u' ';
    line += split.title;
  }
  return line + std::u16string(rest);
}

ChapterHeading FormatChapterHeading(std::u16string_view text, int number, uint8_t style) {
  const auto lines = SplitTextLines(text);
  ChapterHeading heading;
  auto t = TrimBlankText(lines[0]);
  if (!t.empty() && t[0] == u'#') {
    const size_t run = t.find_first_not_of(u'#');
    // Hashes count as a Markdown mark only before a blank or at the end, so "#1 Fan" keeps its
    // hash and "##" alone gives an empty title.
    if (run == std::u16string::npos || t[run] == u' ' || t[run] == u'\t') {
      t = run == std::u16string::npos ? std::u16string() : TrimBlankText(std::u16string_view(t).substr(run));
    }
  }
  heading.title = std::move(t);
  for (size_t i = 1; i < lines.size(); ++i) {
    auto line = TrimBlankText(lines[i]);
    if (!line.empty()) heading.extraLines.push_back(std::move(line));
  }
  heading.numberLabel = ChapterNumberWords(style, number);
  if (style == kNumberingChapterDigits || style == kNumberingChapterWords) {
    heading.numberLabel = platform::unicode::ToUpper(heading.numberLabel);
  }
  // Tells ChapterHeadingMarkdown to make the number itself the heading line, as there is no title
  // to carry it.
  heading.labelOnly = !heading.numberLabel.empty() && heading.title.empty();
  return heading;
}

// With a title, the label becomes a bold line above it: "**CHAPTER 3**", then "# Storm". Without
// one the result is "# CHAPTER 3". Extra lines follow in italics.
std::u16string ChapterHeadingMarkdown(const ChapterHeading& heading) {
  std::vector<std::u16string> lines;
  if (heading.labelOnly) lines.push_back(u"# " + heading.numberLabel);
  else if (!heading.numberLabel.empty()) lines.push_back(u"**" + heading.numberLabel + u"**");
  if (!heading.title.empty()) lines.push_back(u"# " + heading.title);
  for (const auto& extra : heading.extraLines) {
    auto italic = ItalicMarkdownLine(extra);
    if (!italic.empty()) lines.push_back(std::move(italic));
  }
  std::u16string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += u'\n';
    out += lines[i];
  }
  return out;
}

// The whole line is wrapped in underscores, so single emphasis marks inside are dropped and longer
// ones become "**": "a *b* **c**" gives "_a b **c**_". A line with nothing left returns empty, not
// a bare pair of underscores, and the caller skips it.
std::u16string ItalicMarkdownLine(std::u16string_view line) {
  std::u16string out;
  for (const auto& span : text::ScanInlineMarkdown(line)) {
    const auto text = line.substr(span.start, span.end - span.start);
    const bool emphasis = span.delimiter && (text[0] == u'*' || text[0] == u'_');
    if (!emphasis) out += text;
    else if (text.size() >= 2) out += u"**";
  }
  return out.empty() ? out : u"_" + out + u"_";
}

}  // namespace model
