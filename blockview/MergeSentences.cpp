// The sentence stage of the merge: splitting, word similarity, sentence
// alignment and the mapping of split positions between versions.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "blockview/MergeEngine.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"
#include "text/Lcs.h"
#include "text/WordAlignment.h"
#include "text/WordDiff.h"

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
      const uint32_t id = ids_.try_emplace(std::move(word), static_cast<uint32_t>(ids_.size())).first->second;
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

// Whether two sentences may pair: their similarity reaches one half.
class SimilarityTest {
 public:
  SimilarityTest(const std::vector<MergeSentence>& first, const std::vector<MergeSentence>& second)
      : first_(first), second_(second) {
    WordProfiler profiler;
    profilesFirst_.reserve(first.size());
    profilesSecond_.reserve(second.size());
    for (const auto& sentence : first) profilesFirst_.push_back(profiler.Profile(sentence.text));
    for (const auto& sentence : second) profilesSecond_.push_back(profiler.Profile(sentence.text));
  }
  bool operator()(size_t i, size_t j) const {
    return ProfileSimilarity(first_[i].text, second_[j].text, profilesFirst_[i], profilesSecond_[j]) >= 0.5;
  }

 private:
  const std::vector<MergeSentence>& first_;
  const std::vector<MergeSentence>& second_;
  std::vector<WordProfile> profilesFirst_, profilesSecond_;
};

// Sentences [first, firstEnd) of the first text against [second, secondEnd)
// of the second.
struct SentenceBox {
  size_t first = 0, firstEnd = 0, second = 0, secondEnd = 0;
  size_t Rows() const { return firstEnd - first; }
  size_t Columns() const { return secondEnd - second; }
  uint64_t Cells() const { return uint64_t(Rows()) * Columns(); }
};

// The longest chain of similar pairs in order, from a table of every pair
// in the box; ties advance the first text.
void AlignByTable(const SimilarityTest& similar, const SentenceBox& box, std::vector<int>& partners) {
  const size_t rows = box.Rows();
  const size_t columns = box.Columns();
  std::vector<uint8_t> table(rows * columns);
  for (size_t i = 0; i < rows; ++i) {
    for (size_t j = 0; j < columns; ++j) table[i * columns + j] = similar(box.first + i, box.second + j);
  }
  const auto matches = text::LongestCommonSubsequence(rows, columns, [&](size_t i, size_t j) {
    return table[i * columns + j] != 0;
  });
  for (const auto& match : matches) partners[box.first + match.first] = static_cast<int>(box.second + match.second);
}

// The longest run of `pairs` (in increasing order of `first`) whose
// `second` increases too, found by patience sorting.
std::vector<text::LcsMatch> LongestIncreasingChain(const std::vector<text::LcsMatch>& pairs) {
  std::vector<size_t> tails;  // per chain length, the pair that ends the lowest such chain
  std::vector<size_t> before(pairs.size());
  for (size_t k = 0; k < pairs.size(); ++k) {
    const auto at = std::lower_bound(tails.begin(), tails.end(), pairs[k].second,
                                     [&](size_t tail, size_t second) { return pairs[tail].second < second; });
    before[k] = at == tails.begin() ? SIZE_MAX : *(at - 1);
    if (at == tails.end()) tails.push_back(k);
    else *at = k;
  }
  std::vector<text::LcsMatch> chain;
  for (size_t k = tails.empty() ? SIZE_MAX : tails.back(); k != SIZE_MAX; k = before[k]) chain.push_back(pairs[k]);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// Alignment of two texts too long for one table. Sentences that are
// identical and occur once in each stretch anchor it (the longest chain of
// them that keeps the order); the stretches between anchors are aligned the
// same way in turn, and those small enough get the full table, smallest
// first, while the tables together stay within the bound of one table.
// Apart from those tables, time and memory grow with n + m (and log n for
// the chain).
class AnchoredAlignment {
 public:
  AnchoredAlignment(const std::vector<MergeSentence>& first, const std::vector<MergeSentence>& second,
                    const SimilarityTest& similar, std::vector<int>& partners)
      : similar_(similar), partners_(partners) {
    std::unordered_map<std::u16string_view, uint32_t> numbers;
    auto number = [&](const MergeSentence& sentence) {
      return numbers.emplace(sentence.text, static_cast<uint32_t>(numbers.size())).first->second;
    };
    for (const auto& sentence : first) idsFirst_.push_back(number(sentence));
    for (const auto& sentence : second) idsSecond_.push_back(number(sentence));
    countFirst_.assign(numbers.size(), 0);
    countSecond_.assign(numbers.size(), 0);
    placeSecond_.assign(numbers.size(), 0);
  }

  void Run() {
    Align({0, idsFirst_.size(), 0, idsSecond_.size()}, 0);
    std::stable_sort(gaps_.begin(), gaps_.end(),
                     [](const SentenceBox& a, const SentenceBox& b) { return a.Cells() < b.Cells(); });
    uint64_t cellsLeft = text::kMaxDiffCells;
    for (const auto& box : gaps_) {
      if (box.Cells() > cellsLeft) break;
      cellsLeft -= box.Cells();
      AlignByTable(similar_, box, partners_);
    }
  }

 private:
  // Each level reads every sentence at most once, as its stretches do not
  // overlap, so the depth bounds the anchoring's work. A stretch still too
  // large for a table below it, or without an anchor, pairs only its
  // similar ends.
  static constexpr int kMaxDepth = 16;

  void Pair(size_t i, size_t j) { partners_[i] = static_cast<int>(j); }

  void Align(SentenceBox box, int depth) {
    // Pairing similar sentences at the ends never shortens the chain.
    for (; box.Rows() > 0 && box.Columns() > 0 && similar_(box.first, box.second); ++box.first, ++box.second) {
      Pair(box.first, box.second);
    }
    for (; box.Rows() > 0 && box.Columns() > 0 && similar_(box.firstEnd - 1, box.secondEnd - 1);
         --box.firstEnd, --box.secondEnd) {
      Pair(box.firstEnd - 1, box.secondEnd - 1);
    }
    if (box.Rows() == 0 || box.Columns() == 0) return;
    if (!text::ExceedsDiffGuard(box.Rows(), box.Columns())) {
      gaps_.push_back(box);
      return;
    }
    if (depth == kMaxDepth) return;
    const auto anchors = UniqueAnchors(box);
    if (anchors.empty()) return;
    size_t i = box.first, j = box.second;
    for (const auto& anchor : anchors) {
      Align({i, anchor.first, j, anchor.second}, depth + 1);
      Pair(anchor.first, anchor.second);
      i = anchor.first + 1;
      j = anchor.second + 1;
    }
    Align({i, box.firstEnd, j, box.secondEnd}, depth + 1);
  }

  std::vector<text::LcsMatch> UniqueAnchors(const SentenceBox& box) {
    for (size_t i = box.first; i < box.firstEnd; ++i) ++countFirst_[idsFirst_[i]];
    for (size_t j = box.second; j < box.secondEnd; ++j) {
      ++countSecond_[idsSecond_[j]];
      placeSecond_[idsSecond_[j]] = j;
    }
    std::vector<text::LcsMatch> unique;
    for (size_t i = box.first; i < box.firstEnd; ++i) {
      const uint32_t id = idsFirst_[i];
      if (countFirst_[id] == 1 && countSecond_[id] == 1) unique.push_back({i, placeSecond_[id]});
    }
    for (size_t i = box.first; i < box.firstEnd; ++i) countFirst_[idsFirst_[i]] = 0;
    for (size_t j = box.second; j < box.secondEnd; ++j) countSecond_[idsSecond_[j]] = 0;
    return LongestIncreasingChain(unique);
  }

  const SimilarityTest& similar_;
  std::vector<int>& partners_;
  std::vector<uint32_t> idsFirst_, idsSecond_;  // equal texts, equal numbers
  // By number, for the stretch being anchored; zero between stretches.
  std::vector<uint32_t> countFirst_, countSecond_;
  std::vector<size_t> placeSecond_;
  std::vector<SentenceBox> gaps_;  // stretches left for the full table
};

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
  std::vector<int> partners(first.size(), -1);
  if (first.empty() || second.empty()) return partners;
  const SimilarityTest similar(first, second);
  if (text::ExceedsDiffGuard(first.size(), second.size())) {
    AnchoredAlignment(first, second, similar, partners).Run();
  } else {
    AlignByTable(similar, {0, first.size(), 0, second.size()}, partners);
  }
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
