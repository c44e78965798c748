// The DOCX page's presets, units, margin text and summary.
#include "publish/DocxPage.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/TextConvert.h"
#include "typeset/pagesetup/PageMeasures.h"

namespace publish {

namespace {

// Works on the DOCX page in points, 72 to the inch. A preset index becomes a page, and a page is
// matched back to its preset by comparing it with the four fixed ones. That match is the first
// test of whether millimetres or inches are shown, and the summary line follows the same choice.
// The functions share no state and can be called in any order.
constexpr double kA4Width = 595.2755905511812, kA4Height = 841.8897637795276;
constexpr double kA5Width = 419.52755905511816;
constexpr double k25mm = 70.86614173228347;

std::u16string Number(double value, const char* format) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return platform::Utf8ToUtf16(typeset::TrimDecimalZeros(buffer));
}

// True when the value lies within half a point of a multiple of `step`. With step 18, 612 is 34
// steps exactly and passes; 595.28 is 1.28 away from 594 and fails.
bool Near(double value, double step) { return std::abs(value - std::round(value / step) * step) < 0.5; }

}  // namespace

std::u16string DocxPagePresetText(int index) {
  switch (index) {
    case 0: return u"Letter (8.5 \u00D7 11 in)";
    case 1: return u"A4 (210 \u00D7 297 mm)";
    case 2: return u"A5 (148 \u00D7 210 mm)";
    case 3: return u"US Trade (6 \u00D7 9 in)";
    case 4: return u"Copy from PDF";
    default: return u"Custom";
  }
}

PageGeometry MakeDocxPagePreset(int index, const PageGeometry& pdfPage) {
  switch (index) {
    case 0: return {612, 792, 1, 72, 72, 72, 72};
    case 1: return {kA4Width, kA4Height, 1, k25mm, k25mm, k25mm, k25mm};
    // The height of A5 is the width of A4, 210 mm, so the A4 constant serves for both.
    case 2: return {kA5Width, kA4Width, 0, 54, 38, 50, 50};
    case 3: return {432, 648, 0, 54, 36, 54, 54};
    default: return pdfPage;
  }
}

int DocxPagePresetIndex(const PageGeometry& page) {
  for (int i = 0; i < 4; ++i) {
    // The page itself is passed as the PDF page, which presets 0 to 3 ignore. Index 4 must stay
    // out of the loop, since it would return that page and match every time.
    if (MakeDocxPagePreset(i, page) == page) return i;
  }
  return -1;
}

bool DocxPageUsesMillimetres(const PageGeometry& page, bool metricLocale) {
  switch (DocxPagePresetIndex(page)) {
    case 1: case 2: return true;
    case 0: case 3: return false;
    default: break;
  }
  // Quarter inches (18 points) are tried before millimetres, so a page close to both is shown in
  // inches.
  if (Near(page.width, 18) && Near(page.height, 18)) return false;
  if (Near(page.width, kPointsPerMillimetre) && Near(page.height, kPointsPerMillimetre)) return true;
  return metricLocale;
}

std::u16string FormatDocxMargin(double points, bool millimetres) {
  return millimetres ? Number(points / kPointsPerMillimetre, "%.1f") : Number(points / 72, "%.3f");
}

std::optional<double> ParseDocxMargin(std::u16string_view text, bool millimetres) {
  std::string narrow;
  size_t begin = 0, end = text.size();
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  for (size_t i = begin; i < end; ++i) {
    const char16_t c = text[i] == u',' ? u'.' : text[i];
    if (c > 0x7F) return std::nullopt;
    narrow += char(c);
  }
  if (narrow.empty()) return std::nullopt;
  double value = 0;
  const auto [at, error] =
      std::from_chars(narrow.data(), narrow.data() + narrow.size(), value, std::chars_format::fixed);
  // The whole text must be used up: "12mm" stops at the "m" and is refused, as is "1e2" in fixed
  // format. The finite test is needed because from_chars also reads "inf" and "nan".
  if (error != std::errc() || at != narrow.data() + narrow.size() || !std::isfinite(value)) return std::nullopt;
  // The range is checked in the typed unit, before conversion, so 999 is accepted both as
  // millimetres and as inches.
  if (value < 0 || value >= 1000) return std::nullopt;
  return value * (millimetres ? kPointsPerMillimetre : 72.0);
}

std::u16string DocxPageSummary(const PageGeometry& page, bool pageNumbers, bool metricLocale) {
  const bool mm = DocxPageUsesMillimetres(page, metricLocale);
  const double unit = mm ? kPointsPerMillimetre : 72.0;
  const char* format = mm ? "%.0f" : "%.2f";
  std::u16string text = Number(page.width / unit, format) + u" \u00D7 " + Number(page.height / unit, format) +
                        (mm ? u" mm" : u" in");
  text += page.binding != 0 ? u", single-sided" : u", facing pages";
  text += pageNumbers ? u", page numbers" : u", no page numbers";
  return text;
}

bool IsUsableDocxPage(const PageGeometry& page) {
  for (double value : {page.width, page.height, page.insideMargin, page.outsideMargin, page.topMargin,
                       page.bottomMargin}) {
    if (!std::isfinite(value) || value < 0) return false;
  }
  // Margins that exactly fill the page are refused: a width of 72 with margins of 36 and 36 leaves
  // nothing for text.
  return page.width >= 72 && page.height >= 72 && page.width > page.insideMargin + page.outsideMargin &&
         page.height > page.topMargin + page.bottomMargin;
}

PageGeometry DocxPageFromLayout(const PageLayout& layout) {
  return {layout.trimWidth,     layout.trimHeight, layout.binding,     layout.insideMargin,
          layout.outsideMargin, layout.topMargin,  layout.bottomMargin};
}

}  // namespace publish
