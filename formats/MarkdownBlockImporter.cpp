// The text importer's four stages: text preparation, the Markdown parse
// (followed by the quote pass), the chunk post-passes, and the passes that
// make letterless chunks scene breaks and mark unnumbered chapters and the
// divisions of the book.
#include "formats/MarkdownBlockImporter.h"

#include <algorithm>
#include <optional>
#include <string>

#include "formats/ImportHeuristics.h"
#include "formats/ImportPostPasses.h"
#include "formats/ImportTextPrep.h"
#include "formats/detail/MarkdownParse.h"
#include "model/BookData.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace formats {
namespace {

bool HasLetterOrDigit(std::u16string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (platform::unicode::IsAlphaNumeric(platform::DecodeUtf16At(text, i))) return true;
  }
  return false;
}

// Prose chunks with no letter or digit ("~ ~ ~") are scene breaks;
// chapters such as "Epilogue" take no number.
void MarkBreaksAndUnnumberedChapters(std::vector<ImportChunk>& chunks) {
  for (auto& chunk : chunks) {
    if (chunk.role == kChunkChapter) {
      chunk.numbered = chunk.numbered && !IsUnnumberedChapterHeading(chunk.text.substr(0, chunk.text.find(u'\n')));
      continue;
    }
    if (chunk.structured || chunk.role != kChunkBody) continue;
    const auto trimmed = TrimWhitespaceForImport(chunk.text);
    if (!trimmed.empty() && !HasLetterOrDigit(trimmed)) chunk.role = kChunkSceneBreak;
  }
}

// The blocks of a paragraph that an import cut, at the marks where it cut:
// each after the first continues the one before, directly or after a space.
void CutAtCutMarks(const ImportChunk& paragraph, std::vector<ImportChunk>& out) {
  const std::u16string_view text = paragraph.text;
  for (size_t start = 0;;) {
    const size_t mark = text.find(kParagraphCutMarker, start);
    const std::u16string_view piece = text.substr(start, mark == std::u16string_view::npos ? mark : mark - start);
    ImportChunk chunk{std::u16string(TrimWhitespaceForImport(piece)), paragraph.role, true};
    chunk.wholeBlock = true;
    chunk.continuation = paragraph.continuation;
    if (start > 0) {
      chunk.role = kChunkBody;
      chunk.continuation = piece.starts_with(u' ') ? kContinuationSpace : kContinuationDirect;
    }
    out.push_back(std::move(chunk));
    if (mark == std::u16string_view::npos) return;
    start = mark + kParagraphCutMarker.size();
  }
}

// The marker comments: about the next heading, which takes no number, stays
// a heading in the body, or loses its heading marks; and around the
// paragraphs that are the lines of one block, which become that block again.
// The markers go, and a paragraph with cut marks becomes its blocks again.
std::vector<ImportChunk> ApplyMarkers(std::vector<ImportChunk> chunks) {
  std::vector<ImportChunk> out;
  out.reserve(chunks.size());
  bool unnumbered = false, notAChapter = false, plain = false;
  std::optional<ImportChunk> block;  // the lines of a block, while they are read
  const auto add = [&out](ImportChunk chunk) {
    if (chunk.role == kChunkBody && chunk.text.find(kParagraphCutMarker) != std::u16string::npos) {
      CutAtCutMarks(chunk, out);
    } else {
      out.push_back(std::move(chunk));
    }
  };
  const auto endBlock = [&] {
    if (!block) return;
    add(std::move(*block));
    block.reset();
    unnumbered = notAChapter = plain = false;  // they were about the block
  };
  for (auto& chunk : chunks) {
    const std::u16string_view text = chunk.structured && chunk.text.find(u"<!--") != std::u16string::npos
                                         ? TrimWhitespaceForImport(chunk.text)
                                         : std::u16string_view();
    if (text == kBlockStartMarker || text == kBlockEndMarker) {
      endBlock();
      if (text == kBlockStartMarker) {
        block.emplace();
        block->structured = block->wholeBlock = true;
      }
      continue;
    }
    // A heading ends a block whose end marker is missing.
    if (block && chunk.role == kChunkChapter) endBlock();
    if (block) {
      if (!block->text.empty()) block->text += u'\n';
      block->text += chunk.text;
      continue;
    }
    if (text == kUnnumberedChapterMarker || text == kNotAChapterMarker || text == kPlainHeadingMarker) {
      unnumbered = unnumbered || text == kUnnumberedChapterMarker;
      notAChapter = notAChapter || text == kNotAChapterMarker;
      plain = plain || text == kPlainHeadingMarker;
      continue;
    }
    if (chunk.role == kChunkChapter && unnumbered) chunk.numbered = false;
    if (chunk.role == kChunkChapter && plain) {
      const size_t hashes = std::min(chunk.text.find_first_not_of(u'#'), chunk.text.size());
      if (hashes > 0) chunk.text = TrimWhitespaceForImport(std::u16string_view(chunk.text).substr(hashes));
    }
    if (chunk.role == kChunkChapter && notAChapter) chunk.role = kChunkBody;
    unnumbered = notAChapter = plain = false;
    add(std::move(chunk));
  }
  endBlock();
  return out;
}

// "1,000,000": the digits with a comma before every group of three.
std::string WithThousands(size_t value) {
  std::string digits = std::to_string(value);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

}  // namespace

void MarkdownBlockImporter::CheckLimits(std::u16string_view text) {
  // Every form feed may become a page break of its own, so a text of form
  // feeds is refused before any pass builds its markers; and the passes hold
  // each line on its own, so a text of millions of tiny lines is refused
  // before they take memory out of proportion to it. Line breaks are LF,
  // CR LF and a lone CR, as the passes read them. One pass of plain counts,
  // since the text may be tens of megabytes.
  size_t formFeeds = 0, lineFeeds = 0, returns = 0;
  for (const char16_t c : text) {
    formFeeds += c == u'\f';
    lineFeeds += c == u'\n';
    returns += c == u'\r';
  }
  size_t returnLineFeeds = 0;
  if (returns > 0) {
    for (size_t i = 1; i < text.size(); ++i) returnLineFeeds += text[i - 1] == u'\r' && text[i] == u'\n';
  }
  if (formFeeds > kMaxImportChunks) {
    throw ImportLimitError("The text would make more than " + std::to_string(kMaxImportChunks) +
                           " blocks; split it into smaller files and import them one by one.");
  }
  // n line ends make n lines, or n + 1 when text follows the last: either
  // way at least the limit.
  if (lineFeeds + returns - returnLineFeeds >= kMaxImportLines) {
    throw ImportLimitError("The text has " + WithThousands(kMaxImportLines) +
                           " lines or more; split it into smaller files and import them one by one.");
  }
}

std::vector<ImportChunk> MarkdownBlockImporter::Import(const ImportChunkingOptions& options, std::u16string_view text,
                                                       bool splitMode) {
  CheckLimits(text);
  std::u16string prepared = NormalizeLineEndings(text);
  prepared = PreparePageBreakMarkers(std::move(prepared), splitMode);
  if (!splitMode) prepared = SetOffIndentedPassages(std::move(prepared));
  prepared = GuardSetextUnderlines(std::move(prepared));
  prepared = PrepareBreakLines(std::move(prepared));
  prepared = SeparateSentenceLines(std::move(prepared));

  const bool markers = prepared.find(kUnnumberedChapterMarker) != std::u16string::npos ||
                       prepared.find(kNotAChapterMarker) != std::u16string::npos ||
                       prepared.find(kPlainHeadingMarker) != std::u16string::npos ||
                       prepared.find(kBlockStartMarker) != std::u16string::npos ||
                       prepared.find(kParagraphCutMarker) != std::u16string::npos;
  auto chunks = detail::ParseMarkdownChunks(std::move(prepared), options.maxHeadingLength);
  if (markers) chunks = ApplyMarkers(std::move(chunks));
  // Quotes are fixed once wrapped lines are joined: a quotation that runs
  // over a line end looks unclosed on either line alone.
  if (options.quoteMode != 0) {
    for (auto& chunk : chunks) chunk.text = NormalizeQuotes(chunk.text, options.quoteMode);
  }
  chunks = MergeChapterLabels(std::move(chunks));
  if (options.detectChapters) chunks = DetectNumeralChapters(std::move(chunks));
  if (!splitMode) chunks = DetectTitleBlock(std::move(chunks));
  if (options.detectChapters) chunks = DetectProseChapters(std::move(chunks));
  chunks = AttachChapterSubtitles(std::move(chunks));
  chunks = JoinDialogueRuns(std::move(chunks));
  chunks = MergeShortChunks(std::move(chunks), options.orphanMaxLength);
  chunks = SplitLongChunks(std::move(chunks), options.maxBlockLength);
  MarkBreaksAndUnnumberedChapters(chunks);
  MarkDivisions(chunks);
  // A whole text's end and its run of chapters; a block being split has
  // neither of its own.
  if (!splitMode) {
    KeepClosingLineInBody(chunks);
    NumberOnlyTheLabelledRun(chunks);
  }
  return chunks;
}

}  // namespace formats
