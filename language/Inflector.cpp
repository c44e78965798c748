// Word forms by suffix rules and by the irregular-form table, the analysis of
// a form into base words, and the re-inflection of a listing's synonyms.
#include "language/Inflector.h"

#include <algorithm>
#include <fstream>
#include <set>

#include "language/ThesaurusEngine.h"

namespace language {
namespace {

// Changes ASCII capitals only, so the bytes of a multi-byte UTF-8 character pass through untouched
// whatever the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

bool IsVowel(char c) {
  c = Lower(c);
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

bool EndsWith(std::string_view text, std::string_view end) { return text.size() >= end.size() && text.substr(text.size() - end.size()) == end; }

// The test for doubling the last letter: "stop" and "big" pass. A final w, x or y never doubles,
// which keeps "show", "fix" and "play" out, and words under three letters fail.
bool EndsConsonantVowelConsonant(std::string_view w) {
  if (w.size() < 3) return false;
  const char last = Lower(w.back());
  return !IsVowel(last) && last != 'w' && last != 'x' && last != 'y' && IsVowel(w[w.size() - 2]) && !IsVowel(w[w.size() - 3]);
}

bool EndsInYAfterConsonant(std::string_view w) { return !w.empty() && w.back() == 'y' && (w.size() == 1 || !IsVowel(w[w.size() - 2])); }

// A final "o" takes "es" only after a consonant or when it is the whole word: "go" gives "goes",
// "radio" gives "radios".
bool TakesEsEnding(std::string_view w) {
  if (w.empty()) return false;
  const char last = w.back();
  if (last == 's' || last == 'x' || last == 'z' || EndsWith(w, "ch") || EndsWith(w, "sh")) return true;
  return last == 'o' && (w.size() == 1 || !IsVowel(w[w.size() - 2]));
}

std::string Drop(std::string_view w, size_t count) { return std::string(w.substr(0, w.size() - count)); }

// Class 0 is verb, 1 noun and 2 the rest, so code 0 (none) shares a class with the adjective
// codes.
int ClassOf(FormCode code) {
  if (code >= 1 && code <= 5) return 0;
  if (code == 6 || code == 7) return 1;
  return 2;
}

// The row letter and form column a code reads from the table; none for the
// codes the table does not hold.
bool TableSlot(FormCode code, char& letter, int& column) {
  // The base codes 1, 6 and 8 have no column, because the base form is the row's own key. AddRow
  // maps columns to codes the other way round, so the two must be changed together.
  switch (code) {
    case 2: letter = 'V'; column = 0; return true;
    case 3: letter = 'V'; column = 1; return true;
    case 4: letter = 'V'; column = 2; return true;
    case 5: letter = 'V'; column = 3; return true;
    case 7: letter = 'N'; column = 0; return true;
    case 9: letter = 'A'; column = 0; return true;
    case 10: letter = 'A'; column = 1; return true;
    default: return false;
  }
}

// Rows with letter "V" and "A" match only themselves; "N" matches every
// noun-like row.
bool RowHasLetter(const InflectionRow& row, char letter) {
  if (letter == 'N') return row.letter != 'V' && row.letter != 'A';
  return row.letter == letter;
}

bool IsModal(std::string_view head) {
  static constexpr std::string_view kModals[] = {"would", "should", "could", "might", "must", "shall", "will",
                                                 "may", "can", "ought", "shalt", "wilt", "cannot"};
  const std::string lower = LowerAscii(head);
  return std::find(std::begin(kModals), std::end(kModals), lower) != std::end(kModals);
}

}  // namespace

// Tags are matched in upper case exactly. One without a form class, such as "IN", gives 0, which
// later means that no inflection is wanted.
FormCode FormCodeForTag(std::string_view tag) {
  if (tag == "VB" || tag == "VBP") return 1;
  if (tag == "VBD") return 2;
  if (tag == "VBN") return 3;
  if (tag == "VBG") return 4;
  if (tag == "VBZ") return 5;
  if (tag == "NN" || tag == "NNP") return 6;
  if (tag == "NNS" || tag == "NNPS") return 7;
  if (tag == "JJ" || tag == "RB") return 8;
  if (tag == "JJR" || tag == "RBR") return 9;
  if (tag == "JJS" || tag == "RBS") return 10;
  return 0;
}

bool SameFormClass(FormCode a, FormCode b) { return ClassOf(a) == ClassOf(b); }

// The order of the tests matters, as the first spelling rule that fits wins. The rules expect a
// base form and know no irregular words; InflectionTable::Inflect asks the table first and comes
// here when it has no form.
std::string InflectWordForm(std::string_view w, FormCode code) {
  if (w.empty() || code < 1 || code > 10) return {};
  const std::string word(w);
  switch (code) {
    case 2:
    case 3:
      // "like" gives "liked", "carry" gives "carried", "stop" gives "stopped" and "play" gives
      // "played".
      if (w.back() == 'e') return word + "d";
      if (EndsInYAfterConsonant(w)) return Drop(w, 1) + "ied";
      if (EndsConsonantVowelConsonant(w)) return word + w.back() + "ed";
      return word + "ed";
    case 4:
      // Must come before the silent "e" rule, which would turn "die" into "diing" instead of
      // "dying".
      if (EndsWith(w, "ie")) return Drop(w, 2) + "ying";
      // "make" loses its "e", but "see", "canoe" and "dye" keep theirs.
      if (w.back() == 'e' && !EndsWith(w, "ee") && !EndsWith(w, "oe") && !EndsWith(w, "ye")) return Drop(w, 1) + "ing";
      if (EndsConsonantVowelConsonant(w)) return word + w.back() + "ing";
      return word + "ing";
    case 5:
    case 7:
      if (EndsInYAfterConsonant(w)) return Drop(w, 1) + "ies";
      // The length test leaves two-letter words alone: "leaf" gives "leaves", while "of" falls
      // through to "ofs".
      if (w.back() == 'f' && w.size() > 2) return Drop(w, 1) + "ves";
      if (EndsWith(w, "fe")) return Drop(w, 2) + "ves";
      if (TakesEsEnding(w)) return word + "es";
      return word + "s";
    case 9:
    case 10: {
      const char* ending = code == 9 ? "er" : "est";
      if (w.back() == 'e') return word + (code == 9 ? "r" : "st");
      if (EndsInYAfterConsonant(w)) return Drop(w, 1) + "i" + ending;
      if (EndsConsonantVowelConsonant(w)) return word + w.back() + ending;
      return word + ending;
    }
    default:
      return word;  // 1, 6 and 8: the base form itself
  }
}

// --- InflectionTable ---

void InflectionTable::Clear() {
  rows_.clear();
  forms_.clear();
  rowCount_ = 0;
}

// Fills two indexes: rows_ from base word to rows, and forms_ from an irregular form back to its
// base words. A form that serves twice gets an entry for each use, as "put" does for codes 2 and
// 3. An 'A' row is indexed for two columns and a noun-like row for one.
void InflectionTable::AddRow(const std::string& baseWord, InflectionRow row) {
  static constexpr FormCode kVerbCodes[4] = {2, 3, 4, 5};
  for (int column = 0; column < 4; ++column) {
    const std::string& form = row.forms[column];
    if (form.empty()) continue;
    FormCode code = 0;
    if (row.letter == 'V') code = kVerbCodes[column];
    else if (row.letter == 'A') code = column == 0 ? 9 : column == 1 ? 10 : 0;
    else code = column == 0 ? 7 : 0;
    if (code != 0) forms_[form].push_back(LemmaCandidate{baseWord, code, true});
  }
  // The move must come last, since the loop above still reads the row's forms.
  rows_[baseWord].push_back(std::move(row));
  ++rowCount_;
}

bool InflectionTable::HasBaseWord(std::string_view word) const { return rows_.count(std::string(word)) != 0; }

// The pointer leads into the table itself, so it must not be kept past a Clear or a further
// AddRow.
const std::vector<InflectionRow>* InflectionTable::RowsOf(std::string_view word) const {
  const auto found = rows_.find(std::string(word));
  return found == rows_.end() ? nullptr : &found->second;
}

// Only the first row with the right letter is looked at; if its column is empty the rules take
// over, even if a later row has the form. Codes without a table slot return the base word
// unchanged.
std::string InflectionTable::Inflect(std::string_view baseWord, FormCode code, bool* fromTable) const {
  if (fromTable != nullptr) *fromTable = false;
  if (baseWord.empty() || code == 0) return {};
  char letter = 0;
  int column = 0;
  if (!TableSlot(code, letter, column)) return std::string(baseWord);
  if (const auto* rows = RowsOf(baseWord)) {
    const auto row = std::find_if(rows->begin(), rows->end(), [&](const InflectionRow& r) { return RowHasLetter(r, letter); });
    if (row != rows->end() && !row->forms[column].empty()) {
      if (fromTable != nullptr) *fromTable = true;
      return row->forms[column];
    }
  }
  return InflectWordForm(baseWord, code);
}

// A form found in the table ends the search, so rule guesses are never mixed with table entries.
// Otherwise each suffix is stripped and possible bases are tried. Guesses may be non-words:
// "stopped" yields "stopp", "stoppe" and "stop", each for codes 2 and 3, so callers check them
// against HasBaseWord or a listing.
std::vector<LemmaCandidate> InflectionTable::LemmaCandidates(std::string_view word) const {
  std::vector<LemmaCandidate> out;
  if (word.empty()) return out;
  if (const auto found = forms_.find(std::string(word)); found != forms_.end()) return found->second;
  static constexpr std::pair<FormCode, std::string_view> kSuffixes[] = {{5, "s"},  {7, "s"},   {2, "ed"}, {3, "ed"},
                                                                        {4, "ing"}, {9, "er"}, {10, "est"}};
  for (const auto& [code, suffix] : kSuffixes) {
    // At least two letters must remain before the suffix, so "is" and "bed" are not taken apart.
    if (word.size() < suffix.size() + 2 || !EndsWith(word, suffix)) continue;
    const std::string stem(word.substr(0, word.size() - suffix.size()));
    std::vector<std::string> bases = {stem, stem + "e"};
    // The next three lines undo the spelling rules: "stopp" back to "stop", "carri" to "carry",
    // and "fixe" (from "fixes") to "fix".
    if (stem.size() >= 2 && stem[stem.size() - 1] == stem[stem.size() - 2]) bases.push_back(Drop(stem, 1));
    if (!stem.empty() && stem.back() == 'i') bases.push_back(Drop(stem, 1) + "y");
    if (suffix.size() == 1 && !stem.empty() && stem.back() == 'e') bases.push_back(Drop(stem, 1));
    for (const auto& base : bases) {
      // A guess counts only if the rules rebuild the very same word from it. For "liked", the stem
      // "lik" would give "likked" and is dropped, while "like" stays.
      if (base.empty() || base == word || InflectWordForm(base, code) != word) continue;
      // A lambda may not capture a structured binding before clang 16.
      const bool known = std::any_of(out.begin(), out.end(), [&, &code = code](const LemmaCandidate& c) {
        return c.baseWord == base && c.code == code;
      });
      if (!known) out.push_back(LemmaCandidate{base, code, false});
    }
  }
  return out;
}

// Each line holds tab-separated fields: base word, row letter, then the forms. For a verb these
// are past, participle, "ing" form and third person, as in go, V, went, gone, going, goes. The old
// rows are cleared before the file is opened, so a failed load does not keep them.
bool LoadInflectionTable(InflectionTable& table, const std::string& path, std::string* error) {
  table.Clear();
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (error != nullptr) *error = "cannot open " + path;
    return false;
  }
  std::string line;
  std::vector<std::string> fields;
  while (std::getline(file, line)) {
    // The file is opened in binary mode, so a CR before the line end is still there and would
    // stick to the last form.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    fields.clear();
    size_t start = 0;
    for (;;) {
      const size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() < 3) continue;
    InflectionRow row;
    row.letter = fields[1].empty() ? 0 : fields[1][0];
    const size_t formCount = row.letter == 'V' ? 4 : row.letter == 'A' ? 2 : 1;
    // Surplus fields are ignored and absent ones leave an empty form, which Inflect treats as a
    // case for the rules.
    for (size_t f = 0; f < formCount && f + 2 < fields.size(); ++f) row.forms[f] = fields[f + 2];
    table.AddRow(fields[0], std::move(row));
  }
  if (table.RowCount() == 0) {
    if (error != nullptr) *error = path + " has no rows";
    return false;
  }
  return true;
}

// --- choosing and applying forms ---

namespace {

// Picks the code for one form class, from the strongest evidence to the weakest: the tag if a
// candidate agrees, the given base form, a table form, the word being a base word itself, and last
// a rule guess whose base the table knows. Candidates never carry 1, 6 or 8, so a base code can
// come only from defaultCode.
FormCode PickFormCode(const std::vector<LemmaCandidate>& candidates, const InflectionTable& table, FormCode tagCode,
                      std::string_view baseForm, const std::string& lower, bool isBaseWord, int formClass,
                      FormCode defaultCode) {
  auto inClass = [formClass](FormCode code) { return ClassOf(code) == formClass; };
  if (tagCode != 0 && inClass(tagCode) &&
      std::any_of(candidates.begin(), candidates.end(), [&](const LemmaCandidate& c) { return c.code == tagCode; })) {
    return tagCode;
  }
  if (!baseForm.empty()) {
    for (const auto& c : candidates) {
      if (inClass(c.code) && c.baseWord == baseForm) return c.code;
    }
  }
  for (const auto& c : candidates) {
    if (!inClass(c.code) || !c.fromTable) continue;
    if (!isBaseWord) return c.code;
    // The first table candidate in the class settles it. "put" is its own past tense, so it counts
    // as a base form; "saw", listed as a form of "see", takes the past tense code even when it is
    // also a base word.
    return c.baseWord == lower ? defaultCode : c.code;
  }
  if (isBaseWord) return defaultCode;
  for (const auto& c : candidates) {
    if (inClass(c.code) && table.HasBaseWord(c.baseWord)) return c.code;
  }
  return 0;
}

}  // namespace

// The three classes are judged apart, so one word can have several codes: "walks", with only
// "walk" known as a base word, gives verb 5, noun 7 and adjective 0. An unloaded table gives all
// zeros.
ChosenFormCodes ChooseFormCodes(const InflectionTable& table, std::string_view word, FormCode tagCode, std::string_view baseForm) {
  ChosenFormCodes codes;
  if (word.empty() || !table.IsLoaded()) return codes;
  const std::string lower = LowerAscii(word);
  const auto candidates = table.LemmaCandidates(lower);
  const bool isBaseWord = table.HasBaseWord(lower);
  codes.verb = PickFormCode(candidates, table, tagCode, baseForm, lower, isBaseWord, 0, 1);
  codes.noun = PickFormCode(candidates, table, tagCode, baseForm, lower, isBaseWord, 1, 6);
  codes.adjective = PickFormCode(candidates, table, tagCode, baseForm, lower, isBaseWord, 2, 8);
  return codes;
}

// The tag chooses only the class; the code returned is the one found for that class and may differ
// from the tag's.
FormCode GeneralFormCode(const ChosenFormCodes& codes, FormCode tagCode) {
  if (tagCode >= 1 && tagCode <= 5) return codes.verb;
  if (tagCode == 6 || tagCode == 7) return codes.noun;
  if (tagCode >= 8 && tagCode <= 10) return codes.adjective;
  return 0;
}

// A look at the ending alone, used when no base word can be found. The base codes have no mark to
// look for and so count as matching.
bool LooksInflectedAs(std::string_view word, FormCode code) {
  switch (code) {
    case 2:
    case 3: return !word.empty() && (word.back() == 'd' || word.back() == 't');
    case 4: return word.size() >= 3 && EndsWith(word, "ing");
    case 5:
    case 7: return !word.empty() && word.back() == 's';
    case 9: return EndsWith(word, "er") || word == "more" || word == "less";
    case 10: return EndsWith(word, "est") || word == "most" || word == "least";
    default: return true;
  }
}

// Only the first word is inflected and the rest is carried over: "give up" in form 2 becomes "gave
// up". The synonym is left as it was whenever true is returned.
bool InflectSynonymToForm(std::string& synonym, FormCode code, const InflectionTable& table) {
  const size_t blank = synonym.find(' ');
  const std::string head = synonym.substr(0, blank);
  const std::string rest = blank == std::string::npos ? std::string() : synonym.substr(blank);
  // Modals have no forms to build, so they stay as they are and are not flagged.
  if (IsModal(head)) return false;
  const bool baseCode = code == 1 || code == 6 || code == 8;

  const auto candidates = table.LemmaCandidates(head);
  std::string base;
  // The base is sought in three steps: an irregular form of the same class, then the head itself
  // as a base word, then a rule guess found in the table. Taking the guess last keeps a known base
  // word from being cut down by a suffix rule.
  for (const auto& c : candidates) {
    if (c.fromTable && SameFormClass(c.code, code)) {
      base = c.baseWord;
      break;
    }
  }
  if (base.empty() && table.HasBaseWord(head)) base = head;
  if (base.empty()) {
    for (const auto& c : candidates) {
      if (SameFormClass(c.code, code) && table.HasBaseWord(c.baseWord)) {
        base = c.baseWord;
        break;
      }
    }
  }
  // With no base known, the word is accepted for a base code or if its ending already fits;
  // otherwise it is flagged.
  if (base.empty()) return baseCode ? false : !LooksInflectedAs(head, code);

  std::string form;
  // Plurals and comparatives are taken from the table alone, as the rules would make
  // "beautifuller" from "beautiful". Verb forms further down may still come from the rules.
  if (code == 7 || code == 9 || code == 10) {
    const char letter = code == 7 ? 'N' : 'A';
    const int column = code == 10 ? 1 : 0;
    const auto* rows = table.RowsOf(base);
    const InflectionRow* row = nullptr;
    if (rows != nullptr) {
      const auto found = std::find_if(rows->begin(), rows->end(), [&](const InflectionRow& r) { return RowHasLetter(r, letter); });
      if (found != rows->end()) row = &*found;
    }
    if (row == nullptr || row->forms[column].empty()) return true;
    form = row->forms[column];
  } else if (code >= 1 && code <= 5) {
    form = table.Inflect(base, code);
  } else {
    if (!table.HasBaseWord(base)) return !(code == 6 || code == 8);
    form = table.Inflect(base, code);
  }
  if (form.empty()) return !baseCode;
  const std::string replaced = form + rest;
  if (replaced != synonym) synonym = replaced;
  return false;
}

// Works in two passes per group: inflect the words in place, then remove repeats, which inflection
// itself can create. Code 0 skips the first pass but not the second. couldNotInflect runs parallel
// to words, one flag per word.
void ThesaurusSenses::InflectToMatch(const InflectionTable& table, int verbCode, int nounCode, int adjectiveCode, int generalCode) {
  for (auto& group : groups) {
    int code = 0;
    if (group.name == "Verb") code = verbCode;
    else if (group.name == "Noun") code = nounCode;
    else if (group.name == "Adjective") code = adjectiveCode;
    else if (group.name == "Synonym" || group.name == "First" || group.name == "Other") code = generalCode;
    if (code != 0) {
      for (auto& line : group.lines) {
        line.couldNotInflect.assign(line.words.size(), 0);
        for (size_t w = 0; w < line.words.size(); ++w) {
          if (InflectSynonymToForm(line.words[w], code, table)) line.couldNotInflect[w] = 1;
        }
      }
    }
    // One set serves the whole group, so a word repeated on a later line is dropped too, ignoring
    // ASCII case. The first occurrence keeps its place.
    std::set<std::string> seen;
    int32_t kept = 0;
    for (auto& line : group.lines) {
      // Flags are carried over only if there is one per word; a line that was not inflected may
      // have none.
      const bool flagged = line.couldNotInflect.size() == line.words.size();
      std::vector<std::string> words;
      std::vector<uint8_t> flags;
      for (size_t w = 0; w < line.words.size(); ++w) {
        if (!seen.insert(LowerAscii(line.words[w])).second) continue;
        words.push_back(std::move(line.words[w]));
        if (flagged) flags.push_back(line.couldNotInflect[w]);
      }
      line.words = std::move(words);
      line.couldNotInflect = std::move(flags);
      kept += static_cast<int32_t>(line.words.size());
    }
    // The total is adjusted by the difference, so this must run before the group's old count is
    // overwritten: a group going from 10 to 8 words takes 2 off.
    wordCount += kept - group.wordCount;
    group.wordCount = kept;
  }
}

// A fallback for a word without a listing of its own: the first candidate base with a non-empty
// listing wins. `senses` is replaced only on success, and then keeps the word as asked for next to
// the base that was found.
bool ThesaurusEngine::ListBaseFormSynonyms(ThesaurusSenses& senses, std::string_view word, int32_t posCode, std::string_view tag) {
  if ((senses.found && !senses.groups.empty()) || !inflections_.IsLoaded()) return false;
  const std::string lower = LowerAscii(word);
  std::set<std::string> tried;
  for (const auto& candidate : inflections_.LemmaCandidates(lower)) {
    // The same base often comes up under several codes, such as 2 and 3 for an "ed" form, and is
    // looked up only once.
    if (candidate.baseWord.empty() || candidate.baseWord == lower || !tried.insert(candidate.baseWord).second) continue;
    ThesaurusSenses listed = ListSynonyms(candidate.baseWord, posCode, tag);
    if (!listed.found || listed.groups.empty()) continue;
    listed.word = std::string(word);
    listed.baseForm = candidate.baseWord;
    senses = std::move(listed);
    return true;
  }
  return false;
}

}  // namespace language
