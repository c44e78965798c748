// Books and renderers for the block view tests: the shipped fonts of the
// source tree, 96 dpi, and a body family from Debian's fonts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockview/BlockRenderer.h"
#include "platform/Dpi.h"
#include "tests/support/ShippedFontFiles.h"
#include "typeset/ShippedFonts.h"

namespace blockview::test {

// Builds small books in memory and gives each test a new renderer over one of them. SetUp chooses
// the fonts and the dpi source first; a test then makes a book with MakeBook and passes it to
// Attach. The renderer gets a pointer to the book, so a test can edit the book in place and have
// the renderer read it again.
inline void UseTestFonts() { typeset::SetShippedFontsFolder(testing_support::ShippedFontsSourceFolder()); }

struct BlockSpec {
  BlockSpec(std::u16string t, uint8_t s = kStructureBody, uint32_t k = kBlockText, std::u16string n = {})
      : text(std::move(t)), structure(s), kind(k), note(std::move(n)) {}
  std::u16string text;
  uint8_t structure = kStructureBody;
  uint32_t kind = kBlockText;
  std::u16string note;
};

inline BookData MakeBook(const std::vector<BlockSpec>& specs) {
  BookData book;
  book.printStyle.bodyFont = u"Liberation Serif";
  // Ids start at 1 and follow the order of the specs, so the block at index 4 has id 5.
  uint32_t id = 1;
  for (const BlockSpec& spec : specs) {
    BookBlock block;
    block.id = id;
    block.kind = spec.kind;
    block.structure = spec.structure;
    block.note = spec.note;
    // A picture block gets no version and the text of its spec is dropped, so versions[0] exists
    // for the other kinds only.
    if (spec.kind != kBlockPicture) {
      BlockVersion version;
      version.id = id;
      version.SetText(spec.text);
      block.versions.push_back(std::move(version));
    }
    book.blocks.push_back(std::move(block));
    ++id;
  }
  return book;
}

// A renderer at 96 dpi with a 1064-pixel view (an inner column of 900).
class RendererTest : public testing::Test {
 protected:
  void SetUp() override {
    UseTestFonts();
    platform::SetDpiSource({});
  }
  void TearDown() override { platform::SetDpiSource({}); }

  // Nothing is laid out here: the caller still has to call Reflow or EnsureBodyFont.
  void Attach(BookData& book, int32_t viewWidth = 1064) {
    renderer_ = std::make_unique<CBlockRenderer>();
    renderer_->viewRect = {0, 0, viewWidth, 800};
    renderer_->SetBook(&book);
  }
  CBlockRenderer& R() { return *renderer_; }

  std::unique_ptr<CBlockRenderer> renderer_;
};

inline std::u16string RowText(const LayoutLine& row) {
  std::u16string text;
  for (const LineAtom& atom : row.atoms) text += atom.text;
  return text;
}

}  // namespace blockview::test
