// Rows of the part-of-speech tag table and tag parsing.
#include "language/PosTagTable.h"

#include <algorithm>
#include <charconv>

namespace language {

// The rows are built on the first call and live until the program ends, so callers may keep the
// reference. Codes run from 10 to 49 for word tags and from 100 to 104 for dictionary blocks. They
// are separate from the inflector's FormCode: 10 is "CC" here but the superlative there.
const std::vector<PosTagRow>& PosTagTable() {
  // Names must be in upper case and codes unique, since ParseTagCode compares against upper-cased
  // input and takes the first row that matches.
  static const std::vector<PosTagRow> rows = {
      {"CC", 10, "coordinating conjunction -- and, but, or"},
      {"CD", 11, "cardinal number -- one, two"},
      {"DT", 12, "determiner -- the, some"},
      {"EX", 13, "existential there"},
      {"FW", 14, "foreign word"},
      {"IN", 15, "preposition -- of, in, by"},
      {"JJ", 16, "adjective -- big"},
      {"JJR", 17, "adjective, comparative -- bigger"},
      {"JJS", 18, "adjective, superlative -- biggest"},
      {"LS", 19, "list item marker"},
      {"MD", 20, "modal -- can, should"},
      {"NN", 21, "noun, singular -- dog"},
      {"NNP", 22, "proper noun, singular -- Edinburgh"},
      {"NNPS", 23, "proper noun, plural"},
      {"NNS", 24, "noun, plural -- dogs"},
      {"POS", 25, "possessive ending -- 's"},
      {"PDT", 26, "predeterminer -- all, both"},
      {"PP", 27, "possessive pronoun -- my, one's"},
      {"PRP", 28, "personal pronoun -- I, you, she"},
      {"RB", 29, "adverb -- quickly"},
      {"RBR", 30, "adverb, comparative -- faster"},
      {"RBS", 31, "adverb, superlative -- fastest"},
      {"RP", 32, "particle -- up, off"},
      {"SYM", 33, "symbol"},
      {"TO", 34, "infinitive marker -- to"},
      {"UH", 35, "interjection -- oh, oops"},
      {"URL", 36, "url"},
      {"VB", 37, "verb, base form -- eat"},
      {"VBD", 38, "verb, past tense -- ate"},
      {"VBG", 39, "verb, gerund -- eating"},
      {"VBN", 40, "verb, past participle -- eaten"},
      {"VBP", 41, "verb, present non-3rd person -- eat"},
      {"VBZ", 42, "verb, present 3rd person -- eats"},
      {"WDT", 43, "wh-determiner -- which, that"},
      {"WP", 44, "wh-pronoun -- who, what"},
      {"WP$", 45, "possessive wh-pronoun -- whose"},
      {"WRB", 46, "wh-adverb -- how, where"},
      {"CMM", 47, "comma"},
      {"CNT", 48, "sentence terminator"},
      {"UNC", 49, "unclassified"},
      {"SYN", 100, "dictionary: synonym block"},
      {"ANT", 101, "dictionary: antonym block"},
      {"FIRST", 102, "dictionary: leading unlabelled block"},
      {"NOTES", 103, "dictionary: notes block"},
      {"IMAGE", 104, "dictionary: image reference (no text)"},
  };
  return rows;
}

// Accepts a tag name in either case or a decimal code: "vbd" and "38" both give 38 and "VBD". On
// false neither output has been touched.
bool ParseTagCode(std::string_view tag, int32_t& code, std::string& canonical) {
  std::string upper(tag);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const auto& rows = PosTagTable();
  const auto byName = std::find_if(rows.begin(), rows.end(), [&](const PosTagRow& row) { return row.name == upper; });
  if (byName != rows.end()) {
    code = byName->code;
    canonical = byName->name;
    return true;
  }
  // The empty check is needed because all_of is true for an empty range. At most three digits
  // means the value cannot overflow, so the result of from_chars needs no check; a sign is
  // refused.
  if (tag.empty() || tag.size() > 3 || !std::all_of(tag.begin(), tag.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  int32_t number = 0;
  std::from_chars(tag.data(), tag.data() + tag.size(), number);
  const auto byCode = std::find_if(rows.begin(), rows.end(), [&](const PosTagRow& row) { return row.code == number; });
  code = number;
  // A number without a row is still accepted and stands as its own name, without leading zeros:
  // "050" gives 50 and "50". Zero gives an empty name.
  canonical = byCode != rows.end() ? std::string(byCode->name) : number == 0 ? std::string() : std::to_string(number);
  return true;
}

}  // namespace language
