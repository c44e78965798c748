// Turning the bytes of a text or Markdown file into text, cutting Markdown at
// its heading lines, recognising picture lines, and loading the pictures an
// import names, in the form the picture pool keeps them.
//
// Nothing here shows a message or keeps state beyond one import; failure is
// an empty result or false, and the calling command decides what the user
// sees.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/PictureGate.h"

namespace formats {

// Text and Markdown files are imported up to this size inclusive: many
// times the longest novel, and small enough that the import stays within
// three seconds on a busy machine.
inline constexpr uint64_t kMaxTextImportBytes = 12 << 20;
// The XML that holds a book's text (a DOCX's main document, an EPUB's
// chapters together) is read up to this size inclusive, and the text made
// from it is held to the text import's limit: converting more would keep the
// window waiting for many seconds.
inline constexpr uint64_t kMaxBookXmlBytes = 64 << 20;
// What a conversion (DOCX, EPUB) whose text is past kMaxTextImportBytes is
// refused with.
std::string ConvertedTextTooLargeMessage();

// Byte-order marks, then UTF-8, then Windows-1252 (the "system code page").
// Empty when nothing could be decoded (an empty file, or a UTF-8 mark
// followed by bytes that are not UTF-8).
std::u16string DecodeTextFileBytes(std::string_view bytes);
// Empty when `bytes` is empty or not valid UTF-8 (overlong forms and encoded
// surrogates included).
std::u16string DecodeUtf8Strict(std::string_view bytes);
// Invalid sequences become U+FFFD.
std::u16string DecodeUtf8Lenient(std::string_view bytes);
// Both take the bytes with their two-byte mark; an odd last byte is dropped.
std::u16string DecodeUtf16LE(std::string_view bytes);
std::u16string DecodeUtf16BE(std::string_view bytes);

struct MarkdownSection {
  std::u16string text;
  int32_t level = 0;  // 0 body text; 1 to 3 a heading, whose title is `text`
  friend bool operator==(const MarkdownSection&, const MarkdownSection&) = default;
};

// Line ends are settled by NormalizeLineEndings (ImportTextPrep.h).
// "#" to "###", one space, a non-empty title.
bool ParseMarkdownHeadingLine(std::u16string_view line, int32_t& level, std::u16string& title);
std::vector<MarkdownSection> SplitMarkdownByHeadings(std::u16string_view text);
bool HasMarkdownHeading(std::u16string_view text);

// A line that is one Markdown image; `reference` is its target with "%20"
// decoded and any title dropped.
bool ParseMarkdownImageLine(std::u16string_view line, std::u16string& reference);
// The text alternative of an image line (its "![...]" part, white space
// collapsed): what an imported picture keeps as its description. Empty when
// it has none, or only a name that says nothing of the picture: a file name
// ("image1.png") or a word processor's numbered name ("Picture 3").
std::u16string MarkdownImageAltText(std::u16string_view line);
// The file `reference` names: an absolute path as it is, a relative one
// joined to `folder` (".." included), through any links. Empty when it names
// nothing there, or a folder, and for web and data addresses (which begin
// "http://", "https://" or "data:").
std::filesystem::path ResolveLocalImagePath(std::u16string_view reference, const std::filesystem::path& folder);
// True when the reference names something there that is not a folder.
bool IsLoadableLocalImage(std::u16string_view reference, const std::filesystem::path& folder);
bool HasLoadableLocalImage(std::u16string_view markdown, const std::filesystem::path& folder);

// Gets the picture a Markdown image line names, as the picture pool keeps
// it, or why it did not come in. Pictures come through the picture gate
// (PictureGate.h) before the text is split, so a loader only looks them up.
using PictureLoader = std::function<GatedPicture(std::u16string_view reference)>;

// Reads and decodes a picture file through the picture gate: its structure
// walked before it is read whole; when the file's name ends in ".png" (in
// any case) its bytes are kept as read, else it is written as PNG. On
// failure `refusal` (may be null) tells why.
bool LoadPictureFromFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, int32_t& width,
                         int32_t& height, PictureRefusal* refusal = nullptr);
// The same for bytes in memory (taken over: `input` is left empty), kept as
// given with `keepPng`.
bool NormalizePictureBytes(std::vector<uint8_t>& input, bool keepPng, std::vector<uint8_t>& bytes, int32_t& width,
                           int32_t& height, PictureRefusal* refusal = nullptr);

// Adds to `batch` the files `references` (a Markdown file's image lines)
// name, as ResolveLocalImagePath finds them from `folder`; a reference to
// no file adds nothing.
void AddLocalPictures(PictureBatch& batch, const std::filesystem::path& folder,
                      const std::vector<std::u16string>& references);
// Looks up the pictures a Markdown file in `folder` names in `batch`, which
// must outlive the loader and have run.
PictureLoader FileImageLoader(std::filesystem::path folder, const PictureBatch& batch);
// Adds a converted DOCX or EPUB file's pictures to `batch`, their keys the
// names after `prefix` (which tells the files of one import apart).
void AddConvertedPictures(PictureBatch& batch, std::string_view prefix,
                          const std::map<std::u16string, PictureSource>& images);
// Looks up the pictures of a converted file by the names of its image map
// (exact, case-sensitive; the bracket escapes of the readers' links
// decoded) in `batch`. The map and the batch must outlive the loader.
PictureLoader ConvertedImageLoader(const std::map<std::u16string, PictureSource>& images, std::string prefix,
                                   const PictureBatch& batch);

}  // namespace formats
