// Making and measuring the effective page setup.
#include "model/PageSetup.h"

#include <algorithm>

// Combines two sources: geometry and switches come from the layout, while head contents, chapter
// numbering and scene breaks come from the print style. Measures are copied unclamped; the lower
// limits are applied only by the accessors below.
PageSetup MakePageSetup(const PageLayout& layout, const HouseStyle& printStyle, bool /*justify*/, bool hyphenate) {
  PageSetup setup;
  setup.trimWidth = layout.trimWidth;
  setup.trimHeight = layout.trimHeight;
  setup.binding = layout.binding;
  setup.insideMargin = layout.insideMargin;
  setup.outsideMargin = layout.outsideMargin;
  setup.topMargin = layout.topMargin;
  setup.bottomMargin = layout.bottomMargin;
  setup.bodySize = layout.bodySize;
  setup.leading = layout.leading;
  setup.pageNumber = layout.pageNumbers;
  // The layout's switch overrules the style, so a style's head choices stay stored but have no
  // effect while running heads are off.
  setup.versoHead = layout.runningHeads ? printStyle.verso : kHeadNone;
  setup.rectoHead = layout.runningHeads ? printStyle.recto : kHeadNone;
  setup.frontMatterNumbers = layout.frontMatterNumbers;
  setup.keepLinesTogether = layout.keepLinesTogether;
  setup.keepCodeTogether = layout.keepCodeTogether;
  setup.numberChapterOpenings = layout.numberChapterOpenings;
  setup.spareSwitch = layout.legacyRectoChapters;
  setup.hyphenate = hyphenate;
  setup.chapterStart = layout.chapterStart;
  setup.chapterNumbering = printStyle.numbering;
  // Only the value 1 counts as a blank-line break; other scene break styles all give false.
  setup.blankLineSceneBreak = printStyle.sceneBreak == 1;
  return setup;
}

double PageSetup::PageWidth() const { return std::max(trimWidth, 1.0); }
double PageSetup::PageHeight() const { return std::max(trimHeight, 1.0); }
// The floor wins over the margins: a width of 100 with margins of 50 and 50 leaves 0, yet 72 is
// returned, so block plus margins can exceed the page.
double PageSetup::TextBlockWidth() const { return std::max(PageWidth() - insideMargin - outsideMargin, 72.0); }
double PageSetup::TextBlockHeight() const { return std::max(PageHeight() - topMargin - bottomMargin, 72.0); }
// A leading of 0.8 counts as 1, which keeps LineHeight from falling below the body size.
double PageSetup::LineScale() const { return std::max(leading, 1.0); }
