// ComposeParagraph: hyphenate, shape, break, then set every line (added
// hyphen, trailing letter-spacing, optical margins, justification or
// alignment, run segments).
#include <algorithm>

#include "typeset/compose/ComposedParagraph.h"
#include "typeset/compose/Hyphenation.h"
#include "typeset/compose/KnuthPlass.h"
#include "typeset/compose/LineBreaking.h"
#include "typeset/compose/Shaper.h"

namespace typeset {
namespace {

bool IsSpaceOnlyRun(const TextRun& run) {
  return std::all_of(run.text.begin(), run.text.end(), [](char16_t c) { return c == u' ' || c == u'\t'; });
}

// Marks the forced break after the lead-in words: the first white space after
// word k that belongs to no word.
void MarkLeadInBreak(const std::vector<TextRun>& runs, uint64_t k, Shaper& shaper) {
  std::vector<uint64_t> numbers;
  WordIndexOfRuns(runs, numbers);
  bool seen = false;
  for (size_t i = 0; i < shaper.items.size(); ++i) {
    const uint32_t run = shaper.glyphs[i].runIndex;
    const uint64_t word = run < numbers.size() ? numbers[run] : 0;
    if (word > k) return;
    if (seen && word < k && IsBreakingSpace(shaper.items[i].codePoint)) {
      shaper.items[i].breakBefore = true;
      return;
    }
    if (word == k) seen = true;
  }
}

// Sets one line range: the line's items and glyph records, justified or
// aligned, appended to `out` with its segments.
class LineSetter {
 public:
  LineSetter(Shaper& shaper, const ComposeOptions& options, const JustificationParams& params, size_t runCount,
             const std::vector<LineRange>& ranges, ComposedParagraph& out)
      : shaper_(shaper), options_(options), params_(params), lastLine_(runCount, -1), out_(out) {
    // The added hyphen's text, after every cluster's.
    hyphenText_ = uint32_t(shaper_.clusterText.size());
    shaper_.clusterText += u'-';
    // The scratch buffers hold at most a line's glyphs, trailing spaces and
    // added hyphen included: sized once for the longest line.
    size_t longest = 0;
    for (const LineRange& range : ranges) longest = std::max(longest, std::max(range.next, range.start) - range.start);
    longest = std::min(longest, shaper_.items.size()) + 1;
    withHyphen_.reserve(longest);
    spaces_.reserve(longest);
    extra_.reserve(longest);
    scale_.reserve(longest);
    segments_.reserve(longest);
  }

  void Set(const LineRange& range, size_t u, bool isLast) {
    const size_t n = shaper_.items.size();
    ComposedLine line;
    line.x = options_.leftIndent + options_.LineIndent(u);
    line.width = options_.LineWidth(u);
    line.isLast = isLast;
    line.hyphenated = range.hyphenated;
    const size_t s = std::min<size_t>(range.start, n);
    const size_t e = std::max(s, std::min<size_t>(range.end, n));

    // Lines never share items, so a line's items are adjusted where the
    // shaper left them; a hyphenated line is copied so that the added hyphen
    // can follow its items.
    const size_t own = e - s;
    const bool addsHyphen = range.hyphenated && own > 0;
    const size_t count = own + (addsHyphen ? 1 : 0);
    ShapedItem* items = shaper_.items.data() + s;
    const ItemGlyph* records = shaper_.glyphs.data() + s;
    if (addsHyphen) {
      withHyphen_.assign(items, items + own);
      SetHyphen(items[own - 1].fontSize, records[own - 1], withHyphen_.emplace_back());
      items = withHyphen_.data();
    }

    // The last character of a line gets no letter-spacing.
    for (size_t j = count; j-- > 0;) {
      if (items[j].codePoint == 0xAD) continue;
      items[j].advance -= j < own ? records[j].letterSpacing : hyphen_.letterSpacing;
      break;
    }

    double leftHang = 0, rightHang = 0;
    if (params_.protrusion) {
      const auto inked = [&](size_t j) { return items[j].advance > 0 && !IsBreakingSpace(items[j].codePoint); };
      for (size_t j = 0; j < count; ++j) {
        if (inked(j)) {
          leftHang = ProtrusionFactors(items[j].codePoint).first * items[j].advance;
          break;
        }
      }
      for (size_t j = count; j-- > 0;) {
        if (inked(j)) {
          rightHang = ProtrusionFactors(items[j].codePoint).second * items[j].advance;
          break;
        }
      }
    }
    const double usable = line.width + leftHang + rightHang;
    double natural = 0;
    spaces_.clear();
    for (size_t j = 0; j < count; ++j) {
      natural += items[j].advance;
      if (IsBreakingSpace(items[j].codePoint)) spaces_.push_back(j);
    }
    line.naturalWidth = natural;
    const double remaining = usable - natural;

    const bool hard = range.hardBreak && !isLast;
    const bool justify = options_.alignment == kAlignJustified && !isLast && !hard;
    const bool shrink = !justify && options_.alignment == kAlignJustified && remaining < 0 && !spaces_.empty();
    bool distributed = false;
    double offset = 0;
    if (justify || shrink) {
      if (!spaces_.empty() || (count >= 2 && remaining < 0)) {
        extra_.assign(count, 0);
        scale_.assign(count, 1);
        DistributeJustification(items, count, spaces_, remaining, params_, extra_, scale_);
        distributed = true;
      }
    } else if (options_.alignment == kAlignCentred) {
      offset = std::max(0.0, remaining / 2);
    } else if (options_.alignment == kAlignRight) {
      offset = std::max(0.0, remaining);
    }
    line.justified = justify;

    // The line's glyph records, its trailing white space included, at the
    // pen. Sized first, the loops only store: no capacity check per glyph.
    size_t trailEnd = e;
    while (trailEnd < std::min<size_t>(range.next, n) && IsBreakingSpace(shaper_.items[trailEnd].codePoint)) ++trailEnd;
    line.firstGlyph = out_.glyphs.size();
    out_.glyphs.resize(line.firstGlyph + count + (trailEnd - e));
    ComposedGlyph* placed = out_.glyphs.data() + line.firstGlyph;
    double pen = line.x - leftHang + offset;
    double ratioSum = 0;
    size_t ratioCount = 0;
    const auto place = [&](const ShapedItem& item, const ItemGlyph& glyph, double scale, double extra,
                           bool endsHyphenatedLine) {
      const double advance = scale * item.advance + extra;
      *placed++ = {glyph.glyph, glyph.faceSlot, glyph.isSpace, item.codePoint == 0xAD, endsHyphenatedLine, false,
                   item.fontSize, pen, advance, glyph.offsetX * scale, glyph.offsetY, scale, glyph.runIndex,
                   item.codePoint, glyph.textStart, glyph.textLength};
      if (item.codePoint == 0x20 && item.spaceWidth > 0) {
        ratioSum += (advance - glyph.letterSpacing) / item.spaceWidth;
        ++ratioCount;
      }
      pen += advance;
    };
    // A line left as shaped takes the unit scale and no extra as constants.
    if (distributed) {
      for (size_t j = 0; j < own; ++j) place(items[j], records[j], scale_[j], extra_[j], false);
      if (addsHyphen) place(items[own], hyphen_, scale_[own], extra_[own], true);
    } else {
      for (size_t j = 0; j < own; ++j) place(items[j], records[j], 1.0, 0.0, false);
      if (addsHyphen) place(items[own], hyphen_, 1.0, 0.0, true);
    }
    line.endX = pen;
    line.spaceRatio = ratioCount ? ratioSum / double(ratioCount) : 1.0;

    for (size_t i = e; i < trailEnd; ++i) {
      const ShapedItem& item = shaper_.items[i];
      const ItemGlyph& glyph = shaper_.glyphs[i];
      *placed++ = {glyph.glyph, glyph.faceSlot, true, false, false, true, item.fontSize, pen, item.advance,
                   0.0, 0.0, 1.0, glyph.runIndex, item.codePoint, glyph.textStart, glyph.textLength};
      pen += item.advance;
    }
    line.endGlyph = out_.glyphs.size();
    SetSegments(line, u);
    out_.lines.push_back(std::move(line));
  }

 private:
  // The added hyphen after the line's last glyph record, at its size.
  void SetHyphen(double fontSize, const ItemGlyph& last, ShapedItem& item) {
    const FaceInfo& info = shaper_.FaceInfoFor(last.faceSlot);
    const double k = fontSize / info.unitsPerEm;
    const double advance = info.hyphenAdvance * k;
    item = {0x2D, advance, info.spaceAdvance * k, fontSize, advance, false};
    hyphen_ = ItemGlyph{info.hyphenGlyph, last.faceSlot, false, last.runIndex, 0, 0, 0, hyphenText_, 1};
  }

  // The line's run segments, each a stretch of its glyphs from one run, read
  // off the placed glyphs and stored at their exact count.
  void SetSegments(ComposedLine& line, size_t u) {
    const ComposedGlyph* glyphs = out_.glyphs.data();
    segments_.clear();
    for (uint64_t g = line.firstGlyph; g < line.endGlyph;) {
      const uint32_t runIndex = glyphs[g].runIndex;
      const int64_t previous = runIndex < lastLine_.size() ? lastLine_[runIndex] : -1;
      const uint64_t first = g;
      bool allSpace = true;
      for (; g < line.endGlyph && glyphs[g].runIndex == runIndex; ++g) allSpace &= glyphs[g].isSpace;
      const ComposedGlyph& last = glyphs[g - 1];
      segments_.push_back({runIndex, glyphs[first].x, last.x + last.advance - glyphs[first].x, first, g,
                           previous >= 0 && previous < int64_t(u), allSpace});
    }
    for (const LineRunSegment& segment : segments_) {
      if (segment.runIndex < lastLine_.size()) lastLine_[segment.runIndex] = int64_t(u);
    }
    line.segments.assign(segments_.begin(), segments_.end());
  }

  Shaper& shaper_;
  const ComposeOptions& options_;
  const JustificationParams& params_;
  std::vector<int64_t> lastLine_;  // per run: the last line that held its glyphs
  ComposedParagraph& out_;
  std::vector<ShapedItem> withHyphen_;  // a hyphenated line's items and its added hyphen
  ItemGlyph hyphen_;
  uint32_t hyphenText_ = 0;
  std::vector<size_t> spaces_;
  std::vector<double> extra_, scale_;
  std::vector<LineRunSegment> segments_;
};

}  // namespace

uint64_t WordIndexOfRuns(const std::vector<TextRun>& runs, std::vector<uint64_t>& numbers) {
  numbers.assign(runs.size(), 0);
  uint64_t word = 0;
  bool afterSpace = true;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (IsSpaceOnlyRun(runs[i])) {
      afterSpace = true;
      continue;
    }
    if (afterSpace) ++word;
    afterSpace = false;
    numbers[i] = word;
  }
  return word;
}

ComposedParagraph ComposeParagraph(const FontSet& fontSet, ShapingCache& shapingCache,
                                   const std::vector<TextRun>& runs, const ComposeOptions& options) {
  std::vector<uint8_t> hyphenAfterUnit;
  const bool hyphenate = options.hyphenate && !options.greedyBreaking;
  if (hyphenate) {
    size_t units = 0;
    for (const TextRun& run : runs) units += run.text.size();
    hyphenAfterUnit.assign(units, 0);
    // A run shorter than the shortest hyphenated word (five letters) has no
    // hyphenation point; most runs are spaces and short words. Code is never
    // hyphenated: an added hyphen would change what the reader types.
    size_t at = 0;
    for (const TextRun& run : runs) {
      if (run.text.size() >= 5 && run.faceSlot != kMonospace) {
        HyphenateWord(run.text, std::span(hyphenAfterUnit).subspan(at, run.text.size()));
      }
      at += run.text.size();
    }
  }
  Shaper shaper(fontSet, shapingCache, runs, options, hyphenate ? &hyphenAfterUnit : nullptr);
  shaper.Run();
  if (options.leadInWords != 0) MarkLeadInBreak(runs, options.leadInWords, shaper);

  ComposedParagraph out;
  out.missingCount = shaper.missingCount;
  out.missingCodePoints = std::move(shaper.missingCodePoints);
  out.maxFontSize = shaper.maxFontSize;

  JustificationParams params = options.justification;
  params.justified = options.alignment == kAlignJustified;
  if (params.raggedStretch <= 0) params.raggedStretch = 2 * (out.maxFontSize > 0 ? out.maxFontSize : 12);

  const LineWidthFunction lineWidth = [&options](size_t line) { return options.LineWidth(line); };
  const std::vector<LineRange> ranges =
      options.greedyBreaking
          ? BreakLinesGreedy(shaper.items, shaper.hyphenAfter, params, lineWidth)
          : BreakParagraphLines(shaper.items, shaper.hyphenAfter, params, lineWidth, options.breakOverwideWords);

  out.glyphs.reserve(shaper.items.size() + ranges.size());
  out.lines.reserve(ranges.size());
  LineSetter setter(shaper, options, params, runs.size(), ranges, out);
  for (size_t u = 0; u < ranges.size(); ++u) setter.Set(ranges[u], u, u + 1 == ranges.size());
  out.clusterText = std::move(shaper.clusterText);
  return out;
}

}  // namespace typeset
