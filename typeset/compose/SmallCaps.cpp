// Small-capital run rewriting and the lead-in word count.
#include "typeset/compose/SmallCaps.h"

#include <algorithm>
#include <optional>

#include "typeset/CombiningMarks.h"
#include "typeset/compose/Shaper.h"

namespace typeset {
namespace {

// Rewrites the opening words of a paragraph as small capitals and measures how many of them the
// first line can hold. CountLeadInWordsThatFit composes the plain paragraph for a first guess,
// then composes trial versions until it finds the count. Each trial comes from
// ApplySmallCapsToLeadWords, which cuts runs into pieces through SplitRunForSmallCaps and returns
// a map back to the source runs. That map lets the measure relate a composed segment to the word
// number of its original run.
bool IsSpaceOnly(const TextRun& run) {
  return std::all_of(run.text.begin(), run.text.end(), [](char16_t c) { return c == u' ' || c == u'\t'; });
}

}  // namespace

uint32_t SmallCapsUpper(uint32_t c) {
  // These blocks keep capitals 32 below their small letters. The division sign 0xF7 has no
  // capital, and final sigma 0x3C2 would land on 0x3A2, so the switch handles it.
  if ((c >= 0x61 && c <= 0x7A) || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) ||
      (c >= 0x430 && c <= 0x44F)) {
    return c - 32;
  }
  switch (c) {
    case 0xFF: return 0x178;
    case 0x131: return 0x49;
    case 0x17F: return 0x53;
    case 0x3C2: return 0x3A3;
    default: break;
  }
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  // Capitals are even here and small letters odd, so 0x101 gives 0x100 while 0x100 gives 0. The
  // next test covers the ranges with the opposite parity, where 0x13A gives 0x139.
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
    return c % 2 == 1 ? c - 1 : 0;
  }
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 0 ? c - 1 : 0;
  return 0;
}

std::vector<TextRun> SplitRunForSmallCaps(std::u16string_view text, uint8_t faceSlot, double size, double tracking,
                                          double factor) {
  std::vector<TextRun> pieces;
  std::u16string pending;
  bool pendingSmall = false;
  const auto emit = [&] {
    pieces.push_back({std::move(pending), faceSlot, pendingSmall ? size * factor : size, 0, tracking});
    pending.clear();
  };
  for (size_t at = 0; at < text.size();) {
    size_t length = 1;
    uint32_t c = text[at];
    if (c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[at + 1]) - 0xDC00);
      length = 2;
    }
    const uint32_t upper = SmallCapsUpper(c);
    bool small = upper != 0;
    // A mark takes the kind of the open piece, so it cannot be parted from its base letter; with
    // nothing pending it is classed by itself.
    if (IsCombiningMark(c) && !pending.empty()) small = pendingSmall;
    if (!pending.empty() && small != pendingSmall) emit();
    pendingSmall = small;
    // One unit replaces one unit, as no surrogate pair has a capital here, so the pieces together
    // keep the length of the text.
    if (upper != 0) pending.push_back(char16_t(upper));
    else pending.append(text.substr(at, length));
    at += length;
  }
  if (!pending.empty()) emit();
  return pieces;
}

std::vector<TextRun> ApplySmallCapsToLeadWords(const std::vector<TextRun>& runs, uint64_t n, double tracking,
                                               double factor, std::vector<size_t>& map) {
  std::vector<uint64_t> numbers;
  WordIndexOfRuns(runs, numbers);
  size_t cut = 0;
  // Searching backwards puts the cut after the last run of words 1 to n, so the spaces between
  // them are included. With n = 0 the cut stays 0 and all runs are copied unchanged.
  for (size_t i = runs.size(); i-- > 0;) {
    if (numbers[i] >= 1 && numbers[i] <= n) {
      cut = i + 1;
      break;
    }
  }
  std::vector<TextRun> out;
  map.clear();
  for (size_t i = 0; i < runs.size(); ++i) {
    const TextRun& run = runs[i];
    if (i >= cut) {
      out.push_back(run);
      map.push_back(i);
    } else if (IsSpaceOnly(run)) {
      // An empty run counts as space only and is kept; splitting it would give no piece and drop
      // it.
      out.push_back(run);
      out.back().tracking = tracking;
      map.push_back(i);
    } else {
      for (TextRun& piece : SplitRunForSmallCaps(run.text, run.faceSlot, run.size, tracking, factor)) {
        piece.sourceIndex = run.sourceIndex;
        out.push_back(std::move(piece));
        map.push_back(i);
      }
    }
  }
  return out;
}

uint64_t CountLeadInWordsThatFit(const std::vector<TextRun>& runs, const ComposeOptions& options,
                                 const FontSet& fontSet, double tracking, double factor, ShapingCache* shapingCache) {
  std::vector<uint64_t> numbers;
  const uint64_t words = WordIndexOfRuns(runs, numbers);
  if (words == 0) return 0;
  std::optional<ShapingCache> ownCache;
  if (!shapingCache) shapingCache = &ownCache.emplace();

  const ComposedParagraph plain = ComposeParagraph(fontSet, *shapingCache, runs, options);
  uint64_t firstLineWords = 0;
  if (!plain.lines.empty()) {
    for (const LineRunSegment& segment : plain.lines[0].segments) {
      if (segment.runIndex < numbers.size()) firstLineWords = std::max(firstLineWords, numbers[segment.runIndex]);
    }
  }
  uint64_t n = std::min(words, std::max<uint64_t>(firstLineWords, 1));

  // Whether words 1 to m, in small capitals, all stay on the first line.
  const auto fits = [&](uint64_t m) {
    std::vector<size_t> map;
    const std::vector<TextRun> converted = ApplySmallCapsToLeadWords(runs, m, tracking, factor, map);
    ComposeOptions leadIn = options;
    leadIn.leadInWords = m;
    const ComposedParagraph composed = ComposeParagraph(fontSet, *shapingCache, converted, leadIn);
    for (size_t u = 1; u < composed.lines.size(); ++u) {
      for (const LineRunSegment& segment : composed.lines[u].segments) {
        // Spaces pushed to a later line do not count as an overflow, and the index check guards
        // the lookup in `map`.
        if (segment.allSpace || segment.runIndex >= map.size()) continue;
        const uint64_t word = numbers[map[segment.runIndex]];
        if (word >= 1 && word <= m) return false;
      }
    }
    return true;
  };

  if (fits(n)) {
    while (n < words && fits(n + 1)) ++n;
    return n;
  }
  // Counts down from the failed guess: 5 tries 4, 3 and 2. One word is the answer even if it does
  // not fit, so it is not tried.
  for (uint64_t m = n - 1; m >= 2; --m) {
    if (fits(m)) return m;
  }
  return 1;
}

}  // namespace typeset
