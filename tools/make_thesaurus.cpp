// Builds the general synonym dictionary "en_thesaurus.dic" from MyThes's
// English thesaurus (th_en_US_v2.dat, Debian's mythes-en-us).
//
// Usage: make_thesaurus <th_en_US_v2.dat> <output.dic>
//
// Every sense line becomes one entry of its part of speech (noun 21, verb 37,
// adjective 16, adverb 29) holding the sense's synonyms; "(similar term)" and
// "(related term)" items stay in that list without their annotation;
// "(generic term)" items (broader words) follow the synonyms on the same line,
// so they are listed and inflected with the sense's part of speech;
// "(antonym)" items become an antonym entry (101). Headwords are lower-cased;
// the same headword in two cases gives one run of entries.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "language/SynonymDictionary.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace {

// One finished dictionary entry in waiting: the entry kind number and its comma-separated words in
// Windows-1252. A sense line yields up to two of these, one for synonyms and one for antonyms.
struct Sense {
  uint8_t kind;
  std::string text;
};

// Keeps empty fields, so "a||b" gives three parts. The result has at least one part even for an
// empty line, which is why main can read fields[0] unchecked.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = line.find(separator, start);
    parts.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Cuts the annotation off and returns true only when it ends the item with some text before it:
// "hot (antonym)" becomes "hot". Without a match the item is left as it was, so calls can be tried
// one after another.
bool StripAnnotation(std::string& item, const std::string& annotation) {
  const std::string tail = " (" + annotation + ")";
  if (item.size() <= tail.size() || item.compare(item.size() - tail.size(), tail.size(), tail) != 0) return false;
  item.erase(item.size() - tail.size());
  return true;
}

std::string Lower(const std::string& utf8) {
  return platform::Utf16ToUtf8(platform::unicode::ToLower(platform::Utf8ToUtf16(utf8)));
}

// The Windows-1252 form, or nothing when a character has none.
bool ToCp1252(const std::string& utf8, std::string& out) {
  const std::u16string wide = platform::Utf8ToUtf16(utf8);
  out = platform::Utf16ToCp1252(wide);
  // Relies on the conversion putting '?' for a character it cannot map. Comparing counts lets a
  // genuine question mark through: "who?" has one on both sides, while a replaced letter adds one
  // to the output.
  return std::count(out.begin(), out.end(), '?') == std::count(wide.begin(), wide.end(), u'?');
}

// An empty list adds no entry, so a sense without antonyms leaves no blank antonym entry behind.
void AddList(std::vector<Sense>& senses, uint8_t kind, const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) {
    if (!text.empty()) text += ", ";
    text += item;
  }
  if (!text.empty()) senses.push_back({kind, text});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_thesaurus <th_en_US_v2.dat> <output.dic>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "make_thesaurus: cannot open " << argv[1] << "\n";
    return 1;
  }
  const std::map<std::string, uint8_t> kinds = {{"(noun)", 21}, {"(verb)", 37}, {"(adj)", 16}, {"(adv)", 29}};
  std::map<std::string, std::vector<Sense>> headwords;  // Windows-1252 headword -> senses in file order
  std::string line;
  std::getline(in, line);  // the encoding line
  size_t skipped = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A headword line is the word, a bar and the number of sense lines that follow. Lines that
    // start with a parenthesis are senses beyond the announced count and are skipped here.
    const size_t bar = line.rfind('|');
    if (line.empty() || line[0] == '(' || bar == std::string::npos) continue;
    const std::string headword = Lower(line.substr(0, bar));
    const int count = std::stoi(line.substr(bar + 1));
    std::string narrow;
    const bool usable = ToCp1252(headword, narrow) && !narrow.empty();
    if (!usable) ++skipped;
    // Unusable headwords share the empty key, which no usable one can have. Nothing is stored
    // under it, and it is erased after the loop.
    auto& senses = headwords[usable ? narrow : std::string()];
    // Runs for unusable headwords too, since their sense lines must be consumed before the next
    // headword can be read.
    for (int n = 0; n < count && std::getline(in, line); ++n) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto fields = Split(line, '|');
      const auto kind = kinds.find(fields[0]);
      if (!usable || kind == kinds.end()) continue;
      std::vector<std::string> synonyms, antonyms, broader;
      for (size_t f = 1; f < fields.size(); ++f) {
        std::string item = fields[f];
        // Items count as synonyms unless an annotation sends them elsewhere. The similar and
        // related annotations are stripped without changing the list.
        auto* list = &synonyms;
        if (StripAnnotation(item, "antonym")) list = &antonyms;
        else if (StripAnnotation(item, "generic term")) list = &broader;
        else if (!StripAnnotation(item, "similar term")) StripAnnotation(item, "related term");
        std::string itemNarrow;
        // Drops items that are empty, have no Windows-1252 form, or repeat the headword in some
        // letter case.
        if (item.empty() || !ToCp1252(item, itemNarrow) || Lower(item) == headword) continue;
        if (std::find(list->begin(), list->end(), itemNarrow) == list->end()) list->push_back(itemNarrow);
      }
      // Appended only after all fields are read, so broader words come last wherever they stood in
      // the line. A word already among the synonyms is not repeated.
      for (const auto& item : broader) {
        if (std::find(synonyms.begin(), synonyms.end(), item) == synonyms.end()) synonyms.push_back(item);
      }
      AddList(senses, kind->second, synonyms);
      AddList(senses, language::kEntryAntonym, antonyms);
    }
  }
  headwords.erase(std::string());

  language::SynonymDictionary dictionary;
  dictionary.SetName(u"English thesaurus (WordNet 3 through MyThes)");
  dictionary.SetLabel(u"General");
  dictionary.SetVersion(u"1.0");
  for (const auto& [headword, senses] : headwords) {
    // The section depends on the headword's length in Windows-1252 bytes, one per character, and
    // the key is hashed from those same lower-cased bytes.
    auto& entries = dictionary.Section(language::SectionForLength(static_cast<int64_t>(headword.size()))).Entries();
    const uint32_t key = language::SynonymKeyHash(headword);
    for (const auto& sense : senses) {
      auto entry = std::make_unique<language::SynonymEntry>();
      entry->key = key;
      entry->text = sense.text;
      entry->kind = sense.kind;
      entries.push_back(std::move(entry));
    }
  }
  size_t total = 0;
  for (int number = language::kFirstSection; number <= language::kLastSection; ++number) {
    auto& entries = dictionary.Section(number).Entries();
    // Orders each section by key. The sort must be stable: the senses of a headword share one key,
    // and an unstable sort could shuffle them out of file order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a->key < b->key; });
    total += entries.size();
  }
  const std::vector<uint8_t> bytes = dictionary.Save();
  const std::string temporary = std::string(argv[2]) + ".tmp";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // As the stream was closed first, its state covers every write. Only then does the rename put
  // the finished dictionary in place.
  if (!out || std::rename(temporary.c_str(), argv[2]) != 0) {
    std::cerr << "make_thesaurus: cannot write " << argv[2] << "\n";
    return 1;
  }
  std::cout << "make_thesaurus: " << headwords.size() << " headwords, " << total << " entries, " << bytes.size()
            << " bytes";
  if (skipped) std::cout << " (" << skipped << " headwords outside Windows-1252 left out)";
  std::cout << "\n";
  return 0;
}
