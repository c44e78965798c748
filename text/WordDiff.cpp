// Tokenizer, keys and the longest-common-subsequence alignment of the word diff.
#include "text/WordDiff.h"

#include <algorithm>
#include <unordered_map>

#include "platform/TextConvert.h"
#include "platform/Unicode.h"
#include "text/WordAlignment.h"

namespace text {
namespace {

// Underscores and straight or curly single quotes belong to words, so "don't" is one token.
// Whatever no test above the last line catches is punctuation.
int32_t KindOf(char32_t c) {
  if (c == u'\n') return kTokenLineBreak;
  if (c == u' ' || c == u'\t') return kTokenSpace;
  if (platform::unicode::IsAlphaNumeric(c)) return kTokenWord;
  if (c == u'_' || c == u'\'' || c == 0x2018 || c == 0x2019) return kTokenWord;
  return kTokenPunctuation;
}

// Does nothing while no text is gathered, so the tokenizer can call it before the first token and
// on empty input. Only words and punctuation get a key and a number; blanks and line breaks take
// no part in matching.
void CloseToken(std::vector<WordToken>& tokens, WordToken& current, bool exact, int32_t& significantCount) {
  if (current.text.empty()) return;
  current.significant = current.kind == kTokenWord || current.kind == kTokenPunctuation;
  if (current.significant) {
    current.key = NormalizeDiffKey(current.text, exact);
    current.significantIndex = significantCount++;
  }
  tokens.push_back(std::move(current));
  // The token was moved away, so a fresh one is needed before its fields are filled again.
  current = WordToken{};
}

// Keeps one output token per input token in the same order, which lets ComputeWordDiff use one
// index for both lists.
std::vector<WordDiffToken> Unmarked(const std::vector<WordToken>& tokens) {
  std::vector<WordDiffToken> out;
  out.reserve(tokens.size());
  for (const auto& token : tokens) out.push_back({token.text, token.kind, false, kDiffKept});
  return out;
}

// The pointers lead into `tokens`, which must outlive the result and stay unchanged while it is in
// use.
std::vector<const std::u16string*> SignificantKeys(const std::vector<WordToken>& tokens) {
  std::vector<const std::u16string*> keys;
  for (const auto& token : tokens) {
    if (token.significant) keys.push_back(&token.key);
  }
  return keys;
}

// Walks a text from one significant token to the next as TokenizeForDiff
// cuts it, without building the tokens.
class SignificantTokenCounter {
 public:
  explicit SignificantTokenCounter(std::u16string_view text) : text_(text) {}

  // Moves past the start of the next significant token; false at the end.
  bool Next() {
    while (pos_ < text_.size()) {
      // Skipped without touching previous_, so "a\rb" counts as one word, just as TokenizeForDiff
      // joins it into one token.
      if (text_[pos_] == u'\r') {
        ++pos_;
        continue;
      }
      const int32_t kind = KindOf(platform::DecodeUtf16At(text_, pos_));
      // The same cut as in TokenizeForDiff: a change of kind starts a token, and each line break
      // is one by itself. The two must change together, or the size check would count other tokens
      // than the diff aligns.
      const bool starts = kind != previous_ || kind == kTokenLineBreak;
      previous_ = kind;
      if (starts && (kind == kTokenWord || kind == kTokenPunctuation)) {
        ++count_;
        return true;
      }
    }
    return false;
  }
  size_t Count() const { return count_; }

 private:
  std::u16string_view text_;
  size_t pos_ = 0;
  int32_t previous_ = -1;
  size_t count_ = 0;
};

}  // namespace

std::vector<WordToken> TokenizeForDiff(std::u16string_view text, bool exact) {
  std::vector<WordToken> tokens;
  WordToken current;
  int32_t significantCount = 0;
  for (size_t pos = 0; pos < text.size();) {
    if (text[pos] == u'\r') {
      ++pos;
      continue;
    }
    const size_t start = pos;
    const int32_t kind = KindOf(platform::DecodeUtf16At(text, pos));
    // Neighbours of one kind merge, so "?!" is a single punctuation token, while two line breaks
    // stay two tokens.
    const bool extends = !current.text.empty() && current.kind == kind && kind != kTokenLineBreak;
    if (!extends) {
      CloseToken(tokens, current, exact, significantCount);
      current.kind = kind;
      current.start = start;
    }
    // Decoding moved pos, so this slice holds all the units of one character, surrogate pairs
    // included.
    current.text.append(text.substr(start, pos - start));
    // start and end are offsets in the original text, and the range can hold a CR that the token's
    // text lacks: "a\rb" gives text "ab" with the range 0-3.
    current.end = pos;
  }
  CloseToken(tokens, current, exact, significantCount);
  return tokens;
}

// Folds dashes, curly quotes and ASCII capitals one unit for one, so a curly "Don’t" and a plain
// "don't" share a key. Letters outside ASCII keep their case.
std::u16string NormalizeDiffKey(std::u16string_view token, bool exact) {
  std::u16string key(token);
  if (exact) return key;
  for (auto& c : key) {
    if (c == 0x2013 || c == 0x2014) c = u'-';
    else if (c == 0x2018 || c == 0x2019) c = u'\'';
    else if (c == 0x201C || c == 0x201D) c = u'"';
    else if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return key;
}

std::vector<WordDiffToken> WordLcs(std::u16string_view first, std::u16string_view second) {
  const auto a = TokenizeForDiff(first, false);
  const auto b = TokenizeForDiff(second, false);
  std::vector<WordDiffToken> out;
  // The aligned tokens point into a and b, so both lists must live through this loop. A kept word
  // shows the first text's spelling, even where the second differs in case or quotes.
  for (const auto& aligned : AlignTokens(a, b)) {
    out.push_back({aligned.token->text, aligned.token->kind, false, aligned.status});
  }
  return out;
}

bool WordDiffTooLarge(std::u16string_view first, std::u16string_view second) {
  // Both texts are walked in step, so two huge texts are given up early instead of being counted
  // to the end.
  SignificantTokenCounter a(first), b(second);
  // The counts only grow, so the first product over the guard settles it.
  for (bool moreA = true, moreB = true; moreA || moreB;) {
    if (moreA) moreA = a.Next();
    if (moreB) moreB = b.Next();
    if (ExceedsDiffGuard(a.Count(), b.Count())) return true;
  }
  return false;
}

std::vector<WordDiffToken> ComputeWordDiff(std::u16string_view first, std::u16string_view second, bool exact,
                                           bool* tooLarge) {
  // The guard comes before the second text is split: over it only the
  // first text's tokens are needed.
  if (WordDiffTooLarge(first, second)) {
    // Written only when the guard trips; otherwise the caller's value stays as it was.
    if (tooLarge) *tooLarge = true;
    return Unmarked(TokenizeForDiff(first, exact));
  }
  const auto a = TokenizeForDiff(first, exact);
  const auto b = TokenizeForDiff(second, exact);
  const auto keysA = SignificantKeys(a);
  const auto keysB = SignificantKeys(b);
  auto out = Unmarked(a);
  std::vector<bool> matched(keysA.size(), false);
  for (const auto& match : MatchKeys(keysA, keysB)) matched[match.first] = true;
  for (size_t i = 0; i < a.size(); ++i) {
    // significantIndex leads from the full token list to the key list that `matched` follows.
    // Blanks and line breaks are never marked as changed.
    if (a[i].significant) out[i].changed = !matched[static_cast<size_t>(a[i].significantIndex)];
  }
  return out;
}

namespace {

// Numbers every distinct key once, so the table compares integers.
void InternKeys(const std::vector<const std::u16string*>& first, const std::vector<const std::u16string*>& second,
                std::vector<uint32_t>& idsA, std::vector<uint32_t>& idsB) {
  std::unordered_map<std::u16string_view, uint32_t> ids;
  auto idOf = [&ids](const std::u16string* key) {
    // The size is read before the insertion, and a known key keeps its first number: "a", "b", "a"
    // become 0, 1, 0. The map's views point into the callers' keys.
    return ids.emplace(*key, static_cast<uint32_t>(ids.size())).first->second;
  };
  for (const auto* key : first) idsA.push_back(idOf(key));
  for (const auto* key : second) idsB.push_back(idOf(key));
}

// The linear fallback for large inputs: [1,2,3,4] against [1,5,4] matches {0,0} and {3,2}, and
// everything between counts as unmatched.
std::vector<TokenMatch> MatchEnds(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  std::vector<TokenMatch> matches;
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) {
    matches.push_back({head, head});
    ++head;
  }
  // The tail may only use what the head left over; otherwise [1,1] against [1,1,1] would pair the
  // same elements twice.
  size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  // Counts down so that the indexes rise; AlignTokens moves its cursors only forward and relies on
  // that order.
  for (size_t k = tail; k > 0; --k) matches.push_back({a.size() - k, b.size() - k});
  return matches;
}

}  // namespace

// Dividing avoids the overflow that n * m could hit, and m >= 1 is tested first because m is the
// divisor.
bool ExceedsDiffGuard(size_t n, size_t m) { return n >= 1 && m >= 1 && n > kMaxDiffCells / m; }

std::vector<TokenMatch> MatchKeys(const std::vector<const std::u16string*>& first,
                                  const std::vector<const std::u16string*>& second) {
  std::vector<uint32_t> a, b;
  InternKeys(first, second, a, b);
  const size_t n = a.size();
  const size_t m = b.size();
  if (n == 0 || m == 0) return {};
  if (ExceedsDiffGuard(n, m)) return MatchEnds(a, b);
  return LongestCommonSubsequence(n, m, [&](size_t i, size_t j) { return a[i] == b[j]; });
}

// Each match ends a gap, filled with the first text's tokens and then the second's. "a b" against
// "a c" gives a, space, removed b, the second text's space, added c. The result points into both
// lists, which must outlive it.
std::vector<AlignedToken> AlignTokens(const std::vector<WordToken>& first, const std::vector<WordToken>& second) {
  std::vector<size_t> placesA, placesB;  // full-list index of each significant token
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i].significant) placesA.push_back(i);
  }
  for (size_t i = 0; i < second.size(); ++i) {
    if (second[i].significant) placesB.push_back(i);
  }
  const auto matches = MatchKeys(SignificantKeys(first), SignificantKeys(second));

  std::vector<AlignedToken> out;
  size_t cursorA = 0, cursorB = 0, consumedB = 0;
  // One extra pass with k == matches.size() handles the tokens after the last match, or all of
  // them when nothing matched.
  for (size_t k = 0; k <= matches.size(); ++k) {
    const bool sentinel = k == matches.size();
    const size_t endA = sentinel ? first.size() : placesA[matches[k].first];
    const size_t endB = sentinel ? second.size() : placesB[matches[k].second];
    const size_t significantBeforeB = sentinel ? placesB.size() : matches[k].second;
    for (; cursorA < endA; ++cursorA) {
      const auto& token = first[cursorA];
      out.push_back({&token, nullptr, token.significant ? kDiffRemoved : kDiffKept, false});
    }
    // Without added words in this gap the first text's spaces stand for both.
    if (significantBeforeB > consumedB) {
      // A space is already out, so the second text's leading blanks and line breaks are skipped:
      // "a c" against "a b c" gives a, space, added b, space, c.
      if (!out.empty() && out.back().token->kind == kTokenSpace) {
        while (cursorB < endB && !second[cursorB].significant) ++cursorB;
      }
      for (; cursorB < endB; ++cursorB) {
        const auto& token = second[cursorB];
        out.push_back({&token, nullptr, token.significant ? kDiffAdded : kDiffKept, true});
      }
    }
    if (sentinel) break;
    out.push_back({&first[endA], &second[endB], kDiffKept, false});
    cursorA = endA + 1;
    // Passes over blanks of the second text that were not emitted in this gap.
    cursorB = endB + 1;
    // Number of the second text's significant tokens dealt with so far; a later match with a
    // higher index means words were added between.
    consumedB = matches[k].second + 1;
  }
  return out;
}

}  // namespace text
