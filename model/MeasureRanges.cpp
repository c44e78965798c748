// Bringing out-of-range measures into their ranges.
#include "model/MeasureRanges.h"

#include <algorithm>
#include <cmath>

namespace model {
namespace {

void Bound(double& value, double low, double high, double fallback) {
  value = std::isnan(value) ? fallback : std::clamp(value, low, high);
}

// A factor must be above 0: zero, negative or NaN takes the default.
void BoundFactor(double& value, double fallback) {
  value = std::isnan(value) || value <= 0 ? fallback : std::min(value, kMaxStyleFactor);
}

// The trim size and the four margins, which the page layout and the DOCX
// page name alike but for the size.
template <typename Page>
void BoundPage(Page& page, double Page::*width, double Page::*height) {
  const Page defaults;
  for (double Page::*size : {width, height}) Bound(page.*size, kMinTrimPoints, kMaxTrimPoints, defaults.*size);
  for (double Page::*margin : {&Page::insideMargin, &Page::outsideMargin, &Page::topMargin, &Page::bottomMargin}) {
    Bound(page.*margin, 0, kMaxMarginPoints, defaults.*margin);
  }
}

}  // namespace

void BringMeasuresIntoRange(PageLayout& layout) {
  BoundPage(layout, &PageLayout::trimWidth, &PageLayout::trimHeight);
  const PageLayout defaults;
  Bound(layout.bodySize, kMinBodySize, kMaxBodySize, defaults.bodySize);
  Bound(layout.leading, kMinLeading, kMaxLeading, defaults.leading);
}

bool GiveRoomForText(PageLayout& layout) {
  // A page without a text block would set every line on a page of its own.
  if (layout.trimWidth - layout.insideMargin - layout.outsideMargin >= kMinTextBlockPoints &&
      layout.trimHeight - layout.topMargin - layout.bottomMargin >= kMinTextBlockPoints)
    return false;
  const PageLayout defaults;
  for (double PageLayout::*measure : {&PageLayout::trimWidth, &PageLayout::trimHeight, &PageLayout::insideMargin,
                                      &PageLayout::outsideMargin, &PageLayout::topMargin, &PageLayout::bottomMargin})
    layout.*measure = defaults.*measure;
  return true;
}

void BringMeasuresIntoRange(PageGeometry& page) { BoundPage(page, &PageGeometry::width, &PageGeometry::height); }

void BringMeasuresIntoRange(HouseStyle& style) {
  const HouseStyle defaults;
  BoundFactor(style.paragraphScale, defaults.paragraphScale);
  BoundFactor(style.titleScale, defaults.titleScale);
  BoundFactor(style.subtitleScale, defaults.subtitleScale);
  BoundFactor(style.numberScale, defaults.numberScale);
  BoundFactor(style.h2Scale, defaults.h2Scale);
  BoundFactor(style.h3Scale, defaults.h3Scale);
  BoundFactor(style.sceneScale, defaults.sceneScale);
  Bound(style.spaceBelowLines, 0, kMaxStyleFactor, defaults.spaceBelowLines);
}

void BringMeasuresIntoRange(BookData& book) {
  BringMeasuresIntoRange(book.pageLayout);
  BringMeasuresIntoRange(book.docxPage);
  BringMeasuresIntoRange(book.printStyle);
  BringMeasuresIntoRange(book.epubStyle);
  if (book.printAltStyle) BringMeasuresIntoRange(*book.printAltStyle);
  if (book.epubAltStyle) BringMeasuresIntoRange(*book.epubAltStyle);
}

}  // namespace model
