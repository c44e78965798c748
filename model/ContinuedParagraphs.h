// Paragraphs that an import cut into several blocks, joined back: the book as
// the exports and the typesetter read it, where a block marked as continuing
// the paragraph before it is one paragraph with that block.
#pragma once

#include <optional>
#include <string_view>

#include "model/BookData.h"

namespace model {

// What stands between a block and the block it continues: a line feed (a new
// paragraph) for kContinuationNone, one space, or nothing.
std::u16string_view ContinuationSeparator(uint8_t continuation);

// True when `block` continues the last paragraph of `previous`: both are body
// text blocks with a live version and `block` carries a continuation mark.
bool ContinuesParagraph(const BookBlock& previous, const BookBlock& block);

// The book with every continuing block joined to the live text of the block
// before it (the block itself left out). A book without such blocks is not
// copied: `Get` then gives the book that was passed in, which must outlive
// this object.
class JoinedParagraphs {
 public:
  explicit JoinedParagraphs(const BookData& book);
  const BookData& Get() const { return joined_ ? *joined_ : book_; }

 private:
  const BookData& book_;
  std::optional<BookData> joined_;
};

}  // namespace model
