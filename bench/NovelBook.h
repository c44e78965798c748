// The generated 150,000-word novel as books for the benchmarks.
#pragma once

#include <random>
#include <string>

#include "bench/NovelText.h"
#include "model/BookData.h"

namespace bench {

// Appends a block of one version holding `text`; block and version take the
// next id.
inline void AddBlock(BookData& book, std::u16string text, uint8_t structure) {
  BookBlock block;
  block.id = uint32_t(book.blocks.size() + 1);
  block.structure = structure;
  BlockVersion version;
  version.id = block.id;
  version.SetText(std::move(text));
  block.versions.push_back(std::move(version));
  book.blocks.push_back(std::move(block));
}

// For typesetting: 40 chapters of 75 paragraphs of 50 words in Liberation
// Serif, a drop cap and lead-in at every chapter opening, chapters numbered
// in words.
inline BookData MakeTypesetNovel() {
  BookData novel;
  novel.title = u"The Generated Novel";
  novel.author = u"A. Bench";
  novel.printStyle.bodyFont = u"Liberation Serif";
  novel.printStyle.firstLine = 3;  // drop cap and lead-in
  novel.printStyle.dropCap = 1;    // a glyph of the body face
  novel.printStyle.numbering = 3;
  std::mt19937 random(1342);
  for (int c = 0; c < 40; ++c) {
    AddBlock(novel, u"# A Chapter Title", kStructureChapter);
    std::u16string body;
    for (int p = 0; p < 75; ++p) {
      if (p) body += u'\n';
      body += Paragraph(random, 50);
    }
    AddBlock(novel, std::move(body), kStructureBody);
  }
  return novel;
}

// The novel as the block view's benchmarks see it: 3,000 text blocks of 50
// words, a chapter heading block before every hundredth, the first block
// selected.
inline BookData MakeBlockViewNovel() {
  std::mt19937 random(1342);
  BookData novel;
  for (int i = 0; i < 3000; ++i) {
    if (i % 100 == 0) AddBlock(novel, u"# Chapter " + std::u16string(1, char16_t(u'A' + (i / 100) % 26)), kStructureChapter);
    AddBlock(novel, Paragraph(random, 50), kStructureBody);
  }
  novel.selectedBlockId = 1;
  return novel;
}

}  // namespace bench
