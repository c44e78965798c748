// Publish to DOCX after the publish dialog and the save dialog: the book's
// blocks translated into the paragraphs, tables, page breaks and pictures of
// a DocxDocument with the print house style, and written as one DOCX file
// (all or nothing). The word processor lays out the pages.
#pragma once

#include <filesystem>
#include <vector>

#include "formats/DocxDocument.h"
#include "formats/ExportPictures.h"
#include "formats/TextExport.h"
#include "model/BookData.h"
#include "publish/ExportOptions.h"
#include "typeset/style/ParagraphOpenings.h"

namespace formats {

// Appends the items of one text block, with their planned openings (one per
// item; missing ones count as none).
void AppendMarkdownLines(const std::vector<typeset::MarkdownItem>& lines,
                         const std::vector<typeset::ParagraphOpening>& openings, const typeset::BookStyle& style,
                         DocxDocument& document);

// The DocxDocument of the book; false with `message` set when there is
// nothing to publish or a picture cannot be rendered.
bool BuildDocxDocument(const BookData& book, const publish::ExportOptions& options, const ExportPictures& pictures,
                       DocxDocument& document, ExportReport& report);

// Failure messages: "There are no non-empty blocks to export.", "Export
// failed: an image could not be rendered.", "DOCX export failed:\n" and the
// writer's message.
ExportReport PublishDocx(const BookData& book, const publish::ExportOptions& options, const ExportPictures& pictures,
                         const std::filesystem::path& path);

}  // namespace formats
