// The book as plain text (three spacings) and as Markdown with a folder of
// pictures, and the export commands' engines that write them. Every file is
// written to a temporary file beside the target and renamed into place, so a
// failed export leaves the previous file as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ExportPictures.h"
#include "model/BookData.h"

namespace formats {

// What an export command tells the user. `ok` is true when the file was
// written; `message` is the message box's text on failure (empty when the
// command ends silently); `warning` follows a successful write; `notices`
// are lines for the log.
struct ExportReport {
  bool ok = false;
  std::u16string message;
  bool messageWithoutIcon = false;  // the failure is shown as a plain message, not as an error
  std::u16string warning;
  std::vector<std::u16string> notices;
};

enum class PlainTextSpacing { kDefault, kCompact, kDoubleSpaced };

// The live texts of every block but pictures, `separator` between them (it is
// added only once some text has been built), each as the block holds it; a
// paragraph cut into blocks is one. A chapter whose heading line is empty
// gives its number label in the book's numbering style in that line's place.
std::u16string BuildPlainText(const BookData& book, std::u16string_view separator);
// EF BB BF and the UTF-8 of `text` (a lone surrogate becomes U+FFFD).
std::string EncodeUtf8WithBom(std::u16string_view text);
// The bytes of a plain-text export: the text, the quote pass of a
// straight-quote book, the double spacing, the byte-order mark.
std::string PlainTextExportBytes(const BookData& book, PlainTextSpacing spacing);
ExportReport ExportPlainText(const BookData& book, PlainTextSpacing spacing, const std::filesystem::path& path);

// Block id to the relative link of its picture file ("story_images/image-001.png").
using ImageLinkMap = std::map<uint32_t, std::u16string>;

// The book as Markdown: each chapter as "# " and its heading (its number
// label when the heading is empty) with its further lines in italics,
// page-break and title-page marker comments, "* * *" for a scene break,
// headings by paragraph style and text as the blocks hold it, pictures from
// `links` (none leaves pictures out); items separated by one blank line. A
// paragraph cut into blocks is written whole.
std::u16string DocumentToMarkdown(const BookData& book, const ImageLinkMap* links);

// The pictures folder of a Markdown file: its stem with every character that
// is not a letter, digit, "-" or "_" made "_" ("export" for an empty stem),
// and "_images".
std::u16string MarkdownImagesFolderName(const std::filesystem::path& markdownPath);

// Writes the book's pictures as "image-001.png", ... into the pictures folder
// beside `markdownPath`, filling `links`. False when a picture that must be
// rendered cannot be (files written so far stay). A picture that cannot be
// decoded is counted in `undecoded`, one whose file cannot be made or
// written in `failures`; neither gets a link.
bool ExportMarkdownImages(const BookData& book, const ExportPictures& pictures, const std::filesystem::path& markdownPath,
                          ImageLinkMap& links, std::u16string& folderName, int& failures, int& undecoded,
                          std::vector<std::u16string>& notices);

// Export MD (No Images) and Export MD with Images after the save dialog:
// UTF-8 without a byte-order mark, LF line ends.
ExportReport ExportMarkdown(const BookData& book, const ExportPictures& pictures, const std::filesystem::path& path,
                            bool withImages);

}  // namespace formats
