// Shipped font families, their face cache, and font-set construction.
#include "typeset/ShippedFonts.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/TextConvert.h"
#include "typeset/SystemFonts.h"

namespace typeset {
namespace {

using File = std::optional<std::u16string>;

// Guards FolderOverride(), whose reference may be used only while this is held. Both are
// function-local statics, so they are built on first use whatever the order of static
// initialization.
std::mutex& FolderMutex() {
  static std::mutex mutex;
  return mutex;
}
std::optional<std::filesystem::path>& FolderOverride() {
  static std::optional<std::filesystem::path> folder;
  return folder;
}

// The error_code overload makes a path that cannot be examined count as no file instead of
// throwing.
bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

ShippedFontEntry Row(std::u16string name, std::u16string base, uint8_t category, bool forTitles, File regular,
                     File bold, File italic, File boldItalic) {
  return {std::move(name), std::move(base), category, forTitles, std::move(regular),
          std::move(bold), std::move(italic), std::move(boldItalic)};
}

// A family that is shipped with all four styles under "<Stem>-<Style>.ttf".
ShippedFontEntry FourStyles(std::u16string name, uint8_t category, bool forTitles, const std::u16string& stem) {
  return Row(name, name, category, forTitles, stem + u"-Regular.ttf", stem + u"-Bold.ttf", stem + u"-Italic.ttf",
             stem + u"-BoldItalic.ttf");
}

const std::nullopt_t none = std::nullopt;

// Shipped files found missing: each is logged once; the first waits for the
// window to show it.
struct MissingFonts {
  // Guards the set, the text and noticeGiven; `pending` is atomic so that it can be read without
  // the lock.
  std::mutex mutex;
  std::set<std::filesystem::path> logged;
  std::u16string pendingNotice;
  // Stays set after the notice is taken, so the window gets one notice until the folder is set
  // again, while the log gets a line for each missing file.
  bool noticeGiven = false;
  std::atomic<bool> pending{false};
};

MissingFonts& Missing() {
  static MissingFonts missing;
  return missing;
}

constexpr std::string_view kSetupCommand = "bash scripts/setup.sh";

// Called for a shipped family whose regular file is not in the folder.
void NoteMissingShippedFont(const ShippedFontEntry& row) {
  if (!row.regularFile) return;
  // Built before the lock below is taken: GetShippedFontsFolder locks the folder mutex itself, and
  // this way the two mutexes are never held together.
  const std::filesystem::path path = GetShippedFontsFolder() / std::filesystem::path(*row.regularFile);
  MissingFonts& missing = Missing();
  std::lock_guard lock(missing.mutex);
  // The key is the full path, so a repeated request for the same family ends here without another
  // log line.
  if (!missing.logged.insert(path).second) return;
  const std::string family = platform::Utf16ToUtf8(row.name);
  platform::LogNotice("shipped font file missing: " + path.string() + "; \"" + family +
                      "\" falls back to another typeface (\"" + std::string(kSetupCommand) +
                      "\" fetches the shipped fonts)");
  if (missing.noticeGiven) return;
  missing.noticeGiven = true;
  missing.pendingNotice = u"The font file " + *row.regularFile + u" is missing from " +
                          platform::Utf8ToUtf16(path.parent_path().string()) + u", so " + row.name +
                          u" is shown in another typeface. Run \"" + platform::Utf8ToUtf16(kSetupCommand) +
                          u"\" to fetch the shipped fonts.";
  // Raised only after the text is in place; the release store pairs with the acquire load in
  // TakeMissingShippedFontNotice.
  missing.pending.store(true, std::memory_order_release);
}

}  // namespace

std::u16string TakeMissingShippedFontNotice() {
  MissingFonts& missing = Missing();
  // Lets a caller ask often without touching the mutex while nothing waits.
  if (!missing.pending.load(std::memory_order_acquire)) return {};
  std::lock_guard lock(missing.mutex);
  missing.pending.store(false, std::memory_order_relaxed);
  // The exchange empties the stored text, so a notice is handed out once. If the folder was
  // changed between the test above and the lock, the result is simply empty.
  return std::exchange(missing.pendingNotice, {});
}

const std::vector<ShippedFontEntry>& GetBundledFontFamilies() {
  // Built on the first call and constant from then on, so pointers to its rows, as
  // FindBundledFontFamily returns them, stay valid.
  static const std::vector<ShippedFontEntry> table = {
      FourStyles(u"EB Garamond", 0, false, u"EBGaramond"),
      FourStyles(u"Crimson Pro", 0, false, u"CrimsonPro"),
      FourStyles(u"Lora", 0, false, u"Lora"),
      FourStyles(u"Libre Caslon Text", 0, false, u"LibreCaslonText"),
      FourStyles(u"Libre Baskerville", 0, false, u"LibreBaskerville"),
      FourStyles(u"Spectral", 1, false, u"Spectral"),
      Row(u"Cardo", u"Cardo", 1, false, u"Cardo-Regular.ttf", u"Cardo-Bold.ttf", u"Cardo-Italic.ttf", none),
      Row(u"Source Sans 3", u"Source Sans 3", 1, false, u"SourceSans3-Regular.ttf", u"SourceSans3-Bold.ttf",
          u"SourceSans3-It.ttf", u"SourceSans3-BoldIt.ttf"),
      FourStyles(u"PT Sans", 1, false, u"PT_Sans-Web"),
      FourStyles(u"Rosario", 1, true, u"Rosario"),
      Row(u"Cinzel", u"Cinzel", 2, true, u"Cinzel-Regular.ttf", u"Cinzel-Bold.ttf", none, none),
      Row(u"Marcellus", u"Marcellus", 2, true, u"Marcellus-Regular.ttf", none, none, none),
      Row(u"Cormorant Garamond", u"Cormorant Garamond", 2, true, u"CormorantGaramond-Medium.ttf",
          u"CormorantGaramond-Bold.ttf", u"CormorantGaramond-MediumItalic.ttf", none),
      Row(u"Cormorant Garamond Italic", u"Cormorant Garamond", 2, true, u"CormorantGaramond-MediumItalic.ttf", none,
          none, none),
      Row(u"Source Sans 3 Light", u"Source Sans 3", 2, true, u"SourceSans3-Light.ttf", none, none, none),
      Row(u"Source Sans 3 Semibold", u"Source Sans 3", 2, true, u"SourceSans3-Semibold.ttf", none, none, none),
  };
  return table;
}

const ShippedFontEntry* FindBundledFontFamily(const std::u16string& name) {
  for (const ShippedFontEntry& row : GetBundledFontFamilies()) {
    // The match is exact, including case and spaces.
    if (row.name == name) return &row;
  }
  return nullptr;
}

bool ShippedFontEntry::IsAvailable() const {
  // Only the regular file decides. A family whose bold or italic file is absent still counts as
  // available, and that style's face comes out null.
  return regularFile && IsFile(GetShippedFontsFolder() / std::filesystem::path(*regularFile));
}

std::filesystem::path GetShippedFontsFolder() {
  std::lock_guard lock(FolderMutex());
  // Returned as a copy made under the lock, so a later SetShippedFontsFolder cannot change it in
  // the caller's hands.
  if (FolderOverride()) return *FolderOverride();
  return platform::ExecutableFolder() / "resources" / "fonts";
}

void SetShippedFontsFolder(const std::filesystem::path& folder) {
  {
    // The inner scope releases the folder mutex before the one of the missing fonts is taken. The
    // face cache needs no reset, since its keys are full paths and another folder leads to other
    // entries.
    std::lock_guard lock(FolderMutex());
    FolderOverride() = folder;
  }
  // Another folder has other files: what was missing is found out anew.
  MissingFonts& missing = Missing();
  std::lock_guard lock(missing.mutex);
  missing.logged.clear();
  missing.pendingNotice.clear();
  missing.noticeGiven = false;
  missing.pending.store(false, std::memory_order_relaxed);
}

std::filesystem::path ShippedDisplayFontPath(int typeface) {
  static const char* const kFiles[] = {"CormorantGaramond-MediumItalic.ttf", "PinyonScript-Regular.ttf",
                                       "CinzelDecorative-Bold.ttf"};
  const std::filesystem::path folder = GetShippedFontsFolder();
  // A number outside 0 to 2 gives the folder itself with a trailing separator, a path that names
  // no font file.
  if (typeface < 0 || typeface > 2) return folder / "";
  return folder / kFiles[typeface];
}

std::vector<std::filesystem::path> PrivateFontFiles() {
  std::vector<std::filesystem::path> paths;
  // Two rows can share a file: CormorantGaramond-MediumItalic.ttf is the italic of one family and
  // the regular of another, and is listed once.
  std::set<std::u16string> seen;
  // Read once, so that all paths lie in the same folder even if it is changed meanwhile.
  const std::filesystem::path folder = GetShippedFontsFolder();
  for (const ShippedFontEntry& row : GetBundledFontFamilies()) {
    for (const File* file : {&row.regularFile, &row.boldFile, &row.italicFile, &row.boldItalicFile}) {
      if (!*file || !seen.insert(**file).second) continue;
      const std::filesystem::path path = folder / std::filesystem::path(**file);
      if (IsFile(path)) paths.push_back(path);
    }
  }
  return paths;
}

std::shared_ptr<const FontFace> LoadShippedFontFace(const std::optional<std::u16string>& fileName) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::shared_ptr<const FontFace>> cache;
  if (!fileName) return nullptr;
  const std::filesystem::path path = GetShippedFontsFolder() / std::filesystem::path(*fileName);
  // Held while the file is loaded too, so two threads never load the same face twice; the price is
  // that requests for other files wait as well.
  std::lock_guard lock(mutex);
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  std::shared_ptr<const FontFace> face = IsFile(path) ? LoadFaceFromFile(path) : nullptr;
  // A null face is cached like any other. A file that is missing or fails to load on the first
  // request is therefore not tried again under that path for the rest of the run.
  cache.emplace(path, face);
  return face;
}

// Fills slots `first` to `first` + 3 in the order regular, bold, italic, bold italic; `first` must
// be the regular slot of a family.
bool FontSet::LoadFamily(const std::u16string& family, uint8_t first) {
  if (family.empty()) return false;
  std::array<std::shared_ptr<const FontFace>, 4> faces;
  const ShippedFontEntry* row = FindBundledFontFamily(family);
  // Only reports the loss; the load goes on below with an installed family of the same name.
  if (row && !row->IsAvailable()) NoteMissingShippedFont(*row);
  if (row && row->IsAvailable()) {
    // All four styles come from one source: a style with no shipped file is left null here, not
    // taken from the system.
    faces = {LoadShippedFontFace(row->regularFile), LoadShippedFontFace(row->boldFile),
             LoadShippedFontFace(row->italicFile), LoadShippedFontFace(row->boldItalicFile)};
  } else {
    faces = {LoadSystemFace(family, false, false), LoadSystemFace(family, true, false),
             LoadSystemFace(family, false, true), LoadSystemFace(family, true, true)};
  }
  // Nothing has been stored yet, so a family without a regular face leaves the set as it was.
  if (!faces[0]) return false;
  for (size_t i = 0; i < faces.size(); ++i) {
    // A missing style does not clear its slot; whatever was there stays.
    if (faces[i]) slots[first + i] = std::move(faces[i]);
  }
  return true;
}

namespace {

// Empties the four slots of a family from `first` whose faces a PDF could not
// embed (all four when the regular one fails) and says so in the set's
// notices; false when the regular face was refused.
bool DropUnembeddableFaces(FontSet& set, uint8_t first, std::string_view role, const std::u16string& family) {
  if (!set.IsLoaded(first)) return true;
  // Settled before the loop, because the loop's first step may empty this very slot. When it is
  // false all four slots go, including styles that could be embedded alone.
  const bool regularUsable = CanEmbedInPdf(*set.slots[first]);
  bool dropped = false;
  for (uint8_t slot = first; slot < first + 4; ++slot) {
    if (set.IsLoaded(slot) && (!regularUsable || !CanEmbedInPdf(*set.slots[slot]))) {
      set.slots[slot].reset();
      dropped = true;
    }
  }
  if (dropped) {
    // A refused body names "another typeface", a refused title or heading "the body font", and a
    // family that loses only, say, its bold "its regular face".
    const std::string_view fallback = !regularUsable ? (first == kBodyRegular ? "another typeface" : "the body font")
                                                     : "its regular face";
    set.notices.push_back(UnembeddableFamilyNotice(role, family, fallback));
  }
  return regularUsable;
}

}  // namespace

std::shared_ptr<FontSet> BuildFontSet(const StyleFontFamilies& families) {
  auto set = std::make_shared<FontSet>();
  set->name = families.body;
  // The body is the one family that must load and pass. On nullptr the set is discarded together
  // with its notices, and MakeFontSet goes on to its next candidate.
  if (!set->LoadFamily(families.body, kBodyRegular)) return nullptr;
  // Every family of the book passes the body's test: a face the PDF could
  // not embed is never named in it without its program.
  if (!DropUnembeddableFaces(*set, kBodyRegular, "body", families.body)) return nullptr;
  // Title and heading are optional: one that does not load leaves its slots empty, and one that is
  // refused only adds a notice.
  if (set->LoadFamily(families.title, kTitleRegular)) {
    DropUnembeddableFaces(*set, kTitleRegular, "title", families.title);
  }
  if (set->LoadFamily(families.heading, kHeadingRegular)) {
    DropUnembeddableFaces(*set, kHeadingRegular, "heading", families.heading);
  }
  set->AddFallbackFaces(u"Consolas");
  return set;
}

std::shared_ptr<FontSet> MakeFontSet(const StyleFontFamilies& families, const std::u16string& firstAlternative,
                                     const std::u16string& secondAlternative, std::u16string* usedBody) {
  for (const std::u16string* candidate : {&families.body, &firstAlternative, &secondAlternative}) {
    if (candidate->empty()) continue;
    const ShippedFontEntry* row = FindBundledFontFamily(*candidate);
    bool usable = row && row->IsAvailable();
    if (row && !usable) NoteMissingShippedFont(*row);
    // Also reached by a shipped family whose file is missing, so an installed copy under the same
    // name can still serve.
    if (!usable) {
      const SystemFamilyInfo info = FindSystemFontFamily(*candidate);
      // The PDF embeds subsets of TrueType outlines, so CFF-only or
      // non-embeddable families cannot carry a book's body.
      usable = info.installed && info.hasRegular && info.trueTypeOutlines && info.embeddable;
    }
    if (!usable) continue;
    // A candidate that passed the checks above can still fail here, when its face does not load or
    // cannot be embedded; the loop then tries the next. Title and heading stay as requested
    // whichever body is chosen.
    if (auto set = BuildFontSet({*candidate, families.title, families.heading})) {
      if (usedBody) *usedBody = *candidate;
      return set;
    }
  }
  // An empty name goes with the null result, so the caller never sees a stale one.
  if (usedBody) usedBody->clear();
  return nullptr;
}

bool FontHasPrimeGlyphs(const std::u16string& family) {
  // The empty title and heading names make LoadFamily return at once, so only a body is loaded.
  // When `family` is not usable, the answer is that of the alternative which took its place.
  const auto set = MakeFontSet({family, u"", u""}, u"Libre Baskerville", u"Georgia");
  // U+2032 and U+2033 are the prime and the double prime; glyph 0 is the font's missing glyph, so
  // both indices must differ from it.
  return set && set->Face(kBodyRegular).GlyphIndex(0x2032) != 0 && set->Face(kBodyRegular).GlyphIndex(0x2033) != 0;
}

}  // namespace typeset
