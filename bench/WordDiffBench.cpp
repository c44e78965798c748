// Word diff and merge of two versions of one block: a generated prose text
// with a fixed seed and a revision that changes about one word in twenty.
// 5,000 words lie past the word diff's table guard (which then tokenizes
// only); 1,000 words fill the table nearly to the guard. Then the merge of
// blocks of 10,000 and 20,000 sentences, far past the sentence table's
// guard, with what it costs in CPU time and memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "bench/ProcessCost.h"
#include "blockview/MergeEngine.h"
#include "text/WordDiff.h"

namespace {

const char16_t* const kWords[] = {
    u"the",   u"house", u"was",    u"quiet", u"when",   u"Elizabeth", u"walked", u"into", u"garden", u"and",
    u"saw",   u"her",   u"sister", u"by",    u"window", u"reading",   u"letter", u"from", u"town",   u"which",
    u"had",   u"come",  u"that",   u"very",  u"morning", u"with",     u"news",   u"of",   u"Mr.",    u"Darcy",
    u"who",   u"would", u"not",    u"stay",  u"long",   u"in",        u"country", u"it",  u"seemed", u"strange"};

std::u16string Word(std::mt19937& random) {
  return kWords[std::uniform_int_distribution<size_t>(0, std::size(kWords) - 1)(random)];
}

// A sentence of 8 to 24 words with the odd comma, ending in a full stop;
// adds its words to `words`.
std::u16string Sentence(std::mt19937& random, size_t& words) {
  std::uniform_int_distribution<int> sentenceLength(8, 24), comma(0, 6);
  std::u16string sentence;
  const int length = sentenceLength(random);
  for (int w = 0; w < length; ++w, ++words) {
    auto word = Word(random);
    if (w == 0) word[0] = static_cast<char16_t>(word[0] >= u'a' ? word[0] - 32 : word[0]);
    sentence += word;
    sentence += w + 1 == length ? u"." : comma(random) == 0 ? u", " : u" ";
  }
  return sentence;
}

// About `words` words in sentences of 8 to 24 words and paragraphs of 3 to 7
// sentences.
std::u16string MakeText(size_t words, std::mt19937& random) {
  std::u16string text;
  std::uniform_int_distribution<int> paragraphLength(3, 7);
  size_t written = 0;
  while (written < words) {
    for (int s = paragraphLength(random); s > 0 && written < words; --s) text += Sentence(random, written) + u" ";
    text.back() = u'\n';
  }
  return text;
}

std::u16string Revise(const std::u16string& text, std::mt19937& random) {
  std::u16string out;
  std::uniform_int_distribution<int> change(0, 19);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of(u" \n", pos);
    if (end == std::u16string::npos) end = text.size();
    if (change(random) == 0) out += Word(random);
    else out.append(text, pos, end - pos);
    if (end < text.size()) out += text[end];
    pos = end + 1;
  }
  return out;
}

struct Versions {
  std::u16string base;
  std::u16string other;
};

const Versions& VersionsOf(size_t words) {
  static std::map<size_t, Versions> cache;
  auto [it, added] = cache.try_emplace(words);
  if (added) {
    std::mt19937 random(static_cast<uint32_t>(words));
    it->second.base = MakeText(words, random);
    it->second.other = Revise(it->second.base, random);
  }
  return it->second;
}

void BM_ComputeWordDiff(benchmark::State& state) {
  const auto& v = VersionsOf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(text::ComputeWordDiff(v.base, v.other, false));
}
BENCHMARK(BM_ComputeWordDiff)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_WordLcs(benchmark::State& state) {
  const auto& v = VersionsOf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(text::WordLcs(v.base, v.other));
}
BENCHMARK(BM_WordLcs)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_MergeVersions(benchmark::State& state) {
  const auto& v = VersionsOf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto segments = blockview::MergeVersions(v.base, v.other);
    benchmark::DoNotOptimize(blockview::BuildMergedText(segments));
  }
}
BENCHMARK(BM_MergeVersions)->Arg(5000)->Unit(benchmark::kMillisecond);

// Two versions of one block of `sentences` sentences (as the merge splits
// them) in paragraphs of 3 to 7, as a revision leaves them: about one
// sentence in ten with a word changed, one in fifty deleted and one in fifty
// followed by a new one. `kept` holds, per sentence of the base, the
// sentence of the other it stays as unchanged, or -1.
struct LongVersions {
  std::u16string base;
  std::u16string other;
  std::vector<int> kept;
};

std::u16string ChangeOneWord(const std::u16string& sentence, std::mt19937& random) {
  const size_t spaces = static_cast<size_t>(std::count(sentence.begin(), sentence.end(), u' '));
  size_t start = 0;
  for (size_t k = std::uniform_int_distribution<size_t>(0, spaces - 1)(random); k > 0; --k) {
    start = sentence.find(u' ', start) + 1;
  }
  size_t end = sentence.find(u' ', start);
  if (sentence[end - 1] == u',') --end;
  return sentence.substr(0, start) + Word(random) + sentence.substr(end);
}

// "Mr." ends a sentence for the merge, so a written sentence may count as
// several.
int MergeSentenceCount(const std::u16string& text) {
  return static_cast<int>(blockview::SplitMergeSentences(text).size());
}

const LongVersions& LongVersionsOf(size_t sentences) {
  static std::map<size_t, LongVersions> cache;
  auto [it, added] = cache.try_emplace(sentences);
  LongVersions& v = it->second;
  if (!added) return v;
  std::mt19937 random(static_cast<uint32_t>(sentences));
  std::uniform_int_distribution<int> paragraphLength(3, 7), edit(0, 99);
  size_t words = 0;
  int otherCount = 0;
  for (int left = 0; v.kept.size() < sentences;) {
    if (left == 0) left = paragraphLength(random);
    const std::u16string separator = --left == 0 ? u"\n" : u" ";
    const std::u16string sentence = Sentence(random, words);
    const int count = MergeSentenceCount(sentence);
    v.base += sentence + separator;
    const int change = edit(random);
    if (change < 2) {
      v.kept.insert(v.kept.end(), static_cast<size_t>(count), -1);
    } else if (change < 12) {
      v.kept.insert(v.kept.end(), static_cast<size_t>(count), -1);
      const std::u16string changed = ChangeOneWord(sentence, random);
      v.other += changed + separator;
      otherCount += MergeSentenceCount(changed);
    } else {
      v.other += sentence + separator;
      for (int k = 0; k < count; ++k) v.kept.push_back(otherCount++);
      if (change >= 98) {
        const std::u16string inserted = Sentence(random, words);
        v.other += inserted + u" ";
        otherCount += MergeSentenceCount(inserted);
      }
    }
  }
  return v;
}

// The share of the base's unchanged sentences that the alignment pairs with
// their copy: 1 when it pairs them all.
double UnchangedPairedShare(const LongVersions& v) {
  const auto partners = blockview::AlignSentences(blockview::SplitMergeSentences(v.base),
                                                  blockview::SplitMergeSentences(v.other));
  size_t unchanged = 0, paired = 0;
  for (size_t i = 0; i < v.kept.size() && i < partners.size(); ++i) {
    if (v.kept[i] < 0) continue;
    ++unchanged;
    paired += partners[i] == v.kept[i];
  }
  return unchanged == 0 ? 0.0 : static_cast<double>(paired) / static_cast<double>(unchanged);
}

// Runs `work` in a process of its own each iteration and reports its CPU
// time and resident peak ("cpu_s", "peak_MB").
void MeasureInChild(benchmark::State& state, const std::function<long()>& work) {
  const bench::Cost total = bench::CostOfIterations(state, {}, work, "the run failed");
  if (!total.ok) return;
  state.counters["cpu_s"] = total.cpuSeconds / static_cast<double>(state.iterations());
  state.counters["peak_MB"] = total.peakMiB;
}

// The merge pane's work on two long versions (goal at 20,000 sentences:
// 2 s of CPU and 200 MB at most), and whether the unchanged sentences stay
// paired ("unchanged_paired", 1 when all are).
void BM_MergeLongVersions(benchmark::State& state) {
  const auto& v = LongVersionsOf(static_cast<size_t>(state.range(0)));
  MeasureInChild(state, [&] {
    return static_cast<long>(blockview::BuildMergedText(blockview::MergeVersions(v.base, v.other)).size());
  });
  state.counters["unchanged_paired"] = UnchangedPairedShare(v);
}
BENCHMARK(BM_MergeLongVersions)->Arg(10000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Splitting such a block: where the middle of one version falls in the other.
void BM_SplitLongVersions(benchmark::State& state) {
  const auto& v = LongVersionsOf(static_cast<size_t>(state.range(0)));
  MeasureInChild(state, [&] {
    return static_cast<long>(blockview::MapSplitPosition(v.base, v.other, v.base.size() / 2));
  });
}
BENCHMARK(BM_SplitLongVersions)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
