// Conversions of older books into the current model, run after loading.
#include "document/LegacyConversion.h"
#include "document/PictureDrawings.h"
#include "platform/Environment.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "document/BrindlecastDoc.h"
#include "document/ChapterPlan.h"
#include "language/QuoteMarks.h"
#include "model/BlockStructureNames.h"
#include "model/ChapterList.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"
#include "typeset/style/BookStyle.h"

namespace document {
namespace {

// The live version's text; empty for a picture block or an index past the
// versions.
std::u16string LiveText(const BookBlock& block) {
  if (block.IsPicture() || block.liveIndex >= block.versions.size()) return {};
  return block.versions[block.liveIndex].text.str();
}

// One '#' after at most three spaces, followed by a blank, a line end or
// nothing: the old way of marking a title.
bool StartsWithTitleMark(std::u16string_view text) {
  size_t at = 0;
  while (at < 3 && at < text.size() && text[at] == u' ') ++at;
  if (at >= text.size() || text[at] != u'#') return false;
  ++at;
  return at == text.size() || text[at] == u' ' || text[at] == u'\t' || text[at] == u'\n' || text[at] == u'\r';
}

bool IsPlanningBlock(const BookBlock& block) {
  return block.kind == kBlockSummary || block.kind == kBlockLore || block.kind == kBlockOutline ||
         block.kind == kBlockNotes;
}

// An empty text block with fresh ids.
BookBlock NewEmptyBlock(uint8_t structure, bool numbered, uint32_t& nextBlockId, uint32_t& nextVersionId) {
  BookBlock block;
  block.id = nextBlockId++;
  block.kind = kBlockText;
  block.structure = structure;
  block.numbered = numbered;
  BlockVersion version;
  version.id = nextVersionId++;
  version.SetText(std::u16string());
  block.versions.push_back(std::move(version));
  return block;
}

// The old label list: a block's note is its marker; every text block may
// mark a break by its text alone; a title with no label starts a chapter.
std::vector<model::LegacyMarkerRecord> MarkerRecords(const BookData& book) {
  std::vector<model::LegacyMarkerRecord> records;
  records.reserve(book.blocks.size());
  for (const BookBlock& block : book.blocks) {
    const bool isText = block.kind == kBlockText;
    const std::u16string text = LiveText(block);
    const bool isTitle = block.paragraphStyle == kStyleTitle || (isText && StartsWithTitleMark(text));
    records.push_back({block.note, isText, isTitle ? 1 : 0, text});
  }
  return records;
}

enum class SceneText { kWords, kPrintedMark, kBlank };

SceneText ClassifySceneText(std::u16string_view text) {
  if (model::HasLetterOrDigit(text)) return SceneText::kWords;
  for (size_t at = 0; at < text.size();) {
    if (!platform::unicode::IsSpace(platform::DecodeUtf16At(text, at))) return SceneText::kPrintedMark;
  }
  return SceneText::kBlank;
}

// The longest forced-style value read, in UTF-16 units, with room for a
// terminator.
constexpr size_t kForcedStyleBuffer = 1024;

// The forced style's narrow form: ASCII units kept, every other unit a '?'.
std::string NarrowForcedStyle(std::u16string_view value) {
  std::string narrow;
  narrow.reserve(value.size());
  for (char16_t unit : value) narrow.push_back(unit < 128 ? static_cast<char>(unit) : '?');
  return narrow;
}

bool InVersions(const BookData& book, int32_t last) { return book.loadedVersion >= 1 && book.loadedVersion <= last; }

}  // namespace

bool FixLegacyStructure(BookData& book, uint32_t& nextBlockId, uint32_t& nextVersionId) {
  const model::LegacyMarkerResult classified =
      model::ClassifyLegacyMarkers(MarkerRecords(book), book.pageLayout.legacyRectoChapters);
  std::vector<BookBlock> blocks;
  blocks.reserve(book.blocks.size());
  for (size_t i = 0; i < book.blocks.size(); ++i) {
    BookBlock& block = book.blocks[i];
    if (IsPlanningBlock(block)) {
      block.structure = kStructureBody;
      blocks.push_back(std::move(block));
      continue;
    }
    const model::LegacyMarker& marker = classified.markers[i];
    if (marker.breakBefore != 0) {
      blocks.push_back(NewEmptyBlock(kStructurePageBreak, true, nextBlockId, nextVersionId));
    }
    block.structure = marker.kind;
    if (marker.keepLabel == 0) block.note.clear();
    blocks.push_back(std::move(block));
  }
  book.blocks = std::move(blocks);
  book.pageLayout.chapterStart = classified.carriedFlag;
  book.pageLayout.legacyRectoChapters = false;
  return true;
}

bool SplitLegacyChapterStarts(BookData& book, uint32_t& nextBlockId, uint32_t& nextVersionId) {
  const std::vector<size_t> listed = ChaptersWithoutHeading(model::BuildBlockOutline(book));
  if (listed.empty()) return false;
  std::vector<BookBlock> blocks;
  blocks.reserve(book.blocks.size() + listed.size());
  size_t next = 0;
  for (size_t i = 0; i < book.blocks.size(); ++i) {
    BookBlock& block = book.blocks[i];
    if (next < listed.size() && listed[next] == i) {
      ++next;
      blocks.push_back(NewEmptyBlock(kStructureChapter, block.numbered, nextBlockId, nextVersionId));
      block.structure = kStructureBody;
      block.numbered = true;
    }
    blocks.push_back(std::move(block));
  }
  book.blocks = std::move(blocks);
  return true;
}

void InferLegacySceneBreakStyle(BookData& book) {
  bool blank = false;
  bool printed = false;
  for (const BookBlock& block : book.blocks) {
    if (block.structure != kStructureSceneBreak) continue;
    switch (ClassifySceneText(LiveText(block))) {
      case SceneText::kWords: break;
      case SceneText::kPrintedMark: printed = true; break;
      case SceneText::kBlank: blank = true; break;
    }
  }
  // 1 BlankLine, 0 Asterisks.
  book.printStyle.sceneBreak = blank && !printed ? 1 : 0;
}

void InferLegacyQuoteStyle(BookData& book, int32_t quoteNormalization) {
  if (!book.inferQuoteStyle) return;
  std::vector<std::u16string_view> texts;
  for (const BookBlock& block : book.blocks) {
    if (block.kind != kBlockText) continue;
    for (const BlockVersion& version : block.versions) texts.push_back(version.text.str());
  }
  book.quoteStyle = language::DetectLegacyQuoteStyle(quoteNormalization, texts);
  book.inferQuoteStyle = false;
}

void ApplyForcedHouseStyle(BookData& book) {
  const std::optional<std::string> raw = platform::GetVariable("QUILLFERN_FORCE_STYLE");
  if (!raw || raw->empty()) return;
  const std::u16string value = platform::Utf8ToUtf16(*raw);
  if (value.size() >= kForcedStyleBuffer) {
    LogForcedStyleRefusal("(a value of " + platform::FormatInt(static_cast<int64_t>(value.size() + 1)) +
                          " characters, too long to read)");
    return;
  }
  const std::string spec = NarrowForcedStyle(value);
  HouseStyle forced;
  if (!typeset::HouseStyleFromSpec(spec, forced)) {
    LogForcedStyleRefusal(spec);
    return;
  }
  book.printStyle = forced;
  book.epubStyle = std::move(forced);
}

std::filesystem::path ForcedStyleRefusalPath() { return platform::TempFolder() / "quillfern_force_style_refused.txt"; }

void LogForcedStyleRefusal(std::string_view text) {
  try {
    // Written beside and moved into place, private to the user: in a shared
    // temporary folder a file or link planted under the name is replaced
    // (or, where the folder keeps it for its owner, left alone), never
    // written through.
    platform::WriteFileAtomically(ForcedStyleRefusalPath(), std::string(text) + "\n", platform::kPrivateFileOptions);
  } catch (const std::exception&) {
    // A diagnostic log that cannot be written is not worth failing a load.
  }
}

void RunAfterLoadSteps(CBrindlecastDoc& doc, int32_t quoteNormalization) {
  BookData& book = doc.book;
  // Drawings are read first, so that the pictures they show are known
  // before unreferenced pictures are dropped.
  for (BookBlock& block : book.blocks) {
    if (block.IsPicture()) block.picture.annotations = ReadStoredScene(block.picture.annotations);
  }
  doc.DropUnusedPictures();
  for (BookBlock& block : book.blocks) {
    if (block.IsPicture()) ConvertLegacyPictureMarks(block.picture);
  }
  InferLegacyQuoteStyle(book, quoteNormalization);
  if (InVersions(book, 22) && FixLegacyStructure(book, doc.nextBlockId, doc.nextVersionId)) {
    doc.convertedOnLoad = true;
  }
  if (InVersions(book, 23) && SplitLegacyChapterStarts(book, doc.nextBlockId, doc.nextVersionId)) {
    doc.convertedOnLoad = true;
  }
  if (InVersions(book, 24)) InferLegacySceneBreakStyle(book);
  if (InVersions(book, 30)) book.epubStyle = DeriveEpubHouseStyle(book.printStyle);
  ApplyForcedHouseStyle(book);
}

}  // namespace document
