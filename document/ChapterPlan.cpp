// Start Chapter Here plans and the chapter decisions of imports and old files.
#include "document/ChapterPlan.h"

#include "formats/ImportHeuristics.h"
#include "model/BlockStructureNames.h"
#include "model/ChapterHeadings.h"
#include "model/ChapterNumbering.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace document {
namespace {

// Decides what should happen to chapter blocks and leaves carrying it out to the caller: results
// are actions, offsets or block indexes, and the inputs stay untouched. Planning a chapter start
// weighs all versions of a block, using the heading tests on single texts. The import checks walk
// the book's outline and treat flagged entries as newly imported. Label comparison goes through
// one normalized form, so case and spacing don't affect which numbering style fits.
bool IsFlagged(const std::vector<bool>& flagged, size_t index) { return index < flagged.size() && flagged[index]; }

bool IsListBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x00A0; }

bool HasLetter(std::u16string_view text) {
  // The loop has no increment of its own because decoding moves pos past the character, surrogate
  // pairs included.
  for (size_t pos = 0; pos < text.size();) {
    if (platform::unicode::IsLetter(platform::DecodeUtf16At(text, pos))) return true;
  }
  return false;
}

// Reads t[0] unchecked, so the text must not be empty.
bool StartsLikeNonHeading(std::u16string_view t) {
  switch (t[0]) {
    case u'"': case u'\'': case u'+': case u'-': case u'<': case u'>': case u'`': case u'|':
    case 0x00AB: case 0x2013: case 0x2014: case 0x2018: case 0x201C:
      return true;
    default:
      break;
  }
  if (t.starts_with(u"![")) return true;
  // An asterisk counts as a list mark only before a blank, so "*Storm*" can still be a heading.
  if (t[0] == u'*' && t.size() > 1 && IsListBlank(t[1])) return true;
  size_t digits = 0;
  while (digits < t.size() && t[digits] >= u'0' && t[digits] <= u'9') ++digits;
  // "1. Storm" and "2) Storm" are list items, while "1984" and "3.5 Miles" are not.
  return digits > 0 && digits + 1 < t.size() && (t[digits] == u'.' || t[digits] == u')') &&
         IsListBlank(t[digits + 1]);
}

// Question and exclamation marks are left out, so "Who Goes There?" can pass as a heading.
bool EndsLikeSentence(char16_t last) {
  switch (last) {
    case u'.': case u'"': case u'\'': case u',': case u':': case u';': case 0x2019: case 0x201D: case 0x2026:
    case 0x00BB:
      return true;
    default:
      return false;
  }
}

}  // namespace

int FirstLineHeadingLevel(std::u16string_view text) {
  const auto line = model::SplitTextLines(text)[0];
  size_t pos = 0;
  while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t')) ++pos;
  const size_t start = pos;
  while (pos < line.size() && line[pos] == u'#') ++pos;
  const size_t run = pos - start;
  // A blank must follow the run: "## Storm" gives 2, while "##Storm" and seven marks give 0.
  if (run < 1 || run > 6 || pos >= line.size() || (line[pos] != u' ' && line[pos] != u'\t')) return 0;
  return model::TrimBlankText(std::u16string_view(line).substr(pos)).empty() ? 0 : static_cast<int>(run);
}

bool LooksLikeHeadingLine(std::u16string_view text) {
  const auto t = model::TrimBlankText(text);
  if (t.empty() || t.size() > 80 || t.find(u'\n') != std::u16string::npos) return false;
  // The empty test above must come first, since both this check and t.back() need a character.
  if (!HasLetter(t) || StartsLikeNonHeading(t)) return false;
  return !EndsLikeSentence(t.back());
}

// Tests run from the most certain case to the fallback, which inserts a new heading and leaves the
// block's own versions alone.
ChapterStartPlan PlanChapterStart(uint8_t structure, bool isText, int styleLevel,
                                  const std::vector<std::u16string>& versionTexts, int liveIndex) {
  if (structure == kStructureChapter) return {kChapterToBody, 0};
  if (structure == kStructureTitlePage) return {kMarkAsChapter, 0};
  const bool liveInside = liveIndex >= 0 && static_cast<size_t>(liveIndex) < versionTexts.size();
  if (!isText || versionTexts.empty() || !liveInside) return {kInsertHeadingBefore, 0};

  // Without a paragraph style, plain one-line titles suffice, but a single version that reads
  // otherwise sends the block on to the level test.
  if (styleLevel == 0) {
    bool allHeadingLines = true;
    for (const auto& text : versionTexts) allHeadingLines = allHeadingLines && LooksLikeHeadingLine(text);
    if (allHeadingLines) return {kMarkAsChapter, 0};
  }
  int level = 0;
  for (const auto& text : versionTexts) {
    const int own = styleLevel > 0 ? styleLevel : FirstLineHeadingLevel(text);
    // Versions must agree on one level; "# Storm" beside "## Storm" falls back to inserting a
    // heading. With a paragraph style this never triggers, as every version gets that style's
    // level.
    if (own == 0 || (level != 0 && own != level)) return {kInsertHeadingBefore, 0};
    level = own;
  }
  const auto& live = versionTexts[static_cast<size_t>(liveIndex)];
  const size_t lineFeed = live.find(u'\n');
  // Only the live text decides on splitting. "# Storm\nRain fell." splits at offset 7, whereas
  // blank text after the line feed leaves nothing to split off.
  if (lineFeed != std::u16string::npos && !model::TrimBlankText(std::u16string_view(live).substr(lineFeed + 1)).empty()) {
    return {kSplitAfterHeading, lineFeed};
  }
  return {kMarkAsChapter, 0};
}

std::vector<size_t> ChaptersWithoutHeading(const std::vector<model::BlockOutlineEntry>& outline) {
  std::vector<size_t> indexes;
  for (size_t i = 0; i < outline.size(); ++i) {
    const auto& entry = outline[i];
    if (entry.structure != kStructureChapter) continue;
    // A text chapter with a blank first line is not reported, but a chapter that isn't text always
    // is.
    if (!entry.isText || (entry.headingLevel == 0 && !model::TrimBlankText(entry.firstLine).empty())) indexes.push_back(i);
  }
  return indexes;
}

std::vector<size_t> FindRedundantPageBreaks(const std::vector<model::BlockOutlineEntry>& outline,
                                            const std::vector<bool>& flagged, bool chaptersStartPage) {
  std::vector<size_t> indexes;
  // Stopping before the last block keeps a final page break and makes reading outline[i + 1]
  // valid.
  for (size_t i = 0; i + 1 < outline.size(); ++i) {
    const auto& entry = outline[i];
    if (entry.structure != kStructurePageBreak || !IsFlagged(flagged, i) || !model::TrimBlankText(entry.firstLine).empty()) {
      continue;
    }
    const uint8_t next = outline[i + 1].structure;
    const bool afterTitlePage = i > 0 && outline[i - 1].structure == kStructureTitlePage;
    if ((next == kStructureChapter && chaptersStartPage) || next == kStructureTitlePage || afterTitlePage) {
      indexes.push_back(i);
    }
  }
  return indexes;
}

std::u16string NormalizeLabelForCompare(std::u16string_view text) {
  const auto lower = platform::unicode::ToLower(model::TrimBlankText(text));
  std::u16string out;
  bool inSpace = false;
  for (size_t pos = 0; pos < lower.size();) {
    const size_t start = pos;
    if (platform::unicode::IsSpace(platform::DecodeUtf16At(lower, pos))) {
      inSpace = true;
      continue;
    }
    // A space is written only once a later character arrives, which drops trailing runs: "CHAPTER
    // \t IV" becomes "chapter iv".
    if (inSpace && !out.empty()) out += u' ';
    inSpace = false;
    out.append(lower, start, pos - start);
  }
  return out;
}

NumberingDetection DetectImportedNumberingStyle(const std::vector<model::BlockOutlineEntry>& outline,
                                                const std::vector<bool>& flagged, uint8_t currentStyle) {
  const auto list = model::BuildChapterList(outline);
  std::vector<size_t> candidates;
  bool bookHasChapters = false, unlabelled = false, otherLabels = false;
  for (size_t i = 0; i < list.size(); ++i) {
    // The position in the list also indexes flagged, so the list must stay parallel to the
    // outline.
    const auto& entry = list[i];
    if (entry.structure != kStructureChapter || entry.number <= 0) continue;
    if (IsFlagged(flagged, i)) {
      if (!entry.numberLabel.empty()) candidates.push_back(i);
      // "Letter 2", "ACT I": a number that no numbering style prints.
      else if (!formats::HeadingNumberRun(entry.title).empty()) otherLabels = true;
      else unlabelled = true;
    } else if (currentStyle == model::kNumberingNone) {
      // Earlier numbered chapters without a numbering style settle the matter, so the imported
      // labels change nothing.
      return {};
    } else {
      bookHasChapters = true;
    }
  }
  // Without a number of their own the chapters take the book's.
  if (candidates.empty() && !otherLabels) return {};
  // A bare number ("12", "Twelve") fits a "Chapter" style by its number;
  // and, read loosely, a "Chapter" label fits a style of the number alone
  // ("CHAPTER IV" is chapter IV).
  auto fits = [&](uint8_t style, bool loosely) {
    for (const size_t i : candidates) {
      // The expected text comes from the chapter's number in the list, so a label "Chapter 1" on
      // the chapter counted as 13 does not fit.
      const std::u16string wanted = NormalizeLabelForCompare(model::ChapterNumberWords(style, list[i].number));
      std::u16string label = NormalizeLabelForCompare(list[i].numberLabel);
      if (loosely && label.starts_with(u"chapter ") && !wanted.starts_with(u"chapter ")) label.erase(0, 8);
      const bool bare = wanted.starts_with(u"chapter ") && !label.starts_with(u"chapter ");
      // The 8 is the length of "chapter " with its space: wanted "chapter 12" is cut to "12" when
      // the label is just "12".
      if (label != (bare ? wanted.substr(8) : wanted)) return false;
    }
    return true;
  };
  // Every chapter must fit, or some would print two numbers.
  if (!unlabelled && !otherLabels) {
    // Strict matching goes through every permitted style before the loose pass begins, so an exact
    // fit wins. Candidates can't be empty here, so no style fits merely for lack of labels.
    for (const bool loosely : {false, true}) {
      if (currentStyle != model::kNumberingNone && fits(currentStyle, loosely)) return {currentStyle, candidates};
      // The book's own chapters keep their style. A book with none yet takes
      // the form the imported headings were numbered in, or every chapter
      // would show its number twice ("CHAPTER ONE" above "Chapter 1").
      if (bookHasChapters) continue;
      for (uint8_t style = model::kNumberingDigits; style <= model::kNumberingRoman; ++style) {
        if (fits(style, loosely)) return {style, candidates};
      }
    }
  }
  // Reached when no style fits or the labels are mixed; the headings' own numbers are kept only if
  // all numbered chapters are new.
  return {0, {}, !bookHasChapters};
}

}  // namespace document
