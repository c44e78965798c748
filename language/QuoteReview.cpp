// The book-wide quote pass: gathers the paragraphs of a book with their
// reset points and runs the quote checker over them in one walk, carrying
// open quotations from each live paragraph into the next.
#include "language/QuoteReview.h"

#include <algorithm>

#include "language/detail/QuoteScanner.h"
#include "model/ChapterHeadings.h"
#include "model/ChapterList.h"

namespace language {
namespace {

bool HasLetterOrDigit(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (detail::IsAsciiDigit(text[i]) || detail::IsQuoteLetterAt(text, i)) return true;
  }
  return false;
}

// The structure is not looked at here. A plain body block still counts when its text alone reads
// as a Markdown heading, so editing the text can change where quotations stop.
bool CountsAsHeading(const BookBlock& block, std::u16string_view liveText) {
  return block.paragraphStyle == kStyleTitle || block.paragraphStyle == kStyleSubtitle ||
         block.paragraphStyle == kStyleHeading || model::IsMarkdownHeading(liveText);
}

// How one block stands in the chain of paragraphs. A block the pass skips
// (not a text block, or a page or scene break without words) has no live
// text here; no quotation carries over it. A structured block or a heading
// starts a chain and ends it.
struct ChainLink {
  // Points into the block's own versions, so it is valid only while they stay unchanged. Null
  // marks a block the pass skips.
  const BlockVersion* live = nullptr;
  bool startsFresh = false;
};

ChainLink LinkOf(const BookBlock& block) {
  if (block.kind != kBlockText || block.versions.empty()) return {};
  // A live index past the end falls back to the last version: with 3 versions, index 7 reads
  // version index 2. The check for empty versions above must come first, or size() - 1 would wrap
  // around.
  const BlockVersion& live = block.versions[std::min<size_t>(block.liveIndex, block.versions.size() - 1)];
  const bool isBreak = block.structure == kStructurePageBreak || block.structure == kStructureSceneBreak;
  if (isBreak && !HasLetterOrDigit(live.text.str())) return {};
  // A break that does hold words gets this far and starts fresh, because its structure is not the
  // body one.
  return {&live, block.structure != kStructureBody || CountsAsHeading(block, live.text.str())};
}

// Whether no quotation is carried into block `index`, a block in the chain.
bool ResetsBefore(const std::vector<BookBlock>& blocks, size_t index, const ChainLink& link) {
  // Together with the test of the block before, this cuts the chain on both sides of a heading: in
  // body, heading, body, both the heading and the second body reset.
  if (link.startsFresh || index == 0) return true;
  const ChainLink before = LinkOf(blocks[index - 1]);
  return !before.live || before.startsFresh;
}

// The live text of the block after `index` when a quotation may carry into
// it from block `index`, a block in the chain; else empty.
std::u16string_view NextChainedText(const std::vector<BookBlock>& blocks, size_t index) {
  if (index + 1 >= blocks.size()) return {};
  const ChainLink next = LinkOf(blocks[index + 1]);
  // Asking ResetsBefore about the next block keeps the look-ahead and the carry in step: text that
  // cannot receive a quotation is not offered as its continuation either.
  return next.live && !ResetsBefore(blocks, index + 1, next) ? next.live->text.str() : std::u16string_view();
}

bool IsWanted(const QuoteMark& mark, int mode) {
  // The two lists can differ. A mark may be a problem while its fix equals the written character,
  // and then only the problem list shows it. Any mode other than kQuoteListChanges lists problems.
  return mode == kQuoteListChanges ? mark.fix != mark.character : mark.certainty != kQuoteNoProblem;
}

void AddFindings(const std::vector<QuoteCheckParagraph>& paragraphs, size_t index, const QuoteAnalysis& analysis,
                 int mode, std::vector<QuoteReviewItem>& out) {
  for (const auto& mark : analysis.marks) {
    if (!IsWanted(mark, mode)) continue;
    out.push_back({index, mark, QuoteContextSnippet(paragraphs[index].text, mark.position)});
  }
}

}  // namespace

std::vector<QuoteCheckParagraph> CollectQuoteReviewItems(const std::vector<BookBlock>& blocks, bool allVersions) {
  std::vector<QuoteCheckParagraph> paragraphs;
  uint32_t chapter = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const BookBlock& block = blocks[b];
    // Counted before the block's paragraphs are added, so a chapter start carries its own number
    // and blocks before the first one carry 0. QuoteChapterLabel counts with the same condition;
    // change both together.
    if (block.kind == kBlockText && !block.versions.empty() && block.structure == kStructureChapter) ++chapter;
    const ChainLink link = LinkOf(block);
    if (!link.live) continue;
    // Worked out from the live version and shared by all versions of the block, since they stand
    // in the same place.
    const bool resetBefore = ResetsBefore(blocks, b, link);
    auto add = [&](size_t index, bool isLive) {
      const BlockVersion& version = block.versions[index];
      paragraphs.push_back({version.text.str(), resetBefore, isLive, block.id, version.id,
                            static_cast<uint32_t>(index + 1), chapter});
    };
    // Taken from the pointer rather than block.liveIndex, which may lie out of range and was
    // clamped in LinkOf.
    const auto liveIndex = static_cast<size_t>(link.live - block.versions.data());
    // The live version must come first, because ConvertBookQuoteStyle keeps its incoming state for
    // the versions after it. With three versions and live index 1, the version numbers run 2, 1,
    // 3.
    add(liveIndex, true);
    if (!allVersions) continue;
    for (size_t i = 0; i < block.versions.size(); ++i) {
      if (i != liveIndex) add(i, false);
    }
  }
  return paragraphs;
}

std::vector<QuoteReviewItem> ConvertBookQuoteStyle(const std::vector<QuoteCheckParagraph>& paragraphs,
                                                   const QuoteSettings& settings, int mode) {
  std::vector<QuoteReviewItem> liveItems, otherItems;
  QuoteCarryState carry, liveCarryIn;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    const auto& paragraph = paragraphs[i];
    // For a non-live version this is still the text of a later block, since its own live version
    // stands before it in the list.
    const auto next = NextLiveParagraphText(paragraphs, i);
    if (paragraph.live) {
      if (paragraph.resetBefore) carry.clear();
      // Saved before the analysis, because carry is then replaced by the state after this
      // paragraph, while the block's other versions need the state in front of it.
      liveCarryIn = carry;
      auto analysis = AnalyzeQuoteMarks(paragraph.text, settings, carry, next);
      AddFindings(paragraphs, i, analysis, mode, liveItems);
      carry = std::move(analysis.carryOut);
    } else {
      const QuoteCarryState carryIn = paragraph.resetBefore ? QuoteCarryState{} : liveCarryIn;
      // The carryOut is dropped here, so a version that is not live cannot change how later
      // paragraphs are read.
      AddFindings(paragraphs, i, AnalyzeQuoteMarks(paragraph.text, settings, carryIn, next), mode, otherItems);
    }
  }
  // Stability keeps book order within one version number. Others found as A2, A3, B1 come out as
  // B1, A2, A3.
  std::stable_sort(otherItems.begin(), otherItems.end(), [&](const QuoteReviewItem& a, const QuoteReviewItem& b) {
    return paragraphs[a.paragraphIndex].versionNumber < paragraphs[b.paragraphIndex].versionNumber;
  });
  liveItems.insert(liveItems.end(), std::make_move_iterator(otherItems.begin()),
                   std::make_move_iterator(otherItems.end()));
  return liveItems;
}

QuoteCarryState QuoteCarryBefore(const std::vector<QuoteCheckParagraph>& paragraphs, size_t index,
                                 const QuoteSettings& settings) {
  if (index >= paragraphs.size() || paragraphs[index].resetBefore) return {};
  // Read from the last reset, or from a nearer paragraph that no carried
  // quotation changes, so that the cost stays with the neighbours.
  size_t start = index;
  while (start > 0) {
    const auto& paragraph = paragraphs[start];
    const bool readsAlone =
        paragraph.resetBefore || (start < index && detail::QuoteReadingIgnoresCarry(paragraph.text));
    // Only a live paragraph can be the starting point, as the others do not extend the chain. If
    // paragraph 2 ignores its carry and index is 4, the walk stops at 2, and only live ones among
    // 2 and 3 are analysed.
    if (paragraph.live && readsAlone) break;
    --start;
  }
  QuoteCarryState carry;
  for (size_t i = start; i < index; ++i) {
    if (!paragraphs[i].live) continue;
    if (paragraphs[i].resetBefore) carry.clear();
    carry = AnalyzeQuoteMarks(paragraphs[i].text, settings, carry, NextLiveParagraphText(paragraphs, i)).carryOut;
  }
  return carry;
}

BlockQuotePlace QuotePlaceOfBlock(const std::vector<BookBlock>& blocks, size_t index, const QuoteSettings& settings) {
  BlockQuotePlace place;
  if (index >= blocks.size()) return place;
  const ChainLink link = LinkOf(blocks[index]);
  if (!link.live) return place;
  place.inChain = true;
  place.nextText = NextChainedText(blocks, index);
  // Past this return, index is at least 1 and the block before it has live text, so index - 1
  // below cannot wrap.
  if (ResetsBefore(blocks, index, link)) return place;
  // Every block from `start` to `index` is in the chain with no reset
  // between them; the first is read as if nothing were carried into it.
  size_t start = index - 1;
  for (;;) {
    const ChainLink at = LinkOf(blocks[start]);
    // This ends at block 0 at the latest, where ResetsBefore is true. A block that does not reset
    // has a live predecessor, so at.live is not null on any turn.
    if (ResetsBefore(blocks, start, at) || detail::QuoteReadingIgnoresCarry(at.live->text.str())) break;
    --start;
  }
  for (size_t i = start; i < index; ++i) {
    const std::u16string_view next = LinkOf(blocks[i + 1]).live->text.str();
    place.carryIn = AnalyzeQuoteMarks(LinkOf(blocks[i]).live->text.str(), settings, place.carryIn, next).carryOut;
  }
  return place;
}

std::vector<BlockQuotePlace> QuotePlacesOfBlocks(const std::vector<BookBlock>& blocks, const QuoteSettings& settings) {
  std::vector<BlockQuotePlace> places(blocks.size());
  QuoteCarryState carry;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const ChainLink link = LinkOf(blocks[i]);
    // The carry needs no clearing here: the next block in the chain finds a predecessor without
    // live text and resets.
    if (!link.live) continue;
    if (ResetsBefore(blocks, i, link)) carry.clear();
    BlockQuotePlace& place = places[i];
    place.inChain = true;
    // Copied before the analysis below moves carry on past this block.
    place.carryIn = carry;
    place.nextText = NextChainedText(blocks, i);
    carry = AnalyzeQuoteMarks(link.live->text.str(), settings, carry, place.nextText).carryOut;
  }
  return places;
}

std::u16string_view NextLiveParagraphText(const std::vector<QuoteCheckParagraph>& paragraphs, size_t index) {
  for (size_t i = index + 1; i < paragraphs.size(); ++i) {
    if (!paragraphs[i].live) continue;
    if (paragraphs[i].resetBefore) return {};
    return paragraphs[i].text;
  }
  return {};
}

std::u16string QuoteContextSnippet(std::u16string_view text, uint64_t position) {
  constexpr size_t kReach = 30;
  if (position >= text.size()) return {};
  size_t from = position > kReach ? position - kReach : 0;
  // In a text of 100 units, position 50 gives from 20 and to 81, which is 30 units on each side.
  // Position 10 gives from 0 and no leading dots.
  size_t to = std::min<size_t>(position + 1 + kReach, text.size());
  // Never cut a surrogate pair in half.
  if (from > 0 && text[from] >= 0xDC00 && text[from] <= 0xDFFF) ++from;
  // When to is short of the end, to - 1 is position + 30, so stepping back one unit cannot reach
  // the mark.
  if (to < text.size() && text[to - 1] >= 0xD800 && text[to - 1] <= 0xDBFF) --to;
  std::u16string out;
  if (from > 0) out += u"...";
  out.append(text.substr(from, position - from));
  out += u'[';
  out += text[position];
  out += u']';
  out.append(text.substr(position + 1, to - position - 1));
  if (to < text.size()) out += u"...";
  for (auto& c : out) {
    if (c == u'\n' || c == u'\t' || c == u'\r') c = u' ';
  }
  return out;
}

std::u16string QuoteProblemShortName(uint8_t problem, uint8_t style) {
  switch (problem) {
    case kQuoteProblemStraight: return u"Straight quote";
    // Names the style the mark belongs to, not the book's: style 0, a US book, reports a British
    // quote.
    case kQuoteProblemWrongStyle: return style == 0 ? u"British quote" : style == 1 ? u"US quote" : u"Curly quote";
    case kQuoteProblemOpeningAsApostrophe: return u"Should be apostrophe";
    case kQuoteProblemCurlyAsPrime: return u"Should be prime";
    case kQuoteProblemNoPrimeGlyph: return u"Prime not in font";
    case kQuoteProblemUnclosed: return u"Unclosed quote";
    case kQuoteProblemUnclosedApostrophe: return u"Unclosed (apostrophe?)";
    case kQuoteProblemUnopened: return u"No opening quote";
    case kQuoteProblemForcedApostrophe: return u"Apostrophe or quote?";
    case kQuoteProblemPrimeAsQuote: return u"Misplaced prime";
    // Also reached by kQuoteProblemNone, for marks without a problem of their own.
    default: return u"Style change";
  }
}

std::u16string QuoteChapterLabel(const BookData& book, uint32_t chapterNumber) {
  if (chapterNumber == 0) return u"Front matter";
  uint32_t chapter = 0;
  for (const BookBlock& block : book.blocks) {
    // Counted as the review's paragraphs count them: text blocks only.
    if (block.kind != kBlockText || block.versions.empty() || block.structure != kStructureChapter) continue;
    if (++chapter != chapterNumber) continue;
    const BlockVersion* live = block.LiveVersion();
    if (!live) break;
    const model::ChapterHeading heading =
        model::FormatChapterHeading(live->text.str(), static_cast<int>(chapterNumber), book.printStyle.numbering);
    std::u16string label = heading.numberLabel;
    // A number label "Chapter 3" with the title "Home" gives "Chapter 3: Home"; without a number
    // label the title stands alone.
    if (!heading.title.empty()) label += (label.empty() ? u"" : u": ") + heading.title;
    if (label.empty()) label = model::FirstLineOf(live->text.str());
    return label.empty() ? u"Untitled chapter" : label;
  }
  return u"Untitled chapter";
}

char16_t QuoteSuggestion(const QuoteMark& mark) {
  // An alternative of 0 means there is none, and a certain mark takes its fix even if an
  // alternative is set.
  return mark.certainty == kQuoteUncertain && mark.alternative != 0 ? mark.alternative : mark.fix;
}

}  // namespace language
