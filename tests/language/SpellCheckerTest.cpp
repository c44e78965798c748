// Tests of the spell checker over a tiny Hunspell dictionary: the user
// dictionary, suggestions, words added for the session, and the word walk.
#include "language/SpellChecker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <hunspell/hunspell.hxx>

#include "DictionaryFixture.h"

namespace language {
namespace {

using testing::TempFolder;
using testing::WriteText;

// Runs the spell checker over a tiny dictionary from the test data and over user dictionaries
// written to a temporary folder. A checker takes its user dictionary path when constructed and has
// no engine until Initialize or Load; before that it marks nothing as wrong. Tests of the user
// dictionary therefore write the file first, then construct and initialize a checker that reads
// it. The later tests cover the text functions beneath it, which work on byte offsets into UTF-8.
const std::filesystem::path kData = std::filesystem::path(QUILLFERN_TEST_DATA_DIR) / "language";

// Each TEST_F gets a fixture object of its own, and with it its own folder_ to write user
// dictionaries into.
class SpellCheckerTest : public ::testing::Test {
 protected:
  // Kept apart from construction so that a test can also look at a checker that has no engine yet.
  void Initialize(SpellChecker& checker) { checker.Initialize(kData, "tiny.aff", "tiny.dic"); }
  TempFolder folder_;
};

TEST_F(SpellCheckerTest, ChecksWordsAgainstTheDictionary) {
  SpellChecker checker;
  EXPECT_FALSE(checker.HasEngine());
  EXPECT_TRUE(checker.IsCorrect("zzzz"));  // no engine: nothing is marked
  Initialize(checker);
  ASSERT_TRUE(checker.HasEngine());
  EXPECT_TRUE(checker.IsCorrect("hello"));
  EXPECT_TRUE(checker.IsCorrect("dogs"));
  EXPECT_TRUE(checker.IsCorrect("caf\xC3\xA9"));
  EXPECT_FALSE(checker.IsCorrect("helo"));
  EXPECT_FALSE(checker.IsCorrect("helo"));  // cached answer
  // Initialize takes a folder and bare file names; the path reported back is the joined one.
  EXPECT_EQ(checker.AffixPath(), kData / "tiny.aff");
}

TEST_F(SpellCheckerTest, UserDictionaryLinesEndInLfOrCrLf) {
  // Both texts hold a blank line and end without a line end, so the last word must count even so.
  // A carriage return left on a word would make zorbing unknown in the second file.
  const struct {
    const char* name;
    const char* text;
  } files[] = {{"lf", "zorbing\nflibber\n\nquux"}, {"crlf", "zorbing\r\nflibber\r\n\r\nquux"}};
  for (const auto& file : files) {
    const auto path = folder_ / (std::string(file.name) + ".txt");
    WriteText(path, file.text);
    SpellChecker checker(path);
    Initialize(checker);
    for (const char* word : {"zorbing", "flibber", "quux"}) EXPECT_TRUE(checker.IsCorrect(word)) << file.name << " " << word;
  }
  // A file with no words is no error: the engine loads and knows just the main dictionary.
  WriteText(folder_ / "empty.txt", "");
  SpellChecker empty(folder_ / "empty.txt");
  Initialize(empty);
  EXPECT_FALSE(empty.IsCorrect("zorbing"));
}

// Runs `work` on a thread of its own; one still waiting on the pipe after a
// generous bound fails the test and is let go by opening the pipe's other end.
template <typename Work>
auto RunUnlessStuckOnPipe(const std::filesystem::path& pipe, Work work) {
  // The async policy forces a real thread. Deferred work would not start until get, and the
  // timeout below could not watch it.
  auto pending = std::async(std::launch::async, work);
  if (pending.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
    ADD_FAILURE() << "still waiting on " << pipe;
    // On Linux, opening a named pipe for reading and writing does not block and supplies both
    // ends, so an open stuck in the worker returns. Closing it again lets a reader see the end of
    // the data.
    const int fd = ::open(pipe.c_str(), O_RDWR);
    if (fd >= 0) ::close(fd);
  }
  // Waits for the worker in either case and passes on its result or its exception, so the thread
  // has ended before the caller goes on.
  return pending.get();
}

TEST_F(SpellCheckerTest, AUserDictionaryThatIsNoWordListIsRefusedWithANotice) {
  const auto pipe = folder_ / "pipe.txt";
  // Nobody holds the other end of this pipe, so a plain open for reading would block for ever.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto sized = [&](const char* name, const std::string& start, std::uintmax_t size) {
    const auto path = folder_ / name;
    WriteText(path, start);
    std::filesystem::resize_file(path, size);  // the rest reads as zero bytes
    return path;
  };
  // Padding with line ends brings the file to exactly the permitted size while it still holds one
  // word.
  std::string atLimit = "zorbing\n";
  atLimit.resize(kMaxUserDictionaryBytes, '\n');
  WriteText(folder_ / "at-limit.txt", atLimit);
  // The two sized files differ by a single byte, which pins the limit as inclusive: the maximum is
  // read, one byte more is refused.
  const struct {
    const char* what;
    std::filesystem::path path;
    const char* notice;  // empty: the words are read
  } cases[] = {
      {"a named pipe", pipe, "is a named pipe, not a file."},
      {"a folder", folder_.Path(), "not a file"},
      {"a file past the limit", sized("past.txt", "zorbing\n", kMaxUserDictionaryBytes + 1), "is larger than 4 MiB."},
      {"a file at the limit", folder_ / "at-limit.txt", ""},
      {"a missing file", folder_ / "missing.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases go through the guard, though just the pipe could block. The checker is built in
    // the worker and handed back by pointer, so it can be examined here afterwards.
    auto checker = RunUnlessStuckOnPipe(pipe, [&] {
      auto loaded = std::make_unique<SpellChecker>(c.path);
      Initialize(*loaded);
      return loaded;
    });
    // A refused user dictionary must not cost the main one: the engine still loads and knows its
    // own words.
    ASSERT_TRUE(checker->HasEngine());
    EXPECT_TRUE(checker->IsCorrect("hello"));
    const std::string notice = SpellChecker::ToUtf8(checker->UserDictionaryNotice());
    // No notice is expected both for a file that was read and for one that does not exist, since
    // having no user dictionary yet is normal.
    if (*c.notice == 0) {
      EXPECT_EQ(notice, "");
      continue;
    }
    // The oversized file begins with this very word, so its absence shows that a refused file is
    // not read in part either.
    EXPECT_FALSE(checker->IsCorrect("zorbing"));
    EXPECT_TRUE(notice.starts_with("The user dictionary was not loaded: ")) << notice;
    EXPECT_NE(notice.find(c.path.string()), std::string::npos) << notice;
    EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
  }
  // The loop leaves its quiet cases before looking up a word, because the missing file has none.
  // That the file at the limit was really read is checked here.
  SpellChecker atLimitChecker(folder_ / "at-limit.txt");
  Initialize(atLimitChecker);
  EXPECT_TRUE(atLimitChecker.IsCorrect("zorbing"));
  // Adding a word never waits for a reader of the pipe either.
  EXPECT_EQ(RunUnlessStuckOnPipe(pipe, [&] { return AddWordToUserDictionary(pipe, u"zorbing"); }),
            UserDictionaryWrite::kFailed);
}

TEST_F(SpellCheckerTest, AddingToTheUserDictionaryAppendsOneLine) {
  const auto path = folder_ / "user_dict.txt";
  EXPECT_EQ(AddWordToUserDictionary(path, u"zorbing"), UserDictionaryWrite::kWritten);  // created
  EXPECT_EQ(AddWordToUserDictionary(path, u"caf\u00e9"), UserDictionaryWrite::kWritten);
  // An empty word adds no blank line, as the exact text compared below shows.
  EXPECT_EQ(AddWordToUserDictionary(path, u""), UserDictionaryWrite::kNothingToWrite);
  // Read after all three calls and in binary, so that the comparison sees the bytes as they were
  // written.
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "zorbing\ncaf\xC3\xA9\n");
  // A missing parent folder is not created; the write fails. An empty path has a result of its
  // own, so a caller can tell having no user folder from a failed write.
  EXPECT_EQ(AddWordToUserDictionary(folder_ / "missing" / "user_dict.txt", u"x"), UserDictionaryWrite::kFailed);
  EXPECT_EQ(AddWordToUserDictionary({}, u"x"), UserDictionaryWrite::kNoUserFolder);
  SpellChecker checker(path);
  Initialize(checker);
  EXPECT_TRUE(checker.IsCorrect("zorbing"));
}

// A user dictionary whose last line has no line end (edited by hand) keeps
// that word: the added one goes on a line of its own.
TEST_F(SpellCheckerTest, AddingAfterALastLineWithoutItsEndKeepsBothWords) {
  const auto path = folder_ / "user_dict.txt";
  // A lone carriage return does not count as a line end, so a line feed is put after it as well.
  // Without that line feed the file would read quillfernzorbing, and both words would be lost.
  for (const char* before : {"quillfern", "quillfern\r"}) {
    WriteText(path, before);
    EXPECT_EQ(AddWordToUserDictionary(path, u"zorbing"), UserDictionaryWrite::kWritten);
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, std::string(before) + "\nzorbing\n");
    SpellChecker checker(path);
    Initialize(checker);
    EXPECT_TRUE(checker.IsCorrect("quillfern")) << before;
    EXPECT_TRUE(checker.IsCorrect("zorbing")) << before;
  }
}

// Another program holding the file's lock makes Add to Dictionary give up
// after its wait, with nothing written, instead of waiting for ever.
TEST_F(SpellCheckerTest, AddingGivesUpOnAnotherProgramsLock) {
  const auto path = folder_ / "user_dict.txt";
  WriteText(path, "first\n");
  // Reading access is enough, since flock does not depend on the mode the file was opened with.
  const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  // Locks of flock belong to the open file, so this process's own second
  // open waits for the first as another program's would.
  EXPECT_EQ(AddWordToUserDictionary(path, u"zorbing", std::chrono::milliseconds(50)), UserDictionaryWrite::kLocked);
  ::close(holder);
  // Checked before the second attempt, which does change the file.
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "first\n");
  // Closing the holder released its lock. The same call now succeeds, so the lock alone had
  // stopped it.
  EXPECT_EQ(AddWordToUserDictionary(path, u"zorbing", std::chrono::milliseconds(50)), UserDictionaryWrite::kWritten);
}

TEST_F(SpellCheckerTest, SuggestionsAreCappedAtSix) {
  // Asks Hunspell directly first: six suggestions prove a cap when more were on offer.
  Hunspell direct((kData / "tiny.aff").c_str(), (kData / "tiny.dic").c_str());
  ASSERT_GT(direct.suggest("cat").size(), 6u) << "the fixture must offer more than six";
  SpellChecker checker;
  Initialize(checker);
  const auto suggestions = checker.Suggest(u"cat");
  EXPECT_EQ(suggestions.size(), 6u);
  EXPECT_TRUE(checker.Suggest(u"").empty());
  // A checker that was never initialized has nothing to suggest from and returns an empty list.
  EXPECT_TRUE(SpellChecker().Suggest(u"caat").empty());
}

TEST_F(SpellCheckerTest, AddedWordsLastUntilTheNextLoad) {
  SpellChecker checker;
  Initialize(checker);
  EXPECT_FALSE(checker.IsCorrect("Quillfern"));
  // The word goes into the running engine and not into a file, so the Load below, which builds
  // from the files again, forgets it.
  checker.AddWordToEngine(u"Quillfern");
  EXPECT_TRUE(checker.IsCorrect("Quillfern"));
  checker.Load(kData / "tiny.aff", kData / "tiny.dic");
  EXPECT_FALSE(checker.IsCorrect("Quillfern"));
}

TEST_F(SpellCheckerTest, MissingFilesLeaveAWorkingChecker) {
  SpellChecker checker;
  // Load reports success though neither file exists, and leaves an engine that knows no words.
  // Hence hello is wrong here, while a checker with no engine at all accepts everything.
  EXPECT_TRUE(checker.Load(folder_ / "none.aff", folder_ / "none.dic"));
  EXPECT_FALSE(checker.IsCorrect("hello"));
  EXPECT_TRUE(checker.Suggest(u"hello").empty());
}

// The walk returns half-open byte ranges into the text; cutting them out makes failures readable
// as words.
std::vector<std::string> Misspelt(SpellChecker& checker, const std::string& text) {
  std::vector<std::string> words;
  for (const auto& word : FindMisspelledWords(checker, text)) words.push_back(text.substr(word.start, word.end - word.start));
  return words;
}

TEST_F(SpellCheckerTest, WordWalk) {
  SpellChecker checker;
  Initialize(checker);
  // The tiny dictionary decides what is reported: abc123def abc123xyz is walked as abc, def, abc
  // and xyz, and xyz alone is unknown. The shortest word that is checked is measured in bytes, so
  // x is passed over while a single accented letter of two bytes is looked up.
  struct Case {
    const char* text;
    std::vector<std::string> misspelt;
  } cases[] = {
      {"hello wrold", {"wrold"}},
      {"x y hello", {}},                                           // one-byte words are never checked
      {"don\xE2\x80\x99t", {}},                                    // checked as don't
      {"dogs\xE2\x80\x99 dogs' hello'", {}},                       // trailing apostrophes are not part of the word
      {"abc123def abc123xyz", {"xyz"}},                            // digits split words
      {"\xF0\x9D\x92\xB3\xF0\x9D\x92\xB3 hello", {}},              // letters above U+FFFF are not letters
      {"caf\xC3\xA9 cafe", {"cafe"}},
      {"'hello' \xC3\xA9t\xC3\xA9x", {"\xC3\xA9t\xC3\xA9x"}},
      {"hello\xC3", {}},                                           // a cut sequence is one non-letter
      {"\xC3\xA9 a I", {"\xC3\xA9"}},                               // a two-byte letter alone is checked
      {"rock'n'roll o\xE2\x80\x99" "clock", {"rock'n'roll", "o\xE2\x80\x99" "clock"}},  // one word each
  };
  for (const auto& c : cases) EXPECT_EQ(Misspelt(checker, c.text), c.misspelt) << c.text;
  // Without an engine the walk reports nothing, the same rule IsCorrect follows.
  SpellChecker none;
  EXPECT_TRUE(FindMisspelledWords(none, "wrold").empty());
}

TEST_F(SpellCheckerTest, ReloadKeepsUserAndProjectWordsButNotIgnoredOnes) {
  const auto path = folder_ / "user_dict.txt";
  WriteText(path, "zorbing\r\n");
  SpellChecker checker(path);
  // Called too early this must neither create an engine nor fail.
  checker.ReloadWithProjectWords({u"flibber"});  // no engine yet: nothing
  EXPECT_FALSE(checker.HasEngine());
  Initialize(checker);
  checker.AddWordToEngine(u"quux");  // Ignore All
  // The reload starts from the files and adds the project words. The word ignored a line above
  // lived just in the old engine and goes with it, and the empty entry in the list must do no
  // harm.
  checker.ReloadWithProjectWords({u"flibber", u""});
  EXPECT_TRUE(checker.IsCorrect("zorbing"));
  EXPECT_TRUE(checker.IsCorrect("flibber"));
  EXPECT_FALSE(checker.IsCorrect("quux"));
  // Another book's words replace these; a book without any keeps the engine
  // as its files make it.
  checker.ReloadWithProjectWords({u"blorp"});
  EXPECT_FALSE(checker.IsCorrect("flibber"));
  EXPECT_TRUE(checker.IsCorrect("blorp"));
  // Called twice on purpose: the first call drops the old project words, the second has none to
  // drop or add, and the user dictionary must survive both.
  checker.ReloadWithProjectWords({});
  checker.ReloadWithProjectWords({});
  EXPECT_FALSE(checker.IsCorrect("blorp"));
  EXPECT_TRUE(checker.IsCorrect("zorbing"));
}

TEST(SpellingText, TrimToLettersAndWordShape) {
  // start and end are half-open byte offsets. In the first case 0 to 11 shrinks to 3 to 8, the
  // bytes of hello; in the second 0 to 7 shrinks to 0 to 4, dropping the three bytes of the curly
  // apostrophe.
  const struct {
    std::string text;
    size_t start, end;
    bool found;
    std::string trimmed;
    bool lettersOnly;
  } cases[] = {
      {"  \"hello,\" ", 0, 11, true, "hello", true},
      {"dogs\xE2\x80\x99 bone", 0, 7, true, "dogs", true},
      {"don't", 0, 5, true, "don't", true},
      {"12 -- 34", 0, 8, false, "", false},
      {"two words", 0, 9, true, "two words", false},  // a space is not part of a word
      {"abc123def", 0, 9, true, "abc123def", false},
  };
  for (const auto& c : cases) {
    // Copies, because TrimToLetters moves both ends in place.
    size_t start = c.start, end = c.end;
    ASSERT_EQ(TrimToLetters(c.text, start, end), c.found) << c.text;
    // With no letter in the range there is no word left to cut out or test.
    if (!c.found) continue;
    EXPECT_EQ(c.text.substr(start, end - start), c.trimmed) << c.text;
    EXPECT_EQ(IsLettersAndApostrophes(c.text, start, end), c.lettersOnly) << c.text;
  }
  // An empty range is not a word, although it contains no wrong character.
  EXPECT_FALSE(IsLettersAndApostrophes("abc", 1, 1));
}

TEST(SpellingText, SentenceAroundWord) {
  const std::string text = "First one. Second  word here! Third?\nFourth";
  // Looks the word up by its first occurrence, so each word asked for has to be in the text and
  // not earlier inside another one.
  const auto around = [&](const std::string& word) {
    const size_t at = text.find(word);
    return SentenceAroundWord(text, at, at + word.size());
  };
  // The double space comes back unchanged, so the result is a plain slice of the text.
  EXPECT_EQ(around("word"), "Second  word here!");
  EXPECT_EQ(around("First"), "First one.");
  EXPECT_EQ(around("Third"), "Third?");
  EXPECT_EQ(around("Fourth"), "Fourth");
  // A stop ends a sentence when white space follows it. Bytes 3 to 8 are Smith, right after such a
  // stop with no space, so the slice runs on to both ends.
  EXPECT_EQ(SentenceAroundWord("Mr.Smith went", 3, 8), "Mr.Smith went");  // no space after the stop
  // Reaches at most 600 bytes each way.
  const std::string longText = std::string(700, 'a') + " word " + std::string(700, 'b');
  // The word stands at 701 to 705, so the limit cuts in on both sides and 1204 bytes remain.
  EXPECT_EQ(SentenceAroundWord(longText, 701, 705).size(), 600u + 4 + 600u);
}

TEST(SpellingText, StraightenApostrophes) {
  EXPECT_EQ(StraightenApostrophes("don\xE2\x80\x99t dogs\xE2\x80\x99"), "don't dogs'");
  // Two of the three bytes of a curly apostrophe are not one, and are left as they are.
  EXPECT_EQ(StraightenApostrophes("\xE2\x80"), "\xE2\x80");
  // The literal is split because c is a hexadecimal digit and would otherwise be read as part of
  // the escape before it.
  EXPECT_EQ(SpellingLookupWord("o\xE2\x80\x99" "clock"), u"o'clock");
}

TEST(SpellingText, LinesRecheckedAfterAnEdit) {
  // The recheck takes one line more on each side and stays within the document: 3 to 7 becomes 2
  // to 8, while 0 gains no line above and 20 of 20 none below.
  const struct {
    int first, last, lastLine;
    std::optional<std::pair<int, int>> lines;
  } cases[] = {
      {10, 10, 20, std::pair{9, 11}},
      {0, 0, 20, std::pair{0, 1}},
      {20, 20, 20, std::pair{19, 20}},
      {3, 7, 20, std::pair{2, 8}},
      {0, 0, 0, std::pair{0, 0}},
      {-1, -1, 20, std::nullopt},  // nothing was edited
  };
  for (const auto& c : cases) {
    const auto span = SpellingRecheckLines(c.first, c.last, c.lastLine);
    // Stops on a mismatch, since an absent expected pair could not be read below.
    ASSERT_EQ(span.has_value(), c.lines.has_value()) << c.first;
    if (span) {
      EXPECT_EQ(std::pair(span->first, span->last), *c.lines) << c.first;
    }
  }
}

TEST(IsWordLetter, AsciiAndBmpLetters) {
  EXPECT_TRUE(IsWordLetter(U'a'));
  EXPECT_TRUE(IsWordLetter(U'\u00e9'));
  EXPECT_TRUE(IsWordLetter(U'\u03b1'));
  EXPECT_FALSE(IsWordLetter(U'1'));
  EXPECT_FALSE(IsWordLetter(U'\''));
  // A mathematical script letter, but above U+FFFF and so not counted. The apostrophe is no letter
  // either; the word walk handles it separately.
  EXPECT_FALSE(IsWordLetter(U'\U0001D4B3'));
}

}  // namespace
}  // namespace language
