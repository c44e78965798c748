// Checking and copying a chosen spelling dictionary.
#include "app/DictionaryChoice.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "platform/TextConvert.h"

namespace fs = std::filesystem;

namespace app {
namespace {

// Whether `target` is there and holds other bytes than `source`; a target
// that cannot be read counts as different.
bool DiffersFrom(const fs::path& target, const fs::path& source) {
  std::error_code error;
  // The link itself is tested, not what it leads to, so a dangling symbolic link counts as
  // present. Its size then cannot be read, which makes it count as different and brings up the
  // question.
  if (!fs::exists(fs::symlink_status(target, error))) return false;
  const auto size = fs::file_size(target, error);
  // Unequal sizes settle the matter without reading either file. Each call sets or clears the
  // shared error code, so it is tested after each one.
  if (error || size != fs::file_size(source, error) || error) return true;
  std::ifstream a(target, std::ios::binary), b(source, std::ios::binary);
  std::vector<char> left(1 << 16), right(1 << 16);
  while (a && b) {
    a.read(left.data(), static_cast<std::streamsize>(left.size()));
    b.read(right.data(), static_cast<std::streamsize>(right.size()));
    // The last block is usually shorter than the buffer, so only the bytes just read are compared;
    // the rest of the buffer is left over from earlier rounds.
    if (a.gcount() != b.gcount() || !std::equal(left.begin(), left.begin() + a.gcount(), right.begin())) return true;
  }
  return a.bad() || b.bad();
}

}  // namespace

fs::path AffixPathFor(const fs::path& dictionary) {
  fs::path affix = dictionary;
  // Only the last extension changes, and the new one is lower case: "en.v2.dic" gives "en.v2.aff",
  // "EN.DIC" gives "EN.aff".
  affix.replace_extension(".aff");
  return affix;
}

DictionaryChoice InstallChosenDictionary(const fs::path& dictionary, const fs::path& userFolder,
                                         const AskToReplace& askToReplace) {
  DictionaryChoice choice;
  const fs::path affix = AffixPathFor(dictionary);
  std::error_code error;
  // Checked before anything is asked or written, so a lone dictionary changes nothing.
  if (!fs::is_regular_file(affix, error)) {
    choice.error = kNoMatchingAffixMessage;
    return choice;
  }
  // Copying a file onto itself must be avoided. A user folder that does not exist yet makes this
  // comparison fail and yield false, so the copying below runs and creates the folder.
  const bool inPlace = fs::equivalent(dictionary.parent_path(), userFolder, error);
  if (!inPlace) {
    std::vector<std::u16string> differing;
    // Both files are compared before either is copied, so one question covers the pair.
    for (const fs::path& file : {dictionary, affix}) {
      if (DiffersFrom(userFolder / file.filename(), file)) {
        differing.push_back(u"\"" + platform::PathForDisplay(file.filename()) + u"\"");
      }
    }
    if (!differing.empty()) {
      const bool both = differing.size() == 2;
      const std::u16string question =
          u"Your dictionaries folder already holds a different " + differing[0] + (both ? u" and " + differing[1] : u"") +
          u".\n\nReplace " + (both ? u"them" : u"it") + u" with the chosen dictionary? No keeps " +
          (both ? u"them" : u"it") + u" and leaves the spelling dictionary as it was.";
      // Without a callback the answer counts as No. Nothing has been created or copied by this
      // point.
      if (!askToReplace || !askToReplace(question)) {
        choice.keptExisting = true;
        return choice;
      }
    }
    // The result is not checked here: without the folder, the first copy below fails and reports
    // it.
    fs::create_directories(userFolder, error);
    for (const fs::path& file : {dictionary, affix}) {
      // A copy beside the target first, renamed over it, so a failed copy
      // never leaves half a dictionary under the stored name.
      const fs::path target = userFolder / file.filename();
      // The suffix goes after the full name, so "en.dic" and "en.aff" get separate temporaries.
      // Lying in the target's folder, they are renamed within one directory.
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
  // Both files must be there, so a pair is never mixed from two folders. An empty user folder is
  // ruled out first, since the joined paths would then be relative to the working directory.
  if (!userFolder.empty() && fs::is_regular_file(aff, error) && fs::is_regular_file(dic, error)) return userFolder;
  return programFolder;
}

}  // namespace app
