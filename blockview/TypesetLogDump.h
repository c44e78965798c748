// Text dumps of a typesetting run for checking that page division agrees with
// the PDF export: the line and picture logs, and every item placed on the
// pages with a checksum of its glyphs. The file dumps act only when the
// environment variable QUILLFERN_DUMP_PDFLOG names a path prefix.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/BookData.h"
#include "typeset/pages/BookPdfWriter.h"

namespace blockview {

// "T <block> <page> <baseline>" + " " + text per line record, then
// "I <block> <page> <bottom> <height>" per picture; points with three
// decimals; UTF-8.
std::string FormatDryRunDump(const std::vector<typeset::TextSpanRecord>& lineLog,
                             const std::vector<typeset::PicturePlacement>& imageLog);

// Every page item, page by page from page 1: "R" rules, "I" pictures, "F+" and
// "F-" graphics-state saves and restores, "L" text runs with their glyph
// count and a 64-bit checksum of their glyphs.
std::string FormatPdfOpsDump(const typeset::BookPdfWriter& writer);

// Writes `bytes` to `path`; a file that cannot be written is skipped silently.
void WriteTextFile(const std::filesystem::path& path, std::string_view bytes);

// The prefix QUILLFERN_DUMP_PDFLOG names, or none when it is unset, empty or
// 260 characters or longer.
std::optional<std::string> DumpPrefixFromEnvironment();

// After the export typeset `writer` (before writing the PDF): "<prefix>.export.txt"
// with the export's logs, then a cold and a warm page-division dry run of
// `book` with fresh caches and "<prefix>.dryrun.txt" with the warm run's logs
// ("FAILED\n" when it failed). `title` is the document's title, as the block
// view's page division gets it. Finishes the writer's pages first, as
// writing would. UI thread.
void DumpExportPdfLog(typeset::BookPdfWriter& writer, const BookData& book, const PicturePool& pool,
                      std::u16string_view title);

// After the PDF was written: "<prefix>.saved.txt" with the writer's logs and
// "<prefix>.saved.ops.txt" with its page items.
void DumpSavedPdfLog(const typeset::BookPdfWriter& writer);

}  // namespace blockview
