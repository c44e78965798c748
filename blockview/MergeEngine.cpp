// The segment stage of the merge: aligned sentence pairs cut into word
// segments, unpaired sentences into whole-sentence segments, and the merged
// text put back together from exact slices of both texts.
#include "blockview/MergeEngine.h"

#include <utility>

#include "text/WordAlignment.h"
#include "text/WordDiff.h"

namespace blockview {
namespace {

// A half-open range of one text; empty when the segment has no text there.
struct Range {
  size_t start = 0;
  size_t end = 0;
  bool empty() const { return start == end; }
  void Extend(size_t from, size_t to) {
    if (empty()) start = from;
    end = to;
  }
};

// A segment while it is being built: where its text lies in each text.
struct Piece {
  MergeSegmentKind kind = MergeSegmentKind::Same;
  std::u16string prefix;
  bool wholeSentence = false;
  Range base;
  Range other;
};

MergeSegmentKind ChangeKind(bool hasBase, bool hasOther) {
  if (!hasBase) return MergeSegmentKind::Inserted;
  if (!hasOther) return MergeSegmentKind::Deleted;
  return MergeSegmentKind::Replaced;
}

class SegmentBuilder {
 public:
  SegmentBuilder(std::u16string_view base, std::u16string_view other) : base_(base), other_(other) {}

  void AddPair(const MergeSentence& b, const MergeSentence& o) {
    const auto prefix = SentencePrefix(b);
    const auto baseTokens = text::TokenizeForDiff(b.text, false);
    const auto otherTokens = text::TokenizeForDiff(o.text, false);
    const auto aligned = text::AlignTokens(baseTokens, otherTokens);
    if (WordOverlapAllowsWordSegments(aligned)) {
      AddWordSegments(aligned, prefix, b.start, o.start);
    } else {
      pieces_.push_back({MergeSegmentKind::Replaced, prefix, true, {b.start, b.end}, {o.start, o.end}});
    }
  }

  // Unpaired sentences: pairs in order, then the base's rest, then the other's.
  void AddUnmatched(const std::vector<MergeSentence>& b, const std::vector<MergeSentence>& o) {
    size_t i = 0;
    for (; i < b.size() && i < o.size(); ++i) {
      const auto prefix = SentencePrefix(b[i]);
      pieces_.push_back({MergeSegmentKind::Replaced, prefix, true, {b[i].start, b[i].end}, {o[i].start, o[i].end}});
    }
    for (size_t k = i; k < b.size(); ++k) {
      const auto prefix = SentencePrefix(b[k]);
      pieces_.push_back({MergeSegmentKind::Deleted, prefix, true, {b[k].start, b[k].end}, {}});
    }
    for (size_t k = i; k < o.size(); ++k) {
      const auto prefix = SentencePrefix(o[k]);
      pieces_.push_back({MergeSegmentKind::Inserted, prefix, true, {}, {o[k].start, o[k].end}});
    }
  }

  std::vector<MergeSegment> Finish() const;

 private:
  std::u16string SentencePrefix(const MergeSentence& sentence) const {
    if (pieces_.empty()) return {};
    return sentence.separatorBefore.empty() ? u" " : sentence.separatorBefore;
  }

  static bool WordOverlapAllowsWordSegments(const std::vector<text::AlignedToken>& aligned) {
    size_t kept = 0, keptContent = 0, changed = 0, changedContent = 0;
    for (const auto& item : aligned) {
      if (item.token->kind != text::kTokenWord) continue;
      const bool content = IsContentWord(item.token->text);
      if (item.status == text::kDiffKept) {
        ++kept;
        keptContent += content;
      } else {
        ++changed;
        changedContent += content;
      }
    }
    if (changedContent + keptContent > 0) {
      return 2.0 * keptContent / static_cast<double>(changedContent + 2 * keptContent) >= 0.4;
    }
    if (changed + kept == 0) return true;
    return 2.0 * kept / static_cast<double>(changed + 2 * kept) >= 0.4;
  }

  void AddWordSegments(const std::vector<text::AlignedToken>& aligned, const std::u16string& pairPrefix,
                       size_t baseOffset, size_t otherOffset);

  std::u16string_view base_;
  std::u16string_view other_;
  std::vector<Piece> pieces_;
};

// A kept run normally holds one word with the punctuation after it; a change
// group runs from the first changed token to the next kept word or mark.
void SegmentBuilder::AddWordSegments(const std::vector<text::AlignedToken>& aligned,
                                     const std::u16string& pairPrefix, size_t baseOffset, size_t otherOffset) {
  const size_t firstPiece = pieces_.size();
  bool spaceSeen = false;
  Piece run, group;
  bool runHoldsWord = false, groupOpen = false;
  auto prefixNow = [&]() -> std::u16string {
    if (pieces_.size() == firstPiece) return pairPrefix;
    return spaceSeen ? u" " : u"";
  };
  auto closeRun = [&] {
    if (!run.base.empty()) pieces_.push_back(std::move(run));
    run = Piece{};
    runHoldsWord = false;
  };
  auto closeGroup = [&] {
    if (groupOpen && !(group.base.empty() && group.other.empty())) {
      group.kind = ChangeKind(!group.base.empty(), !group.other.empty());
      pieces_.push_back(std::move(group));
    }
    group = Piece{};
    groupOpen = false;
  };

  for (const auto& item : aligned) {
    const auto& token = *item.token;
    if (item.status != text::kDiffKept) {
      closeRun();
      if (!groupOpen) {
        groupOpen = true;
        group.prefix = prefixNow();
      }
      spaceSeen = false;
      if (item.status == text::kDiffRemoved) group.base.Extend(baseOffset + token.start, baseOffset + token.end);
      else group.other.Extend(otherOffset + token.start, otherOffset + token.end);
    } else if (!token.significant) {
      spaceSeen = true;
    } else {
      closeGroup();
      const bool word = token.kind == text::kTokenWord;
      if (word && runHoldsWord && spaceSeen) closeRun();
      if (run.base.empty()) run.prefix = prefixNow();
      spaceSeen = false;
      run.base.Extend(baseOffset + token.start, baseOffset + token.end);
      run.other.Extend(otherOffset + item.partner->start, otherOffset + item.partner->end);
      runHoldsWord = runHoldsWord || word;
    }
  }
  closeRun();
  closeGroup();
}

// Cuts the exact texts and the spacing between segments out of both texts.
// A stretch whose characters or spacing differ between the texts cannot
// stand as Same: it becomes a change, so no difference is ever lost.
std::vector<MergeSegment> SegmentBuilder::Finish() const {
  std::vector<MergeSegment> segments;
  segments.reserve(pieces_.size());  // one allocation: a long block has hundreds of thousands
  size_t basePos = 0, otherPos = 0;
  for (const auto& piece : pieces_) {
    MergeSegment segment;
    segment.kind = piece.kind;
    segment.prefix = piece.prefix;
    segment.wholeSentence = piece.wholeSentence;
    if (piece.kind != MergeSegmentKind::Inserted) {
      segment.baseLead = base_.substr(basePos, piece.base.start - basePos);
      segment.baseText = base_.substr(piece.base.start, piece.base.end - piece.base.start);
      basePos = piece.base.end;
    }
    if (piece.kind != MergeSegmentKind::Deleted) {
      segment.otherLead = other_.substr(otherPos, piece.other.start - otherPos);
      segment.otherText = other_.substr(piece.other.start, piece.other.end - piece.other.start);
      otherPos = piece.other.end;
    }
    segments.push_back(std::move(segment));
  }
  if (segments.empty()) {
    // Texts without a sentence: one segment carries their blanks.
    if (base_.empty() && other_.empty()) return segments;
    MergeSegment blanks;
    blanks.kind = base_ == other_ ? MergeSegmentKind::Same : MergeSegmentKind::Replaced;
    blanks.wholeSentence = true;
    segments.push_back(std::move(blanks));
  }
  segments.back().baseTrail = base_.substr(basePos);
  segments.back().otherTrail = other_.substr(otherPos);

  // A Same segment after another Same (or first) is rendered with either
  // side's spacing, so it must be identical on both sides.
  bool afterSame = true;
  for (auto& segment : segments) {
    if (segment.kind == MergeSegmentKind::Same) {
      const bool spacingDiffers = afterSame && (segment.baseLead != segment.otherLead ||
                                                segment.baseTrail != segment.otherTrail);
      if (segment.baseText != segment.otherText || spacingDiffers) segment.kind = MergeSegmentKind::Replaced;
    }
    afterSame = segment.kind == MergeSegmentKind::Same;
  }
  return segments;
}

}  // namespace

std::vector<MergeSegment> MergeVersions(std::u16string_view base, std::u16string_view other) {
  const auto s = SplitMergeSentences(base);
  const auto t = SplitMergeSentences(other);
  const auto partners = AlignSentences(s, t);
  SegmentBuilder builder(base, other);
  size_t l = 0, k = 0;
  auto addUnmatched = [&](size_t baseEnd, size_t otherEnd) {
    builder.AddUnmatched({s.begin() + static_cast<ptrdiff_t>(l), s.begin() + static_cast<ptrdiff_t>(baseEnd)},
                         {t.begin() + static_cast<ptrdiff_t>(k), t.begin() + static_cast<ptrdiff_t>(otherEnd)});
  };
  for (size_t g = 0; g < s.size(); ++g) {
    if (partners[g] < 0) continue;
    const auto p = static_cast<size_t>(partners[g]);
    addUnmatched(g, p);
    builder.AddPair(s[g], t[p]);
    l = g + 1;
    k = p + 1;
  }
  addUnmatched(s.size(), t.size());
  return builder.Finish();
}

std::u16string BuildMergedText(const std::vector<MergeSegment>& segments) {
  std::u16string merged;
  bool fromOther = false;  // the side the previous segment was taken from
  for (const auto& segment : segments) {
    const bool same = segment.kind == MergeSegmentKind::Same;
    const bool useOther = same ? fromOther : segment.accepted;
    merged += useOther ? segment.otherLead : segment.baseLead;
    merged += same ? segment.baseText : useOther ? segment.otherText : segment.baseText;
    merged += useOther ? segment.otherTrail : segment.baseTrail;
    fromOther = useOther;
  }
  return merged;
}

}  // namespace blockview
