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

#include "platform/ImageCodec.h"

namespace formats {

// Pictures are accepted from 1 byte up to this size inclusive.
inline constexpr uint64_t kMaxPictureBytes = 536'870'912;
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
// The file `reference` names inside `folder`, or an empty path when it
// names none there: web and data addresses, absolute paths, ".." that leaves
// the folder and links that lead out of it all give an empty path.
std::filesystem::path ResolveLocalImagePath(std::u16string_view reference, const std::filesystem::path& folder);
// True when the reference names an existing file (not a folder) inside the folder.
bool IsLoadableLocalImage(std::u16string_view reference, const std::filesystem::path& folder);
bool HasLoadableLocalImage(std::u16string_view markdown, const std::filesystem::path& folder);

// Gets the picture a Markdown image line names: the bytes the picture pool
// stores (PNG) and the pixel size. False when there is no such picture.
using PictureLoader =
    std::function<bool(std::u16string_view reference, std::vector<uint8_t>& bytes, int32_t& width, int32_t& height)>;

// Why a picture did not load.
enum class PictureFailure { kNone, kMissing, kDamagedOrTooLarge, kUnsupported };

// Failed pictures counted by reason.
struct PictureFailures {
  int missing = 0;
  int damagedOrTooLarge = 0;
  int unsupported = 0;
  void Count(PictureFailure reason);
};

// Reads and decodes a picture file of 1 byte to kMaxPictureBytes. A file
// whose first bytes are no picture format (nor an SVG document), or whose
// declared structure (a PNG's chunks, a JPEG's markers, a GIF's blocks) is
// unsound or over the pixel cap, is not read past what showed it; a PNG is
// read up to its IEND chunk and a GIF to the end of its first frame,
// whatever follows.
bool LoadPictureFromFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, int32_t& width,
                         int32_t& height);
// Decodes `input` (taken over: left empty) within `limits`' pixel cap. PNG
// bytes, recognised by their signature, are kept as given; any other format
// is stored as PNG, an SVG document drawn at its stated size (scaled down to
// at most 16 megapixels, and to the cap) when that size is within the
// codecs' default cap. On failure `reason` (may be null) tells why: an
// unknown format, or bytes that are damaged, over kMaxPictureBytes or
// beyond the pixel cap.
bool NormalizePictureBytes(std::vector<uint8_t>& input, std::vector<uint8_t>& bytes, int32_t& width,
                           int32_t& height, PictureFailure* reason = nullptr,
                           const platform::DecodeLimits& limits = {});

// The picture files of one import, each read at most once: a file named
// again, by whatever reference, gives what its first read gave. Files are
// read as LoadPictureFromFile reads them until the limits' count of distinct
// files, total of bytes or total of decoded pixels is reached; later ones
// fail, and so does a picture larger than what is left of a total. Every
// decode counts toward the pixels, one that fails at the size the picture
// declared (for a GIF the larger of its screen and first frame).
class PictureFileReader {
 public:
  explicit PictureFileReader(const platform::PictureImportLimits& limits = {}) : limits_(limits) {}
  bool Load(const std::filesystem::path& path, std::vector<uint8_t>& bytes, int32_t& width, int32_t& height);
  // How many times Load failed because one of the import's limits was
  // reached (not for a file that is missing, damaged or over the
  // per-picture limits).
  int OverLimits() const { return overLimits_; }
  const platform::PictureImportLimits& Limits() const { return limits_; }

 private:
  struct Loaded {
    bool ok = false;
    std::vector<uint8_t> bytes;
    int32_t width = 0;
    int32_t height = 0;
  };
  platform::PictureImportLimits limits_;
  std::map<std::filesystem::path, Loaded> files_;  // by canonical path
  uint64_t totalBytes_ = 0;
  uint64_t totalPixels_ = 0;
  int overLimits_ = 0;
};

// Loads the pictures a Markdown file names from inside its folder through
// `files`, which must outlive the loader.
PictureLoader FileImageLoader(std::filesystem::path folder, PictureFileReader& files);
// Loads the pictures of a converted DOCX or EPUB file from its image map
// (exact, case-sensitive names; the bracket escapes of the readers' links
// decoded). The map must outlive the loader, and so must `failures` (may be
// null), which counts each failed picture by its reason.
PictureLoader ConvertedImageLoader(const std::map<std::u16string, std::vector<uint8_t>>& images,
                                   PictureFailures* failures = nullptr);

}  // namespace formats
