// Joining the blocks of a cut paragraph back into one.
#include "model/ContinuedParagraphs.h"

#include <algorithm>
#include <string>

namespace model {

// Decides which blocks continue the one before them and builds a book with such runs merged. The
// JoinedParagraphs constructor first scans neighbouring pairs and copies the book only if some
// pair joins; otherwise `joined_` stays empty and `Get` returns the caller's book.
std::u16string_view ContinuationSeparator(uint8_t continuation) {
  switch (continuation) {
    case kContinuationSpace: return u" ";
    case kContinuationDirect: return u"";
    default: return u"\n";
  }
}

bool ContinuesParagraph(const BookBlock& previous, const BookBlock& block) {
  auto isBodyText = [](const BookBlock& b) {
    return b.kind == kBlockText && b.structure == kStructureBody && b.LiveVersion() != nullptr;
  };
  return block.continuation != kContinuationNone && isBodyText(block) && isBodyText(previous);
}

JoinedParagraphs::JoinedParagraphs(const BookData& book) : book_(book) {
  bool any = false;
  for (size_t i = 1; i < book.blocks.size() && !any; ++i) any = ContinuesParagraph(book.blocks[i - 1], book.blocks[i]);
  if (!any) return;
  BookData joined = book;
  joined.blocks.clear();
  joined.blocks.reserve(book.blocks.size());
  for (const BookBlock& block : book.blocks) {
    // Compares with the last block kept, which may already hold merged text, so a run A, B, C
    // collapses into A.
    if (!joined.blocks.empty() && ContinuesParagraph(joined.blocks.back(), block)) {
      BookBlock& target = joined.blocks.back();
      // An index past the end picks the last version. With no versions `size() - 1` would wrap
      // round, but ContinuesParagraph has already required a live version.
      BlockVersion& live = target.versions[std::min<size_t>(target.liveIndex, target.versions.size() - 1)];
      std::u16string text = live.text.str();
      text += ContinuationSeparator(block.continuation);
      text += block.LiveVersion()->text.str();
      live.SetText(std::move(text));
      continue;
    }
    joined.blocks.push_back(block);
  }
  joined_ = std::move(joined);
}

}  // namespace model
