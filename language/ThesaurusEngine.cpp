// The thesaurus engine's dictionary side: listing the folder, loading and
// unloading a dictionary, loading the support files, and tagging one word.
#include "language/ThesaurusEngine.h"

#include <algorithm>
#include <chrono>
#include <fstream>

#include "language/PosTagTable.h"
#include "platform/TextConvert.h"

namespace language {
namespace {

using Clock = std::chrono::steady_clock;

// Finds dictionary files in a folder, loads one at a time, and answers a word with synonyms put
// into the word's own form. A lookup tags the word in its sentence unless a tag was given, lists
// synonyms, falls back to a base word, inflects the result and leaves it in latest_, from which
// Lookup builds its output. LookupSenses refuses to run until LoadDictionary has set info_.loaded,
// so a load must come first. Unload clears dictionary_, info_ and latest_ together.
int64_t MillisecondsSince(Clock::time_point started) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

}  // namespace

// The size is set before the file is opened, so it can hold a value even when the result is 2; if
// it can't be read, the caller's value stays.
int PeekDictionaryMagic(const std::filesystem::path& path, uint64_t* size) {
  std::error_code error;
  const uintmax_t fileSize = std::filesystem::file_size(path, error);
  if (!error && size != nullptr) *size = fileSize;
  std::ifstream file(path, std::ios::binary);
  uint8_t bytes[4];
  if (!file || !file.read(reinterpret_cast<char*>(bytes), 4)) return 2;
  // Little-endian whatever the machine: bytes 01 02 03 04 give 0x04030201. The top byte is made
  // unsigned first, because 0x80 or more shifted left by 24 does not fit a signed int.
  const uint32_t magic = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  if (magic == static_cast<uint32_t>(kDictionaryMagic)) return 0;
  if (magic == static_cast<uint32_t>(kDictionaryMagicSecondForm)) return 1;
  return 2;
}

// Both kinds of slash are refused whatever the platform, so "a\b.dic" fails on Linux too, while
// "..b.dic" passes, being neither of the dot names.
bool IsBareDictionaryFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("/\\") != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  // A drive letter and colon would name another place on Windows-made files.
  return !(name.size() >= 2 && name[1] == ':');
}

ThesaurusEngine::ThesaurusEngine() = default;

void ThesaurusEngine::SetDictionaryFolder(const std::filesystem::path& folder) {
  folder_ = folder;
  // Appending an empty component adds the trailing separator, "dicts" becoming "dicts/"; an empty
  // folder stays empty, which ListDictionaries takes as no folder.
  if (!folder_.empty() && folder_.has_filename()) folder_ /= "";
}

std::vector<DictionaryFileInfo> ThesaurusEngine::ListDictionaries() const {
  std::vector<DictionaryFileInfo> rows;
  if (folder_.empty()) return rows;
  for (const std::string_view extension : {".dic", ".dcc"}) {
    std::error_code error;
    // The error-code overloads keep a missing or unreadable folder from throwing; it simply adds
    // no rows.
    for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
      std::error_code typeError;
      if (it->is_directory(typeError)) continue;
      const std::string name = it->path().filename().string();
      // The length test comes first because the subtraction would wrap around for names shorter
      // than the extension.
      if (name.size() < extension.size() || AsciiLower(name.substr(name.size() - extension.size())) != extension) continue;
      DictionaryFileInfo row;
      row.fileName = name;
      row.magicKind = PeekDictionaryMagic(it->path(), &row.fileSize);
      row.isDefault = name.size() == kDefaultDictionaryName.size() && AsciiLower(name) == kDefaultDictionaryName;
      rows.push_back(std::move(row));
    }
  }
  std::sort(rows.begin(), rows.end(), [](const DictionaryFileInfo& a, const DictionaryFileInfo& b) {
    if (a.isDefault != b.isDefault) return a.isDefault;
    return AsciiLower(a.fileName) < AsciiLower(b.fileName);
  });
  return rows;
}

bool ThesaurusEngine::LoadDictionary(std::string_view name, std::string* error) {
  if (name.empty()) {
    SetError(error, "no dictionary name given");
    return false;
  }
  // The name is UTF-8. A UTF-16 string has one meaning to std::filesystem, where a narrow one
  // would be read in the platform's native encoding.
  const std::filesystem::path given(platform::Utf8ToUtf16(name));
  const std::filesystem::path path = given.is_absolute() ? given : folder_ / given;
  std::error_code existsError;
  if (!std::filesystem::exists(path, existsError)) {
    SetError(error, "no such file");
    return false;
  }
  uint64_t size = 0;
  if (PeekDictionaryMagic(path, &size) == 2) {
    SetError(error, "not a synonym dictionary: magic is not D1C1/D1C2 (a Hunspell .dic is not one of ours)");
    return false;
  }
  // The checks above return with the current dictionary still in place; from here on it is gone,
  // and a failed load leaves none.
  Unload();
  TakeDictionaryLog();
  const auto started = Clock::now();
  dictionary_.LoadFile(path);
  const int64_t elapsed = MillisecondsSince(started);
  const std::string log = platform::Utf16ToUtf8(TakeDictionaryLog());
  if (!dictionary_.IsLoaded()) {
    dictionary_.Reset();
    SetError(error, log.empty() ? "the engine did not confirm the load" : "the engine did not confirm the load (" + log + ")");
    return false;
  }
  info_.loaded = true;
  info_.path = path.string();
  info_.fileName = path.filename().string();
  info_.fileSize = size;
  info_.entryCount = static_cast<int32_t>(dictionary_.EntryCount());
  info_.secondForm = dictionary_.IsSecondForm() ? 1 : 0;
  info_.label = platform::Utf16ToUtf8(dictionary_.Label());
  info_.version = platform::Utf16ToUtf8(dictionary_.Version());
  info_.name = platform::Utf16ToUtf8(dictionary_.Name());
  info_.loadMilliseconds = elapsed;
  info_.loadLog = log;
  latest_ = ThesaurusSenses();
  return true;
}

void ThesaurusEngine::Unload() {
  dictionary_.Reset();
  info_ = DictionaryInfo();
  latest_ = ThesaurusSenses();
}

// Steps already done, or without a path or name, are skipped, so calling again after a failure
// retries just what is missing. A failed step does not undo the others, and the two load times are
// recorded for failed attempts as well.
bool ThesaurusEngine::LoadSupportFiles(std::string* error) {
  std::string first;
  auto note = [&first](const std::string& text) {
    if (first.empty()) first = text;
  };
  if (!inflections_.IsLoaded() && !inflectionTablePath_.empty()) {
    const auto started = Clock::now();
    std::string text;
    if (!LoadInflectionTable(inflections_, inflectionTablePath_, &text)) note(text);
    inflectionLoadMs_ = MillisecondsSince(started);
  }
  if (!tagger_.HasModel() && !taggerModelPath_.empty()) {
    const auto started = Clock::now();
    std::string text;
    if (!tagger_.LoadModel(taggerModelPath_, &text)) note(text);
    taggerLoadMs_ = MillisecondsSince(started);
  }
  if (!info_.loaded && !dictionaryName_.empty()) {
    std::string text;
    if (!LoadDictionary(dictionaryName_, &text)) note(text);
  }
  if (first.empty()) return true;
  SetError(error, first);
  return false;
}

std::string ThesaurusEngine::TagSentence(std::string_view sentence, std::string_view word) {
  if (!tagger_.HasModel() || sentence.empty()) return {};
  const std::vector<std::string> tokens = TokenizeSentence(sentence);
  if (tokens.empty()) return {};
  const std::vector<TaggedToken> tagged = tagger_.TagTokens(tokens);
  // The position found in the tokens is used on the tagger's output, which relies on one tag per
  // token in the same order; the range test covers a shorter output.
  const int index = FindTokenIndex(tokens, word);
  if (index < 0 || static_cast<size_t>(index) >= tagged.size()) return {};
  return tagged[static_cast<size_t>(index)].tag;
}

bool ThesaurusEngine::LookupSenses(std::string_view word, std::string_view sentence, std::string_view givenTag,
                                   std::string& tagUsed) {
  tagUsed.clear();
  if (!info_.loaded || word.empty()) return false;
  std::string tag(givenTag);
  if (tag.empty() && !sentence.empty()) tag = TagSentence(sentence, word);
  int32_t code = 0;
  std::string canonical;
  if (!tag.empty()) ParseTagCode(tag, code, canonical);
  ThesaurusSenses senses = ListSynonyms(word, code, canonical);
  // Must come before the forms are chosen, because ChooseFormCodes takes senses.baseForm.
  ListBaseFormSynonyms(senses, word, code, canonical);
  if (inflections_.IsLoaded()) {
    const FormCode form = FormCodeForTag(tag);
    const ChosenFormCodes codes = ChooseFormCodes(inflections_, word, form, senses.baseForm);
    senses.InflectToMatch(inflections_, codes.verb, codes.noun, codes.adjective, GeneralFormCode(codes, form));
  }
  // Stored last, so the early return above keeps the previous listing, although tagUsed is cleared
  // by then.
  latest_ = std::move(senses);
  tagUsed = tag;
  return true;
}

bool ThesaurusEngine::Lookup(std::string_view word, std::string_view sentence, SynonymLookupResult& out) {
  // Recorded before the lookup, so they name the last request even when it fails.
  lastWord = word;
  lastSentence = sentence;
  std::string tag;
  if (!LookupSenses(word, sentence, {}, tag)) return false;
  out = BuildSynonymResult(latest_, info_.fileName, tag);
  // The folder is read again on a successful lookup, so files added or removed since the last one
  // are taken into account.
  for (const DictionaryFileInfo& file : ListDictionaries()) {
    const std::string& name = file.fileName;
    std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : std::string();
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const bool compiled = extension == ".dcc";
    // Files of kind 2 and .dcc files stay out of the list to switch to, though ListDictionaries
    // returns them.
    if (file.magicKind == 2 || compiled) continue;
    out.dictionaries.push_back(name);
  }
  return true;
}

}  // namespace language
