// The generated 150,000-word novel as a book for the typesetting benchmarks:
// 40 chapters of 75 paragraphs of 50 words in Liberation Serif, a drop cap
// and lead-in at every chapter opening, chapters numbered in words.
#pragma once

#include <random>
#include <string>

#include "bench/NovelText.h"
#include "model/BookData.h"

namespace bench {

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

}  // namespace bench
