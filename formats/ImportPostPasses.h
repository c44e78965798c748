// The passes over the importer's chunk list after the Markdown parse:
// chapter labels and headings written as plain lines, tables of contents,
// chapter subtitles, dialogue exchanges, and block sizes.
//
// Each pass takes the whole list and returns the new one; structured chunks
// are left alone unless said. Lengths count UTF-16 units. Pure; never fail.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/ImportChunk.h"

namespace formats {

using ImportChunkList = std::vector<ImportChunk>;

// "Chapter One" followed by "## The Storm" becomes "## Chapter One: The Storm".
ImportChunkList MergeChapterLabels(ImportChunkList chunks);
// Chapters headed by a numeral, alone or before a title ("I. The Arrival",
// a bare "I", "12. Arrival" read as a list of one item): such lines head
// chapters where they count up from one with text between them, the count
// starting again after a division ("Book the Second"). One such line alone
// heads a chapter only right after a division; lines one after another are
// a contents list.
ImportChunkList DetectNumeralChapters(ImportChunkList chunks);
// A title of one to three short lines and a byline under it ("by Marta
// Ellory") before the first chapter become one structured body chunk: the
// book's title block, front matter, no chapter.
ImportChunkList DetectTitleBlock(ImportChunkList chunks);
// Heading-like lines become chapters; three or more close together, or a
// run of short lines naming three headings found again further on, are a
// table of contents and become one structured chunk. Where chapters are
// headed by labels or numbers, heading-like lines before the first of them
// (a title in capitals) stay structured body chunks: front matter. Label
// lines with a colon and a description next to one another ("Act I: The
// breakfast room.", "Act II: The garden.") are the entries of a list and
// stay body text.
ImportChunkList DetectProseChapters(ImportChunkList chunks);
// A chapter takes a following short line that reads as no sentence as its
// second line (ReadsAsSentence: "On my return, I found the following note
// from my brother:--" stays the chapter's first paragraph); the punctuation
// test looks through closing quotes and brackets. A bare label written as a
// plain line ("CHAPTER 3") takes the plain-line heading right after it
// that names no number ("THE WINTER LEDGER") as its title: one chapter
// "CHAPTER 3: THE WINTER LEDGER".
ImportChunkList AttachChapterSubtitles(ImportChunkList chunks);
// Dialogue paragraphs with the short narration between them become one chunk.
ImportChunkList JoinDialogueRuns(ImportChunkList chunks);
// The longest narration a dialogue run takes in.
inline constexpr size_t kDialogueNarrationLength = 250;
// Chunks shorter than `orphanMaxLength` join a neighbour of the same kind
// (both holding dialogue or neither), the one before them first.
ImportChunkList MergeShortChunks(ImportChunkList chunks, uint64_t orphanMaxLength);
// Prose chunks longer than `maxBlockLength` are cut at line breaks or
// sentence ends near half that length, else between words.
ImportChunkList SplitLongChunks(ImportChunkList chunks, uint64_t maxBlockLength);

// A chapter headed as a division ("Book the First--The Harbour", "Part I")
// that holds chapters (its first chapter follows it with no prose between)
// takes no number: it opens a part of the book, and the chapters inside it
// keep the count.
void MarkDivisions(ImportChunkList& chunks);

// Where chapters are numbered by a run of headings that name their number
// ("CHAPTER I" ... "CHAPTER IV"), only that run is counted: a heading of
// another kind before, between or after it ("PREFACE", "NOTE", "Finale", a
// run of "Letter 1" ... before "Chapter 1") opens a chapter that takes no
// number, so the count agrees with the labels. The run is that of "Chapter"
// headings where there are two or more, else the largest run of two or more
// headings of one kind (the first of equals); without one nothing changes.
// Bare numerals under a heading level that carries titles ("### I" in "##
// The Lamplighter's Wager") number sections, not chapters, and are no run.
void NumberOnlyTheLabelledRun(ImportChunkList& chunks);

// "THE END" or "FINIS" as the book's last heading closes its text: a line
// of the body, not a chapter.
void KeepClosingLineInBody(ImportChunkList& chunks);

// Where to cut `text` so that the first piece stays within `maxBlockLength`;
// never inside a word unless one word is longer than that, and never inside
// a surrogate pair.
size_t FindSplitPoint(std::u16string_view text, uint64_t maxBlockLength);

}  // namespace formats
