// One thesaurus lookup as the windows show it: the senses of the word with
// their rows (capped at 256 each), tab labels and tab order, the tag's
// reader-facing label, the dictionary's display name, the "not found" text,
// and the case transfer applied to a chosen synonym.
//
// Texts are UTF-8. Pure functions; results are plain values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "language/ThesaurusSenses.h"

namespace language {

inline constexpr size_t kMaxSenseRows = 256;
inline constexpr int32_t kCollapsedRowLimit = 15;

struct SynonymRow {
  std::string text;
  int32_t lineIndex = 0;  // the dictionary line the word came from
  bool antonym = false;
  bool marked = false;    // the word could not be put into the looked-up word's form
};

struct SynonymSense {
  std::string name;      // "Noun", "Antonym", ...
  std::string tabLabel;  // "NN", "AN", ...; empty for a name outside the nine
  int32_t totalCount = 0;  // every word of the group, also those beyond the row cap
  std::vector<SynonymRow> rows;
  bool antonym = false;
};

struct SynonymLookupResult {
  std::string word;
  std::string tagLabel;
  std::string tag;
  std::string dictionaryName;  // display name, "General" for the general dictionary
  std::vector<SynonymSense> senses;
  std::vector<int32_t> tabOrder;
  int32_t selectedSense = 0;
  int32_t collapsedLimit = kCollapsedRowLimit;
  bool expanded = false;
  bool found = true;
  bool properNoun = false;
  std::vector<std::string> dictionaries;  // file names offered for switching
  std::string message;                    // set only when there are no senses
  std::string viaWord;                    // the base word whose listing was used

  // The rows of the selected sense; none for an index out of range.
  const std::vector<SynonymRow>& SelectedRows() const;
};

SynonymLookupResult BuildSynonymResult(const ThesaurusSenses& senses, std::string_view dictionaryFileName,
                                       std::string_view tag);

std::string TagDescription(std::string_view tag);
std::string SenseTabLabel(std::string_view senseName);
// The file name without its last extension; "General" for "en_thesaurus".
std::string DictionaryMenuName(std::string_view fileName);
std::string NoEntryMessage(std::string_view dictionaryFileName, std::string_view word);

// `replacement` with the capitalisation of `replaced`: all capitals when it
// has two or more letters, all capital; a capital first letter when its
// first letter is one; otherwise unchanged.
std::string TransferWordCase(std::string_view replaced, std::string_view replacement);

// The noun of the expand link for `count` hidden rows of `sense`.
std::string HiddenRowsNoun(const SynonymSense& sense, int32_t count);

}  // namespace language
