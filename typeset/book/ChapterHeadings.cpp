// Chapter openings: heading lines, the sink, placing them.
#include "typeset/book/ChapterHeadings.h"

#include <algorithm>
#include <limits>

#include "model/ChapterList.h"
#include "model/ChapterNumbering.h"
#include "text/ExportText.h"
#include "typeset/book/BlockExportClass.h"

namespace typeset {

namespace {
// The text cases of a role (the house style's case values).
constexpr uint8_t kSmallCapsCase = 1;
// FormatHeadingLineText upper-cases for this value alone; other cases leave the text as it is.
constexpr uint8_t kAllCapsCase = 2;
}  // namespace

std::map<uint32_t, int32_t> MapChapterNumbers(const BookData& book) {
  const std::vector<model::ChapterListEntry> list = model::BuildChapterList(book);
  std::map<uint32_t, int32_t> numbers;
  // List entries and blocks are paired by index, so the list has to follow block order; the
  // smaller size guards against a mismatch.
  const size_t n = std::min(list.size(), book.blocks.size());
  for (size_t i = 0; i < n; ++i)
    if (list[i].structure == kStructureChapter) numbers[book.blocks[i].id] = list[i].number;
  return numbers;
}

// Pairs entries with blocks by index, as MapChapterNumbers does, but tests the block's own
// structure and leaves out pictures.
std::map<uint32_t, std::u16string> MapChapterTitles(const BookData& book) {
  std::map<uint32_t, std::u16string> titles;
  const std::vector<model::ChapterListEntry> list = model::BuildChapterList(book);
  const size_t n = std::min(list.size(), book.blocks.size());
  for (size_t i = 0; i < n; ++i) {
    const model::ChapterListEntry& entry = list[i];
    if (book.blocks[i].structure != kStructureChapter || book.blocks[i].IsPicture()) continue;
    std::u16string title = entry.title;
    // An untitled but numbered chapter takes its number in the book's numbering, or "Chapter 4" if
    // that yields no text. Without a number the title stays empty, but the block still gets an
    // entry.
    if (title.empty() && entry.number > 0) {
      title = model::ChapterNumberWords(book.printStyle.numbering, entry.number);
      if (title.empty()) title = u"Chapter " + text::WidenUtf8(std::to_string(entry.number));
    }
    titles[book.blocks[i].id] = std::move(title);
  }
  return titles;
}

bool IsPlaceholderHeading(std::u16string_view text) {
  std::u16string trimmed = text::TrimLineWhitespace(text);
  if (trimmed.empty()) return true;
  // Folds A to Z only, which is enough because the words compared are plain lower-case ASCII. The
  // whole text must match, so "CHAPTER" is a placeholder and "Chapter 1" is not.
  for (char16_t& c : trimmed)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  for (std::u16string_view word : {u"chapter", u"page", u"chapter page", u"title page", u"(untitled chapter)"})
    if (trimmed == word) return true;
  return false;
}

// First step of an opening: the heading becomes a UTF-8 record, which BuildChapterHeadingLines
// lays out as lines and PlaceChapterHeading puts on the page. MeasureChapterHeading can rehearse
// that last step to find the sink.
ChapterHeadingRecord MakeChapterHeading(const model::ChapterHeading& heading, int32_t number, uint8_t numbering,
                                        const ChapterOpeningStyle& opening) {
  ChapterHeadingRecord record;
  // The label is rebuilt from the numbering when the number stands on its own line in small
  // capitals above other heading text. Otherwise the heading's own label is kept.
  if (!opening.numberInline && !opening.numeralOnly && opening.number.textCase == kSmallCapsCase &&
      !heading.labelOnly && !heading.numberLabel.empty()) {
    record.label = text::NarrowUtf8(model::ChapterNumberWords(numbering, number));
  } else {
    record.label = text::NarrowUtf8(heading.numberLabel);
  }
  if (!heading.title.empty()) record.title = text::FlattenMarkdownLinks(text::NarrowUtf8(heading.title));
  for (const std::u16string& line : heading.extraLines)
    record.subtitles.push_back(text::FlattenMarkdownLinks(text::NarrowUtf8(line)));
  record.labelOnly = heading.labelOnly;
  // A heading without a number label gets no numeral either, so numeral-only styles do not invent
  // a number for it.
  if (!heading.numberLabel.empty()) {
    // Roman numbering keeps its numerals; any other numbering, spelled-out words included, comes
    // down to digits.
    const uint8_t style = numbering == model::kNumberingRoman ? model::kNumberingRoman : model::kNumberingDigits;
    record.numeral = text::NarrowUtf8(model::ChapterNumberWords(style, number));
  }
  return record;
}

// Leaves `isRule` false and `prefix` empty; a caller with a run-in number sets the prefix
// afterwards.
HeadingLine MakeHeadingLine(int32_t kind, const TextRole& role, std::string text, double spaceBefore,
                            double spaceAfter) {
  HeadingLine line;
  line.kind = kind;
  line.role = role;
  line.text = std::move(text);
  line.spaceBefore = spaceBefore;
  line.spaceAfter = spaceAfter;
  return line;
}

// Works in two passes: the first chooses the lines and their order with the spacing of their
// roles, the second rewrites the spacing beside rules and below the last line. The second pass
// needs the finished list because it looks at each line's neighbours.
HeadingLines BuildChapterHeadingLines(const ChapterHeadingRecord& record, const ChapterOpeningStyle& opening,
                                      bool atTop) {
  const std::string& numberText = opening.numeralOnly ? record.numeral : record.label;
  bool numberLine = false;
  std::string titleText;
  std::string prefix;
  // A number with no title beside it takes the title's place and role, so "Chapter 4" alone is set
  // as large as a title would be.
  if (!numberText.empty() && (record.labelOnly || record.title.empty())) {
    titleText = numberText;
  } else if (numberText.empty()) {
    titleText = record.title;
  } else if (opening.numberInline) {
    titleText = record.title;
    prefix = numberText;
  } else {
    numberLine = true;
    titleText = record.title;
  }
  const bool titleLine = !titleText.empty() || !prefix.empty();
  const bool something = numberLine || titleLine;

  HeadingLines result;
  std::vector<HeadingLine>& lines = result.lines;
  // Rules leave their spacing at 0 here because the second pass fills it in.
  const auto rule = [&] {
    HeadingLine line;
    line.kind = kHeadingRule;
    line.isRule = true;
    line.ruleLength = opening.ruleLength;
    line.ruleThickness = opening.ruleThickness;
    lines.push_back(line);
  };
  // Subtitles alone do not bring in this rule or the one after the title; the rule at the end
  // needs only some line before it.
  if (opening.ruleAbove && something) rule();
  if (numberLine)
    lines.push_back(MakeHeadingLine(kHeadingNumber, opening.number, numberText, opening.number.spaceBefore,
                                    opening.number.spaceAfter));
  if (opening.ruleBetween && numberLine && titleLine) rule();
  if (titleLine) {
    // Under a number line the title adds no space of its own, as the number's space below already
    // separates them.
    HeadingLine line = MakeHeadingLine(kHeadingTitle, opening.title, titleText,
                                       numberLine ? 0 : opening.title.spaceBefore, opening.title.spaceAfter);
    line.prefix = prefix;
    lines.push_back(std::move(line));
  }
  if (opening.ruleAfterTitle && something) rule();
  for (size_t i = 0; i < record.subtitles.size(); ++i) {
    const bool last = i + 1 == record.subtitles.size();
    // The last subtitle may have its own space below; a value of 0 or less falls back to the
    // role's.
    const double after = last && opening.spaceAfterSubtitle > 0 ? opening.spaceAfterSubtitle
                                                                : opening.subtitle.spaceAfter;
    lines.push_back(MakeHeadingLine(kHeadingSubtitle, opening.subtitle, record.subtitles[i],
                                    i == 0 ? opening.subtitle.spaceBefore : 0, after));
  }
  if (opening.ruleAtEnd && !lines.empty()) rule();

  const size_t n = lines.size();
  // Next to a rule only the rule carries the gap, so gaps do not add up. With a rule gap of 8 and
  // a space below of 24, number, rule and title end up with 0 below the number, 8 on both sides of
  // the rule, and 0 above and 24 below the title.
  for (size_t i = 0; i < n; ++i) {
    HeadingLine& line = lines[i];
    const bool last = i + 1 == n;
    if (line.isRule) {
      line.spaceBefore = i == 0 ? 0 : opening.ruleGap;
      line.spaceAfter = !last ? opening.ruleGap : opening.defaultSpaceBelow ? 0 : opening.spaceBelow;
    } else {
      if (i > 0 && lines[i - 1].isRule) line.spaceBefore = 0;
      if (!last && lines[i + 1].isRule) line.spaceAfter = 0;
      if (last && !opening.defaultSpaceBelow) line.spaceAfter = opening.spaceBelow;
    }
  }
  // An opening at the top of a page sinks instead of taking extra space. Elsewhere the extra space
  // is added after the second pass, which would have reset it to 0 on a leading rule.
  if (atTop) {
    result.sinkFraction = opening.sink;
  } else if (!lines.empty()) {
    lines.front().spaceBefore += opening.extraSpaceAbove;
  }
  return result;
}

std::string FormatHeadingLineText(const HeadingLine& line) {
  std::string text = line.prefix.empty() ? line.text : line.prefix + "\u2003" + line.text;
  // Upper-casing follows the join, so a run-in number changes case together with the title.
  return line.role.textCase == kAllCapsCase ? UppercaseUtf8(text) : text;
}

void PlaceChapterHeading(BookPdfWriter& writer, const HeadingLines& heading, double bodySize) {
  const std::vector<HeadingLine>& lines = heading.lines;
  const double lineScale = std::max(writer.setup.leading, 1.0);
  for (size_t i = 0; i < lines.size(); ++i) {
    const HeadingLine& line = lines[i];
    if (!line.isRule) {
      writer.AddLine(FormatHeadingLineText(line), RunStyleForRole(line.role), line.spaceBefore, line.spaceAfter,
                     false);
      continue;
    }
    // Takes the previous line's full height back out of the gap. After a 20 pt line at leading
    // 1.2, a gap of 8 becomes 8 - 24 = -16. A preceding rule has size 0 and takes nothing off.
    const double before = line.spaceBefore - (i == 0 ? 0.0 : lineScale * lines[i - 1].role.size);
    double after = line.spaceAfter;
    if (i + 1 < lines.size()) {
      const TextRole& next = lines[i + 1].role;
      const int32_t style = next.bold ? (next.italic ? 4 : 1) : (next.italic ? 3 : 0);
      // Adds the capital height of the next line, so the gap runs to the top of its capitals and
      // not to its baseline: a gap of 8 before 20 pt text with a ratio of 0.7 becomes 22. After
      // the last rule, body text is assumed to follow.
      after += CapHeightRatio(writer, style) * next.size;
    } else {
      after += CapHeightRatio(writer, 0) * bodySize;
    }
    writer.PlaceWithBreaks(writer.SpacedRuleStep(line.ruleLength, line.ruleThickness, before, after), true);
  }
}

double MeasureChapterHeading(const BookPdfWriter& writer, const PageSetup& setup, const HeadingLines& heading,
                             double bodySize) {
  // Written as a negated test so that a NaN fraction also gives no sink.
  if (heading.lines.empty() || !(heading.sinkFraction > 0)) return 0;
  // The trial run uses a separate writer with the same fonts and page setup, so the real writer's
  // cursor and pages are untouched.
  BookPdfWriter scratch(writer.fontSet, setup, false);
  scratch.NewPage();
  const double top = scratch.cursorY;
  PlaceChapterHeading(scratch, heading, bodySize);
  // The cursor's value falls as lines are placed. A heading that spills onto a second page counts
  // as infinitely tall, which brings the sink to 0.
  const double used =
      scratch.PageCount() == 1 ? top - scratch.cursorY : std::numeric_limits<double>::infinity();
  const double textBlock = std::max(std::max(setup.trimHeight, 1.0) - setup.topMargin - setup.bottomMargin, 72.0);
  const double r = CapHeightRatio(writer, 0);
  // Keeps room below for the start of the text: a drop cap or three lines, whichever is taller. At
  // 11 pt, leading 1.4 and a ratio of 0.7 that is 37.4 against 46.2, so 46.2.
  const double room = std::max((r + 2.7) * bodySize, std::max(setup.leading, 1.0) * 3 * bodySize);
  // The sink is its share of the text block unless heading and room leave less. With a block of
  // 500, room of 46.2 and a fraction of one third, a heading of 100 sinks about 166.7 pt, while
  // one of 400 sinks about 53.8.
  return std::max(0.0, std::min(textBlock - used - room - 0.01, textBlock * heading.sinkFraction));
}

}  // namespace typeset
