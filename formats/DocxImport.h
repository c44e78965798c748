// Reading a DOCX file into Markdown for the Import DOCX command: the package
// (main document, relationships, styles, pictures) and a small scanner over
// the raw UTF-8 of its XML parts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/TextFileDecoding.h"
#include "formats/ZipReader.h"

namespace formats {

struct DocxConversion {
  std::string markdown;  // UTF-8
  // Picture part path inside the package (word/media/image1.png), which is
  // also the name the Markdown's image line uses, to its entry in `package`.
  // The pictures are read from the package as they pass the picture gate,
  // so the package stays open with the conversion.
  std::map<std::string, std::string> images;
  std::shared_ptr<ZipReader> package;
  // Picture parts named by the document that the package lacks; their image
  // lines stay in the Markdown.
  std::vector<std::string> missingImages;
};

// Throws std::runtime_error whose what() is the message to show.
DocxConversion ConvertDocxToMarkdown(const std::filesystem::path& path);

namespace docx {

inline constexpr size_t kNoPosition = std::string_view::npos;

struct ElementExtent {
  size_t tagEnd = 0;        // the start tag's '>'
  size_t contentStart = 0;  // just after it
  size_t contentEnd = 0;    // the '<' of the end tag
  size_t elementEnd = 0;    // just after the end tag's '>'
  bool selfClosing = false;
};

struct Relationship {
  std::string target;
  bool external = false;
};
using RelationshipMap = std::unordered_map<std::string, Relationship>;

struct StyleInfo {
  int headingLevel = 0;
  bool pageBreakBefore = false;
};
using StyleMap = std::unordered_map<std::string, StyleInfo>;

struct ConvertContext {
  std::optional<RelationshipMap> relationships;
  std::optional<StyleMap> styles;
  std::map<std::string, std::string> picturesToExtract;  // part path to the name the Markdown uses
  // Bytes of run text read so far: past `maxTextBytes` the conversion stops
  // at once instead of after the whole body.
  uint64_t textBytes = 0;
  uint64_t maxTextBytes = kMaxTextImportBytes;
};

size_t FindTagEnd(std::string_view xml, size_t pos);
bool IsSelfClosingTag(std::string_view xml, size_t tagStart, size_t tagEnd);
bool StartsElementAt(std::string_view xml, size_t pos, std::string_view name);
size_t FindElement(std::string_view xml, size_t from, size_t to, std::string_view name);
size_t FindClosingTag(std::string_view xml, size_t from, size_t to, std::string_view name);
std::optional<ElementExtent> FindElementExtent(std::string_view xml, size_t pos, std::string_view name);
std::string_view StartTagText(std::string_view xml, size_t pos);
std::string GetAttribute(std::string_view tag, std::string_view name);
// Surrogates and NUL become U+FFFD.
std::string DecodeXmlEntities(std::string_view text);

RelationshipMap ParseRelationships(std::string_view xml);
std::string ResolveDocxPartPath(std::string_view target);
std::string DocxImageMarkdown(std::string_view element, ConvertContext& context);
std::string EscapeLinkText(std::string_view text);
std::string EscapeLinkTarget(std::string_view text);

StyleMap ParseDocxStyles(std::string_view xml);
// Never empty; throws std::runtime_error.
std::vector<std::string> ConvertDocxBody(std::string_view xml, ConvertContext& context);
bool IsOrnamentLine(std::string_view text);
int ListMarkerKind(std::string_view line);

}  // namespace docx
}  // namespace formats
