// Drop-cap letters split from their paragraph and laid out beside its lines.
#include "typeset/pages/DropCapLayout.h"

#include <algorithm>

#include "platform/Unicode.h"
#include "typeset/CombiningMarks.h"

namespace typeset {

// Turns a font's glyph into a drop-cap placement beside the first lines of body text. The glyph's
// box, advance and right-edge profile are gathered in design units; the layout step then picks a
// size in points and scales them by it, giving offset, indent, line count and rise. The letter
// itself comes from a separate test that splits it off the paragraph. No state is kept between
// calls, but the layout step needs the measurements made first. A face without a usable em or cap
// height gets 1000 units and 0.7 em, so later divisions stay defined.
GlyphInfo MakeGlyphInfo(const FontFace& face, uint16_t glyph) {
  GlyphInfo info;
  const GlyphBox box = face.GlyphBounds(glyph);
  info.xMin = box.xMin;
  info.yMin = box.yMin;
  info.xMax = box.xMax;
  info.yMax = box.yMax;
  info.advance = face.Advance(glyph);
  const FaceMetrics& metrics = face.Metrics();
  info.unitsPerEm = metrics.unitsPerEm < 1 ? 1000.0 : double(metrics.unitsPerEm);
  info.capHeight = metrics.capHeight < 1 ? 0.7 * info.unitsPerEm : double(metrics.capHeight);
  info.hasInk = !box.empty;
  if (info.hasInk) {
    GlyphProfile profile = face.RightProfile(glyph, 128);
    info.bottom = profile.bottom;
    info.bandHeight = profile.bandHeight;
    info.rightEdges = std::move(profile.rightEdges);
  }
  return info;
}

bool SplitDropCapLetter(std::u16string_view text, char16_t& letter, std::u16string& rest) {
  if (text.empty()) return false;
  const size_t nonSpace =
      size_t(std::count_if(text.begin(), text.end(), [](char16_t c) { return !platform::unicode::IsSpace(c); }));
  if (nonSpace < 40) return false;
  // The letter is returned as one char16_t, which cannot hold a surrogate pair.
  if (text[0] >= 0xD800 && text[0] <= 0xDFFF) return false;
  // Splitting here would strand the mark at the start of the rest, away from its base letter.
  if (text.size() > 1 && IsCombiningMark(text[1])) return false;
  if (!platform::unicode::IsAlphaNumeric(text[0])) return false;
  letter = text[0];
  rest.assign(text.substr(1));
  return true;
}

DropCapLayout ComputeDropCapLayout(uint8_t kind, const GlyphInfo& glyph, const DropCapLineMetrics& m) {
  DropCapLayout layout;
  if (!glyph.hasInk) {
    layout.noGlyph = true;
    return layout;
  }
  const double ratio = glyph.capHeight > 0 && glyph.unitsPerEm > 0 ? glyph.capHeight / glyph.unitsPerEm : 0.7;
  double height = 0;
  // The height runs from the letter's cap top to its baseline. With line height 12 and body cap
  // height 7, Raised is 19 high with its baseline on line one, Flourish 31 on line two, and the
  // others 31 on line three.
  if (kind == kDropCapRaised) {
    height = m.lineHeight + m.bodyCapHeight;
    layout.capDepth = m.bodyCapHeight;
  } else if (kind == kDropCapFlourish) {
    height = 2 * m.lineHeight + m.bodyCapHeight;
    layout.capDepth = m.lineHeight + m.bodyCapHeight;
  } else {
    height = 2 * m.lineHeight + m.bodyCapHeight;
    layout.capDepth = height;
  }
  // Dividing by the cap-height share of the em makes the capitals exactly `height` tall: 31 / 0.7
  // gives a size of about 44.3.
  layout.capSize = height / ratio;
  const double scale = layout.capSize / (glyph.unitsPerEm > 0 ? glyph.unitsPerEm : 1000.0);

  if (kind == kDropCapFlourish) {
    layout.offsetX = -0.18 * layout.capSize;
    // Keep the ink within the room the margin allows.
    if (-m.marginRoom > glyph.xMin * scale - 0.18 * layout.capSize) layout.offsetX = -m.marginRoom - glyph.xMin * scale;
    layout.textIndent = std::max(glyph.xMax * scale + layout.offsetX, 0.0) + 4;
  } else {
    layout.offsetX = -glyph.xMin * scale;
    const double right = glyph.xMax * scale + layout.offsetX;
    layout.textIndent = std::max(right, 0.0) + 4;
    if (kind == kDropCapRaised) {
      const double byAdvance = glyph.advance * scale + layout.offsetX;
      layout.textIndent = std::max(byAdvance > right + 1 ? byAdvance : right + 1, 0.0);
    }
  }

  const auto top = [&](int32_t i) { return i * m.lineHeight + m.bodyCapHeight - m.bodyAscent; };
  const double lowest = layout.capDepth - glyph.yMin * scale;
  int32_t count = 0;
  while (lowest > top(count)) {
    // The cap ends the loop even when a zero line height keeps top() from growing.
    if (++count >= 64) break;
  }
  layout.lineCount = std::max(count, 1);

  if (kind == kDropCapFlourish) {
    layout.lineIndents.assign(size_t(layout.lineCount), 0.0);
    const bool profile = !glyph.rightEdges.empty() && glyph.bandHeight > 0;
    double widest = 0;
    for (int32_t j = 0; j < layout.lineCount; ++j) {
      // The line's band, widened by 4 pt above and below, in design units above the letter's baseline.
      const double yTop = (layout.capDepth - (top(j) - 4)) / scale;
      const double yBottom = (layout.capDepth - (top(j) + m.lineHeight + 4)) / scale;
      bool counts = false;
      double x = 0;
      if (profile) {
        for (size_t k = 0; k < glyph.rightEdges.size(); ++k) {
          const double bandBottom = glyph.bottom + double(k) * glyph.bandHeight;
          const double bandTop = bandBottom + glyph.bandHeight;
          const double value = glyph.rightEdges[k];
          // Only bands overlapping the line count; `counts` lets the first edge replace the
          // initial 0, so a negative edge survives.
          if (yBottom < bandTop && bandBottom < yTop && value > -1e300) {
            x = counts ? std::max(x, value) : value;
            counts = true;
          }
        }
      } else if (yTop > glyph.yMin && glyph.yMax > yBottom) {
        counts = true;
        x = glyph.xMax;
      }
      if (counts) {
        layout.lineIndents[size_t(j)] = std::max(x * scale + layout.offsetX, 0.0) + 4;
        widest = std::max(widest, layout.lineIndents[size_t(j)]);
      }
    }
    layout.textIndent = widest;
  }
  // Both terms are depths, so ink starting above the first line's top gives a positive rise.
  layout.rise = std::max(0.0, (m.bodyCapHeight - m.bodyAscent) - (layout.capDepth - glyph.yMax * scale));
  return layout;
}

}  // namespace typeset
