// Text tests of the text importer (sentence ends, dialogue, chapter labels,
// heading-like lines, number words), the word sets they consult, and the
// quote pass shared by the importer and the text exports.
//
// All functions are pure, never fail and may run on any thread; positions
// out of range give false. "ASCII letter" means A-Z and a-z only; the other
// classes come from platform/Unicode.h.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace formats {

using WordSet = std::unordered_set<std::u16string>;

// The sets are built once per process and never change; all words are
// lower case.
const WordSet& GetAbbreviationSet();
const WordSet& GetTopLevelDomainSet();
const WordSet& GetSpeechVerbSet();

// Whether the '.', '!' or '?' at `i` ends a sentence.
bool IsSentenceEnd(std::u16string_view text, size_t i);
// Whether the '.' at `i` sits inside a web address or a dotted word.
bool IsDomainDot(std::u16string_view text, size_t i);
// Whether the '.' at `i` ends a list number ("1. First").
bool IsListNumberDot(std::u16string_view text, size_t i);

bool IsDialogueLine(std::u16string_view text);
// True when some non-empty line of the text (split at LF) is dialogue.
bool ContainsDialogueLine(std::u16string_view text);
// True when some maximal run of ASCII letters, lower-cased, is in `words`.
bool ContainsWordFrom(std::u16string_view text, const WordSet& words);

bool IsRomanNumeralLine(std::u16string_view text);
bool IsNumberWord(std::u16string_view word);
// `line` is already trimmed: "Chapter 12", "Part II", "Epilogue: Ten Years Later".
bool IsChapterLabel(std::u16string_view line);
bool IsHeadingLikeLine(std::u16string_view line);
// "Epilogue", "## Prologue: The Wreck", "AFTERWORD": a chapter that takes no
// number, so the running count passes over it. A leading '#' run is allowed.
bool IsUnnumberedChapterHeading(std::u16string_view line);
// A line of at most 90 units that opens with "Chapter", "Part", "Book",
// "Volume", "Letter" or "Act" and a number (digits, Roman numeral or number word,
// "the First" after a division's word) standing as a word of its own:
// followed by the end, by punctuation, or by a title that starts with a
// capital, a digit, a quote or a bracket ("CHAPTER 2. The Long Road Home.",
// "Part IV — The Sea"), but not by lower-case prose ("Chapter one of the
// book"). The line's own end and word count do not matter. Up to 200 units
// when a '.', ':' or dash follows the number and the title after it is one
// sentence at most ("CHAPTER 2. Of the Many Strange Things ... Return.").
bool IsNumberedChapterHeading(std::u16string_view line);
// A numbered heading of a division that holds chapters: "Book the
// First--The Harbour", "PART I", "## Part One: The Sea", "VOLUME II".
bool IsDivisionHeading(std::u16string_view line);
// The number of a chapter heading written as a numeral: "I. The Arrival",
// "II. THE MARKET-PLACE", "I: A Man Who Knew the Tides", "12. Arrival" or a
// bare "I". The numeral is a Roman one in capitals or one to three digits,
// and a title after it (emphasis marks round it aside: "II: *A Letter from
// Home.*") starts with a capital and reads as a title (at most
// six words when it ends a sentence, unless it is a question in title
// case). Past twelve words or 90 units, up to
// 200, the title must be in title case and one sentence at most. 0 for any
// other line.
int NumeralHeadingValue(std::u16string_view line);
// "Of the Several Kinds of Harbours, and by What Means Ships Are Brought
// Safely into Them", "Thanks", "THE END": the first word, and at least three
// in four of the words of four letters or more, open with a capital or a
// digit. False for a line without words.
bool IsTitleCaseLine(std::u16string_view line);
// A line that reads as a sentence rather than a title: it ends in a stop
// ('.', '!', '?', ':' or ';', also before a closing quote or bracket or a
// dash: "my brother:--"), or runs past six words with a comma inside and is
// not in title case ("On my return, I found the note").
bool ReadsAsSentence(std::u16string_view line);
// The run a chapter heading that names its number belongs to: the label
// word of "CHAPTER IV" ("chapter"), "Letter 2: From the Ice" ("letter") or
// "## ACT I" ("act"), or "numeral" for a heading that is a numeral, alone or
// before a title ("II. The Storm"); empty for any other line.
std::u16string_view HeadingNumberRun(std::u16string_view line);
// The run of a heading already taken for a chapter: as HeadingNumberRun,
// and "numeral" for any numeral before a title, whatever the title reads
// like ("XII: Whether the Tides Obey the Moon Alone, or Also the Wind?").
std::u16string_view ChapterNumberRun(std::u16string_view line);
// "by Marta Ellory", "By **Rowan Pell**.": a byline under a book's title.
bool IsByline(std::u16string_view line);
// The last character of `text` that is not white space, a closing quote or a
// closing bracket, or 0 when there is none: the '?' of "“Hear that?”".
char16_t LastCharInsideClosers(std::u16string_view text);

// Mode 0 returns the text unchanged; mode 1 makes every curly or angle quote
// straight outside code; mode 2 puts the marks into a US book's style
// (language::ConformQuotesToStyle). The length never changes. The importer
// passes one paragraph at a time.
std::u16string NormalizeQuotes(std::u16string_view text, int mode);

// The text without leading and trailing space, tab, CR and LF: a view into
// `text`, since a chunk may be a whole book.
std::u16string_view TrimWhitespaceForImport(std::u16string_view text);

}  // namespace formats
