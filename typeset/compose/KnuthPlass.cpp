// Line-break items and the Knuth-Plass optimum-fit breaker.
#include "typeset/compose/KnuthPlass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace typeset {
namespace {

constexpr double kForced = -10000;
constexpr double kForbidden = 10000;

LineBreakItem MakeGlue(double width, double stretch) {
  LineBreakItem glue;
  glue.kind = kGlue;
  glue.width = width;
  glue.stretch[0] = stretch;
  return glue;
}

LineBreakItem MakePenalty(double width, double penalty) {
  LineBreakItem item;
  item.kind = kPenalty;
  item.width = width;
  item.penalty = penalty;
  return item;
}

double HyphenWidthOf(const ShapedItem& item) { return item.hyphenWidth > 0 ? item.hyphenWidth : item.fontSize * 0.33; }

// Running sums over the items, where entry i covers the items before i.
struct PrefixSums {
  std::vector<double> width;
  std::vector<std::array<double, 3>> stretch;
  std::vector<std::array<double, 3>> shrink;
  std::vector<int64_t> lastBox;  // last box before item i, -1 none

  void Fill(const std::vector<LineBreakItem>& items) {
    width.assign(items.size() + 1, 0);
    stretch.assign(items.size() + 1, {});
    shrink.assign(items.size() + 1, {});
    lastBox.assign(items.size() + 1, -1);
    for (size_t i = 0; i < items.size(); ++i) {
      const LineBreakItem& item = items[i];
      width[i + 1] = width[i];
      stretch[i + 1] = stretch[i];
      shrink[i + 1] = shrink[i];
      lastBox[i + 1] = item.kind == kBox ? int64_t(i) : lastBox[i];
      if (item.kind == kPenalty) continue;
      width[i + 1] += item.width;
      for (int k = 0; k < 3; ++k) {
        stretch[i + 1][k] += item.stretch[k];
        shrink[i + 1][k] += item.shrink[k];
      }
    }
  }
};

// Working storage of the breaker, kept per thread so that paragraph after
// paragraph reuses the same blocks instead of allocating them anew.
struct BreakScratch {
  PrefixSums sums;
  std::vector<BreakNode> pool;
  std::vector<size_t> active, nextActive, breaks;
};

BreakScratch& Scratch() {
  thread_local BreakScratch scratch;
  return scratch;
}

}  // namespace

void AppendBreakPenalty(std::vector<LineBreakItem>& items, std::vector<size_t>& itemMap, const LineBreakItem& penalty,
                        size_t shapedIndex, const JustificationParams& params) {
  if (params.justified) {
    items.push_back(penalty);
    itemMap.push_back(shapedIndex);
    return;
  }
  items.push_back(MakePenalty(0, kForbidden));
  items.push_back(MakeGlue(0, params.raggedStretch));
  items.push_back(penalty);
  items.push_back(MakeGlue(0, -params.raggedStretch));
  itemMap.insert(itemMap.end(), 4, shapedIndex);
}

void BuildLineBreakItems(const std::vector<ShapedItem>& shaped, const std::vector<bool>& hyphenAfter,
                         const std::vector<bool>& emergencyBits, const JustificationParams& params,
                         std::vector<LineBreakItem>& items, std::vector<size_t>& itemMap) {
  const size_t n = shaped.size();
  items.clear();
  itemMap.clear();
  items.reserve(2 * n + 2);
  itemMap.reserve(2 * n + 2);
  const auto add = [&](const LineBreakItem& item, size_t shapedIndex) {
    items.push_back(item);
    itemMap.push_back(shapedIndex);
  };
  int64_t interword = -1;  // index of the latest interword break item
  // A box's elasticity per unit of its space width and advance.
  const double trackingStretch = std::max(0.0, params.trackingMax - params.trackingNormal);
  const double trackingShrink = std::max(0.0, params.trackingNormal - params.trackingMin);
  const double expansionNormal = std::max(0.01, params.expansionNormal);
  const double expansionStretch = std::max(0.0, params.expansionMax - params.expansionNormal);
  const double expansionShrink = std::max(0.0, params.expansionNormal - params.expansionMin);
  for (size_t b = 0; b < n; ++b) {
    const ShapedItem& item = shaped[b];
    double rightHang = 0;
    if (params.protrusion && b > 0) rightHang = ProtrusionFactors(shaped[b - 1].codePoint).second * shaped[b - 1].advance;

    if (item.breakBefore && b > 0) {
      LineBreakItem forced = MakePenalty(0, kForced);
      forced.protrusion = rightHang;
      add(forced, b);
      interword = -1;
    }
    const uint32_t c = item.codePoint;
    if (c == 0x2028) {
      add(MakeGlue(0, 10000), b);
      LineBreakItem forced = MakePenalty(0, kForced);
      forced.protrusion = rightHang;
      add(forced, b + 1);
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
      LineBreakItem penalty = MakePenalty(hyphen, params.hyphenPenalty);
      penalty.flagged = penalty.hyphenationPoint = true;
      penalty.lastInterwordBreak = interword;
      if (params.protrusion) penalty.protrusion = 0.75 * hyphen;
      AppendBreakPenalty(items, itemMap, penalty, b + 1, params);
      continue;
    }
    if (IsBreakingSpace(c)) {
      if (params.justified) {
        LineBreakItem glue = MakeGlue(item.advance, 0);
        if (c == 0x20) {
          glue.stretch[0] = std::max(0.0, params.spaceMax - params.spaceNormal) * item.spaceWidth;
          glue.shrink[0] = std::max(0.0, params.spaceNormal - params.spaceMin) * item.spaceWidth;
        }
        glue.protrusion = rightHang;
        interword = int64_t(items.size());
        add(glue, b);
      } else {
        add(MakeGlue(0, params.raggedStretch), b);
        LineBreakItem penalty = MakePenalty(0, 0);
        penalty.protrusion = rightHang;
        interword = int64_t(items.size());
        add(penalty, b);
        add(MakeGlue(item.advance, -params.raggedStretch), b);
      }
      continue;
    }

    LineBreakItem box;
    box.kind = kBox;
    box.width = item.advance;
    const auto [leftFactor, rightFactor] = params.protrusion ? ProtrusionFactors(c) : std::pair<double, double>{};
    if (params.protrusion) box.protrusion = leftFactor * item.advance;
    if (params.justified) {
      const double s = item.spaceWidth;
      const double a = item.advance / expansionNormal;
      box.stretch = {0, trackingStretch * s, expansionStretch * a};
      box.shrink = {0, trackingShrink * s, expansionShrink * a};
    }
    add(box, b);
    if (b + 1 >= n || IsBreakingSpace(shaped[b + 1].codePoint)) continue;
    const double boxHang = params.protrusion ? rightFactor * item.advance : 0;
    if (c == 0x2D || c == 0x2010) {
      LineBreakItem penalty = MakePenalty(0, 50);
      penalty.flagged = true;
      penalty.protrusion = boxHang;
      AppendBreakPenalty(items, itemMap, penalty, b + 1, params);
    } else if (c == 0x2013 || c == 0x2014 || c == 0x2F) {
      LineBreakItem penalty = MakePenalty(0, 0);
      penalty.protrusion = boxHang;
      AppendBreakPenalty(items, itemMap, penalty, b + 1, params);
    } else if (b < hyphenAfter.size() && hyphenAfter[b]) {
      const double hyphen = HyphenWidthOf(item);
      LineBreakItem penalty = MakePenalty(hyphen, params.hyphenPenalty);
      penalty.flagged = penalty.hyphenationPoint = true;
      penalty.lastInterwordBreak = interword;
      if (params.protrusion) penalty.protrusion = 0.75 * hyphen;
      AppendBreakPenalty(items, itemMap, penalty, b + 1, params);
    } else if (b < emergencyBits.size() && emergencyBits[b]) {
      LineBreakItem penalty = MakePenalty(0, 5000);
      penalty.emergency = true;
      AppendBreakPenalty(items, itemMap, penalty, b + 1, params);
    }
  }
  add(MakeGlue(0, 10000), n);
  LineBreakItem end = MakePenalty(0, kForced);
  if (params.protrusion && n > 0) end.protrusion = ProtrusionFactors(shaped[n - 1].codePoint).second * shaped[n - 1].advance;
  add(end, n);
}

std::vector<bool> MarkOverwideWords(const std::vector<LineBreakItem>& items, const std::vector<size_t>& itemMap,
                                    const std::vector<ShapedItem>& shaped, double narrowest) {
  std::vector<bool> bits;
  int64_t first = -1, last = -1;
  double minWidth = 0;
  const auto endWord = [&] {
    if (first >= 0 && minWidth > narrowest + 0.01) {
      if (bits.empty()) bits.assign(shaped.size(), false);
      for (size_t s = itemMap[size_t(first)]; s < itemMap[size_t(last)] && s < shaped.size(); ++s) {
        const uint32_t next = s + 1 < shaped.size() ? shaped[s + 1].codePoint : 0;
        if (next != 0xAD && next != 0x2028) bits[s] = true;
      }
    }
    first = last = -1;
    minWidth = 0;
  };
  for (size_t i = 0; i < items.size(); ++i) {
    const LineBreakItem& item = items[i];
    if (item.kind == kBox) {
      if (first < 0) first = int64_t(i);
      last = int64_t(i);
      minWidth += item.width - (item.shrink[0] + item.shrink[1] + item.shrink[2]);
    } else if (item.kind == kGlue || item.penalty < kForbidden) {
      endWord();
    }
  }
  endWord();
  return bits;
}

std::vector<LineRange> MakeLineRanges(const std::vector<LineBreakItem>& items, const std::vector<size_t>& itemMap,
                                      const std::vector<ShapedItem>& shaped, const std::vector<size_t>& breaks) {
  const size_t n = shaped.size();
  if (breaks.empty()) return {{0, n, n, false, true}};
  std::vector<LineRange> ranges;
  size_t s = 0;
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
    ranges.push_back({s, end, next, hyphenated, hard});
    s = next;
  }
  // Ranges past the end are dropped, but a trailing line separator keeps the
  // empty line after it.
  std::vector<LineRange> kept;
  kept.reserve(ranges.size());
  bool keptEmptyLast = false;
  for (const LineRange& range : ranges) {
    if (range.start < n) {
      kept.push_back(range);
    } else if (range.start == n && !keptEmptyLast && n > 0 && shaped[n - 1].codePoint == 0x2028) {
      kept.push_back(range);
      keptEmptyLast = true;
    }
  }
  return kept;
}

double AdjustmentRatio(double shortfall, const std::array<double, 3>& stretch, const std::array<double, 3>& shrink,
                       bool* feasible) {
  *feasible = true;
  if (std::abs(shortfall) < 1e-9) return 0;
  const bool stretching = shortfall > 0;
  const std::array<double, 3>& parts = stretching ? stretch : shrink;
  // Interword space first, then letter-spacing (counted at three quarters),
  // then expansion.
  static constexpr double kWeights[3] = {1.0, 0.75, 1.0};
  double left = std::abs(shortfall);
  double ratio = 0;
  for (int k = 0; k < 3; ++k) {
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

bool KnuthPlassBreaker::Break(const std::vector<LineBreakItem>& items, const std::vector<size_t>& itemMap,
                              const std::vector<ShapedItem>& shaped, const JustificationParams& params,
                              const LineWidthFunction& lineWidth, double tolerance, bool emergency,
                              std::vector<LineRange>& lines) {
  const size_t m = items.size();
  if (m == 0) return false;
  BreakScratch& scratch = Scratch();
  scratch.sums.Fill(items);
  const PrefixSums& sums = scratch.sums;
  const size_t B = params.maxConsecutiveHyphens == 0 ? 2 : std::min<size_t>(params.maxConsecutiveHyphens + 1, 8);
  const auto widthOf = [&](size_t line) { return std::max(1.0, lineWidth(line)); };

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
  std::vector<size_t>& nextActive = scratch.nextActive;
  active.assign(1, 0);

  struct Candidate {
    bool set = false;
    double demerits = 0;
    size_t node = 0;
  };
  std::array<Candidate, 32> candidateSlots;  // B is at most 8
  const std::span<Candidate> candidates(candidateSlots.data(), B * 4);

  for (size_t d = 0; d < m; ++d) {
    const LineBreakItem& item = items[d];
    const bool legal = (item.kind == kPenalty && item.penalty < kForbidden) ||
                       (item.kind == kGlue && d > 0 && items[d - 1].kind == kBox);
    if (!legal) continue;
    const bool isPenalty = item.kind == kPenalty;
    const double pw = isPenalty ? item.width : 0;
    const double pp = isPenalty ? item.penalty : 0;
    const bool pf = isPenalty && item.flagged;
    const bool forced = pp <= kForced;
    std::fill(candidates.begin(), candidates.end(), Candidate{});
    bool anyCandidate = false;
    nextActive.clear();
    int64_t fallback = -1;

    for (const size_t a : active) {
      const BreakNode& node = pool[a];
      const double w = node.lineWidth;
      const double natural = sums.width[d] - node.totalWidth + pw - item.protrusion;
      std::array<double, 3> stretch, shrink;
      for (int k = 0; k < 3; ++k) {
        stretch[k] = sums.stretch[d][k] - node.totalStretch[k];
        shrink[k] = sums.shrink[d][k] - node.totalShrink[k];
      }
      // The last character of a line gets no letter-spacing.
      const int64_t lastBox = sums.lastBox[d];
      if (!(pf && pw > 0) && lastBox > int64_t(node.position)) {
        stretch[1] = std::max(0.0, stretch[1] - items[size_t(lastBox)].stretch[1]);
        shrink[1] = std::max(0.0, shrink[1] - items[size_t(lastBox)].shrink[1]);
      }
      double shortfall = w - natural;
      if (shortfall > -0.01 && shortfall < 0) shortfall = 0;
      bool feasible = true;
      double r = AdjustmentRatio(shortfall, stretch, shrink, &feasible);
      if (item.emergency && params.justified && r > 0) r = shortfall / w;

      if (feasible && !forced) {
        nextActive.push_back(a);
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
              params.hyphenationZone > w - (sums.width[size_t(k)] - node.totalWidth - items[size_t(k)].protrusion)) {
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
      Candidate& slot = candidates[fitness * B + h];
      if (!slot.set || slot.demerits > demerits) {
        slot = {true, demerits, a};
        anyCandidate = true;
      }
    }

    // An overfull line rather than no solution at all.
    if (emergency && nextActive.empty() && !anyCandidate && fallback >= 0) {
      candidates[0] = {true, pool[size_t(fallback)].totalDemerits + 1e8, size_t(fallback)};
      anyCandidate = true;
    }
    active.swap(nextActive);

    if (anyCandidate) {
      // Totals of what the next line starts with: glue after the break is
      // discarded, and the first box may hang into the left margin.
      double totalWidth = sums.width[d];
      std::array<double, 3> totalStretch = sums.stretch[d], totalShrink = sums.shrink[d];
      for (size_t i = d; i < m; ++i) {
        const LineBreakItem& next = items[i];
        if (next.kind == kGlue) {
          totalWidth += next.width;
          for (int k = 0; k < 3; ++k) {
            totalStretch[k] += next.stretch[k];
            totalShrink[k] += next.shrink[k];
          }
        } else if (next.kind == kBox) {
          totalWidth += next.protrusion;
          break;
        } else if (i > d && next.penalty <= kForced) {
          break;
        }
      }
      double least = std::numeric_limits<double>::infinity();
      for (const Candidate& c : candidates) {
        if (c.set) least = std::min(least, c.demerits);
      }
      for (size_t slot = 0; slot < candidates.size(); ++slot) {
        const Candidate& c = candidates[slot];
        if (!c.set || c.demerits > least + 3000) continue;
        const BreakNode& from = pool[c.node];
        BreakNode node;
        node.position = d;
        node.line = from.line + 1;
        node.fitness = uint8_t(slot / B);
        node.totalWidth = totalWidth;
        node.totalStretch = totalStretch;
        node.totalShrink = totalShrink;
        node.totalDemerits = c.demerits;
        node.previous = int64_t(c.node);
        node.consecutiveHyphens = pf ? from.consecutiveHyphens + 1 : 0;
        node.flagged = pf;
        node.lineWidth = widthOf(node.line);
        active.push_back(pool.size());
        pool.push_back(node);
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
  BuildLineBreakItems(shaped, hyphenAfter, {}, params, items, itemMap);
  if (breakOverwideWords) {
    double narrowest = std::numeric_limits<double>::infinity();
    for (size_t line = 0; line <= std::min<size_t>(n, 64); ++line) narrowest = std::min(narrowest, lineWidth(line));
    narrowest = std::max(1.0, narrowest);
    const std::vector<bool> bits = MarkOverwideWords(items, itemMap, shaped, narrowest);
    if (!bits.empty()) BuildLineBreakItems(shaped, hyphenAfter, bits, params, items, itemMap);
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
