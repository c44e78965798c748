// Faces from font files and from the fonts installed on the machine (through
// fontconfig), the licence bits of installed families, and the one table of
// stand-ins for families that Windows has and Linux lacks ("Georgia" ->
// Gelasio, "Consolas" -> Inconsolata, ...). No state of its own beyond
// fontconfig's; every operation may run on any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "typeset/FontFace.h"

namespace typeset {

// One installed font file (or face of a collection) and its style.
struct InstalledFont {
  std::filesystem::path file;
  int index = 0;
  int weight = 400;  // OpenType weight class
  bool slanted = false;
  int width = 100;  // fontconfig width, 100 normal
};

// An installed family: the name it was found under and its fonts.
struct SystemFontFamily {
  std::u16string name;
  std::vector<InstalledFont> fonts;
};

struct SystemFamilyInfo {
  bool installed = false;
  bool trueTypeOutlines = false;
  bool embeddable = false;
  bool subsettable = false;
  uint16_t fsType = 0;
  bool hasRegular = false;
  bool hasBold = false;
  bool hasItalic = false;
  bool hasBoldItalic = false;
};

// Embedding is refused by a restricted licence ((fsType & 0xF) == 2) and by
// the bitmap-only bit 0x200.
bool EmbeddingPermitted(uint16_t fsType);
// True when a PDF can carry the face's program: TrueType (glyf) outlines and
// a licence that permits embedding.
bool CanEmbedInPdf(const FontFace& face);
// The notice for a family left out of a font set because CanEmbedInPdf
// refused its face; `role` is "body", "title", "heading" or "monospace".
std::string UnembeddableFamilyNotice(std::string_view role, const std::u16string& family,
                                     std::string_view fallback);

// The families that stand in for `family` when it is not installed, in order
// of preference; empty for a family without stand-ins.
std::vector<std::u16string> FontAliases(const std::u16string& family);

// The first face of a font file (loadedFromFile set), or nullptr for a
// missing, unreadable or unsupported file or a folder.
std::shared_ptr<FontFace> LoadFaceFromFile(const std::filesystem::path& path);
std::shared_ptr<FontFace> MakeFaceFromFont(const InstalledFont& font);

// The installed family of that exact name (fontconfig's case- and
// blank-blind answer is checked for an exact match), else the first installed
// stand-in. The stand-in families shipped in resources/fonts/aliases count as
// installed. False when there is none.
bool GetSystemFontFamily(const std::u16string& name, SystemFontFamily& family);
// The font that a request for weight 700 or 400, normal width and italic or
// upright matches first; for a bold or italic request it must also be exactly
// that style.
bool PickExactFont(const SystemFontFamily& family, bool bold, bool italic, InstalledFont& font);
std::shared_ptr<FontFace> LoadSystemFace(const std::u16string& family, bool bold, bool italic);
SystemFamilyInfo FindSystemFontFamily(const std::u16string& name);
// The family names of every installed font (fontconfig's first name of each),
// sorted and without repeats.
std::vector<std::u16string> ListInstalledFontFamilies();

}  // namespace typeset
