// The composer's items other than paragraphs: pictures scaled into the text
// block, ornament and spaced rules, blank lines, scene breaks and the
// chapter-start rule.
#include <algorithm>

#include "typeset/pages/BookPdfWriter.h"

namespace typeset {

// The lambda captures by value, so the step holds its own copy of the picture bytes and sizes.
void BookPdfWriter::AddPicture(const std::string& bytes, int32_t pixelWidth, int32_t pixelHeight, int32_t displayWidth,
                               int32_t displayHeight) {
  PlaceWithBreaks(
      [=, this](bool) { PlacePicture(bytes, pixelWidth, pixelHeight, displayWidth, displayHeight); }, false);
}

void BookPdfWriter::PlacePicture(const std::string& bytes, int32_t pixelWidth, int32_t pixelHeight,
                                 int32_t displayWidth, int32_t displayHeight) {
  // Rejected input returns before any state changes: no page is opened and no image is stored.
  if (bytes.empty() || pixelWidth <= 0 || pixelHeight <= 0 || displayWidth <= 0 || displayHeight <= 0) return;
  if (pages.empty()) NewPage();
  images.push_back({bytes, pixelWidth, pixelHeight});
  // Taken after the push, so image numbers start at 1.
  const uint32_t number = uint32_t(images.size());
  // 150 pixels per inch of the display size, never wider or taller than the text block.
  const double textWidth = std::max(pageWidth - marginLeft - marginRight, 72.0);
  // A display width of 600 gives 600 * 72 / 150 = 288 points, unless the text block is narrower.
  double width = std::min(textWidth, displayWidth * 72.0 / 150.0);
  double height = displayHeight * width / displayWidth;
  const double textHeight = std::max(pageHeight - marginTop - marginBottom, 72.0);
  if (height > textHeight) {
    // Width is recomputed from the height limit to keep the proportions: display 600 x 1500 gives
    // 288 x 720, and a text height of 600 turns that into 240 x 600.
    width = displayWidth * textHeight / displayHeight;
    height = textHeight;
  }
  if (textBottomY > cursorY - height) NewPage();
  // Fetched only after the possible NewPage, so the picture lands on the page whose cursor was
  // tested.
  BookPage& page = pages.back();
  page.imageNumbers.push_back(number);
  ClearPendingMark();
  picturePlacements.push_back({uint32_t(pages.size()), cursorY - height, height, currentBlockId});
  const double left = marginLeft + (std::max(pageWidth - marginLeft - marginRight, 72.0) - width) * 0.5;
  page.ops.push_back(PictureOp{number, left, cursorY - height, width, height});
  // The 24 points below the picture are not tested against textBottomY; the cursor may end below
  // it, and the next step's own check then opens a page.
  cursorY = cursorY - height - 24;
}

// Here cursorY acts as a baseline: the rule is drawn a quarter of the size above it, 3 points for
// size 12. The full line height is used up even when a zero fraction or width draws nothing.
PlacementStep BookPdfWriter::OrnamentRuleStep(double size, double fraction, double width) {
  return [=, this](bool) {
    if (pages.empty()) NewPage();
    const double h = std::max(setup.leading, 1.0) * size;
    if (textBottomY > cursorY - h) NewPage();
    const double f = std::min(fraction, 1.0), w = std::max(width, 0.0);
    if (f > 0 && w > 0) {
      const double textWidth = std::max(pageWidth - marginLeft - marginRight, 72.0);
      // Centres the rule: a text width of 400 and a fraction of 0.3 leave 140 points on each side
      // of a 120-point rule.
      const double x1 = marginLeft + (textWidth - textWidth * f) * 0.5;
      const double y = cursorY + 0.25 * size;
      AddRuleOp(pages.size() - 1, x1, y, x1 + textWidth * f, y, w);
      ClearPendingMark();
    }
    cursorY -= h;
  };
}

PlacementStep BookPdfWriter::SpacedRuleStep(double fraction, double width, double spaceBefore, double spaceAfter) {
  return [=, this](bool atFreshPageTop) {
    if (pages.empty()) NewPage();
    // Space before is dropped at the top of a fresh page, and again below when the rule itself
    // forces a new page.
    double top = cursorY - (atFreshPageTop ? 0 : spaceBefore);
    const double w = std::max(width, 0.0);
    if (textBottomY > top - w) {
      NewPage();
      top = cursorY;
    }
    const double f = std::min(fraction, 1.0);
    if (f > 0 && w > 0) {
      const double textWidth = std::max(pageWidth - marginLeft - marginRight, 72.0);
      const double x1 = marginLeft + (textWidth - textWidth * f) * 0.5;
      // The stroke straddles y, so half the width puts its upper edge at top. With cursor 500,
      // space before 12, width 2 and space after 10, y is 487 and the cursor ends at 476.
      const double y = top - w * 0.5;
      AddRuleOp(pages.size() - 1, x1, y, x1 + textWidth * f, y, w);
      ClearPendingMark();
    }
    cursorY = top - w - spaceAfter;
  };
}

PlacementStep BookPdfWriter::BlankLineStep(double height) {
  return [=, this](bool) {
    if (pages.empty()) NewPage();
    cursorY -= height;
    // The blank line is not carried over: the new page starts at its top.
    if (textBottomY > cursorY) NewPage();
  };
}

void BookPdfWriter::AddSceneBreak(const std::string& text, double size, bool ornament, double ruleFraction,
                                  double ruleWidth) {
  // An ornament takes precedence over text; with neither, the break is one blank body line and
  // `size` is ignored.
  if (ornament) {
    PlaceWithBreaks(OrnamentRuleStep(size, ruleFraction, ruleWidth), false);
  } else if (!text.empty()) {
    RunStyle style;
    style.fontStyle = kStyleRegular;
    style.size = size;
    AddParagraph(text, style, 0, 0, 0, true, std::string(), 0, 1, 0, std::nullopt, false, false, 0, 0);
  } else {
    PlaceWithBreaks(BlankLineStep(std::max(setup.bodySize, 1.0) * std::max(setup.leading, 1.0)), false);
  }
}

void BookPdfWriter::BeginChapter() {
  uint8_t mode = setup.chapterStart;
  if (mode == kChapterSamePage) return;
  // Single-sided books have no verso to skip, so a right-hand start becomes a plain new page.
  if (mode == kChapterRightHandPage && setup.binding == kBindingSingleSided) mode = kChapterNewPage;
  CloseKeepGroup();
  // A page whose cursor still stands at the text top is reused, so a chapter right after a page
  // break adds no empty page.
  if (pages.empty()) NewPage();
  else if (pageHeight - marginTop - cursorY != 0) NewPage();
  // A right-hand start moves past a verso left blank.
  if (mode == kChapterRightHandPage && pages.size() % 2 == 0) {
    // Pages count from 1, so an even count means a verso: with 4 pages, page 4 stays blank and the
    // chapter opens on page 5.
    pages.back().blank = true;
    NewPage();
  }
}

}  // namespace typeset
