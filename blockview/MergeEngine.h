// Lines up two texts of one block, sentence by sentence and then word by
// word, and cuts them into merge segments that the merge pane accepts or
// keeps one by one; also maps a split position of the live text onto another
// version of the block.
//
// Every function is pure and may run on any thread. Offsets count UTF-16
// units. Every segment keeps the exact characters of both texts, so a merge
// that accepts nothing gives back the base text unchanged and one that
// accepts every change gives back the other text unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace blockview {

struct MergeSentence {
  std::u16string text;             // without leading and trailing spaces, tabs and CRs
  std::u16string separatorBefore;  // "", " " or "\n": what came before it
  uint64_t start = 0;              // offset of its first character in the text
  uint64_t end = 0;                // offset just after its last character
  friend bool operator==(const MergeSentence&, const MergeSentence&) = default;
};

enum class MergeSegmentKind : int32_t { Same = 0, Replaced = 1, Inserted = 2, Deleted = 3 };

struct MergeSegment {
  MergeSegmentKind kind = MergeSegmentKind::Same;
  std::u16string otherText;  // empty for Deleted; equal to baseText for Same
  std::u16string baseText;   // empty for Inserted
  std::u16string prefix;     // "", " " or "\n": the separator the pane shows before the segment
  bool wholeSentence = false;  // the segment holds whole sentences
  bool accepted = false;       // take otherText for this change
  // The exact characters between the previous segment's text and this one's
  // in each text (empty on a side the segment has no text on), and after
  // this one when it is the last segment.
  std::u16string baseLead;
  std::u16string otherLead;
  std::u16string baseTrail;
  std::u16string otherTrail;
};

// The merge segments of a base text against another text, in reading order.
// A stretch is Same only when both texts hold exactly the same characters
// there, spacing included; a spacing-only difference is a Replaced change.
std::vector<MergeSegment> MergeVersions(std::u16string_view base, std::u16string_view other);

// The merged text: each change's other text when accepted, else its base
// text, with the spacing of the side each part was taken from.
std::u16string BuildMergedText(const std::vector<MergeSegment>& segments);

// Where `position` of the live text falls in another version of the block:
// an offset from 0 to other.size().
size_t MapSplitPosition(std::u16string_view live, std::u16string_view other, size_t position);

// Sentences end at a line feed, or after . ! ? or U+2026 (with any closing
// quotes and brackets) followed by white space or the end of the text.
std::vector<MergeSentence> SplitMergeSentences(std::u16string_view text);

// Runs of letters and digits with A-Z folded to a-z; with `contentOnly`
// only those that pass IsContentWord.
std::vector<std::u16string> ExtractWords(std::u16string_view text, bool contentOnly);

// A word of at least three characters that is not a common English
// function word (compared with A-Z folded).
bool IsContentWord(std::u16string_view word);

// 2 |S ∩ T| / (|S| + |T|) over the distinct words; 0 when both are empty.
double DiceSimilarity(const std::vector<std::u16string>& first, const std::vector<std::u16string>& second);

// 1 for equal texts, else the Dice similarity of their content words (of
// all their words when neither has a content word).
double SentenceSimilarity(std::u16string_view first, std::u16string_view second);

// For each sentence of `first`, the index of its partner in `second` or -1.
// Sentences pair when their similarity is at least 0.5, keeping the order.
// Up to text::kMaxDiffCells sentence pairs (n x m), a table of every pair
// gives as many partners as the order allows. Above it, in time and memory
// that grow with n + m, identical sentences that occur once in each text
// pair first and the stretches between them are aligned with tables that
// together stay within that bound; a stretch too long for one pairs only
// its similar ends.
std::vector<int> AlignSentences(const std::vector<MergeSentence>& first, const std::vector<MergeSentence>& second);

}  // namespace blockview
