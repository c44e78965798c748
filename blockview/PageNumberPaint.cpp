// The printed book's page numbers at the right margin of the reading layout,
// with dotted leaders, and the diagnostic dump of rows with their pages.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "blockview/BlockRenderer.h"
#include "blockview/CardTextColours.h"
#include "blockview/detail/PaintSupport.h"
#include "platform/Environment.h"
#include "text/ExportText.h"

namespace blockview {

namespace {

// Paints page marks as numbers at the right margin and writes the same marks out as text.
// DrawPageNumbers and FormatPages each walk layouts and pageMarks together with positions that
// only move forward, so the marks must stand in layout order, as BuildPageMarks returns them.
// DumpPages saves the text from FormatPages when an environment variable names a file.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

void CBlockRenderer::DrawPageNumbers(cairo_t* cr) {
  if (!readingMode || readerReflow || pageMarks.empty()) return;
  if (!paintResources) paintResources = std::make_shared<detail::PaintResources>();
  const int32_t a = std::max(1, BodyFontPixels());
  // A body size of 20 pixels gives numbers of 15 and a gap of 10; the lower limits keep tiny body
  // sizes readable.
  const int32_t s = std::max(8, a * 3 / 4);
  const int32_t gap = std::max(2, a / 2);
  if (!pageMarkFont || pageMarkFontPixels != s) {
    pageMarkFont = MakeInterfaceFont(s, 400);
    pageMarkFontPixels = s;
  }
  // The leaders stay faint; the number itself is text and must be read.
  const uint32_t leaderColour = detail::Mix(palette[10], 0.35, palette[0], 0.65);
  const uint32_t numberColour = PageNumberColour(palette);
  const int32_t X = viewRect.right - rightMargin;
  const Rect clip = detail::ClipBox(cr);
  detail::TextPainter text(cr, *paintResources);

  size_t from = 0;
  for (size_t k = 0; k < pageMarks.size(); ++k) {
    const PageMark& mark = pageMarks[k];
    // The search resumes at the last mark's block, not after it, because one block can carry
    // several marks.
    size_t at = from;
    while (at < layouts.size() && layouts[at].blockId != mark.blockId) ++at;
    if (at == layouts.size()) break;
    from = at;
    const BlockLayout& layout = layouts[at];
    int32_t y;
    // Row -1 stands for the start of the block: the card's top for a picture or a block without
    // rows, else the first row's top. Other indexes outside the rows draw nothing.
    if (mark.rowIndex >= 0 && size_t(mark.rowIndex) < layout.rows.size())
      y = layout.rows[size_t(mark.rowIndex)].rectangle.top;
    else if (mark.rowIndex >= 0 || mark.rowIndex < -1)
      continue;
    else if (layout.kind == kBlockPicture || layout.rows.empty())
      y = layout.card.top;
    else
      y = layout.rows.front().rectangle.top;
    const int32_t l = y - scrollY - 1;
    // The clip is widened by the font size because a label is centred on its line and can reach
    // into the clip from outside.
    if (l < clip.top - s || l > clip.bottom + s) continue;

    std::u16string label = Widen(std::to_string(mark.pageNumber));
    // Page 5 after page 3 reads "5  (4 blank)". The 64-bit subtraction cannot overflow.
    if (mark.blankBefore) label += u"  (" + Widen(std::to_string(int64_t(mark.pageNumber) - 1)) + u" blank)";
    const int32_t w = pageMarkFont->TextExtent(label), t = pageMarkFont->TextHeight();
    if (k > 0) {
      detail::SetColour(cr, leaderColour);
      // One-pixel dots every three pixels are gathered into one path and filled once, stopping a
      // gap short of the label.
      for (int32_t x = viewRect.left; x < X - w - gap; x += 3) cairo_rectangle(cr, x, l, 1, 1);
      cairo_fill(cr);
    }
    text.Draw(*pageMarkFont, label, X - w, l - t / 2, numberColour);
  }
}

std::string CBlockRenderer::FormatPages(const std::vector<uint32_t>& mismatched) const {
  std::string out;
  int32_t page = 0;
  size_t m = 0;
  for (const BlockLayout& layout : layouts) {
    out += '#';
    out += std::to_string(layout.blockId);
    if (std::find(mismatched.begin(), mismatched.end(), layout.blockId) != mismatched.end()) out += " ~";
    out += '\n';
    for (size_t j = 0; j < layout.rows.size(); ++j) {
      // The page carries on over rows and blocks until a mark changes it; rows before the first
      // mark show 0.
      while (m < pageMarks.size() && pageMarks[m].blockId == layout.blockId &&
             ((pageMarks[m].rowIndex == -1 && j == 0) || pageMarks[m].rowIndex == int32_t(j))) {
        page = pageMarks[m].pageNumber;
        ++m;
      }
      std::u16string row;
      for (const LineAtom& atom : layout.rows[j].atoms) row += AtomDisplayText(atom);
      out += std::to_string(page);
      out += '\t';
      out += text::NarrowUtf8(row);
      out += '\n';
    }
  }
  return out;
}

void CBlockRenderer::DumpPages(const std::vector<uint32_t>& mismatched) const {
  const std::optional<std::string> path = platform::GetVariable("QUILLFERN_DUMP_PAGES");
  if (!path || path->empty()) return;
  const std::string name = path->substr(0, 259);
  // Binary mode keeps each line end a single byte on every platform.
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (!file) return;
  const std::string bytes = FormatPages(mismatched);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

}  // namespace blockview
