// The thesaurus engine: the dictionaries folder and its synonym dictionaries,
// the loaded dictionary, the support files (tagger model, inflection table)
// and the synonym listing of one word.
//
// UI thread only. Failures never throw: loads return false with a text the
// caller can show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "language/Inflector.h"
#include "language/PosTagger.h"
#include "language/SynonymDictionary.h"
#include "language/SynonymLookup.h"
#include "language/ThesaurusSenses.h"

namespace language {

struct DictionaryInfo {
  bool loaded = false;
  std::string fileName;  // UTF-8, the path's last component
  std::string path;      // UTF-8
  uint64_t fileSize = 0;
  int32_t entryCount = 0;
  int32_t secondForm = 0;
  std::string label;
  std::string version;
  std::string name;
  int64_t loadMilliseconds = 0;
  std::string loadLog;
};

struct DictionaryFileInfo {
  std::string fileName;  // UTF-8
  uint64_t fileSize = 0;
  int magicKind = 2;     // 0 first form, 1 second form, 2 anything else
  bool isDefault = false;
};

inline constexpr std::string_view kDefaultDictionaryName = "en_thesaurus.dic";

// 0 for the first form's magic, 1 for the second form's, 2 for anything
// else (also a file too short or unreadable). `size` gets the file's size
// when it can be read.
int PeekDictionaryMagic(const std::filesystem::path& path, uint64_t* size = nullptr);

// True when `name` is a plain file name that stays inside the dictionaries
// folder: not empty, no separator, not "." or "..", not absolute. Names that
// come from a document must pass this before they are loaded.
bool IsBareDictionaryFileName(std::string_view name);

class ThesaurusEngine {
 public:
  ThesaurusEngine();

  // Stores the folder; every dictionary name and support file is found in it.
  void SetDictionaryFolder(const std::filesystem::path& folder);
  const std::filesystem::path& DictionaryFolder() const { return folder_; }
  // The synonym dictionary files (".dic" then ".dcc") of the folder, the
  // default first, then by name ignoring ASCII case.
  std::vector<DictionaryFileInfo> ListDictionaries() const;

  // Loads a dictionary by file name (inside the folder) or absolute path.
  bool LoadDictionary(std::string_view name, std::string* error = nullptr);
  void Unload();

  void SetTaggerModelPath(std::string path) { taggerModelPath_ = std::move(path); }
  void SetInflectionTablePath(std::string path) { inflectionTablePath_ = std::move(path); }
  void SetDictionaryName(std::string name) { dictionaryName_ = std::move(name); }
  const std::string& DictionaryName() const { return dictionaryName_; }
  // Loads what is not loaded yet: inflection table, tagger model, dictionary.
  // Every step runs; the error is that of the first step that failed.
  bool LoadSupportFiles(std::string* error = nullptr);

  // The tag of `word` in `sentence` (UTF-8), empty without a model or when
  // the word is not one of the sentence's tokens.
  std::string TagSentence(std::string_view sentence, std::string_view word);

  // The listing of `word` (UTF-8); `posCode` and `tag` give the part of
  // speech the word has in its sentence (0 and empty for none).
  ThesaurusSenses ListSynonyms(std::string_view word, int32_t posCode, std::string_view tag);
  // When `senses` holds no listing, lists the word's base words instead and
  // keeps the first that has one. True when `senses` was replaced.
  bool ListBaseFormSynonyms(ThesaurusSenses& senses, std::string_view word, int32_t posCode, std::string_view tag);

  // The synonyms of `word` in `sentence` (UTF-8) as the windows show them:
  // tagged, listed (through a base word when the word has no listing),
  // put into the word's form, with the dictionaries to switch to. False
  // without a dictionary or for an empty word (`out` is then unchanged).
  bool Lookup(std::string_view word, std::string_view sentence, SynonymLookupResult& out);
  // The listing of Lookup into the latest senses; `tag` given or empty to
  // tag the sentence; `tagUsed` gets the tag.
  bool LookupSenses(std::string_view word, std::string_view sentence, std::string_view tag, std::string& tagUsed);
  // The word and sentence of the last lookup or request.
  std::string lastWord;
  std::string lastSentence;

  const DictionaryInfo& Info() const { return info_; }
  SynonymDictionary& Dictionary() { return dictionary_; }
  const ThesaurusSenses& LatestSenses() const { return latest_; }
  void SetLatestSenses(ThesaurusSenses senses) { latest_ = std::move(senses); }
  int32_t ListingCount() const { return listingCount_; }
  PosTagger& Tagger() { return tagger_; }
  InflectionTable& Inflections() { return inflections_; }
  const InflectionTable& Inflections() const { return inflections_; }
  int64_t TaggerLoadMilliseconds() const { return taggerLoadMs_; }
  int64_t InflectionLoadMilliseconds() const { return inflectionLoadMs_; }

 private:
  SynonymDictionary dictionary_;
  std::filesystem::path folder_;
  DictionaryInfo info_;
  ThesaurusSenses latest_;
  int32_t listingCount_ = 0;
  InflectionTable inflections_;
  PosTagger tagger_;
  std::string taggerModelPath_;
  std::string inflectionTablePath_;
  std::string dictionaryName_;
  int64_t taggerLoadMs_ = 0;
  int64_t inflectionLoadMs_ = 0;
};

}  // namespace language
