// Checking and copying a chosen spelling dictionary.
#include "app/DictionaryChoice.h"

#include "platform/TextConvert.h"

namespace fs = std::filesystem;

namespace app {

fs::path AffixPathFor(const fs::path& dictionary) {
  fs::path affix = dictionary;
  affix.replace_extension(".aff");
  return affix;
}

DictionaryChoice InstallChosenDictionary(const fs::path& dictionary, const fs::path& userFolder) {
  DictionaryChoice choice;
  const fs::path affix = AffixPathFor(dictionary);
  std::error_code error;
  if (!fs::is_regular_file(affix, error)) {
    choice.error = kNoMatchingAffixMessage;
    return choice;
  }
  const bool inPlace = fs::equivalent(dictionary.parent_path(), userFolder, error);
  if (!inPlace) {
    fs::create_directories(userFolder, error);
    for (const fs::path& file : {dictionary, affix}) {
      // A copy beside the target first, renamed over it, so a failed copy
      // never leaves half a dictionary under the stored name.
      const fs::path target = userFolder / file.filename();
      const fs::path temporary = userFolder / (file.filename().string() + ".tmp");
      bool copied = fs::copy_file(file, temporary, fs::copy_options::overwrite_existing, error);
      if (copied) {
        fs::rename(temporary, target, error);
        copied = !error;
      }
      if (!copied) {
        fs::remove(temporary, error);
        choice.error = u"The dictionary could not be copied to " + platform::Utf8ToUtf16(userFolder.string()) + u".";
        return choice;
      }
    }
  }
  choice.affixName = platform::Utf8ToUtf16(affix.filename().string());
  choice.dictionaryName = platform::Utf8ToUtf16(dictionary.filename().string());
  return choice;
}

fs::path DictionaryFolderFor(std::u16string_view affixName, std::u16string_view dictionaryName,
                             const fs::path& userFolder, const fs::path& programFolder) {
  std::error_code error;
  const fs::path aff = userFolder / platform::Utf16ToUtf8(affixName);
  const fs::path dic = userFolder / platform::Utf16ToUtf8(dictionaryName);
  if (!userFolder.empty() && fs::is_regular_file(aff, error) && fs::is_regular_file(dic, error)) return userFolder;
  return programFolder;
}

}  // namespace app
