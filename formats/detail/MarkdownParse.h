// The Markdown parse of the importer: md4c's callbacks build one chunk per
// top-level block, writing the Markdown of lists, quotes, code and tables
// back out in a normal form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/ImportChunk.h"

namespace formats::detail {

// md4c's GitHub dialect: permissive autolinks, tables, strikethrough and
// task lists.
constexpr unsigned kImportParserFlags = 0xF0C;

// Headings whose text is longer than `headingGuard` (when not 0) become
// paragraphs. The text is let go once md4c's UTF-8 copy of it is made, so a
// large one is not held while its chunks are built. Throws ImportLimitError
// past kMaxImportNesting or kMaxImportChunks.
std::vector<ImportChunk> ParseMarkdownChunks(std::u16string text, uint64_t headingGuard);

}  // namespace formats::detail
