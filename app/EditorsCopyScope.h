// What the printed editor's copy covers: the chapters its setup offers by
// name, the blocks of a chosen scope, and the plain text blocks it adds to
// its private copy of the book.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/ChapterOutline.h"
#include "model/BookData.h"

namespace app {

// Scopes of the editor's copy.
enum EditorsCopyScopeKind : int { kScopeEverything = 0, kScopeChapter = 1, kScopeSelectedBlocks = 2 };

struct ScopeChoice {
  std::u16string name;      // shown in the chapter drop-down, unique
  size_t outlineIndex = 0;  // the group in the chapter outline
  friend bool operator==(const ScopeChoice&, const ScopeChoice&) = default;
};

// One choice per outline group that is not a title page, in outline order:
// "Front matter", "3 - The Storm", "Untitled chapter (2)", ...
std::vector<ScopeChoice> ChapterScopeChoices(const std::vector<OutlineChapter>& outline);

// One flag per block of the book: all of them, one outline group's blocks
// (none when `chapterIndex` names no group), the selected ids, or none for
// an unknown scope.
std::vector<bool> BlocksInScope(const BookData& book, int scope, int chapterIndex,
                                const std::vector<uint32_t>& selectedIds);

// A text block with one version holding `text` and its word count.
BookBlock MakeTextBlock(uint32_t id, uint8_t structure, std::u16string text);

// The UTF-8 form of a UTF-16 text; invalid units become U+FFFD.
std::string WideToUtf8(std::u16string_view text);

}  // namespace app
