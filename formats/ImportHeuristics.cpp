// The importer's text tests and word sets, and the quote pass of imports and
// text exports.
#include "formats/ImportHeuristics.h"

#include <algorithm>
#include <array>

#include "language/QuoteMarks.h"
#include "model/ChapterHeadings.h"
#include "platform/Unicode.h"
#include "text/ExportText.h"

namespace formats {
namespace {

namespace uc = platform::unicode;

constexpr std::u16string_view kAbbreviations =
    u"adm\nala\nariz\naug\nave\nbros\ncalif\nchg\ncie\nco\ncol\ncolo\nconn\ncorp\ncos\nct\ndec\ndr\nfeb\nfla\nfri\n"
    u"ft\nga\ngen\nill\ninc\njan\njr\nkan\nky\nlt\nltd\nmaj\nmessrs\nmg\nmich\nminn\nmr\nmrs\nms\nnev\nnov\noct\nok\n"
    u"okla\nore\npa\nprof\nrep\nreps\nsen\nsep\nsept\nsr\nst\nsw\ntenn\ntues\nva\nvs\nvt\nwash\nwed\nwis\nyr";

constexpr std::array<std::u16string_view, 25> kDomains = {
    u"com", u"net", u"org", u"edu", u"gov", u"mil", u"io", u"ai", u"co", u"dev", u"app", u"tech", u"info",
    u"biz", u"us",  u"uk",  u"ca",  u"de",  u"fr",  u"es",  u"it", u"jp", u"au", u"tv",  u"me"};

constexpr std::array<std::u16string_view, 48> kSpeechVerbs = {
    u"said",      u"asked",     u"replied",   u"answered",    u"whispered", u"murmured",  u"shouted",
    u"cried",     u"called",    u"snapped",   u"growled",     u"laughed",   u"sighed",    u"breathed",
    u"muttered",  u"yelled",    u"hissed",    u"remarked",    u"added",     u"continued", u"observed",
    u"noted",     u"told",      u"exclaimed", u"demanded",    u"pleaded",   u"insisted",  u"urged",
    u"declared",  u"explained", u"agreed",    u"interrupted", u"offered",   u"suggested", u"warned",
    u"promised",  u"confessed", u"admitted",  u"stammered",   u"mumbled",   u"groaned",   u"sobbed",
    u"whimpered", u"bellowed",  u"barked",    u"rasped",      u"purred",    u"drawled"};

constexpr std::array<std::u16string_view, 41> kNumberWords = {
    u"zero",       u"one",        u"two",         u"three",       u"four",       u"five",       u"six",
    u"seven",      u"eight",      u"nine",        u"ten",         u"eleven",     u"twelve",     u"thirteen",
    u"fourteen",   u"fifteen",    u"sixteen",     u"seventeen",   u"eighteen",   u"nineteen",   u"twenty",
    u"first",      u"second",     u"third",       u"fourth",      u"fifth",      u"sixth",      u"seventh",
    u"eighth",     u"ninth",      u"tenth",       u"eleventh",    u"twelfth",    u"thirteenth", u"fourteenth",
    u"fifteenth",  u"sixteenth",  u"seventeenth", u"eighteenth",  u"nineteenth", u"twentieth"};

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
char16_t AsciiLower(char16_t c) { return IsAsciiUpper(c) ? static_cast<char16_t>(c - u'A' + u'a') : c; }
bool IsAsciiSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'; }

bool IsQuoteMark(char16_t c) {
  switch (c) {
    case u'"': case u'\'': case u'\u2018': case u'\u2019': case u'\u201C': case u'\u201D':
    case u'\u201E': case u'\u201F': case u'\u00AB': case u'\u00BB': case u'\u300C': case u'\u300D':
      return true;
    default:
      return false;
  }
}

bool IsSentenceCloser(char16_t c) {
  return c == u'"' || c == u'\'' || c == u')' || c == u']' || c == u'}' || c == u'\u2019' || c == u'\u201D';
}

bool IsSkippedAfterStop(char16_t c) {
  return IsAsciiSpace(c) || IsSentenceCloser(c) || c == u',' || c == u':' || c == u';';
}

bool IsEndMark(char16_t c) { return c == u'.' || c == u'!' || c == u'?' || c == u'\u2026'; }

// The first character after `i` that is not in the skip set, or 0 at the end.
char16_t FirstAfterSkipSet(std::u16string_view text, size_t i) {
  for (size_t j = i + 1; j < text.size(); ++j) {
    if (!IsSkippedAfterStop(text[j])) return text[j];
  }
  return 0;
}

bool TailEndsSentence(std::u16string_view text, size_t i) {
  size_t j = i + 1;
  while (j < text.size() && IsSentenceCloser(text[j])) ++j;
  return j == text.size() || uc::IsSpace(text[j]);
}

WordSet MakeSet(auto words) {
  WordSet set;
  for (auto word : words) set.emplace(word);
  return set;
}

WordSet BuildAbbreviationSet(std::u16string_view list) {
  WordSet set;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(u'\n', start);
    if (end == std::u16string_view::npos) end = list.size();
    std::u16string word(list.substr(start, end - start));
    std::transform(word.begin(), word.end(), word.begin(), AsciiLower);
    if (!word.empty()) set.insert(std::move(word));
    start = end + 1;
  }
  return set;
}

std::u16string_view TrimSpacesAndTabs(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return text;
}

std::u16string_view TrimLine(std::u16string_view text) {
  auto isTrimmed = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

// Maximal runs of characters for which `inWord` holds.
template <typename Pred>
size_t CountWords(std::u16string_view text, Pred inWord) {
  size_t count = 0;
  bool in = false;
  for (char16_t c : text) {
    const bool now = inWord(c);
    if (now && !in) ++count;
    in = now;
  }
  return count;
}

size_t CountAlnumWords(std::u16string_view text) {
  return CountWords(text, [](char16_t c) { return uc::IsAlphaNumeric(c); });
}

bool StartsWithKeyword(std::u16string_view line, std::u16string_view keyword) {
  if (line.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    if (AsciiLower(line[i]) != keyword[i]) return false;
  }
  return true;
}

bool IsRomanLetter(char16_t c) {
  switch (AsciiLower(c)) {
    case u'i': case u'v': case u'x': case u'l': case u'c': case u'd': case u'm': return true;
    default: return false;
  }
}

bool IsNumberToken(std::u16string_view token) {
  if (token.empty()) return false;
  if (std::all_of(token.begin(), token.end(), [](char16_t c) { return uc::IsDigit(c); })) return true;
  if (std::all_of(token.begin(), token.end(), IsRomanLetter)) return true;
  return IsNumberWord(token);
}

// Past an article before a division's number: "Book the First".
size_t SkipArticle(std::u16string_view text, size_t at) {
  if (at + 4 < text.size() && StartsWithKeyword(text.substr(at), u"the") && uc::IsSpace(text[at + 3])) {
    at += 4;
    while (at < text.size() && uc::IsSpace(text[at])) ++at;
  }
  return at;
}

// The label words that take a number: chapters, the divisions that hold
// them, and the letters of a novel in letters.
constexpr std::u16string_view kNumberedLabelWords[] = {u"chapter", u"part", u"book", u"volume", u"letter", u"act"};
constexpr std::u16string_view kDivisionWords[] = {u"part", u"book", u"volume"};

enum class LabelAnswer { kNoKeyword, kYes, kNo };

// A label keyword at the start of the line, and what follows it.
LabelAnswer MatchLabelKeyword(std::u16string_view line, std::u16string_view keyword, bool takesNumber) {
  if (!StartsWithKeyword(line, keyword)) return LabelAnswer::kNoKeyword;
  const size_t after = keyword.size();
  if (after < line.size() && !uc::IsSpace(line[after]) && line[after] != u':' && line[after] != u'-') {
    return LabelAnswer::kNoKeyword;
  }
  const char16_t separator = after < line.size() ? line[after] : 0;
  size_t restStart = std::min(after + 1, line.size());
  while (restStart < line.size() && uc::IsSpace(line[restStart])) ++restStart;
  const auto rest = TrimLine(line.substr(restStart));
  if (rest.empty()) return LabelAnswer::kYes;
  if (separator == u':' || separator == u'-') {
    return CountAlnumWords(rest) <= 6 && !IsEndMark(rest.back()) ? LabelAnswer::kYes : LabelAnswer::kNo;
  }
  if (!takesNumber) return LabelAnswer::kNo;
  size_t tokenStart = SkipArticle(rest, 0);
  while (tokenStart < rest.size() && !uc::IsAlphaNumeric(rest[tokenStart])) ++tokenStart;
  size_t tokenEnd = tokenStart;
  while (tokenEnd < rest.size() && uc::IsAlphaNumeric(rest[tokenEnd])) ++tokenEnd;
  if (!IsNumberToken(rest.substr(tokenStart, tokenEnd - tokenStart))) return LabelAnswer::kNo;
  return !IsEndMark(line.back()) || CountAlnumWords(line) < 4 ? LabelAnswer::kYes : LabelAnswer::kNo;
}

// A short line in capitals: letters (none lower-case or uncased), digits,
// white space and at most one ':' or '-'.
bool IsCapitalsLine(std::u16string_view t) {
  if (t.empty() || t.size() > 60) return false;
  size_t letters = 0, separators = 0;
  for (char16_t c : t) {
    if (uc::IsLetter(c)) {
      if (uc::ToLower(c) == c) return false;
      ++letters;
    } else if (c == u':' || c == u'-') {
      ++separators;
    } else if (!uc::IsDigit(c) && !uc::IsSpace(c)) {
      return false;
    }
  }
  const size_t words = CountWords(t, [](char16_t c) { return uc::IsLetter(c) || uc::IsDigit(c); });
  return separators <= 1 && letters >= 3 && words >= 1 && words <= 5;
}

// Chapters that take no number: "Epilogue", "Prologue: The Wreck".
constexpr std::u16string_view kUnnumberedChapterWords[] = {
    u"prologue", u"epilogue",  u"afterword", u"interlude",        u"foreword",        u"prelude", u"postscript",
    u"coda",     u"endnotes",  u"notes",     u"footnotes",        u"colophon",        u"acknowledgements",
    u"acknowledgments", u"preface", u"introduction", u"finale"};

// A heading line longer than this is read as a heading only when it names
// its chapter by label and number, a separator and then its title.
constexpr size_t kMaxShortHeading = 90;
constexpr size_t kMaxLongHeading = 200;

// No sentence ends before the last character: one sentence at most.
bool IsOneSentenceAtMost(std::u16string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (IsSentenceEnd(text, i) && LastCharInsideClosers(text.substr(i + 1)) != 0) return false;
  }
  return true;
}

// "CHAPTER 2. Of the Many Strange Things the Travellers Saw, and the True
// Account of Their Return.": a label, a number, '.', ':' or a dash, and a
// title that holds no sentence end before its last character.
bool IsLongNumberedHeading(std::u16string_view t) {
  size_t at = t.find_first_of(u" \t");
  if (at == std::u16string_view::npos) return false;
  while (at < t.size() && uc::IsSpace(t[at])) ++at;
  const size_t tokenStart = at;
  while (at < t.size() && uc::IsAlphaNumeric(t[at])) ++at;
  if (!IsNumberToken(t.substr(tokenStart, at - tokenStart))) return false;
  while (at < t.size() && uc::IsSpace(t[at])) ++at;
  if (at >= t.size()) return false;
  const char16_t separator = t[at];
  if (separator != u'.' && separator != u':' && separator != u'-' && separator != u'\u2013' && separator != u'\u2014')
    return false;
  const auto title = TrimLine(t.substr(at + 1));
  if (title.empty() || !(uc::IsUpper(title[0]) || IsQuoteMark(title[0]))) return false;
  return IsOneSentenceAtMost(title);
}

std::u16string StraightenQuotes(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  bool inFence = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    const auto line = text.substr(start, end - start);
    if (start > 0) out += u'\n';
    if (TrimSpacesAndTabs(line).starts_with(u"```")) {
      inFence = !inFence;
      out += line;
    } else if (inFence) {
      out += line;
    } else {
      bool inCode = false;
      for (char16_t c : line) {
        if (c == u'`') inCode = !inCode;
        if (!inCode && (c == u'\u00AB' || c == u'\u00BB' || (c >= u'\u201C' && c <= u'\u201F'))) c = u'"';
        if (!inCode && ((c >= u'\u2018' && c <= u'\u201B') || c == u'\u2039' || c == u'\u203A')) c = u'\'';
        out += c;
      }
    }
    start = end + 1;
  }
  return out;
}

// The label word that opens a numbered heading ("chapter" of "CHAPTER 2.
// The Road", "book" of "Book the First--The Harbour"); empty when the line
// is none.
std::u16string_view NumberedHeadingWord(std::u16string_view line) {
  const auto t = TrimLine(line);
  if (t.empty() || t.size() > kMaxLongHeading) return {};
  for (std::u16string_view keyword : kNumberedLabelWords) {
    if (!StartsWithKeyword(t, keyword) || keyword.size() >= t.size() || !uc::IsSpace(t[keyword.size()])) continue;
    if (t.size() > kMaxShortHeading && !IsLongNumberedHeading(t)) return {};
    size_t at = keyword.size();
    while (at < t.size() && uc::IsSpace(t[at])) ++at;
    at = SkipArticle(t, at);
    const size_t tokenStart = at;
    while (at < t.size() && uc::IsAlphaNumeric(t[at])) ++at;
    if (!IsNumberToken(t.substr(tokenStart, at - tokenStart))) return {};
    if (at == t.size()) return keyword;
    if (!uc::IsSpace(t[at])) {
      const bool possessive = (t[at] == u'\'' || t[at] == u'\u2019') && at + 1 < t.size() && uc::IsLetter(t[at + 1]);
      return uc::IsPunctuation(t[at]) && !possessive ? keyword : std::u16string_view();
    }
    while (at < t.size() && uc::IsSpace(t[at])) ++at;
    const char16_t c = t[at];
    return uc::IsUpper(c) || uc::IsDigit(c) || IsQuoteMark(c) || uc::IsPunctuation(c) ? keyword : std::u16string_view();
  }
  return {};
}

// The line trimmed, without the marks of a Markdown heading.
std::u16string_view WithoutHeadingMarks(std::u16string_view line) {
  auto t = TrimLine(line);
  const size_t hashes = std::min(t.find_first_not_of(u'#'), t.size());
  if (hashes > 0 && hashes <= 6 && hashes < t.size() && uc::IsSpace(t[hashes])) t = TrimLine(t.substr(hashes));
  return t;
}

// A numbered heading in its bare form, a numeral alone or before a title
// ("II. The Storm"): the keyword forms have a blank inside their label.
bool IsBareNumeralHeading(const model::HeadingSplit& split) {
  return split.matched && split.label.find_first_of(u" \t\u00A0") == std::u16string::npos;
}

// The value of a Roman numeral in capitals ("XIV" is 14), 0 for none.
int RomanValue(std::u16string_view word) {
  if (word.empty() || word.size() > 15) return 0;
  auto value = [](char16_t c) {
    switch (c) {
      case u'I': return 1; case u'V': return 5; case u'X': return 10; case u'L': return 50;
      case u'C': return 100; case u'D': return 500; case u'M': return 1000; default: return 0;
    }
  };
  int total = 0;
  for (size_t i = 0; i < word.size(); ++i) {
    const int v = value(word[i]);
    if (v == 0) return 0;
    total += i + 1 < word.size() && v < value(word[i + 1]) ? -v : v;
  }
  return total;
}

}  // namespace

const WordSet& GetAbbreviationSet() {
  static const WordSet set = BuildAbbreviationSet(kAbbreviations);
  return set;
}

const WordSet& GetTopLevelDomainSet() {
  static const WordSet set = MakeSet(kDomains);
  return set;
}

const WordSet& GetSpeechVerbSet() {
  static const WordSet set = MakeSet(kSpeechVerbs);
  return set;
}

bool IsSentenceEnd(std::u16string_view text, size_t i) {
  if (i >= text.size()) return false;
  const char16_t c = text[i];
  if (c == u'!' || c == u'?') return TailEndsSentence(text, i);
  if (c != u'.') return false;
  const bool hasBefore = i > 0, hasAfter = i + 1 < text.size();
  if (hasBefore && hasAfter && uc::IsDigit(text[i - 1]) && uc::IsDigit(text[i + 1])) return false;  // 3.5
  if ((hasAfter && text[i + 1] == u'.') || (hasBefore && text[i - 1] == u'.')) return false;       // ellipsis
  if (IsDomainDot(text, i) || IsListNumberDot(text, i)) return false;
  size_t wordStart = i;
  while (wordStart > 0 && IsAsciiLetter(text[wordStart - 1])) --wordStart;
  // An initial; this also covers the dots of "e.g." and "U.S.".
  if (i - wordStart == 1) return false;
  if (i > wordStart) {
    std::u16string word(text.substr(wordStart, i - wordStart));
    std::transform(word.begin(), word.end(), word.begin(), AsciiLower);
    // An abbreviation ends a sentence only when a capital follows.
    if (GetAbbreviationSet().contains(word) && !IsAsciiUpper(FirstAfterSkipSet(text, i))) return false;
  }
  return TailEndsSentence(text, i);
}

bool IsDomainDot(std::u16string_view text, size_t i) {
  if (i == 0 || i + 1 >= text.size()) return false;
  const char16_t before = text[i - 1];
  if (!IsAsciiLetter(before) && !IsAsciiDigit(before)) return false;
  if (!IsAsciiLetter(text[i + 1])) return false;
  size_t end = i + 1;
  while (end < text.size() && IsAsciiLetter(text[end])) ++end;
  const size_t length = end - i - 1;
  if (length < 2 || length > 24) return false;
  std::u16string ending(text.substr(i + 1, length));
  std::transform(ending.begin(), ending.end(), ending.begin(), AsciiLower);
  if (GetTopLevelDomainSet().contains(ending)) return true;
  if (length > 4) return false;
  if (end == text.size()) return true;
  const char16_t c = text[end];
  return c == 0 || IsAsciiSpace(c) || c == u'#' || c == u',' || c == u'/' || c == u':' || c == u';' || c == u'?';
}

bool IsListNumberDot(std::u16string_view text, size_t i) {
  if (i == 0 || i >= text.size() || !IsAsciiDigit(text[i - 1])) return false;
  size_t runStart = i - 1;
  while (runStart > 0 && IsAsciiDigit(text[runStart - 1])) --runStart;
  if (i - runStart > 3) return false;
  if (runStart > 0 && IsAsciiSpace(text[runStart - 1])) return false;
  if (i + 1 >= text.size()) return false;
  return IsAsciiLetter(FirstAfterSkipSet(text, i));
}

bool IsDialogueLine(std::u16string_view text) {
  const auto t = TrimSpacesAndTabs(text);
  if (t.empty()) return false;
  if (IsQuoteMark(t[0]) || t[0] == u'\u2014' || t[0] == u'\u2013') return true;
  if (t[0] == u'-' && (t.size() == 1 || uc::IsSpace(t[1]) || IsQuoteMark(t[1]))) return true;
  size_t marks = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (!IsQuoteMark(c)) continue;
    if (c == u'\'' || c == u'\u2019') {
      const bool inWord = i > 0 && i + 1 < t.size() && IsAsciiLetter(t[i - 1]) && IsAsciiLetter(t[i + 1]);
      if (inWord) continue;  // an apostrophe
    }
    ++marks;
  }
  if (marks >= 1 && ContainsWordFrom(t, GetSpeechVerbSet())) return true;
  return marks >= 2 && (IsQuoteMark(t.back()) || (t.size() >= 2 && IsQuoteMark(t[t.size() - 2])));
}

bool ContainsDialogueLine(std::u16string_view text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    const auto line = text.substr(start, end - start);
    if (!line.empty() && IsDialogueLine(line)) return true;
    start = end + 1;
  }
  return false;
}

bool ContainsWordFrom(std::u16string_view text, const WordSet& words) {
  std::u16string word;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && IsAsciiLetter(text[i])) {
      word += AsciiLower(text[i]);
      continue;
    }
    if (!word.empty() && words.contains(word)) return true;
    word.clear();
  }
  return false;
}

bool IsRomanNumeralLine(std::u16string_view text) {
  const auto t = TrimLine(text);
  if (t.empty() || t.size() > 16) return false;
  size_t romans = 0;
  for (char16_t c : t) {
    const char32_t upper = uc::ToUpper(c);
    if (upper < 0x80 && IsRomanLetter(static_cast<char16_t>(upper)) && IsAsciiUpper(static_cast<char16_t>(upper))) {
      ++romans;
    } else if (!uc::IsSpace(c) && c != u'-' && c != u'.') {
      return false;
    }
  }
  return romans >= 2;
}

bool IsNumberWord(std::u16string_view word) {
  std::u16string lower(word);
  std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
  return std::find(kNumberWords.begin(), kNumberWords.end(), lower) != kNumberWords.end();
}

bool IsChapterLabel(std::u16string_view line) {
  if (line.size() > 90 || CountAlnumWords(line) > 8) return false;
  for (auto keyword : kUnnumberedChapterWords) {
    const auto answer = MatchLabelKeyword(line, keyword, false);
    if (answer != LabelAnswer::kNoKeyword) return answer == LabelAnswer::kYes;
  }
  for (auto keyword : kNumberedLabelWords) {
    const auto answer = MatchLabelKeyword(line, keyword, true);
    if (answer != LabelAnswer::kNoKeyword) return answer == LabelAnswer::kYes;
  }
  return false;
}

bool IsUnnumberedChapterHeading(std::u16string_view line) {
  const auto t = WithoutHeadingMarks(line);
  for (auto keyword : kUnnumberedChapterWords) {
    if (MatchLabelKeyword(t, keyword, false) == LabelAnswer::kYes) return true;
  }
  return false;
}


bool IsNumberedChapterHeading(std::u16string_view line) { return !NumberedHeadingWord(line).empty(); }

std::u16string_view HeadingNumberRun(std::u16string_view line) {
  const auto t = WithoutHeadingMarks(line);
  const auto word = NumberedHeadingWord(t);
  if (!word.empty()) return word;
  return NumeralHeadingValue(t) > 0 ? std::u16string_view(u"numeral") : std::u16string_view();
}

std::u16string_view ChapterNumberRun(std::u16string_view line) {
  const auto t = WithoutHeadingMarks(line);
  const auto word = NumberedHeadingWord(t);
  if (!word.empty()) return word;
  return IsBareNumeralHeading(model::SplitNumberedHeading(t)) ? std::u16string_view(u"numeral") : std::u16string_view();
}

bool IsDivisionHeading(std::u16string_view line) {
  const auto t = WithoutHeadingMarks(line);
  const auto word = NumberedHeadingWord(t);
  return std::find(std::begin(kDivisionWords), std::end(kDivisionWords), word) != std::end(kDivisionWords);
}

int NumeralHeadingValue(std::u16string_view line) {
  const auto t = TrimLine(line);
  if (t.empty() || t.size() > kMaxLongHeading) return 0;
  const model::HeadingSplit split = model::SplitNumberedHeading(t);
  if (!IsBareNumeralHeading(split)) return 0;
  // Emphasis round the title ("II: *A Letter from Home.*") is no part of it.
  std::u16string_view title = split.title;
  title = title.substr(std::min(title.find_first_not_of(u"*_"), title.size()));
  title = title.substr(0, title.find_last_not_of(u"*_") + 1);
  if (!title.empty()) {
    const size_t words = CountAlnumWords(title);
    const char16_t last = LastCharInsideClosers(title);
    if (!(uc::IsUpper(title[0]) || uc::IsDigit(title[0]) || IsQuoteMark(title[0]))) return 0;
    // A long title ("Of the Several Kinds of Harbours, and by What Means
    // Ships Are Brought Safely into Them") has its words capitalised as a
    // title's and is one sentence at most; a long point of the text is not.
    const bool isLong = words > 12 || t.size() > kMaxShortHeading;
    if (isLong && (!IsTitleCaseLine(title) || !IsOneSentenceAtMost(title))) return 0;
    // An enumerated point of the text is a sentence; a title seldom is. A
    // title may end in an abbreviation ("Amos Hale, D.D."), which ends no
    // sentence.
    const size_t lastAt = title.find_last_of(last);
    const bool endsSentence = last == u'.' ? IsSentenceEnd(title, lastAt) : IsEndMark(last);
    // A question in title case is a title ("Whether a Harbour Kept by One
    // Family Can Outlast the Family Itself?"); a point of the text asks in
    // the words of a sentence.
    const bool titleQuestion = last == u'?' && IsTitleCaseLine(title) && IsOneSentenceAtMost(title);
    if (last == u',' || last == u';' || (endsSentence && words > 6 && !titleQuestion)) return 0;
  }
  const std::u16string& label = split.label;
  if (uc::IsDigit(label[0])) {
    int value = 0;
    for (char16_t c : label) value = value * 10 + (c - u'0');
    return value;
  }
  return RomanValue(label);
}

bool IsTitleCaseLine(std::u16string_view line) {
  const auto t = TrimLine(line);
  size_t longWords = 0, capitalised = 0;
  bool first = true;
  for (size_t i = 0; i < t.size();) {
    if (!uc::IsAlphaNumeric(t[i])) {
      ++i;
      continue;
    }
    const bool capital = uc::IsUpper(t[i]) || uc::IsDigit(t[i]);
    if (first && !capital) return false;
    first = false;
    size_t end = i;
    while (end < t.size() && uc::IsAlphaNumeric(t[end])) ++end;
    if (end - i >= 4) {
      ++longWords;
      capitalised += capital ? 1 : 0;
    }
    i = end;
  }
  return !first && 4 * capitalised >= 3 * longWords;
}

bool ReadsAsSentence(std::u16string_view line) {
  auto t = TrimLine(line);
  // "brother:--": the stop before a dash that leads on to what follows.
  while (!t.empty() && (t.back() == u'-' || t.back() == u'\u2013' || t.back() == u'\u2014')) t.remove_suffix(1);
  const char16_t last = LastCharInsideClosers(t);
  if (last == u'.' || last == u'!' || last == u'?' || last == u':' || last == u';') return true;
  return CountAlnumWords(t) > 6 && t.find(u',') != std::u16string_view::npos && !IsTitleCaseLine(t);
}

bool IsByline(std::u16string_view line) {
  const auto t = TrimLine(line);
  if (t.size() < 4 || t.size() > 60 || !StartsWithKeyword(t, u"by") || !uc::IsSpace(t[2])) return false;
  size_t at = 2;
  while (at < t.size() && (uc::IsSpace(t[at]) || t[at] == u'*' || t[at] == u'_')) ++at;
  return at < t.size() && uc::IsUpper(t[at]) && CountAlnumWords(t.substr(at)) <= 6 &&
         t.find(u'\n') == std::u16string_view::npos;
}

char16_t LastCharInsideClosers(std::u16string_view text) {
  for (size_t i = text.size(); i > 0; --i) {
    const char16_t c = text[i - 1];
    const bool closer = IsSentenceCloser(c) || c == u'\u00BB' || c == u'\u203A' || c == u'\u300D';
    if (!closer && !uc::IsSpace(c)) return c;
  }
  return 0;
}

bool IsHeadingLikeLine(std::u16string_view line) {
  const auto t = TrimLine(line);
  if (t.empty()) return false;
  size_t hashes = 0;
  while (hashes < t.size() && t[hashes] == u'#') ++hashes;
  if (hashes >= 1 && hashes <= 6 && hashes < t.size() && t[hashes] == u' ') return true;
  if (IsChapterLabel(t) || IsRomanNumeralLine(t)) return true;
  if (t.size() >= 2 && t.size() <= 16 &&
      std::all_of(t.begin(), t.end(), [](char16_t c) { return uc::IsDigit(c) || uc::IsSpace(c) || c == u'-' || c == u'.'; }) &&
      std::any_of(t.begin(), t.end(), [](char16_t c) { return uc::IsDigit(c); })) {
    return true;
  }
  return IsCapitalsLine(t);
}

std::u16string NormalizeQuotes(std::u16string_view text, int mode) {
  if (text.empty() || mode == 0) return std::u16string(text);
  if (mode == 1) return StraightenQuotes(text);
  if (mode != 2) return std::u16string(text);
  return language::ConformQuotesToStyle(text, language::QuoteSettings{});  // a US book, no apostrophe words
}

std::u16string_view TrimWhitespaceForImport(std::u16string_view text) {
  const size_t begin = text.find_first_not_of(u" \t\r\n");
  if (begin == std::u16string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(u" \t\r\n") + 1 - begin);
}

}  // namespace formats
