// The editor's copy: a double-spaced manuscript of the whole book, one
// chapter or chosen blocks, made as a book of its own (plain house style,
// single-sided pages with a wide right margin, planning blocks quoted where
// they stand, a title page for the whole book) for the typesetter to set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/BookData.h"

namespace typeset {

enum EditorsCopyScope : int32_t { kEditorsCopyEverything = 0, kEditorsCopyChapter = 1, kEditorsCopySelectedBlocks = 2 };

// The setup's choices; stored under the profile section "EditorsCopy" with
// the value names in the comments.
struct EditorsCopySettings {
  int32_t scope = kEditorsCopyEverything;  // "Scope"
  bool blockNumbers = true;                // "BlockNumbers"
  bool summary = false;                    // "Summary"
  bool lore = false;                       // "Lore"
  bool outline = false;                    // "Outline"
  bool notes = false;                      // "Notes"
  friend bool operator==(const EditorsCopySettings&, const EditorsCopySettings&) = default;
};

// Margins of the manuscript page, in points.
inline constexpr double kEditorsCopyLeftMargin = 72;
inline constexpr double kEditorsCopyRightMargin = 108;

// A planning block's text as a Markdown quotation: each non-blank line,
// trimmed of blanks, tabs, CR and LF, becomes LF + "> " + line, the first one
// labelled "Summary: ", "Lore: ", "Outline: " or "Notes: " by `kind`
// (a BlockKind). Empty when the text holds only blanks.
std::u16string QuotePlanningBlock(uint32_t kind, std::u16string_view text);

// The word count a title page announces: rounded to hundreds, at least 100
// for a book with any words.
uint64_t RoundedWordCount(uint64_t words);

// The manuscript book: `source` with the plain style and page setup of the
// copy on a sheet of `pageWidth` x `pageHeight` points, and as blocks the
// text and picture blocks flagged in `blockSet` (one flag per source block,
// missing flags read as off), the planning blocks the settings ask for as
// quotations, and for scope Everything a title page with the title
// ("Untitled" when empty), the author, the rounded word count and the date.
BookData BuildEditorsCopy(const BookData& source, const std::vector<bool>& blockSet,
                          const EditorsCopySettings& settings, double pageWidth, double pageHeight,
                          std::u16string_view title, std::u16string_view author, std::u16string_view date);

// The page header's parts: the author's last word, and the title cut to at
// most 40 UTF-16 units (39 and an ellipsis when longer).
std::u16string HeaderSurname(std::u16string_view author);
std::u16string HeaderShortTitle(std::u16string_view title);
// "Surname / Short title / 7"; without a surname "Short title / 7".
std::u16string PageHeaderText(std::u16string_view surname, std::u16string_view shortTitle, int32_t pageNumber);

}  // namespace typeset
