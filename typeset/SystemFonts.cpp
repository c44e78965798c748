// Font files and installed families through HarfBuzz and fontconfig.
#include "typeset/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>
#include <tuple>

#include "platform/TextConvert.h"
#include "typeset/HarfBuzzFace.h"
#include "typeset/ShippedFonts.h"

namespace typeset {
namespace {

// fontconfig's configuration is shared; one lock keeps its updates and
// queries apart.
std::mutex& FontconfigMutex() {
  // A function-local static is built on first use, even when several threads arrive together. The
  // mutex is not recursive, so code holding it must not call ListFamily or
  // ListInstalledFontFamilies, which both lock it.
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<FontFace> FaceFromFile(const std::filesystem::path& path, unsigned index, bool fromFile) {
  std::error_code error;
  // The overload with an error code reports failure as false instead of throwing, so a missing
  // path or a folder ends here as nullptr.
  if (!std::filesystem::is_regular_file(path, error)) return nullptr;
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
  if (!blob) return nullptr;
  std::shared_ptr<FontFace> face;
  // A file HarfBuzz cannot read as a font has a face count of 0, so even index 0 is refused.
  // Without this test, hb_face_create would still hand back an empty face rather than null.
  if (index < hb_face_count(blob)) {
    hb_face_t* hbFace = hb_face_create(blob, index);
    face = MakeHarfBuzzFace(hbFace, fromFile);
    // Drops only the reference taken here. hb_face_create holds its own reference to the blob, so
    // the blob can be released below while the face lives on.
    hb_face_destroy(hbFace);
  }
  hb_blob_destroy(blob);
  return face;
}

// Installed fonts whose family is exactly `name`.
std::vector<InstalledFont> ListFamily(const std::string& name) {
  std::vector<InstalledFont> fonts;
  std::lock_guard lock(FontconfigMutex());
  if (!FcInit()) return fonts;
  // The stand-ins shipped beside the program count as installed.
  static bool standInsAdded = false;
  if (!standInsAdded) {
    standInsAdded = true;
    const std::filesystem::path standIns = GetShippedFontsFolder() / "aliases";
    FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(standIns.c_str()));
  }
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_VARIABLE, nullptr);
  // The listed patterns carry only the properties named in the object set, so a new FcPatternGet
  // call below needs its property added there too.
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    bool exact = false;
    FcChar8* family = nullptr;
    // A font may carry several family names, for example one per language, so each is tried until
    // one equals `name` byte for byte or the names run out.
    for (int n = 0; !exact && FcPatternGetString(p, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
      exact = name == reinterpret_cast<const char*>(family);
    }
    FcChar8* file = nullptr;
    FcBool variable = FcFalse;
    int index = 0;
    FcPatternGetBool(p, FC_VARIABLE, 0, &variable);
    // The low 16 bits number the face within a collection and the high 16 bits a named instance: 2
    // is the third face, while 0x10000 is an instance of face 0 and is skipped below. A missing
    // property leaves the 0 set above.
    FcPatternGetInteger(p, FC_INDEX, 0, &index);
    // Variable fonts and their named instances are not offered: their font
    // programs are not the instance that would be embedded.
    if (!exact || variable || (index >> 16) != 0 || FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) {
      continue;
    }
    InstalledFont font;
    font.file = reinterpret_cast<const char*>(file);
    font.index = index;
    double weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetDouble(p, FC_WEIGHT, 0, &weight) == FcResultMatch) {
      // fontconfig has its own weight scale, on which regular is 80 and bold 200; the conversion
      // gives 400 and 700, the scale WeightRank and PickExactFont compare on.
      font.weight = int(FcWeightToOpenTypeDouble(weight));
    }
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    // Italic and oblique both count as slanted; nothing later tells them apart.
    font.slanted = slant != FC_SLANT_ROMAN;
    double width = FC_WIDTH_NORMAL;
    if (FcPatternGetDouble(p, FC_WIDTH, 0, &width) == FcResultMatch) font.width = int(width);
    fonts.push_back(font);
  }
  // The strings read above belong to the patterns in this set, which is why the file name is
  // copied into `font` before the set is destroyed.
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  // fontconfig's order is not stable across caches; the file decides.
  std::sort(fonts.begin(), fonts.end(),
            [](const InstalledFont& a, const InstalledFont& b) { return std::tie(a.file, a.index) < std::tie(b.file, b.index); });
  return fonts;
}

// How far a font's weight is from the asked one, in the order CSS and
// DirectWrite try weights: for 400, 400-500 upward, then lighter, then
// heavier; for 700, heavier upward, then lighter downward.
int WeightRank(int asked, int weight) {
  // The offsets keep the three bands apart. For 400, the weights 400, 500, 300 and 700 rank 0,
  // 100, 1100 and 2700, so any lighter font beats any font above 500.
  if (asked <= 500) {
    if (weight >= asked && weight <= 500) return weight - asked;
    if (weight < asked) return 1000 + (asked - weight);
    return 2000 + weight;
  }
  if (weight >= asked) return weight - asked;
  return 1000 + (asked - weight);
}

}  // namespace

// The low four bits are compared as one value, so 0x0002 is refused while 0x0004 and 0x0006 pass;
// 0x0200 is refused whatever the low bits say.
bool EmbeddingPermitted(uint16_t fsType) { return (fsType & 0xF) != 2 && (fsType & 0x200) == 0; }

bool CanEmbedInPdf(const FontFace& face) {
  return face.Metrics().trueTypeOutlines && EmbeddingPermitted(face.Metrics().fsType);
}

std::string UnembeddableFamilyNotice(std::string_view role, const std::u16string& family, std::string_view fallback) {
  std::string text = "The ";
  text += role;
  text += " font ";
  text += platform::Utf16ToUtf8(family);
  text += " cannot be embedded in a PDF (it has no TrueType outlines or its licence does not permit embedding); ";
  text += fallback;
  text += " is used instead.";
  return text;
}

std::vector<std::u16string> FontAliases(const std::u16string& family) {
  static const std::vector<std::pair<std::u16string, std::vector<std::u16string>>> kAliases = {
      {u"Georgia", {u"Gelasio"}},
      {u"Times New Roman", {u"Liberation Serif"}},
      {u"Arial", {u"Liberation Sans"}},
      {u"Consolas", {u"Inconsolata"}},
      {u"Segoe UI", {u"DejaVu Sans"}},
      {u"MS Shell Dlg", {u"DejaVu Sans"}},
      {u"Segoe UI Symbol", {u"DejaVu Sans", u"Noto Sans Symbols 2"}},
  };
  for (const auto& [name, targets] : kAliases) {
    if (name == family) return targets;
  }
  return {};
}

std::shared_ptr<FontFace> LoadFaceFromFile(const std::filesystem::path& path) { return FaceFromFile(path, 0, true); }

// The flag passed is false although a file is read here too: it marks the face as coming from an
// installed font. The index has no instance bits, since ListFamily drops such fonts.
std::shared_ptr<FontFace> MakeFaceFromFont(const InstalledFont& font) {
  return FaceFromFile(font.file, unsigned(font.index), false);
}

bool GetSystemFontFamily(const std::u16string& name, SystemFontFamily& family) {
  if (name.empty()) return false;
  std::vector<std::u16string> candidates{name};
  // Moving the names out is harmless to the alias table, because FontAliases returned a temporary
  // copy.
  for (auto& alias : FontAliases(name)) candidates.push_back(std::move(alias));
  for (const std::u16string& candidate : candidates) {
    std::vector<InstalledFont> fonts = ListFamily(platform::Utf16ToUtf8(candidate));
    if (!fonts.empty()) {
      family = {candidate, std::move(fonts)};
      return true;
    }
  }
  return false;
}

bool PickExactFont(const SystemFontFamily& family, bool bold, bool italic, InstalledFont& font) {
  const int askedWeight = bold ? 700 : 400;
  const InstalledFont* best = nullptr;
  auto rank = [&](const InstalledFont& f) {
    const int styleRank = f.slanted == italic ? 0 : 1;
    // Tuples compare from left to right, so normal width outweighs the slant, and the slant
    // outweighs the weight.
    return std::make_tuple(std::abs(f.width - 100), styleRank, WeightRank(askedWeight, f.weight));
  };
  for (const InstalledFont& f : family.fonts) {
    // The strict comparison keeps the earlier font on a tie, so the order by file and index set in
    // ListFamily decides.
    if (!best || rank(f) < rank(*best)) best = &f;
  }
  if (!best) return false;
  // A bold request over weights 400 and 600 ranks them 1300 and 1100, picks 600 and accepts it. An
  // italic request whose best match is a bold italic is refused. A regular request takes the best
  // font whatever its style.
  if ((bold || italic) && (best->slanted != italic || (best->weight >= 600) != bold)) return false;
  font = *best;
  return true;
}

std::shared_ptr<FontFace> LoadSystemFace(const std::u16string& name, bool bold, bool italic) {
  SystemFontFamily family;
  InstalledFont font;
  if (!GetSystemFontFamily(name, family) || !PickExactFont(family, bold, italic, font)) return nullptr;
  return MakeFaceFromFont(font);
}

SystemFamilyInfo FindSystemFontFamily(const std::u16string& name) {
  SystemFamilyInfo info;
  SystemFontFamily family;
  if (!GetSystemFontFamily(name, family)) return info;
  info.installed = true;
  InstalledFont regular, other;
  info.hasRegular = PickExactFont(family, false, false, regular);
  info.hasBold = PickExactFont(family, true, false, other);
  info.hasItalic = PickExactFont(family, false, true, other);
  info.hasBoldItalic = PickExactFont(family, true, true, other);
  // A family whose only fonts are slanted or bold has no regular of its own.
  if (info.hasRegular && (regular.slanted || regular.weight >= 600)) info.hasRegular = false;
  // Without a regular font the outline and licence fields keep their defaults, while the bold and
  // italic flags found above are still returned.
  if (!info.hasRegular) return info;
  if (auto face = MakeFaceFromFont(regular)) {
    info.trueTypeOutlines = face->Metrics().trueTypeOutlines;
    info.fsType = face->Metrics().fsType;
    info.embeddable = EmbeddingPermitted(info.fsType);
    // Bit 0x100 of fsType forbids subsetting; it is independent of the embedding bits, so a font
    // can be embeddable yet not subsettable.
    info.subsettable = (info.fsType & 0x100) == 0;
  }
  return info;
}

void FontSet::AddFallbackFaces(const std::u16string& monospaceFamily) {
  // A family that is not found leaves the slot as it was and adds no notice; only a face that was
  // loaded and then refused is reported.
  if (auto mono = LoadSystemFace(monospaceFamily, false, false)) {
    // A face the PDF could not embed would be named in it without its
    // program; the body face stands in, as for a missing family.
    if (CanEmbedInPdf(*mono)) {
      slots[kMonospace] = std::move(mono);
    } else {
      notices.push_back(UnembeddableFamilyNotice("monospace", mono->Metrics().familyName, "the body font"));
    }
  }
  const std::pair<const char16_t*, uint8_t> fallbacks[] = {{u"Segoe UI Symbol", kSymbolFallback},
                                                           {u"Segoe UI", kInterfaceFallback}};
  for (const auto& [family, slot] : fallbacks) {
    if (name == family) continue;
    auto face = LoadSystemFace(family, false, false);
    if (face && CanEmbedInPdf(*face)) slots[slot] = std::move(face);
  }
}

std::vector<std::u16string> ListInstalledFontFamilies() {
  std::vector<std::u16string> families;
  {
    // The enclosing block limits the lock to the fontconfig work; sorting needs no lock.
    std::lock_guard lock(FontconfigMutex());
    if (!FcInit()) return families;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
        families.push_back(platform::Utf8ToUtf16(reinterpret_cast<const char*>(family)));
      }
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
  }
  std::sort(families.begin(), families.end());
  // std::unique removes only neighbouring repeats, so the sort must come first. Repeats are
  // normal, as the styles of a family are separate fonts sharing one name.
  families.erase(std::unique(families.begin(), families.end()), families.end());
  return families;
}

}  // namespace typeset
