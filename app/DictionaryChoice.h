// The spelling dictionary the user picks in a file dialog: a Hunspell ".dic"
// with its ".aff" beside it. Picked from any folder, both files are copied
// into the user's dictionaries folder, so the names stored in the settings
// always name files the spelling engine finds.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace app {

inline constexpr std::u16string_view kNoMatchingAffixMessage =
    u"No matching .aff file found next to the selected .dic file.";

struct DictionaryChoice {
  std::u16string affixName;       // file names only
  std::u16string dictionaryName;
  std::u16string error;           // set when nothing changed; the message to show
  bool keptExisting = false;      // the user kept the files already there: nothing changed
};

// Asks the user a Yes/No question before files are replaced; true for Yes.
using AskToReplace = std::function<bool(std::u16string_view question)>;

// The affix path of a chosen ".dic": everything from its last "." of the
// file name replaced by ".aff" (".aff" appended when the name has none).
std::filesystem::path AffixPathFor(const std::filesystem::path& dictionary);

// Checks the pair and copies it into `userFolder` (created) unless it lies
// there already. A file of the same name there that holds other bytes (the
// user's own words added to it, say) is replaced only when `askToReplace`
// answers Yes; No keeps it and changes nothing (`keptExisting`). `error`
// holds kNoMatchingAffixMessage, or the copy's failure, when nothing changed.
DictionaryChoice InstallChosenDictionary(const std::filesystem::path& dictionary,
                                         const std::filesystem::path& userFolder, const AskToReplace& askToReplace);

// The folder to load a stored pair from: the user's folder when it holds
// both files, else the program's own dictionaries folder.
std::filesystem::path DictionaryFolderFor(std::u16string_view affixName, std::u16string_view dictionaryName,
                                          const std::filesystem::path& userFolder,
                                          const std::filesystem::path& programFolder);

}  // namespace app
