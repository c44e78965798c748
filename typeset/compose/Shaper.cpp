// The shaper: face choice per character with fallback faces, white space as
// items of its own, one shaping call per stretch of equal face and size.
#include "typeset/compose/Shaper.h"

#include <algorithm>

#include "typeset/CombiningMarks.h"

namespace typeset {
namespace {

// The code point at `at` and its length in units; a lone surrogate is one
// code point of its own.
uint32_t CodePointAt(std::u16string_view text, size_t at, size_t* length) {
  const char16_t unit = text[at];
  if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
    *length = 2;
    return 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(text[at + 1]) - 0xDC00);
  }
  *length = 1;
  return unit;
}

// Characters that are not reported missing when the face shows them as glyph 0.
bool IsInvisibleControl(uint32_t c) {
  return c < 0x20 || c == 0xAD || c == 0xFEFF || (c >= 0x200B && c <= 0x200F) || c == 0x2028 || c == 0x2029;
}

// Width of a space character without a glyph of its own, as a fraction of
// the em; 0 when it takes the face's space width.
double SpaceFraction(uint32_t c) {
  switch (c) {
    case 0x2002: return 1.0 / 2;
    case 0x2003: return 1.0;
    case 0x2004: return 1.0 / 3;
    case 0x2005: return 1.0 / 4;
    case 0x2006: return 1.0 / 6;
    case 0x2009: return 1.0 / 5;
    case 0x200A: return 1.0 / 10;
    default: return 0;
  }
}

// Whether glyph i of a stretch has cluster i, and no unit is a soft hyphen.
bool IsOneGlyphPerUnit(const ShapedGlyph* shaped, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (shaped[i].cluster != int32_t(i) || text[i] == 0xAD) return false;
  }
  return true;
}

}  // namespace

FaceInfo MakeFaceInfo(const FontFace& face) {
  FaceInfo info;
  const int32_t unitsPerEm = face.Metrics().unitsPerEm;
  info.unitsPerEm = unitsPerEm < 2 ? 1.0 : double(unitsPerEm);
  info.spaceGlyph = face.GlyphIndex(0x20);
  info.spaceAdvance = face.Advance(info.spaceGlyph);
  info.hyphenGlyph = face.GlyphIndex(0x2D);
  if (info.hyphenGlyph == 0) info.hyphenGlyph = face.GlyphIndex(0x2010);
  info.hyphenAdvance = face.Advance(info.hyphenGlyph);
  return info;
}

Shaper::Shaper(const FontSet& fontSet, ShapingCache& shapingCache, const std::vector<TextRun>& runs,
               const ComposeOptions& options, const std::vector<uint8_t>* hyphenAfterUnit)
    : fontSet_(fontSet), cache_(shapingCache), runs_(runs), options_(options), hyphenAfterUnit_(hyphenAfterUnit) {}

const FaceInfo& Shaper::FaceInfoFor(uint8_t slot) {
  slot = slot < kFontSlotCount ? slot : uint8_t(kBodyRegular);
  if (!faces_[slot]) {
    faces_[slot] = &fontSet_.Face(slot);
    faceInfo_[slot] = MakeFaceInfo(*faces_[slot]);
  }
  return faceInfo_[slot];
}

void Shaper::Run() {
  size_t units = 0;
  for (const auto& run : runs_) units += run.text.size();
  items.reserve(units);
  glyphs.reserve(units);
  clusterText.reserve(units + 1);
  // Room for a long word's shaping, so the scratch buffers grow rarely.
  constexpr size_t kWordRoom = 64;
  pending_.reserve(kWordRoom);
  shaped_.reserve(kWordRoom);
  clusterEnds_.reserve(kWordRoom);
  stack_.reserve(kWordRoom);

  // The cache lookups of the next words are prefetched a word or two early,
  // so that their memory misses overlap instead of coming one by one.
  WordsAhead ahead;
  PrefetchAhead(ahead);
  PrefetchAhead(ahead);

  size_t runStart = 0;  // of the run's units among all the runs'
  for (uint32_t r = 0; r < runs_.size(); ++r) {
    const TextRun& run = runs_[r];
    const uint8_t* hyphenAfterUnit = hyphenAfterUnit_ ? hyphenAfterUnit_->data() + runStart : nullptr;
    runStart += run.text.size();
    const uint8_t slot = fontSet_.ResolveSlot(run.faceSlot);
    if (!slotRowFilled_[slot]) {
      slotTable_[slot].fill(kUnknownSlot);
      slotRowFilled_[slot] = true;
    }
    const double size = run.size > 0 ? run.size : 12;
    maxFontSize = std::max(maxFontSize, size);
    uint8_t current = slot;
    const std::u16string_view text = run.text;
    for (size_t at = 0; at < text.size();) {
      size_t length = 1;
      const uint32_t c = CodePointAt(text, at, &length);
      if (c == 0x09 || IsBreakingSpace(c)) {
        if (!pending_.empty()) PrefetchAhead(ahead);
        FlushPending();
        AddSpace(c, slot, size, r, size * run.tracking);
        current = slot;  // white space always uses the run's own face
        at += length;
        continue;
      }
      if (!IsCombiningMark(c)) current = SlotOf(slot, c);
      // The characters after it that keep its face go to the pending text
      // with it, in one piece.
      size_t end = at + length;
      while (end < text.size()) {
        const uint32_t next = CodePointAt(text, end, &length);
        if (next == 0x09 || IsBreakingSpace(next) || (!IsCombiningMark(next) && SlotOf(slot, next) != current)) break;
        end += length;
      }
      if (!pending_.empty() && (current != pendingSlot_ || size != pendingSize_)) FlushPending();
      if (pending_.empty()) {
        pendingSlot_ = current;
        pendingSize_ = size;
      }
      if (segments_.empty() || segments_.back().runIndex != r ||
          at != segments_.back().runOffset + segments_.back().length) {
        segments_.push_back({r, pending_.size(), at, 0, run.tracking * size, hyphenAfterUnit});
      }
      pending_.append(text.data() + at, end - at);
      segments_.back().length += end - at;
      at = end;
    }
  }
  FlushPending();
  hyphenAfter.assign(items.size(), false);
  for (const size_t i : hyphenPoints_) hyphenAfter[i] = true;
}

void Shaper::PrefetchAhead(WordsAhead& ahead) {
  if (ahead.keyed) cache_.PrefetchEntry(ahead.key);
  ahead.keyed = false;
  // Runs of book text hold one word or white space each, so the next run
  // that starts with no white space is taken whole as the next word. A run
  // of several words, or a word that takes a fallback face, is prefetched
  // in vain: it costs a hash but changes nothing.
  for (; ahead.run < runs_.size(); ++ahead.run) {
    const TextRun& run = runs_[ahead.run];
    if (run.text.empty() || run.text[0] == 0x09 || IsBreakingSpace(run.text[0])) continue;
    ahead.key = cache_.PrefetchSlot(fontSet_.Face(fontSet_.ResolveSlot(run.faceSlot)), run.text);
    ahead.keyed = true;
    ++ahead.run;
    return;
  }
}

uint8_t Shaper::ResolveFaceSlot(uint8_t slot, uint32_t codePoint) {
  uint8_t* remembered = nullptr;
  if (codePoint < kTableCodePoints) {
    remembered = &slotTable_[slot][codePoint];
    if (*remembered != kUnknownSlot) return *remembered;
  } else if (auto it = slotMap_.find((uint64_t(slot) << 32) | codePoint); it != slotMap_.end()) {
    return it->second;
  }
  uint8_t answer = slot;
  if (fontSet_.Face(slot).GlyphIndex(codePoint) == 0) {
    for (const uint8_t fallback : {uint8_t(kSymbolFallback), uint8_t(kInterfaceFallback)}) {
      if (fontSet_.IsLoaded(fallback) && fontSet_.Face(fallback).GlyphIndex(codePoint) != 0) {
        answer = fallback;
        break;
      }
    }
  }
  if (remembered) *remembered = answer;
  else slotMap_.emplace((uint64_t(slot) << 32) | codePoint, answer);
  return answer;
}

void Shaper::AddSpace(uint32_t codePoint, uint8_t slot, double size, uint32_t runIndex, double extra) {
  if (options_.collapseSpaces && (items.empty() || IsBreakingSpace(items.back().codePoint))) return;
  const FaceInfo& info = FaceInfoFor(slot);
  const double k = size / info.unitsPerEm;
  uint16_t glyph = 0;
  double advance = 0;
  if (codePoint == 0x09) {
    codePoint = 0x20;
    glyph = info.spaceGlyph;
    advance = info.spaceAdvance * (options_.collapseSpaces ? 1 : 4) * k;
  } else if (codePoint == 0x20 && info.spaceGlyph != 0) {
    glyph = info.spaceGlyph;
    advance = info.spaceAdvance * k;
  } else {
    const FontFace& face = fontSet_.Face(slot);
    glyph = face.GlyphIndex(codePoint);
    double width = info.spaceAdvance;
    if (glyph != 0) {
      width = face.Advance(glyph);
    } else {
      if (const double fraction = SpaceFraction(codePoint); fraction > 0) width = fraction * info.unitsPerEm;
      glyph = face.GlyphIndex(0x20);
    }
    advance = width * k;
  }
  double letterSpacing = 0;
  if (extra != 0) {
    advance += extra;
    letterSpacing = extra;
  }
  items.emplace_back(codePoint, advance, info.spaceAdvance * k, size, info.hyphenAdvance * k, false);
  glyphs.emplace_back(glyph, slot, true, runIndex, 0.0, 0.0, letterSpacing, uint32_t(clusterText.size()), 1u);
  clusterText += char16_t(codePoint);
}

const Shaper::PendingSegment& Shaper::SegmentAt(size_t pendingIndex) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), pendingIndex,
                             [](size_t index, const PendingSegment& s) { return index < s.pendingStart; });
  if (it == segments_.begin()) return segments_.back();
  const PendingSegment& segment = *(it - 1);
  return pendingIndex < segment.pendingStart + segment.length ? segment : segments_.back();
}

void Shaper::FlushPending() {
  if (pending_.empty()) return;
  const uint8_t slot = pendingSlot_;
  const double size = pendingSize_;
  const FaceInfo& info = FaceInfoFor(slot);
  const double k = size / info.unitsPerEm;
  const double spaceWidth = info.spaceAdvance * k;
  const double hyphenWidth = info.hyphenAdvance * k;
  // The slot is one the runs resolved to, whose face FaceInfoFor has set.
  cache_.Shape(*faces_[slot], pending_, shaped_);
  const ShapedGlyph* shaped = shaped_.data();
  const size_t count = shaped_.size();
  const std::u16string_view pending = pending_;
  const size_t length = pending.size();
  const size_t first = items.size();

  // The usual stretch, a word of one run shaped one glyph per unit, needs no
  // cluster search, and its text goes to clusterText in one piece.
  if (segments_.size() == 1 && count == length && IsOneGlyphPerUnit(shaped, pending)) {
    const PendingSegment& segment = segments_.front();
    const uint8_t* hyphenAfterUnit = segment.hyphenAfterUnit ? segment.hyphenAfterUnit + segment.runOffset : nullptr;
    // As the general path below: a run without tracking gives its glyphs a
    // letter-spacing of plain zero, never -0.
    const double tracking = segment.tracking != 0 ? segment.tracking : 0.0;
    const uint32_t textStart = uint32_t(clusterText.size());
    clusterText.append(pending);
    for (size_t i = 0; i < count; ++i) {
      const ShapedGlyph& g = shaped[i];
      size_t units = 1;
      const uint32_t c = CodePointAt(pending, i, &units);
      const double advance = g.advance * k + tracking;
      if (g.glyph == 0 && !IsInvisibleControl(c)) {
        ++missingCount;
        missingCodePoints.push_back(c);
      }
      if (hyphenAfterUnit && hyphenAfterUnit[i]) hyphenPoints_.push_back(first + i);
      items.emplace_back(c, advance, spaceWidth, size, hyphenWidth, false);
      glyphs.emplace_back(g.glyph, slot, false, segment.runIndex, g.offsetX * k, g.offsetY * k, tracking, textStart + uint32_t(i), 1u);
    }
    pending_.clear();
    segments_.clear();
    return;
  }

  // The end of each glyph's cluster: the cluster of the first later glyph
  // whose cluster is greater, found for all glyphs in one backward pass over
  // a stack of clusters.
  clusterEnds_.resize(count);
  stack_.resize(count);
  size_t* ends = clusterEnds_.data();
  int32_t* stack = stack_.data();
  size_t depth = 0;
  for (size_t i = count; i-- > 0;) {
    const int32_t cluster = shaped[i].cluster;
    while (depth > 0 && stack[depth - 1] <= cluster) --depth;
    ends[i] = depth > 0 ? std::min<size_t>(size_t(stack[depth - 1]), length) : length;
    stack[depth++] = cluster;
  }

  for (size_t i = 0; i < count; ++i) {
    const ShapedGlyph& g = shaped[i];
    const size_t clusterEnd = ends[i];
    const size_t clusterStart = std::min<size_t>(size_t(std::max(0, g.cluster)), length - 1);
    size_t units = 1;
    const uint32_t c = CodePointAt(pending, clusterStart, &units);
    const bool softHyphen = c == 0xAD;

    uint32_t textStart = 0, textLength = 0;
    if (!softHyphen && !(i > 0 && shaped[i - 1].cluster == g.cluster)) {
      const size_t units = std::min(clusterEnd - clusterStart, length - clusterStart);  // as string::assign clamps
      textStart = uint32_t(clusterText.size());
      textLength = uint32_t(units);
      if (units == 1) clusterText.push_back(pending[clusterStart]);
      else clusterText.append(pending.substr(clusterStart, units));
    }
    const PendingSegment& segment = SegmentAt(clusterStart);
    double advance = softHyphen ? 0.0 : g.advance * k;
    double letterSpacing = 0;
    const bool lastOfCluster = i + 1 == count || shaped[i + 1].cluster != g.cluster;
    if (lastOfCluster && !softHyphen && segment.tracking != 0) {
      advance += segment.tracking;
      letterSpacing = segment.tracking;
    }
    if (g.glyph == 0 && !IsInvisibleControl(c)) {
      ++missingCount;
      missingCodePoints.push_back(c);
    }
    if (clusterEnd > 0) {
      const PendingSegment& last = SegmentAt(clusterEnd - 1);
      const size_t p = clusterEnd - 1 - last.pendingStart + last.runOffset;
      if (last.hyphenAfterUnit && last.hyphenAfterUnit[p]) hyphenPoints_.push_back(first + i);
    }
    items.emplace_back(c, advance, spaceWidth, size, hyphenWidth, false);
    glyphs.emplace_back(g.glyph, slot, false, segment.runIndex, g.offsetX * k, g.offsetY * k, letterSpacing, textStart,
                        textLength);
  }
  pending_.clear();
  segments_.clear();
}

}  // namespace typeset
