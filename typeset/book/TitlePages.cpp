// Title pages.
#include "typeset/book/TitlePages.h"

#include <algorithm>

#include "text/ExportText.h"

namespace typeset {

namespace {

// Reads a title-page block into main and foot lines and sets them on a page, with the free height
// shared out above and between them. TypesetTitlePage parses the text, measures both parts on a
// scratch writer, then places them on the real one. Measuring and placing go through the same
// PlaceTitleLines, so the heights agree with what is printed. StripTitlePageMarkers stands apart
// from this path and only removes marker lines from text.
bool IsLineSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsLineSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsLineSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The text cut at line feeds; the part after the last feed is a line too.
std::vector<std::u16string_view> CutLines(std::u16string_view text) {
  // Even an empty text gives one line. The views point into the caller's text and must not outlive
  // it.
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  while (true) {
    const size_t feed = text.find(u'\n', start);
    lines.push_back(text.substr(start, feed == text.npos ? text.npos : feed - start));
    if (feed == text.npos) break;
    start = feed + 1;
  }
  return lines;
}

bool IsFootWord(const std::string& word) { return word == "foot" || word == "quillfern-title-foot"; }
bool IsAuthorWord(const std::string& word) { return word == "author" || word == "quillfern-author"; }

}  // namespace

bool ParseMarkerCommentW(std::u16string_view line, std::string& word) {
  const std::u16string_view trimmed = Trim(line);
  if (trimmed.size() < 7 || !trimmed.starts_with(u"<!--") || !trimmed.ends_with(u"-->")) return false;
  std::u16string inner(Trim(trimmed.substr(4, trimmed.size() - 7)));
  for (char16_t& c : inner)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  // Narrowed so that the word can be compared with the narrow marker words.
  word = text::NarrowUtf8(inner);
  return true;
}

// Blank lines between two texts stay, as they are set as gaps. If every line is blank, the first
// loop empties the list and the erase has nothing to do.
void TrimEmptyTitleLines(std::vector<LevelledLine>& lines) {
  while (!lines.empty() && lines.back().text.empty()) lines.pop_back();
  const auto first = std::find_if(lines.begin(), lines.end(), [](const LevelledLine& l) { return !l.text.empty(); });
  lines.erase(lines.begin(), first);
}

TitlePageParts ParseTitlePageBlock(std::u16string_view text, int32_t paragraphStyle) {
  TitlePageParts parts;
  std::vector<LevelledLine>* current = &parts.main;
  for (std::u16string_view raw : CutLines(text)) {
    if (!raw.empty() && raw.back() == u'\r') raw.remove_suffix(1);
    const std::u16string_view line = Trim(raw);
    std::string word;
    if (ParseMarkerCommentW(line, word)) {
      if (IsFootWord(word)) {
        // The switch lasts to the end of the block: no later marker leads back to the main lines.
        current = &parts.foot;
        continue;
      }
      // An author marker is dropped without changing the part that lines go to; a comment with an
      // unknown word falls through and is kept as text.
      if (IsAuthorWord(word)) continue;
    }
    LevelledLine out;
    size_t marks = 0;
    while (marks < line.size() && line[marks] == u'#') ++marks;
    // "## Part One" gives level 2 and "Part One". Four or more marks stay in the text, and such a
    // line takes the paragraph style's level like a plain one.
    if (marks >= 1 && marks <= 3 && marks < line.size() && line[marks] == u' ') {
      out.level = int32_t(marks);
      out.text = std::u16string(Trim(line.substr(marks + 1)));
    } else {
      out.text = std::u16string(line);
      if (!out.text.empty() && paragraphStyle >= 1 && paragraphStyle <= 3) out.level = paragraphStyle;
    }
    current->push_back(std::move(out));
  }
  TrimEmptyTitleLines(parts.main);
  TrimEmptyTitleLines(parts.foot);
  return parts;
}

std::u16string StripTitlePageMarkers(std::u16string_view text) {
  std::u16string out;
  bool first = true;
  for (std::u16string_view line : CutLines(text)) {
    std::string word;
    if (ParseMarkerCommentW(line, word) && (IsFootWord(word) || IsAuthorWord(word))) continue;
    // The feed goes before each kept line but the first, so a dropped marker leaves no blank line:
    // "A", a foot marker and "B" give "A\nB".
    if (!first) out += u'\n';
    out += line;
    first = false;
  }
  return out;
}

void PlaceTitleLines(const std::vector<LevelledLine>& lines, bool foot, BookPdfWriter& writer) {
  for (const LevelledLine& line : lines) {
    if (line.text.empty()) {
      writer.PlaceWithBreaks(writer.BlankLineStep(kTitleBlankLine), false);
      continue;
    }
    RunStyle style;
    double after = 4;
    // Foot lines share one size, whatever level they were read with.
    if (foot) {
      style.size = 11;
      after = 2;
    } else if (line.level == 1) {
      style.fontStyle = kStyleBold;
      style.size = 30;
      style.faceFamily = 1;
      after = 10;
    } else if (line.level == 2) {
      style.fontStyle = kStyleBold;
      style.size = 20;
      after = 8;
    } else if (line.level == 3) {
      style.fontStyle = kStyleBold;
      style.size = 15;
      after = 6;
    } else {
      style.size = 13;
    }
    writer.AddParagraph(text::NarrowUtf8(line.text), style, 0, 0, after, true, std::string(), 0, 1.0, 0,
                        std::nullopt, false, false, 0, 0);
  }
}

double MeasureTitleLines(const std::vector<LevelledLine>& lines, bool foot, const BookPdfWriter& writer, bool& fits) {
  BookPdfWriter scratch(writer.fontSet, writer.setup, false);
  scratch.NewPage();
  const double top = scratch.pageHeight - scratch.marginTop;
  PlaceTitleLines(lines, foot, scratch);
  // The height returned below is of use only when this is true: once the lines run on to a second
  // page, the cursor no longer tells their full height.
  fits = scratch.PageCount() == 1;
  return scratch.PageCount() == 0 ? 0 : top - scratch.cursorY;
}

void TypesetTitlePage(std::u16string_view text, int32_t headingLevel, BookPdfWriter& writer) {
  const TitlePageParts parts = ParseTitlePageBlock(text, headingLevel);
  if (parts.main.empty() && parts.foot.empty()) return;
  bool mainFits = false;
  const double m = MeasureTitleLines(parts.main, false, writer, mainFits);
  // An empty foot is not measured and counts as fitting.
  bool footFits = true;
  const double f = parts.foot.empty() ? 0 : MeasureTitleLines(parts.foot, true, writer, footFits);
  if (writer.pages.empty()) writer.NewPage();
  const double t = std::max(writer.pageHeight - writer.marginTop - writer.marginBottom, 72.0);
  bool laidOut = false;
  // Otherwise nothing is sunk, and both parts simply follow each other from the cursor on.
  if (mainFits && footFits && t >= m + f) {
    // With t 600, m 150 and f 50, 400 is free and 168 of it goes above the main lines.
    const double sink = (t - m - f) * 0.42;
    if (sink > 0) writer.PlaceWithBreaks(writer.BlankLineStep(sink), false);
    laidOut = true;
  }
  PlaceTitleLines(parts.main, false, writer);
  if (!parts.foot.empty()) {
    if (laidOut) {
      // The height used includes the sink. In the same example it is 168 + 150 = 318, so the gap
      // is 600 - 318 - 50 = 232 and the foot ends at the bottom margin.
      const double used = writer.pageHeight - writer.marginTop - writer.cursorY;
      const double gap = t - used - f;
      if (gap > 0) writer.PlaceWithBreaks(writer.BlankLineStep(gap), false);
    }
    PlaceTitleLines(parts.foot, true, writer);
  }
}

}  // namespace typeset
