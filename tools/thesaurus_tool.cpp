// Prints what the thesaurus engine makes of a word in a sentence: its tag,
// its synonyms grouped as the listing gives them (put into the word's form),
// and the tags of every token of the sentence.
//
// Usage: thesaurus_tool <dictionaries folder> [word] [sentence]
// (defaults: "happy" and "She ran home.")
#include <iostream>
#include <string>

#include "language/Inflector.h"
#include "language/PosTagTable.h"
#include "language/ThesaurusEngine.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: thesaurus_tool <dictionaries folder> [word] [sentence]\n";
    return 2;
  }
  const std::string word = argc > 2 ? argv[2] : "happy";
  const std::string sentence = argc > 3 ? argv[3] : "She ran home.";
  language::ThesaurusEngine engine;
  engine.SetDictionaryFolder(argv[1]);
  engine.SetInflectionTablePath((engine.DictionaryFolder() / "agid_infl.tsv").string());
  engine.SetTaggerModelPath((engine.DictionaryFolder() / "tagger.model").string());
  engine.SetDictionaryName(std::string(language::kDefaultDictionaryName));
  std::string error;
  if (!engine.LoadSupportFiles(&error)) std::cout << "note: " << error << "\n";

  const auto tokens = language::TokenizeSentence(sentence);
  std::cout << "tags of \"" << sentence << "\":";
  for (const auto& tagged : engine.Tagger().TagTokens(tokens)) std::cout << ' ' << tagged.token << '/' << tagged.tag;
  std::cout << "\n";

  std::string tag = engine.TagSentence(sentence, word);
  int32_t code = 0;
  if (!tag.empty()) language::ParseTagCode(std::string(tag), code, tag);
  language::ThesaurusSenses senses = engine.ListSynonyms(word, code, tag);
  engine.ListBaseFormSynonyms(senses, word, code, tag);
  const language::FormCode formCode = language::FormCodeForTag(tag);
  if (engine.Inflections().IsLoaded()) {
    const auto codes = language::ChooseFormCodes(engine.Inflections(), word, formCode, senses.baseForm);
    senses.InflectToMatch(engine.Inflections(), codes.verb, codes.noun, codes.adjective,
                          language::GeneralFormCode(codes, formCode));
  }
  std::cout << "synonyms of \"" << word << "\"" << (tag.empty() ? "" : " (" + tag + ")");
  if (!senses.baseForm.empty()) std::cout << " via " << senses.baseForm;
  std::cout << ": " << senses.wordCount << " words";
  if (!senses.tagsFound.empty()) std::cout << ", found as " << senses.tagsFound;
  std::cout << "\n";
  if (!senses.found) std::cout << "  (no listing)\n";
  for (const auto& group : senses.groups) {
    std::cout << group.name << ":\n";
    for (const auto& line : group.lines) {
      if (line.words.empty()) continue;  // every word was a duplicate
      std::cout << "  ";
      for (size_t w = 0; w < line.words.size(); ++w) {
        if (w) std::cout << ", ";
        std::cout << line.words[w];
        if (w < line.couldNotInflect.size() && line.couldNotInflect[w]) std::cout << '*';
      }
      std::cout << "\n";
    }
  }
  return 0;
}
