// Building the lookup result from a listing, and its texts.
#include "language/SynonymLookup.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace language {
namespace {

// Turns parsed ThesaurusSenses into the plain values a lookup window shows, and supplies the
// wording around them. BuildSynonymResult copies the groups into capped rows, labels them, works
// out the order of the tabs and, when no rows remain, asks NoEntryMessage for a text. The tab
// labels link SenseTabLabel to the fixed tab sequence in BuildSynonymResult, so a new label has to
// be added in both. TransferWordCase and HiddenRowsNoun stand apart from that path and work only
// on their arguments.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The message holds "%w" where the looked-up word goes; NoEntryMessage fills it in.
struct ThemedMessage {
  std::string_view fileName;
  std::string_view message;
};

// The stated size must match the number of rows. A larger one would add rows with empty texts, and
// an empty file name would then match them.
constexpr std::array<ThemedMessage, 14> kThemedMessages{{
    {"en_thesaurus.dic", "No entry for '%w' in the general thesaurus. It may be misspelt, or too rare to list."},
    {"American Essayist.dic", "On '%w', for once, the essayist has nothing to say."},
    {"Epic Fantasy.dic", "No bard of the realm has ever sung of '%w'."},
    {"Medieval Fantasy.dic", "No scroll in the keep's library bears the word '%w'."},
    {"Modern Narrative.dic", "'%w' never made it into this story."},
    {"Modern Scifi.dic", "Scan complete. No record of '%w' in the ship's databanks."},
    {"Mystery.dic", "The case of the missing word: '%w' has vanished without a trace."},
    {"Romance.dic", "Alas, '%w' and this dictionary were never meant to be."},
    {"Scientific General.dic", "No data: '%w' does not appear in the literature."},
    {"Wizardry.dic", "No spell in this grimoire answers to '%w'."},
    {"Young Reader UK.dic", "Oops! '%w' isn't in this book."},
    {"Young Reader US.dic", "Whoops! '%w' isn't in this book yet."},
    {"Gothic Horror.dic", "The crypt is silent: no one here has ever whispered '%w'."},
    {"Western.dic", "Nobody in these parts ever heard tell of '%w'."},
}};

}  // namespace

const std::vector<SynonymRow>& SynonymLookupResult::SelectedRows() const {
  // The function returns a reference, so the empty list has to outlive the call.
  static const std::vector<SynonymRow> none;
  if (selectedSense < 0 || static_cast<size_t>(selectedSense) >= senses.size()) return none;
  return senses[static_cast<size_t>(selectedSense)].rows;
}

std::string TagDescription(std::string_view tag) {
  static const std::pair<std::string_view, std::string_view> kLabels[] = {
      {"NN", "noun"},         {"NNS", "noun, plural"},     {"NNP", "proper noun"},      {"NNPS", "proper noun, plural"},
      {"VB", "verb"},         {"VBP", "verb"},             {"VBD", "verb, past"},       {"VBN", "verb, participle"},
      {"VBG", "verb, -ing"},  {"VBZ", "verb, -s"},         {"JJ", "adjective"},         {"JJR", "adjective, more"},
      {"JJS", "adjective, most"}, {"RB", "adverb"},        {"RBR", "adverb, more"},     {"RBS", "adverb, most"},
      {"MD", "modal"},        {"IN", "preposition"},       {"DT", "determiner"},        {"PRP", "pronoun"},
  };
  for (const auto& [name, label] : kLabels) {
    if (tag == name) return std::string(label);
  }
  // A tag outside the table is shown as it is; only exact matches count, so "nn" stays "nn".
  return std::string(tag);
}

std::string SenseTabLabel(std::string_view name) {
  static const std::pair<std::string_view, std::string_view> kTabs[] = {
      {"Noun", "NN"},  {"Verb", "VB"},    {"Adjective", "JJ"}, {"Adverb", "RB"}, {"First", "GN"},
      {"Synonym", "SY"}, {"Other", "OT"}, {"Antonym", "AN"},   {"Notes", "NB"},
  };
  for (const auto& [sense, tab] : kTabs) {
    if (name == sense) return std::string(tab);
  }
  // An empty label is a valid answer: BuildSynonymResult puts such a sense after the labelled
  // tabs, and the popup shows its name instead.
  return {};
}

std::string DictionaryMenuName(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  // Only the last extension goes, so "my.words.dic" becomes "my.words". A name whose only dot
  // comes first, such as ".dic", is kept whole rather than becoming empty.
  std::string name(dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot));
  return name == "en_thesaurus" ? std::string("General") : name;
}

std::string NoEntryMessage(std::string_view fileName, std::string_view word) {
  std::string text = "'%w' is not in %d.";
  for (const auto& row : kThemedMessages) {
    if (EqualsIgnoringAsciiCase(fileName, row.fileName)) {
      text = row.message;
      break;
    }
  }
  size_t after = 0;
  if (const size_t at = text.find("%w"); at != std::string::npos) {
    text.replace(at, 2, word);
    // For "Travel.dic" and the word "100%d", the word goes in at 1 and after becomes 6. The search
    // for the dictionary's place starts there, giving "'100%d' is not in Travel."
    after = at + word.size();
  }
  // Searched after the word, so a word holding "%d" stays as typed.
  if (const size_t at = text.find("%d", after); at != std::string::npos) text.replace(at, 2, DictionaryMenuName(fileName));
  return text;
}

SynonymLookupResult BuildSynonymResult(const ThesaurusSenses& senses, std::string_view fileName, std::string_view tag) {
  SynonymLookupResult result;
  result.word = senses.word;
  result.tag = tag;
  result.tagLabel = TagDescription(tag);
  result.dictionaryName = DictionaryMenuName(fileName);
  result.found = senses.found;
  result.viaWord = senses.baseForm;
  result.properNoun = tag == "NNP" || tag == "NNPS";
  if (senses.found) {
    for (const SenseGroup& group : senses.groups) {
      SynonymSense sense;
      sense.name = group.name;
      sense.tabLabel = SenseTabLabel(group.name);
      sense.antonym = group.name == "Antonym";
      for (size_t l = 0; l < group.lines.size(); ++l) {
        const SenseLine& line = group.lines[l];
        for (size_t w = 0; w < line.words.size(); ++w) {
          ++sense.totalCount;
          // The loop goes on past the cap because totalCount must still rise: 300 words give 256
          // rows and a total of 300, from which the popup works out how many are hidden.
          if (sense.rows.size() >= kMaxSenseRows) continue;
          // couldNotInflect may be shorter than words, or empty as ParseListingText leaves it; a
          // word without a flag counts as unmarked.
          const bool marked = w < line.couldNotInflect.size() && line.couldNotInflect[w] != 0;
          sense.rows.push_back({line.words[w], static_cast<int32_t>(l), sense.antonym, marked});
        }
      }
      if (!sense.rows.empty()) result.senses.push_back(std::move(sense));
    }
  }
  // The tabs keep this fixed sequence whatever the order of the senses. With the senses Verb, Noun
  // the tab order is 1, 0, while the default selectedSense of 0 still opens Verb. The empty label
  // comes last and collects senses with unknown names, so each sense gets one tab.
  for (const std::string_view label : {"NN", "VB", "JJ", "RB", "GN", "SY", "OT", "AN", "NB", ""}) {
    for (size_t i = 0; i < result.senses.size(); ++i) {
      if (result.senses[i].tabLabel == label) result.tabOrder.push_back(static_cast<int32_t>(i));
    }
  }
  // Tests the senses rather than found, because a listing can exist and still hold no words.
  if (result.senses.empty()) result.message = NoEntryMessage(fileName, result.word);
  return result;
}

std::string TransferWordCase(std::string_view replaced, std::string_view replacement) {
  const std::u16string from = platform::Utf8ToUtf16(replaced);
  const std::u16string to = platform::Utf8ToUtf16(replacement);
  if (from.empty() || to.empty()) return std::string(replacement);
  size_t letters = 0;
  size_t upper = 0;
  bool firstUpper = false;
  for (size_t i = 0; i < from.size();) {
    const char32_t c = platform::DecodeUtf16At(from, i);
    if (!platform::unicode::IsLetter(c)) continue;
    // Set at the first letter only; digits and punctuation before it have been skipped.
    if (letters == 0) firstUpper = platform::unicode::IsUpper(c);
    ++letters;
    if (platform::unicode::IsUpper(c)) ++upper;
  }
  if (letters == 0) return std::string(replacement);
  // Two letters are required because a lone capital, as in "A", does not show that capitals were
  // meant throughout: "A" turns "one" into "One", not "ONE".
  if (letters >= 2 && upper == letters) return platform::Utf16ToUtf8(platform::unicode::ToUpper(to));
  if (!firstUpper) return std::string(replacement);
  // The first letter is capitalised, past any quote or bracket before it.
  for (size_t i = 0; i < to.size();) {
    const size_t at = i;
    const char32_t c = platform::DecodeUtf16At(to, i);
    if (!platform::unicode::IsLetter(c)) continue;
    // A first letter that is not lower case has nothing to raise, so the replacement is returned
    // as it came.
    if (!platform::unicode::IsLower(c)) break;
    std::u16string changed = to.substr(0, at);
    platform::AppendUtf16(changed, platform::unicode::ToUpper(c));
    // In "(cat)" at is 1 and i is 2, so "(", "C" and "at)" are joined. Copying from i rather than
    // at + 1 also skips a letter made of two UTF-16 units.
    changed.append(to, i, std::u16string::npos);
    return platform::Utf16ToUtf8(changed);
  }
  return std::string(replacement);
}

std::string HiddenRowsNoun(const SynonymSense& sense, int32_t count) {
  const bool one = count == 1;
  static const std::tuple<std::string_view, std::string_view, std::string_view> kNouns[] = {
      {"Noun", "noun", "nouns"},       {"Verb", "verb", "verbs"},       {"Adjective", "adjective", "adjectives"},
      {"Adverb", "adverb", "adverbs"}, {"Antonym", "antonym", "antonyms"}, {"Synonym", "synonym", "synonyms"},
      {"First", "synonym", "synonyms"}, {"Other", "other", "other"},   {"Notes", "notes", "notes"},
      {"", "word", "words"},
  };
  for (const auto& [name, singular, plural] : kNouns) {
    if (sense.name == name) return std::string(one ? singular : plural);
  }
  // The table has already answered an empty name, so a first character exists here. An unknown
  // name reads the same for one row and for several.
  std::string noun = sense.name;
  if (noun[0] >= 'A' && noun[0] <= 'Z') noun[0] = static_cast<char>(noun[0] - 'A' + 'a');
  return noun;
}

}  // namespace language
