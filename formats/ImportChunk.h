// The records of a text import: the importer's options and the chunks it
// returns, one per block the caller makes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace formats {

// The numbers of the block structure kinds, so the caller copies a role
// straight into a new block; the importer never makes a title page (2).
enum ChunkRole : uint8_t { kChunkBody = 0, kChunkChapter = 1, kChunkPageBreak = 3, kChunkSceneBreak = 4 };

// Read from the settings section "Chunking"; each document keeps a copy.
struct ImportChunkingOptions {
  uint64_t orphanMaxLength = 200;   // shorter chunks merge with a neighbour; 0 never merges
  uint64_t maxBlockLength = 1200;   // longer prose chunks are split; 0 never splits
  uint64_t maxHeadingLength = 200;  // longer headings become paragraphs; 0 keeps every heading
  bool detectChapters = true;       // find chapter headings written as plain lines
  int32_t quoteMode = 0;            // NormalizeQuotes mode; 0 keeps quotes as they are
};

// Marker comments, each on a line of its own, about the heading that follows:
// it starts a chapter that takes no number (a colophon), or it is no chapter
// at all (the heading of a dedication before the first chapter). The
// importer drops the marker lines; the Markdown export writes them where the
// heading alone would read back otherwise.
inline constexpr std::u16string_view kUnnumberedChapterMarker = u"<!-- quillfern-unnumbered -->";
inline constexpr std::u16string_view kNotAChapterMarker = u"<!-- quillfern-not-a-chapter -->";
// Around the paragraphs that are the lines of one block: the Markdown export
// writes a block of several lines as a paragraph a line, and a paragraph that
// an import would join to its neighbour, between these markers; the importer
// takes what stands between them back as that one block, whatever its length.
inline constexpr std::u16string_view kBlockStartMarker = u"<!-- quillfern-block -->";
inline constexpr std::u16string_view kBlockEndMarker = u"<!-- quillfern-block-end -->";
// Inside a paragraph, where an import cut it into blocks: the importer cuts it
// there again, the block after the mark continuing the one before it
// directly, or after a space when one follows the mark.
inline constexpr std::u16string_view kParagraphCutMarker = u"<!-- quillfern-cut -->";

struct ImportChunk {
  std::u16string text;  // Markdown kept, lines joined with LF; empty only for page breaks
  uint8_t role = kChunkBody;
  // Markdown structure (headings, lists, quotes, code, tables, HTML, breaks)
  // or already classified; the post-passes leave structured chunks alone.
  bool structured = false;
  // False for a chapter that takes no number ("Epilogue"); the running
  // chapter count passes over it.
  bool numbered = true;
  // A BlockContinuation: set on the second and later pieces of a paragraph
  // too long for one block, which continue the piece before them.
  uint8_t continuation = 0;
  // A block of the book read back whole from between the Markdown export's
  // block markers: structured, so that no pass joins it to another chunk,
  // cuts it or reads it as a heading, yet prose of the book.
  bool wholeBlock = false;
  friend bool operator==(const ImportChunk&, const ImportChunk&) = default;
};

// The most the importer takes on: block quotes and lists nested deeper, or a
// text that would make more chunks, are refused, since each level and each
// chunk costs time and memory for the whole text.
inline constexpr int kMaxImportNesting = 64;
inline constexpr size_t kMaxImportChunks = 500'000;
// Twice the most blocks: a paragraph of a line and the blank line after it.
inline constexpr size_t kMaxImportLines = 2 * kMaxImportChunks;

// Thrown when a text is past one of the limits above; what() is the message
// to show.
class ImportLimitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace formats
