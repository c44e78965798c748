// Fonts embedded in a DOCX file.
#include "formats/DocxFonts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>

#include "platform/TextConvert.h"
#include "platform/Unicode.h"
#include "typeset/FontFace.h"
#include "typeset/FontProgramSubset.h"
#include "typeset/PdfPrimitives.h"
#include "typeset/ShippedFonts.h"
#include "typeset/SystemFonts.h"

namespace formats {
namespace {

// Adds the code points of one text to the set; an unpaired surrogate goes in as its own value.
void AddCodePoints(std::set<uint32_t>& set, std::string_view utf8) {
  const std::u16string text = platform::Utf8ToUtf16(std::string(utf8));
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A surrogate pair is joined and its second half skipped, so a character beyond U+FFFF counts
    // once: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[++i]) - 0xDC00);
    set.insert(c);
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The font files of `family` in its four styles, none where a style is
// missing: the shipped family of that name, else the installed one (never a
// stand-in of another name).
std::array<std::optional<typeset::InstalledFont>, 4> FamilyFiles(const std::u16string& family) {
  // Slots are numbered as in DocxEmbeddedFace::style: 0 regular, 1 bold, 2 italic, 3 bold italic.
  // The array of names and the style tests below must keep this order.
  std::array<std::optional<typeset::InstalledFont>, 4> files;
  if (const typeset::ShippedFontEntry* row = typeset::FindBundledFontFamily(family); row && row->IsAvailable()) {
    const std::optional<std::u16string>* names[] = {&row->regularFile, &row->boldFile, &row->italicFile,
                                                    &row->boldItalicFile};
    for (size_t style = 0; style < 4; ++style) {
      if (!*names[style]) continue;
      typeset::InstalledFont font;
      font.file = typeset::GetShippedFontsFolder() / std::filesystem::path(**names[style]);
      files[style] = font;
    }
    // A shipped family answers alone: a style it lacks stays empty instead of being filled from an
    // installed font.
    return files;
  }
  typeset::SystemFontFamily installed;
  if (!typeset::GetSystemFontFamily(family, installed) || installed.name != family) return files;
  for (size_t style = 0; style < 4; ++style) {
    typeset::InstalledFont font;
    if (typeset::PickExactFont(installed, style == 1 || style == 3, style == 2 || style == 3, font)) files[style] = font;
  }
  return files;
}

// Gives nothing both for a file that cannot be opened and for one without bytes, so a caller that
// gets a value has at least one byte.
std::optional<typeset::FontBytes> ReadFontFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  typeset::FontBytes bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

}  // namespace

std::vector<uint32_t> DocxTextCodePoints(const DocxDocument& document) {
  // The ordered set drops duplicates and yields the ascending order the result promises.
  std::set<uint32_t> used;
  for (uint32_t c = 0x20; c <= 0x7E; ++c) used.insert(c);
  for (uint32_t c = 0xA0; c <= 0xFF; ++c) used.insert(c);
  for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2026u, 0x2003u}) used.insert(c);
  for (const DocxItem& item : document.items) {
    AddCodePoints(used, item.paragraph.text);
    for (const auto& row : item.rows)
      for (const std::string& cell : row) AddCodePoints(used, cell);
  }
  return {used.begin(), used.end()};
}

// Each style passes through a row of tests, and failing one skips that style alone; the family is
// still embedded with the styles that pass.
std::vector<DocxEmbeddedFont> FindDocxEmbeddedFonts(const DocxDocument& document) {
  std::vector<DocxEmbeddedFont> fonts;
  std::vector<uint32_t> codePoints;
  for (const std::string& name : {document.bodyFont.empty() ? std::string("Calibri") : document.bodyFont,
                                  document.chapterFont}) {
    // Skips a document without a chapter font, and a chapter font already embedded as the body
    // font.
    if (name.empty() || std::any_of(fonts.begin(), fonts.end(), [&](const auto& f) { return f.name == name; }))
      continue;
    DocxEmbeddedFont font;
    font.name = name;
    const std::array<std::optional<typeset::InstalledFont>, 4> files = FamilyFiles(platform::Utf8ToUtf16(name));
    for (int style = 0; style < 4; ++style) {
      if (!files[size_t(style)]) continue;
      const typeset::InstalledFont& file = *files[size_t(style)];
      const std::shared_ptr<typeset::FontFace> face = typeset::MakeFaceFromFont(file);
      if (!face) continue;
      const typeset::FaceMetrics& m = face->Metrics();
      // The face must be that very family in that style, not a stand-in.
      if (platform::unicode::ToLower(m.familyName) != platform::unicode::ToLower(platform::Utf8ToUtf16(name)) ||
          m.bold != (style == 1 || style == 3) || m.italic != (style == 2 || style == 3))
        continue;
      // Only TrueType outlines whose fsType embedding rights allow it go further; the same rights
      // decide below whether the program may be cut down.
      if (!m.trueTypeOutlines || !typeset::EmbeddingPermitted(m.fsType)) continue;
      const std::optional<typeset::FontBytes> program = ReadFontFile(file.file);
      if (!program) continue;
      DocxEmbeddedFace embedded;
      embedded.style = style;
      embedded.fontKey = NewDocxFontKey();
      if (typeset::SubsettingPermitted(m.fsType)) {
        // Gathered at the first face that may be subset and reused for the rest; the list cannot
        // stay empty, since printable ASCII is in it.
        if (codePoints.empty()) codePoints = DocxTextCodePoints(document);
        if (auto subset = typeset::SubsetFontProgram(*program, codePoints, file.index)) {
          embedded.program = std::move(*subset);
          embedded.subsetted = true;
        }
      }
      // A face of a collection cannot be carried whole.
      if (!embedded.subsetted && file.index != 0) continue;
      // Reached when subsetting is forbidden or has failed: the whole file is carried instead.
      if (!embedded.subsetted) embedded.program = *program;
      font.faces.push_back(std::move(embedded));
    }
    if (!font.faces.empty()) fonts.push_back(std::move(font));
  }
  return fonts;
}

std::string NewDocxFontKey() {
  std::random_device device;
  std::array<uint8_t, 16> bytes{};
  for (uint8_t& byte : bytes) byte = uint8_t(device());
  // The key takes 38 characters, 32 digits with 4 hyphens and 2 braces, and the terminating zero
  // makes 39.
  char key[40];
  std::snprintf(key, sizeof key, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return key;
}

std::vector<uint8_t> ObfuscateDocxFont(std::vector<uint8_t> bytes, std::string_view fontKey) {
  std::string hex;
  for (char c : fontKey)
    if (HexValue(c) >= 0) hex += c;
  // 16 key bytes need exactly 32 hex digits; with any other count no key can be formed.
  if (hex.size() != 32) return bytes;
  std::array<uint8_t, 16> key{};
  for (size_t i = 0; i < 16; ++i) {
    const size_t pair = 15 - i;  // the key runs from the GUID's last byte to its first
    // For i = 0 the pair is 15, so key[0] comes from digits 30 and 31, and key[15] from digits 0
    // and 1.
    key[i] = uint8_t(HexValue(hex[2 * pair]) * 16 + HexValue(hex[2 * pair + 1]));
  }
  // The 16-byte key is used twice over the first 32 bytes; a shorter program is changed up to its
  // end. XOR with the same key restores it.
  for (size_t i = 0; i < 32 && i < bytes.size(); ++i) bytes[i] ^= key[i % 16];
  return bytes;
}

}  // namespace formats
