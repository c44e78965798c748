// The averaged-perceptron part-of-speech tagger: model file, tokeniser,
// normalisation, features and prediction.
#include "language/PosTagger.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace language {
namespace {

// Splits a sentence into tokens and gives each a tag, from a dictionary or by summing the weights
// of string features. TokenizeSentence supplies the tokens; TagTokens normalises them into a
// context with two padding entries at each end, then goes left to right, calling ExtractFeatures
// and Predict where the dictionary has no entry. Each tag chosen becomes input for the next two
// tokens, so the order matters. A model must be loaded first: without classes TagTokens returns
// nothing. The feature strings built here have to match the model's keys byte for byte.
bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(unsigned char c) { return IsUpper(c) || IsLower(c) || IsDigit(c); }
bool IsWordByte(unsigned char c) { return IsAlnum(c) || c >= 0x80; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (IsUpper(static_cast<unsigned char>(c))) c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) { return a.size() == b.size() && Lower(a) == Lower(b); }

std::string_view Suffix(std::string_view word, size_t n) { return word.size() <= n ? word : word.substr(word.size() - n); }
std::string_view Prefix(std::string_view word, size_t n) { return word.substr(0, std::min(n, word.size())); }

bool IsAbbreviation(const std::string& lower) {
  static constexpr std::string_view kAbbreviations[] = {
      "mr.",  "mrs.", "ms.",  "dr.",  "prof.", "st.",   "jr.",  "sr.",  "vs.",  "etc.", "e.g.", "i.e.",
      "inc.", "ltd.", "co.",  "corp.", "no.",  "vol.",  "fig.", "jan.", "feb.", "mar.", "apr.", "jun.",
      "jul.", "aug.", "sep.", "sept.", "oct.", "nov.",  "dec.", "u.s.", "u.k.", "a.m.", "p.m."};
  return std::find(std::begin(kAbbreviations), std::end(kAbbreviations), lower) != std::end(kAbbreviations);
}

// Each run of the same class shrinks to one character and only the first six bytes count:
// "McDonald" is read as "McDona" and gives "XxXx". Other bytes stand for themselves.
std::string Shape(std::string_view word) {
  std::string shape;
  for (unsigned char c : Prefix(word, 6)) {
    const char mapped = IsUpper(c) ? 'X' : IsLower(c) ? 'x' : IsDigit(c) ? 'd' : static_cast<char>(c);
    if (shape.empty() || shape.back() != mapped) shape.push_back(mapped);
  }
  return shape;
}

bool IsHaveForm(std::string_view w) { return w == "have" || w == "has" || w == "had" || w == "having" || w == "'ve" || w == "'d"; }
bool IsBeForm(std::string_view w) {
  return w == "be" || w == "is" || w == "are" || w == "was" || w == "were" || w == "been" || w == "being" || w == "am" ||
         w == "'re" || w == "'m" || w == "'s";
}

// The leading number of `text` after blanks, 0 when there is none, whatever
// the C locale says a decimal point is.
template <typename Number>
Number LeadingNumber(std::string_view text) {
  size_t start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string_view::npos) return 0;
  if (text[start] == '+') ++start;
  Number value = 0;
  const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
  return result.ec == std::errc() ? value : 0;
}

// A line with n tabs gives n + 1 fields, empty ones included, so fields[0] always exists, which
// LoadModelText relies on.
std::vector<std::string> SplitTabs(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

std::string NormalizeTypography(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> kReplacements[] = {
      {"\xE2\x80\x98", "'"},  {"\xE2\x80\x99", "'"},  {"\xE2\x80\x9C", "\""}, {"\xE2\x80\x9D", "\""},
      {"\xE2\x80\x93", "--"}, {"\xE2\x80\x94", "--"}, {"\xE2\x80\xA6", "..."}};
  std::string out;
  // No replacement is longer than the three bytes it stands for, so this reservation is enough for
  // the whole result.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [from, to] : kReplacements) {
      if (text.compare(i, from.size(), from) == 0) {
        out += to;
        i += from.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(text[i++]);
  }
  return out;
}

// Reads left to right with i at the next unread byte; the first test that fits takes the token.
// "Don't go." becomes "Do", "n't", "go" and ".".
std::vector<std::string> TokenizeSentence(std::string_view sentence) {
  static constexpr std::string_view kEndings[] = {"n't", "'ll", "'re", "'ve", "'nt", "'LL", "'RE", "'VE",
                                                  "'s",  "'d",  "'m",  "'S",  "'D",  "'M",  "N'T"};
  const std::string text = NormalizeTypography(sentence);
  // Gives 0 past the end, which is no word byte, so look-ahead needs no bounds test.
  const auto at = [&text](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
  std::vector<std::string> tokens;
  bool opening = true;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = at(i);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    // Curly double quotes were made straight above, so direction is told only by turns: the first
    // opens, the second closes, and so on. The turns start afresh with each sentence.
    if (c == '"') {
      tokens.emplace_back(opening ? "``" : "''");
      opening = !opening;
      ++i;
      continue;
    }
    const char* bracket = c == '(' ? "-LRB-" : c == ')' ? "-RRB-" : c == '[' ? "-LSB-" : c == ']' ? "-RSB-" : c == '{' ? "-LCB-" : c == '}' ? "-RCB-" : nullptr;
    if (bracket != nullptr) {
      tokens.emplace_back(bracket);
      ++i;
      continue;
    }
    if (text.compare(i, 3, "...") == 0) {
      tokens.emplace_back("...");
      i += 3;
      continue;
    }
    if (text.compare(i, 2, "--") == 0) {
      size_t end = i;
      while (at(end) == '-' && end < text.size()) ++end;
      tokens.push_back(text.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '\'' && !IsWordByte(at(i + 1))) {
      tokens.emplace_back("'");
      ++i;
      continue;
    }
    if (!IsWordByte(c) && c != '\'' && c != '_') {
      tokens.emplace_back(1, static_cast<char>(c));
      ++i;
      continue;
    }
    // Only a word byte, an underscore or an apostrophe before a word byte gets this far, so the
    // scan takes at least one byte and the outer loop moves on.
    size_t end = i;
    while (end < text.size()) {
      const unsigned char b = at(end);
      if (b == '.' && text.compare(end, 3, "...") == 0) {
        break;  // an ellipsis after a word is a token of its own
      } else if (IsWordByte(b) || b == '.' || b == '_') {
        ++end;
      } else if ((b == '\'' || b == '-') && end + 1 < text.size() && IsWordByte(at(end + 1))) {
        // An apostrophe or hyphen joins only when a word byte follows: "well-known" is one token,
        // while "dogs'" leaves its apostrophe for the next round.
        ++end;
      } else {
        break;
      }
    }
    std::string word = text.substr(i, end - i);
    // A final period stays on abbreviations and initials and is otherwise
    // left in the text as the next token.
    while (word.size() >= 2 && word.back() == '.') {
      // "J." and "U.S." keep the period, "go." loses it. An earlier period in the word also keeps
      // it, as in "Ph.D.", so at most one is removed.
      const bool initial = word.size() == 2 && IsUpper(static_cast<unsigned char>(word[0]));
      if (IsAbbreviation(Lower(word)) || initial || word.find('.') != word.size() - 1) break;
      word.pop_back();
      --end;
    }
    i = end;
    bool split = false;
    for (const std::string_view ending : kEndings) {
      // The strict size test keeps a bare "'s" whole instead of leaving an empty token before it.
      // One ending at most is cut: "shouldn't've" gives "shouldn't" and "'ve".
      if (ending.size() < word.size() && word.compare(word.size() - ending.size(), ending.size(), ending) == 0) {
        tokens.push_back(word.substr(0, word.size() - ending.size()));
        tokens.emplace_back(ending);
        split = true;
        break;
      }
    }
    if (!split) tokens.push_back(std::move(word));
  }
  return tokens;
}

std::string NormalizeTaggerToken(std::string_view token) {
  // The hyphen test comes first, so "1990-95" is "!HYPHEN" rather than a number. A leading hyphen
  // is let through, which leaves bracket names such as "-LRB-" to be lower-cased.
  if (token.find('-') != std::string_view::npos && token.front() != '-') return "!HYPHEN";
  if (!token.empty() && std::all_of(token.begin(), token.end(), [](char c) { return IsDigit(static_cast<unsigned char>(c)); })) {
    return token.size() == 4 ? "!YEAR" : "!DIGITS";
  }
  return Lower(token);
}

int FindTokenIndex(const std::vector<std::string>& tokens, std::string_view word) {
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (EqualsIgnoringCase(tokens[i], word)) return static_cast<int>(i);
  }
  return -1;
}

void PosTagger::Clear() {
  classes_.clear();
  tagDictionary_.clear();
  weights_.clear();
}

bool PosTagger::LoadModel(const std::string& path, std::string* error) {
  Clear();
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (error != nullptr) *error = "cannot open " + path;
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (!LoadModelText(text.str())) {
    if (error != nullptr) *error = path + " has no CLASSES line";
    return false;
  }
  return true;
}

bool PosTagger::LoadModelText(std::string_view text) {
  Clear();
  size_t position = 0;
  // The section loop and the row loop share this position, so rows read under a header are not
  // seen again as keywords. A final line without a line feed is still returned, since position
  // passes the end only afterwards.
  auto nextLine = [&](std::string_view& line) {
    if (position >= text.size()) return false;
    size_t end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(position, end - position);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    position = end + 1;
    return true;
  };
  std::string_view line;
  while (nextLine(line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto fields = SplitTabs(line);
    const std::string& keyword = fields[0];
    if (keyword == "CLASSES") {
      for (size_t f = 1; f < fields.size(); ++f) {
        if (!fields[f].empty()) classes_.push_back(fields[f]);
      }
    } else if (keyword == "TAGDICT" || keyword == "WEIGHTS") {
      // A missing or unreadable count is 0; the rows then reach the outer loop, which passes over
      // keywords it does not know.
      const long count = fields.size() > 1 ? LeadingNumber<long>(fields[1]) : 0;
      const bool tagDict = keyword == "TAGDICT";
      // The count is tested before nextLine, so no line beyond the section is consumed. Blank
      // lines and "#" lines count as rows here, unlike between sections.
      for (long n = 0; n < count && nextLine(line); ++n) {
        const auto row = SplitTabs(line);
        if (tagDict) {
          if (row.size() >= 2) tagDictionary_[row[0]] = row[1];
        } else if (row.size() >= 3) {
          // A row holds a feature, a class and a weight. Repeated pairs pile up and Predict adds
          // them together, whereas a repeated dictionary row replaces the earlier one.
          weights_[row[0]].emplace_back(row[1], LeadingNumber<float>(row[2]));
        }
      }
    }
  }
  if (classes_.empty()) {
    Clear();
    return false;
  }
  return true;
}

// p indexes the padded context, not the tokens, and needs two entries on either side. Suffixes,
// prefixes and shape of the current word use its written form, its neighbours the normalised one.
// Counts are added to whatever features already holds.
void PosTagger::ExtractFeatures(size_t p, std::string_view word, const std::vector<std::string>& context,
                                std::string_view tag1, std::string_view tag2, bool firstToken, TaggerFeatureMap& features) {
  auto add = [&features](std::string feature) { features[std::move(feature)] += 1; };
  const std::string t1(tag1), t2(tag2);
  add("bias");
  add("i suffix " + std::string(Suffix(word, 3)));
  add("i pref1 " + std::string(Prefix(word, 1)));
  add("i-1 tag " + t1);
  add("i-2 tag " + t2);
  add("i tag+i-2 tag " + t1 + " " + t2);
  add("i word " + context[p]);
  add("i-1 tag+i word " + t1 + " " + context[p]);
  add("i-1 word " + context[p - 1]);
  add("i-1 suffix " + std::string(Suffix(context[p - 1], 3)));
  add("i-2 word " + context[p - 2]);
  add("i+1 word " + context[p + 1]);
  add("i+1 suffix " + std::string(Suffix(context[p + 1], 3)));
  add("i+2 word " + context[p + 2]);
  add("i suffix2 " + std::string(Suffix(word, 2)));
  add("i suffix4 " + std::string(Suffix(word, 4)));
  add("i pref2 " + std::string(Prefix(word, 2)));
  add("i shape " + Shape(word));
  // A capital on the first token gets a feature of its own, apart from capitals later in the
  // sentence.
  if (!word.empty() && IsUpper(static_cast<unsigned char>(word[0]))) add(std::string("i istitle ") + (firstToken ? "sentinit" : "1"));
  if (word.size() >= 2 && std::all_of(word.begin(), word.end(), [](char c) { return IsUpper(static_cast<unsigned char>(c)); })) {
    add("i allcaps");
  }
  std::string aux = "none";
  // The nearest form within three entries wins: in "has been seen", "seen" gets "be" from "been".
  // The test against p stops the walk at the start of the context.
  for (size_t back = 1; back <= 3 && back <= p; ++back) {
    const std::string& entry = context[p - back];
    if (IsHaveForm(entry)) {
      aux = "have";
      break;
    }
    if (IsBeForm(entry)) {
      aux = "be";
      break;
    }
  }
  add("i aux3 " + aux);
  add("i aux3+suffix " + aux + " " + std::string(Suffix(word, 3)));
}

std::string PosTagger::Predict(const TaggerFeatureMap& features) const {
  if (classes_.empty()) return {};
  std::unordered_map<std::string_view, double> scores;
  for (const auto& [feature, count] : features) {
    if (count == 0) continue;
    const auto found = weights_.find(feature);
    if (found == weights_.end()) continue;
    for (const auto& [name, weight] : found->second) scores[name] += static_cast<double>(weight) * count;
  }
  const std::string* best = nullptr;
  double bestScore = 0;
  for (const auto& name : classes_) {
    const auto found = scores.find(name);
    const double score = found == scores.end() ? 0.0 : found->second;
    // A class without weights scores 0 and so beats negative scores. Ties go to the name that
    // sorts last: with "NN" and "VB" both at 0, "VB" wins, whatever the order in the CLASSES line.
    if (best == nullptr || score > bestScore || (score == bestScore && name > *best)) {
      best = &name;
      bestScore = score;
    }
  }
  return *best;
}

std::vector<TaggedToken> PosTagger::TagTokens(const std::vector<std::string>& tokens) const {
  std::vector<TaggedToken> out;
  if (tokens.empty() || classes_.empty()) return out;
  std::vector<std::string> context = {"-START-", "-START2-"};
  for (const auto& token : tokens) context.push_back(NormalizeTaggerToken(token));
  context.emplace_back("-END-");
  context.emplace_back("-END2-");
  std::string previous = "-START-";
  std::string before = "-START2-";
  TaggerFeatureMap features;
  for (size_t i = 0; i < tokens.size(); ++i) {
    TaggedToken tagged{tokens[i], {}, false};
    if (const auto found = tagDictionary_.find(tokens[i]); found != tagDictionary_.end()) {
      tagged.tag = found->second;
      tagged.fromDictionary = true;
    } else {
      features.clear();
      ExtractFeatures(i + 2, tokens[i], context, previous, before, i == 0, features);
      tagged.tag = Predict(features);
    }
    // Shift first, overwrite second: the other order would lose the older tag.
    before = std::move(previous);
    previous = tagged.tag;
    out.push_back(std::move(tagged));
  }
  return out;
}

}  // namespace language
