// Reading an EPUB file into Markdown for the Import EPUB command: the package
// (container, OPF manifest, spine and metadata, pictures) and the scan that
// turns each spine document's XHTML into Markdown with the program's marker
// comments for page breaks and title pages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ZipReader.h"

namespace formats {

struct EpubConversion {
  int32_t chapterCount = 0;  // spine documents that gave text or pictures
  int32_t imageCount = 0;    // pictures found in the package
  std::string title;         // UTF-8, from the OPF
  std::string author;
  std::string markdown;
  // Archive path of a picture, exactly as the Markdown's image line names
  // it, to its entry in `package`. The pictures are read from the package
  // as they pass the picture gate, so the package stays open with the
  // conversion.
  std::map<std::string, std::string> images;
  std::shared_ptr<ZipReader> package;
  // Pictures named by a chapter that the package lacks; their image lines
  // stay in the Markdown.
  std::vector<std::string> missingImages;
};

// Throws std::runtime_error (or std::filesystem::filesystem_error when the
// file's status cannot be read) whose what() is the message to show.
EpubConversion ConvertEpubToMarkdown(const std::filesystem::path& path);

namespace epub {

// A landmark of the book: what a part of it is ("bodymatter", "colophon",
// "toc", ...) and the archive path of the document it starts in.
struct EpubLandmark {
  std::string type;
  std::string path;
  friend bool operator==(const EpubLandmark&, const EpubLandmark&) = default;
};

struct OpfPackage {
  std::string opfPath;
  std::string opfFolder;
  std::string title;
  std::string creator;
  std::string language;
  std::vector<std::string> spine;  // archive paths in reading order
  std::string navPath;             // the navigation document; empty when the manifest names none
  // The guide's references of an older package, their types as landmarks
  // name them ("text" is "bodymatter", "title-page" "titlepage").
  std::vector<EpubLandmark> guide;
};

// A stylesheet's bytes, or an empty text when the archive has no such entry.
using ResourceReader = std::function<std::string(const std::string& archivePath)>;

struct XhtmlMarkdown {
  std::string markdown;
  std::vector<std::string> pictures;  // archive paths, first appearance, no repeats
  // Notes set in the text (a footnote aside), each starting with its
  // reference's marker, for the notes at the end of the book.
  std::string notes;
};

// The path with "." and ".." settled; throws on ".." above the root.
std::string NormalizeArchivePath(std::string_view path);
std::string ArchiveDirName(std::string_view path);
std::string PercentDecode(std::string_view text);
std::string ResolveArchiveHref(std::string_view folder, std::string_view href);
bool HasHtmlExtension(std::string_view path);

std::string ReadEpubContainer(std::string_view bytes);
bool DetectEpubEncryption(std::string_view text);
OpfPackage ReadOpfPackage(std::string_view bytes, std::string_view opfPath);
// Line ends as LF; U+00A0, U+1680, U+2000-U+200A, U+202F, U+205F and U+3000
// as blanks; the invisible characters (IsDroppedFromChapterText) removed;
// blanks collapsed and trimmed per line, at most one empty line in a row.
std::string NormalizeChapterText(std::string_view text);
// True for what NormalizeChapterText removes: U+FEFF, U+200B and U+00AD.
bool IsDroppedFromChapterText(char32_t c);
// The links of a navigation document's landmarks list, in their order; hrefs
// resolve against `navFolder` and lose their fragment. Links that lead
// outside the archive are left out.
std::vector<EpubLandmark> ReadNavLandmarks(std::string_view xhtml, std::string_view navFolder);

// Surrogates and NUL become U+FFFD.
std::string DecodeEntities(std::string_view text);
XhtmlMarkdown ConvertXhtmlToMarkdown(std::string_view document, std::string_view baseFolder,
                                     const ResourceReader& reader);

}  // namespace epub
}  // namespace formats
