// The house styles the user keeps as files, one per file, in the "styles"
// folder of the user data folder's "settings" folder: naming a file after a
// style, listing and ordering the folder, marking damaged and duplicate
// files, and saving a style without ever leaving a half-written file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/BookData.h"
#include "model/SavedHouseStyle.h"

namespace platform {
struct AtomicFileOps;
}

namespace publish {

inline constexpr std::string_view kStyleFileExtension = ".quillfernstyle";
inline constexpr size_t kMaxStyleFileBytes = 65536;

// Documents/Quillfern/settings/styles. Creates the settings folder, not the
// styles folder; empty when the Documents folder cannot be found or the
// settings folder cannot be made.
std::filesystem::path SavedStylesFolder();

// Every style file of the folder (SavedStylesFolder() when not given),
// sorted with SavedStyleLess and with duplicates marked; empty when the
// folder is missing or not a folder. Damaged files are listed, not loaded.
std::vector<model::SavedHouseStyle> ListSavedStyles();
std::vector<model::SavedHouseStyle> ListSavedStyles(const std::filesystem::path& folder);

// The styles of the loaded entries, for comparisons against saved styles.
std::vector<HouseStyle> LoadedSavedStyles(const std::vector<model::SavedHouseStyle>& list);

// One entry for one file; a read or parse failure gives a damaged entry
// named after the file, with the reason in its error.
model::SavedHouseStyle LoadSavedStyle(const std::filesystem::path& path);

// The file's bytes as they are; false with an error text when the file
// cannot be read or holds more than kMaxStyleFileBytes bytes.
bool ReadStyleFileText(const std::filesystem::path& path, std::string& text, std::string& error);

// Saves `style` under the trimmed `name` in the folder (SavedStylesFolder()
// when not given), creating it. Unless `replace`, refuses to overwrite a file
// that holds a different or damaged style, and refuses a style whose file
// would not read back (a value past the reader's limits, such as a scale
// above 100). The file is written beside the
// target and renamed over it, so a failure leaves the previous file as it
// was and no temporary file. False with a message for the user on failure.
bool SaveStyle(std::u16string_view name, const HouseStyle& style, std::string& error, bool replace);
bool SaveStyle(const std::filesystem::path& folder, std::u16string_view name, const HouseStyle& style,
               std::string& error, bool replace, const platform::AtomicFileOps* ops = nullptr);

// True when the file SaveStyle would write for `name` exists and holds a
// damaged style or one of another name; any failure while looking counts as
// a conflict. False when the folder cannot be found or there is no file.
bool SavedStyleFileConflicts(std::u16string_view name);
bool SavedStyleFileConflicts(const std::filesystem::path& folder, std::u16string_view name);

// The file name (with extension) for a style name: trimmed, characters a
// file name cannot hold replaced by "_", at most 100 UTF-16 units (never
// half a surrogate pair), no trailing dots or blanks, never empty, never a
// reserved device name. Never contains a path separator.
std::u16string StyleFileNameFor(std::u16string_view name);
// "con", "prn", "aux", "nul", "com1".."com9", "lpt1".."lpt9" before the
// first ".", in any case, trailing blanks ignored.
bool IsReservedDeviceName(std::u16string_view fileName);
// The name without leading and trailing white space.
std::u16string TrimStyleName(std::u16string_view name);

// Lower-cased display names, then lower-cased file names, unit by unit.
bool SavedStyleLess(const model::SavedHouseStyle& a, const model::SavedHouseStyle& b);
// Among loaded entries of the same display name the first whose file name is
// the one StyleFileNameFor gives (else the first) stays; the others become
// damaged with the error "duplicate name".
void MarkDuplicateSavedStyles(std::vector<model::SavedHouseStyle>& list);

}  // namespace publish
