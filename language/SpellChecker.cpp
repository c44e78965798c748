// The Hunspell engine with the user dictionary, its answers cached per word,
// and the walk over a text's words.
#include "language/SpellChecker.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <hunspell/hunspell.hxx>
#include <system_error>
#include <thread>

#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace language {
namespace {

constexpr size_t kMaxRememberedAnswers = 200000;

std::u16string StraightApostrophes(std::u16string text) {
  for (char16_t& c : text) {
    if (c == u'\u2019') c = u'\'';
  }
  return text;
}

// One character of the text as the editors read it: a lead byte takes its
// continuation bytes when that many remain, without further checks; any other
// byte is one U+FFFD.
char32_t DecodeLenient(std::string_view text, size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  int more = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    c = lead & 0x07;
  }
  if (more == 0 || text.size() - i - 1 < static_cast<size_t>(more)) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= more; ++k) c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += 1 + more;
  return c;
}

bool IsApostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

}  // namespace

bool IsWordLetter(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return c >= 128 && c <= 0xFFFF && platform::unicode::IsLetter(c);
}

SpellChecker::SpellChecker(std::filesystem::path userDictionary) : userDictionary_(std::move(userDictionary)) {}

SpellChecker::~SpellChecker() = default;

void SpellChecker::Initialize(const std::filesystem::path& dictionariesFolder, std::string_view affixName,
                              std::string_view dictionaryName) {
  if (Load(dictionariesFolder / std::filesystem::path(std::string(affixName)),
           dictionariesFolder / std::filesystem::path(std::string(dictionaryName)))) {
    LoadUserDictionary();
  }
}

bool SpellChecker::Load(const std::filesystem::path& affixPath, const std::filesystem::path& dictionaryPath) {
  engine_.reset();
  answers_.clear();
  affixPath_ = affixPath;
  dictionaryPath_ = dictionaryPath;
  engine_ = std::make_unique<Hunspell>(affixPath.c_str(), dictionaryPath.c_str());
  extraWords_ = false;
  return engine_ != nullptr;
}

void SpellChecker::LoadUserDictionary() {
  userDictionaryNotice_.clear();
  if (userDictionary_.empty()) return;
  std::vector<std::uint8_t> bytes;
  try {
    // Read only as a regular file of a word list's size: a pipe would hold
    // the load (and the window's close, which waits for it) for ever.
    bytes = platform::ReadFileBytes(userDictionary_, kMaxUserDictionaryBytes);
  } catch (const std::system_error& error) {
    if (error.code() == std::errc::no_such_file_or_directory) return;  // no words added yet
    const std::u16string cause = error.code() == std::errc::file_too_large
                                     ? u"\"" + platform::PathForDisplay(userDictionary_) + u"\" is larger than 4 MiB."
                                     : platform::Utf8ToUtf16(error.what());
    userDictionaryNotice_ = u"The user dictionary was not loaded: " + cause;
    return;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::u16string word = platform::Utf8ToUtf16(line);
    if (!word.empty()) AddToEngine(word);
  }
}

bool SpellChecker::IsCorrect(std::string_view utf8Word) {
  if (!engine_) return true;
  std::string word(utf8Word);
  if (const auto found = answers_.find(word); found != answers_.end()) return found->second;
  const bool correct = engine_->spell(word);
  if (answers_.size() >= kMaxRememberedAnswers) answers_.clear();  // a book's vocabulary stays far below this
  answers_.emplace(std::move(word), correct);
  return correct;
}

std::vector<std::u16string> SpellChecker::Suggest(std::u16string_view word) {
  std::vector<std::u16string> out;
  if (!engine_ || word.empty()) return out;
  const std::vector<std::string> suggestions = engine_->suggest(ToUtf8(word));
  for (size_t i = 0; i < suggestions.size() && i < kMaxSpellingSuggestions; ++i) out.push_back(platform::Utf8ToUtf16(suggestions[i]));
  return out;
}

void SpellChecker::AddWordToEngine(std::u16string_view word) {
  if (AddToEngine(word)) extraWords_ = true;
}

bool SpellChecker::AddToEngine(std::u16string_view word) {
  if (!engine_) return false;
  const std::string utf8 = ToUtf8(word);
  if (utf8.empty()) return false;
  engine_->add(utf8);
  answers_.clear();  // an added word can change the answers for its case forms too
  return true;
}

void SpellChecker::ReloadWithProjectWords(const std::vector<std::u16string>& projectWords) {
  if (!engine_ || dictionaryPath_.empty()) return;
  // An engine that holds only the words of its files is what loading them
  // again would give, so it is kept (a load takes tens of milliseconds).
  if (extraWords_) {
    const std::filesystem::path affix = affixPath_;
    const std::filesystem::path dictionary = dictionaryPath_;
    Load(affix, dictionary);
    LoadUserDictionary();
  }
  for (const auto& word : projectWords) {
    if (!word.empty()) AddWordToEngine(word);
  }
}

std::string SpellChecker::ToUtf8(std::u16string_view text) { return text.empty() ? std::string() : platform::Utf16ToUtf8(text); }

UserDictionaryWrite AddWordToUserDictionary(const std::filesystem::path& userDictionary, std::u16string_view word,
                                            std::chrono::milliseconds lockWait) {
  const std::string utf8 = SpellChecker::ToUtf8(word);
  if (utf8.empty()) return UserDictionaryWrite::kNothingToWrite;
  if (userDictionary.empty()) return UserDictionaryWrite::kNoUserFolder;
  // Not blocking, so that a pipe in the file's place fails the open instead
  // of waiting for a reader; anything but a regular file is refused.
  const int fd = ::open(userDictionary.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return UserDictionaryWrite::kFailed;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return UserDictionaryWrite::kFailed;
  }
  // Held exclusively while the line is appended, so two writers never
  // interleave their bytes. Another program may keep it for as long as it
  // likes, so the lock is tried until the wait is over instead of awaited.
  const auto giveUp = std::chrono::steady_clock::now() + lockWait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= giveUp) {
      ::close(fd);
      return error == EWOULDBLOCK ? UserDictionaryWrite::kLocked : UserDictionaryWrite::kFailed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A last line without its line end (a hand edit, or a file from
  // elsewhere) gets one first, so the word is not joined to it.
  std::string line = utf8 + '\n';
  char last = '\n';
  if (::fstat(fd, &status) == 0 && status.st_size > 0 && ::pread(fd, &last, 1, status.st_size - 1) == 1 &&
      last != '\n') {
    line.insert(line.begin(), '\n');
  }
  size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ::flock(fd, LOCK_UN);
  const bool closed = ::close(fd) == 0;
  return written == line.size() && closed ? UserDictionaryWrite::kWritten : UserDictionaryWrite::kFailed;
}

std::vector<MisspeltWord> FindMisspelledWords(SpellChecker& checker, std::string_view text) {
  std::vector<MisspeltWord> out;
  if (!checker.HasEngine()) return out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    if (!IsWordLetter(DecodeLenient(text, i))) continue;
    size_t end = i;  // after the last letter
    while (i < text.size()) {
      size_t next = i;
      const char32_t c = DecodeLenient(text, next);
      if (IsWordLetter(c)) {
        end = next;
      } else if (!IsApostrophe(c)) {
        break;
      }
      i = next;
    }
    if (end - start > 1) {
      const std::string word = platform::Utf16ToUtf8(StraightApostrophes(platform::Utf8ToUtf16(text.substr(start, end - start))));
      if (!checker.IsCorrect(word)) out.push_back({start, end});
    }
  }
  return out;
}

std::u16string SpellingLookupWord(std::string_view utf8Word) {
  return StraightApostrophes(platform::Utf8ToUtf16(utf8Word));
}

std::string StraightenApostrophes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 3) == "\xE2\x80\x99") {
      out.push_back('\'');
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool TrimToLetters(std::string_view text, size_t& start, size_t& end) {
  end = std::min(end, text.size());
  if (start >= end) return false;
  const std::string_view range = text.substr(0, end);
  size_t first = std::string_view::npos;
  size_t last = 0;
  for (size_t i = start; i < end;) {
    const size_t at = i;
    if (IsWordLetter(DecodeLenient(range, i))) {
      if (first == std::string_view::npos) first = at;
      last = i;
    }
  }
  if (first == std::string_view::npos) return false;
  start = first;
  end = last;
  return true;
}

bool IsLettersAndApostrophes(std::string_view text, size_t start, size_t end) {
  end = std::min(end, text.size());
  if (start >= end) return false;
  const std::string_view range = text.substr(0, end);
  for (size_t i = start; i < end;) {
    const char32_t c = DecodeLenient(range, i);
    if (!IsWordLetter(c) && !IsApostrophe(c)) return false;
  }
  return true;
}

namespace {

constexpr size_t kSentenceReach = 600;

bool IsSentenceSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsSentenceEnd(char c) { return c == '.' || c == '!' || c == '?'; }

}  // namespace

std::string SentenceAroundWord(std::string_view text, size_t start, size_t end) {
  end = std::min(end, text.size());
  start = std::min(start, end);
  const size_t backLimit = start > kSentenceReach ? start - kSentenceReach : 0;
  size_t from = backLimit;
  for (size_t i = start; i > backLimit; --i) {
    const char c = text[i - 1];
    if (c == '\n' || (IsSentenceEnd(c) && i < text.size() && IsSentenceSpace(text[i]))) {
      from = i;
      break;
    }
  }
  while (from < start && IsSentenceSpace(text[from])) ++from;
  const size_t forwardLimit = std::min(text.size(), end + kSentenceReach);
  size_t to = forwardLimit;
  for (size_t i = end; i < forwardLimit; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      to = i;
      break;
    }
    if (IsSentenceEnd(c) && (i + 1 == text.size() || IsSentenceSpace(text[i + 1]))) {
      to = i + 1;
      break;
    }
  }
  return std::string(text.substr(from, to - from));
}

std::optional<LineSpan> SpellingRecheckLines(int first, int last, int lastLine) {
  if (first < 0 || last < 0 || lastLine < 0) return std::nullopt;
  LineSpan span{std::max(0, first - 1), std::min(last + 1, lastLine)};
  if (span.last < span.first) return std::nullopt;
  return span;
}

}  // namespace language
