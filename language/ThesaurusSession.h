// The program's one thesaurus: the engine pointed at the dictionaries folder
// beside the program, switching to the dictionary a document names with the
// fall-back to the general one and the notices the user sees once per run,
// and the name a document stores for a dictionary.
//
// UI thread only.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "language/ThesaurusEngine.h"

namespace language {

struct ThesaurusSwitch {
  bool ok = false;
  std::u16string error;   // for a warning box when not ok
  std::u16string notice;  // for the status line; empty when there is nothing to say
};

class ThesaurusSession {
 public:
  // Points the engine at `folder` (its tagger model, inflection table and
  // the general dictionary); nothing is loaded until the first switch.
  void LoadThesaurus(const std::filesystem::path& folder);
  // Loads what is missing and makes `name` (a stored document name; empty
  // for the general dictionary) the loaded dictionary. A name that is not a
  // bare file name in the folder, or a dictionary that does not load, falls
  // back to the general dictionary with a notice given once per name.
  ThesaurusSwitch SwitchDictionary(std::u16string_view name);

  ThesaurusEngine& Engine() { return engine_; }

 private:
  ThesaurusEngine engine_;
  std::u16string folderText_;
  bool taggerNoticeShown_ = false;
  std::set<std::string> reported_;
};

// What a document stores for a dictionary file name: empty for the general
// dictionary, else the file name.
std::u16string ThesaurusDictionaryStoredName(std::string_view fileName);

}  // namespace language
