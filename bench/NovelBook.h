// The generated 150,000-word novel as books for the benchmarks.
#pragma once

#include <random>
#include <string>

#include "bench/NovelText.h"
#include "model/BookData.h"

namespace bench {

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
  uint32_t id = 1;
  const auto add = [&](std::u16string text, uint8_t structure) {
    BookBlock block;
    block.id = id++;
    block.structure = structure;
    BlockVersion version;
    version.SetText(std::move(text));
    block.versions.push_back(std::move(version));
    novel.blocks.push_back(std::move(block));
  };
  for (int c = 0; c < 40; ++c) {
    add(u"# A Chapter Title", kStructureChapter);
    std::u16string body;
    for (int p = 0; p < 75; ++p) {
      if (p) body += u'\n';
      body += Paragraph(random, 50);
    }
    add(std::move(body), kStructureBody);
  }
  return novel;
}

// The novel as the block view's benchmarks see it: 3,000 text blocks of 50
// words, a chapter heading block before every hundredth, the first block
// selected.
inline BookData MakeBlockViewNovel() {
  std::mt19937 random(1342);
  BookData novel;
  uint32_t id = 1;
  const auto add = [&](std::u16string text, uint8_t structure) {
    BookBlock block;
    block.id = id++;
    block.structure = structure;
    BlockVersion version;
    version.id = block.id;
    version.SetText(std::move(text));
    block.versions.push_back(std::move(version));
    novel.blocks.push_back(std::move(block));
  };
  for (int i = 0; i < 3000; ++i) {
    if (i % 100 == 0) add(u"# Chapter " + std::u16string(1, char16_t(u'A' + (i / 100) % 26)), kStructureChapter);
    add(Paragraph(random, 50), kStructureBody);
  }
  novel.selectedBlockId = 1;
  return novel;
}

}  // namespace bench
