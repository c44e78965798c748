// libFuzzer entry for the part-of-speech model "tagger.model": any text
// either loads or leaves no model, and a model that loads tags sentences
// with one of its own classes for every token.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "language/PosTagger.h"
#include "tests/fuzz/FuzzSeeds.h"

// Each input is loaded as model text and, if that works, tags four fixed sentences, among them an
// empty one and one with curly quotes, a year and hyphens. A sentence is normalised, split into
// tokens and then tagged, so the tags can be counted against the tokens. The seeds are a complete
// small model, one with an empty class name, CRLF line ends and a weight count far above its rows,
// and one with weights but no classes.
std::vector<std::string> QuillfernFuzzSeeds() {
  return {"# Part-of-speech model: averaged perceptron over Penn Treebank tags.\n"
          "CLASSES\tDT\tNN\tNNS\tVBD\tIN\t.\tPRP\tJJ\n"
          "TAGDICT\t4\nthe\tDT\n.\t.\nShe\tPRP\nof\tIN\n"
          "WEIGHTS\t9\nbias\tNN\t1.5\nbias\tVBD\t-0.25\ni suffix ran\tVBD\t5\ni-1 tag DT\tNN\t2\n"
          "i suffix ogs\tNNS\t3.0e1\ni pref1 q\tJJ\t0.5\ni word dark\tJJ\t4\ni-1 word the\tJJ\t1\n"
          "i+1 word .\tNN\t0.125\n",
          "CLASSES\tNN\t\tVB\r\nCLASSES\tDT\r\nTAGDICT\t2\r\n# counted\r\nthe\tDT\r\nWEIGHTS\t99999999999\r\nbias\tVB\t1\r\n",
          "WEIGHTS\t1\nbias\tNN\t1\n"};
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {"CLASSES\t", "TAGDICT\t", "WEIGHTS\t", "\t", "bias", "i suffix ", "i-1 tag ", "i word ", "-START-",
          "!HYPHEN", "!YEAR", "!DIGITS", "nan", "inf", "-inf", "1e39"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  language::PosTagger tagger;
  if (!tagger.LoadModelText({reinterpret_cast<const char*>(data), size})) {
    if (tagger.HasModel()) std::abort();
    return 0;
  }
  const auto& classes = tagger.Classes();
  for (std::string_view sentence : {"The dark dogs ran out of the house.", "She said \xE2\x80\x9CYes\xE2\x80\x9D in 1999 -- "
                                    "twenty-two times!", "", "x"}) {
    const std::vector<std::string> tokens =
        language::TokenizeSentence(language::NormalizeTypography(sentence));
    const std::vector<language::TaggedToken> tagged = tagger.TagTokens(tokens);
    if (tagged.size() != tokens.size()) std::abort();
    for (const auto& token : tagged) {
      // A tag from the dictionary is exempt: the TAGDICT rows are input too and may name a tag
      // that the CLASSES line lacks.
      if (!token.fromDictionary && std::find(classes.begin(), classes.end(), token.tag) == classes.end()) std::abort();
    }
  }
  return 0;
}
