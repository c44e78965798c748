// The first-fit breaker, optical margin factors and line justification.
#include "typeset/compose/LineBreaking.h"

#include <algorithm>
#include <cmath>

namespace typeset {

// Fits shaped glyphs into lines and then stretches or squeezes each line to its width. The greedy
// breaker walks the items once per line, keeping the latest break that still fits and falling back
// to it on overflow; both edges of the line may hang by the margin fractions in the table.
// Justification is a separate step on one line's items: it measures what spaces, letter gaps and
// glyph widths can give, then uses them up in that order. Nothing is kept between calls; all
// results go into the returned ranges or the caller's vectors.
std::pair<double, double> ProtrusionFactors(uint32_t c) {
  switch (c) {
    case 0x21: case 0x3F: return {0, 0.2};
    case 0x22: case 0x27: case 0xAB: case 0xBB: case 0x2018: case 0x2019: case 0x201A:
    case 0x201C: case 0x201D: case 0x201E: case 0x2039: case 0x203A: return {1.0, 1.0};
    case 0x28: case 0x5B: case 0x7B: return {0.1, 0};
    case 0x29: case 0x5D: case 0x7D: return {0, 0.1};
    case 0x2A: return {0.3, 0.3};
    case 0x2C: case 0x2E: return {0, 1.0};
    case 0x2D: case 0xAD: case 0x2010: case 0x2011: return {0.75, 0.75};
    case 0x3A: case 0x3B: return {0, 0.5};
    case 0x2013: case 0x2014: return {0.5, 0.5};
    case 'A': case 'T': case 'V': case 'W': case 'Y': case 'v': case 'w': case 'y': return {0.05, 0.05};
    case 'C': case 'G': case 'O': case 'Q': case 'c': case 'o': return {0.03, 0.03};
    default: return {0, 0};
  }
}

std::vector<LineRange> BreakLinesGreedy(const std::vector<ShapedItem>& items, const std::vector<bool>& hyphenAfter,
                                        const JustificationParams& params, const LineWidthFunction& lineWidth) {
  const size_t n = items.size();
  if (n == 0) return {{0, 0, 0, false, true}};
  std::vector<LineRange> lines;
  uint32_t hyphenatedInRow = 0;
  for (size_t s = 0, line = 0;; ++line) {
    const double w = std::max(1.0, lineWidth(line));
    // The line starts at minus the first glyph's left hang: an opening quote with factor 1.0 and
    // an advance of 4 puts x at -4, leaving 4 more points for the rest.
    double x = params.protrusion ? -ProtrusionFactors(items[s].codePoint).first * items[s].advance : 0;
    double allowance = 0;  // how much the line may still shrink
    bool haveCandidate = false, candidateHyphenated = false, sawSpace = false;
    size_t candidate = 0;
    double xBeforeSpace = 0;
    size_t spaceIndex = 0;
    size_t breakAt = n;
    bool hyphenated = false, hard = false;

    for (size_t i = s;; ++i) {
      if (i == n) {
        breakAt = n;
        hard = true;
        break;
      }
      const ShapedItem& item = items[i];
      // The i > s test lets a line begin with an item that asks for a break before it; without it
      // that item would end its own line at once.
      if (item.breakBefore && i > s) {
        breakAt = i;
        break;
      }
      if (item.codePoint == 0x2028) {
        breakAt = i + 1;
        hard = true;
        break;
      }
      // A space is recorded as a candidate without testing the width, so white space may run past
      // the margin and is trimmed off below.
      if (IsBreakingSpace(item.codePoint)) {
        if (params.justified && item.codePoint == 0x20) {
          allowance += std::max(0.0, params.spaceNormal - params.spaceMin) * item.spaceWidth;
        }
        haveCandidate = true;
        candidate = i;
        candidateHyphenated = false;
        sawSpace = true;
        xBeforeSpace = x;
        spaceIndex = i;
        x += item.advance;
        continue;
      }
      const double rightHang = params.protrusion ? ProtrusionFactors(item.codePoint).second * item.advance : 0;
      // i > s keeps at least one item on a line however narrow it is. The item's own shrink is
      // added to the allowance only after this test.
      if (i > s && x + item.advance - rightHang > w + allowance + 0.01) {
        if (haveCandidate) {
          breakAt = candidate;
          hyphenated = candidateHyphenated;
          // In ragged text, a hyphenated break is dropped when the last space already leaves a
          // small enough gap. With w 300, a zone of 36 and text ending at 270 before the space,
          // the gap of 30 is under 36, so the whole word moves down.
          if (!params.justified && params.hyphenationZone > 0 && candidateHyphenated && sawSpace &&
              w - xBeforeSpace < params.hyphenationZone) {
            breakAt = spaceIndex;
            hyphenated = false;
          }
        } else {
          breakAt = i;  // a word cut between characters
        }
        break;
      }
      if (params.justified) {
        allowance += std::max(0.0, params.trackingNormal - params.trackingMin) * item.spaceWidth +
                     std::max(0.0, params.expansionNormal - params.expansionMin) * item.advance /
                         std::max(0.01, params.expansionNormal);
      }
      x += item.advance;
      // When a space follows, no break is recorded here, because the space becomes the candidate
      // on the next step.
      if (i + 1 < n && !IsBreakingSpace(items[i + 1].codePoint)) {
        const uint32_t c = item.codePoint;
        if (c == 0x2D || c == 0x2010 || c == 0x2013 || c == 0x2014 || c == 0x2F) {
          haveCandidate = true;
          candidate = i + 1;
          candidateHyphenated = false;
        } else if ((hyphenAfter.size() > i && hyphenAfter[i]) || items[i + 1].codePoint == 0xAD) {
          const bool allowed = params.maxConsecutiveHyphens == 0 || hyphenatedInRow < params.maxConsecutiveHyphens;
          // With protrusion only a quarter of the hyphen counts, matching the 0.75 right factor
          // the table gives hyphens; change the two together.
          const double hyphen = (item.hyphenWidth > 0 ? item.hyphenWidth : item.fontSize * 0.33) *
                                (params.protrusion ? 0.25 : 1.0);
          if (allowed && x + hyphen <= w + allowance + 0.01) {
            haveCandidate = true;
            // A soft hyphen stays on the line it ends, so the next line starts one item further
            // on.
            candidate = items[i + 1].codePoint == 0xAD ? i + 2 : i + 1;
            candidateHyphenated = true;
          }
        }
      }
    }

    hyphenatedInRow = hyphenated ? hyphenatedInRow + 1 : 0;
    size_t end = breakAt;
    while (end > s && IsBreakingSpace(items[end - 1].codePoint)) --end;
    size_t next = breakAt;
    while (next < n && IsBreakingSpace(items[next].codePoint)) ++next;
    // Going forward by at least one item ensures that the loop ends.
    next = std::min(n, std::max(next, s + 1));
    lines.push_back({s, end, next, hyphenated, hard || breakAt == n});
    if (next >= n) break;
    s = next;
  }
  // A separator as the last item opens one more, empty line: a letter followed by U+2028 gives two
  // ranges.
  if (items.back().codePoint == 0x2028) lines.push_back({n, n, n, false, true});
  return lines;
}

void DistributeJustification(const ShapedItem* items, size_t count, const std::vector<size_t>& spaces, double amount,
                             const JustificationParams& params, std::vector<double>& extra,
                             std::vector<double>& scale) {
  const bool shrinking = amount < 0;
  // Only word spaces (U+0020) stretch and shrink; computed again where used
  // rather than stored.
  const double spaceRange =
      std::max(0.0, shrinking ? params.spaceNormal - params.spaceMin : params.spaceMax - params.spaceNormal);
  const auto spaceCapacity = [&](size_t k) {
    const ShapedItem& item = items[spaces[k]];
    return item.codePoint == 0x20 ? spaceRange * item.spaceWidth : 0.0;
  };
  double S = 0;
  for (size_t k = 0; k < spaces.size(); ++k) S += spaceCapacity(k);

  // Items without advance are left out, which also keeps the division by the advance in the last
  // loop away from zero.
  const auto visible = [&](size_t i) { return !IsBreakingSpace(items[i].codePoint) && items[i].advance > 0; };
  const double trackingRange =
      std::max(0.0, shrinking ? params.trackingNormal - params.trackingMin : params.trackingMax - params.trackingNormal);
  const double expansionRange = shrinking ? std::max(0.0, params.expansionNormal - params.expansionMin)
                                          : std::max(0.0, params.expansionMax - params.expansionNormal);
  const double expansionBase = std::max(0.01, params.expansionNormal);
  double T = 0, E = 0;
  size_t lastVisible = 0;
  // Without either range both sums stay zero: no need to visit the glyphs.
  if (trackingRange > 0 || expansionRange > 0) {
    for (size_t i = count; i-- > 0;) {
      if (visible(i)) {
        lastVisible = i;
        break;
      }
    }
    for (size_t i = 0; i < count; ++i) {
      if (!visible(i)) continue;
      // The last visible glyph gets no letter-spacing, as space after it would shift the line's
      // right edge; it still takes part in expansion.
      if (i < lastVisible) T += trackingRange * items[i].spaceWidth;
      E += expansionRange * items[i].advance / expansionBase;
    }
  }

  const double a = std::abs(amount);
  // Each stage takes what the one before could not. For an amount of 10 with S = 4, T = 3 and E =
  // 1, the stages take 4, 3 and 1, leaving 2. When stretching, four spaces then get 0.5 each on
  // top; when shrinking, the 2 is dropped.
  const double u1 = std::min(S, a);
  const double u2 = std::min(T, a - u1);
  const double rest = a - u1 - u2;
  const double u3 = std::min(E, rest);
  const double sign = shrinking ? -1.0 : 1.0;
  // This surplus goes to every listed space, including those that are not U+0020 and have no
  // capacity of their own. A line without spaces stays short.
  const double even = shrinking || spaces.empty() ? 0.0 : (rest - u3) / double(spaces.size());

  for (size_t k = 0; k < spaces.size(); ++k) {
    extra[spaces[k]] += sign * (S > 1e-9 ? u1 * spaceCapacity(k) / S : 0.0) + even;
  }
  if (T > 1e-9 && u2 > 0) {
    for (size_t i = 0; i < count; ++i) {
      if (visible(i) && i < lastVisible) extra[i] += sign * u2 * trackingRange * items[i].spaceWidth / T;
    }
  }
  if (E > 1e-9 && u3 > 0) {
    for (size_t i = 0; i < count; ++i) {
      if (!visible(i)) continue;
      const double e = expansionRange * items[i].advance / expansionBase;
      // The factor is relative to the current advance: a glyph 10 wide whose share is 0.2 gets
      // 1.02. Unlike extra, scale is overwritten rather than added to.
      if (e > 0) scale[i] = (sign * u3 * e / E + items[i].advance) / items[i].advance;
    }
  }
}

}  // namespace typeset
