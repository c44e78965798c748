// Word diff and merge of two versions of one block: a generated prose text
// with a fixed seed and a revision that changes about one word in twenty.
// 5,000 words lie past the word diff's table guard (which then tokenizes
// only); 1,000 words fill the table nearly to the guard.
#include <benchmark/benchmark.h>

#include <map>
#include <random>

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

// About `words` words in sentences of 8 to 24 words and paragraphs of 3 to 7
// sentences.
std::u16string MakeText(size_t words, std::mt19937& random) {
  std::u16string text;
  std::uniform_int_distribution<int> sentenceLength(8, 24), paragraphLength(3, 7), comma(0, 6);
  size_t written = 0;
  while (written < words) {
    for (int s = paragraphLength(random); s > 0 && written < words; --s) {
      const int length = sentenceLength(random);
      for (int w = 0; w < length; ++w, ++written) {
        auto word = Word(random);
        if (w == 0) word[0] = static_cast<char16_t>(word[0] >= u'a' ? word[0] - 32 : word[0]);
        text += word;
        text += w + 1 == length ? u". " : comma(random) == 0 ? u", " : u" ";
      }
    }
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

}  // namespace
