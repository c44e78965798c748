// Hit tests of the card controls, word hit tests of text-select mode, the
// text of a word selection and the search of one laid-out block, and which
// block of a paragraph joined in reading mode a word of its rows comes from.
// Every answer comes from the laid-out blocks, so it agrees with what was
// painted.
#include <algorithm>

#include "blockview/BlockRenderer.h"
#include "blockview/ScreenFont.h"
#include "model/ContinuedParagraphs.h"
#include "platform/Unicode.h"
#include "text/WordDiff.h"

namespace blockview {

namespace {

// Half-open on the right and bottom, so two rectangles sharing an edge never both hold a point,
// and a rectangle of zero width or height holds none.
bool Holds(const Rect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Kinds 2 and 3 are blanks and line breaks. A word index anywhere here counts the atoms that pass
// this test, punctuation included, in layout order; a function that counted differently would
// highlight or select the wrong words.
bool IsWordAtom(const LineAtom& atom) { return atom.kind != 2 && atom.kind != 3; }

// Character by character, so that positions keep their meaning.
std::u16string LowerEach(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    // Half of a surrogate pair has no lower case of its own, so it stays as it is.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const char32_t lower = platform::unicode::ToLower(char32_t(c));
    // A lower-case form that does not fit in one unit is dropped and the original kept. The result
    // therefore has the length of the input, and FindInBlock can use an offset found in it on the
    // unlowered text.
    if (lower <= 0xFFFF && !(lower >= 0xD800 && lower <= 0xDFFF)) c = char16_t(lower);
  }
  return out;
}

// For each unit of `text`, the word of the layout (layout order, blanks and
// line breaks not counted) that shows it; -1 where no word does. The rows
// leave markup out and may add a hyphen at a line end, so the words' letters
// are matched into `text` in order, skipping what the rows leave out.
std::vector<int32_t> WordsOfText(const BlockLayout& l, std::u16string_view text) {
  // How far ahead one letter is searched. The bound keeps a letter the text lacks from scanning
  // all the rest of a long block.
  constexpr size_t kSkipLimit = 256;
  // For the text "a **b**" shown as the words "a" and "b", the result is 0, -1, -1, -1, 1, -1, -1:
  // the blank and the asterisks belong to no word.
  std::vector<int32_t> owner(text.size(), -1);
  size_t p = 0;
  int32_t index = 0;
  for (const LayoutLine& row : l.rows)
    for (const LineAtom& atom : row.atoms) {
      if (!IsWordAtom(atom)) continue;
      // The index advances even when no letter of the atom is matched, which keeps it in step with
      // the counts in HitWord and FindInBlock.
      const int32_t word = index++;
      for (const char16_t c : atom.text) {
        const bool hyphen = c == u'-' || c == u'\u2010' || c == u'\u00AD';
        // A hyphen is matched only at the current position. Searched for like a letter, an added
        // one could land on a real hyphen further on and move `p` past all the text between.
        if (hyphen && (p >= text.size() || text[p] != c)) continue;  // added at a line end
        const size_t end = std::min(text.size(), p + kSkipLimit);
        size_t q = p;
        while (q < end && text[q] != c) ++q;
        // A letter not found leaves `p` where it is, so the next letter is searched from the same
        // place.
        if (q >= end) continue;
        owner[q] = word;
        p = q + 1;
      }
    }
  return owner;
}

// The word of the layout nearest a point (content coordinates): the word
// under it or the last one before it on its row, the row's first word left of
// the row, and between rows the last word above. -1 for a layout without words.
int32_t WordNear(const BlockLayout& l, int32_t x, int32_t y) {
  // With words at left edges 10, 50 and 90 on one row, x = 60 gives the second word and x = 5 the
  // first. The scan relies on atoms being in layout order: later words overwrite `onRow` and
  // `above`, so the last one that fits wins.
  int32_t index = 0, onRow = -1, firstOnRow = -1, above = -1;
  for (const LayoutLine& row : l.rows)
    for (const LineAtom& atom : row.atoms) {
      if (!IsWordAtom(atom)) continue;
      const Rect& r = atom.rectangle;
      if (r.top <= y && y < r.bottom) {
        if (firstOnRow < 0) firstOnRow = index;
        if (r.left <= x) onRow = index;
      } else if (r.bottom <= y) {
        above = index;
      }
      ++index;
    }
  if (onRow >= 0) return onRow;
  if (firstOnRow >= 0) return firstOnRow;
  if (above >= 0) return above;
  // Reached with words only when the point lies above all of them; the first word is then the
  // nearest.
  return index > 0 ? 0 : -1;
}

// Returns the id of the first layout, in layout order, that qualifies and whose rectangle holds
// the point. 0 means no hit. The rectangles are in content coordinates, so callers add `scrollY`
// to a view y first.
template <typename Qualifies, typename RectOf>
uint32_t FirstHit(const std::vector<BlockLayout>& layouts, int32_t x, int32_t y, Qualifies qualifies, RectOf rectOf) {
  for (const BlockLayout& l : layouts)
    if (qualifies(l) && Holds(rectOf(l), x, y)) return l.blockId;
  return 0;
}

}  // namespace

// The pointer leads into `layouts` and is good only until that vector changes. Null when the block
// is not laid out.
const BlockLayout* CBlockRenderer::FindLayout(uint32_t blockId) const {
  for (const BlockLayout& l : layouts)
    if (l.blockId == blockId) return &l;
  return nullptr;
}

uint32_t CBlockRenderer::HitBlock(int32_t x, int32_t y) const {
  const uint32_t id = FirstHit(layouts, x, y + scrollY, [](const BlockLayout&) { return true; },
                               [](const BlockLayout& l) { return l.card; });
  const BlockLayout* l = id != 0 ? FindLayout(id) : nullptr;
  // The card of a joined paragraph shows the text of several blocks, so the card alone does not
  // say which was hit; the nearest word decides. A layout without words gives word -1, for which
  // BlockOfWord returns `id` itself.
  if (!l || l->continuedText.empty()) return id;
  return BlockOfWord(id, WordNear(*l, x, y + scrollY));
}

// The block whose layout holds the rows for `blockId`: the start of its joined paragraph in
// reading mode, else the block itself. The walk back has no bound of its own and relies on
// ContinuesInReading being false for index 0.
uint32_t CBlockRenderer::RowsBlockOf(uint32_t blockId) const {
  if (!book || !readingMode) return blockId;
  const int found = book->IndexOfBlock(blockId);
  if (found < 0) return blockId;
  size_t i = size_t(found);
  while (ContinuesInReading(i)) --i;
  return book->blocks[i].id;
}

// The blocks joined after the first, each with the offset where its text starts in `shownText`
// followed by `continuedText`. Empty when nothing is joined.
std::vector<CBlockRenderer::JoinedPart> CBlockRenderer::JoinedParts(const BlockLayout& rows) const {
  std::vector<JoinedPart> parts;
  if (!book || rows.continuedText.empty()) return parts;
  const int found = book->IndexOfBlock(rows.blockId);
  if (found < 0) return parts;
  // With 10 units shown, a one-unit separator and a second block of 5 units, the second block
  // starts at 11 and the sum ends at 16. The start is recorded after the separator, so a separator
  // counts to the block before it.
  size_t start = rows.shownText.size();
  for (size_t k = size_t(found) + 1; ContinuesInReading(k); ++k) {
    const BookBlock& block = book->blocks[k];
    start += model::ContinuationSeparator(block.continuation).size();
    parts.push_back({block.id, start});
    start += block.LiveVersion()->text.str().size();
  }
  // Rows not laid out again since a text changed map to nothing.
  if (start != rows.shownText.size() + rows.continuedText.size()) parts.clear();
  return parts;
}

// Goes from a word to the first text unit it shows, and from that offset to the block. A word
// whose letters run across a join thus counts to the block it begins in, and a word matched to no
// text falls back to `rowsBlockId`.
uint32_t CBlockRenderer::BlockOfWord(uint32_t rowsBlockId, int32_t word) const {
  const BlockLayout* l = FindLayout(rowsBlockId);
  if (!l || word < 0) return rowsBlockId;
  const std::vector<JoinedPart> parts = JoinedParts(*l);
  if (parts.empty()) return rowsBlockId;
  const std::vector<int32_t> owner = WordsOfText(*l, l->shownText + l->continuedText);
  const auto unit = std::find(owner.begin(), owner.end(), word);
  if (unit == owner.end()) return rowsBlockId;
  const size_t position = size_t(unit - owner.begin());
  uint32_t holder = rowsBlockId;
  // The parts are in ascending order, so the last start not past the position wins.
  for (const JoinedPart& part : parts)
    if (part.start <= position) holder = part.blockId;
  return holder;
}

uint32_t CBlockRenderer::HitPreviousVersion(int32_t x, int32_t y) const {
  return FirstHit(layouts, x, y + scrollY, [](const BlockLayout& l) { return l.hasPreviousVersion != 0; },
                  [](const BlockLayout& l) { return l.previousVersion; });
}

uint32_t CBlockRenderer::HitNextVersion(int32_t x, int32_t y) const {
  return FirstHit(layouts, x, y + scrollY, [](const BlockLayout& l) { return l.hasNextVersion != 0; },
                  [](const BlockLayout& l) { return l.nextVersion; });
}

uint32_t CBlockRenderer::HitSplitButton(int32_t x, int32_t y) const {
  return FirstHit(layouts, x, y + scrollY, [](const BlockLayout& l) { return l.multiParagraph != 0; },
                  [](const BlockLayout& l) { return l.splitButton; });
}

uint32_t CBlockRenderer::HitJoinButton(int32_t x, int32_t y) const {
  return FirstHit(layouts, x, y + scrollY, [](const BlockLayout& l) { return l.canJoinNext != 0; },
                  [](const BlockLayout& l) { return l.joinButton; });
}

// This button and the delete button answer only for a selected block; elsewhere the same point
// gives 0.
uint32_t CBlockRenderer::HitInsertButton(int32_t x, int32_t y) const {
  return FirstHit(layouts, x, y + scrollY, [](const BlockLayout& l) { return l.selected != 0; },
                  [](const BlockLayout& l) { return l.insert; });
}

uint32_t CBlockRenderer::HitDeleteButton(int32_t x, int32_t y) const {
  return FirstHit(layouts, x, y + scrollY, [](const BlockLayout& l) { return l.selected != 0; },
                  [](const BlockLayout& l) { return l.deleteButton; });
}

// The note has no rectangle of its own here: the label answers for it when the block has a note.
uint32_t CBlockRenderer::HitNote(int32_t x, int32_t y) const {
  return FirstHit(layouts, x, y + scrollY, [](const BlockLayout& l) { return !l.note.empty(); },
                  [](const BlockLayout& l) { return l.label; });
}

uint32_t CBlockRenderer::HitChapterMenuButton(int32_t x, int32_t y) const {
  return FirstHit(layouts, x, y + scrollY, [](const BlockLayout& l) { return l.chapterHeader != 0; },
                  [](const BlockLayout& l) { return l.chapterButton; });
}

// The gutter serves as the handle, for the selected block and for blocks in `selectedIds` alike,
// and only in rearrange mode.
uint32_t CBlockRenderer::HitDragHandle(int32_t x, int32_t y) const {
  if (!rearrangeMode) return 0;
  return FirstHit(
      layouts, x, y + scrollY,
      [this](const BlockLayout& l) { return l.selected != 0 || selectedIds.count(l.blockId) != 0; },
      [](const BlockLayout& l) { return l.gutter; });
}

bool CBlockRenderer::HitAddBlockArea(int32_t x, int32_t y) const {
  return !addBlockRect.IsEmpty() && Holds(addBlockRect, x, y + scrollY);
}

uint32_t CBlockRenderer::HitGutter(int32_t x, int32_t y) const {
  if (x >= ScaleForDpi(40)) return 0;
  const int32_t cy = y + scrollY;
  for (const BlockLayout& l : layouts) {
    // Only the height of the card is compared, since the gutter test on x has already been made.
    if (!(l.card.top <= cy && l.card.bottom > cy)) continue;
    // A point on the label is left to the label's own hit test, such as HitNote, and does not
    // count as a gutter hit for this block.
    if (!l.label.IsEmpty() && Holds(l.label, x, cy)) continue;
    return l.blockId;
  }
  return 0;
}

// Unlike the hit tests, this adds no `scrollY`: both values must already be content coordinates.
// They may come in either order, and a card that merely touches an end of the span is left out.
std::vector<uint32_t> CBlockRenderer::BlocksInSpan(int32_t y1, int32_t y2) const {
  const int32_t lo = std::min(y1, y2), hi = std::max(y1, y2);
  std::vector<uint32_t> ids;
  for (const BlockLayout& l : layouts)
    if (l.card.top < hi && l.card.bottom > lo) ids.push_back(l.blockId);
  return ids;
}

// Narrows `top` and `bottom` to the rows that show one block of a joined paragraph. Both are
// written only on success, so the caller must set them to a usable default beforehand.
void CBlockRenderer::RowsOfJoinedBlock(const BlockLayout& rows, uint32_t blockId, int32_t& top,
                                       int32_t& bottom) const {
  const std::vector<JoinedPart> parts = JoinedParts(rows);
  if (parts.empty()) return;
  const std::u16string text = rows.shownText + rows.continuedText;
  size_t start = 0, end = text.size();
  if (blockId == rows.blockId) {
    // The first block's text ends where the first continuation starts; a later block's ends at the
    // start of the next part, and the last one's at the end of the text.
    end = parts.front().start;
  } else {
    const auto part = std::find_if(parts.begin(), parts.end(), [&](const JoinedPart& p) { return p.blockId == blockId; });
    if (part == parts.end()) return;
    start = part->start;
    if (part + 1 != parts.end()) end = (part + 1)->start;
  }
  const std::vector<int32_t> owner = WordsOfText(rows, text);
  int32_t first = -1, last = -1;
  for (size_t k = start; k < end && k < owner.size(); ++k) {
    if (owner[k] < 0) continue;
    // Words are matched into the text in order, so the first one found in the range is also the
    // lowest.
    if (first < 0) first = owner[k];
    last = std::max(last, owner[k]);
  }
  if (first < 0) return;
  int32_t index = 0, spanTop = 0, spanBottom = 0;
  for (const LayoutLine& row : rows.rows)
    for (const LineAtom& atom : row.atoms) {
      if (!IsWordAtom(atom)) continue;
      // The span runs from the top of the first word to the bottom of the last. A row that two
      // blocks share therefore falls into the span of both.
      if (index == first) spanTop = atom.rectangle.top;
      if (index == last) spanBottom = atom.rectangle.bottom;
      ++index;
    }
  if (spanTop < spanBottom) {
    top = spanTop;
    bottom = spanBottom;
  }
}

// Exact test: a point in the gap between two words, or in a block without rows, gives false and
// -1. NearestWordBefore is the lenient counterpart.
bool CBlockRenderer::HitWord(int32_t x, int32_t y, uint32_t blockId, int32_t& wordIndex) const {
  wordIndex = -1;
  const BlockLayout* l = FindLayout(blockId);
  if (!l) return false;
  const int32_t cy = y + scrollY;
  int32_t index = 0;
  for (const LayoutLine& row : l->rows)
    for (const LineAtom& atom : row.atoms) {
      if (!IsWordAtom(atom)) continue;
      if (Holds(atom.rectangle, x, cy)) {
        wordIndex = index;
        return true;
      }
      ++index;
    }
  return false;
}

bool CBlockRenderer::NearestWordBefore(int32_t x, int32_t y, uint32_t blockId, int32_t& wordIndex) const {
  wordIndex = -1;
  const BlockLayout* l = FindLayout(blockId);
  if (!l || l->rows.empty()) return false;
  const int32_t cy = y + scrollY;
  int32_t index = 0, firstWord = -1, best = -1;
  int32_t bestKey = 0;
  for (const LayoutLine& row : l->rows)
    for (const LineAtom& atom : row.atoms) {
      if (!IsWordAtom(atom)) continue;
      if (firstWord < 0) firstWord = index;
      const Rect& r = atom.rectangle;
      if (r.top < cy || (r.top == cy && r.left <= x)) {
        // The key is 32-bit on purpose: it orders rows first, then x.
        const int32_t key = int32_t(uint32_t(r.top) * 100000u + uint32_t(r.left));
        if (best < 0 || key >= bestKey) {
          best = index;
          bestKey = key;
        }
      }
      ++index;
    }
  if (firstWord < 0) return false;
  // With no word before the point the first word is taken, so false is returned only for a block
  // without words.
  wordIndex = best >= 0 ? best : firstWord;
  return true;
}

std::u16string CBlockRenderer::GetSelectedText() const {
  std::u16string out;
  if (highlightBlockId == 0 || highlightFirst < 0 || highlightLast < 0) return out;
  const BlockLayout* l = FindLayout(highlightBlockId);
  if (!l) return out;
  // The highlight may have been drawn backwards, so its ends are put in order here.
  const int32_t lo = std::min(highlightFirst, highlightLast), hi = std::max(highlightFirst, highlightLast);
  int32_t index = 0;
  bool appended = false;
  for (const LayoutLine& row : l->rows)
    for (const LineAtom& atom : row.atoms) {
      if (!IsWordAtom(atom)) {
        // Blanks and line breaks are copied only once a selected word has been, so the text never
        // starts with one. Those between the last selected word and the next word are still
        // copied, because the loop ends at that next word.
        if (appended) out += atom.text;
        continue;
      }
      if (index > hi) return out;
      if (index >= lo) {
        out += atom.text;
        appended = true;
      }
      ++index;
    }
  return out;
}

bool CBlockRenderer::FindInBlock(uint32_t blockId, std::u16string_view needle, size_t start, bool matchCase,
                                 int64_t& matchPosition, int64_t& matchLength, int32_t& firstWord,
                                 int32_t& lastWord) const {
  // `matchPosition` and `matchLength` refer to the block's `shownText`, the two words to the rows.
  // The position can be set although the result is false, when the match is found but no word
  // shows it.
  matchPosition = -1;
  matchLength = 0;
  firstWord = lastWord = -1;
  const BlockLayout* l = FindLayout(blockId);
  if (needle.empty() || !l) return false;
  const std::u16string key = matchCase ? std::u16string(needle) : LowerEach(needle);
  const std::u16string shown = matchCase ? l->shownText : LowerEach(l->shownText);
  if (start > shown.size()) return false;
  const size_t g = shown.find(key, start);
  if (g == std::u16string::npos) return false;
  matchPosition = int64_t(g);
  matchLength = int64_t(needle.size());

  // A block that continues a joined paragraph has no rows: its words are
  // among those of the block the paragraph starts in, after that block's
  // own text and the text of the continuing blocks before this one.
  if (l->continuesParagraph) {
    const BlockLayout* rows = FindLayout(RowsBlockOf(blockId));
    // Without a separate block holding the rows there are no words to name.
    if (!rows || rows == l) return false;
    for (const JoinedPart& part : JoinedParts(*rows)) {
      if (part.blockId != blockId) continue;
      const std::vector<int32_t> owner = WordsOfText(*rows, rows->shownText + rows->continuedText);
      // `part.start` shifts the match from the block's own text to the joined text, which is what
      // `owner` is indexed by.
      for (size_t k = part.start + g; k < part.start + g + key.size() && k < owner.size(); ++k) {
        if (owner[k] < 0) continue;
        if (firstWord < 0) firstWord = owner[k];
        lastWord = std::max(lastWord, owner[k]);
      }
    }
    return firstWord >= 0 && lastWord >= 0;
  }

  std::u16string atomText;
  std::vector<int32_t> owner;
  int32_t index = 0;
  for (const LayoutLine& row : l->rows)
    for (const LineAtom& atom : row.atoms) {
      const int32_t word = IsWordAtom(atom) ? index++ : -1;
      atomText += atom.text;
      // One entry per unit of `atomText`, with -1 for blanks. Lowering the text afterwards keeps
      // its length, so the two stay aligned.
      owner.insert(owner.end(), atom.text.size(), word);
    }
  if (!matchCase) atomText = LowerEach(atomText);
  const size_t j = start <= atomText.size() ? atomText.find(key, start) : std::u16string::npos;
  if (j != std::u16string::npos) {
    for (size_t k = j; k < j + key.size(); ++k) {
      if (owner[k] < 0) continue;
      if (firstWord < 0 || owner[k] < firstWord) firstWord = owner[k];
      lastWord = std::max(lastWord, owner[k]);
    }
  } else {
    // The rows do not hold the key as it is written, for example because markup or an added hyphen
    // lies inside the match. The words are then counted on `shownText` itself, cut into tokens by
    // comparing it with itself.
    size_t offset = 0;
    int32_t word = 0;
    for (const text::WordDiffToken& token : text::ComputeWordDiff(l->shownText, l->shownText, false)) {
      const size_t end = offset + token.text.size();
      if (token.kind != text::kTokenSpace && token.kind != text::kTokenLineBreak) {
        // Overlap of two half-open ranges: for a match of 5 units at 4, a token covering 6 to 9
        // counts and one starting at 9 does not.
        if (offset < g + key.size() && end > g) {
          lastWord = word;
          if (firstWord < 0) firstWord = word;
        }
        ++word;
      }
      offset = end;
    }
  }
  return firstWord >= 0 && lastWord >= 0;
}

}  // namespace blockview
