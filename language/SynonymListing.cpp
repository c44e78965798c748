// Listing one word's synonyms from the loaded dictionary: the entries' texts
// gathered by kind into a headed listing, parsed back into groups of lines,
// and the groups ordered by the part of speech the word has in its sentence.
#include "language/SynonymListing.h"

#include <algorithm>
#include <chrono>

#include "language/ThesaurusEngine.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace language {
namespace {

// Turns one word into ordered groups of dictionary words. ThesaurusEngine::ListSynonyms lowercases
// the word and converts it to Windows-1252, LookupListingText walks the word's entries and writes
// one headed text, ParseListingText reads that text back into groups, and OrderSenseGroups sorts
// them. The headings tie writer and parser together, so the names in LookupListingText,
// IsGroupHeading and GroupRank have to change as one. The listing is converted to UTF-8 between
// writing and parsing.
bool EndsWith(std::string_view text, std::string_view end) { return text.size() >= end.size() && text.substr(text.size() - end.size()) == end; }

std::string_view Trim(std::string_view text, std::string_view blanks) {
  const size_t first = text.find_first_not_of(blanks);
  // For a text of nothing but blanks, substr would otherwise be called with npos and throw.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

void TrimTrailing(std::string& text, std::string_view chars) {
  const size_t last = text.find_last_not_of(chars);
  text.erase(last == std::string::npos ? 0 : last + 1);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The collections of one lookup, by entry kind.
struct KindCollections {
  std::string adjective, noun, adverb, verb, synonym, antonym, first, notes, other;
  // Kept apart from the texts because tagsFound is built from these four flags alone; the other
  // kinds give no tag.
  bool hasNoun = false, hasVerb = false, hasAdjective = false, hasAdverb = false;

  void Add(uint8_t kind, const std::string& text) {
    const std::string line = text + "\r\n";
    switch (kind) {
      case kEntryAdjective: adjective += line; hasAdjective = true; break;
      case kEntryNoun: noun += line; hasNoun = true; break;
      case kEntryAdverb: adverb += line; hasAdverb = true; break;
      case kEntryVerb: verb += line; hasVerb = true; break;
      case kEntrySynonym: synonym += line; break;
      case kEntryAntonym: antonym += line; break;
      case kEntryFirst: first += line; break;
      case kEntryNotes: notes += line; break;
      // Without this case, image entries would fall to the default and be listed under Other.
      case kEntryImage: break;
      default: other += line; break;
    }
  }
};

void AppendGroup(std::string& out, std::string_view heading, const std::string& collection) {
  if (collection.empty()) return;
  out += heading;
  out += ":\r\n";
  out += collection;
  out += "\r\n";
}

// Lower ranks come first. The remaining parts of speech and unknown names share rank 4, which
// leaves their order to the word counts in OrderSenseGroups.
int GroupRank(const std::string& name, std::string_view preferred) {
  if (name == "First") return 0;
  if (name == "Synonym") return 1;
  if (!preferred.empty() && name == preferred) return 2;
  if (name == "Antonym") return 6;
  if (name == "Other") return 7;
  if (name == "Notes") return 8;
  return 4;
}

bool IsGroupHeading(std::string_view name) {
  // First is absent because its group is written without a heading; a line "First:" would be read
  // as words.
  static constexpr std::string_view kHeadings[] = {"Synonym", "Noun", "Verb", "Adjective", "Adverb", "Antonym", "Other", "Notes"};
  return std::find(std::begin(kHeadings), std::end(kHeadings), name) != std::end(kHeadings);
}

}  // namespace

std::string ReplaceWordSuffix(std::string_view word, std::string_view suffix, std::string_view replacement) {
  if (!EndsWith(word, suffix)) return std::string(word);
  return std::string(word.substr(0, word.size() - suffix.size())) + std::string(replacement);
}

std::string MakePossessiveList(std::string_view text) {
  std::string out;
  size_t start = 0;
  // The bound is <= so that the item after the last comma is handled; start then passes the size
  // and ends the loop.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view item = Trim(text.substr(start, comma - start), " ");
    if (!item.empty()) {
      out += item;
      out += item.back() == 's' ? "', " : "'s, ";
    }
    start = comma + 1;
  }
  TrimTrailing(out, " ,");
  return out;
}

bool StripImageMarkup(std::string& word) {
  static constexpr std::string_view kMarkup = "<#img:";
  bool removed = false;
  for (;;) {
    size_t at = std::string::npos;
    // Written as a sum because word.size() - kMarkup.size() would wrap around for a word shorter
    // than the markup.
    for (size_t i = 0; i + kMarkup.size() <= word.size(); ++i) {
      bool match = true;
      for (size_t j = 0; j < kMarkup.size() && match; ++j) match = AsciiLower(word[i + j]) == kMarkup[j];
      if (match) {
        at = i;
        break;
      }
    }
    if (at == std::string::npos) return removed;
    removed = true;
    const size_t close = word.find('>', at);
    if (close == std::string::npos) {
      word.erase(at);
      return true;
    }
    // In "cat<#img:3>" at is 3 and close is 10, so 8 characters go and "cat" is left. The search
    // restarts from the beginning, which also catches markup formed by joining the two sides.
    word.erase(at, close - at + 1);
  }
}

std::optional<std::string> Utf8ToWindows1252(std::string_view text) {
  if (text.empty()) return std::string();
  const std::u16string wide = platform::Utf8ToUtf16(text);
  // Invalid UTF-8 decodes to the replacement character, which Windows-1252
  // cannot hold either.
  std::string out = platform::Utf16ToCp1252(wide);
  size_t unit = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const char32_t c = platform::DecodeUtf16At(wide, unit);
    // A question mark that the source did not have marks a character that could not be converted.
    // The loop pairs each output byte with one decoded code point, while unit moves on through the
    // UTF-16 text.
    if (out[i] == '?' && c != U'?') return std::nullopt;
  }
  return out;
}

std::string Windows1252ToUtf8(std::string_view text) {
  if (text.empty()) return {};
  return platform::Utf16ToUtf8(platform::Cp1252ToUtf16(text));
}

ListingText LookupListingText(SynonymDictionary& dictionary, std::string_view word, int32_t posCode) {
  ListingText result;
  std::string asked(word);
  SynonymEntry* entry = dictionary.FindWord(asked);
  bool possessive = false;
  // The spelling as asked is tried first, so a headword that itself ends in 's wins. The size test
  // keeps a bare "'s" from becoming an empty search word.
  if (entry == nullptr && asked.size() > 2 && EndsWith(asked, "'s")) {
    asked = ReplaceWordSuffix(asked, "'s", "");
    entry = dictionary.FindWord(asked);
    possessive = entry != nullptr;
  }
  if (entry == nullptr && asked.size() > 2 && EndsWith(asked, "s'")) {
    // Only the apostrophe goes: "dogs'" is searched as "dogs" and "boss'" as "boss".
    asked = ReplaceWordSuffix(asked, "s'", "s");
    entry = dictionary.FindWord(asked);
    possessive = entry != nullptr;
  }
  if (entry == nullptr) return result;

  // The run is walked in the section of the word's length under the word's
  // own key; following a redirect searches another key and must not end it.
  SynonymSection& section = dictionary.CursorSection();
  // Read after the last FindWord and before the first ResolveRedirect, so it belongs to the
  // spelling that matched.
  const uint32_t runKey = section.LastSearchedKey();
  KindCollections kinds;
  for (; entry != nullptr; entry = section.NextOfRun(runKey)) {
    SynonymEntry* used = dictionary.ResolveRedirect(entry);
    if (used == nullptr) break;  // a redirect to a missing headword ends the walk
    std::string text = UnpackEntryText(*used);
    if (possessive) {
      // A possessive word without noun entries leaves all collections empty and so gives an empty
      // listing.
      if (used->kind != kEntryNoun) continue;
      text = MakePossessiveList(text);
    }
    kinds.Add(used->kind, text);
  }

  std::string& out = result.text;
  // Written first and without a heading, because ParseListingText files the lines before any
  // heading under First.
  if (!kinds.first.empty()) out += kinds.first + "\r\n";
  AppendGroup(out, "Synonym", kinds.synonym);
  // posCode settles only the order of these four groups in the text. OrderSenseGroups may move
  // them later, but its sort is stable, so this order still decides between groups of equal rank
  // and word count.
  if (posCode >= 21 && posCode <= 24) {
    AppendGroup(out, "Noun", kinds.noun);
    AppendGroup(out, "Verb", kinds.verb);
    AppendGroup(out, "Adjective", kinds.adjective);
    AppendGroup(out, "Adverb", kinds.adverb);
  } else if (posCode >= 37 && posCode <= 42) {
    AppendGroup(out, "Verb", kinds.verb);
    AppendGroup(out, "Adjective", kinds.adjective);
    AppendGroup(out, "Adverb", kinds.adverb);
    AppendGroup(out, "Noun", kinds.noun);
  } else if (posCode >= 16 && posCode <= 18) {
    AppendGroup(out, "Adjective", kinds.adjective);
    AppendGroup(out, "Noun", kinds.noun);
    AppendGroup(out, "Verb", kinds.verb);
    AppendGroup(out, "Adverb", kinds.adverb);
  } else {
    AppendGroup(out, "Adverb", kinds.adverb);
    AppendGroup(out, "Adjective", kinds.adjective);
    AppendGroup(out, "Verb", kinds.verb);
    AppendGroup(out, "Noun", kinds.noun);
  }
  AppendGroup(out, "Antonym", kinds.antonym);
  AppendGroup(out, "Other", kinds.other);
  AppendGroup(out, "Notes", kinds.notes);
  // Removes the blank line left by the last group. With no entries collected the text stays empty,
  // which ListSynonyms takes as not found.
  TrimTrailing(out, " \t\r\n");

  std::string& tags = result.tagsFound;
  if (kinds.hasNoun) tags += "NN, ";
  if (kinds.hasVerb) tags += "VB, ";
  if (kinds.hasAdjective) tags += "JJ, ";
  if (kinds.hasAdverb) tags += "RB, ";
  TrimTrailing(tags, " ,");
  return result;
}

// Adds to the groups and counts that senses already holds and clears nothing. "Noun:" followed by
// "cat, feline" gives the Noun group one line of two words; a heading met again continues its
// earlier group.
void ParseListingText(std::string_view text, ThesaurusSenses& senses) {
  std::string group = "First";
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 2;
    // The line is compared untrimmed and in exact case, so "noun:" is read as a word.
    if (line.size() >= 2 && line.back() == ':' && IsGroupHeading(line.substr(0, line.size() - 1))) {
      group = line.substr(0, line.size() - 1);
      continue;
    }
    const std::string_view trimmed = Trim(line, " \t\r\n");
    if (trimmed.empty()) continue;
    SenseLine sense;
    size_t itemStart = 0;
    while (itemStart <= trimmed.size()) {
      size_t comma = trimmed.find(',', itemStart);
      if (comma == std::string_view::npos) comma = trimmed.size();
      std::string item(Trim(trimmed.substr(itemStart, comma - itemStart), " \t\r\n"));
      itemStart = comma + 1;
      if (StripImageMarkup(item)) ++senses.markupCount;
      // Trimmed again because removing markup can bare a blank, as in "cat <#img:3>". An item that
      // was only markup is now empty and is dropped.
      item = std::string(Trim(item, " \t\r\n"));
      if (!item.empty()) sense.words.push_back(std::move(item));
    }
    if (sense.words.empty()) continue;
    auto found = std::find_if(senses.groups.begin(), senses.groups.end(), [&](const SenseGroup& g) { return g.name == group; });
    if (found == senses.groups.end()) {
      senses.groups.push_back(SenseGroup{group, {}, 0});
      found = senses.groups.end() - 1;
    }
    // Counted before sense is moved from on the next line.
    const auto count = static_cast<int32_t>(sense.words.size());
    found->lines.push_back(std::move(sense));
    found->wordCount += count;
    senses.wordCount += count;
  }
}

void OrderSenseGroups(ThesaurusSenses& senses, std::string_view tag) {
  if (senses.groups.size() < 2) return;
  std::string_view preferred;
  if (tag.size() >= 2) {
    // Two letters decide, so "VBD" and "VBZ" both prefer Verb. With any other start preferred
    // stays empty and the parts of speech are ordered by word count.
    const std::string_view head = tag.substr(0, 2);
    if (head == "VB") preferred = "Verb";
    else if (head == "NN") preferred = "Noun";
    else if (head == "JJ") preferred = "Adjective";
    else if (head == "RB") preferred = "Adverb";
  }
  // With the tag "VBD", a Noun group of 12 words, a Verb group of 3 and an Antonym group of 20
  // have ranks 4, 2 and 6 and come out as Verb, Noun, Antonym.
  std::stable_sort(senses.groups.begin(), senses.groups.end(), [&](const SenseGroup& a, const SenseGroup& b) {
    const int rankA = GroupRank(a.name, preferred);
    const int rankB = GroupRank(b.name, preferred);
    if (rankA != rankB) return rankA < rankB;
    return a.wordCount > b.wordCount;
  });
}

ThesaurusSenses ThesaurusEngine::ListSynonyms(std::string_view word, int32_t posCode, std::string_view tag) {
  ++listingCount_;
  ThesaurusSenses senses;
  senses.word = word;
  senses.tag = tag;
  senses.posCode = posCode;
  senses.lowerWord = platform::Utf16ToUtf8(platform::unicode::ToLower(platform::Utf8ToUtf16(word)));
  if (!info_.loaded) return senses;
  const auto narrow = Utf8ToWindows1252(senses.lowerWord);
  // A word that Windows-1252 cannot spell is not looked up; the caller still gets the word, tag
  // and lowercase form filled in above.
  if (!narrow) return senses;

  const auto started = std::chrono::steady_clock::now();
  const ListingText listing = LookupListingText(dictionary_, *narrow, posCode);
  senses.lookupMicroseconds =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();

  senses.tagsFound = Windows1252ToUtf8(listing.tagsFound);
  senses.listingText = Windows1252ToUtf8(listing.text);
  senses.found = !senses.listingText.empty();
  if (!senses.tagsFound.empty()) {
    // The tags are separated by commas, so "NN, VB" has one comma and counts as 2.
    senses.tagCount = 1 + static_cast<int32_t>(std::count(senses.tagsFound.begin(), senses.tagsFound.end(), ','));
  }
  if (senses.found) {
    // The text is a view into senses itself, so ParseListingText must leave listingText unchanged
    // while it reads.
    ParseListingText(senses.listingText, senses);
    OrderSenseGroups(senses, tag);
  }
  return senses;
}

}  // namespace language
