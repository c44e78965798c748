// The sentence stage of the merge: splitting, word similarity, sentence
// alignment and the mapping of split positions between versions.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "blockview/MergeEngine.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"
#include "text/Lcs.h"

namespace blockview {
namespace {

bool IsSentenceEnd(char16_t c) { return c == u'.' || c == u'!' || c == u'?' || c == 0x2026; }

bool IsClosingMark(char16_t c) {
  switch (c) {
    case u'"': case u'\'': case u')': case u']': case u'}': case 0x00BB: case 0x2019: case 0x201D: case 0x300D:
      return true;
    default:
      return false;
  }
}

bool IsPieceBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

class SentenceSplitter {
 public:
  explicit SentenceSplitter(std::u16string_view text) : text_(text) {}

  std::vector<MergeSentence> Run() {
    size_t pos = 0;
    while (pos < text_.size()) {
      if (text_[pos] == u'\n') {
        EndPiece(pos, u"\n");
        pieceStart_ = ++pos;
        continue;
      }
      if (!IsSentenceEnd(text_[pos++])) continue;
      while (pos < text_.size() && IsClosingMark(text_[pos])) ++pos;
      // "3.5" or "e.g." go on; only white space or the end closes a sentence.
      if (pos == text_.size() || platform::unicode::IsSpace(text_[pos])) {
        EndPiece(pos, u" ");
        pieceStart_ = pos;
      }
    }
    EndPiece(text_.size(), u" ");
    return std::move(sentences_);
  }

 private:
  void EndPiece(size_t end, std::u16string_view separator) {
    size_t start = pieceStart_;
    while (start < end && IsPieceBlank(text_[start])) ++start;
    while (end > start && IsPieceBlank(text_[end - 1])) --end;
    if (start == end) {
      if (pending_ != u"\n") pending_ = separator;
      return;
    }
    sentences_.push_back({std::u16string(text_.substr(start, end - start)), pending_, start, end});
    pending_ = separator;
  }

  std::u16string_view text_;
  std::vector<MergeSentence> sentences_;
  std::u16string pending_;
  size_t pieceStart_ = 0;
};

// A sentence's distinct words as numbers shared by both texts, sorted.
struct WordProfile {
  std::vector<uint32_t> content;
  std::vector<uint32_t> all;
};

class WordProfiler {
 public:
  WordProfile Profile(std::u16string_view text) {
    WordProfile profile;
    for (auto& word : ExtractWords(text, false)) {
      const bool content = IsContentWord(word);
      const uint32_t id = ids_.emplace(std::move(word), static_cast<uint32_t>(ids_.size())).first->second;
      profile.all.push_back(id);
      if (content) profile.content.push_back(id);
    }
    for (auto* list : {&profile.all, &profile.content}) {
      std::sort(list->begin(), list->end());
      list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return profile;
  }

 private:
  std::unordered_map<std::u16string, uint32_t> ids_;
};

template <typename T>
double SortedDice(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.empty() && b.empty()) return 0.0;
  size_t common = 0;
  for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (a[i] < b[j]) ++i;
    else if (b[j] < a[i]) ++j;
    else ++common, ++i, ++j;
  }
  return 2.0 * static_cast<double>(common) / static_cast<double>(a.size() + b.size());
}

double ProfileSimilarity(std::u16string_view a, std::u16string_view b, const WordProfile& pa, const WordProfile& pb) {
  if (a == b) return 1.0;
  if (!pa.content.empty() && !pb.content.empty()) return SortedDice(pa.content, pb.content);
  if (pa.content.empty() && pb.content.empty()) {
    if (pa.all.empty() || pb.all.empty()) return 0.0;
    return SortedDice(pa.all, pb.all);
  }
  return 0.0;
}

}  // namespace

std::vector<MergeSentence> SplitMergeSentences(std::u16string_view text) { return SentenceSplitter(text).Run(); }

std::vector<std::u16string> ExtractWords(std::u16string_view text, bool contentOnly) {
  std::vector<std::u16string> words;
  std::u16string word;
  auto finish = [&] {
    if (!word.empty() && (!contentOnly || IsContentWord(word))) words.push_back(word);
    word.clear();
  };
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    const char32_t c = platform::DecodeUtf16At(text, pos);
    if (!platform::unicode::IsAlphaNumeric(c)) {
      finish();
      continue;
    }
    for (size_t i = start; i < pos; ++i) {
      const char16_t unit = text[i];
      word += unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
    }
  }
  finish();
  return words;
}

bool IsContentWord(std::u16string_view word) {
  static const std::unordered_set<std::u16string_view> kStopWords = {
      u"the",  u"and",  u"but",   u"for",   u"nor",   u"was",   u"were",   u"are",  u"been", u"had", u"has",
      u"have", u"not",  u"you",   u"she",   u"his",   u"her",   u"its",    u"they", u"their", u"that", u"this",
      u"with", u"then", u"than",  u"said",  u"into",  u"out",   u"all",    u"one",  u"there", u"here", u"what",
      u"when", u"who",  u"how",   u"why",   u"would", u"could", u"should", u"very", u"just", u"about"};
  if (word.size() < 3) return false;
  std::u16string folded(word);
  for (auto& c : folded) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return !kStopWords.contains(folded);
}

double DiceSimilarity(const std::vector<std::u16string>& first, const std::vector<std::u16string>& second) {
  auto distinct = [](std::vector<std::u16string> words) {
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
  };
  return SortedDice(distinct(first), distinct(second));
}

double SentenceSimilarity(std::u16string_view first, std::u16string_view second) {
  WordProfiler profiler;
  return ProfileSimilarity(first, second, profiler.Profile(first), profiler.Profile(second));
}

std::vector<int> AlignSentences(const std::vector<MergeSentence>& first, const std::vector<MergeSentence>& second) {
  const size_t n = first.size();
  const size_t m = second.size();
  std::vector<int> partners(n, -1);
  if (n == 0 || m == 0) return partners;
  WordProfiler profiler;
  std::vector<WordProfile> ps, pt;
  for (const auto& sentence : first) ps.push_back(profiler.Profile(sentence.text));
  for (const auto& sentence : second) pt.push_back(profiler.Profile(sentence.text));
  std::vector<uint8_t> similar(n * m);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < m; ++j) {
      similar[i * m + j] = ProfileSimilarity(first[i].text, second[j].text, ps[i], pt[j]) >= 0.5;
    }
  }
  const auto matches = text::LongestCommonSubsequence(n, m, [&](size_t i, size_t j) { return similar[i * m + j] != 0; });
  for (const auto& match : matches) partners[match.first] = static_cast<int>(match.second);
  return partners;
}

size_t MapSplitPosition(std::u16string_view live, std::u16string_view other, size_t position) {
  const auto s = SplitMergeSentences(live);
  const auto t = SplitMergeSentences(other);
  if (s.empty() || t.empty()) return other.size();
  size_t k = 0;
  while (k < s.size() && s[k].end <= position) ++k;
  if (k == 0) return 0;
  if (k == s.size()) return other.size();

  const auto partners = AlignSentences(s, t);
  if (partners[k - 1] >= 0) return t[static_cast<size_t>(partners[k - 1])].end;

  // Interpolate between the nearest aligned sentences on either side.
  double c = 0, b = 0, d = static_cast<double>(live.size()), e = static_cast<double>(other.size());
  bool anchored = false;
  for (size_t j = k - 1; j-- > 0;) {
    if (partners[j] < 0) continue;
    c = static_cast<double>(s[j].end);
    b = static_cast<double>(t[static_cast<size_t>(partners[j])].end);
    anchored = true;
    break;
  }
  for (size_t j = k; j < s.size(); ++j) {
    if (partners[j] < 0) continue;
    d = static_cast<double>(s[j].start);
    e = static_cast<double>(t[static_cast<size_t>(partners[j])].start);
    anchored = true;
    break;
  }
  if (!anchored && t.size() < 2) return other.size();
  const double f = d > c ? std::clamp((static_cast<double>(position) - c) / (d - c), 0.0, 1.0) : 0.5;
  const double target = b + (e - b) * f;

  double best = b;
  auto consider = [&](double candidate) {
    if (std::abs(candidate - target) < std::abs(best - target)) best = candidate;
  };
  consider(e);
  for (const auto& sentence : t) {
    const auto start = static_cast<double>(sentence.start);
    if (start >= b && start <= e) consider(start);
  }
  return std::min(static_cast<size_t>(best), other.size());
}

}  // namespace blockview
