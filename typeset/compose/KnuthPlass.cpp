// Line-break items and the Knuth-Plass optimum-fit breaker.
#include "typeset/compose/KnuthPlass.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace typeset {
namespace {

constexpr double kForced = -10000;
constexpr double kForbidden = 10000;

// What a penalty item sets besides the totals.
struct Penalty {
  double width = 0;
  double penalty = 0;
  double protrusion = 0;
  bool flagged = false;
  bool hyphenationPoint = false;
  bool emergency = false;
  int64_t lastInterwordBreak = -1;
};

Penalty MakePenalty(double width, double penalty) { return {.width = width, .penalty = penalty}; }

double HyphenWidthOf(const ShapedItem& item) { return item.hyphenWidth > 0 ? item.hyphenWidth : item.fontSize * 0.33; }

// A dash or slash, after which a line may break; letters are told apart first.
bool IsBreakingDash(uint32_t c) {
  if (c < 0x2010) return c == 0x2D || c == 0x2F;
  return c == 0x2010 || c == 0x2013 || c == 0x2014;
}

// Whether a character is set in a box: not a breaking space, soft hyphen or
// line separator; letters are told apart first.
bool IsBoxCharacter(uint32_t c) {
  if (c < 0xAD) return c != 0x20;
  return c != 0xAD && c != 0x2028 && !IsBreakingSpace(c);
}

// Widths, stretch and shrink added up.
struct Totals {
  double width = 0;
  std::array<double, 3> stretch{}, shrink{};
};

// Working storage of the breaker, kept per thread so that paragraph after
// paragraph reuses the same blocks instead of allocating them anew.
struct BreakScratch {
  std::vector<BreakNode> pool;
  std::vector<size_t> active, breaks;
  std::vector<double> lineWidths;
};

BreakScratch& Scratch() {
  thread_local BreakScratch scratch;
  return scratch;
}

// Whether glyphs get letter-spacing or expansion parts; without them every
// box and total has only an interword part, the others staying zero.
bool HasGlyphElasticity(const JustificationParams& params) {
  return params.justified && (params.trackingMax > params.trackingNormal || params.trackingNormal > params.trackingMin ||
                              params.expansionMax > params.expansionNormal ||
                              params.expansionNormal > params.expansionMin);
}

// The adjustment ratio from the stretch (shortfall > 0) or shrink parts; the
// first `kParts` are looked at, the others must be zero.
template <int kParts = 3>
double RatioOf(double shortfall, const std::array<double, 3>& parts, bool* feasible) {
  *feasible = true;
  if (std::abs(shortfall) < 1e-9) return 0;
  const bool stretching = shortfall > 0;
  // Interword space first, then letter-spacing (counted at three quarters),
  // then expansion.
  static constexpr double kWeights[3] = {1.0, 0.75, 1.0};
  double left = std::abs(shortfall);
  double ratio = 0;
  for (int k = 0; k < kParts; ++k) {
    if (parts[k] > 1e-9 && left > 1e-9) {
      const double used = std::min(parts[k], left);
      ratio += kWeights[k] * used / parts[k];
      left -= used;
    }
  }
  if (!stretching) {
    *feasible = left <= 1e-6;
    return -ratio;
  }
  if (left > 1e-6) {
    const double sum = parts[0] + parts[1] + parts[2];
    if (parts[0] > 1e-9) ratio += left / parts[0];
    else if (parts[0] <= 1e-9 && parts[1] <= 1e-9 && parts[2] <= 1e-9) ratio = 10000;
    else ratio += left / sum;
  }
  return ratio;
}

}  // namespace

double BuildLineBreakItems(const std::vector<ShapedItem>& shaped, const std::vector<bool>& hyphenAfter,
                           const std::vector<bool>& emergencyBits, const JustificationParams& params,
                           std::vector<LineBreakItem>& items, std::vector<size_t>& itemMap) {
  const size_t n = shaped.size();
  items.clear();
  itemMap.clear();
  // Totals of the items so far, summed item by item and glyph by glyph in
  // paragraph order, as each item records them.
  Totals totals;
  // Items are made in place from their fields in order up to the totals,
  // the rest keeping their defaults: an item made first and copied in is
  // read back with wider loads than its fields were stored with, which
  // stalls, and one cleared first is cleared with a slow string store.
  const auto append = [&](uint8_t kind, size_t shapedIndex) -> LineBreakItem& {
    itemMap.push_back(shapedIndex);
    return items.emplace_back(kind, totals.width, totals.stretch, totals.shrink);
  };
  // A glue has only an interword part.
  const auto addGlue = [&](double width, double stretch, double shrink, size_t shapedIndex, double protrusion = 0) {
    LineBreakItem& glue = append(kGlue, shapedIndex);
    glue.width = width;
    glue.protrusion = protrusion;
    glue.stretch[0] = stretch;
    glue.shrink[0] = shrink;
    totals.width += width;
    totals.stretch[0] += stretch;
    totals.shrink[0] += shrink;
  };
  const auto addPenalty = [&](const Penalty& penalty, size_t shapedIndex) {
    LineBreakItem& item = append(kPenalty, shapedIndex);
    item.flagged = penalty.flagged;
    item.hyphenationPoint = penalty.hyphenationPoint;
    item.emergency = penalty.emergency;
    item.width = penalty.width;
    item.penalty = penalty.penalty;
    item.protrusion = penalty.protrusion;
    item.lastInterwordBreak = penalty.lastInterwordBreak;
    return int64_t(items.size() - 1);
  };
  // In ragged setting a break penalty is wrapped in the glues that let the
  // optimiser even out line ends.
  const auto addBreakPenalty = [&](const Penalty& penalty, size_t shapedIndex) {
    if (params.justified) {
      addPenalty(penalty, shapedIndex);
      return;
    }
    addPenalty(MakePenalty(0, kForbidden), shapedIndex);
    addGlue(0, params.raggedStretch, 0, shapedIndex);
    addPenalty(penalty, shapedIndex);
    addGlue(0, -params.raggedStretch, 0, shapedIndex);
  };
  // How far the glyph before `b` may hang into the right margin.
  const auto rightHangBefore = [&](size_t b) {
    if (!params.protrusion || b == 0) return 0.0;
    return ProtrusionFactors(shaped[b - 1].codePoint).second * shaped[b - 1].advance;
  };
  const size_t hyphenBits = hyphenAfter.size(), emergencyCount = emergencyBits.size();
  // Whether a dash, hyphenation point or emergency break may follow glyph
  // `b` (when no space does).
  const auto penaltyAfter = [&](size_t b) {
    return IsBreakingDash(shaped[b].codePoint) || (b < hyphenBits && hyphenAfter[b]) ||
           (b < emergencyCount && emergencyBits[b]);
  };
  int64_t interword = -1;  // index of the latest interword break item
  // A space's elasticity per unit of its width, and a box's per unit of its
  // space width and advance.
  const double spaceStretch = std::max(0.0, params.spaceMax - params.spaceNormal);
  const double spaceShrink = std::max(0.0, params.spaceNormal - params.spaceMin);
  const double trackingStretch = std::max(0.0, params.trackingMax - params.trackingNormal);
  const double trackingShrink = std::max(0.0, params.trackingNormal - params.trackingMin);
  const double expansionNormal = std::max(0.01, params.expansionNormal);
  const double expansionStretch = std::max(0.0, params.expansionMax - params.expansionNormal);
  const double expansionShrink = std::max(0.0, params.expansionNormal - params.expansionMin);
  // Usually glyphs have none, and add only their width to the totals.
  const bool elastic = HasGlyphElasticity(params);
  double widest = 0;
  for (size_t b = 0; b < n; ++b) {
    const ShapedItem& item = shaped[b];
    if (item.breakBefore && b > 0) {
      Penalty forced = MakePenalty(0, kForced);
      forced.protrusion = rightHangBefore(b);
      addPenalty(forced, b);
      interword = -1;
    }
    const uint32_t c = item.codePoint;
    if (c == 0x2028) {
      addGlue(0, 10000, 0, b);
      Penalty forced = MakePenalty(0, kForced);
      forced.protrusion = rightHangBefore(b);
      addPenalty(forced, b + 1);
      interword = -1;
      continue;
    }
    if (c == 0xAD) {
      double hyphen = item.fontSize * 0.33;
      for (size_t j = b; j-- > 0;) {
        if (shaped[j].codePoint != 0xAD) {
          hyphen = HyphenWidthOf(shaped[j]);
          break;
        }
      }
      Penalty penalty = MakePenalty(hyphen, params.hyphenPenalty);
      penalty.flagged = penalty.hyphenationPoint = true;
      penalty.lastInterwordBreak = interword;
      if (params.protrusion) penalty.protrusion = 0.75 * hyphen;
      addBreakPenalty(penalty, b + 1);
      continue;
    }
    if (IsBreakingSpace(c)) {
      if (params.justified) {
        double stretch = 0, shrink = 0;
        if (c == 0x20) {
          stretch = spaceStretch * item.spaceWidth;
          shrink = spaceShrink * item.spaceWidth;
        }
        const double hang = rightHangBefore(b);
        interword = int64_t(items.size());
        addGlue(item.advance, stretch, shrink, b, hang);
      } else {
        addGlue(0, params.raggedStretch, 0, b);
        Penalty penalty = MakePenalty(0, 0);
        penalty.protrusion = rightHangBefore(b);
        interword = addPenalty(penalty, b);
        addGlue(item.advance, -params.raggedStretch, 0, b);
      }
      continue;
    }

    // One box for the glyphs up to the next break, added one by one to a
    // copy of the totals that the loop can keep in registers.
    const size_t first = b;
    Totals sum = totals;
    double least = 0;
    std::array<double, 3> glyphStretch{}, glyphShrink{};
    for (;; ++b) {
      const ShapedItem& glyph = shaped[b];
      if (elastic) {
        const double s = glyph.spaceWidth;
        const double a = glyph.advance / expansionNormal;
        glyphStretch = {0, trackingStretch * s, expansionStretch * a};
        glyphShrink = {0, trackingShrink * s, expansionShrink * a};
        for (int k = 1; k < 3; ++k) {  // a glyph has no interword part
          sum.stretch[k] += glyphStretch[k];
          sum.shrink[k] += glyphShrink[k];
        }
        least += glyph.advance - (glyphShrink[0] + glyphShrink[1] + glyphShrink[2]);
      } else {
        least += glyph.advance;  // no shrink to take off
      }
      sum.width += glyph.advance;
      if (b + 1 >= n) break;
      const ShapedItem& next = shaped[b + 1];
      if (next.breakBefore || !IsBoxCharacter(next.codePoint) || penaltyAfter(b)) break;
    }
    LineBreakItem& box = append(kBox, first);
    box.glyphs = uint32_t(b - first + 1);
    box.protrusion = params.protrusion ? ProtrusionFactors(c).first * item.advance : 0;
    box.stretch = glyphStretch;
    box.shrink = glyphShrink;
    box.leastWidth = least;
    totals = sum;
    widest = std::max(widest, least);

    const uint32_t last = shaped[b].codePoint;
    if (b + 1 >= n || IsBreakingSpace(shaped[b + 1].codePoint)) continue;
    if (IsBreakingDash(last)) {
      const bool hyphen = last == 0x2D || last == 0x2010;
      Penalty penalty = MakePenalty(0, hyphen ? 50 : 0);
      penalty.flagged = hyphen;
      penalty.protrusion = rightHangBefore(b + 1);
      addBreakPenalty(penalty, b + 1);
    } else if (b < hyphenBits && hyphenAfter[b]) {
      const double hyphen = HyphenWidthOf(shaped[b]);
      Penalty penalty = MakePenalty(hyphen, params.hyphenPenalty);
      penalty.flagged = penalty.hyphenationPoint = true;
      penalty.lastInterwordBreak = interword;
      if (params.protrusion) penalty.protrusion = 0.75 * hyphen;
      addBreakPenalty(penalty, b + 1);
    } else if (b < emergencyCount && emergencyBits[b]) {
      Penalty penalty = MakePenalty(0, 5000);
      penalty.emergency = true;
      addBreakPenalty(penalty, b + 1);
    }
  }
  addGlue(0, 10000, 0, n);
  Penalty end = MakePenalty(0, kForced);
  end.protrusion = rightHangBefore(n);
  addPenalty(end, n);
  return widest;
}

std::vector<bool> MarkOverwideWords(const std::vector<LineBreakItem>& items, const std::vector<size_t>& itemMap,
                                    const std::vector<ShapedItem>& shaped, double narrowest) {
  // A word's glyphs are one box: every break between words or inside one
  // closes the box before it.
  std::vector<bool> bits;
  const double limit = narrowest + 0.01;
  for (size_t i = 0, count = items.size(); i < count; ++i) {
    const LineBreakItem& item = items[i];
    if (item.kind != kBox || !(item.leastWidth > limit)) continue;
    if (bits.empty()) bits.assign(shaped.size(), false);
    const size_t last = itemMap[i] + item.glyphs - 1;
    for (size_t s = itemMap[i]; s < last && s < shaped.size(); ++s) {
      const uint32_t next = s + 1 < shaped.size() ? shaped[s + 1].codePoint : 0;
      if (next != 0xAD && next != 0x2028) bits[s] = true;
    }
  }
  return bits;
}

std::vector<LineRange> MakeLineRanges(const std::vector<LineBreakItem>& items, const std::vector<size_t>& itemMap,
                                      const std::vector<ShapedItem>& shaped, const std::vector<size_t>& breaks) {
  const size_t n = shaped.size();
  if (breaks.empty()) return {{0, n, n, false, true}};
  std::vector<LineRange> ranges;
  ranges.reserve(breaks.size());
  size_t s = 0;
  bool keptEmptyLast = false;
  for (const size_t b : breaks) {
    const LineBreakItem& item = items[b];
    const size_t idx = std::min(n, itemMap[b]);
    const uint32_t before = idx > 0 ? shaped[idx - 1].codePoint : 0;
    const bool hyphenated = item.kind == kPenalty && item.flagged &&
                            ((item.width > 0 && idx > 0 && before != 0x2D && before != 0x2010) || before == 0xAD);
    const bool hard = (item.kind == kPenalty && item.penalty <= kForced && !(idx < n && shaped[idx].breakBefore)) ||
                      before == 0x2028;
    size_t end = idx;
    while (end > s && IsBreakingSpace(shaped[end - 1].codePoint)) --end;
    size_t next = idx;
    while (next < n && IsBreakingSpace(shaped[next].codePoint)) ++next;
    // Ranges past the end are dropped, but a trailing line separator keeps
    // the empty line after it.
    if (s < n) {
      ranges.push_back({s, end, next, hyphenated, hard});
    } else if (s == n && !keptEmptyLast && n > 0 && shaped[n - 1].codePoint == 0x2028) {
      ranges.push_back({s, end, next, hyphenated, hard});
      keptEmptyLast = true;
    }
    s = next;
  }
  return ranges;
}

double AdjustmentRatio(double shortfall, const std::array<double, 3>& stretch, const std::array<double, 3>& shrink,
                       bool* feasible) {
  return RatioOf(shortfall, shortfall > 0 ? stretch : shrink, feasible);
}

bool KnuthPlassBreaker::Break(const std::vector<LineBreakItem>& items, const std::vector<size_t>& itemMap,
                              const std::vector<ShapedItem>& shaped, const JustificationParams& params,
                              const LineWidthFunction& lineWidth, double tolerance, bool emergency,
                              std::vector<LineRange>& lines) {
  const size_t m = items.size();
  if (m == 0) return false;
  BreakScratch& scratch = Scratch();
  const size_t B = params.maxConsecutiveHyphens == 0 ? 2 : std::min<size_t>(params.maxConsecutiveHyphens + 1, 8);
  // Lines are asked for in order, each by several nodes.
  std::vector<double>& lineWidths = scratch.lineWidths;
  lineWidths.clear();
  const auto widthOf = [&](size_t line) {
    while (lineWidths.size() <= line) lineWidths.push_back(std::max(1.0, lineWidth(lineWidths.size())));
    return lineWidths[line];
  };

  std::vector<BreakNode>& pool = scratch.pool;
  pool.clear();
  BreakNode start;
  for (const LineBreakItem& item : items) {
    if (item.kind == kBox) {
      start.totalWidth = item.protrusion;
      break;
    }
  }
  start.lineWidth = widthOf(0);
  pool.push_back(start);
  std::vector<size_t>& active = scratch.active;
  active.assign(1, 0);

  // The best way to a break by fitness class and hyphens in a row, B * 4
  // slots of which those set at the current break are marked in `filled`;
  // the others are never read, so they are left uninitialised.
  struct Candidate {
    double demerits;
    size_t node;
  };
  std::array<Candidate, 32> candidates;  // B is at most 8

  // Glyphs have letter-spacing only when justified with a range of tracking.
  const bool letterSpaced =
      params.justified && (params.trackingMax > params.trackingNormal || params.trackingNormal > params.trackingMin);
  // Else only the interword parts need subtracting and weighing.
  const bool glyphElastic = HasGlyphElasticity(params);
  // With only interword stretch, a line whose shortfall exceeds its stretch
  // by more than this many times the stretch has a ratio above the tolerance
  // whatever the rounding, so the ratio need not be worked out.
  const double looseLimit = (tolerance - 1) * (1 + 1e-9);
  int64_t lastBox = -1;  // the latest box before item d
  for (size_t d = 0; d < m; ++d) {
    const LineBreakItem& item = items[d];
    if (item.kind == kBox) {
      lastBox = int64_t(d);
      continue;
    }
    const bool legal = item.kind == kPenalty ? item.penalty < kForbidden : d > 0 && items[d - 1].kind == kBox;
    if (!legal) continue;
    const bool isPenalty = item.kind == kPenalty;
    const double pw = isPenalty ? item.width : 0;
    const double pp = isPenalty ? item.penalty : 0;
    const bool pf = isPenalty && item.flagged;
    const bool forced = pp <= kForced;
    const bool mayBeTooLoose = !forced && !item.emergency;
    // The last character of a line gets no letter-spacing, unless the line
    // ends with an added hyphen.
    const bool giveBack = letterSpaced && lastBox >= 0 && !(pf && pw > 0);
    const double backStretch = giveBack ? items[size_t(lastBox)].stretch[1] : 0;
    const double backShrink = giveBack ? items[size_t(lastBox)].shrink[1] : 0;
    uint32_t filled = 0;
    double least = std::numeric_limits<double>::infinity();  // of the candidates
    size_t kept = 0;  // nodes that stay active, moved to the front in order
    int64_t fallback = -1;

    for (size_t i = 0, count = active.size(); i < count; ++i) {
      const size_t a = active[i];
      const BreakNode& node = pool[a];
      const double w = node.lineWidth;
      const double natural = item.totalWidth - node.totalWidth + pw - item.protrusion;
      double shortfall = w - natural;
      if (shortfall > -0.01 && shortfall < 0) shortfall = 0;
      // The line's stretch or shrink, whichever it needs, less what its last
      // box gives back when that is on the line. The start node sits on item
      // 0, so the paragraph's first glyph alone never counts as on its line.
      const bool stretching = shortfall > 0;
      const std::array<double, 3>& upTo = stretching ? item.totalStretch : item.totalShrink;
      const std::array<double, 3>& from = stretching ? node.totalStretch : node.totalShrink;
      std::array<double, 3> parts = {upTo[0] - from[0], 0, 0};
      bool feasible = true;
      double r;
      if (glyphElastic) {
        parts[1] = upTo[1] - from[1];
        parts[2] = upTo[2] - from[2];
        if (giveBack &&
            (lastBox > int64_t(node.position) || (lastBox == 0 && node.position == 0 && items[0].glyphs > 1))) {
          parts[1] = std::max(0.0, parts[1] - (stretching ? backStretch : backShrink));
        }
        r = RatioOf(shortfall, parts, &feasible);
      } else if (stretching && mayBeTooLoose && parts[0] > 1e-9 && shortfall - parts[0] > 1e-6 &&
                 shortfall - parts[0] > looseLimit * parts[0]) {
        // RatioOf would give 1 + (shortfall - stretch) / stretch, above the
        // tolerance: the node stays active and offers no break here.
        active[kept++] = a;
        continue;
      } else {
        r = RatioOf<1>(shortfall, parts, &feasible);
      }
      if (item.emergency && params.justified && r > 0) r = shortfall / w;

      if (feasible && !forced) {
        active[kept++] = a;
      } else {
        fallback = int64_t(a);
        if (!feasible) continue;  // dropped for good
      }
      if (r > tolerance && !forced) continue;  // too loose here, but stays active
      if (pf) {
        if (params.maxConsecutiveHyphens != 0 && node.consecutiveHyphens >= params.maxConsecutiveHyphens) continue;
        // Ragged setting: no hyphen where the line could have ended at its
        // last space with less than the zone left.
        if (!params.justified && params.hyphenationZone > 0 && item.hyphenationPoint) {
          const int64_t k = item.lastInterwordBreak;
          if (k >= 0 && k > int64_t(node.position) &&
              params.hyphenationZone >
                  w - (items[size_t(k)].totalWidth - node.totalWidth - items[size_t(k)].protrusion)) {
            continue;
          }
        }
      }
      const double ar = std::abs(r);
      const double badness = 100 * ar * ar * ar + 10;
      double demerits = badness * badness;
      if (pp >= 0) demerits += pp * pp;
      else if (pp > kForced) demerits -= pp * pp;
      if (pf && node.flagged) demerits += 3000;
      const uint8_t fitness = r < -0.5 ? 0 : r <= 0.5 ? 1 : r <= 1 ? 2 : 3;
      if (std::abs(int(fitness) - int(node.fitness)) >= 2) demerits += 3000;
      demerits += node.totalDemerits;
      const size_t h = pf ? std::min<size_t>(B - 1, node.consecutiveHyphens + 1) : 0;
      const size_t slot = fitness * B + h;
      if (!(filled >> slot & 1) || candidates[slot].demerits > demerits) {
        candidates[slot] = {demerits, a};
        filled |= 1u << slot;
        least = std::min(least, demerits);
      }
    }

    // An overfull line rather than no solution at all.
    if (emergency && kept == 0 && filled == 0 && fallback >= 0) {
      candidates[0] = {pool[size_t(fallback)].totalDemerits + 1e8, size_t(fallback)};
      filled = 1;
      least = candidates[0].demerits;
    }
    active.resize(kept);

    if (filled != 0) {
      // Totals of what the next line starts with: glue after the break is
      // discarded, and the first box may hang into the left margin.
      size_t next = d + 1;
      for (; next + 1 < m; ++next) {
        if (items[next].kind == kBox || (items[next].kind == kPenalty && items[next].penalty <= kForced)) break;
      }
      const LineBreakItem& first = items[std::min(next, m - 1)];
      double totalWidth = first.totalWidth;
      if (first.kind == kBox) totalWidth += first.protrusion;
      for (uint32_t rest = filled; rest != 0; rest &= rest - 1) {
        const size_t slot = size_t(std::countr_zero(rest));
        const Candidate& c = candidates[slot];
        if (c.demerits > least + 3000) continue;
        const BreakNode& from = pool[c.node];
        const size_t line = from.line + 1;
        const uint32_t hyphens = pf ? from.consecutiveHyphens + 1 : 0;
        const double width = widthOf(line);
        active.push_back(pool.size());
        pool.push_back({.position = d,
                        .line = line,
                        .fitness = uint8_t(slot / B),
                        .totalWidth = totalWidth,
                        .totalStretch = first.totalStretch,
                        .totalShrink = first.totalShrink,
                        .totalDemerits = c.demerits,
                        .previous = int64_t(c.node),
                        .consecutiveHyphens = hyphens,
                        .flagged = pf,
                        .lineWidth = width});
      }
    } else if (active.empty()) {
      return false;
    }
  }

  int64_t best = -1;
  for (const size_t a : active) {
    if (pool[a].position == m - 1 && (best < 0 || pool[a].totalDemerits < pool[size_t(best)].totalDemerits)) {
      best = int64_t(a);
    }
  }
  if (best < 0) return false;
  std::vector<size_t>& breaks = scratch.breaks;
  breaks.clear();
  for (int64_t at = best; at >= 0 && pool[size_t(at)].previous >= 0; at = pool[size_t(at)].previous) {
    breaks.push_back(pool[size_t(at)].position);
  }
  std::reverse(breaks.begin(), breaks.end());
  lines = MakeLineRanges(items, itemMap, shaped, breaks);
  return true;
}

std::vector<LineRange> BreakParagraphLines(const std::vector<ShapedItem>& shaped, const std::vector<bool>& hyphenAfter,
                                           const JustificationParams& params, const LineWidthFunction& lineWidth,
                                           bool breakOverwideWords) {
  const size_t n = shaped.size();
  if (n == 0) return {{0, 0, 0, false, true}};
  thread_local std::vector<LineBreakItem> items;
  thread_local std::vector<size_t> itemMap;
  const double widest = BuildLineBreakItems(shaped, hyphenAfter, {}, params, items, itemMap);
  if (breakOverwideWords) {
    double narrowest = std::numeric_limits<double>::infinity();
    for (size_t line = 0; line <= std::min<size_t>(n, 64); ++line) narrowest = std::min(narrowest, lineWidth(line));
    narrowest = std::max(1.0, narrowest);
    // Most paragraphs have no word wider than a line: no need to look for one.
    if (widest > narrowest + 0.01) {
      const std::vector<bool> bits = MarkOverwideWords(items, itemMap, shaped, narrowest);
      if (!bits.empty()) BuildLineBreakItems(shaped, hyphenAfter, bits, params, items, itemMap);
    }
  }
  std::vector<LineRange> lines;
  for (const double tolerance : {2.5, 12.0, std::numeric_limits<double>::infinity()}) {
    if (KnuthPlassBreaker::Break(items, itemMap, shaped, params, lineWidth, tolerance, std::isinf(tolerance), lines)) {
      return lines;
    }
  }
  return BreakLinesGreedy(shaped, hyphenAfter, params, lineWidth);
}

}  // namespace typeset
