// The page composer's pages, geometry, font resources and the keep-with-next
// queue through which every item is placed.
#include "typeset/pages/BookPdfWriter.h"

#include <algorithm>
#include <cmath>

#include "typeset/PdfPrimitives.h"

namespace typeset {

// Places book items on pages and takes them back when a heading would be parted from what follows
// it. Items enter as steps through PlaceWithBreaks, which runs each at once; while a keep group is
// open it also stores them beside a snapshot of the writer's state, so that they can be undone and
// run again on a new page. NewPage sets the margins and the cursor from which the steps go on.
double PdfGlyphWidth(const FontFace& face, uint16_t glyph, double size) {
  const int32_t upm = face.Metrics().unitsPerEm > 0 ? face.Metrics().unitsPerEm : 1000;
  // Rounding comes before scaling by the size: an advance of 1139 at 2048 units per em gives
  // 556.15, which at 12 pt is 6.6738.
  const double thousandths = std::round(double(face.Advance(glyph)) * 1000.0 / upm * 100.0) / 100.0;
  return thousandths * size / 1000.0;
}

BookPdfWriter::BookPdfWriter(std::shared_ptr<const FontSet> fonts, const PageSetup& pageSetup, bool compress)
    : fontSet(fonts ? std::move(fonts) : std::make_shared<const FontSet>()),
      shapingCache(std::make_unique<ShapingCache>()),
      compressStreams(compress),
      setup(pageSetup) {
  pageWidth = std::max(setup.trimWidth, 1.0);
  pageHeight = std::max(setup.trimHeight, 1.0);
  marginLeft = setup.insideMargin;
  marginRight = setup.outsideMargin;
  marginTop = setup.topMargin;
  marginBottom = setup.bottomMargin;
}

void BookPdfWriter::NewPage() {
  pages.emplace_back();
  const size_t n = pages.size();
  // Pages count from 1, so odd ones are right-hand pages with the inside margin on the left; the
  // sides swap on even ones unless the book is single-sided.
  if (setup.binding == kBindingSingleSided || n % 2 == 1) {
    marginLeft = setup.insideMargin;
    marginRight = setup.outsideMargin;
  } else {
    marginLeft = setup.outsideMargin;
    marginRight = setup.insideMargin;
  }
  marginTop = setup.topMargin;
  marginBottom = setup.bottomMargin;
  cursorY = pageHeight - setup.topMargin;
  // The text block is at least 72 pt high even when the margins leave less.
  textBottomY = cursorY - std::max(cursorY - setup.bottomMargin, 72.0);
  // A mark still pending belongs to text not yet placed, so it moves to the top of the page just
  // begun.
  if (!marks.empty() && marks.back().pending) {
    marks.back().pageIndex = n - 1;
    marks.back().atPageTop = true;
    marks.back().pending = false;
  }
}

const BookPage& BookPdfWriter::Page(size_t index) const {
  static const BookPage kEmpty;
  return index < pages.size() ? pages[index] : kEmpty;
}

uint32_t BookPdfWriter::FontResourceFor(const FontFace& face) {
  // Faces are compared by address, so two objects of the same font get two resources. New entries
  // go at the end because placed glyphs store the position returned here.
  for (size_t i = 0; i < fonts.size(); ++i)
    if (fonts[i].face == &face) return uint32_t(i);
  FontResource resource;
  resource.face = &face;
  resource.name = "F" + std::to_string(fonts.size() + 1);
  resource.winAnsiName = resource.name + "W";
  fonts.push_back(std::move(resource));
  return uint32_t(fonts.size() - 1);
}

void BookPdfWriter::AddRuleOp(size_t pageIndex, double x1, double y1, double x2, double y2, double width) {
  if (pageIndex >= pages.size()) return;
  pages[pageIndex].ops.push_back(RuleOp{x1, y1, x2, y2, width});
}

void BookPdfWriter::ClearPendingMark() {
  if (!marks.empty()) marks.back().pending = false;
}

void BookPdfWriter::AddMissing(const ComposedParagraph& paragraph) {
  missingGlyphCount += paragraph.missingCount;
  missingCodePoints.insert(paragraph.missingCodePoints.begin(), paragraph.missingCodePoints.end());
}

std::shared_ptr<const ComposedParagraph> BookPdfWriter::Compose(const std::vector<TextRun>& runs,
                                                                const ComposeOptions& options) {
  std::shared_ptr<const ComposedParagraph> composed =
      paragraphCache ? paragraphCache->Find(fontSet, *shapingCache, runs, options)
                     : std::make_shared<const ComposedParagraph>(ComposeParagraph(*fontSet, *shapingCache, runs, options));
  AddMissing(*composed);
  return composed;
}

void BookPdfWriter::PlaceWithBreaks(PlacementStep step, bool keepWithNext) {
  // Every step runs with the block id it was queued under, also when replayed.
  PlacementStep wrapped = [this, blockId = currentBlockId, step = std::move(step)](bool atFreshPageTop) {
    const int32_t previous = currentBlockId;
    currentBlockId = blockId;
    step(atFreshPageTop);
    currentBlockId = previous;
  };
  if (!setup.keepLinesTogether) {
    wrapped(false);
    return;
  }
  if (!keepGroup) {
    if (!keepWithNext || !LastPageHasContent()) {
      wrapped(false);
      return;
    }
    KeepGroup group;
    // Taken before the step runs. Sizes are enough to undo it as long as steps only append to
    // these lists; marks are copied whole because NewPage changes an existing one.
    group.pageCount = pages.size();
    group.opCount = pages.back().ops.size();
    group.imageNumberCount = pages.back().imageNumbers.size();
    group.imageCount = images.size();
    group.textSpanCount = textSpans.size();
    group.picturePlacementCount = picturePlacements.size();
    group.missingGlyphCount = missingGlyphCount;
    group.cursorY = cursorY;
    group.marks = marks;
    wrapped(false);
    // An item that already went to a new page has nothing to keep it company.
    if (pages.size() != group.pageCount) return;
    group.steps.push_back(std::move(wrapped));
    keepGroup = std::move(group);
    return;
  }

  const size_t start = keepGroup->pageCount - 1;
  const size_t opsBefore = Page(start).ops.size();
  const size_t imagesBefore = Page(start).imageNumbers.size();
  wrapped(false);
  keepGroup->steps.push_back(wrapped);
  const bool addedToStart = Page(start).ops.size() != opsBefore || Page(start).imageNumbers.size() != imagesBefore;
  bool laterContent = false;
  for (size_t i = start + 1; i < pages.size(); ++i) laterContent = laterContent || pages[i].HasContent();

  if (!addedToStart && laterContent) {
    // The kept items were separated from what follows them: take everything
    // since the group began off the pages and place it again on a new page.
    KeepGroup group = std::move(*keepGroup);
    keepGroup.reset();
    // Font resources and `missingCodePoints` are left alone: a replay finds the same face by
    // address, and a set ignores repeats. `missingGlyphCount` would count twice, so it is put
    // back.
    pages.resize(group.pageCount);
    pages.back().ops.resize(group.opCount);
    pages.back().imageNumbers.resize(group.imageNumberCount);
    images.resize(group.imageCount);
    textSpans.resize(group.textSpanCount);
    picturePlacements.resize(group.picturePlacementCount);
    missingGlyphCount = group.missingGlyphCount;
    marks = std::move(group.marks);
    // Marks have to be back before this call, which moves a pending one to the new page. The
    // cursor needs no restoring because NewPage sets it.
    NewPage();
    for (size_t i = 0; i < group.steps.size(); ++i) group.steps[i](i == 0);
    return;
  }
  // An item that must stay with its own successor keeps the group open, so a chain of headings
  // moves as one. An item that drew nothing leaves it open too.
  if (addedToStart && !keepWithNext) keepGroup.reset();
}

void BookPdfWriter::AddLine(const std::string& text, const RunStyle& style, double spaceBefore, double spaceAfter,
                            bool centred) {
  // Arguments are captured by value because the step may run again after this call has returned.
  // Passing true as the last argument ties the line to the next item.
  PlaceWithBreaks(
      [this, text, style, spaceBefore, spaceAfter, centred](bool atFreshPageTop) {
        PlaceParagraph(text, style, 0, atFreshPageTop ? 0 : spaceBefore, spaceAfter, centred, std::string(), 0, 1, 0,
                       std::nullopt, false, false, true, false, 0, 0);
      },
      true);
}

void BookPdfWriter::AddParagraph(const std::string& text, const RunStyle& style, double leftIndent, double spaceBefore,
                                 double spaceAfter, bool centred, const std::string& label, double labelX,
                                 double labelScale, double firstLineIndent, const std::optional<DropCapSpec>& dropCap,
                                 bool justify, bool leadIn, double leadInTracking, uint64_t leadInWords) {
  // Passing false lets this paragraph close an open group once part of it stands on the page where
  // the group began.
  PlaceWithBreaks(
      [=, this](bool atFreshPageTop) {
        PlaceParagraph(text, style, leftIndent, atFreshPageTop ? 0 : spaceBefore, spaceAfter, centred, label, labelX,
                       labelScale, firstLineIndent, dropCap, justify, false, false, leadIn, leadInTracking,
                       leadInWords);
      },
      false);
}

}  // namespace typeset
