// The single road from text to blocks: turns plain prose or Markdown into
// the chunks the caller makes blocks of, for file imports and for the
// Split and Auto-Split Paragraphs commands.
#pragma once

#include <string_view>
#include <vector>

#include "formats/ImportChunk.h"

namespace formats {

// A marker comment like those of ImportChunk.h, on a line of its own before
// a chapter heading: the chapter was written without heading marks (a
// plain-text book's "Epilogue") and takes its heading without them.
inline constexpr std::u16string_view kPlainHeadingMarker = u"<!-- quillfern-plain-heading -->";

class MarkdownBlockImporter {
 public:
  // `splitMode` is set when the text is an existing block's text being
  // split. Any text within the importer's limits gives a list, an empty text
  // an empty one; time and memory grow linearly with the text. A text that
  // nests quotes or lists deeper than kMaxImportNesting or would make more
  // than kMaxImportChunks chunks throws ImportLimitError, whose what() is the
  // message to show. Runs on the calling thread and touches no document.
  static std::vector<ImportChunk> Import(const ImportChunkingOptions& options, std::u16string_view text,
                                         bool splitMode);
  // The limits Import checks before any work, at once: more form feeds than
  // a book may have blocks, or more lines than kMaxImportLines, throw
  // ImportLimitError. For callers that must refuse before they change
  // anything.
  static void CheckLimits(std::u16string_view text);
};

}  // namespace formats
