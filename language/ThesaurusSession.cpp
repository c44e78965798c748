// Dictionary switching with fall-back and once-per-run notices.
#include "language/ThesaurusSession.h"

#include "platform/TextConvert.h"

namespace language {
namespace {

// Points a thesaurus engine at a folder and switches it between dictionaries, going back to the
// general one when the wanted one cannot be used. LoadThesaurus has to run first, because it sets
// the folder and file paths that SwitchDictionary relies on. Each switch asks for the support
// files again and hands its outcome back as a flag with error or notice text. The tagger flag and
// the set of reported names outlive a call and keep a notice from being repeated.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::u16string Wide(std::string_view text) { return platform::Utf8ToUtf16(text); }

}  // namespace

void ThesaurusSession::LoadThesaurus(const std::filesystem::path& folder) {
  engine_.SetDictionaryFolder(folder);
  // Taken from the engine's own idea of the folder, so the error text and the paths below agree.
  folderText_ = engine_.DictionaryFolder().u16string();
  engine_.SetTaggerModelPath((engine_.DictionaryFolder() / "tagger.model").string());
  engine_.SetInflectionTablePath((engine_.DictionaryFolder() / "agid_infl.tsv").string());
  engine_.SetDictionaryName(std::string(kDefaultDictionaryName));
}

ThesaurusSwitch ThesaurusSession::SwitchDictionary(std::u16string_view name) {
  ThesaurusSwitch result;
  std::string supportError;
  const bool supportLoaded = engine_.LoadSupportFiles(&supportError);
  // Failure hangs on the dictionary, not on supportLoaded: without the tagger the thesaurus still
  // works.
  if (!engine_.Info().loaded) {
    result.error = u"The thesaurus could not be loaded.\n\n" + Wide(kDefaultDictionaryName) + u" was expected in\n" +
                   folderText_ + u"\n\n" + Wide(supportError);
    return result;
  }
  if (!supportLoaded && !taggerNoticeShown_) {
    taggerNoticeShown_ = true;
    result.notice = u"Synonyms are available, but part-of-speech ranking is not: " + Wide(supportError);
  }
  const std::string wanted = name.empty() ? std::string(kDefaultDictionaryName) : platform::Utf16ToUtf8(name);
  result.ok = true;
  // Nothing is loaded again, but a tagger notice set above still goes out.
  if (SameNameIgnoringCase(wanted, engine_.Info().fileName)) return result;
  std::string loadError;
  // A stored name that is not a plain file name of the folder is never
  // followed elsewhere.
  if (!IsBareDictionaryFileName(wanted)) {
    loadError = "not a file name in the dictionaries folder";
  } else if (engine_.LoadDictionary(wanted, &loadError)) {
    return result;
  }
  if (!SameNameIgnoringCase(engine_.Info().fileName, kDefaultDictionaryName)) {
    std::string generalError;
    if (!engine_.LoadDictionary(kDefaultDictionaryName, &generalError)) {
      result.ok = false;
      result.error = u"The thesaurus could not be loaded.\n\n" + Wide(generalError);
      return result;
    }
  }
  // The insert succeeds only for a name not yet in the set.
  if (reported_.insert(wanted).second) {
    result.notice = u"The thesaurus \u201C" + Wide(DictionaryMenuName(wanted)) + u"\u201D is not available (" +
                    Wide(loadError) + u"); using General.";
  }
  return result;
}

// SwitchDictionary turns the empty text back into kDefaultDictionaryName.
std::u16string ThesaurusDictionaryStoredName(std::string_view fileName) {
  return SameNameIgnoringCase(fileName, kDefaultDictionaryName) ? std::u16string() : Wide(fileName);
}

}  // namespace language
