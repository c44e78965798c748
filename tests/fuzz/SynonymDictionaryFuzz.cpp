// libFuzzer entry for the synonym dictionary file: any bytes either load or
// are refused with a reason, and a dictionary that loads answers lookups of
// its headwords, plain, capitalised and through base forms, without crashes
// or hangs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "language/SynonymDictionary.h"
#include "language/SynonymLookup.h"
#include "language/ThesaurusEngine.h"
#include "platform/Log.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/FuzzTempFile.h"

namespace {

using namespace language;

// Two dictionaries built in memory and saved to bytes give the seeds. Each input is then written
// to a file, loaded by a new engine and, if it loads, queried with a fixed list of words. Loading
// has to come before the lookups, and a refusal ends the run early.
void Add(SynonymDictionary& dictionary, const std::string& headword, uint8_t kind, const std::string& text,
         bool packed = false) {
  auto entry = std::make_unique<SynonymEntry>();
  entry->key = SynonymKeyHash(headword);
  entry->kind = kind;
  entry->text = packed ? PackEntryText(text, entry->unpackedLength) : text;
  auto& entries = dictionary.Section(SectionForLength(static_cast<int64_t>(headword.size()))).Entries();
  entries.push_back(std::move(entry));
  // The stable sort orders a section by key but leaves entries of one key as they were added, so
  // the seven "run" entries stay in the order of the calls below.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a->key < b->key; });
}

std::string Bytes(SynonymDictionary& dictionary) {
  const std::vector<uint8_t> bytes = dictionary.Save();
  return {bytes.begin(), bytes.end()};
}

const char* const kWords[] = {"run", "Runs", "grey", "gray", "ran", "dogs", "caf\xC3\xA9", "extraordinarily"};

}  // namespace

std::vector<std::string> QuillfernFuzzSeeds() {
  SynonymDictionary first;
  first.SetName(u"Test");
  first.SetLabel(u"General");
  Add(first, "run", kEntryVerb, "sprint, dash");
  Add(first, "run", kEntryNoun, "jog; streak, series");
  Add(first, "run", kEntryAntonym, "walk");
  Add(first, "run", 49, "movement");
  Add(first, "run", kEntryFirst, "lead line");
  Add(first, "run", kEntryNotes, "see also race");
  Add(first, "run", kEntryImage, "run.png");
  Add(first, "dog", kEntryNoun, "hound, pup, cur, canine, mutt, pooch, whelp, hound dog", true);
  // This headword has one byte per letter and goes into the section for length 4. The lookup list
  // spells the same word in UTF-8, which takes 5 bytes.
  Add(first, "caf\xE9", kEntryNoun, "bistro");
  Add(first, "extraordinarily", kEntryAdverb, "remarkably, exceptionally, exceptionally, remarkably", true);
  SynonymDictionary second;
  second.SetSecondForm(true);
  second.SetName(u"Second");
  Add(second, "grey", kEntryAdjective, "ashen, leaden");
  Add(second, "gray", kEntryAdjective, ">");
  auto& grayRun = second.Section(SectionForLength(4)).Entries();
  // Both words have 4 letters, so this section holds "grey" as well as "gray". Only an entry that
  // reports itself as a redirect mark gets a target, given as the length and key hash of "grey".
  for (auto& entry : grayRun) {
    if (entry->IsRedirectMark()) {
      entry->targetLength = 4;
      entry->targetKey = SynonymKeyHash("grey");
    }
  }
  return {Bytes(first), Bytes(second)};
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {std::string("\xC1\xD1\0\0", 4), std::string("\xC2\xD1\0\0", 4), std::string("\x0E\x64\x03\0", 4), ">",
          std::string("\xFF\xFE\xFF", 3), std::string("\x05\0\0\0", 4)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz_support::TempFile file("en_thesaurus.dic");
  // The comma expression installs an empty log sink as a side effect of initialising a static, so
  // it happens once per process and not for each input.
  static const bool quiet = (platform::SetLogSink([](std::string_view) {}), true);
  (void)quiet;
  ThesaurusEngine engine;
  // The file name must match the one passed to LoadDictionary, because the engine is given only
  // the folder.
  engine.SetDictionaryFolder(file.Write({reinterpret_cast<const char*>(data), size}).parent_path());
  std::string error;
  if (!engine.LoadDictionary("en_thesaurus.dic", &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const char* word : kWords) {
    SynonymLookupResult result;
    engine.Lookup(word, std::string("The ") + word + " went on.", result);
    // Senses and a message exclude each other; a result with neither is accepted.
    if (!result.senses.empty() && !result.message.empty()) std::abort();
    for (const auto& sense : result.senses) {
      if (sense.rows.size() > kMaxSenseRows) std::abort();
    }
  }
  return 0;
}
