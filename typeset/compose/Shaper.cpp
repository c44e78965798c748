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
               const ComposeOptions& options, const std::vector<std::vector<bool>>* hyphenBits)
    : fontSet_(fontSet), cache_(shapingCache), runs_(runs), options_(options), hyphenBits_(hyphenBits) {
  for (auto& row : slotTable_) row.fill(kUnknownSlot);
}

const FaceInfo& Shaper::FaceInfoFor(uint8_t slot) {
  slot = slot < kFontSlotCount ? slot : uint8_t(kBodyRegular);
  if (!faceInfoKnown_[slot]) {
    faceInfo_[slot] = MakeFaceInfo(fontSet_.Face(slot));
    faceInfoKnown_[slot] = true;
  }
  return faceInfo_[slot];
}

void Shaper::Run() {
  size_t units = 0;
  for (const auto& run : runs_) units += run.text.size();
  items.reserve(units);
  glyphs.reserve(units);
  clusterText.reserve(units + 1);
  hyphenAfter.reserve(units);
  // Room for a long word's shaping, so the scratch buffers grow rarely.
  constexpr size_t kWordRoom = 64;
  pending_.reserve(kWordRoom);
  shaped_.reserve(kWordRoom);
  clusterEnds_.reserve(kWordRoom);
  stack_.reserve(kWordRoom);

  for (uint32_t r = 0; r < runs_.size(); ++r) {
    const TextRun& run = runs_[r];
    const uint8_t slot = fontSet_.ResolveSlot(run.faceSlot);
    const double size = run.size > 0 ? run.size : 12;
    maxFontSize = std::max(maxFontSize, size);
    uint8_t current = slot;
    const std::u16string_view text = run.text;
    for (size_t at = 0; at < text.size();) {
      size_t length = 1;
      const uint32_t c = CodePointAt(text, at, &length);
      if (c == 0x09 || IsBreakingSpace(c)) {
        FlushPending();
        AddSpace(c, slot, size, r, size * run.tracking);
        current = slot;  // white space always uses the run's own face
        at += length;
        continue;
      }
      if (!IsCombiningMark(c)) {
        const uint8_t known = c < kTableCodePoints ? slotTable_[slot][c] : kUnknownSlot;
        current = known != kUnknownSlot ? known : ResolveFaceSlot(slot, c);
      }
      if (!pending_.empty() && (current != pendingSlot_ || size != pendingSize_)) FlushPending();
      if (pending_.empty()) {
        pendingSlot_ = current;
        pendingSize_ = size;
      }
      if (segments_.empty() || segments_.back().runIndex != r ||
          at != segments_.back().runOffset + segments_.back().length) {
        segments_.push_back({r, pending_.size(), at, 0});
      }
      if (length == 1) pending_.push_back(text[at]);
      else pending_.append(text.data() + at, length);
      segments_.back().length += length;
      at += length;
    }
  }
  FlushPending();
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
  const FontFace& face = fontSet_.Face(slot);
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
  ShapedItem item{codePoint, advance, info.spaceAdvance * k, size, info.hyphenAdvance * k, false};
  ItemGlyph record{glyph, slot, size, 0, 0, runIndex, true, 0, uint32_t(clusterText.size()), 1};
  clusterText += char16_t(codePoint);
  if (extra != 0) {
    item.advance += extra;
    record.letterSpacing = extra;
  }
  items.push_back(item);
  glyphs.push_back(std::move(record));
  hyphenAfter.push_back(false);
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
  const FaceInfo& info = FaceInfoFor(pendingSlot_);
  const double k = pendingSize_ / info.unitsPerEm;
  cache_.Shape(fontSet_.Face(pendingSlot_), pending_, shaped_);
  const size_t count = shaped_.size();
  const size_t length = pending_.size();

  // The end of each glyph's cluster: the cluster of the first later glyph
  // whose cluster is greater, found for all glyphs in one backward pass.
  clusterEnds_.assign(count, length);
  stack_.clear();
  for (size_t i = count; i-- > 0;) {
    while (!stack_.empty() && shaped_[stack_.back()].cluster <= shaped_[i].cluster) stack_.pop_back();
    if (!stack_.empty()) clusterEnds_[i] = std::min<size_t>(size_t(shaped_[stack_.back()].cluster), length);
    stack_.push_back(i);
  }

  // A word of one run, the usual stretch, is one segment.
  const bool oneSegment = segments_.size() == 1;
  const auto segmentAt = [&](size_t index) -> const PendingSegment& {
    return oneSegment ? segments_.front() : SegmentAt(index);
  };
  for (size_t i = 0; i < count; ++i) {
    const ShapedGlyph& g = shaped_[i];
    const size_t clusterEnd = clusterEnds_[i];
    const size_t clusterStart = std::min<size_t>(size_t(std::max(0, g.cluster)), length - 1);
    const PendingSegment& segment = segmentAt(clusterStart);
    size_t units = 1;
    const uint32_t c = CodePointAt(pending_, clusterStart, &units);
    const bool softHyphen = c == 0xAD;

    ShapedItem item{c, softHyphen ? 0.0 : g.advance * k, info.spaceAdvance * k, pendingSize_, info.hyphenAdvance * k,
                    false};
    ItemGlyph record{g.glyph, pendingSlot_, pendingSize_, g.offsetX * k, g.offsetY * k, segment.runIndex, false, 0, 0, 0};
    if (!softHyphen && !(i > 0 && shaped_[i - 1].cluster == g.cluster)) {
      const size_t units = std::min(clusterEnd - clusterStart, length - clusterStart);  // as string::assign clamps
      record.textStart = uint32_t(clusterText.size());
      record.textLength = uint32_t(units);
      if (units == 1) clusterText.push_back(pending_[clusterStart]);
      else clusterText.append(pending_, clusterStart, units);
    }
    const bool lastOfCluster = i + 1 == count || shaped_[i + 1].cluster != g.cluster;
    if (lastOfCluster && !softHyphen) {
      const double extra = runs_[segment.runIndex].tracking * pendingSize_;
      if (extra != 0) {
        item.advance += extra;
        record.letterSpacing = extra;
      }
    }
    if (g.glyph == 0 && !IsInvisibleControl(c)) {
      ++missingCount;
      missingCodePoints.push_back(c);
    }
    bool hyphen = false;
    if (hyphenBits_ && clusterEnd > 0) {
      const PendingSegment& last = segmentAt(clusterEnd - 1);
      const size_t p = clusterEnd - 1 - last.pendingStart + last.runOffset;
      if (last.runIndex < hyphenBits_->size()) {
        const auto& bits = (*hyphenBits_)[last.runIndex];
        hyphen = p < bits.size() && bits[p];
      }
    }
    items.push_back(item);
    glyphs.push_back(std::move(record));
    hyphenAfter.push_back(hyphen);
  }
  pending_.clear();
  segments_.clear();
}

}  // namespace typeset
