// Benchmarks of the language engines over the shipped data: loading the
// general synonym dictionary, spell-checking a 150,000-word novel, and one
// thesaurus lookup with tagging and inflection.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "language/Inflector.h"
#include "language/SpellChecker.h"
#include "language/ThesaurusEngine.h"

namespace {

const std::filesystem::path kDictionaries = QUILLFERN_DICTIONARIES_DIR;

// The corpus book's words repeated until the text holds 150,000 words: real
// prose with a novel's vocabulary, curly apostrophes included.
const std::string& NovelUtf8() {
  static const std::string text = [] {
    std::ifstream in(std::filesystem::path(QUILLFERN_SOURCE_DIR) / "tests/data/pride-and-prejudice.txt", std::ios::binary);
    std::ostringstream book;
    book << in.rdbuf();
    const std::string source = book.str();
    std::string out;
    size_t words = 0;
    for (size_t i = 0; words < 150000 && !source.empty(); i = (i + 1) % source.size()) {
      const char c = source[i];
      if ((c == ' ' || c == '\n') && !out.empty() && out.back() != ' ' && out.back() != '\n') ++words;
      out.push_back(c);
    }
    return out;
  }();
  return text;
}

void BM_LoadGeneralDictionary(benchmark::State& state) {
  if (!std::filesystem::exists(kDictionaries / "en_thesaurus.dic")) return state.SkipWithError("no built dictionaries");
  for (auto _ : state) {
    language::ThesaurusEngine engine;
    engine.SetDictionaryFolder(kDictionaries);
    if (!engine.LoadDictionary("en_thesaurus.dic")) return state.SkipWithError("the dictionary did not load");
    benchmark::DoNotOptimize(engine.Info().entryCount);
  }
}
BENCHMARK(BM_LoadGeneralDictionary)->Unit(benchmark::kMillisecond);

// Every word of the novel through a checker whose answers start empty, so
// each distinct word costs one Hunspell check and each repeat a lookup.
void BM_SpellCheckNovel(benchmark::State& state) {
  if (!std::filesystem::exists(kDictionaries / "en_US.dic")) return state.SkipWithError("no built dictionaries");
  const std::string& novel = NovelUtf8();
  size_t misspelt = 0;
  for (auto _ : state) {
    state.PauseTiming();
    language::SpellChecker checker;
    checker.Load(kDictionaries / "en_US.aff", kDictionaries / "en_US.dic");
    state.ResumeTiming();
    misspelt = language::FindMisspelledWords(checker, novel).size();
    benchmark::DoNotOptimize(misspelt);
  }
  state.counters["misspelt"] = static_cast<double>(misspelt);
}
BENCHMARK(BM_SpellCheckNovel)->Unit(benchmark::kMillisecond)->Iterations(5);

// What one lookup at the caret costs: tag the sentence, list the word's
// synonyms (through its base word), choose its forms and inflect the listing.
void BM_TagAndInflectLookup(benchmark::State& state) {
  static language::ThesaurusEngine* engine = [] {
    auto* loaded = new language::ThesaurusEngine();
    loaded->SetDictionaryFolder(kDictionaries);
    loaded->SetInflectionTablePath((kDictionaries / "agid_infl.tsv").string());
    loaded->SetTaggerModelPath((kDictionaries / "tagger.model").string());
    loaded->SetDictionaryName("en_thesaurus.dic");
    loaded->LoadSupportFiles();
    return loaded;
  }();
  if (!engine->Info().loaded || !engine->Tagger().HasModel()) return state.SkipWithError("no built dictionaries");
  const std::string sentence = "She ran home through the rain, and her sister followed more slowly.";
  for (auto _ : state) {
    const std::string tag = engine->TagSentence(sentence, "ran");
    const language::FormCode code = language::FormCodeForTag(tag);
    language::ThesaurusSenses senses = engine->ListSynonyms("ran", 38, tag);
    engine->ListBaseFormSynonyms(senses, "ran", 38, tag);
    const auto codes = language::ChooseFormCodes(engine->Inflections(), "ran", code, senses.baseForm);
    senses.InflectToMatch(engine->Inflections(), codes.verb, codes.noun, codes.adjective, language::GeneralFormCode(codes, code));
    benchmark::DoNotOptimize(senses.wordCount);
  }
}
BENCHMARK(BM_TagAndInflectLookup)->Unit(benchmark::kMicrosecond);

// The whole lookup the popup and the sheet show (target 5 ms): tagged,
// listed, inflected, its rows, tabs and dictionaries list built.
void BM_LookupWithRows(benchmark::State& state) {
  language::ThesaurusEngine engine;
  engine.SetDictionaryFolder(kDictionaries);
  engine.SetInflectionTablePath((kDictionaries / "agid_infl.tsv").string());
  engine.SetTaggerModelPath((kDictionaries / "tagger.model").string());
  engine.SetDictionaryName("en_thesaurus.dic");
  engine.LoadSupportFiles();
  if (!engine.Info().loaded) return state.SkipWithError("no built dictionaries");
  const std::string sentence = "It was a quick and clever answer, and she gave it without a pause.";
  size_t rows = 0;
  for (auto _ : state) {
    language::SynonymLookupResult result;
    engine.Lookup("quick", sentence, result);
    rows = 0;
    for (const auto& sense : result.senses) rows += sense.rows.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LookupWithRows)->Unit(benchmark::kMillisecond);

}  // namespace
