// A block text's inline runs broken into rows: each Markdown-like source line
// by its class (table, code, heading, list item, quote, rule, paragraph);
// paragraphs are composed by the typesetter, code lines wrapped greedily, and
// in reading mode drop caps, lead-ins, indents and profile spacing placed.
#include <algorithm>
#include <cmath>

#include "blockview/RendererUtilities.h"
#include "blockview/detail/ParagraphBreaker.h"
#include "blockview/detail/ParagraphProfile.h"
#include "model/BlockStructureNames.h"
#include "platform/Unicode.h"
#include "text/InlineEmphasis.h"
#include "typeset/compose/SmallCaps.h"

namespace blockview {

namespace detail {

// Style 0 takes the caller's base font. Heading styles get fonts of their own only with inline
// visual styling on; otherwise they fall back to the body font, not to the base font.
const ScreenFont* ParagraphBreaker::FontForStyle(int32_t style) const {
  if (style == 0) return baseFont;
  if (renderer.book && renderer.book->inlineVisualStyling == 1) {
    if (style == 1) return renderer.titleFont.get();
    if (style == 2) return renderer.subtitleFont.get();
    if (style == 3) return renderer.headingFont.get();
  }
  return renderer.bodyFont.get();
}

// The new row takes its style from currentStyle, so the wrapped rows of a heading keep the
// heading's height.
void ParagraphBreaker::FreshRow() {
  current = LayoutLine();
  current.paragraphStyle = currentStyle;
  current.lineHeight = LineHeightForStyle(currentStyle);
}

void ParagraphBreaker::FinishLine(bool paragraphEnd) {
  current.lineHeight = LineHeightForStyle(current.paragraphStyle);
  current.rectangle = {x0, y, x0 + width, y + current.lineHeight};
  current.paragraphEnd = paragraphEnd ? 1 : 0;
  // Saved first because current is moved into rows and then replaced; reading it afterwards would
  // give the height of the new row.
  const int32_t height = current.lineHeight;
  rows.push_back(std::move(current));
  FreshRow();
  y += height;
  // Uses the y already moved down. With a drop cap ending at 40 and rows of 20, the row at y = 20
  // starts beside the cap and the row at y = 40 returns to the hanging indent.
  currentX = dropCapBottom > y ? dropCapX : x0 + hangingIndent;
  rowHasContent = false;
}

// A heading level overrides emphasis and code, and code overrides bold and italic, so each run
// ends up with exactly one font.
const ScreenFont* ParagraphBreaker::RunFont(const InlineRun& run, int32_t headingLevel) const {
  if (headingLevel > 0 || (!run.code && !run.bold && !run.italic)) return FontForStyle(headingLevel);
  if (run.code) return renderer.codeFont.get();
  if (run.bold && run.italic) return renderer.boldItalicFont.get();
  return run.bold ? renderer.boldFont.get() : renderer.italicFont.get();
}

}  // namespace detail

namespace {

using detail::SourceLine;

// Run kinds as this code uses them: 0 is a word, 1 punctuation, 2 blank space and 3 a line break.
bool IsBlankRun(const InlineRun& run) { return run.kind == 2; }

// Returns the run count when only blanks are left, so callers must check the result before
// indexing.
size_t FirstNonBlank(const std::vector<InlineRun>& runs, size_t from = 0) {
  while (from < runs.size() && IsBlankRun(runs[from])) ++from;
  return from;
}

// One to six hash marks in a single run, followed by a blank. Levels above 3 become 3, so "####"
// gives 3, while seven marks give no heading. On a match j points at the first run of the
// heading's text; otherwise it is left alone.
int32_t MarkdownHeadingLevel(const std::vector<InlineRun>& runs, size_t& j) {
  const size_t i = FirstNonBlank(runs);
  if (i + 1 >= runs.size() || runs[i].kind != 1 || runs[i + 1].kind != 2) return 0;
  const std::u16string& t = runs[i].text;
  if (t.empty() || t.size() > 6 || t.find_first_not_of(u'#') != std::u16string::npos) return 0;
  j = i + 2;
  return t.size() >= 3 ? 3 : int32_t(t.size());
}

// On a match the marker is drawn in place of the source runs, and j skips them. Any bullet sign
// becomes a round bullet, while numbers keep their digits: "12", "." and a blank give "12. " with
// j three runs on.
bool MatchListMarker(const std::vector<InlineRun>& runs, size_t& j, std::u16string& marker) {
  const size_t i = FirstNonBlank(runs);
  if (i >= runs.size()) return false;
  const std::u16string& t = runs[i].text;
  if (runs[i].kind == 1 && (t == u"-" || t == u"*" || t == u"+") && i + 1 < runs.size() && runs[i + 1].kind == 2) {
    marker = u"\u2022 ";
    j = i + 2;
    return true;
  }
  if (runs[i].kind == 0 && !t.empty() && std::all_of(t.begin(), t.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }) &&
      i + 2 < runs.size() && runs[i + 1].kind == 1 && runs[i + 1].text == u"." && runs[i + 2].kind == 2) {
    marker = t + u". ";
    j = i + 3;
    return true;
  }
  return false;
}

// Marks that belong to the word before them. When code is wrapped they stay on that word's row
// instead of opening the next one.
bool IsClosingMark(char16_t c) {
  switch (c) {
    case u'.': case u'!': case u'"': case u'\'': case u')': case u',': case u':': case u';': case u'?': case u']':
    case u'}': case 0x2019: case 0x201D: return true;
    default: return false;
  }
}

// The empty case is excluded explicitly, as all_of is true for an empty range.
bool AllClosingMarks(const std::u16string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsClosingMark);
}

// Copies the run's text and styling only; the caller or the row builder sets the position. Text in
// a quote is marked italic whatever the run says.
LineAtom TemplateOf(const InlineRun& run, bool quote) {
  LineAtom atom;
  atom.text = run.text;
  atom.kind = run.kind;
  atom.bold = run.bold;
  atom.italic = run.italic || quote;
  atom.code = run.code;
  atom.strike = run.strike;
  atom.diffStatus = run.diffStatus;
  return atom;
}

}  // namespace

// Splits the runs into source lines, classifies each one, then wraps it as code or hands it to the
// typesetter. The returned rows run downwards from y and there is at least one, even for empty
// input. The openings are used up one per paragraph line, and openingsUsed reports how many were
// taken.
std::vector<LayoutLine> CBlockRenderer::BreakParagraph(std::vector<InlineRun> runs, int32_t x0, int32_t y,
                                                       int32_t width, const ScreenFont* baseFont,
                                                       int32_t firstLineIndent, bool indentFirstParagraph,
                                                       const std::vector<typeset::ParagraphOpening>* openings,
                                                       size_t* openingsUsed) {
  // The fonts must exist before the base font is chosen and before RunFont hands out pointers to
  // them.
  EnsureBodyFont();
  EnsureHeadingFonts();
  EnsureStyleFonts();
  if (!baseFont) baseFont = bodyFont.get();
  detail::ParagraphBreaker b(*this);
  b.baseFont = baseFont;
  b.x0 = x0;
  b.y = y;
  b.width = width;
  // Pixels per point. Layout here is in pixels and composing in points, so lengths are divided by
  // this on the way to the typesetter.
  b.an = BodyPixelsPerPoint();
  const bool faithful = IsPageFaithful();
  const typeset::BookStyle bookStyle = readingMode ? GetViewBookStyle() : typeset::BookStyle{};
  const detail::ParagraphProfile& profile = detail::FindParagraphProfile(ParagraphProfileKey());
  const int32_t topY = y;
  b.FreshRow();
  b.currentX = x0;
  b.rows.reserve(8);

  const bool lastWasBreak = !runs.empty() && runs.back().kind == 3;
  // Starts with one line so that text without a break still has one. A break at the very end
  // leaves an empty last line.
  std::vector<SourceLine> lines(1);
  for (InlineRun& run : runs) {
    if (run.kind == 3) {
      lines.back().endedByBreak = true;
      lines.emplace_back();
    } else {
      // Moves the run's contents out, but the vector keeps its size, so the later test for empty
      // input still holds.
      lines.back().runs.push_back(std::move(run));
    }
  }

  bool firstProcessed = true;
  bool prevOrdinary = false, prevList = false, prevCode = false, prevIndentNext = false;
  size_t entryIndex = 0;
  const size_t entryCount = openings ? openings->size() : 0;

  for (size_t li = 0; li < lines.size(); ++li) {
    const SourceLine& line = lines[li];
    if (line.runs.empty()) {
      // Empty lines make no row, except the first one after a code line. prevCode is cleared
      // there, so further empty lines are skipped.
      if (!prevCode) continue;
      if (line.endedByBreak) b.FinishLine(true);
      prevOrdinary = prevList = prevCode = false;
      prevIndentNext = false;
      firstProcessed = false;
      continue;
    }
    const std::vector<InlineRun>& lr = line.runs;

    if (lr.front().table >= 0) {
      // The table may take several source lines; li is set to the returned index and the loop goes
      // on from there.
      li = detail::LayoutTableRows(b, lines, li);
      prevOrdinary = prevList = prevCode = prevIndentNext = false;
      firstProcessed = false;
      continue;
    }

    const size_t firstRun = FirstNonBlank(lr);
    // The first non-blank run decides for the whole line. Markers in a code line are left as text.
    const bool code = firstRun < lr.size() && lr[firstRun].code;
    size_t j = 0;
    int32_t heading = 0;
    if (!code) heading = MarkdownHeadingLevel(lr, j);
    bool list = false, quote = false;
    std::u16string marker;
    if (!code && heading == 0) {
      list = MatchListMarker(lr, j, marker);
      // A quote needs at least one run after the sign and its blank; a lone ">" stays an ordinary
      // line.
      if (!list && firstRun + 2 < lr.size() && lr[firstRun].kind == 1 && lr[firstRun].text == u">" &&
          lr[firstRun + 1].kind == 2) {
        quote = true;
        j = firstRun + 2;
      }
    }

    // Spacing of the profile between source lines.
    if (!firstProcessed) {
      const bool listForSpacing = list;
      // Entry 0 applies where a list begins or ends, entry 1 after an ordinary line, entry 2 in
      // the remaining cases. Two list items in a row use entry 2, because a list line does not
      // count as ordinary.
      const int index = listForSpacing != prevList ? 0 : prevOrdinary ? 1 : 2;
      const int32_t value = profile.sourceSpacing[index];
      if (value > 0) b.y += EmToPixels(value);
    }

    // The open row was made with the previous line's style, so both it and the style for wrapped
    // rows must be set before anything is placed.
    b.currentStyle = heading;
    b.current.paragraphStyle = heading;
    b.current.lineHeight = b.LineHeightForStyle(heading);

    bool rule = false;
    if (!code) {
      size_t nonBlank = 0, only = 0;
      size_t length = 0;
      for (size_t k = 0; k < lr.size(); ++k) {
        length += lr[k].text.size();
        if (!IsBlankRun(lr[k])) ++nonBlank, only = k;
      }
      // The cheap test for a single run comes first; the line is joined into one string only if
      // that fails.
      rule = nonBlank == 1 && (lr[only].text == u"---" || lr[only].text == u"\u2014\u2014");
      if (!rule) {
        std::u16string joined;
        joined.reserve(length);
        for (const InlineRun& run : lr) joined += run.text;
        rule = text::IsPageBreakMarker(joined);
      }
    }
    bool hasLetters = false;
    int32_t nonBlankCount = 0;
    for (const InlineRun& run : lr)
      for (char16_t c : run.text) {
        if (platform::unicode::IsAlphaNumeric(c)) hasLetters = true;
        if (!platform::unicode::IsSpace(c)) ++nonBlankCount;
      }
    const bool ordinary = !code && !list && heading == 0 && hasLetters;
    // Decides whether the next line may be indented. Headings and lines without letters or digits
    // forbid it, as do quotes in reading mode; a list item allows it.
    const bool indentNext = code || (quote && readingMode) ? false : (heading == 0 && hasLetters);

    const typeset::ParagraphOpening* entry = nullptr;
    if (!code && !list && !quote && heading == 0 && !rule) {
      if (entryIndex < entryCount) entry = &(*openings)[entryIndex];
      // Advances even when no openings were given or they have run out, so the index can pass the
      // count and is clamped at the end.
      ++entryIndex;
    }
    const bool leadIn = readingMode && entry && entry->leadIn && ordinary;

    // The drop-cap run: the first word of a long enough ordinary line.
    size_t dropRun = size_t(-1);
    // A line of 39 non-blank characters gets no drop cap, one of 40 may. It must open with a word
    // run, so a line that begins with a quotation mark gets none.
    if (dropCapsEnabled && readingMode && entry && entry->dropCap && ordinary && nonBlankCount >= 40) {
      const size_t k = FirstNonBlank(lr, j);
      if (k < lr.size() && lr[k].kind == 0 && !lr[k].text.empty() &&
          platform::unicode::IsAlphaNumeric(lr[k].text.front()) &&
          detail::DropCapLetterUsable(b, bookStyle, faithful, lr[k].text.front()))
        dropRun = k;
    }

    bool firstIndentApplied = false;
    if (list) {
      LineAtom atom;
      atom.text = marker;
      atom.kind = 1;
      const int32_t w = baseFont->TextExtent(marker);
      atom.rectangle = {x0 + 16, b.y, x0 + 16 + w, b.y + b.current.lineHeight};
      b.current.atoms.push_back(atom);
      b.currentX = atom.rectangle.right;
      // Wrapped rows line up with the text behind the marker: a marker 10 pixels wide fills x0 +
      // 16 to x0 + 26, and the hanging indent is 26.
      b.hangingIndent = w + 16;
      b.rowHasContent = true;
    } else if (quote) {
      // Two ems, by the same formula as EmToPixels(200): at 12 points, 9600 + 150 = 9750, divided
      // by 300 gives 32 pixels before DPI scaling.
      b.hangingIndent = ScaleForDpi((fontPointSize * 800 + 150) / 300);
      b.currentX = x0 + b.hangingIndent;
      b.rowHasContent = true;
    } else if (firstLineIndent > 0 && !code && heading == 0 &&
               (firstProcessed ? indentFirstParagraph : prevIndentNext) && dropRun == size_t(-1)) {
      b.currentX = x0 + firstLineIndent;
      firstIndentApplied = true;
    }

    if (code) {
      // Greedy wrapping with the screen font's extents; blanks stay.
      for (const InlineRun& run : lr) {
        const ScreenFont* font = b.RunFont(run, 0);
        const int32_t w = font->TextExtent(run.text);
        // Blanks do not cause a wrap and may reach past the edge. A run wider than the row is
        // still placed once the row is empty, since without rowHasContent the check would only add
        // an empty row.
        if (!IsBlankRun(run) && b.currentX + w > x0 + width && b.rowHasContent) {
          if (run.kind == 1 && AllClosingMarks(run.text) && !b.current.atoms.empty()) {
            // Closing marks join the last atom even beyond the right edge, so that none of them
            // begins a row.
            b.current.atoms.back().text += run.text;
            b.current.atoms.back().rectangle.right += w;
            b.currentX += w;
            continue;
          }
          b.FinishLine(false);
        }
        LineAtom atom = TemplateOf(run, false);
        atom.rectangle = {b.currentX, b.y, b.currentX + w, b.y + b.current.lineHeight};
        b.current.atoms.push_back(std::move(atom));
        b.currentX += w;
        if (!IsBlankRun(run)) b.rowHasContent = true;
      }
    } else {
      // These three lists run in parallel, with one entry per run at the same index. Whatever adds
      // or splits runs must update all of them, because finished rows are turned back into atoms
      // through them.
      std::vector<typeset::TextRun> composeRuns;
      std::vector<LineAtom> templates;
      std::vector<const ScreenFont*> fonts;
      typeset::ComposeOptions params;
      bool dropCapLines = false;
      composeRuns.reserve(lr.size() - std::min(j, lr.size()));
      templates.reserve(composeRuns.capacity());
      fonts.reserve(composeRuns.capacity());
      for (size_t k = j; k < lr.size(); ++k) {
        const InlineRun& run = lr[k];
        const ScreenFont* font = b.RunFont(run, heading);
        std::u16string_view runText = run.text;
        if (k == dropRun) {
          // A character outside the basic plane takes two UTF-16 units; cutting after the first
          // would split the pair between cap and text.
          const size_t units = run.text.size() > 1 && run.text[0] >= 0xD800 && run.text[0] <= 0xDBFF ? 2 : 1;
          LineAtom cap = TemplateOf(run, quote);
          cap.text = run.text.substr(0, units);
          cap.dropCap = 1;
          runText.remove_prefix(units);
          dropCapLines = detail::PlaceDropCap(b, bookStyle, faithful, cap, params);
          b.current.atoms.push_back(std::move(cap));
          b.currentX = b.dropCapX;
          b.rowHasContent = true;
          // A one-letter word is used up by the cap and leaves nothing to compose.
          if (runText.empty()) continue;
        }
        uint8_t slot = 0;
        if (font == codeFont.get()) {
          slot = 4;
        } else {
          // Italic adds 2 and a weight of 600 or more adds 1, so bold italic is 3; slot 4 is kept
          // for the code font.
          slot = uint8_t((font->italic ? 2 : 0) + (font->weight > 599 ? 1 : 0));
          GetFontSlot(font, slot);
        }
        typeset::TextRun composeRun;
        composeRun.text = runText;
        composeRun.faceSlot = slot;
        composeRun.size = std::max(1, GetFontHeight(font)) / b.an;
        composeRun.sourceIndex = int32_t(templates.size());
        composeRuns.push_back(std::move(composeRun));
        LineAtom& added = templates.emplace_back(TemplateOf(run, quote));
        // After a drop cap the run is shorter, and the template must match it or the first letter
        // would appear twice.
        if (runText.size() != run.text.size()) added.text = runText;
        fonts.push_back(font);
      }

      params.measure = width / b.an;
      // Within a pixel of the page's text width the exact width in points is used, so pixel
      // rounding does not shift line breaks. For 300 points at 1.5 pixels, 449 pixels still counts
      // as 300, while 448 is measured as it is.
      if (faithful && !(width < std::lround(PageTextWidth() * b.an) - 1)) params.measure = PageTextWidth();
      params.leftIndent = b.hangingIndent / b.an;
      // On a faithful page the indents are fixed in points, so they replace the pixel values set
      // above. The marker is the row's first atom; it is moved but keeps its width.
      if (faithful && list) {
        params.leftIndent = 30;
        LineAtom& markerAtom = b.current.atoms.front();
        const int32_t w = markerAtom.rectangle.Width();
        markerAtom.rectangle.left = x0 + int32_t(std::lround(16 * b.an));
        markerAtom.rectangle.right = markerAtom.rectangle.left + w;
      } else if (faithful && quote) {
        params.leftIndent = 24;
      }
      if (!dropCapLines) {
        if (b.y < b.dropCapBottom) {
          // Rows still beside the cap, rounded up: 50 pixels left with rows of 20 gives 3. The max
          // prevents a division by zero.
          params.shapedLineCount =
              int32_t(std::ceil(double(b.dropCapBottom - b.y) / std::max(1, b.current.lineHeight)));
          params.shapedLineIndent = (b.dropCapX - x0 - b.hangingIndent) / b.an;
        } else if (firstIndentApplied) {
          params.firstLineIndent =
              faithful ? profile.firstLineIndentPoints : (b.currentX - x0 - b.hangingIndent) / b.an;
        }
      }
      if (printFlagCopy && heading == 0 && !list && (ordinary || rule)) params.alignment = typeset::kAlignJustified;
      params.hyphenate = faithful && book && book->hyphenate && heading == 0;
      if (readingMode && (heading == 2 || heading == 3)) {
        const typeset::TextRole& role = heading == 2 ? bookStyle.heading2 : bookStyle.heading3;
        ApplyRunCaseAndSpacing(role.textCase, role.tracking, composeRuns, templates, fonts);
      }
      if (leadIn && !composeRuns.empty()) {
        const auto set = GetFontSet();
        uint64_t n = typeset::CountLeadInWordsThatFit(composeRuns, params, *set, bookStyle.leadInTracking, 0.7,
                                                      &shapingCache);
        int32_t k = entry->leadInWords;
        // A one-letter word taken by the drop cap already counts as a lead-in word. With 3 words
        // planned for "A quiet house", two are left for small capitals.
        if (k > 1 && dropRun != size_t(-1) && lr[dropRun].text.size() == 1) k -= 1;
        if (k > 0) n = std::min<uint64_t>(n, uint64_t(k));
        if (n > 0) {
          std::vector<size_t> map;
          // Must use the same tracking and 0.7 scale as the count above, or the words measured to
          // fit might not. Runs may be split here, so templates and fonts are rebuilt to match.
          composeRuns = typeset::ApplySmallCapsToLeadWords(composeRuns, n, bookStyle.leadInTracking, 0.7, map);
          std::vector<size_t> sources(map.size());
          for (size_t m = 0; m < map.size(); ++m) sources[m] = map[m];
          RebuildAtomsFromRuns(composeRuns, sources, templates, fonts);
          if (k <= 0) params.leadInWords = n;
        }
      }

      const auto rows = ComposeAtomRows(composeRuns, params);
      for (size_t r = 0; r < rows->size(); ++r) {
        // Closes the previous row rather than the one just filled. The last row stays open, so the
        // code below can mark it as the paragraph's end or leave it to the final step.
        if (r > 0) b.FinishLine(false);
        AtomRowToLine(*rows, r, composeRuns, templates, fonts, x0, b.y, b.current.lineHeight, b.current);
        b.rowHasContent = !b.current.atoms.empty();
        if (!b.current.atoms.empty()) b.currentX = b.current.atoms.back().rectangle.right;
      }
    }

    if (line.endedByBreak) {
      b.FinishLine(true);
      // The next source line must start below the drop cap, not beside it; clearing the cap's
      // values then gives it the full width again.
      b.y = std::max(b.y, b.dropCapBottom);
      b.dropCapBottom = 0;
      b.dropCapX = 0;
      if (readingMode && heading == 1 && li + 1 < lines.size()) b.y += RowHeightForFont(baseFont);
      b.currentStyle = 0;
      b.hangingIndent = 0;
      b.current.paragraphStyle = 0;
      b.current.lineHeight = b.LineHeightForStyle(0);
      b.currentX = x0;
    }
    prevOrdinary = ordinary;
    prevList = list;
    prevCode = code;
    prevIndentNext = indentNext;
    firstProcessed = false;
  }

  // Keeps a row that was left open, and adds an empty one for empty input or after a closing
  // break, so "text" followed by a break gives two rows.
  if (!b.current.atoms.empty() || runs.empty() || (!b.rows.empty() && lastWasBreak)) {
    const int32_t h = b.LineHeightForStyle(b.currentStyle);
    b.current.rectangle = {x0, b.y, x0 + width, b.y + h};
    b.current.lineHeight = h;
    b.rows.push_back(std::move(b.current));
  }
  // Reached, for example, when the input is a single break: its lines are all empty and no row was
  // made.
  if (b.rows.empty()) {
    LayoutLine empty;
    empty.lineHeight = b.LineHeightForStyle(0);
    empty.rectangle = {x0, topY, x0 + width, topY + empty.lineHeight};
    b.rows.push_back(std::move(empty));
  }
  // When the text is shorter than its drop cap, the last row is stretched to the cap's bottom, so
  // that the height taken from the rows covers the letter.
  if (b.dropCapBottom > 0 && b.dropCapBottom > b.rows.back().rectangle.bottom) {
    LayoutLine& last = b.rows.back();
    last.lineHeight += b.dropCapBottom - last.rectangle.bottom;
    last.rectangle.bottom = b.dropCapBottom;
  }
  if (openingsUsed) *openingsUsed = std::min(entryIndex, entryCount);
  return std::move(b.rows);
}

}  // namespace blockview
