// Drop-cap atoms of the paragraph breaker in their three forms: a glyph of a
// drop-cap face placed as the typesetter places it, a picture plate measured
// like the printed one, and the screen letter of reader reflow.
#include <algorithm>
#include <cmath>

#include "blockview/detail/ParagraphBreaker.h"
#include "typeset/pages/DropCapLayout.h"

namespace blockview::detail {

namespace {

double CapRatio(const typeset::FontFace& face) {
  const typeset::FaceMetrics& m = face.Metrics();
  return m.capHeight >= 1 && m.unitsPerEm >= 1 ? double(m.capHeight) / m.unitsPerEm : 0.72;
}

int32_t Round(double v) { return int32_t(std::lround(v)); }

bool HasInkedGlyph(const typeset::FontFace& face, char16_t letter) {
  const uint16_t glyph = face.GlyphIndex(letter);
  return glyph != 0 && !face.GlyphBounds(glyph).empty;
}

// The face that sets a drop cap of `style`'s kind: a shipped display face
// that holds the letter (its index 0 to 2 in `faceIndex`), else the book's
// regular face when it holds it (index 3); none for a picture drop cap or a
// letter neither holds. `kind` receives the kind the face is laid out as.
std::shared_ptr<const typeset::FontFace> DropCapFace(CBlockRenderer& renderer, const typeset::BookStyle& style,
                                                     char16_t letter, uint8_t& kind, int32_t& faceIndex) {
  faceIndex = -1;
  if (style.dropCapStyle == typeset::kDropCapOrnamental) return nullptr;
  int32_t used = style.dropCapStyle;
  if (auto display = GetFallbackFaceForChar(style.dropCapStyle, letter, used)) {
    kind = uint8_t(used);
    faceIndex = used - 3;
    return display;
  }
  const std::shared_ptr<const typeset::FontSet> fonts = renderer.GetFontSet();
  if (!fonts || !HasInkedGlyph(fonts->Face(0), letter)) return nullptr;
  kind = uint8_t(used);
  faceIndex = 3;
  // The regular face lives as long as the font set; share its ownership.
  return std::shared_ptr<const typeset::FontFace>(fonts, &fonts->Face(0));
}

}  // namespace

bool DropCapLetterUsable(ParagraphBreaker& b, const typeset::BookStyle& style, bool faithful, char16_t letter) {
  CBlockRenderer& r = b.renderer;
  if (style.dropCapStyle != typeset::kDropCapOrnamental) {
    uint8_t kind = 0;
    int32_t faceIndex = -1;
    return DropCapFace(r, style, letter, kind, faceIndex) != nullptr;
  }
  if (faithful) return r.dropCapLetterCache.LetterMetric(letter) > 0;
  return true;
}

bool PlaceDropCap(ParagraphBreaker& b, const typeset::BookStyle& style, bool faithful, LineAtom& cap,
                  typeset::ComposeOptions& params) {
  CBlockRenderer& r = b.renderer;
  const char16_t letter = cap.text.front();
  const ScreenFont* base = b.baseFont;
  const int32_t lh = b.current.lineHeight;
  const std::shared_ptr<const typeset::FontSet> fonts = r.GetFontSet();
  const typeset::FontFace& regular = fonts->Face(0);

  uint8_t kind = 0;
  int32_t faceIndex = -1;
  if (auto face = DropCapFace(r, style, letter, kind, faceIndex)) {
    // Typeset form: the glyph beside the first lines as the printed page sets it.
    double body = 0, lineHeight = 0;
    if (faithful) {
      body = r.PageBodySize();
      lineHeight = (r.book ? r.PageLeading() : 1.35) * body;
    } else {
      body = CBlockRenderer::GetFontHeight(base) / b.an;
      lineHeight = lh / b.an;
    }
    const typeset::FaceMetrics& m = regular.Metrics();
    typeset::DropCapLineMetrics metrics;
    metrics.lineHeight = lineHeight;
    metrics.bodyCapHeight = CapRatio(regular) * body;
    metrics.bodyAscent = m.ascent > 0 && m.unitsPerEm > 0 ? double(m.ascent) * body / m.unitsPerEm : 0.9 * body;
    metrics.marginRoom = b.x0 / b.an;
    const typeset::GlyphInfo glyph = typeset::MakeGlyphInfo(*face, face->GlyphIndex(letter));
    const typeset::DropCapLayout layout = typeset::ComputeDropCapLayout(kind, glyph, metrics);
    if (!layout.noGlyph) {
      b.y += Round(layout.rise * b.an);
      const double baseline = b.y + (lh - base->TextHeight()) / 2 + base->ascent;
      const double capBaseline = baseline - metrics.bodyCapHeight * b.an + layout.capDepth * b.an;
      const double originX = b.currentX + layout.offsetX * b.an;
      const double unit = layout.capSize / glyph.unitsPerEm * b.an;  // pixels per design unit
      cap.rectangle = {Round(originX + glyph.xMin * unit), Round(capBaseline - glyph.yMax * unit),
                       Round(originX + glyph.xMax * unit), Round(capBaseline - glyph.yMin * unit)};
      cap.dropCapSize = float(layout.capSize * b.an);
      cap.dropCapDx = float(originX - cap.rectangle.left);
      cap.dropCapDy = float(capBaseline - cap.rectangle.top);
      cap.dropCapFace = faceIndex;
      b.dropCapX = b.currentX + Round(layout.textIndent * b.an);
      b.dropCapBottom = b.y + layout.lineCount * r.RowHeightForFont(base);
      params.shapedLineCount = layout.lineCount;
      params.shapedLineIndent = layout.textIndent;
      params.perLineIndents = layout.lineIndents;
      return true;
    }
  }

  if (faithful && style.dropCapStyle == typeset::kDropCapOrnamental) {
    // Measured form: a picture plate as tall as the printed one, its width
    // from the plate's own letter metric.
    const double capRatio = CapRatio(regular);
    const double body = r.PageBodySize();
    const double size = (capRatio + 2.7) * body;
    const int32_t lines = std::clamp(int32_t(std::ceil(size / (r.PageLeading() * body) - 1e-9)), 1, 3);
    const double w = r.dropCapLetterCache.LetterMetric(letter) / 256.0 * size;
    const double indent = w + 4;
    const int32_t top =
        Round((lh - base->TextHeight()) / 2.0 + base->ascent + b.y - body * capRatio * b.an);
    cap.rectangle = {b.currentX, top, b.currentX + Round(w * b.an), top + Round(size * b.an)};
    b.dropCapX = b.currentX + Round(indent * b.an);
    b.dropCapBottom = cap.rectangle.bottom;
    params.shapedLineCount = lines;
    params.shapedLineIndent = indent;
    return true;
  }

  // Screen form: two rows of the base font.
  r.EnsureDropCapFont();
  const int32_t L = r.RowHeightForFont(base);
  cap.rectangle = {b.currentX, b.y, b.currentX + r.dropCapFont->TextExtent(cap.text) + MulDiv(2 * L, 56, 256),
                   b.y + 2 * L};
  b.dropCapX = cap.rectangle.right + 5;
  b.dropCapBottom = b.y + 2 * L;
  return false;
}

}  // namespace blockview::detail
