// Builds the inflection table "agid_infl.tsv" from WordNet's base words and
// exception lists (Debian's wordnet-base), a curated list of irregular verbs,
// and the inflector's own suffix rules checked against a Hunspell dictionary.
//
// Usage: make_inflections <wordnet folder> <irregular_verbs.tsv> <en_US.aff> <en_US.dic> <output.tsv>
//
// Every single-word base of index.verb, index.noun and index.adj gets a row
// (V: past, past participle, present participle, third person; N: plural;
// A: comparative, superlative). Irregular forms come from the curated list and
// the exception files; a regular form is written only when Hunspell accepts
// it (the rule's form first, then its plainer variants: "visited" where the
// doubling rule says "visitted"), so a column is empty where English has no
// such form ("informations", "beautifuler").
#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "language/Inflector.h"
#include "language/SpellChecker.h"

namespace {

using FormLists = std::map<std::string, std::vector<std::string>>;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Accepts lower-case ASCII letters, hyphens and apostrophes, with neither mark in front. This also
// drops WordNet's multi-word entries, which are joined by underscores: "ice_cream" fails,
// "well-known" passes. The emptiness test must come first, because front() needs a character.
bool IsPlainWord(const std::string& word) {
  if (word.empty()) return false;
  return std::all_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-' || c == '\''; }) &&
         word.front() != '-' && word.front() != '\'';
}

// form -> bases lines: "went go".
FormLists ReadExceptions(const std::string& path) {
  FormLists forms;  // base -> its irregular forms in file order
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string form, base;
    fields >> form;
    if (!IsPlainWord(form)) continue;
    // One line may name several bases, so the form is stored under each of them.
    while (fields >> base) {
      // A base equal to its own form gains nothing from this line. A list is created only by
      // push_back, so a base found in the map has at least one form.
      if (IsPlainWord(base) && base != form) forms[base].push_back(form);
    }
  }
  return forms;
}

std::set<std::string> ReadIndex(const std::string& path) {
  std::set<std::string> words;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // WordNet's index files open with licence lines that start with a space; these are passed
    // over. On the other lines the lemma runs up to the first space.
    if (line.empty() || line[0] == ' ') continue;
    const std::string lemma = line.substr(0, line.find(' '));
    if (IsPlainWord(lemma)) words.insert(lemma);
  }
  return words;
}

struct Inflector {
  // Held by reference, so the checker must outlive this object; main declares it first.
  language::SpellChecker& spelling;

  // Gathers candidates in order of preference and returns the first one the dictionary accepts, or
  // an empty string when it accepts none. Codes 2 to 5 are the four verb columns in output order,
  // 7 is the plural, 9 and 10 are comparative and superlative.
  std::string Regular(const std::string& base, int code) const {
    std::vector<std::string> candidates = {language::InflectWordForm(base, code)};
    switch (code) {
      case 2:
      case 3:
        candidates.push_back(base + "ed");
        break;
      case 4:
        candidates.push_back(base + "ing");
        // For "make" the plain form is "makeing"; dropping the final e adds "making" as a further
        // candidate.
        if (EndsWith(base, "e")) candidates.push_back(base.substr(0, base.size() - 1) + "ing");
        break;
      case 5:
      case 7:
        // Both endings are tried without regard to the base's last letters: for "box" the spelling
        // check has to turn down "boxs" before "boxes" gets its turn.
        candidates.push_back(base + "s");
        candidates.push_back(base + "es");
        break;
      case 9:
        candidates.push_back(base + "er");
        break;
      case 10:
        candidates.push_back(base + "est");
        break;
    }
    for (const auto& candidate : candidates) {
      if (!candidate.empty() && spelling.IsCorrect(candidate)) return candidate;
    }
    return {};
  }
};

// A guess from the ending alone, used to tell a participle from a past tense in the exception
// list: "eaten", "known", "gone", "torn" and "slain" match, while "sung" does not.
bool LooksLikeParticiple(const std::string& form) {
  for (const char* ending : {"en", "wn", "ne", "rn", "ain"}) {
    if (EndsWith(form, ending)) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: make_inflections <wordnet folder> <irregular_verbs.tsv> <en_US.aff> <en_US.dic> <output.tsv>\n";
    return 2;
  }
  const std::string wordnet = argv[1];
  language::SpellChecker spelling;
  spelling.Load(argv[3], argv[4]);
  // Probes the checker with a real word and a nonsense word. A checker that rejects everything
  // would leave the regular columns empty, and one that accepts everything would let every rule
  // form through.
  if (!spelling.IsCorrect("house") || spelling.IsCorrect("hxqzt")) {
    std::cerr << "make_inflections: the Hunspell dictionary did not load\n";
    return 1;
  }
  const Inflector inflector{spelling};

  std::map<std::string, std::vector<std::string>> curated;
  {
    std::ifstream in(argv[2]);
    if (!in) {
      std::cerr << "make_inflections: cannot open " << argv[2] << "\n";
      return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> fields;
      std::istringstream split(line);
      for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
      // A row needs the base and at least two forms. A later line for the same base replaces the
      // earlier one.
      if (fields.size() >= 3) curated[fields[0]] = std::vector<std::string>(fields.begin() + 1, fields.end());
    }
  }
  const FormLists verbForms = ReadExceptions(wordnet + "/verb.exc");
  const FormLists nounForms = ReadExceptions(wordnet + "/noun.exc");
  const FormLists adjectiveForms = ReadExceptions(wordnet + "/adj.exc");
  const std::set<std::string> verbs = ReadIndex(wordnet + "/index.verb");
  const std::set<std::string> nouns = ReadIndex(wordnet + "/index.noun");
  const std::set<std::string> adjectives = ReadIndex(wordnet + "/index.adj");
  // ReadIndex gives an empty set for a file it cannot open, so this also catches a wrong folder.
  if (verbs.empty() || nouns.empty() || adjectives.empty()) {
    std::cerr << "make_inflections: no WordNet index files in " << wordnet << "\n";
    return 1;
  }
  // The set merges the sources, so a base is visited once, in sorted order, and its V, N and A
  // rows stand together.
  std::set<std::string> bases(verbs);
  bases.insert(nouns.begin(), nouns.end());
  bases.insert(adjectives.begin(), adjectives.end());
  // Lets a curated verb get its row even when WordNet's indexes lack it.
  for (const auto& [base, forms] : curated) bases.insert(base);

  // The table is written under a temporary name and renamed only after a good close, so a failed
  // write does not leave a half-written table under the final name.
  const std::string temporary = std::string(argv[5]) + ".tmp";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out << "# base\tletter\tforms (V: past, past participle, present participle, third person; N: plural; A: comparative, superlative)\n";
  size_t rows = 0;
  for (const auto& base : bases) {
    if (verbs.count(base) || curated.count(base)) {
      std::string forms[4];
      // A curated entry shuts out the exception file for that verb altogether; columns it leaves
      // empty go on to the regular rules below.
      if (const auto found = curated.find(base); found != curated.end()) {
        for (size_t i = 0; i < 4 && i < found->second.size(); ++i) forms[i] = found->second[i];
      } else if (const auto irregular = verbForms.find(base); irregular != verbForms.end()) {
        std::vector<std::string> pasts;
        for (const auto& form : irregular->second) {
          // The exception file does not say which form is which, so forms are sorted by shape:
          // "ing" first, then the third person, and whatever remains counts as a past form.
          if (EndsWith(form, "ing")) {
            if (forms[2].empty()) forms[2] = form;
          } else if (form == language::InflectWordForm(base, 5) || form == base + "s") {
            if (forms[3].empty()) forms[3] = form;
          } else {
            pasts.push_back(form);
          }
        }
        if (pasts.size() == 1 && LooksLikeParticiple(pasts[0])) {
          forms[1] = pasts[0];  // "molten": the past tense is the regular one
        } else if (pasts.size() == 1) {
          // A single form without a participle ending serves as both: "bring" gets "brought"
          // twice.
          forms[0] = forms[1] = pasts[0];
        } else if (pasts.size() >= 2) {
          // Only the first two past forms are used. They are swapped only when the first looks
          // like a participle and the second does not: "driven", "drove" becomes past "drove",
          // participle "driven". With "began", "begun" neither ending matches, so file order
          // stands.
          const bool secondIsParticiple = LooksLikeParticiple(pasts[1]) || !LooksLikeParticiple(pasts[0]);
          forms[0] = secondIsParticiple ? pasts[0] : pasts[1];
          forms[1] = secondIsParticiple ? pasts[1] : pasts[0];
        }
      }
      // Fills only the columns still empty; column 0 to 3 becomes code 2 to 5. For "melt" with
      // "molten" as participle, the past comes from here as "melted".
      for (int column = 0; column < 4; ++column) {
        if (forms[column].empty()) forms[column] = inflector.Regular(base, column + 2);
      }
      out << base << "\tV\t" << forms[0] << '\t' << forms[1] << '\t' << forms[2] << '\t' << forms[3] << '\n';
      ++rows;
    }
    if (nouns.count(base)) {
      std::string plural;
      // Only the first irregular plural in file order is kept, and it is not checked against
      // Hunspell.
      if (const auto irregular = nounForms.find(base); irregular != nounForms.end()) plural = irregular->second.front();
      if (plural.empty()) plural = inflector.Regular(base, 7);
      out << base << "\tN\t" << plural << '\n';
      ++rows;
    }
    if (adjectives.count(base)) {
      std::string comparative, superlative;
      if (const auto irregular = adjectiveForms.find(base); irregular != adjectiveForms.end()) {
        for (const auto& form : irregular->second) {
          // The ending decides the slot: for "good", "best" goes to the superlative and "better"
          // to the comparative. The first form for a slot wins.
          std::string& slot = EndsWith(form, "st") ? superlative : comparative;
          if (slot.empty()) slot = form;
        }
      }
      if (comparative.empty()) comparative = inflector.Regular(base, 9);
      if (superlative.empty()) superlative = inflector.Regular(base, 10);
      out << base << "\tA\t" << comparative << '\t' << superlative << '\n';
      ++rows;
    }
  }
  out.close();
  // The stream keeps its error state, so testing it after close covers the earlier writes as well
  // as the final flush. The rename runs only when that test passes.
  if (!out || std::rename(temporary.c_str(), argv[5]) != 0) {
    std::cerr << "make_inflections: cannot write " << argv[5] << "\n";
    return 1;
  }
  std::cout << "make_inflections: " << bases.size() << " base words, " << rows << " rows\n";
  return 0;
}
