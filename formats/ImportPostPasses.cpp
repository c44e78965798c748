// The importer's passes over its chunk list: chapters, contents, subtitles,
// dialogue runs, and merging and splitting to the user's block sizes.
#include "formats/ImportPostPasses.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>

#include "formats/ImportHeuristics.h"
#include "model/BookData.h"
#include "model/ChapterHeadings.h"
#include "platform/Unicode.h"

namespace formats {
namespace {

namespace uc = platform::unicode;

bool IsSingleLine(const ImportChunk& chunk) { return chunk.text.find(u'\n') == std::u16string::npos; }

// Ends in a heading stop mark, looking through closing quotes and brackets:
// "“Hush! Did you hear that?”" is punctuated.
bool IsPunctuated(std::u16string_view trimmed) {
  const char16_t c = LastCharInsideClosers(trimmed);
  return c == u'.' || c == u'!' || c == u':' || c == u';' || c == u'?';
}

// A plain line that reads as a heading; lines starting with '#' are
// Markdown headings already. A numbered chapter heading counts whatever its
// final punctuation when it is a paragraph of its own.
bool IsHeadingLikeChunk(const ImportChunk& chunk) {
  if (chunk.structured) return false;
  const auto trimmed = TrimWhitespaceForImport(chunk.text);
  if (trimmed.empty() || trimmed[0] == u'#') return false;
  return IsHeadingLikeLine(chunk.text) ||
         (IsNumberedChapterHeading(trimmed) && trimmed.find(u'\n') == std::u16string::npos);
}

// A heading that names its chapter by label or number, as opposed to a line
// that merely looks like one (a title in capitals).
bool IsNumberedHeadingLine(std::u16string_view t) {
  if (IsChapterLabel(t) || IsNumberedChapterHeading(t) || IsRomanNumeralLine(t)) return true;
  return std::any_of(t.begin(), t.end(), [](char16_t c) { return uc::IsDigit(c); }) &&
         std::all_of(t.begin(), t.end(), [](char16_t c) { return uc::IsDigit(c) || uc::IsSpace(c) || c == u'-' || c == u'.'; });
}

// The lower-case words of a line, one space between; for a numbered heading
// only its label and number, so that a contents entry "Chapter 2 .... 17"
// and the heading "CHAPTER 2. The Long Road Home." give the same key.
std::u16string HeadingKey(std::u16string_view t) {
  const bool numbered = IsChapterLabel(t) || IsNumberedChapterHeading(t);
  std::u16string key;
  size_t words = 0;
  for (size_t i = 0; i < t.size();) {
    if (!uc::IsAlphaNumeric(t[i])) {
      ++i;
      continue;
    }
    if (numbered && words == 2) break;
    // "Book the First": the article is no part of the number.
    if (numbered && words == 1 && t.size() - i >= 4 && uc::ToLower(t[i]) == u't' && uc::ToLower(t[i + 1]) == u'h' &&
        uc::ToLower(t[i + 2]) == u'e' && uc::IsSpace(t[i + 3])) {
      i += 3;
      continue;
    }
    if (words++ > 0) key += u' ';
    for (; i < t.size() && uc::IsAlphaNumeric(t[i]); ++i) key += static_cast<char16_t>(uc::ToLower(t[i]));
  }
  return key;
}

// A line a contents list may hold: a short plain paragraph of one line.
bool IsContentsLine(const ImportChunk& chunk) {
  if (chunk.structured || chunk.role != kChunkBody || chunk.text.size() > 100) return false;
  const auto trimmed = TrimWhitespaceForImport(chunk.text);
  return !trimmed.empty() && trimmed.find(u'\n') == std::u16string::npos;
}

bool IsContentsTitle(const ImportChunk& chunk) {
  if (!IsContentsLine(chunk)) return false;
  const auto key = HeadingKey(TrimWhitespaceForImport(chunk.text));
  return key == u"contents" || key == u"table of contents";
}

// Contents lists: runs of short lines in which at least three heading-like
// lines name a heading found again further on. The list ends after its last
// such line and the lines without a heading that follow it, and takes a
// "Contents" title in front of it. For each chunk
// that starts a list, the index just past the list; 0 elsewhere.
std::vector<size_t> FindContentsLists(const ImportChunkList& chunks, const std::vector<bool>& marked) {
  const size_t n = chunks.size();
  std::vector<size_t> ends(n, 0);
  std::vector<std::u16string> keys(n);
  std::unordered_map<std::u16string, size_t> lastAt;
  for (size_t i = 0; i < n; ++i) {
    if (!marked[i]) continue;
    keys[i] = HeadingKey(TrimWhitespaceForImport(chunks[i].text));
    lastAt[keys[i]] = i;
  }
  auto namesLaterHeading = [&](size_t i) { return marked[i] && lastAt[keys[i]] > i; };
  size_t previousEnd = 0;
  for (size_t e = 0; e < n;) {
    if (!namesLaterHeading(e)) {
      ++e;
      continue;
    }
    size_t entries = 0, last = e, j = e;
    for (; j < n && IsContentsLine(chunks[j]); ++j) {
      if (namesLaterHeading(j)) {
        ++entries;
        last = j;
      }
    }
    if (entries < 3) {
      // No list starts inside this run either: a later start sees fewer entries.
      e = std::max(j, e + 1);
      continue;
    }
    // Lines after the last entry that name no heading (its description,
    // a page number) belong to the list up to the next heading-like line.
    while (last + 1 < j && !marked[last + 1]) ++last;
    const size_t start = e > previousEnd && IsContentsTitle(chunks[e - 1]) ? e - 1 : e;
    ends[start] = last + 1;
    e = previousEnd = last + 1;
  }
  return ends;
}

// In a book whose chapters are headed by labels or numbers, the heading-like
// lines before the first such heading (the title in capitals) are front
// matter: they stay blocks of their own but are no chapters. A heading that
// names a part of the book without a number ("PREFACE", "Prologue") opens
// a chapter all the same.
void KeepFrontMatter(ImportChunkList& chunks, std::vector<bool>& marked, const std::vector<size_t>& contentsEnd) {
  const size_t n = chunks.size();
  size_t first = 0;
  while (first < n) {
    if (contentsEnd[first] > first) {
      first = contentsEnd[first];
      continue;
    }
    if (chunks[first].role == kChunkChapter ||
        (marked[first] && IsNumberedHeadingLine(TrimWhitespaceForImport(chunks[first].text)))) {
      break;
    }
    ++first;
  }
  if (first == n) return;
  for (size_t i = 0; i < first; ++i) {
    if (contentsEnd[i] > i) {
      i = contentsEnd[i] - 1;
    } else if (marked[i] && !IsUnnumberedChapterHeading(chunks[i].text)) {
      marked[i] = false;
      chunks[i].structured = true;
    }
  }
}

// "Act I: The breakfast room at Ashcombe Hall.": a plain line of a label,
// its number, a colon and a description. The label's word ("act"), empty
// for any other chunk.
std::u16string_view DescribedLabelWord(const ImportChunk& chunk) {
  if (chunk.structured || chunk.role != kChunkBody || !IsSingleLine(chunk)) return {};
  const auto t = TrimWhitespaceForImport(chunk.text);
  const size_t colon = t.find(u':');
  if (colon == std::u16string_view::npos || TrimWhitespaceForImport(t.substr(colon + 1)).empty()) return {};
  const auto word = HeadingNumberRun(t.substr(0, colon));
  return word == u"numeral" ? std::u16string_view() : word;
}

// Label lines with a description, next to one another with the same label
// word (the list of a play's scenes before its acts), are the entries of a
// list, not headings; contents lists already found are left as they are.
void UnmarkDescribedLists(const ImportChunkList& chunks, std::vector<bool>& marked, const std::vector<size_t>& contentsEnd) {
  const size_t n = chunks.size();
  std::vector<std::u16string_view> words(n);
  for (size_t i = 0, listEnd = 0; i < n; ++i) {
    listEnd = std::max(listEnd, contentsEnd[i]);
    if (i >= listEnd) words[i] = DescribedLabelWord(chunks[i]);
  }
  for (size_t i = 0; i < n; ++i) {
    if (words[i].empty()) continue;
    if ((i > 0 && words[i - 1] == words[i]) || (i + 1 < n && words[i + 1] == words[i])) marked[i] = false;
  }
}

// Ends the forward scan over a possible table of contents.
bool EndsContentsScan(const ImportChunk& chunk) {
  const auto trimmed = TrimWhitespaceForImport(chunk.text);
  return chunk.structured || trimmed.empty() || chunk.text.size() > 80 || IsPunctuated(trimmed);
}

void AppendLine(std::u16string& text, std::u16string_view line) {
  text += u'\n';
  text += line;
}

// Whether the narration chunk at `j` of a dialogue run joins it, and
// whether the run goes on after it.
struct RunStep {
  bool add = false;
  bool goOn = false;
};

RunStep DialogueRunStep(const ImportChunkList& chunks, size_t j) {
  const auto& chunk = chunks[j];
  if (chunk.structured) return {};
  if (IsDialogueLine(chunk.text)) return {true, true};
  if (chunk.text.size() > kDialogueNarrationLength) return {};
  const bool speechFollows = j + 1 < chunks.size() && !chunks[j + 1].structured && IsDialogueLine(chunks[j + 1].text);
  if (speechFollows) return {true, true};
  return {ContainsWordFrom(chunk.text, GetSpeechVerbSet()), false};  // a trailing dialogue tag
}

bool IsWordUnit(char16_t c) {
  return uc::IsAlphaNumeric(c) || uc::IsMark(c) || (c >= 0xD800 && c <= 0xDFFF);
}

bool IsImportBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// With no line break or sentence end to cut at: after the last white space
// before `end`, else at the last boundary that is not inside a word or a
// surrogate pair, else (one word longer than a block) at `end`, moved off
// the middle of a surrogate pair.
size_t CutOutsideWord(std::u16string_view text, size_t end) {
  if (end == 0 || end >= text.size()) return end;
  for (size_t k = end; k > 0; --k) {
    if (uc::IsSpace(text[k - 1])) return k;
  }
  for (size_t k = end; k > 0; --k) {
    if (!IsWordUnit(text[k - 1]) || !IsWordUnit(text[k])) return k;
  }
  const bool insidePair = text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF && text[end] >= 0xDC00 && text[end] <= 0xDFFF;
  return insidePair && end > 1 ? end - 1 : end;
}

// The numeral of a chapter heading written "I. The Arrival", 0 for any
// other chunk. Markdown reads "12. Arrival" as a list of one item.
int NumeralChapterValue(const ImportChunk& chunk) {
  if (chunk.role != kChunkBody || chunk.wholeBlock || !IsSingleLine(chunk)) return 0;
  const auto t = TrimWhitespaceForImport(chunk.text);
  if (chunk.structured && (t.empty() || !uc::IsDigit(t[0]))) return 0;
  return NumeralHeadingValue(t);
}

bool IsDivisionChunk(const ImportChunk& chunk) {
  if (chunk.role != kChunkChapter && (chunk.role != kChunkBody || chunk.structured)) return false;
  return IsSingleLine(chunk) && IsDivisionHeading(chunk.text);
}

// The number of heading marks before a chunk's text; 0 for a plain line.
size_t MarkLevel(const ImportChunk& chunk) { return std::min(chunk.text.find_first_not_of(u'#'), chunk.text.size()); }

// Bare numerals under headings of a level above theirs that carry titles
// ("### I", "### II" inside "## The Lamplighter's Wager" among other
// stories) number the sections of those chapters, not the chapters. Two
// titled headings of one level make that level; the book's title above
// numbered chapters does not. `runs` holds each chapter's number run.
bool NumeralsNumberSections(const ImportChunkList& chunks, const std::vector<std::u16string_view>& runs) {
  size_t runLevel = 0;
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (runs[i] != u"numeral") continue;
    const std::u16string_view heading = std::u16string_view(chunks[i].text).substr(MarkLevel(chunks[i]));
    if (!model::SplitNumberedHeading(heading.substr(0, heading.find(u'\n'))).title.empty()) return false;
    if (runLevel == 0) runLevel = MarkLevel(chunks[i]);
  }
  std::array<size_t, 7> titled{};
  for (size_t i = 0; i < chunks.size(); ++i) {
    const size_t own = MarkLevel(chunks[i]);
    if (chunks[i].role != kChunkChapter || own == 0 || own >= std::min<size_t>(runLevel, titled.size())) continue;
    const std::u16string_view line = std::u16string_view(chunks[i].text).substr(0, chunks[i].text.find(u'\n'));
    if (HeadingNumberRun(line).empty() && ++titled[own] >= 2) return true;
  }
  return false;
}

// A line that may stand in a book's title above its byline: short, ending
// no sentence, naming no chapter. A Markdown heading counts by its text.
bool IsTitleLine(const ImportChunk& chunk) {
  if (!IsSingleLine(chunk) || chunk.text.size() > 80) return false;
  auto t = TrimWhitespaceForImport(chunk.text);
  if (chunk.role == kChunkChapter) {
    const size_t hashes = std::min(t.find_first_not_of(u'#'), t.size());
    if (hashes == 0 || hashes == t.size() || t[hashes] != u' ') return false;
    t = TrimWhitespaceForImport(std::u16string_view(t).substr(hashes));
  } else if (chunk.role != kChunkBody || chunk.structured) {
    return false;
  }
  return !t.empty() && !IsPunctuated(t) && !IsByline(t) && !IsChapterLabel(t) && !IsNumberedChapterHeading(t) &&
         NumeralHeadingValue(t) == 0;
}

bool IsBylineChunk(const ImportChunk& chunk) {
  return chunk.role == kChunkBody && !chunk.structured && IsSingleLine(chunk) && IsByline(chunk.text);
}

// A byline after `at`, with at most two title lines between.
bool BylineFollows(const ImportChunkList& chunks, size_t at) {
  for (size_t i = at + 1; i < chunks.size() && i <= at + 3; ++i) {
    if (IsBylineChunk(chunks[i])) return true;
    if (!IsTitleLine(chunks[i])) return false;
  }
  return false;
}

// "CHAPTER 3" followed by "THE WINTER LEDGER" and then the chapter's text:
// a label without a title of its own, written as a plain line, followed by
// a plain line that reads as a heading but names no number and no part of
// the book. The second line is no chapter of its own but the first one's
// title.
bool IsTitleAfterLabel(const ImportChunk& label, const ImportChunkList& chunks, size_t at) {
  if (at + 1 >= chunks.size() || chunks[at + 1].role != kChunkBody) return false;
  const ImportChunk& title = chunks[at];
  if (title.role != kChunkChapter || !IsSingleLine(label) || !IsSingleLine(title)) return false;
  const auto labelLine = TrimWhitespaceForImport(label.text);
  const auto titleLine = TrimWhitespaceForImport(title.text);
  if (labelLine.empty() || labelLine[0] == u'#' || titleLine.empty() || titleLine[0] == u'#') return false;
  const model::HeadingSplit split = model::SplitNumberedHeading(labelLine);
  return split.matched && split.title.empty() && IsHeadingLikeLine(titleLine) && !IsNumberedHeadingLine(titleLine) &&
         !IsUnnumberedChapterHeading(titleLine);
}

}  // namespace

ImportChunkList DetectNumeralChapters(ImportChunkList chunks) {
  std::vector<size_t> run;
  int next = 0;
  bool runAfterDivision = false, afterDivision = false;
  const auto close = [&] {
    bool contents = run.size() >= 2;
    for (size_t k = 1; k < run.size(); ++k) contents = contents && run[k] == run[k - 1] + 1;
    if (!contents && (run.size() >= 2 || (run.size() == 1 && runAfterDivision))) {
      for (const size_t i : run) {
        chunks[i].role = kChunkChapter;
        chunks[i].structured = true;
      }
    }
    run.clear();
  };
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (IsDivisionChunk(chunks[i])) {
      close();
      afterDivision = true;
      continue;
    }
    const int value = NumeralChapterValue(chunks[i]);
    if (value == 1) {
      close();
      run = {i};
      runAfterDivision = afterDivision;
      afterDivision = false;
      next = 2;
    } else if (value > 1 && !run.empty() && value == next) {
      run.push_back(i);
      ++next;
    }
  }
  close();
  return chunks;
}

ImportChunkList DetectTitleBlock(ImportChunkList chunks) {
  // A title stands among the first paragraphs, after a header perhaps.
  constexpr size_t kFrontParagraphs = 60;
  for (size_t b = 0; b < chunks.size() && b < kFrontParagraphs; ++b) {
    const ImportChunk& chunk = chunks[b];
    if (!IsBylineChunk(chunk)) {
      // The chapters have begun, unless a heading is the title over a byline.
      if (chunk.role == kChunkChapter && !(IsTitleLine(chunk) && BylineFollows(chunks, b))) break;
      continue;
    }
    // Up to the title, which reads as a heading (in capitals, say), over
    // at most two subtitle lines; else the line right above the byline.
    size_t top = b;
    for (size_t i = b; i > 0 && b - i < 3 && IsTitleLine(chunks[i - 1]); --i) {
      if (IsHeadingLikeLine(chunks[i - 1].text)) {
        top = i - 1;
        break;
      }
    }
    if (top == b && b > 0 && IsTitleLine(chunks[b - 1])) top = b - 1;
    if (top == b) continue;
    ImportChunk title{std::u16string(), kChunkBody, true};
    for (size_t i = top; i <= b; ++i) {
      if (i > top) title.text += u'\n';
      title.text += TrimWhitespaceForImport(chunks[i].text);
    }
    chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(top + 1), chunks.begin() + static_cast<std::ptrdiff_t>(b + 1));
    chunks[top] = std::move(title);
    break;
  }
  return chunks;
}

void MarkDivisions(ImportChunkList& chunks) {
  // The division waiting for its first chapter; prose before that chapter
  // makes it a chapter of its own. Breaks, quotations (an epigraph) and the
  // like may stand between.
  size_t division = chunks.size();
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].role == kChunkBody && (!chunks[i].structured || chunks[i].wholeBlock)) division = chunks.size();
    if (chunks[i].role != kChunkChapter) continue;
    const std::u16string_view heading = std::u16string_view(chunks[i].text).substr(0, chunks[i].text.find(u'\n'));
    const bool isDivision = IsDivisionHeading(heading);
    if (division < chunks.size() && !isDivision && !IsUnnumberedChapterHeading(heading))
      chunks[division].numbered = false;
    division = isDivision ? i : chunks.size();
  }
}

void NumberOnlyTheLabelledRun(ImportChunkList& chunks) {
  std::vector<std::u16string_view> runs(chunks.size());
  std::vector<std::pair<std::u16string_view, size_t>> sizes;  // in order of first appearance
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].role != kChunkChapter || !chunks[i].numbered) continue;
    runs[i] = ChapterNumberRun(std::u16string_view(chunks[i].text).substr(0, chunks[i].text.find(u'\n')));
    if (runs[i].empty()) continue;
    auto found = std::find_if(sizes.begin(), sizes.end(), [&](const auto& size) { return size.first == runs[i]; });
    if (found == sizes.end()) sizes.emplace_back(runs[i], 1);
    else ++found->second;
  }
  std::u16string_view counted;
  size_t most = 1;
  const bool sections = NumeralsNumberSections(chunks, runs);
  for (const auto& [run, size] : sizes) {
    if (run == u"numeral" && sections) continue;
    if (run == u"chapter" && size >= 2) {
      counted = run;
      break;
    }
    if (size > most) {
      counted = run;
      most = size;
    }
  }
  if (counted.empty()) return;
  // Headings with marks above the run, and those deeper than the run's, are
  // left for the chapter level to settle: the book's title above the first
  // chapter, a heading inside a chapter, is no chapter. One after the run's
  // start at its level or above (a "Finale" at the level of the parts) is,
  // and so is a part of the book anywhere.
  const auto level = [&](size_t i) { return std::min(chunks[i].text.find_first_not_of(u'#'), chunks[i].text.size()); };
  const size_t first = static_cast<size_t>(std::find(runs.begin(), runs.end(), counted) - runs.begin());
  const size_t runLevel = level(first);
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].role != kChunkChapter || !chunks[i].numbered || runs[i] == counted) continue;
    const size_t own = level(i);
    const bool division = IsDivisionHeading(std::u16string_view(chunks[i].text).substr(0, chunks[i].text.find(u'\n')));
    if (own == 0 || (i > first && own <= runLevel) || division) chunks[i].numbered = false;
  }
}

void KeepClosingLineInBody(ImportChunkList& chunks) {
  for (size_t i = chunks.size(); i > 0; --i) {
    ImportChunk& chunk = chunks[i - 1];
    if (chunk.role == kChunkPageBreak || chunk.role == kChunkSceneBreak) continue;
    auto line = TrimWhitespaceForImport(chunk.text);
    if (line.empty()) continue;
    if (chunk.role != kChunkChapter || !IsSingleLine(chunk)) return;
    line.remove_prefix(std::min(line.find_first_not_of(u'#'), line.size()));
    while (!line.empty() && (line.back() == u'.' || line.back() == u'!')) line.remove_suffix(1);
    const auto key = HeadingKey(TrimWhitespaceForImport(line));
    if (key == u"the end" || key == u"finis") {
      chunk.role = kChunkBody;
      chunk.structured = true;
    }
    return;
  }
}

ImportChunkList MergeChapterLabels(ImportChunkList chunks) {
  ImportChunkList out;
  for (size_t i = 0; i < chunks.size(); ++i) {
    auto& chunk = chunks[i];
    // Only a label that numbers its chapter ("Chapter One", "IV") waits for
    // a title; "Epilogue" is a heading of its own.
    if (i + 1 < chunks.size() && chunk.role == kChunkBody && IsSingleLine(chunk) && IsHeadingLikeChunk(chunk) &&
        IsNumberedHeadingLine(TrimWhitespaceForImport(chunk.text)) &&
        !IsUnnumberedChapterHeading(TrimWhitespaceForImport(chunk.text))) {
      auto& next = chunks[i + 1];
      size_t hashes = 0;
      while (hashes < next.text.size() && next.text[hashes] == u'#') ++hashes;
      // A heading that carries its own label and number ("## Chapter 1")
      // takes none from the line before it, which is then the last line of
      // a contents list, not a label.
      if (next.role == kChunkChapter && IsSingleLine(next) && hashes > 0 && hashes < next.text.size() &&
          !IsNumberedChapterHeading(TrimWhitespaceForImport(std::u16string_view(next.text).substr(hashes)))) {
        std::u16string merged = next.text.substr(0, hashes) + u' ';
        merged += TrimWhitespaceForImport(chunk.text);
        merged += u": ";
        merged += TrimWhitespaceForImport(std::u16string_view(next.text).substr(hashes));
        next.text = std::move(merged);
        continue;
      }
    }
    out.push_back(std::move(chunk));
  }
  return out;
}

ImportChunkList DetectProseChapters(ImportChunkList chunks) {
  const size_t n = chunks.size();
  std::vector<bool> marked(n);
  for (size_t i = 0; i < n; ++i) marked[i] = IsHeadingLikeChunk(chunks[i]);
  const auto contentsEnd = FindContentsLists(chunks, marked);
  UnmarkDescribedLists(chunks, marked, contentsEnd);
  KeepFrontMatter(chunks, marked, contentsEnd);
  ImportChunkList out;
  size_t e = 0;
  while (e < n) {
    if (contentsEnd[e] > e) {
      ImportChunk contents{std::move(chunks[e].text), chunks[e].role, true};
      for (size_t j = e + 1; j < contentsEnd[e]; ++j) AppendLine(contents.text, TrimWhitespaceForImport(chunks[j].text));
      out.push_back(std::move(contents));
      e = contentsEnd[e];
      continue;
    }
    if (!marked[e]) {
      out.push_back(std::move(chunks[e++]));
      continue;
    }
    // Gather the heading-like chunks that follow, passing over short
    // unpunctuated lines (titles) between them.
    size_t count = 1, index = e + 1;
    for (size_t j = e + 1; j < n; ++j) {
      if (marked[j]) {
        ++count;
        index = j + 1;
      } else if (EndsContentsScan(chunks[j])) {
        break;
      }
    }
    if (count >= 3) {
      // A table of contents; its last entry opens the first chapter when
      // prose follows it.
      const size_t f = index < n && !chunks[index].structured && EndsContentsScan(chunks[index]) ? index - 1 : index;
      ImportChunk contents{std::move(chunks[e].text), chunks[e].role, true};
      for (size_t j = e + 1; j < f; ++j) AppendLine(contents.text, chunks[j].text);
      out.push_back(std::move(contents));
      e = f;
    }
    for (; e < index; ++e) {
      if (marked[e]) {
        chunks[e].role = kChunkChapter;
        chunks[e].structured = true;
      }
      out.push_back(std::move(chunks[e]));
    }
  }
  return out;
}

ImportChunkList AttachChapterSubtitles(ImportChunkList chunks) {
  ImportChunkList out;
  for (size_t i = 0; i < chunks.size(); ++i) {
    out.push_back(std::move(chunks[i]));
    if (out.back().role != kChunkChapter || i + 1 >= chunks.size()) continue;
    const auto& next = chunks[i + 1];
    if (IsTitleAfterLabel(out.back(), chunks, i + 1)) {
      auto& heading = out.back().text;
      heading = std::u16string(TrimWhitespaceForImport(heading)) + u": " +
                std::u16string(TrimWhitespaceForImport(next.text));
      ++i;
      continue;
    }
    const size_t length = next.text.size();
    if (!next.structured && length >= 1 && length <= 80 && !ReadsAsSentence(TrimWhitespaceForImport(next.text))) {
      AppendLine(out.back().text, next.text);
      ++i;
    }
  }
  return out;
}

ImportChunkList JoinDialogueRuns(ImportChunkList chunks) {
  ImportChunkList out;
  for (size_t i = 0; i < chunks.size();) {
    if (chunks[i].structured || !IsDialogueLine(chunks[i].text)) {
      out.push_back(std::move(chunks[i++]));
      continue;
    }
    ImportChunk run{std::move(chunks[i].text), chunks[i].role, false};
    size_t j = i + 1;
    for (; j < chunks.size(); ++j) {
      const auto step = DialogueRunStep(chunks, j);
      if (step.add) AppendLine(run.text, chunks[j].text);
      if (!step.goOn) {
        if (step.add) ++j;
        break;
      }
    }
    out.push_back(std::move(run));
    i = j;
  }
  return out;
}

ImportChunkList MergeShortChunks(ImportChunkList chunks, uint64_t orphanMaxLength) {
  if (orphanMaxLength == 0 || chunks.size() < 2) return chunks;
  // The list is chunks[0, done) (looked at) followed by chunks[next, n)
  // (still to look at); the slots between are empty. A short chunk joins
  // the chunk before it, else the one after it, when both hold dialogue or
  // neither does; then the two chunks before the join are looked at again,
  // since the join may have changed what they see. Each join removes a
  // chunk, so the work stays linear. Whether a chunk holds dialogue is
  // worked out once: a join holds dialogue when either part did.
  const size_t n = chunks.size();
  std::vector<char> dialogue(n);
  for (size_t i = 0; i < n; ++i) dialogue[i] = ContainsDialogueLine(chunks[i].text);
  auto canTake = [](const ImportChunk& other) { return !other.structured && other.role == kChunkBody; };
  size_t done = 0;
  size_t next = 0;
  while (next < n) {
    ImportChunk& chunk = chunks[next];
    bool joined = false;
    if (!chunk.structured && chunk.role != kChunkChapter && chunk.text.size() < orphanMaxLength) {
      if (done > 0 && canTake(chunks[done - 1]) && dialogue[done - 1] == dialogue[next]) {
        AppendLine(chunks[done - 1].text, chunk.text);
        joined = true;
      } else if (next + 1 < n && canTake(chunks[next + 1]) && dialogue[next + 1] == dialogue[next]) {
        ImportChunk& after = chunks[next + 1];
        std::u16string text;
        text.reserve(chunk.text.size() + 1 + after.text.size());
        text += chunk.text;
        text += u'\n';
        text += after.text;
        after.text = std::move(text);
        after.role = chunk.role;
        joined = true;
      }
    }
    if (joined) {
      chunk = ImportChunk{};
      ++next;
      for (int back = 0; back < 2 && done > 0; ++back) {
        --done;
        --next;
        chunks[next] = std::move(chunks[done]);
        dialogue[next] = dialogue[done];
      }
      continue;
    }
    if (done != next) {
      chunks[done] = std::move(chunks[next]);
      dialogue[done] = dialogue[next];
    }
    ++done;
    ++next;
  }
  chunks.resize(done);
  return chunks;
}

ImportChunkList SplitLongChunks(ImportChunkList chunks, uint64_t maxBlockLength) {
  if (maxBlockLength == 0) return chunks;
  ImportChunkList out;
  for (auto& chunk : chunks) {
    if (chunk.structured || chunk.text.size() <= maxBlockLength) {
      out.push_back(std::move(chunk));
      continue;
    }
    // The pieces are cut from the front by moving a start position, so a
    // long text is never copied once per piece.
    const std::u16string_view whole = chunk.text;
    size_t at = 0;
    bool first = true;
    // A piece cut from the middle of a paragraph continues it: the mark says
    // what stood between the pieces (a line feed starts a paragraph, so it
    // needs none), and joining the pieces by it gives the text back.
    size_t lastEnd = 0;
    auto addPiece = [&](std::u16string_view rest, size_t begin, size_t end) {
      while (end > begin && IsImportBlank(rest[end - 1])) --end;
      while (begin < end && IsImportBlank(rest[begin])) ++begin;
      if (begin == end) return;
      ImportChunk piece{std::u16string(rest.substr(begin, end - begin)),
                        first ? chunk.role : static_cast<uint8_t>(kChunkBody), false};
      const size_t start = static_cast<size_t>(rest.data() - whole.data()) + begin;
      if (first) {
        piece.continuation = chunk.continuation;
      } else {
        const std::u16string_view gap = whole.substr(lastEnd, start - lastEnd);
        piece.continuation = gap.find(u'\n') != std::u16string_view::npos ? kContinuationNone
                             : gap.empty()                                   ? kContinuationDirect
                                                                             : kContinuationSpace;
      }
      lastEnd = static_cast<size_t>(rest.data() - whole.data()) + end;
      out.push_back(std::move(piece));
      first = false;
    };
    while (whole.size() - at > maxBlockLength) {
      const std::u16string_view rest = whole.substr(at);
      const size_t f = FindSplitPoint(rest, maxBlockLength);
      if (f == 0 || f >= rest.size()) break;
      addPiece(rest, 0, f);
      const size_t skip = rest.find_first_not_of(u" \t\r\n", f);
      at += skip == std::u16string_view::npos ? rest.size() : skip;
    }
    if (at < whole.size()) addPiece(whole.substr(at), 0, whole.size() - at);
  }
  return out;
}

size_t FindSplitPoint(std::u16string_view text, uint64_t maxBlockLength) {
  const size_t end = static_cast<size_t>(std::min<uint64_t>(text.size(), maxBlockLength));
  const size_t lo = static_cast<size_t>(maxBlockLength / 4);
  const size_t target = static_cast<size_t>(maxBlockLength / 2);
  if (lo >= end) return end;
  auto distance = [target](size_t k) { return k > target ? k - target : target - k; };

  size_t best = 0;
  bool found = false;
  for (size_t p = lo; p < end; ++p) {
    if (text[p] == u'\n' && (!found || distance(p) < distance(best))) {
      best = p;
      found = true;
    }
  }
  if (found) return best + 1;

  for (size_t p = lo; p < end; ++p) {
    if (!IsSentenceEnd(text, p)) continue;
    size_t k = p + 1;
    while (k < text.size() && (text[k] == u'"' || text[k] == u'\'' || text[k] == u')' || text[k] == u']' ||
                               text[k] == u'}' || text[k] == u'\u2019' || text[k] == u'\u201D')) {
      ++k;
    }
    while (k < text.size() && platform::unicode::IsSpace(text[k])) ++k;
    if (k > p + 1 && k <= end + 8 && (!found || distance(k) < distance(best))) {
      best = k;
      found = true;
    }
  }
  return found ? best : CutOutsideWord(text, end);
}

}  // namespace formats
