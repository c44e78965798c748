/*
 * Turns the bytes of a text file into UTF-16, cuts Markdown into headings and body, reads image
 * lines, and ties the pictures they name to entries in a PictureBatch. DecodeTextFileBytes chooses
 * among the decoders, and the Markdown functions then work on its kind of output line by line.
 * Pictures take two steps: AddLocalPictures or AddConvertedPictures files each source under a
 * string key, and the loader from FileImageLoader or ConvertedImageLoader later builds the same
 * key to find the result. The batch must therefore be filled and run before a loader is called,
 * and both sides must form keys alike.
 */
#include "formats/TextFileDecoding.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

#include "formats/ImportTextPrep.h"
#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace formats {
namespace {

bool IsBlankChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view TrimBlanks(std::u16string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlankChar(text[begin])) ++begin;
  while (end > begin && IsBlankChar(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The well-formedness scan: lead bytes and continuation counts only, so
// overlong three-byte forms and encoded surrogates pass it.
bool ScanUtf8(std::string_view bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = b[i];
    size_t follow = 0;
    if (c <= 0x7F) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
      follow = 1;
    } else if ((c & 0xF0) == 0xE0) {
      follow = 2;
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
      follow = 3;
    } else {
      return false;
    }
    // Refuses a sequence cut off by the end of the input before its continuation bytes are read.
    // With three bytes and an E2 lead at index 1, follow is 2 and 1 + 2 >= 3, so the scan fails.
    if (i + follow >= n) return false;
    for (size_t k = 1; k <= follow; ++k)
      if ((b[i + k] & 0xC0) != 0x80) return false;
    i += follow + 1;
  }
  return true;
}

std::u16string DecodeUtf16(std::string_view bytes, bool littleEndian) {
  std::u16string out;
  // Returns before the subtraction below, which is unsigned and would wrap for input shorter than
  // the mark.
  if (bytes.size() <= 2) return out;
  out.reserve((bytes.size() - 2) / 2);
  // Starts behind the two-byte mark. Units are copied without checking surrogate pairs, so a lone
  // surrogate in the file reaches the text.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    // The casts keep a byte of 0x80 or more from being sign-extended where char is signed. In
    // little-endian order the bytes 41 00 give lo 0x41 and hi 0, which is "A".
    const auto lo = static_cast<unsigned char>(bytes[littleEndian ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(bytes[littleEndian ? i + 1 : i]);
    out.push_back(static_cast<char16_t>(lo | (hi << 8)));
  }
  return out;
}

// The lines are views into the text, so the caller's string must outlive them. The piece after the
// last line feed counts as a line even when empty: "a\n" gives "a" and "", and an empty text gives
// one empty line.
std::vector<std::u16string_view> SplitAtLineFeeds(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (;;) {
    const size_t lf = text.find(u'\n', start);
    if (lf == std::u16string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsWebOrDataAddress(std::u16string_view reference) {
  return StartsWith(reference, u"http://") || StartsWith(reference, u"https://") || StartsWith(reference, u"data:");
}

// A file a reference names, and the file itself: its device and inode.
struct LocalImage {
  std::filesystem::path path;
  dev_t device = 0;
  ino_t inode = 0;
};

// The file a reference names, as ResolveLocalImagePath finds it.
std::optional<LocalImage> FindLocalImage(std::u16string_view reference, const std::filesystem::path& folder) {
  if (IsWebOrDataAddress(reference)) return std::nullopt;
  std::optional<std::filesystem::path> path = platform::PathWrittenIn(folder, reference);
  if (!path) return std::nullopt;
  // One look at the file, through its links: a reference to nothing (a book
  // may name thousands) costs no more.
  struct stat info {};
  if (::stat(path->c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;
  return LocalImage{std::move(*path), info.st_dev, info.st_ino};
}

// A picture file's key in a batch: the file itself, however it is named
// (through links, or as hard links of one file), and whether its bytes are
// kept as they are (as PictureSource::NamedFile decides).
std::string FileKey(const LocalImage& image) {
  // The prefix is part of the key because a ".png" name keeps the file's bytes while another name
  // does not; two such names for one file must not share an entry. Inode 42 on device 5, named
  // "a.png", gives "file:png:5:42".
  const std::string kept = HasPngExtension(image.path.string()) ? "png:" : "any:";
  return "file:" + kept + std::to_string(image.device) + ":" + std::to_string(image.inode);
}

}  // namespace

// One bad sequence discards everything decoded so far, so an empty result means either empty or
// invalid input. A caller that must tell them apart has to look at the bytes, as
// DecodeTextFileBytes does.
std::u16string DecodeUtf8Strict(std::string_view bytes) {
  std::u16string out;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  // One unit per byte is enough: sequences of one to three bytes give one UTF-16 unit, and four
  // bytes give two.
  out.reserve(n);
  for (size_t i = 0; i < n;) {
    const unsigned char c = b[i];
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    size_t follow;
    // The variable min is the smallest code point that needs a sequence of this length; anything
    // below it was written in an overlong form.
    char32_t cp, min;
    if ((c & 0xE0) == 0xC0) {
      follow = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      follow = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      follow = 3, cp = c & 0x07, min = 0x10000;
    } else {
      return {};
    }
    if (n - i <= follow) return {};
    for (size_t k = 1; k <= follow; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return {};
      // Each continuation byte adds six bits. E2 82 AC starts as 0x2, becomes 0x82 and ends as
      // 0x20AC, the euro sign.
      cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    // C0 80 decodes to 0, below its minimum of 0x80, and ED A0 80 decodes to 0xD800, a surrogate;
    // both are refused here although their bytes have the right shape.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
    platform::AppendUtf16(out, cp);
    i += follow + 1;
  }
  return out;
}

std::u16string DecodeUtf8Lenient(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > 2'147'483'647u) return {};
  return platform::Utf8ToUtf16(bytes);
}

std::u16string DecodeUtf16LE(std::string_view bytes) { return DecodeUtf16(bytes, true); }
std::u16string DecodeUtf16BE(std::string_view bytes) { return DecodeUtf16(bytes, false); }

std::string ConvertedTextTooLargeMessage() {
  // The shift turns bytes into MiB, so the message follows the constant: 12 << 20 reads as 12.
  return "Its text is larger than the " + std::to_string(kMaxTextImportBytes >> 20) + " MiB that an import reads.";
}

std::u16string DecodeTextFileBytes(std::string_view bytes) {
  // A UTF-8 mark settles the encoding: bad bytes after it give an empty text and do not fall back
  // to Windows-1252. The mark is cut off here, whereas the UTF-16 decoders skip their own and must
  // be given it.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return DecodeUtf8Strict(bytes.substr(3));
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return DecodeUtf16LE(bytes);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return DecodeUtf16BE(bytes);
  if (ScanUtf8(bytes)) {
    std::u16string text = DecodeUtf8Strict(bytes);
    // The scan lets through some bytes that the strict decoder refuses. ED A0 80 passes the scan,
    // decodes to nothing and so falls through to Windows-1252, while an empty file returns its
    // empty text here.
    if (!text.empty() || bytes.empty()) return text;
  }
  return platform::Cp1252ToUtf16(bytes);
}

bool ParseMarkdownHeadingLine(std::u16string_view line, int32_t& level, std::u16string& title) {
  size_t i = 0;
  while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
  if (i == line.size()) return false;
  // Counting goes on to four so that "####" can be told from "###" and refused, leaving deeper
  // headings as body text.
  int count = 0;
  while (i < line.size() && line[i] == u'#' && count < 4) ++count, ++i;
  if (count < 1 || count > 3) return false;
  if (i >= line.size() || line[i] != u' ') return false;
  const std::u16string_view rest = TrimBlanks(line.substr(i + 1));
  if (rest.empty()) return false;
  // The outputs are written only once the line has passed every test, so a false result leaves
  // them unchanged.
  level = count;
  title.assign(rest);
  return true;
}

std::vector<MarkdownSection> SplitMarkdownByHeadings(std::u16string_view text) {
  // The line views in the loop point into this string, so it has to stay alive and unchanged until
  // the loop ends.
  const std::u16string normal = NormalizeLineEndings(text);
  std::vector<MarkdownSection> sections;
  std::u16string body, title;
  int32_t level = 0;
  for (const auto line : SplitAtLineFeeds(normal)) {
    if (ParseMarkdownHeadingLine(line, level, title)) {
      if (!body.empty()) sections.push_back({std::move(body), 0});
      body.clear();
      sections.push_back({title, level});
    } else {
      // Blank lines before a body's first text vanish, since nothing is added while the body is
      // empty; later ones stay. "# A\n\nx\n\ny" gives the heading "A" and the body "x\n\ny".
      if (!body.empty()) body.push_back(u'\n');
      body.append(line);
    }
  }
  if (!body.empty()) sections.push_back({std::move(body), 0});
  return sections;
}

bool HasMarkdownHeading(std::u16string_view text) {
  const std::u16string normal = NormalizeLineEndings(text);
  int32_t level = 0;
  std::u16string title;
  for (const auto line : SplitAtLineFeeds(normal))
    if (ParseMarkdownHeadingLine(line, level, title)) return true;
  return false;
}

bool ParseMarkdownImageLine(std::u16string_view line, std::u16string& reference) {
  const std::u16string_view l = TrimBlanks(line);
  if (l.size() < 5 || !StartsWith(l, u"![") || l.back() != u')') return false;
  const size_t open = l.find(u"](", 2);
  if (open == std::u16string_view::npos || open + 2 > l.size() - 1) return false;
  std::u16string_view r = TrimBlanks(l.substr(open + 2, l.size() - 1 - (open + 2)));
  // A target in angle brackets may hold blanks and ends at ">". A bare one ends at its first blank
  // or tab, which also drops a title behind it.
  if (!r.empty() && r[0] == u'<') {
    const size_t close = r.find(u'>', 1);
    if (close == std::u16string_view::npos) return false;
    r = r.substr(1, close - 1);
  } else {
    const size_t cut = r.find_first_of(u" \t");
    if (cut != std::u16string_view::npos) r = r.substr(0, cut);
  }
  // Decoding has to follow the cut above, or a decoded blank would end the target early. For
  // my%20map.png followed by a quoted title, the cut leaves my%20map.png and this loop gives "my
  // map.png".
  std::u16string decoded;
  for (size_t i = 0; i < r.size(); ++i) {
    if (r.substr(i, 3) == u"%20") {
      decoded.push_back(u' ');
      i += 2;
    } else {
      decoded.push_back(r[i]);
    }
  }
  if (decoded.empty()) return false;
  reference = std::move(decoded);
  return true;
}

std::u16string MarkdownImageAltText(std::u16string_view line) {
  const std::u16string_view l = TrimBlanks(line);
  const size_t open = l.find(u"](", 2);
  if (!StartsWith(l, u"![") || open == std::u16string_view::npos) return {};
  std::u16string alt;
  for (const char16_t c : l.substr(2, open - 2)) {
    const bool blank = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    // Drops a blank at the start or after another blank, which also means that at most one can
    // follow the generic word tested below.
    if (blank && (alt.empty() || alt.back() == u' ')) continue;
    alt.push_back(blank ? u' ' : c);
  }
  while (!alt.empty() && alt.back() == u' ') alt.pop_back();
  // "Picture 3", "Image1", "Graphic 12": a name given by numbering pictures.
  const std::u16string lower = platform::unicode::ToLower(alt);
  for (std::u16string_view generic : {u"picture", u"image", u"graphic", u"drawing", u"object"}) {
    if (!StartsWith(lower, generic)) continue;
    std::u16string_view rest = std::u16string_view(lower).substr(generic.size());
    if (!rest.empty() && rest.front() == u' ') rest.remove_prefix(1);
    // "Picture 3" leaves "3" and is dropped as a description; "Picture of a dog" and a bare
    // "Picture" are kept.
    if (!rest.empty() && std::all_of(rest.begin(), rest.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
      return {};
  }
  for (std::u16string_view extension : {u".png", u".jpg", u".jpeg", u".gif", u".svg", u".bmp", u".tif", u".tiff", u".webp"}) {
    // A blank marks the text as words, so "Scan of map.png" is kept while "image1.png" is dropped.
    if (lower.size() > extension.size() && lower.ends_with(extension) && lower.find(u' ') == std::u16string::npos)
      return {};
  }
  return alt;
}

std::filesystem::path ResolveLocalImagePath(std::u16string_view reference, const std::filesystem::path& folder) {
  std::optional<LocalImage> image = FindLocalImage(reference, folder);
  return image ? std::move(image->path) : std::filesystem::path();
}

bool IsLoadableLocalImage(std::u16string_view reference, const std::filesystem::path& folder) {
  return !ResolveLocalImagePath(reference, folder).empty();
}

bool HasLoadableLocalImage(std::u16string_view markdown, const std::filesystem::path& folder) {
  std::u16string reference;
  for (auto line : SplitAtLineFeeds(markdown)) {
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    // The parse must come first, as it sets the reference that is then looked up on disk. The
    // search stops at the first file found.
    if (ParseMarkdownImageLine(line, reference) && IsLoadableLocalImage(reference, folder)) return true;
  }
  return false;
}

namespace {

// A picture that came in, in the outputs LoadPictureFromFile and NormalizePictureBytes give.
bool TakePicture(GatedPicture gated, std::vector<uint8_t>& bytes, int32_t& width, int32_t& height,
                 PictureRefusal* refusal) {
  // A refused picture leaves bytes, width and height as they were; only the refusal is filled in.
  if (!gated.picture) {
    if (refusal) *refusal = std::move(gated.refusal);
    return false;
  }
  bytes = std::move(gated.picture->bytes);
  width = gated.picture->width;
  height = gated.picture->height;
  return true;
}

}  // namespace

bool NormalizePictureBytes(std::vector<uint8_t>& input, bool keepPng, std::vector<uint8_t>& bytes, int32_t& width,
                           int32_t& height, PictureRefusal* refusal) {
  // The input is emptied before the gate runs, so it is gone even when the picture is refused.
  std::vector<uint8_t> source = std::move(input);
  input.clear();
  return TakePicture(GatePicture(PictureSource::Bytes(std::move(source), keepPng)), bytes, width, height, refusal);
}

bool LoadPictureFromFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, int32_t& width,
                         int32_t& height, PictureRefusal* refusal) {
  return TakePicture(GatePicture(PictureSource::NamedFile(path)), bytes, width, height, refusal);
}

void AddLocalPictures(PictureBatch& batch, const std::filesystem::path& folder,
                      const std::vector<std::u16string>& references) {
  for (const auto& reference : references) {
    // The callback refers to this pass's own image, so it is valid only during the Add call.
    if (const std::optional<LocalImage> image = FindLocalImage(reference, folder))
      batch.Add(FileKey(*image), [&image] { return PictureSource::NamedFile(image->path); });
  }
}

PictureLoader FileImageLoader(std::filesystem::path folder, const PictureBatch& batch) {
  return [folder = std::move(folder), &batch](std::u16string_view reference) {
    // The file is looked up again to rebuild its key. If another file has taken its place since
    // the batch was filled, the inode usually differs and the picture counts as missing.
    const std::optional<LocalImage> image = FindLocalImage(reference, folder);
    if (const GatedPicture* gated = image ? batch.Find(FileKey(*image)) : nullptr) return *gated;
    std::string why;
    if (IsWebOrDataAddress(reference)) why = "not a file: an import reads pictures from files only";
    return GatedPicture{nullptr, {PictureFailureKind::kMissing, std::move(why)}};
  };
}

void AddConvertedPictures(PictureBatch& batch, std::string_view prefix,
                          const std::map<std::u16string, PictureSource>& images) {
  for (const auto& image : images) {
    const PictureSource& source = image.second;
    // The prefix must equal the one given to ConvertedImageLoader, or no lookup will match. The
    // callback refers to the map's own entry, so the map must stay in place while the batch may
    // still call it.
    batch.Add(std::string(prefix) + platform::Utf16ToUtf8(image.first), [&source] { return source; });
  }
}

PictureLoader ConvertedImageLoader(const std::map<std::u16string, PictureSource>& images, std::string prefix,
                                   const PictureBatch& batch) {
  return [&images, prefix = std::move(prefix), &batch](std::u16string_view reference) {
    // The name is tried as written first, so an entry whose real name contains "%28" is found
    // before any decoding.
    auto found = images.find(std::u16string(reference));
    if (found == images.end()) {
      // The readers escape brackets in image links; the image line's parse
      // decodes only blanks, so the rest are decoded here.
      std::u16string decoded(reference);
      // Each three-character escape shrinks to one character and the search resumes behind it:
      // "a%281%29.png" becomes "a(1).png".
      for (const auto& [escape, character] : {std::pair<std::u16string_view, char16_t>{u"%28", u'('}, {u"%29", u')'},
                                              {u"%3C", u'<'}, {u"%3E", u'>'}})
        for (size_t at = decoded.find(escape); at != std::u16string::npos; at = decoded.find(escape, at + 1))
          decoded.replace(at, 3, 1, character);
      found = images.find(decoded);
    }
    // The key uses the map's name instead of the reference, because the batch was filled from the
    // map's names and an escaped reference would miss.
    const GatedPicture* gated =
        found == images.end() ? nullptr : batch.Find(prefix + platform::Utf16ToUtf8(found->first));
    return gated ? *gated : GatedPicture{nullptr, {PictureFailureKind::kMissing, {}}};
  };
}

}  // namespace formats
