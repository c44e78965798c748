// The spelling engine: a Hunspell engine loaded from an affix and a
// dictionary file, with the user dictionary's words added, and the walk that
// finds the misspelt words of a UTF-8 text.
//
// UI thread only. Nothing here reports to the user except the status of a
// write to the user dictionary and why it could not be read; a missing file
// leaves a working checker that accepts fewer words.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Hunspell;

namespace language {

inline constexpr size_t kMaxSpellingSuggestions = 6;
// The largest user dictionary read: a word list, far below this.
inline constexpr size_t kMaxUserDictionaryBytes = size_t{4} << 20;

class SpellChecker {
 public:
  // `userDictionary` is the full path of "user_dict.txt" (empty when the
  // user data folder is unknown: no user words then).
  explicit SpellChecker(std::filesystem::path userDictionary = {});
  ~SpellChecker();
  SpellChecker(const SpellChecker&) = delete;
  SpellChecker& operator=(const SpellChecker&) = delete;

  // Loads "<dictionariesFolder>/<affixName>" and "<dictionariesFolder>/<dictionaryName>",
  // then the user dictionary.
  void Initialize(const std::filesystem::path& dictionariesFolder, std::string_view affixName,
                  std::string_view dictionaryName);
  // Replaces the engine; words added before are gone. True when the engine
  // object could be created (missing files do not make it fail).
  bool Load(const std::filesystem::path& affixPath, const std::filesystem::path& dictionaryPath);
  // Adds every word of the user dictionary to the engine. A file that is
  // no regular file or holds more than kMaxUserDictionaryBytes is not read:
  // UserDictionaryNotice() then says why.
  void LoadUserDictionary();
  // Why the last load of the user dictionary read nothing, for the status
  // bar; empty when it was read or is missing.
  const std::u16string& UserDictionaryNotice() const { return userDictionaryNotice_; }

  bool HasEngine() const { return engine_ != nullptr; }
  // The engine's answer for one UTF-8 word (true without an engine), with
  // straight apostrophes. Answers are remembered per word until the engine
  // or its words change.
  bool IsCorrect(std::string_view utf8Word);
  // At most six suggestions, in the engine's order.
  std::vector<std::u16string> Suggest(std::u16string_view word);
  // Adds the word until the engine is next replaced.
  void AddWordToEngine(std::u16string_view word);

  // Loads the engine again from the same files, then the user dictionary,
  // then adds each non-empty project word (to the engine only): words added
  // before, by "Ignore All" too, are gone. Nothing without an engine.
  void ReloadWithProjectWords(const std::vector<std::u16string>& projectWords);

  static std::string ToUtf8(std::u16string_view text);

  const std::filesystem::path& AffixPath() const { return affixPath_; }
  const std::filesystem::path& DictionaryPath() const { return dictionaryPath_; }
  const std::filesystem::path& UserDictionaryPath() const { return userDictionary_; }

 private:
  std::unique_ptr<Hunspell> engine_;
  std::filesystem::path affixPath_;
  std::filesystem::path dictionaryPath_;
  std::filesystem::path userDictionary_;
  std::u16string userDictionaryNotice_;
  // Adds a word to the engine; false without an engine or for an empty word.
  bool AddToEngine(std::u16string_view word);

  std::unordered_map<std::string, bool> answers_;
  // Words beyond those of the dictionary files and the user dictionary were
  // added since the engine was loaded.
  bool extraWords_ = false;
};

enum class UserDictionaryWrite { kWritten, kNothingToWrite, kNoUserFolder, kFailed, kLocked };

// How long Add to Dictionary waits for another program's lock on the file.
inline constexpr std::chrono::milliseconds kUserDictionaryLockWait{1000};

// Appends the word's UTF-8 form and a line feed to the user dictionary file,
// creating it when missing; when the file's last line has no line feed, one
// goes before the word. Does not add the word to any engine. Gives up
// with kLocked, writing nothing, when another process still holds the file's
// lock after `lockWait`.
UserDictionaryWrite AddWordToUserDictionary(const std::filesystem::path& userDictionary, std::u16string_view word,
                                            std::chrono::milliseconds lockWait = kUserDictionaryLockWait);

// A word letter: an ASCII letter, or a code point from 128 to 0xFFFF that
// Unicode calls a letter. Digits and code points above 0xFFFF are not.
bool IsWordLetter(char32_t c);

struct MisspeltWord {
  size_t start = 0;  // byte offsets into the text
  size_t end = 0;
};

// Walks the text's words (letters, with U+0027 and U+2019 inside a word;
// apostrophes at its end are not part of it), skips words of one byte, and
// returns those the checker does not accept. Without an engine, none.
std::vector<MisspeltWord> FindMisspelledWords(SpellChecker& checker, std::string_view utf8Text);

// What the editors look up for the UTF-8 word: its UTF-16 form with every
// U+2019 made U+0027.
std::u16string SpellingLookupWord(std::string_view utf8Word);

// Every "’" of the text replaced by "'".
std::string StraightenApostrophes(std::string_view utf8Text);

// Narrows bytes `start` to `end` of the text to its first letter's start and
// its last letter's end; false when the range holds no letter.
bool TrimToLetters(std::string_view utf8Text, size_t& start, size_t& end);
// True when every character of the non-empty range is a letter or one of the
// two apostrophes.
bool IsLettersAndApostrophes(std::string_view utf8Text, size_t start, size_t end);
// The sentence that holds bytes `start` to `end`: from after a line feed or a
// ".", "!" or "?" followed by white space, to a line break or such a mark;
// at most 600 bytes on each side of the range.
std::string SentenceAroundWord(std::string_view utf8Text, size_t start, size_t end);

// Lines to re-mark after an edit of lines `first` to `last`: one more on each
// side, within 0 to `lastLine`. Empty when there is nothing to re-mark.
struct LineSpan {
  int first = 0;
  int last = 0;
};
std::optional<LineSpan> SpellingRecheckLines(int first, int last, int lastLine);

}  // namespace language
