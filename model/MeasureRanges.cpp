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

}  // namespace

void BringMeasuresIntoRange(PageLayout& layout) {
  const PageLayout defaults;
  Bound(layout.trimWidth, kMinTrimPoints, kMaxTrimPoints, defaults.trimWidth);
  Bound(layout.trimHeight, kMinTrimPoints, kMaxTrimPoints, defaults.trimHeight);
  Bound(layout.insideMargin, 0, kMaxMarginPoints, defaults.insideMargin);
  Bound(layout.outsideMargin, 0, kMaxMarginPoints, defaults.outsideMargin);
  Bound(layout.topMargin, 0, kMaxMarginPoints, defaults.topMargin);
  Bound(layout.bottomMargin, 0, kMaxMarginPoints, defaults.bottomMargin);
  Bound(layout.bodySize, kMinBodySize, kMaxBodySize, defaults.bodySize);
  Bound(layout.leading, kMinLeading, kMaxLeading, defaults.leading);
}

void BringMeasuresIntoRange(PageGeometry& page) {
  const PageGeometry defaults;
  Bound(page.width, kMinTrimPoints, kMaxTrimPoints, defaults.width);
  Bound(page.height, kMinTrimPoints, kMaxTrimPoints, defaults.height);
  Bound(page.insideMargin, 0, kMaxMarginPoints, defaults.insideMargin);
  Bound(page.outsideMargin, 0, kMaxMarginPoints, defaults.outsideMargin);
  Bound(page.topMargin, 0, kMaxMarginPoints, defaults.topMargin);
  Bound(page.bottomMargin, 0, kMaxMarginPoints, defaults.bottomMargin);
}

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
