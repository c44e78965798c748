// The synonym listing of one word: its groups of lines of words, as the
// thesaurus engine lists them and the inflector puts them into form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace language {

class InflectionTable;

struct SenseLine {
  std::vector<std::string> words;           // UTF-8
  std::vector<uint8_t> couldNotInflect;     // one flag per word once inflected
};

struct SenseGroup {
  std::string name;  // "First", "Synonym", "Noun", "Verb", "Adjective", "Adverb", "Antonym", "Other", "Notes"
  std::vector<SenseLine> lines;
  int32_t wordCount = 0;
};

struct ThesaurusSenses {
  std::string word;        // as asked for
  std::string lowerWord;
  bool found = false;
  std::string baseForm;    // the base word whose listing was taken instead
  std::string tag;
  int32_t posCode = 0;
  std::string tagsFound;   // "NN, VB, JJ, RB" subset
  int32_t tagCount = 0;
  std::vector<SenseGroup> groups;
  int32_t wordCount = 0;
  int32_t markupCount = 0;
  int64_t lookupMicroseconds = 0;
  std::string listingText;  // the headed text the groups were parsed from

  // Puts the listed synonyms into the given forms (codes of FormCode) and
  // removes the duplicates that produces.
  void InflectToMatch(const InflectionTable& table, int verbCode, int nounCode, int adjectiveCode, int generalCode);
};

}  // namespace language
