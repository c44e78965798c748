// The content stream text of a composed page: glyph runs as TJ arrays with
// position corrections only where a viewer's widths would drift (letter
// spacing as character spacing), the runs' actual-text spans as marked
// content, stroked rules, placed pictures and the save/restore pair. Pure;
// safe on any thread.
#pragma once

#include <string>
#include <vector>

#include "typeset/pages/BookPdfWriter.h"

namespace typeset {

// The ops' texts concatenated in list order; "" for no ops. Glyph font
// resource names come from `writer.fonts` (an out-of-range font index
// writes a name no page resource carries, which a check reports).
std::string WritePageContent(const BookPdfWriter& writer, const std::vector<PageOp>& ops);

// The resource names of the writer's fonts, by font index: what the content
// text needs of the writer, taken once so that pages can be written on
// another thread while the composer adds fonts.
PageFontNames FontNamesOf(const BookPdfWriter& writer);
std::string WritePageContent(const PageFontNames& fonts, const std::vector<PageOp>& ops);

void WriteRuleOp(const RuleOp& op, std::string& out);
void WritePictureOp(const PictureOp& op, std::string& out);
void WriteTextRunOp(const BookPdfWriter& writer, const TextRunOp& op, std::string& out);

}  // namespace typeset
