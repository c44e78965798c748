// The page composer's pages, geometry, font resources and the keep-with-next
// queue through which every item is placed.
#include "typeset/pages/BookPdfWriter.h"

#include <algorithm>
#include <cmath>

#include "typeset/PdfPrimitives.h"

namespace typeset {

double PdfGlyphWidth(const FontFace& face, uint16_t glyph, double size) {
  const int32_t upm = face.Metrics().unitsPerEm > 0 ? face.Metrics().unitsPerEm : 1000;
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

}  // namespace typeset
