// The English inflector: word forms, suffix rules, the irregular-form table
// read from "agid_infl.tsv", the analysis of a form into its base words, and
// the re-inflection of a synonym to the form of the word it replaces.
//
// Words are UTF-8 bytes; the rules look at ASCII letters only. Pure functions
// of their inputs and the table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace language {

// 0 none, 1 verb base, 2 past tense, 3 past participle, 4 present
// participle, 5 third person singular, 6 noun singular, 7 noun plural,
// 8 adjective or adverb base, 9 comparative, 10 superlative.
using FormCode = int32_t;

FormCode FormCodeForTag(std::string_view tag);
// Verb (1 to 5), noun (6, 7) or other (0, 8 to 10).
bool SameFormClass(FormCode a, FormCode b);

struct InflectionRow {
  char letter = 0;        // 'V' verb, 'A' adjective, anything else noun-like
  std::string forms[4];
};

struct LemmaCandidate {
  std::string baseWord;
  FormCode code = 0;
  bool fromTable = false;
};

class InflectionTable {
 public:
  bool IsLoaded() const { return !rows_.empty(); }
  uint64_t RowCount() const { return rowCount_; }
  void Clear();
  void AddRow(const std::string& baseWord, InflectionRow row);

  bool HasBaseWord(std::string_view word) const;
  const std::vector<InflectionRow>* RowsOf(std::string_view word) const;

  // The form of `baseWord` for `code`: from the table when it has one (and
  // then `fromTable` is set), else from the rules.
  std::string Inflect(std::string_view baseWord, FormCode code, bool* fromTable = nullptr) const;
  // The base words `word` may be a form of.
  std::vector<LemmaCandidate> LemmaCandidates(std::string_view word) const;

 private:
  std::unordered_map<std::string, std::vector<InflectionRow>> rows_;
  std::unordered_map<std::string, std::vector<LemmaCandidate>> forms_;
  uint64_t rowCount_ = 0;
};

// Reads the table file; false with "cannot open <path>" or "<path> has no
// rows", leaving the table empty.
bool LoadInflectionTable(InflectionTable& table, const std::string& path, std::string* error = nullptr);

// The form built by the suffix rules alone; empty for an empty word or a code
// outside 1 to 10.
std::string InflectWordForm(std::string_view word, FormCode code);

struct ChosenFormCodes {
  FormCode verb = 0;
  FormCode noun = 0;
  FormCode adjective = 0;
};
ChosenFormCodes ChooseFormCodes(const InflectionTable& table, std::string_view word, FormCode tagCode,
                                std::string_view baseForm);
// The code for the general groups (Synonym, First, Other) from the tag's code.
FormCode GeneralFormCode(const ChosenFormCodes& codes, FormCode tagCode);

// Puts `synonym` into form `code` in place; true when it could not be put
// into that form.
bool InflectSynonymToForm(std::string& synonym, FormCode code, const InflectionTable& table);
bool LooksInflectedAs(std::string_view word, FormCode code);

}  // namespace language
