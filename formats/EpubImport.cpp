/*
 * Turns an EPUB archive into one Markdown text with its title, author and picture list.
 * ConvertEpubToMarkdown drives it: the container names the OPF package, the package gives the
 * metadata and the spine, and each spine document is read once to be classified and once more to
 * be converted. Marks inside the documents come first; landmarks from the navigation document or
 * the guide fill in only what is still unmarked. Spine and landmark paths both go through
 * NormalizeArchivePath, so they can be compared as plain strings. A failure that ends the import
 * is thrown, while a missing picture is only listed.
 */
#include "formats/EpubImport.h"

#include <tinyxml2.h>

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "formats/ImportChunk.h"
#include "formats/TextFileDecoding.h"
#include "formats/ZipReader.h"
#include "text/ExportText.h"
#include "formats/detail/XmlText.h"
#include "platform/TextConvert.h"

namespace formats {
namespace epub {
namespace {

// Drops a namespace prefix, so "opf:item" and "item" both match as "item", whatever prefix a
// package declares. The result is a view into `name` and lives no longer than it.
std::string_view LocalXmlName(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Looks at direct children only and returns the first match, or null; `parent` must not be null.
const tinyxml2::XMLElement* FindChildElement(const tinyxml2::XMLElement* parent, std::string_view local) {
  for (auto* child = parent->FirstChildElement(); child; child = child->NextSiblingElement())
    if (LocalXmlName(child->Name()) == local) return child;
  return nullptr;
}

// An absent attribute and an empty one both come back as "", which lets callers reject both with
// one empty() test.
std::string Attribute(const tinyxml2::XMLElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value ? value : "";
}

// Returns -1 for a character that is no hex digit, which PercentDecode relies on to tell an escape
// from a stray percent sign.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsCSpace(char c) { return detail::IsXmlSpace(c); }

// The archive entry for `path`, with the failures named as the import shows them.
std::string ReadEntry(ZipReader& zip, std::string_view path) {
  // The name is settled before the lookup, so "./OEBPS//a.xhtml" asks for "OEBPS/a.xhtml". A path
  // that climbs above the root throws here, before the archive is touched.
  const std::string name = NormalizeArchivePath(path);
  std::string bytes;
  switch (zip.Read(name, bytes)) {
    case ZipReadStatus::kOk: return bytes;
    case ZipReadStatus::kNotFound: throw std::runtime_error("Archive entry not found: " + name);
    case ZipReadStatus::kOpenFailed: throw std::runtime_error("Unable to open archive entry: " + name);
    case ZipReadStatus::kReadFailed: throw std::runtime_error("Failed to read archive entry: " + name);
    case ZipReadStatus::kChecksumMismatch:
      throw std::runtime_error("Archive entry is damaged (checksum mismatch): " + name);
    case ZipReadStatus::kTooLarge: throw std::runtime_error("Archive entry too large to import: " + name);
    case ZipReadStatus::kPackageTooLarge:
      throw std::runtime_error("Archive too large to import: " + zip.StatusText(ZipReadStatus::kPackageTooLarge));
    case ZipReadStatus::kBomb:
      throw std::runtime_error("Archive entry expands far beyond any real book (zip bomb): " + name);
  }
  // Reached only by a status that no case above names; without it the function could end without
  // returning a value.
  throw std::runtime_error("Failed to read archive entry: " + name);
}

// The lower-case words of an attribute value.
void AddWords(std::string_view value, std::vector<std::string>& words) {
  // Lowering here is what lets callers compare words with lower-case literals. Words are appended
  // to what `words` already holds, so " Frontmatter  TitlePage" adds "frontmatter" and
  // "titlepage", and a blank value adds nothing.
  const std::string lower = AsciiLower(value);
  for (size_t i = 0; i < lower.size();) {
    while (i < lower.size() && IsCSpace(lower[i])) ++i;
    const size_t start = i;
    while (i < lower.size() && !IsCSpace(lower[i])) ++i;
    if (i > start) words.push_back(lower.substr(start, i - start));
  }
}

// The value of attribute `name` in the start tag `element` ("<a href=...");
// nullopt when the tag has none.
std::optional<std::string_view> TagAttribute(std::string_view element, std::string_view name) {
  // Goes on past matches that are only part of something longer. Looking for "href" in <a
  // data-href="x" href="y">, the first match follows a hyphen and is passed over, and the second
  // gives y. The result is a view into `element`, with its entities left as written.
  for (size_t at = element.find(name); at != std::string_view::npos; at = element.find(name, at + 1)) {
    if (at == 0 || !IsCSpace(element[at - 1])) continue;
    size_t i = at + name.size();
    while (i < element.size() && IsCSpace(element[i])) ++i;
    if (i >= element.size() || element[i] != '=') continue;
    ++i;
    while (i < element.size() && IsCSpace(element[i])) ++i;
    if (i >= element.size() || (element[i] != '"' && element[i] != '\'')) continue;
    // The value ends at the same kind of quote that opened it, so a double quote may stand inside
    // a single-quoted value.
    const size_t close = element.find(element[i], i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return element.substr(i + 1, close - i - 1);
  }
  return std::nullopt;
}

// The epub:type words of a spine document's body and section elements.
std::vector<std::string> SectionTypes(std::string_view xhtml) {
  std::vector<std::string> words;
  // All body tags are searched before the section tags, so the words come grouped by tag and not
  // strictly in document order. ClassifySpineDocument doesn't depend on that order.
  for (std::string_view tag : {"<body", "<section"}) {
    for (size_t at = xhtml.find(tag); at != std::string_view::npos; at = xhtml.find(tag, at + 1)) {
      const size_t end = xhtml.find('>', at);
      if (end == std::string_view::npos) break;
      if (const auto type = TagAttribute(xhtml.substr(at, end - at), "epub:type")) AddWords(*type, words);
    }
  }
  return words;
}

// kUnmarked is the only kind that ApplyLandmarks may change. kMatter covers front and back alike,
// because ConvertEpubToMarkdown tells them apart by their place around the body sections. Headings
// in a kTitlePage document get no marker.
enum class Matter { kBody, kMatter, kTitlePage, kUnmarked };

// Expects a lower-case word and compares it whole. It serves both the section types and the
// landmark types, so a word added to the list affects both.
bool IsMatterType(std::string_view word) {
  static const char* const kMatterTypes[] = {"frontmatter", "backmatter", "halftitlepage", "imprint", "dedication",
                                             "epigraph", "foreword", "preface", "colophon", "copyright-page",
                                             "acknowledgements", "titlepage"};
  return std::find(std::begin(kMatterTypes), std::end(kMatterTypes), word) != std::end(kMatterTypes);
}

// What a spine document holds by its section types: the book's body, front
// or back matter (which of the two its place decides), or a title page.
Matter ClassifySpineDocument(std::string_view xhtml) {
  bool matter = false, titlePage = false;
  for (const auto& word : SectionTypes(xhtml)) {
    // One body word settles the document, whatever other words it carries: "frontmatter" on the
    // body and "chapter" on a section give kBody.
    if (word == "bodymatter" || word == "chapter" || word == "part") return Matter::kBody;
    titlePage = titlePage || word == "titlepage";
    matter = matter || IsMatterType(word);
  }
  // Title page is tested first because "titlepage" is itself a matter word and sets both flags. A
  // body of type "frontmatter" holding a "titlepage" section is therefore kTitlePage.
  return titlePage ? Matter::kTitlePage : matter ? Matter::kMatter : Matter::kUnmarked;
}

// The landmarks as a second source, for the documents whose sections are
// not marked: the document a matter landmark (or the contents, or the
// cover) names is front or back matter; what stands before the start of the
// body is front matter and the body starts there; from the start of the
// back matter on, it is back matter.
void ApplyLandmarks(std::vector<Matter>& kinds, const std::vector<std::string>& spine,
                    const std::vector<EpubLandmark>& landmarks) {
  // kNone is the largest size_t, so std::min takes the first real index without a special case,
  // and several landmarks of one type leave the earliest index.
  constexpr size_t kNone = size_t(-1);
  size_t body = kNone, back = kNone;
  // The first mark stands: neither a document's own type nor an earlier landmark's mark is
  // replaced by a later one. The order of the calls below therefore decides between landmarks that
  // disagree.
  auto mark = [&](size_t index, Matter matter) {
    if (kinds[index] == Matter::kUnmarked) kinds[index] = matter;
  };
  for (const auto& landmark : landmarks) {
    const auto found = std::find(spine.begin(), spine.end(), landmark.path);
    // A landmark to a document outside the spine is passed over, since there is no entry in
    // `kinds` to mark.
    if (found == spine.end()) continue;
    const size_t index = static_cast<size_t>(found - spine.begin());
    if (landmark.type == "bodymatter") {
      body = std::min(body, index);
    } else if (landmark.type == "backmatter") {
      back = std::min(back, index);
    } else if (IsMatterType(landmark.type) || landmark.type == "toc" || landmark.type == "cover") {
      mark(index, Matter::kMatter);
    }
  }
  // With five unmarked documents, "bodymatter" at index 2 and "backmatter" at index 4, documents 0
  // and 1 become matter, 2 becomes body, 3 stays unmarked and 4 becomes matter.
  if (body != kNone) {
    for (size_t i = 0; i < body; ++i) mark(i, Matter::kMatter);
    mark(body, Matter::kBody);
  }
  // A back matter start at or before the body start contradicts it and is ignored; otherwise the
  // chapters after it would be marked as matter.
  if (back != kNone && (body == kNone || back > body))
    for (size_t i = back; i < kinds.size(); ++i) mark(i, Matter::kMatter);
}

// The archive path a link leads to, without its fragment; empty when it
// leads nowhere inside the archive.
std::string LinkedDocument(std::string_view folder, std::string_view href) {
  // The fragment goes first, so a link such as "#top", which stays within its own page, becomes
  // empty and yields no document. A colon left after that is taken as the sign of a scheme, as in
  // "mailto:".
  href = href.substr(0, href.find('#'));
  if (href.empty() || href.find(':') != std::string_view::npos) return {};
  // ResolveArchiveHref throws on a path that climbs above the root. For a landmark that only means
  // the link is of no use, so it is turned into an empty result and the import goes on.
  try {
    return ResolveArchiveHref(folder, href);
  } catch (const std::runtime_error&) {
    return {};
  }
}

// The chapter text with `marker` on a line before each of its headings.
std::string MarkHeadings(std::string_view text, std::string_view marker) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t lf = text.find('\n', start);
    // When no line feed is left, the length is npos and substr takes the rest of the text. Text
    // ending in a line feed gives one last empty line, which adds nothing, so the ending is kept
    // as it was.
    const std::string_view line = text.substr(start, lf == std::string_view::npos ? lf : lf - start);
    // A heading is a run of "#" with a blank right after it: "## Preface" gets the marker, while
    // "#tag" and a bare "###" do not. The tests run in this order because the last one indexes the
    // line with a position the second has shown to exist.
    if (line.starts_with("#") && line.find_first_not_of('#') != std::string_view::npos &&
        line[line.find_first_not_of('#')] == ' ') {
      out += marker;
      out += "\n\n";
    }
    out += line;
    if (lf == std::string_view::npos) break;
    out += '\n';
    start = lf + 1;
  }
  return out;
}

}  // namespace

// Segments are kept on a stack: "OEBPS/text/../images/./a.png" becomes "OEBPS/images/a.png".
// Backslashes count as slashes, and empty segments vanish, so leading, doubled and trailing
// slashes leave no trace.
std::string NormalizeArchivePath(std::string_view path) {
  std::string slashed(path);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  // These are views into `slashed`, which must stay alive and unchanged until `out` has been
  // joined.
  std::vector<std::string_view> kept;
  const std::string_view s = slashed;
  size_t start = 0;
  for (;;) {
    const size_t slash = s.find('/', start);
    const std::string_view segment = s.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (segment == "..") {
      // With nothing left to pop, the path would leave the archive. The message carries the path
      // as it was given, not the form with its slashes changed.
      if (kept.empty()) throw std::runtime_error("Invalid archive path traversal: " + std::string(path));
      kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  return out;
}

// Gives "OEBPS/text" for "OEBPS/text/ch1.xhtml" and an empty folder for a file at the root, which
// ResolveArchiveHref accepts as the root.
std::string ArchiveDirName(std::string_view path) {
  const std::string normal = NormalizeArchivePath(path);
  const size_t slash = normal.rfind('/');
  return slash == std::string::npos ? std::string() : normal.substr(0, slash);
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape counts only when two hex digits follow, so "%41" becomes "A" while "100%" and
    // "%zz" keep their percent sign. Decoding yields bytes, so a UTF-8 character escaped as
    // several bytes comes out whole.
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else if (text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ResolveArchiveHref(std::string_view folder, std::string_view href) {
  // Decoding comes before the path is settled, so an escaped ".." is treated as a parent step like
  // a plain one. An href with nothing in it throws, as it would otherwise name the folder itself.
  const std::string decoded = PercentDecode(href);
  if (decoded.empty()) throw std::runtime_error("Empty relative path in OPF manifest");
  return folder.empty() ? NormalizeArchivePath(decoded) : NormalizeArchivePath(std::string(folder) + "/" + decoded);
}

// Ignores letter case. ReadOpfPackage uses it to accept a spine document whose manifest media type
// is neither of the two it knows.
bool HasHtmlExtension(std::string_view path) {
  const std::string lower = AsciiLower(path);
  auto ends = [&](std::string_view suffix) {
    return lower.size() >= suffix.size() && std::string_view(lower).substr(lower.size() - suffix.size()) == suffix;
  };
  return ends(".xhtml") || ends(".html") || ends(".htm");
}

std::string ReadEpubContainer(std::string_view bytes) {
  tinyxml2::XMLDocument doc;
  if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS)
    throw std::runtime_error("Invalid container.xml (unable to parse)");
  const tinyxml2::XMLElement* root = doc.FirstChildElement();
  if (!root) throw std::runtime_error("Invalid container.xml (missing root)");
  std::string first;
  for (auto* rootfiles = root->FirstChildElement(); rootfiles; rootfiles = rootfiles->NextSiblingElement()) {
    if (LocalXmlName(rootfiles->Name()) != "rootfiles") continue;
    for (auto* rootfile = rootfiles->FirstChildElement(); rootfile; rootfile = rootfile->NextSiblingElement()) {
      if (LocalXmlName(rootfile->Name()) != "rootfile") continue;
      const std::string fullPath = Attribute(rootfile, "full-path");
      if (fullPath.empty()) continue;
      std::string path = NormalizeArchivePath(fullPath);
      // A rootfile with the package media type wins at once, even after others. `first` is the
      // fallback for containers that leave the type out or state another one.
      if (Attribute(rootfile, "media-type") == "application/oebps-package+xml") return path;
      if (first.empty()) first = std::move(path);
    }
  }
  if (first.empty()) throw std::runtime_error("container.xml does not contain a rootfile full-path");
  return first;
}

bool DetectEpubEncryption(std::string_view text) {
  const std::string lower = AsciiLower(text);
  if (lower.find("adobe") != std::string::npos) return true;
  if (lower.find("adept") != std::string::npos) return true;
  if (lower.find("http://www.idpf.org/2008/embedding") != std::string::npos) return false;
  return lower.find("encrypteddata") != std::string::npos;
}

OpfPackage ReadOpfPackage(std::string_view bytes, std::string_view opfPath) {
  tinyxml2::XMLDocument doc;
  if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS)
    throw std::runtime_error("Invalid OPF package (unable to parse)");
  const tinyxml2::XMLElement* package = doc.FirstChildElement();
  if (!package || LocalXmlName(package->Name()) != "package")
    throw std::runtime_error("Invalid OPF package (missing package root)");
  const auto* manifest = FindChildElement(package, "manifest");
  const auto* spine = FindChildElement(package, "spine");
  if (!manifest) throw std::runtime_error("Invalid OPF package (missing manifest)");
  if (!spine) throw std::runtime_error("Invalid OPF package (missing spine)");
  struct ManifestItem {
    std::string href;
    std::string mediaType;
  };
  // Items are keyed by id because the spine refers to them by idref. An id that occurs twice keeps
  // its last entry.
  std::unordered_map<std::string, ManifestItem> items;
  std::string navHref;
  for (auto* item = manifest->FirstChildElement(); item; item = item->NextSiblingElement()) {
    if (LocalXmlName(item->Name()) != "item") continue;
    const std::string id = Attribute(item, "id"), href = Attribute(item, "href");
    if (id.empty() || href.empty()) continue;
    items[id] = {PercentDecode(href), Attribute(item, "media-type")};
    std::vector<std::string> properties;
    AddWords(Attribute(item, "properties"), properties);
    // "nav" is looked for among the separate words, so "scripted nav" matches and a longer word
    // that merely contains it does not. The first such item wins.
    if (navHref.empty() && std::find(properties.begin(), properties.end(), "nav") != properties.end()) navHref = href;
  }
  OpfPackage result;
  result.opfPath = NormalizeArchivePath(opfPath);
  result.opfFolder = ArchiveDirName(result.opfPath);
  // Goes through LinkedDocument, so a navigation href that leads nowhere leaves navPath empty and
  // the guide stays in use.
  if (!navHref.empty()) result.navPath = LinkedDocument(result.opfFolder, navHref);
  if (const auto* guide = FindChildElement(package, "guide")) {
    for (auto* reference = guide->FirstChildElement(); reference; reference = reference->NextSiblingElement()) {
      if (LocalXmlName(reference->Name()) != "reference") continue;
      std::string type = AsciiLower(Attribute(reference, "type"));
      if (type == "text") type = "bodymatter";
      if (type == "title-page") type = "titlepage";
      std::string path = LinkedDocument(result.opfFolder, Attribute(reference, "href"));
      // Kept only when both type and path are known; the fragment is already gone, so the path can
      // equal a spine path.
      if (!type.empty() && !path.empty()) result.guide.push_back({std::move(type), std::move(path)});
    }
  }
  if (const auto* metadata = FindChildElement(package, "metadata")) {
    for (auto* field = metadata->FirstChildElement(); field; field = field->NextSiblingElement()) {
      // Only the first node that is no comment is read, and it must be text. A field that starts
      // with a child element gives no value and is skipped.
      const tinyxml2::XMLNode* node = field->FirstChild();
      while (node && node->ToComment()) node = node->NextSibling();
      std::string value;
      if (node && node->ToText()) {
        std::string_view text = node->Value();
        while (!text.empty() && IsCSpace(text.front())) text.remove_prefix(1);
        while (!text.empty() && IsCSpace(text.back())) text.remove_suffix(1);
        value = text;
      }
      if (value.empty()) continue;
      const std::string_view local = LocalXmlName(field->Name());
      // The first non-empty value of each field is kept, so the first of several creators becomes
      // the author.
      if (local == "title" && result.title.empty()) result.title = value;
      if (local == "creator" && result.creator.empty()) result.creator = value;
      if (local == "language" && result.language.empty()) result.language = value;
    }
  }
  std::set<std::string> listed;
  for (auto* itemref = spine->FirstChildElement(); itemref; itemref = itemref->NextSiblingElement()) {
    if (LocalXmlName(itemref->Name()) != "itemref") continue;
    // Only an explicit "no" leaves a document out of the reading order; a missing attribute counts
    // as part of it.
    if (AsciiLower(Attribute(itemref, "linear")) == "no") continue;
    const auto found = items.find(Attribute(itemref, "idref"));
    // An idref without a manifest item is skipped. The import fails only if nothing at all is left
    // in the spine.
    if (found == items.end()) continue;
    const std::string type = AsciiLower(found->second.mediaType);
    if (type != "application/xhtml+xml" && type != "text/html" && !HasHtmlExtension(found->second.href)) continue;
    // A document the spine lists again is read once, where it first stands.
    std::string path = ResolveArchiveHref(result.opfFolder, found->second.href);
    // insert tells whether the path is new, and it copies the path into `listed` before the move,
    // so the set stays valid. Two manifest items that settle to the same path count as one
    // document.
    if (listed.insert(path).second) result.spine.push_back(std::move(path));
  }
  if (result.spine.empty()) throw std::runtime_error("OPF spine did not resolve to any XHTML/HTML documents");
  return result;
}

bool IsDroppedFromChapterText(char32_t c) { return c == 0xFEFF || c == 0x200B || c == 0xAD; }

// Works in two passes: the first flattens line ends and special characters, the second collapses
// blanks and empty lines. For example, "  a   b " followed by three CRLF pairs and "c" becomes "a
// b", one empty line and "c". Empty or blank input gives an empty string; otherwise the last line
// ends in a line feed.
std::string NormalizeChapterText(std::string_view text) {
  // Line ends, then the space-like characters as blanks and the invisible ones dropped.
  std::string flat;
  flat.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\r') {
      flat += '\n';
      // CRLF is consumed as one line end; a lone CR also gives one.
      i += (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    size_t next = i;
    char32_t cp = 0;
    // ASCII skips the decoder. A byte that NextUtf8 rejects is copied unchanged and the scan moves
    // on by one, so malformed text can't stall the loop.
    if (static_cast<unsigned char>(c) < 0x80 || !detail::NextUtf8(text, next, cp)) {
      flat += c;
      ++i;
      continue;
    }
    if (cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F ||
        cp == 0x3000) {
      flat += ' ';
    } else if (!IsDroppedFromChapterText(cp)) {
      flat.append(text.substr(i, next - i));
    }
    i = next;
  }
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t lf = flat.find('\n', start);
    const std::string_view raw = std::string_view(flat).substr(start, lf == std::string::npos ? lf : lf - start);
    std::string line;
    bool space = false;
    for (char c : raw) {
      if (IsCSpace(c)) {
        // A blank is only remembered here and written before the next visible character. That is
        // why blanks at the start and end of a line never reach the output.
        space = !line.empty();
      } else {
        if (space) line += ' ';
        space = false;
        line += c;
      }
    }
    // An empty line is kept only after a non-empty one, or as the very first line, so runs shrink
    // to one. The trimming below then removes empty lines at both ends.
    if (!line.empty() || (!lines.empty() && !lines.back().empty()) || lines.empty()) lines.push_back(std::move(line));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  size_t first = 0, last = lines.size();
  while (first < last && lines[first].empty()) ++first;
  while (last > first && lines[last - 1].empty()) --last;
  std::string out;
  for (size_t i = first; i < last; ++i) {
    out += lines[i];
    out += '\n';
  }
  return out;
}

std::vector<EpubLandmark> ReadNavLandmarks(std::string_view xhtml, std::string_view navFolder) {
  std::vector<EpubLandmark> landmarks;
  for (size_t at = xhtml.find("<nav"); at != std::string_view::npos; at = xhtml.find("<nav", at + 1)) {
    const size_t tagEnd = xhtml.find('>', at);
    if (tagEnd == std::string_view::npos) break;
    std::vector<std::string> types;
    if (const auto type = TagAttribute(xhtml.substr(at, tagEnd - at), "epub:type")) AddWords(*type, types);
    // Other navigation lists, such as the table of contents, are passed over. The first landmarks
    // list is read and the search ends there.
    if (std::find(types.begin(), types.end(), "landmarks") == types.end()) continue;
    // find gives npos when the closing tag is missing, and min turns that into the end of the
    // document.
    const size_t navEnd = std::min(xhtml.find("</nav", tagEnd), xhtml.size());
    const std::string_view list = xhtml.substr(tagEnd, navEnd - tagEnd);
    for (size_t link = list.find("<a"); link != std::string_view::npos; link = list.find("<a", link + 1)) {
      const size_t end = list.find('>', link);
      if (end == std::string_view::npos) break;
      const std::string_view element = list.substr(link, end - link);
      if (element.size() > 2 && !IsCSpace(element[2])) continue;  // <abbr>, <aside>
      const auto href = TagAttribute(element, "href");
      std::vector<std::string> words;
      if (const auto type = TagAttribute(element, "epub:type")) AddWords(*type, words);
      if (!href || words.empty()) continue;
      std::string path = LinkedDocument(navFolder, *href);
      if (path.empty()) continue;
      // A link with several types gives one landmark for each, all with the same path, so the path
      // is copied while the word is moved.
      for (auto& word : words) landmarks.push_back({std::move(word), path});
    }
    break;
  }
  return landmarks;
}

}  // namespace epub

EpubConversion ConvertEpubToMarkdown(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  // A file that does not exist doesn't throw here but comes back as a status, so it gets its own
  // message below.
  const fs::file_status status = fs::status(path);  // throws filesystem_error when unreadable
  if (!fs::exists(status)) throw std::runtime_error("Input EPUB not found: " + platform::PathForDisplayUtf8(path));
  if (!fs::is_regular_file(status))
    throw std::runtime_error("Input path is not a regular file: " + platform::PathForDisplayUtf8(path));
  auto zip = ZipReader::Open(path);
  if (!zip) throw std::runtime_error("Unable to open EPUB archive: " + platform::PathForDisplayUtf8(path));
  // Bit 0 of a ZIP entry's flags marks it as encrypted. All entries are checked before the first
  // one is read.
  for (const auto& entry : zip->Entries())
    if (entry.flags & 1u)
      throw std::runtime_error("EPUB contains encrypted ZIP entries. DRM/encrypted EPUB is not supported.");
  const std::string opfPath = epub::ReadEpubContainer(epub::ReadEntry(*zip, "META-INF/container.xml"));
  if (zip->Has("META-INF/encryption.xml") &&
      epub::DetectEpubEncryption(epub::ReadEntry(*zip, "META-INF/encryption.xml")))
    throw std::runtime_error("EPUB has encryption metadata indicating DRM/encrypted content, which is unsupported.");
  const epub::OpfPackage package = epub::ReadOpfPackage(epub::ReadEntry(*zip, opfPath), opfPath);
  EpubConversion result;
  result.title = package.title;
  result.author = package.creator;
  // Unlike ReadEntry, a failed read gives an empty text and not an exception, so a stylesheet that
  // can't be read doesn't end the import. The lambda holds `zip` by reference, so it must not be
  // called once `zip` has been moved into the result.
  const epub::ResourceReader reader = [&zip](const std::string& archivePath) -> std::string {
    std::string bytes;
    return zip->Read(archivePath, bytes) == ZipReadStatus::kOk ? bytes : std::string();
  };
  std::set<std::string> missing;
  // Sections marked as front or back matter (a dedication, a colophon) are
  // no numbered chapters: before the book's first body section their
  // headings stay in the body, after its last one they open chapters that
  // take no number. Where the sections carry no such marks, the landmarks
  // of the navigation document (or an older package's guide) tell them.
  // The sections are read twice rather than all kept.
  // The sizes the package states bound what is read of each chapter.
  uint64_t chapterBytes = 0;
  for (const auto& spinePath : package.spine) {
    // Uses the stated sizes, so a book that is too large is refused before any chapter is
    // unpacked. A document the archive lacks adds nothing here; ReadEntry reports it in the next
    // loop.
    if (const ZipEntryInfo* entry = zip->Find(epub::NormalizeArchivePath(spinePath))) chapterBytes += entry->uncompressedSize;
  }
  if (chapterBytes > kMaxBookXmlBytes) {
    throw std::runtime_error("Its chapters are larger together than the " + std::to_string(kMaxBookXmlBytes >> 20) +
                             " MiB of XHTML that an EPUB import reads.");
  }
  std::vector<epub::Matter> kinds;
  kinds.reserve(package.spine.size());
  for (const auto& spinePath : package.spine) kinds.push_back(epub::ClassifySpineDocument(epub::ReadEntry(*zip, spinePath)));
  std::vector<epub::EpubLandmark> landmarks = package.guide;
  // Read directly and not through ReadEntry, because landmarks are only an aid: an unreadable
  // navigation document leaves the guide in use. So does one without usable landmarks, since only
  // a non-empty list replaces the guide.
  if (std::string nav; !package.navPath.empty() && zip->Read(package.navPath, nav) == ZipReadStatus::kOk) {
    auto listed = epub::ReadNavLandmarks(nav, epub::ArchiveDirName(package.navPath));
    if (!listed.empty()) landmarks = std::move(listed);
  }
  epub::ApplyLandmarks(kinds, package.spine, landmarks);
  const auto firstBody = std::find(kinds.begin(), kinds.end(), epub::Matter::kBody);
  const auto lastBody = std::find(kinds.rbegin(), kinds.rend(), epub::Matter::kBody);
  // The body runs from bodyBegin up to but not including bodyEnd. For matter, body, unmarked,
  // body, matter these are 1 and 4. With no body section, bodyBegin equals the size and bodyEnd is
  // 0.
  const size_t bodyBegin = static_cast<size_t>(firstBody - kinds.begin());
  const size_t bodyEnd = kinds.size() - static_cast<size_t>(lastBody - kinds.rbegin());
  std::string notes;
  for (size_t index = 0; index < package.spine.size(); ++index) {
    const std::string& spinePath = package.spine[index];
    const std::string bytes = epub::ReadEntry(*zip, spinePath);
    epub::XhtmlMarkdown chapter = epub::ConvertXhtmlToMarkdown(bytes, epub::ArchiveDirName(spinePath), reader);
    std::string text = epub::NormalizeChapterText(chapter.markdown);
    // Gathered before the check for an empty chapter, so the notes of a document that has nothing
    // else are still kept.
    notes += chapter.notes;
    // Without a body section there is no telling front from back, so no markers are set. Matter
    // that stands between two body sections meets neither condition below and is left as it is.
    if (kinds[index] == epub::Matter::kMatter && bodyBegin < kinds.size()) {
      if (index < bodyBegin) text = epub::MarkHeadings(text, text::NarrowUtf8(kNotAChapterMarker));
      else if (index >= bodyEnd) text = epub::MarkHeadings(text, text::NarrowUtf8(kUnnumberedChapterMarker));
    }
    // A document without text or pictures is skipped before the break is written, so it leaves no
    // empty page and isn't counted.
    if (text.empty() && chapter.pictures.empty()) continue;
    if (result.chapterCount > 0) result.markdown += "\n\n<!-- quillfern-page-break -->\n---\n\n";
    result.markdown += text;
    ++result.chapterCount;
    // A picture that is missing loses that picture only; one that is
    // damaged or too large is found so as it is read.
    for (const auto& picture : chapter.pictures) {
      // A picture used in several chapters is entered and counted once.
      if (result.images.count(picture)) continue;
      if (!zip->Has(picture)) {
        // insert succeeds only the first time, so a missing picture is listed once however many
        // chapters name it.
        if (missing.insert(picture).second) result.missingImages.push_back(picture);
        continue;
      }
      result.images[picture] = picture;
      ++result.imageCount;
    }
  }
  if (result.chapterCount == 0) throw std::runtime_error("No readable chapter content found in EPUB spine.");
  // The notes set in the text come last, as the book's notes.
  if (const std::string gathered = epub::NormalizeChapterText(notes); !gathered.empty()) {
    result.markdown += "\n\n<!-- quillfern-page-break -->\n---\n\n" + text::NarrowUtf8(kUnnumberedChapterMarker) +
                       "\n\n## Endnotes\n\n" + gathered;
  }
  // A chapter ends in a line feed and the separator starts with two, which leaves two empty lines
  // at each join. This pass over the whole text reduces them to one.
  result.markdown = epub::NormalizeChapterText(result.markdown);
  // Must come after the last read through `zip`. The result takes the open archive along because
  // the pictures are read from it later.
  result.package = std::move(zip);
  return result;
}

}  // namespace formats
