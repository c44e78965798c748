// The text commands of the document: splitting a block at a position or by
// the Markdown importer, joining two blocks, summary points, and Replace All.
#include "document/TextCommands.h"

#include <algorithm>
#include <utility>

#include "blockview/TextPosition.h"
#include "document/BrindlecastDoc.h"
#include "model/ContinuedParagraphs.h"
#include "document/ChapterDetection.h"
#include "formats/MarkdownBlockImporter.h"
#include "model/ChapterList.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"
#include "text/ExportText.h"

namespace {

using text::TrimLineWhitespace;

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Lower case of one UTF-16 unit; units whose lower case would not fit in
// one unit stay as they are, so positions in both copies agree.
char16_t LowerUnit(char16_t c) {
  // Half of a surrogate pair has no lower case of its own. Letters above U+FFFF therefore keep
  // their case in both copies and match only in the same case.
  if (IsSurrogate(c)) return c;
  const char32_t lower = platform::unicode::ToLower(c);
  return lower <= 0xFFFF && !IsSurrogate(static_cast<char16_t>(lower)) ? static_cast<char16_t>(lower) : c;
}

// The result has as many units as the input. ReplaceAllInText relies on this when it uses a
// position found in the lowered copy on the original text.
std::u16string LowerUnits(std::u16string_view text) {
  std::u16string lower(text);
  for (auto& c : lower) c = LowerUnit(c);
  return lower;
}

// The character that ends just before `end` (a surrogate pair decoded).
char32_t CharBefore(std::u16string_view text, size_t end) {
  const char16_t last = text[end - 1];
  // `end` must be at least 1. The halves are joined only when both are there; a lone half is
  // returned as it is. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
  if (last >= 0xDC00 && last <= 0xDFFF && end >= 2 && text[end - 2] >= 0xD800 && text[end - 2] <= 0xDBFF) {
    return 0x10000 + ((char32_t(text[end - 2]) - 0xD800) << 10) + (last - 0xDC00);
  }
  return last;
}

// The forward counterpart of CharBefore; `start` must lie inside the text.
char32_t CharAt(std::u16string_view text, size_t start) {
  const char16_t first = text[start];
  if (first >= 0xD800 && first <= 0xDBFF && start + 1 < text.size() && text[start + 1] >= 0xDC00 &&
      text[start + 1] <= 0xDFFF) {
    return 0x10000 + ((char32_t(first) - 0xD800) << 10) + (text[start + 1] - 0xDC00);
  }
  return first;
}

// Both apostrophes count as part of a word, so a whole-word search for "don" does not match inside
// "don't", whichever apostrophe the text uses.
bool IsWordCharacter(char32_t c) {
  return platform::unicode::IsAlphaNumeric(c) || c == U'\'' || c == U'_' || c == U'\u2019';
}

// The importer's pieces of one text block's only version, as blocks; empty when fewer than `minimum` pieces are usable. The first keeps
// the block's id and version id; later ones take fresh ids from the document.
std::vector<BookBlock> BlocksFromPieces(CBrindlecastDoc& doc, const BookBlock& source,
                                        const std::vector<formats::ImportChunk>& chunks, size_t minimum) {
  const BlockVersion& version = source.versions.front();
  // Runs in step with `continuations`: entry i of both describes the same usable piece.
  std::vector<std::pair<std::u16string, uint8_t>> used;
  std::vector<uint8_t> continuations;
  for (const auto& chunk : chunks) {
    std::u16string text = TrimLineWhitespace(chunk.text);
    // Page and scene breaks carry their meaning in the role, so they are kept even without text,
    // while other blank pieces are dropped.
    const bool isBreak = chunk.role == kStructurePageBreak || chunk.role == kStructureSceneBreak;
    if (!text.empty() || isBreak) {
      used.emplace_back(std::move(text), chunk.role);
      continuations.push_back(chunk.continuation);
    }
  }
  std::vector<BookBlock> blocks;
  // Tested before the loop takes ids from the document, so a refused split uses none up.
  if (used.size() < minimum) return blocks;
  for (size_t i = 0; i < used.size(); ++i) {
    BookBlock block;
    block.kind = source.kind;
    block.paragraphStyle = source.paragraphStyle;
    BlockVersion& piece = block.versions.emplace_back();
    piece.grade = version.grade;
    piece.colour = version.colour;
    piece.SetText(std::move(used[i].first));
    const uint8_t role = used[i].second;
    if (i == 0) {
      block.id = source.id;
      piece.id = version.id;
      block.expanded = source.expanded;
      // The first piece still continues whatever the whole block continued.
      block.continuation = source.continuation;
    } else {
      block.id = doc.nextBlockId++;
      piece.id = doc.nextVersionId++;
      block.continuation = continuations[i];
    }
    // The importer sees only the text. When it calls the first piece plain body, the block's own
    // structure wins, so a chapter whose opening reads as body stays a chapter. Any other
    // differing role replaces the structure.
    if (i == 0 && (role == kStructureBody || role == source.structure)) {
      block.note = source.note;
      block.structure = source.structure;
      block.numbered = source.numbered;
    } else {
      block.structure = role;
    }
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// Demotes the chapter headings among the flagged blocks that the book's
// chapter level says are not chapters.
document::ChapterDetectionResult CleanUpChapters(BookData& book, const std::vector<bool>& flagged) {
  // The outline is built from the book as it stands, so the new blocks must already be in place
  // and `flagged` must have one entry for each block, in the same order.
  auto result = document::DetectChapterHeadings(model::BuildBlockOutline(book), flagged);
  for (size_t index : result.demote) {
    if (index < book.blocks.size()) book.blocks[index].structure = kStructureBody;
  }
  return result;
}

// An empty description means there is nothing to tell, and then the status line keeps its text.
void ShowChapterChange(document::IDocumentHost* host, const document::ChapterDetectionResult& result) {
  const std::u16string message = document::DescribeChapterChange(result);
  if (host && !message.empty()) host->ShowStatus(message);
}

// The lines of a text (without their line feeds), each with whether it is
// a heading line of level 1 to 3 outside fenced code and that level.
struct TextLine {
  std::u16string_view text;
  int level = 0;
};

// The returned lines are views into `text`, which has to outlive them.
std::vector<TextLine> HeadingLines(std::u16string_view text) {
  std::vector<TextLine> lines;
  bool inFence = false;
  size_t start = 0;
  // The loop also runs with start equal to the size, so "a\n" gives two lines, "a" and an empty
  // one, and an empty text gives one empty line. After the last line start is one past the size
  // and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    TextLine line{text.substr(start, end - start), 0};
    const std::u16string trimmed = TrimLineWhitespace(line.text);
    if (trimmed.rfind(u"```", 0) == 0 || trimmed.rfind(u"~~~", 0) == 0) {
      // The fence line itself and the lines inside keep level 0, so a "# comment" in a code sample
      // is not taken for a heading.
      inFence = !inFence;
    } else if (!inFence) {
      int level = 0;
      // Headings of level 4 and deeper stay level 0 and are treated as body text.
      if (model::IsMarkdownHeading(line.text, &level) && level <= 3) line.level = level;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A heading line's text without its opening marks and any closing run of '#'.
std::u16string HeadingText(std::u16string_view line) {
  std::u16string text = TrimLineWhitespace(line);
  text = TrimLineWhitespace(std::u16string_view(text).substr(text.find_first_not_of(u'#')));
  // A closing run counts only when a blank stands before it. "Title ##" loses its marks, while in
  // "About C#" the last other character is the C and the text is kept whole.
  const size_t closing = text.find_last_not_of(u'#');
  if (closing != std::u16string::npos && closing + 1 < text.size() && (text[closing] == u' ' || text[closing] == u'\t')) {
    text = TrimLineWhitespace(std::u16string_view(text).substr(0, closing));
  }
  return text;
}

}  // namespace

namespace document {

bool HasMarkdownHeadingLine(std::u16string_view text) {
  for (const auto& line : HeadingLines(text)) {
    if (line.level > 0) return true;
  }
  return false;
}

// Body lines are gathered until a heading or the end closes them. "Intro\n# One\nText" gives Intro
// with style 0, One with style 1 and Text with style 0. A blank text gives no pieces.
std::vector<MarkdownHeadingPiece> SplitMarkdownHeadingPieces(std::u16string_view text) {
  std::vector<MarkdownHeadingPiece> pieces;
  std::u16string body;
  // Blank lines between two headings trim to nothing and make no piece; the gathered text is
  // cleared in either case.
  auto flush = [&] {
    std::u16string trimmed = TrimLineWhitespace(body);
    if (!trimmed.empty()) pieces.push_back({std::move(trimmed), 0});
    body.clear();
  };
  for (const auto& line : HeadingLines(text)) {
    if (line.level == 0) {
      // The line feed goes between lines only. Blank lines before the first text leave body empty
      // and so add nothing, while those inside the text are kept.
      if (!body.empty()) body += u'\n';
      body += line.text;
      continue;
    }
    flush();
    pieces.push_back({HeadingText(line.text), line.level});
  }
  // The text after the last heading has no later heading to close it.
  flush();
  return pieces;
}

// Searches in the lowered copies but copies from the original, so text outside the matches keeps
// its case. The replacement goes into a separate result and is not searched again, which lets it
// contain the search text. With no match `text` stays as it was.
uint32_t ReplaceAllInText(std::u16string& text, std::u16string_view find, std::u16string_view replacement,
                          bool matchCase, bool wholeWord) {
  if (find.empty() || text.empty()) return 0;
  const std::u16string haystack = matchCase ? text : LowerUnits(text);
  const std::u16string needle = matchCase ? std::u16string(find) : LowerUnits(find);
  std::u16string result;
  uint32_t count = 0;
  size_t copied = 0;
  size_t from = 0;
  while (true) {
    const size_t k = haystack.find(needle, from);
    if (k == std::u16string::npos) break;
    const size_t end = k + needle.size();
    // The neighbours are read from the original text, with surrogate pairs joined, so a letter
    // above U+FFFF also counts as part of a word. The start and end of the text count as word
    // boundaries.
    if (wholeWord && ((k > 0 && IsWordCharacter(CharBefore(text, k))) ||
                      (end < text.size() && IsWordCharacter(CharAt(text, end))))) {
      // Moves on by one unit, not by the whole match, because the next match may overlap the
      // rejected one. Searching "xx x x" for the whole word "x x", the hit at 1 fails and the one
      // at 3 is still found.
      from = k + 1;
      continue;
    }
    // `copied` does not move when a match is rejected, so the rejected text is carried over here
    // as part of the gap before the next replacement.
    result.append(text, copied, k - copied);
    result.append(replacement);
    copied = end;
    from = end;
    ++count;
  }
  if (count == 0) return 0;
  result.append(text, copied, std::u16string::npos);
  text = std::move(result);
  return count;
}

}  // namespace document

// Changes the book without recording an undo step; SplitAndRecord does that around it. `position`
// counts UTF-16 units in the live version. On false neither the book nor newBlockId has changed.
bool CBrindlecastDoc::SplitBlockAtPosition(uint32_t blockId, size_t position, uint32_t& newBlockId) {
  const int index = book.IndexOfBlock(blockId);
  if (index < 0) return false;
  const BookBlock& block = book.blocks[static_cast<size_t>(index)];
  if (block.IsPicture() || block.liveIndex >= block.versions.size()) return false;
  const std::u16string& live = block.versions[block.liveIndex].text.str();
  if (position >= live.size()) return false;
  // A line feed at the position goes to the first half: for "One\nTwo" and position 3, h is 4 and
  // the second half starts at the T.
  const size_t h = position + (live[position] == u'\n' ? 1 : 0);
  // Both halves must hold more than whitespace. This is tested before any id is taken, so a
  // refused split leaves no trace.
  if (TrimLineWhitespace(std::u16string_view(live).substr(0, position)).empty() ||
      TrimLineWhitespace(std::u16string_view(live).substr(h)).empty()) {
    return false;
  }

  // The first half starts as a full copy and so keeps the block's id, note and structure. The
  // second is built field by field and begins without a note.
  BookBlock first = block;
  BookBlock second;
  second.id = nextBlockId++;
  second.kind = block.kind;
  second.paragraphStyle = block.paragraphStyle;
  second.expanded = block.expanded;
  second.liveIndex = block.liveIndex;
  second.editIndex = block.editIndex;
  for (size_t i = 0; i < block.versions.size(); ++i) {
    const std::u16string& text = block.versions[i].text.str();
    // The other versions are worded differently, so the cut is mapped from the live text to the
    // matching place in each. The limit keeps substr within a version shorter than the mapped
    // position.
    const size_t at = i == block.liveIndex ? h : std::min(blockview::MapTextPosition(live, text, position), text.size());
    first.versions[i].SetText(TrimLineWhitespace(std::u16string_view(text).substr(0, at)));
    BlockVersion& tail = second.versions.emplace_back();
    tail.id = nextVersionId++;
    tail.grade = block.versions[i].grade;
    tail.colour = block.versions[i].colour;
    tail.SetText(TrimLineWhitespace(std::u16string_view(text).substr(at)));
  }
  newBlockId = second.id;
  // Both halves are complete by now. `block` and `live` refer into the book and must not be used
  // after this assignment and the insert.
  book.blocks[static_cast<size_t>(index)] = std::move(first);
  book.blocks.insert(book.blocks.begin() + index + 1, std::move(second));
  return true;
}

bool CBrindlecastDoc::ChangeBlockStructureAt(uint32_t blockId, size_t position) {
  if (!AllowUserEdit()) return false;
  return SplitAndRecord(blockId, position, false);
}

bool CBrindlecastDoc::MakeChapterStart(uint32_t blockId, size_t position) {
  if (!AllowUserEdit()) return false;
  return SplitAndRecord(blockId, position, true);
}

// The shared body of the two commands above. With chapterStart the first half becomes a chapter
// heading and the second an ordinary body paragraph; without it the first half keeps its
// structure.
bool CBrindlecastDoc::SplitAndRecord(uint32_t blockId, size_t position, bool chapterStart) {
  // Pending typing is committed before the snapshot, so undoing the split does not take the typing
  // back with it.
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  uint32_t newId = 0;
  if (!SplitBlockAtPosition(blockId, position, newId)) return false;
  if (chapterStart) {
    // The blocks are looked up by id after the split, since inserting into the vector can move
    // them.
    book.FindBlock(blockId)->structure = kStructureChapter;
    BookBlock* second = book.FindBlock(newId);
    second->structure = kStructureBody;
    second->paragraphStyle = kStyleParagraph;
  }
  book.selectedBlockId = blockId;
  RecordStructureChange(std::move(before), HintBlocksSplit, {blockId, newId});
  return true;
}

// Takes the state after the change itself, so callers finish every edit first, the selection
// included. Whatever changes later is not in the undo step. The views are told last, when the book
// and the history already agree.
void CBrindlecastDoc::RecordStructureChange(DocSnapshot before, DocumentUpdateHint hint,
                                            BlockStructureUpdateHint structure) {
  UndoStep step;
  step.before = std::move(before);
  step.after = TakeSnapshot();
  PushUndo(std::move(step));
  SetModifiedFlag(true);
  UpdateAllViews(hint, 0, &structure);
}

bool CBrindlecastDoc::SplitBlock(uint32_t blockId) {
  if (!AllowUserEdit()) return false;
  const int index = book.IndexOfBlock(blockId);
  if (index < 0) return false;
  // A copy, because the block is erased from the book further down and its structure is still read
  // after that.
  const BookBlock source = book.blocks[static_cast<size_t>(index)];
  // The pieces are made from a single text, so a block with several versions is refused.
  if (source.kind != kBlockText || source.versions.size() != 1) return false;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  // The block is cut where it shows its paragraphs. Short pieces do not
  // merge again as they do on an import: that merging is what made a block
  // of short paragraphs, and would leave it whole.
  formats::ImportChunkingOptions options = chunking;
  options.orphanMaxLength = 0;
  std::vector<formats::ImportChunk> chunks;
  try {
    chunks = formats::MarkdownBlockImporter::Import(options, source.versions.front().text.str(), true);
  } catch (const formats::ImportLimitError& error) {
    if (host_) host_->ShowStatus(platform::Utf8ToUtf16(error.what()));
    // Nothing has been changed yet, so the text is simply left whole and the reason is shown.
    return false;
  }
  if (chunks.size() < 2) return false;
  std::vector<BookBlock> pieces = BlocksFromPieces(*this, source, chunks, 2);
  // There can be two chunks and still fewer than two usable pieces when some are blank, and then
  // the block is left alone.
  if (pieces.size() < 2) return false;

  const size_t count = pieces.size();
  const BlockStructureUpdateHint structure{pieces[0].id, pieces[1].id};
  auto at = book.blocks.erase(book.blocks.begin() + index);
  book.blocks.insert(at, std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
  book.selectedBlockId = structure.firstBlockId;

  // Marks the blocks the clean-up may demote, which are the new pieces. For index 4 and three
  // pieces these are 4, 5 and 6.
  std::vector<bool> flagged(book.blocks.size(), false);
  for (size_t i = 0; i < count; ++i) flagged[static_cast<size_t>(index) + i] = true;
  // A block that was a chapter before the split was made so already, and its first piece is not up
  // for demotion.
  if (source.structure == kStructureChapter) flagged[static_cast<size_t>(index)] = false;
  const auto result = CleanUpChapters(book, flagged);

  // Recorded after the clean-up, so one undo takes back the split together with the demoted
  // headings.
  RecordStructureChange(std::move(before), HintBlocksSplit, structure);
  ShowChapterChange(host_, result);
  return true;
}

// Applies the importer to every text block with one version, using the document's own chunking, so
// short pieces may merge here as they do on an import. The new list is built beside the old one
// and replaces it only when at least one block changed.
bool CBrindlecastDoc::AutoSplitParagraphs() {
  if (!AllowUserEdit()) return false;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  std::vector<BookBlock> blocks;
  std::vector<bool> flagged;
  bool replaced = false;
  for (const BookBlock& block : book.blocks) {
    std::vector<BookBlock> pieces;
    if (block.kind == kBlockText && block.versions.size() == 1) {
      std::vector<formats::ImportChunk> chunks;
      try {
        chunks = formats::MarkdownBlockImporter::Import(chunking, block.versions.front().text.str(), true);
      } catch (const formats::ImportLimitError& error) {
        // The block stays as it is; the others are still split.
        if (host_) host_->ShowStatus(platform::Utf8ToUtf16(error.what()));
      }
      // One usable piece is enough here, unlike in SplitBlock: a block whose other chunks were
      // blank is replaced by the one that remains.
      if (chunks.size() >= 2) pieces = BlocksFromPieces(*this, block, chunks, 1);
    }
    if (pieces.empty()) {
      blocks.push_back(block);
      flagged.push_back(false);
      continue;
    }
    replaced = true;
    const bool several = pieces.size() >= 2;
    for (size_t i = 0; i < pieces.size(); ++i) {
      // A block that came back as a single piece was not divided, so its heading is left alone, as
      // is the first piece of a former chapter.
      flagged.push_back(several && !(i == 0 && block.structure == kStructureChapter));
      blocks.push_back(std::move(pieces[i]));
    }
  }
  if (!replaced) return false;

  book.blocks = std::move(blocks);
  const auto result = CleanUpChapters(book, flagged);
  RecordChange(std::move(before), HintRebuildAll);
  ShowChapterChange(host_, result);
  return true;
}

bool CBrindlecastDoc::MergeWithNextBlock(uint32_t blockId) {
  if (!AllowUserEdit()) return false;
  const int index = book.IndexOfBlock(blockId);
  // The last block has no next one to join.
  if (index < 0 || static_cast<size_t>(index) + 1 >= book.blocks.size()) return false;
  const BookBlock& block = book.blocks[static_cast<size_t>(index)];
  const BookBlock& next = book.blocks[static_cast<size_t>(index) + 1];
  // Blocks without versions are refused here, which also keeps the c1 - 1 and c2 - 1 below from
  // wrapping around.
  if (block.IsPicture() || next.IsPicture() || block.versions.empty() || next.versions.empty()) return false;
  if (block.structure == kStructureChapter || next.structure == kStructureChapter) return false;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();

  // The joined block gets as many versions as the larger of the two. The live indexes are limited
  // to the last version, so they can be used as subscripts.
  const size_t c1 = block.versions.size(), c2 = next.versions.size(), m = std::max(c1, c2);
  const size_t b = std::min<size_t>(block.liveIndex, c1 - 1);
  const size_t d = std::min<size_t>(next.liveIndex, c2 - 1);
  // Slot j of the next block holds its version j; swapping slots b and d
  // makes the two live versions meet.
  std::vector<std::ptrdiff_t> slot(m);
  for (size_t j = 0; j < m; ++j) slot[j] = j < c2 ? static_cast<std::ptrdiff_t>(j) : -1;
  // With two versions and b = 0 here, three versions and d = 2 in the next block, the slots 0, 1,
  // 2 become 2, 1, 0. Version 0 is then joined with the next block's live version 2. An entry of
  // -1 marks a version without a partner.
  std::swap(slot[b], slot[d]);

  std::vector<BlockVersion> joined(m);
  for (size_t j = 0; j < m; ++j) {
    // The shorter side is filled up with its live version, here and for secondText, so each joined
    // version holds text from both blocks.
    const BlockVersion& own = block.versions[j < c1 ? j : b];
    const BlockVersion* paired = slot[j] >= 0 ? &next.versions[static_cast<size_t>(slot[j])] : nullptr;
    const std::u16string& firstText = own.text.str();
    const std::u16string& secondText = (paired ? *paired : next.versions[d]).text.str();
    // No separator is put in when either text is empty or the first already ends in a line feed.
    std::u16string text = firstText;
    // A block that continues a cut paragraph joins it as it was cut.
    if (!firstText.empty() && !secondText.empty() && firstText.back() != u'\n')
      text += next.structure == kStructureBody ? model::ContinuationSeparator(next.continuation) : u"\n";
    text += secondText;
    BlockVersion& version = joined[j];
    if (j < c1) {
      version.id = own.id;
      version.grade = own.grade;
      version.colour = own.colour;
    } else {
      // A version that exists only in the next block becomes a new one here: it takes a fresh id,
      // but the grade and colour of its partner.
      version.id = nextVersionId++;
      version.grade = paired ? paired->grade : 0;
      version.colour = paired ? paired->colour : 0;
    }
    version.SetText(std::move(text));
  }
  // Read now, because `next` no longer refers to this block after the erase.
  const uint32_t removedId = next.id;
  BookBlock& target = book.blocks[static_cast<size_t>(index)];
  target.versions = std::move(joined);
  target.liveIndex = target.editIndex = static_cast<uint32_t>(b);
  book.blocks.erase(book.blocks.begin() + index + 1);
  book.selectedBlockId = blockId;
  RecordStructureChange(std::move(before), HintBlockRestructured, {blockId, removedId});
  return true;
}

uint32_t CBrindlecastDoc::AddSummaryPoints(std::u16string_view prefix) {
  if (!AllowUserEdit()) return 0;
  const std::u16string wanted = LowerUnits(TrimLineWhitespace(prefix));
  if (wanted.empty()) return 0;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  std::vector<BookBlock> blocks;
  blocks.reserve(book.blocks.size());
  uint32_t selected = book.selectedBlockId;
  uint32_t count = 0;
  for (BookBlock& block : book.blocks) {
    // A block right after a summary is passed over, so running the command again adds no second
    // summary. The test looks at the new list, which already holds the summaries made in this run.
    const bool eligible = block.kind == kBlockText && block.liveIndex < block.versions.size() &&
                          (blocks.empty() || blocks.back().kind != kBlockSummary);
    if (eligible) {
      const std::u16string text = TrimLineWhitespace(block.versions[block.liveIndex].text.str());
      // Case is ignored on both sides. Lowering keeps the length, so the first wanted.size() units
      // are all that needs comparing, and the length test comes first because a shorter text
      // cannot match.
      if (text.size() >= wanted.size() && LowerUnits(std::u16string_view(text).substr(0, wanted.size())) == wanted) {
        BookBlock summary = NewTextBlock({}, u"Summary");
        summary.kind = kBlockSummary;
        // When the matching block was selected, the selection moves to the summary placed above
        // it.
        if (block.id == book.selectedBlockId) selected = summary.id;
        blocks.push_back(std::move(summary));
        ++count;
      }
    }
    blocks.push_back(std::move(block));
  }
  // Put back before the count is looked at, because the loop has moved the blocks out of the book
  // even when nothing matched.
  book.blocks = std::move(blocks);
  if (count == 0) return 0;
  book.selectedBlockId = selected;
  // An agent run records its summaries with the rest of its writes.
  if (agentBatch_.open) {
    agentBatch_.dirty = true;
  } else {
    RecordChange(std::move(before), HintBlockListChanged);
  }
  return count;
}

bool CBrindlecastDoc::ReplaceMarkdownHeadings(uint32_t& converted, uint32_t& skipped) {
  converted = skipped = 0;
  if (!AllowUserEdit()) return false;
  // Typing recorded first keeps it undoable apart from the conversion.
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  std::vector<BookBlock> blocks;
  blocks.reserve(book.blocks.size());
  for (BookBlock& block : book.blocks) {
    if (block.kind != kBlockText || block.versions.empty()) {
      blocks.push_back(std::move(block));
      continue;
    }
    // A block with several versions is not converted. It counts as skipped only when its first
    // version has a heading line, so the count tells how many blocks were left for the user.
    if (block.versions.size() > 1) {
      if (document::HasMarkdownHeadingLine(block.versions.front().text.str())) ++skipped;
      blocks.push_back(std::move(block));
      continue;
    }
    const BlockVersion& version = block.versions.front();
    auto pieces = document::SplitMarkdownHeadingPieces(version.text.str());
    // A blank text, or one piece equal to the block in style and text, means there is nothing to
    // convert. The block then keeps its place and is not counted.
    if (pieces.empty() ||
        (pieces.size() == 1 && pieces[0].style == block.paragraphStyle && version.text == pieces[0].text)) {
      blocks.push_back(std::move(block));
      continue;
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
      BookBlock piece;
      piece.kind = kBlockText;
      piece.paragraphStyle = pieces[i].style;
      BlockVersion& text = piece.versions.emplace_back();
      text.grade = version.grade;
      text.colour = version.colour;
      text.SetText(std::move(pieces[i].text));
      // The first piece takes over the block's identity: its ids, note, structure and numbering.
      // Later pieces get new ids and inherit only the grade and colour.
      if (i == 0) {
        piece.id = block.id;
        piece.note = block.note;
        piece.structure = block.structure;
        piece.numbered = block.numbered;
        text.id = version.id;
      } else {
        piece.id = nextBlockId++;
        text.id = nextVersionId++;
      }
      blocks.push_back(std::move(piece));
    }
    ++converted;
  }
  // The loop has moved the old blocks out, so the list is put back even when nothing was
  // converted.
  book.blocks = std::move(blocks);
  if (converted == 0) return false;
  RecordChange(std::move(before), HintRebuildAll);
  return true;
}

// Works in two passes: the first collects the new texts without touching the book, the second
// applies them between BeginCommandEdits and EndCommandEdits. A blockId of 0 searches the whole
// book, and only live versions are searched.
uint32_t CBrindlecastDoc::ReplaceInBook(std::u16string_view find, std::u16string_view replacement, bool matchCase,
                                        bool wholeWord, uint32_t blockId, uint32_t& blocksChanged) {
  if (!AllowUserEdit()) {
    blocksChanged = 0;
    return 0;
  }
  blocksChanged = 0;
  if (find.empty()) return 0;
  // Holds an id and an index instead of a pointer, so no collected change depends on where the
  // blocks lie while the edits are applied.
  struct Change {
    uint32_t blockId;
    uint32_t versionIndex;
    std::u16string text;
  };
  std::vector<Change> changes;
  uint32_t total = 0;
  for (const BookBlock& block : book.blocks) {
    if (block.IsPicture() || block.versions.empty() || (blockId != 0 && block.id != blockId)) continue;
    const uint32_t live = std::min<uint32_t>(block.liveIndex, static_cast<uint32_t>(block.versions.size() - 1));
    std::u16string text = block.versions[live].text.str();
    const uint32_t count = document::ReplaceAllInText(text, find, replacement, matchCase, wholeWord);
    if (count == 0) continue;
    total += count;
    changes.push_back({block.id, live, std::move(text)});
  }
  // Without a match no command edit is opened.
  if (changes.empty()) return 0;
  BeginCommandEdits();
  for (auto& change : changes) SetVersionTextFromScript(change.blockId, change.versionIndex, std::move(change.text));
  EndCommandEdits();
  // Each changed block has one entry, while total counts the replacements: five hits in two blocks
  // give 2 here and return 5.
  blocksChanged = static_cast<uint32_t>(changes.size());
  return total;
}
