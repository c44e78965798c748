// Chapter choices and block scopes of the editor's copy.
#include "app/EditorsCopyScope.h"

#include <algorithm>
#include <set>

#include "platform/TextConvert.h"

namespace app {

std::vector<ScopeChoice> ChapterScopeChoices(const std::vector<OutlineChapter>& outline) {
  std::vector<ScopeChoice> choices;
  std::set<std::u16string> given;
  for (size_t i = 0; i < outline.size(); ++i) {
    const auto& group = outline[i];
    // Skipped title pages make positions in the choices differ from positions in the outline,
    // which is why each choice carries its outline index.
    if (group.titlePage) continue;
    std::u16string name;
    if (group.frontMatter) {
      name = u"Front matter";
    } else {
      name = group.caption.empty() ? group.label : group.caption;
      // Turns the caption's three spaces into a dash: for number 3, "3   The Storm" loses the
      // prefix "3   " and becomes "3 - The Storm". Captions without that exact prefix stay as they
      // are.
      const auto numberPrefix = platform::Utf8ToUtf16(std::to_string(group.number)) + u"   ";
      if (group.number > 0 && name.starts_with(numberPrefix)) {
        name = numberPrefix.substr(0, numberPrefix.size() - 3) + u" - " + name.substr(numberPrefix.size());
      }
    }
    if (name.empty()) name = u"Chapter";
    if (given.contains(name)) {
      // A numbered name may itself be taken by a real heading, so counting goes on until one is
      // free: "Storm", "Storm (2)", "Storm" ends with "Storm (3)".
      for (int n = 2;; ++n) {
        auto numbered = name + u" (" + platform::Utf8ToUtf16(std::to_string(n)) + u")";
        if (!given.contains(numbered)) {
          name = std::move(numbered);
          break;
        }
      }
    }
    given.insert(name);
    choices.push_back({std::move(name), i});
  }
  return choices;
}

std::vector<bool> BlocksInScope(const BookData& book, int scope, int chapterIndex,
                                const std::vector<uint32_t>& selectedIds) {
  std::vector<bool> inScope(book.blocks.size(), false);
  if (scope == kScopeEverything) {
    std::fill(inScope.begin(), inScope.end(), true);
  } else if (scope == kScopeChapter) {
    // The index counts groups of this freshly built outline, title pages included, so callers pass
    // a choice's outlineIndex rather than its place in the drop-down.
    const auto outline = BuildChapterOutline(book);
    if (chapterIndex >= 0 && static_cast<size_t>(chapterIndex) < outline.size()) {
      const auto index = static_cast<size_t>(chapterIndex);
      // A group runs up to the next group's first block, the last one to the book's end. With
      // groups starting at 0, 4 and 9 in 12 blocks, index 1 covers blocks 4 to 8 and index 2
      // covers 9 to 11.
      const size_t end = index + 1 < outline.size() ? outline[index + 1].firstBlockIndex : book.blocks.size();
      for (size_t i = outline[index].firstBlockIndex; i < end; ++i) inScope[i] = true;
    }
  } else if (scope == kScopeSelectedBlocks) {
    // Repeated ids collapse in the set, and ids that no block has mark nothing.
    const std::set<uint32_t> selected(selectedIds.begin(), selectedIds.end());
    for (size_t i = 0; i < book.blocks.size(); ++i) inScope[i] = selected.contains(book.blocks[i].id);
  }
  return inScope;
}

BookBlock MakeTextBlock(uint32_t id, uint8_t structure, std::u16string text) {
  BookBlock block;
  block.id = id;
  block.structure = structure;
  block.kind = kBlockText;
  block.paragraphStyle = kStyleParagraph;
  block.numbered = true;
  block.expanded = false;
  // Both indexes point at the single version appended below, so the block must not be returned
  // without it.
  block.liveIndex = 0;
  block.editIndex = 0;
  BlockVersion version;
  version.SetText(std::move(text));
  block.versions.push_back(std::move(version));
  return block;
}

std::string WideToUtf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

}  // namespace app
