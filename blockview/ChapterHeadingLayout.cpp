// CBlockRenderer::LayoutChapterHeading: a chapter opening in the reading
// column, set from the typesetter's own heading lines (number, title,
// subtitles and decorative rules) and sunk as the printed page sinks it.
#include <algorithm>
#include <cmath>

#include "blockview/BlockRenderer.h"
#include "blockview/RendererUtilities.h"
#include "text/ExportText.h"
#include "typeset/book/ChapterHeadings.h"

namespace blockview {

namespace {

// Cap height over units per em of a face; 0.72 when the face gives neither.
double CapRatio(const typeset::FontFace& face) {
  const typeset::FaceMetrics& m = face.Metrics();
  return m.capHeight >= 1 && m.unitsPerEm >= 1 ? double(m.capHeight) / m.unitsPerEm : 0.72;
}

// The first font slot of a family, to which the caller adds 2 for italic and 1 for bold: face slot
// 2 in bold italic gives 11 + 3 = 14.
uint8_t FamilyBase(uint8_t faceSlot) { return faceSlot == 1 ? 7 : faceSlot == 2 ? 11 : 0; }

int32_t Round(double v) { return int32_t(std::lround(v)); }

}  // namespace

// Appends the heading's rows and returns the top of the first body row below them, never less than
// y. The typesetter's lengths are in points and s turns them into pixels; positions stay doubles
// and are rounded only when a row is made, so rounding errors do not add up.
int32_t CBlockRenderer::LayoutChapterHeading(const model::ChapterHeading& source, int32_t chapterNumber,
                                             bool opensPage, int32_t x, int32_t y, int32_t width,
                                             std::vector<LayoutLine>& rows) {
  EnsureBodyFont();
  const typeset::BookStyle style = GetViewBookStyle();
  const double b = PageBodySize();
  const double f = readerReflow ? 1.4 : PageLeading();
  const double s = BodyPixelsPerPoint();

  const typeset::ChapterHeadingRecord record =
      typeset::MakeChapterHeading(source, chapterNumber, houseStyle.numbering, style.opening);
  const typeset::HeadingLines heading =
      typeset::BuildChapterHeadingLines(record, style.opening, readerReflow ? true : opensPage);
  if (heading.lines.empty()) return y;

  const std::shared_ptr<const typeset::FontSet> fonts = GetFontSet();
  double sink = 0;
  if (readerReflow) {
    // In reflow the sink is a share of 15 body sizes: a fraction of 0.2 with a 10 point body gives
    // 30 points.
    sink = heading.sinkFraction * 15 * b;
  } else {
    const PageSetup setup = book ? ViewPageSetup() : PageSetup{};
    const typeset::BookPdfWriter scratch(fonts, setup, false);
    sink = typeset::MeasureChapterHeading(scratch, setup, heading, b);
  }
  const double top = sink * s + y;

  double widthPoints = width / s;
  // The printed measure is used so that lines break as on the page, as long as it is at most one
  // pixel wider than the column: for a width of 400, 401 is accepted and 402 is not.
  if (IsPageFaithful() && !(std::lround(PageTextWidth() * s) - 1 > width)) widthPoints = PageTextWidth();

  // A negative value means not set. nextText is the next baseline before that line's own
  // spaceBefore, and afterRule is the end of the space below a rule; afterRule is looked at first
  // and is cleared once text has been set.
  double baseline = -1, nextText = -1, afterRule = -1;
  for (const typeset::HeadingLine& line : heading.lines) {
    if (line.isRule) {
      // At least one pixel, so that a thin rule does not vanish at a small scale.
      const int32_t thickness = std::max(1, Round(s * line.ruleThickness));
      const double ruleTop = s * line.spaceBefore + (baseline >= 0 ? baseline : top);
      const int32_t length = Round(width * std::min(line.ruleLength, 1.0));
      LayoutLine& row = rows.emplace_back();
      row.rectangle = {x, Round(ruleTop), x + width, Round(ruleTop) + thickness};
      row.lineHeight = thickness;
      row.rule = 1;
      // Half of the unused width goes on the left: a ruleLength of 0.25 in a width of 400 runs
      // from x + 150 to x + 250.
      row.ruleStartX = x + (width - length) / 2;
      row.ruleEndX = row.ruleStartX + length;
      row.ruleY = Round(ruleTop);
      row.ruleThickness = uint32_t(thickness);
      afterRule = thickness + ruleTop + s * line.spaceAfter;
      baseline = -1;
      continue;
    }

    const typeset::TextRole& role = line.role;
    const uint8_t familyBase = FamilyBase(role.faceSlot);
    const uint8_t lineSlot = uint8_t(familyBase + (role.italic ? 2 : 0) + (role.bold ? 1 : 0));
    const int32_t pixelSize = Round(s * role.size);
    const ScreenFont* font = GetSizedFont(pixelSize, lineSlot);
    const int32_t h = RowHeightForFont(font);
    // The distance from a row's top to its baseline. A row of 30 with text 24 high and an ascent
    // of 19 gives 3 + 19 = 22.
    const int32_t a = (h - font->TextHeight()) / 2 + font->ascent;

    auto [runs, templates, runFonts] =
        MakeHeadingRuns(text::WidenUtf8(typeset::FormatHeadingLineText(line)), role, role.size, font, pixelSize);

    typeset::ComposeOptions params;
    params.measure = widthPoints;
    // Justified headings are composed flush left, so their word gaps are not stretched.
    params.alignment = role.alignment == typeset::kTextJustify ? uint8_t(typeset::kAlignLeft) : role.alignment;
    params.collapseSpaces = true;
    const auto composed = ComposeAtomRows(runs, params);

    const double gap = f * role.size * s;
    for (size_t i = 0; i < composed->size(); ++i) {
      if (i > 0) {
        baseline += gap;
      } else if (afterRule >= 0) {
        // Below a rule the tops of the capitals, not the row's top, meet the end of the space:
        // with afterRule 200, ratio 0.7, size 20 and s 1.5 the baseline is 221.
        baseline = CapRatio(fonts->Face(lineSlot)) * role.size * s + afterRule;
      } else {
        baseline = s * line.spaceBefore + (nextText >= 0 ? nextText : top + a);
      }
      const int32_t rowTop = Round(baseline - a);
      LayoutLine& row = rows.emplace_back();
      row.rectangle = {x, rowTop, x + width, rowTop + h};
      row.lineHeight = h;
      AtomRowToLine(*composed, i, runs, templates, runFonts, x, rowTop, h, row);
    }
    // A line that composes to no rows leaves the positions as they were and so takes no space.
    if (!composed->empty()) {
      nextText = s * line.spaceAfter + gap + baseline;
      afterRule = -1;
    }
  }

  const ScreenFont* body = bodyFont.get();
  const int32_t h0 = RowHeightForFont(body);
  const int32_t a0 = (h0 - body->TextHeight()) / 2 + body->ascent;
  // This is the baseline the first body line should have; taking off a0 turns it into that row's
  // top.
  const double end = afterRule >= 0 ? CapRatio(fonts->Face(0)) * b * s + afterRule : nextText >= 0 ? nextText : top;
  return std::max(y, Round(end - a0));
}

}  // namespace blockview
