// A filled DocxDocument written as a DOCX package: the body, the style
// sheet, relationships, content types, core and extended properties, and the
// page-number footer and mirrored-margin settings when asked for.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "formats/DocxDocument.h"

namespace formats {

// The parts, as WriteDocxPackage stores them (exposed for tests).
std::string BuildStylesXml(int32_t bodyHalfPoints, int styleFamily, double paragraphScale,
                           const DocxChapterStyles& chapterStyles, const std::string& bodyFont,
                           const std::string& chapterFont, bool pageNumbers);
std::string BuildStyleRunProperties(const DocxRunStyle& style);
// With embedded fonts the package also has a settings part that says so.
std::string BuildDocumentRels(int pictureCount, const DocxPage& page, bool hasFonts = false);
std::string BuildContentTypes(bool hasPictures, const DocxPage& page, bool hasFonts = false);
// The font table: for each face its family class (roman, swiss, modern),
// PANOSE numbers and a similar face, so that a reader without it stands in a
// face of the same kind; a face it does not know gets the class "auto". An
// embedded face is named by its relationship ("rIdFont" and its number,
// counting every embedded face in order) and its key.
std::string BuildFontTable(const std::vector<std::string>& fontNames,
                           const std::vector<DocxEmbeddedFont>& embedded = {});
// The font table's relationships to "fonts/font<n>.odttf".
std::string BuildFontTableRels(const std::vector<DocxEmbeddedFont>& embedded);
// `timestamp` empty: the current UTC time.
std::string BuildCoreProperties(const DocxDocument& document, const std::string& timestamp = {});

// Writes the package to `path`, all or nothing (see ZipWriter). Trailing page
// breaks are left out of the body. False with `error` (may be null):
// "Failed to create output directory: " + folder, or the zip writer's message.
bool WriteDocxPackage(const DocxDocument& document, const std::filesystem::path& path, std::string* error);

}  // namespace formats
