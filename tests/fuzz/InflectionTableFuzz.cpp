// libFuzzer entry for the inflection table "agid_infl.tsv": any bytes either
// load or leave the table empty, and a table that loads gives forms and base
// words for the words it lists and for others.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "language/Inflector.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/FuzzTempFile.h"

std::vector<std::string> QuillfernFuzzSeeds() {
  return {"# base\tletter\tforms\nrun\tV\tran\truns\trunning\trun\ngo\tV\twent\tgone\tgoing\tgoes\r\n"
          "good\tA\tbetter\tbest\nmouse\tN\tmice\nwalk\tV\t\t\t\t\r\nleaf\tN\tleaves|leafs\n",
          "\t\t\n\tV\tx\nword\n"};
}

std::vector<std::string> QuillfernFuzzPieces() { return {"\tV\t", "\tA\t", "\tN\t", "\t", "\n#", "|"}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz_support::TempFile file("agid_infl.tsv");
  language::InflectionTable table;
  std::string error;
  if (!language::LoadInflectionTable(table, file.Write({reinterpret_cast<const char*>(data), size}).string(), &error)) {
    if (table.IsLoaded() || error.empty()) std::abort();
    return 0;
  }
  for (std::string_view word : {"run", "ran", "running", "mice", "better", "walk", "leaves", "x", ""}) {
    for (language::FormCode code = 0; code <= 11; ++code) {
      table.Inflect(word, code);
      language::ChooseFormCodes(table, word, code, word);
    }
    for (const auto& candidate : table.LemmaCandidates(word)) table.Inflect(candidate.baseWord, candidate.code);
  }
  return 0;
}
