// Listing, loading and saving the user's house-style files.
#include "publish/SavedStyles.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"
#include "typeset/style/StyleFile.h"

namespace fs = std::filesystem;

namespace publish {
namespace {

// Counted in UTF-16 units before the extension and a possible leading underscore are added, so the
// finished name can be longer.
constexpr size_t kMaxFileNameUnits = 100;

// PathOf and WideOf convert through UTF-8 in opposite directions; changing the encoding in one
// needs the same change in the other.
fs::path PathOf(std::u16string_view name) { return fs::path(platform::Utf16ToUtf8(name)); }

std::u16string WideOf(const fs::path& path) { return platform::Utf8ToUtf16(path.string()); }

// Control characters and the nine characters that Windows does not accept in file names, so that a
// style file can be copied between systems.
bool IsForbiddenInFileName(char16_t c) {
  return c < 0x20 || std::u16string_view(u"\"*/:<>?\\|").find(c) != std::u16string_view::npos;
}

// The extension is compared without regard to case, so a file whose extension was typed in
// capitals is listed as well.
bool IsStyleFile(const fs::path& path) {
  return platform::unicode::ToLower(WideOf(path.extension())) == platform::Utf8ToUtf16(kStyleFileExtension);
}

}  // namespace

// Creates the settings folder but not "styles" inside it; SaveStyle creates that one when it is
// needed. An empty path reports any failure, and ListSavedStyles, SavedStyleFileConflicts and
// SaveStyle each test for it.
fs::path SavedStylesFolder() {
  try {
    const fs::path documents = platform::DocumentsFolder();
    if (documents.empty()) return {};
    const fs::path settings = documents / "Quillfern" / "settings";
    std::error_code error;
    fs::create_directories(settings, error);
    if (error) return {};
    return settings / "styles";
  } catch (const std::exception&) {
    return {};
  }
}

std::u16string TrimStyleName(std::u16string_view name) {
  const auto space = [](char16_t c) { return platform::unicode::IsSpace(c); };
  while (!name.empty() && space(name.front())) name.remove_prefix(1);
  while (!name.empty() && space(name.back())) name.remove_suffix(1);
  return std::u16string(name);
}

// Windows reserves these names with any extension and in any case, so just the part before the
// first dot is compared, less its trailing spaces: "Aux.old" is reserved. Of the numbered ones,
// com1 to com9 and lpt1 to lpt9 match, while "com10" does not.
bool IsReservedDeviceName(std::u16string_view fileName) {
  std::u16string stem = platform::unicode::ToLower(fileName.substr(0, fileName.find(u'.')));
  while (!stem.empty() && stem.back() == u' ') stem.pop_back();
  if (stem == u"con" || stem == u"prn" || stem == u"aux" || stem == u"nul") return true;
  return stem.size() == 4 && (stem.starts_with(u"com") || stem.starts_with(u"lpt")) && stem[3] >= u'1' &&
         stem[3] <= u'9';
}

// Different names can give the same file name: "A/B" and "A:B" both become "A_B".
// SavedStyleFileConflicts exists to catch that. The order of steps matters, as each later one
// repairs what an earlier one may leave behind.
std::u16string StyleFileNameFor(std::u16string_view name) {
  std::u16string file = TrimStyleName(name);
  for (char16_t& c : file) {
    if (IsForbiddenInFileName(c)) c = u'_';
  }
  if (file.size() > kMaxFileNameUnits) {
    // Cutting between the halves of a surrogate pair would leave a name no
    // file system can hold.
    const bool splitsPair = file[kMaxFileNameUnits - 1] >= 0xD800 && file[kMaxFileNameUnits - 1] <= 0xDBFF;
    // Keeps 99 units instead of 100 when the hundredth is the first half of a pair. The cut may
    // expose a dot or space at the end, so the trimming of those comes after it.
    file.resize(splitsPair ? kMaxFileNameUnits - 1 : kMaxFileNameUnits);
  }
  while (!file.empty() && (file.back() == u'.' || file.back() == u' ')) file.pop_back();
  // A name made of dots alone has nothing left at this point.
  if (file.empty()) file = u"_";
  // Tested last, on the final text, because trimming can produce a reserved name: "con." has
  // become "con" and is saved as "_con".
  if (IsReservedDeviceName(file)) file.insert(file.begin(), u'_');
  return file + platform::Utf8ToUtf16(kStyleFileExtension);
}

// On false, `error` holds the reason and `text` is not to be used; on success `error` is left as
// it was. Exceptions other than std::system_error pass through to the caller.
bool ReadStyleFileText(const fs::path& path, std::string& text, std::string& error) {
  // Asking for the size gives the system's reason for a file that cannot be
  // read; the read itself refuses a file past the limit.
  std::error_code code;
  static_cast<void>(fs::file_size(path, code));
  if (code) {
    error = "cannot read the file: " + code.message();
    return false;
  }
  try {
    const std::vector<uint8_t> bytes = platform::ReadFileBytes(path, kMaxStyleFileBytes);
    text.assign(bytes.begin(), bytes.end());
    return true;
  } catch (const std::system_error& failure) {
    error = failure.code() == std::errc::file_too_large ? "the file is too large to be a saved style"
                                                         : "cannot open the file";
    return false;
  }
}

// Gives back an entry even for a file that cannot be read or parsed: `loaded` keeps its initial
// value, the file's stem serves as the name and `error` tells why. The list can therefore show
// damaged styles too.
model::SavedHouseStyle LoadSavedStyle(const fs::path& path) {
  model::SavedHouseStyle entry;
  entry.filePath = path;
  entry.displayName = WideOf(path.stem());
  std::string text;
  if (!ReadStyleFileText(path, text, entry.error)) return entry;
  std::u16string name;
  HouseStyle style;
  // Parsing goes into locals, so a file that fails halfway leaves no partial name or style in the
  // entry.
  if (!typeset::ParseStyleFile(text, name, style, &entry.error)) return entry;
  entry.displayName = std::move(name);
  entry.style = std::move(style);
  entry.loaded = true;
  entry.error.clear();
  return entry;
}

// Names that differ only in case compare equal in the first step; the file name then decides,
// which makes the order independent of how the directory lists its files.
bool SavedStyleLess(const model::SavedHouseStyle& a, const model::SavedHouseStyle& b) {
  const std::u16string nameA = platform::unicode::ToLower(a.displayName), nameB = platform::unicode::ToLower(b.displayName);
  if (nameA != nameB) return nameA < nameB;
  return platform::unicode::ToLower(WideOf(a.filePath.filename())) < platform::unicode::ToLower(WideOf(b.filePath.filename()));
}

// Of several loaded styles with exactly the same name, one stays loaded: a file bearing the name
// SaveStyle would give it comes first, then the earlier position. The list must be sorted
// beforehand for that position to be repeatable.
void MarkDuplicateSavedStyles(std::vector<model::SavedHouseStyle>& list) {
  std::vector<bool> canonical(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    canonical[i] = platform::unicode::ToLower(WideOf(list[i].filePath.filename())) ==
                   platform::unicode::ToLower(StyleFileNameFor(list[i].displayName));
  }
  std::vector<bool> marked(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].loaded) continue;
    for (size_t j = 0; j < list.size(); ++j) {
      if (j == i || !list[j].loaded || list[j].displayName != list[i].displayName) continue;
      // With "Storm (2)" at index 0 and "Storm" at index 1, both named Storm inside, the second is
      // canonical, so the first is marked although it comes earlier.
      if ((canonical[j] && !canonical[i]) || (canonical[j] == canonical[i] && j < i)) marked[i] = true;
    }
  }
  // The marks are applied after all pairs are compared, so `loaded` does not change while the loop
  // above reads it.
  for (size_t i = 0; i < list.size(); ++i) {
    if (!marked[i]) continue;
    list[i].loaded = false;
    list[i].error = "duplicate name";
  }
}

std::vector<model::SavedHouseStyle> ListSavedStyles() { return ListSavedStyles(SavedStylesFolder()); }

std::vector<model::SavedHouseStyle> ListSavedStyles(const fs::path& folder) {
  std::vector<model::SavedHouseStyle> list;
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return list;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  // An error while advancing ends the loop, and the styles found up to then are still returned.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code entryError;
    // The error overload makes an entry whose type cannot be determined count as no regular file,
    // so it is skipped instead of ending the listing.
    if (!it->is_regular_file(entryError) || !IsStyleFile(it->path())) continue;
    list.push_back(LoadSavedStyle(it->path()));
  }
  // Sorting has to come first, since MarkDuplicateSavedStyles decides between equal candidates by
  // position.
  std::stable_sort(list.begin(), list.end(), SavedStyleLess);
  MarkDuplicateSavedStyles(list);
  return list;
}

// Damaged and duplicate entries are left out, so an index into the result is not an index into
// `list`.
std::vector<HouseStyle> LoadedSavedStyles(const std::vector<model::SavedHouseStyle>& list) {
  std::vector<HouseStyle> styles;
  for (const model::SavedHouseStyle& entry : list) {
    if (entry.loaded) styles.push_back(entry.style);
  }
  return styles;
}

bool SavedStyleFileConflicts(std::u16string_view name) { return SavedStyleFileConflicts(SavedStylesFolder(), name); }

// Saving again under the name a file already holds is no conflict. A file that holds another name
// is one, as when "A:B" would land on the file of "A_B", and so is a file that does not load.
bool SavedStyleFileConflicts(const fs::path& folder, std::u16string_view name) {
  if (folder.empty()) return false;
  try {
    const fs::path target = folder / PathOf(StyleFileNameFor(name));
    std::error_code error;
    // The link itself is examined, not its target, so a link pointing nowhere still counts as an
    // occupied name.
    const fs::file_status status = fs::symlink_status(target, error);
    // Tested before `error`, because a missing file may set the error code as well and would
    // otherwise be reported as a conflict.
    if (status.type() == fs::file_type::not_found) return false;
    // When the state of the file cannot be determined, the answer is a conflict, so that SaveStyle
    // does not overwrite something unknown.
    if (error) return true;
    const model::SavedHouseStyle entry = LoadSavedStyle(target);
    return !entry.loaded || entry.displayName != TrimStyleName(name);
  } catch (const std::exception&) {
    return true;
  }
}

bool SaveStyle(std::u16string_view name, const HouseStyle& style, std::string& error, bool replace) {
  return SaveStyle(SavedStylesFolder(), name, style, error, replace);
}

// On false, `error` holds a message for the user. The name, the folder, the style's values and the
// conflict are checked before this function changes anything on disk. With `replace` the conflict
// check is skipped and an existing file is overwritten.
bool SaveStyle(const fs::path& folder, std::u16string_view name, const HouseStyle& style, std::string& error,
               bool replace, const platform::AtomicFileOps* ops) {
  try {
    const std::u16string trimmed = TrimStyleName(name);
    if (trimmed.empty()) {
      error = "A saved style needs a name.";
      return false;
    }
    if (folder.empty()) {
      error = "The Documents folder could not be found.";
      return false;
    }
    // A style can carry values the file's reader refuses (a forced style's
    // scale above 100): saved, it would show as damaged from then on.
    const std::string text = typeset::WriteStyleFile(trimmed, style);
    std::u16string readName;
    HouseStyle readStyle;
    std::string refusal;
    if (!typeset::ParseStyleFile(text, readName, readStyle, &refusal)) {
      if (refusal.starts_with("line ")) refusal.erase(0, refusal.find(": ") + 2);
      error = "A saved style cannot hold this style's values (" + refusal + ").";
      return false;
    }
    if (!replace && SavedStyleFileConflicts(folder, trimmed)) {
      error = "A different saved style already uses that file name.";
      return false;
    }
    std::error_code code;
    fs::create_directories(folder, code);
    // Success is judged by the code and not by the return value, which is also false when the
    // folder already exists.
    if (code) {
      error = "Cannot create the styles folder: " + code.message();
      return false;
    }
    const fs::path target = folder / PathOf(StyleFileNameFor(trimmed));
    platform::AtomicWriteOptions options;
    options.ops = ops;
    try {
      platform::WriteFileAtomically(target, text, options);
    } catch (const std::system_error& failure) {
      // The helper has removed its temporary file and left the target alone.
      const std::string_view what = failure.what();
      // The failed step is recognised by the word "renaming" in the exception's text, so rewording
      // that message in WriteFileAtomically would change which error appears here.
      error = what.find("renaming") != std::string_view::npos
                  ? "Cannot save the style file: " + failure.code().message()
                  : std::string("Cannot write the style file.");
      return false;
    }
    return true;
  } catch (const std::exception&) {
    error = "Cannot save the style file.";
    return false;
  }
}

}  // namespace publish
