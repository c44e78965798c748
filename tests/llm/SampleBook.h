// A short sample book for the prompt tests: a chapter with lore, summaries,
// a picture, notes and empty blocks around paragraph 11, and a summary block
// (16) at its end.
#pragma once

#include <cstdint>
#include <string>

#include "model/BookData.h"

namespace llm_test {

// Builds a fixed book in memory for tests that assemble prompts. Block makes a block with one
// version, and SampleBook strings sixteen of them together in id order, giving by hand the ones
// that need a structure mark, a second version or no version at all. Tests can name a block by its
// id, which is its position counted from 1, so a new block belongs at the end or shifts what they
// rely on. Version ids are ten times the block id, which leaves room for further versions of the
// same block.
inline BookBlock Block(uint32_t id, uint32_t kind, std::u16string text) {
  BookBlock block;
  block.id = id;
  block.kind = kind;
  BlockVersion version;
  version.id = id * 10;
  version.SetText(std::move(text));
  block.versions.push_back(std::move(version));
  return block;
}

// Returns a fresh copy on each call, so a test may alter its book without affecting another.
inline BookData SampleBook() {
  BookData book;
  BookBlock heading = Block(1, kBlockText, u"# Chapter One: The Moor");
  heading.structure = kStructureChapter;
  book.blocks.push_back(heading);
  book.blocks.push_back(Block(2, kBlockLore, u"Thornfield is a grey manor on the moor, three miles from Hay."));
  book.blocks.push_back(Block(3, kBlockSummary, u"Jane leaves Lowood and travels north to take up a post as governess."));
  book.blocks.push_back(Block(4, kBlockText, u"The coach set me down at the inn after dark."));
  book.blocks.push_back(Block(5, kBlockText, u"Mrs Fairfax met me in the hall with a candle and a kind word."));
  // Built without Block because that helper would add a text version; the picture's version list
  // stays empty.
  BookBlock picture;
  picture.id = 6;
  picture.kind = kBlockPicture;
  book.blocks.push_back(picture);
  book.blocks.push_back(Block(7, kBlockLore, u"Mr Rochester is the master of Thornfield; he is often away."));
  book.blocks.push_back(Block(8, kBlockSummary, u"Jane settles in; Adèle is her pupil; the house is quiet."));
  // An empty text block between filled ones, unlike the picture: it has a version, and that
  // version holds no text.
  book.blocks.push_back(Block(9, kBlockText, u""));
  book.blocks.push_back(Block(10, kBlockText, u"January passed in lessons and long walks."));
  BookBlock current = Block(11, kBlockText, u"I walked out to post a letter, the lane was hard with frost.");
  BlockVersion edit;
  // Follows 110, the id Block gave the first version of block 11.
  edit.id = 111;
  edit.SetText(u"I walked to Hay to post a letter; the lane was hard with frost — and silent.");
  current.versions.push_back(edit);
  // Versions count from 0, so 1 is the edit just appended. The two wordings differ (only the edit
  // names Hay), which shows which version a prompt used.
  current.editIndex = 1;
  book.blocks.push_back(current);
  book.blocks.push_back(Block(12, kBlockText, u"A horse came down the lane, and a great dog before it."));
  book.blocks.push_back(Block(13, kBlockNotes, u"Check the date of the ride."));
  book.blocks.push_back(Block(14, kBlockText, u"The horse slipped on the ice and threw its rider."));
  book.blocks.push_back(Block(15, kBlockText, u"\"Stand aside,\" he said, and I did not."));
  book.blocks.push_back(Block(16, kBlockSummary, u""));
  return book;
}

}  // namespace llm_test
