// The steps of listing one word's synonyms: the headed listing text built
// from the word's dictionary entries, its parsing into groups of lines, the
// order of the groups, and the text helpers they use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "language/SynonymDictionary.h"
#include "language/ThesaurusSenses.h"

namespace language {

struct ListingText {
  std::string text;       // Windows-1252, headed groups separated by "\r\n"
  std::string tagsFound;  // "NN, VB, JJ, RB" subset
};

// `word` is Windows-1252; `posCode` chooses the order of the part-of-speech
// groups.
ListingText LookupListingText(SynonymDictionary& dictionary, std::string_view word, int32_t posCode);
void ParseListingText(std::string_view text, ThesaurusSenses& senses);
void OrderSenseGroups(ThesaurusSenses& senses, std::string_view tag);

// `word` with `suffix` replaced by `replacement`; the word unchanged when it
// does not end in `suffix`.
std::string ReplaceWordSuffix(std::string_view word, std::string_view suffix, std::string_view replacement);
// "boss, dog" becomes "boss', dog's".
std::string MakePossessiveList(std::string_view text);
// Removes "<#img:...>" markup (ignoring case); true when something was removed.
bool StripImageMarkup(std::string& word);
// None when the UTF-8 is invalid or holds a character Windows-1252 lacks.
std::optional<std::string> Utf8ToWindows1252(std::string_view text);
std::string Windows1252ToUtf8(std::string_view text);

}  // namespace language
