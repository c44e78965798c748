// The document's files: crash-safe saves with rotating backups, autosaves,
// opening with recovery of a newer autosave, Save As, new documents and the
// untitled autosave that one running instance owns.
#include "document/DocumentLifecycle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DocumentFileWalker.h"
#include "DocumentTestSupport.h"
#include "document/BrindlecastDoc.h"
#include "formats/TextExport.h"
#include "platform/TextConvert.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/TextConvert.h"
#include "platform/KeptFiles.h"
#include "tests/support/LockHoldingProcess.h"
#include "tests/support/ScopedVariable.h"

namespace fs = std::filesystem;
using document::MessageIcon;
using document::QuestionAnswer;

namespace {

// A fresh folder, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "quillfern-doc-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every file in the folder with its content.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files[entry.path().filename().string()] = ReadText(entry.path());
  return files;
}

std::string StoredBytes(CBrindlecastDoc& doc) {
  auto archive = platform::Archive::ForStoring();
  doc.Serialize(archive);
  const auto& bytes = archive.Buffer();
  return std::string(bytes.begin(), bytes.end());
}

// A book file whose one block holds `text`.
std::string BookFile(const std::u16string& text) {
  CBrindlecastDoc doc;
  doc.book.blocks.push_back(doc.NewTextBlock(text, {}));
  return StoredBytes(doc);
}

class FakeLifecycleHost : public document::ILifecycleHost {
 public:
  explicit FakeLifecycleHost(const fs::path& iniPath) : settings(iniPath) {}
  platform::SettingsStore settings;
  document::QuestionAnswer answer = document::QuestionAnswer::kNo;
  std::optional<fs::path> savePath;
  std::vector<std::u16string> questions;
  std::vector<std::pair<std::u16string, MessageIcon>> messages;
  std::vector<std::u16string> suggestedNames;
  std::vector<std::u16string> promptFlowLoads;
  std::vector<fs::path> savedPaths;
  std::vector<std::u16string> statuses;
  int waits = 0;

  platform::ISettingsStore& Settings() override { return settings; }
  document::QuestionAnswer AskYesNoQuestion(std::u16string_view text) override {
    questions.emplace_back(text);
    return answer;
  }
  document::ChangedFileAnswer changedFileAnswer = document::ChangedFileAnswer::kCancel;
  document::ChangedFileAnswer AskAboutChangedFile(std::u16string_view text) override {
    questions.emplace_back(text);
    return changedFileAnswer;
  }
  void ShowMessage(std::u16string_view text, MessageIcon icon) override { messages.emplace_back(text, icon); }
  std::optional<fs::path> ChooseSavePath(std::u16string_view suggestedName) override {
    suggestedNames.emplace_back(suggestedName);
    return savePath;
  }
  void BeginWaitCursor() override { ++waits; }
  void EndWaitCursor() override { --waits; }
  document::NewBookDefaults GetNewBookDefaults() override { return {}; }
  void ReloadPromptFlowSettings(std::u16string_view fileName) override { promptFlowLoads.emplace_back(fileName); }
  void OnPathSaved(const fs::path& path) override { savedPaths.push_back(path); }
  void ShowPendingStatus(std::u16string_view text) override { statuses.emplace_back(text); }

  // The progress of file work: every report, `onReport` run at each, and
  // the work stopped at report `stopAt` (counted from 1; 0 never).
  struct Report {
    document::FileWork work;
    uint64_t done, total;
  };
  std::vector<Report> reports;
  std::function<void()> onReport;
  size_t stopAt = 0;
  std::unique_ptr<document::FileProgress> StartFileProgress(document::FileWork work, const fs::path&) override {
    struct Recorder : document::FileProgress {
      Recorder(FakeLifecycleHost& host, document::FileWork work) : host(host), work(work) {}
      bool Report(uint64_t done, uint64_t total) override {
        host.reports.push_back({work, done, total});
        if (host.onReport) host.onReport();
        return host.reports.size() != host.stopAt;
      }
      FakeLifecycleHost& host;
      document::FileWork work;
    };
    return std::make_unique<Recorder>(*this, work);
  }
};

// Failing system calls for the save: the step named in `failStep` fails.
struct FailingOps {
  static inline std::string failStep;
  static inline std::string failRenameTo;
  static ssize_t Write(int fd, const void* data, size_t size) {
    if (failStep == "write") return errno = ENOSPC, -1;
    return ::write(fd, data, size);
  }
  static int Fsync(int fd) {
    if (failStep == "fsync") return errno = EIO, -1;
    return ::fsync(fd);
  }
  static int Rename(const char* from, const char* to) {
    if (failStep == "rename" && fs::path(to).filename() == failRenameTo) return errno = EACCES, -1;
    return ::rename(from, to);
  }
  static const platform::AtomicFileOps& Ops() {
    static const platform::AtomicFileOps ops{&Write, &Fsync, &Rename};
    return ops;
  }
};

// A scratch HOME with XDG folders inside it, a document with a view and a
// host, and the untitled autosave lock given up afterwards.
struct LifecycleTest : ::testing::Test {
  ScratchFolder scratch;
  testing_support::ScopedVariable home{"HOME", scratch.Path().string()};
  testing_support::ScopedVariable data{"XDG_DATA_HOME", (scratch.Path() / "data").string()};
  testing_support::ScopedVariable config{"XDG_CONFIG_HOME", (scratch.Path() / "config").string()};
  fs::path folder = scratch.Path() / "books";
  FakeLifecycleHost host{scratch.Path() / "Quillfern.ini"};
  docsupport::RecordingView view;
  CBrindlecastDoc doc;

  LifecycleTest() {
    fs::create_directories(folder);
    doc.SetLifecycleHost(&host);
    doc.AddView(&view);
    FailingOps::failStep.clear();
  }
  ~LifecycleTest() override { document::ReleaseUntitledAutosaveLock(); }

  fs::path Book() const { return folder / "Book.qfk"; }
  void SetText(const std::u16string& text) {
    doc.book.blocks.clear();
    doc.book.blocks.push_back(doc.NewTextBlock(text, {}));
  }
  std::u16string FirstText() const { return doc.book.blocks.at(0).LiveVersion()->text.str(); }
  // This window saves the book as "first"; another window on the same file
  // then saves it as "theirs".
  void SaveThenAnotherWindowSaves() {
    SetText(u"first");
    host.savePath = Book();
    ASSERT_TRUE(doc.DoSave({}, true));
    CBrindlecastDoc other;
    other.SetLifecycleHost(&host);
    ASSERT_TRUE(other.OnOpenDocument(Book()));
    other.book.blocks.at(0).versions.at(0).SetText(u"theirs");
    ASSERT_TRUE(other.DoSave(other.pathName, true));
  }
  // Sets a file's modification time `seconds` after a fixed moment.
  static void Age(const fs::path& path, int seconds) {
    static const auto base = fs::file_time_type::clock::now();
    fs::last_write_time(path, base + std::chrono::seconds(seconds));
  }
};

TEST_F(LifecycleTest, SavesRotateTheNumberedBackups) {
  struct Case {
    const char* name;
    int backupCount;
    std::vector<std::string> existing;  // files beside the book before the save, "" the book itself
    std::map<std::string, std::string> expected;
  };
  const std::vector<Case> cases = {
      {"three full", 3, {"", ".bak1", ".bak2", ".bak3"},
       {{"", "new"}, {".bak1", "old"}, {".bak2", "old.bak1"}, {".bak3", "old.bak2"}}},
      {"gap at bak1", 3, {"", ".bak2"}, {{"", "new"}, {".bak1", "old"}, {".bak3", "old.bak2"}}},
      {"count one", 1, {"", ".bak1"}, {{"", "new"}, {".bak1", "old"}}},
      {"count zero", 0, {"", ".bak1"}, {{"", "new"}, {".bak1", "old.bak1"}}},
      {"negative count", -2, {""}, {{"", "new"}}},
      {"first save", 3, {}, {{"", "new"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const std::string& suffix : c.existing) {
      WriteText(document::PathWithSuffix(Book(), suffix), suffix.empty() ? "old" : "old" + suffix);
    }
    const std::string bytes = "new";
    document::SaveFileWithBackups(Book(), std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                  c.backupCount);
    std::map<std::string, std::string> expected;
    for (const auto& [suffix, content] : c.expected) expected["Book.qfk" + suffix] = content;
    EXPECT_EQ(FolderContents(folder), expected);
  }
}

// A count past 99 in the settings (a slip of the keyboard can give two
// thousand million) would have every save look for that many names; the save
// keeps 99 backups and drops the oldest.
TEST_F(LifecycleTest, BackupsAreCappedAtNinetyNine) {
  SetText(u"new words");
  WriteText(Book(), "old");
  for (int k = 1; k <= 99; ++k) WriteText(document::PathWithSuffix(Book(), ".bak" + std::to_string(k)), "old.bak" + std::to_string(k));
  host.settings.WriteInt(u"Files", u"BackupCount", 1000);
  ASSERT_TRUE(doc.OnSaveDocument(Book()));
  const auto files = FolderContents(folder);
  EXPECT_EQ(files.size(), 100u);
  EXPECT_FALSE(files.contains("Book.qfk.bak100"));
  EXPECT_EQ(files.at("Book.qfk.bak1"), "old");
  EXPECT_EQ(files.at("Book.qfk.bak99"), "old.bak98");
}

TEST_F(LifecycleTest, ASaveKeepsThePermissionsOfTheFileItReplaces) {
  WriteText(Book(), "old");
  fs::permissions(Book(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  const std::string bytes = "new";
  document::SaveFileWithBackups(Book(), std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 3);
  EXPECT_EQ(ReadText(Book()), "new");
  for (const fs::path& file : {Book(), document::PathWithSuffix(Book(), ".bak1")}) {
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << file;
  }
}

TEST_F(LifecycleTest, AFailedSaveKeepsTheFileAndItsBackupsByteForByte) {
  struct Case {
    const char* step;
    const char* renameTo;
    int backupCount;
  };
  const std::vector<Case> cases = {
      {"write", "", 3},   {"fsync", "", 3},   {"rename", "Book.qfk", 3},
      {"write", "", 0},   {"fsync", "", 0},   {"rename", "Book.qfk", 0},
  };
  SetText(u"new words");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " with " + std::to_string(c.backupCount) + " backups");
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteText(Book(), BookFile(u"saved words"));
    for (int k = 1; k <= 3; ++k) WriteText(document::PathWithSuffix(Book(), ".bak" + std::to_string(k)), "backup " + std::to_string(k));
    const auto before = FolderContents(folder);
    host.settings.WriteInt(u"Files", u"BackupCount", c.backupCount);
    FailingOps::failStep = c.step;
    FailingOps::failRenameTo = c.renameTo;
    doc.fileOps = &FailingOps::Ops();
    host.messages.clear();

    EXPECT_FALSE(doc.OnSaveDocument(Book()));
    EXPECT_EQ(FolderContents(folder), before);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].second, MessageIcon::kError);
    EXPECT_EQ(host.messages[0].first.rfind(u"Failed to save document.", 0), 0u);
  }
}

TEST_F(LifecycleTest, AFailedRotationIsUndoneAndTheSaveGoesOn) {
  WriteText(Book(), "old");
  WriteText(document::PathWithSuffix(Book(), ".bak1"), "one");
  WriteText(document::PathWithSuffix(Book(), ".bak2"), "two");
  FailingOps::failStep = "rename";
  FailingOps::failRenameTo = "Book.qfk.bak2";  // the second rename of the rotation
  const std::string bytes = "new";
  document::SaveFileWithBackups(Book(), std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 3,
                                &FailingOps::Ops());
  const std::map<std::string, std::string> expected = {{"Book.qfk", "new"}, {"Book.qfk.bak1", "one"}, {"Book.qfk.bak2", "two"}};
  EXPECT_EQ(FolderContents(folder), expected);
}

TEST_F(LifecycleTest, SaveWritesTheBookClearsTheFlagsAndDeletesTheAutosaves) {
  SetText(u"first draft");
  doc.SetModifiedFlag(true);
  const fs::path untitled = document::GetUntitledAutosavePath();
  ASSERT_FALSE(untitled.empty());
  ASSERT_TRUE(doc.WriteAutosave(untitled));
  WriteText(document::PathWithSuffix(Book(), ".autosave"), "stale");

  ASSERT_TRUE(doc.OnSaveDocument(Book()));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_FALSE(doc.dirtySinceAutosave);
  EXPECT_FALSE(fs::exists(document::PathWithSuffix(Book(), ".autosave")));
  EXPECT_FALSE(fs::exists(untitled)) << "an untitled document's first save deletes its autosave";

  CBrindlecastDoc reread;
  reread.SetLifecycleHost(&host);
  ASSERT_TRUE(reread.OnOpenDocument(Book()));
  EXPECT_EQ(reread.book.blocks.at(0).LiveVersion()->text.str(), u"first draft");
  EXPECT_EQ(reread.title, u"Book.qfk");
}

// A paragraph too long for one block is imported cut into blocks; saved,
// autosaved and opened again it is still one paragraph, and every file
// holds block records of version 10.
TEST_F(LifecycleTest, ACutParagraphIsOneParagraphAfterSavingAndOpening) {
  std::u16string paragraph;
  for (int i = 0; i < 40; ++i) paragraph += u"The tide came in slowly over the flat sand, and the gulls rose again. ";
  paragraph.pop_back();
  std::u16string next;
  for (int i = 0; i < 5; ++i) next += u"Night fell on the harbour, and the boats knocked gently at their moorings. ";
  next.pop_back();
  document::ImportConvertedMarkdown(doc, {docsupport::MarkdownOnly(u"# The Shore\n\n" + paragraph + u"\n\n" + next)});
  size_t continuing = 0;
  for (const auto& block : doc.book.blocks) continuing += block.continuation != kContinuationNone;
  ASSERT_GT(continuing, 0u);
  const std::u16string printed = formats::BuildPlainText(doc.book, u"\n\n");
  ASSERT_NE(printed.find(u"\n\n" + paragraph + u"\n\n" + next), std::u16string::npos) << platform::Utf16ToUtf8(printed);

  ASSERT_TRUE(doc.OnSaveDocument(Book()));
  const fs::path autosave = folder / "Book.qfk.autosave";
  ASSERT_TRUE(doc.WriteAutosave(autosave));
  for (const fs::path& file : {Book(), autosave}) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<uint8_t> bytes = platform::ReadFileBytes(file);
    ASSERT_NO_THROW(filewalk::WalkDocument(bytes));
    CBrindlecastDoc reopened;
    platform::Archive archive = platform::Archive::ForLoading(bytes);
    reopened.Serialize(archive);
    EXPECT_EQ(formats::BuildPlainText(reopened.book, u"\n\n"), printed);
  }
}

TEST_F(LifecycleTest, AFailedAutosaveKeepsThePreviousOneAndNoTemporaryFile) {
  SetText(u"draft");
  const fs::path autosave = document::PathWithSuffix(Book(), ".autosave");
  ASSERT_TRUE(doc.WriteAutosave(autosave));
  const auto before = FolderContents(folder);
  SetText(u"changed");
  for (const char* step : {"write", "fsync", "rename"}) {
    SCOPED_TRACE(step);
    FailingOps::failStep = step;
    FailingOps::failRenameTo = "Book.qfk.autosave";
    doc.fileOps = &FailingOps::Ops();
    EXPECT_FALSE(doc.WriteAutosave(autosave));
    EXPECT_EQ(FolderContents(folder), before);
  }
  doc.fileOps = nullptr;
  doc.SetModifiedFlag(true);
  ASSERT_TRUE(doc.WriteAutosave(autosave));
  EXPECT_TRUE(doc.IsModified()) << "an autosave leaves the modified flag alone";
  EXPECT_EQ(ReadText(autosave), StoredBytes(doc));
}

TEST_F(LifecycleTest, OpeningDecidesAboutTheAutosaveBesideTheFile) {
  struct Case {
    const char* name;
    int autosaveAge;  // seconds relative to the file
    bool corruptAutosave;
    QuestionAnswer answer;
    bool asked;
    std::u16string text;
    bool modified;
    bool autosaveKept;
    size_t messages;
  };
  const std::vector<Case> cases = {
      {"older autosave", -60, false, QuestionAnswer::kYes, false, u"saved", false, false, 0},
      {"same time", 0, false, QuestionAnswer::kYes, false, u"saved", false, false, 0},
      {"newer, Yes", 60, false, QuestionAnswer::kYes, true, u"autosaved", true, true, 0},
      {"newer, No", 60, false, QuestionAnswer::kNo, true, u"saved", false, false, 0},
      {"newer, Yes, unreadable", 60, true, QuestionAnswer::kYes, true, u"saved", false, true, 1},
      // Escape answers neither: the backup stays for the next open.
      {"newer, dismissed", 60, false, QuestionAnswer::kDismissed, true, u"saved", false, true, 0},
      // Nothing says an older backup that cannot be read is the file's past.
      {"older, unreadable", -60, true, QuestionAnswer::kYes, false, u"saved", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path autosave = document::PathWithSuffix(Book(), ".autosave");
    WriteText(Book(), BookFile(u"saved"));
    WriteText(autosave, c.corruptAutosave ? std::string("\x03\x00", 2) : BookFile(u"autosaved"));
    Age(Book(), 0);
    Age(autosave, c.autosaveAge);
    host.answer = c.answer;
    host.questions.clear();
    host.messages.clear();

    ASSERT_TRUE(doc.OnOpenDocument(Book()));
    EXPECT_EQ(host.questions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_NE(host.questions[0].find(u"An automatic backup of \"Book.qfk\" exists"), std::u16string::npos);
    }
    EXPECT_EQ(FirstText(), c.text);
    EXPECT_EQ(doc.IsModified(), c.modified);
    EXPECT_EQ(doc.pathName, Book()) << "a restored document saves to the file, not its autosave";
    EXPECT_EQ(fs::exists(autosave), c.autosaveKept);
    if (c.answer == QuestionAnswer::kDismissed) {
      EXPECT_NE(doc.GetAutosavePath(), autosave) << "the document's own autosaves would write over it";
    }
    EXPECT_EQ(host.messages.size(), c.messages);
    EXPECT_EQ(view.hints.back().first, HintDocumentReloaded);
    fs::remove(autosave);
  }
}

TEST_F(LifecycleTest, OpeningAnotherFileDeletesTheLeavingDocumentsAutosave) {
  WriteText(Book(), BookFile(u"one"));
  const fs::path other = folder / "Other.qfk";
  WriteText(other, BookFile(u"two"));
  ASSERT_TRUE(doc.OnOpenDocument(Book()));
  doc.SetModifiedFlag(true);
  ASSERT_TRUE(doc.WriteAutosave(doc.GetAutosavePath()));
  doc.lastAutosaveTick = 1234;

  ASSERT_TRUE(doc.OnOpenDocument(other));
  EXPECT_FALSE(fs::exists(document::PathWithSuffix(Book(), ".autosave")));
  EXPECT_EQ(doc.lastAutosaveTick, 0u);
  EXPECT_FALSE(doc.dirtySinceAutosave);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(FirstText(), u"two");
}

TEST_F(LifecycleTest, ANewerFileGetsItsOwnMessageAndChangesNothing) {
  SetText(u"current");
  auto archive = platform::Archive::ForStoring();
  archive.WriteI32(CBrindlecastDoc::kOuterRecordVersion + 1);
  const std::string newer(archive.Buffer().begin(), archive.Buffer().end());
  WriteText(Book(), newer);

  EXPECT_FALSE(doc.OnOpenDocument(Book()));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first,
            u"\"Book.qfk\" was saved by a newer version of Quillfern and cannot be opened by this one.\n\nUpdate "
            u"Quillfern to open it. The file has not been changed.");
  EXPECT_EQ(host.messages[0].second, MessageIcon::kWarning);
  EXPECT_EQ(ReadText(Book()), newer);
  EXPECT_EQ(FirstText(), u"current");
  EXPECT_TRUE(doc.pathName.empty());
}

// The first four bytes of a document are its record version: one a later
// program may write gets the newer-version message; a text file, or any
// file whose bytes read as a version far beyond that, is said not to be a
// document at all. Each open changes neither the file nor the book.
TEST_F(LifecycleTest, AFileThatIsNotADocumentIsSaidToBeNone) {
  const auto versionBytes = [](int32_t version) {
    auto archive = platform::Archive::ForStoring();
    archive.WriteI32(version);
    archive.WriteI32(1);
    return std::string(archive.Buffer().begin(), archive.Buffer().end());
  };
  const std::u16string notADocument =
      u"\"Book.qfk\" is not a Quillfern document and cannot be opened.\n\nThe file has not been changed.";
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string message;
    MessageIcon icon;
  };
  const Case cases[] = {
      {"text", "Chapter One\r\n\r\nIt was a dark night.\r\n", notADocument, MessageIcon::kWarning},
      {"version 1001", versionBytes(1001), notADocument, MessageIcon::kWarning},
      {"version 1000", versionBytes(1000), CBrindlecastDoc::FormatNewerVersionMessage(Book()), MessageIcon::kWarning},
      {"bytes 00 00 00 80", versionBytes(std::numeric_limits<int32_t>::min()),
       u"Failed to open document.\n\nBad document record version -2147483648.", MessageIcon::kError},
      {"empty", "", u"Failed to open document.\n\nUnexpected end of file at byte 0.", MessageIcon::kError},
  };
  SetText(u"current");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(Book(), c.bytes);
    host.messages.clear();
    EXPECT_FALSE(doc.OnOpenDocument(Book()));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first, c.message);
    EXPECT_EQ(host.messages[0].second, c.icon);
    EXPECT_EQ(ReadText(Book()), c.bytes);
    EXPECT_EQ(FirstText(), u"current");
    EXPECT_TRUE(doc.pathName.empty());
  }
}

TEST(DocumentLifecycleNames, NewerVersionMessageShowsTheFileName) {
  const std::vector<std::pair<fs::path, std::u16string>> cases = {
      {"/home/ann/Books/Novel.qfk", u"Novel.qfk"},
      {"Novel.qfk", u"Novel.qfk"},
      {"/home/ann/Über Büchern.qfk", u"Über Büchern.qfk"},
      {"/home/ann/Two\nLines.qfk", u"Two\\nLines.qfk"},
  };
  for (const auto& [path, name] : cases) {
    const std::u16string text = CBrindlecastDoc::FormatNewerVersionMessage(path);
    EXPECT_EQ(text.substr(0, name.size() + 2), u"\"" + name + u"\"") << path;
  }
}

// A name that is not UTF-8 cannot become the title or a message, so the
// open is refused before the book, its undo steps or its autosave change.
TEST_F(LifecycleTest, AnOpenRefusedForItsNameLeavesTheBookAsItWas) {
  WriteText(Book(), BookFile(u"mine"));
  ASSERT_TRUE(doc.OnOpenDocument(Book()));
  ASSERT_TRUE(doc.SetBlockNote(doc.book.blocks.at(0).id, u"a note"));
  ASSERT_TRUE(doc.WriteAutosave(doc.GetAutosavePath()));
  doc.lastAutosaveTick = 1234;
  const std::string autosave = ReadText(doc.GetAutosavePath());
  const fs::path badName = folder / "Bad\xFF\xFEname.qfk";
  WriteText(badName, BookFile(u"theirs"));
  host.messages.clear();

  EXPECT_FALSE(doc.OnOpenDocument(badName));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first,
            u"Failed to open document.\n\n\"" + platform::PathForDisplay(folder) +
                u"/Bad\uFFFD\uFFFDname.qfk\" cannot be opened: its path is not valid UTF-8. Rename the file or its "
                u"folder and open it again.");
  EXPECT_EQ(doc.pathName, Book());
  EXPECT_EQ(doc.title, u"Book.qfk");
  EXPECT_EQ(FirstText(), u"mine");
  EXPECT_EQ(doc.book.blocks.at(0).note, u"a note");
  EXPECT_EQ(doc.UndoSteps().size(), 1u);
  EXPECT_EQ(doc.lastAutosaveTick, 1234u);
  EXPECT_EQ(ReadText(doc.GetAutosavePath()), autosave);
  EXPECT_TRUE(fs::exists(badName));
}

TEST(DocumentLifecycleNames, SaveDialogNameComesFromThePathOrTheTitle) {
  struct Case {
    fs::path pathName;
    std::u16string title;
    bool replace;
    std::u16string expected;
  };
  const std::u16string longTitle(300, u'x');
  std::u16string pairAtCut(255, u'y');
  pairAtCut += u"\U0001F600z";  // the pair's high half is unit 256
  const std::vector<Case> cases = {
      {"/books/Novel.qfk", u"Novel.qfk", true, u"/books/Novel.qfk"},
      {{}, u"Chapter 1: Draft", true, u"Chapter 1.qfk"},
      {{}, u"Before/After", true, u"Before.qfk"},
      {{}, u"Back\\slash", true, u"Back.qfk"},
      {{}, u"Untitled", true, u"Untitled.qfk"},
      {{}, u"Untitled", false, u""},
      {{}, longTitle, true, std::u16string(256, u'x') + u".qfk"},
      {{}, pairAtCut, true, std::u16string(255, u'y') + u".qfk"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(document::SaveDialogName(c.pathName, c.title, c.replace), c.expected);
  }
}

TEST_F(LifecycleTest, SaveAsAsksForAPathAndRemembersItsFolder) {
  SetText(u"words");
  doc.title = u"Chapter 1: Draft";
  host.savePath.reset();
  EXPECT_FALSE(doc.DoSave({}, true)) << "cancelled";
  ASSERT_EQ(host.suggestedNames.size(), 1u);
  EXPECT_EQ(host.suggestedNames[0], u"Chapter 1.qfk");

  host.savePath = Book();
  ASSERT_TRUE(doc.DoSave({}, true));
  EXPECT_EQ(doc.pathName, Book());
  EXPECT_EQ(doc.title, u"Book.qfk");
  EXPECT_EQ(host.savedPaths, std::vector<fs::path>{Book()});
  EXPECT_EQ(host.settings.GetString(u"FileDialogs", u"DocumentFolder", u""), folder.u16string());
  EXPECT_EQ(host.waits, 0) << "the wait cursor comes in pairs";

  // A copy saved elsewhere neither becomes the document's path nor makes
  // the document clean.
  const fs::path copy = folder / "Copy.qfk";
  doc.SetModifiedFlag(true);
  ASSERT_TRUE(doc.DoSave(copy, false));
  EXPECT_EQ(doc.pathName, Book());
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(doc.dirtySinceAutosave);
  EXPECT_EQ(ReadText(copy), ReadText(Book()));
}

// Two windows on one book: the other saves first, then this one saves. Its
// save asks, and the other's file survives unless the answer is Yes.
TEST_F(LifecycleTest, ASaveOverAFileChangedOnDiskAsksFirst) {
  using document::ChangedFileAnswer;
  struct Case {
    const char* name;
    ChangedFileAnswer answer;
    bool saved;
    std::u16string inBook;  // the text Book.qfk holds afterwards
  };
  const Case cases[] = {
      {"cancel", ChangedFileAnswer::kCancel, false, u"theirs"},
      {"overwrite", ChangedFileAnswer::kOverwrite, true, u"mine"},
      {"another name", ChangedFileAnswer::kSaveElsewhere, true, u"theirs"},
  };
  const fs::path elsewhere = folder / "Mine.qfk";
  const auto textIn = [&](const fs::path& path) {
    CBrindlecastDoc reader;
    reader.SetLifecycleHost(&host);
    return reader.OnOpenDocument(path) ? reader.book.blocks.at(0).LiveVersion()->text.str() : u"(unreadable)";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(elsewhere);
    ASSERT_NO_FATAL_FAILURE(SaveThenAnotherWindowSaves());
    host.questions.clear();
    host.changedFileAnswer = c.answer;
    host.savePath = elsewhere;
    SetText(u"mine");
    EXPECT_EQ(doc.DoSave(doc.pathName, true), c.saved);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_TRUE(host.questions[0].starts_with(u"\"Book.qfk\" has changed on disk")) << platform::Utf16ToUtf8(host.questions[0]);
    EXPECT_EQ(textIn(Book()), c.inBook);
    if (c.answer == ChangedFileAnswer::kSaveElsewhere) {
      EXPECT_EQ(textIn(elsewhere), u"mine");
      EXPECT_EQ(doc.pathName, elsewhere);
    }
    // Once saved, the file is this document's again: no more questions.
    if (c.saved) {
      host.questions.clear();
      EXPECT_TRUE(doc.DoSave(doc.pathName, true));
      EXPECT_TRUE(host.questions.empty());
    }
  }

  // A save that cannot ask (a script's or a recipe's save of the book)
  // fails instead of writing over the other's work, and says why.
  SetText(u"first");
  host.savePath = Book();
  ASSERT_TRUE(doc.DoSave({}, true));
  WriteText(Book(), BookFile(u"written in place by another program"));
  host.messages.clear();
  EXPECT_FALSE(doc.OnSaveDocument(Book()));
  EXPECT_EQ(textIn(Book()), u"written in place by another program");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].first.find(u"\"Book.qfk\" has changed on disk"), std::u16string::npos);
}

// Another program rewrites the book in place with as many bytes and puts
// its modification time back, as "rsync --inplace -t" does: the change time
// still tells, and the save refuses.
TEST_F(LifecycleTest, ARewriteInPlaceWithItsTimePutBackIsStillAChange) {
  SetText(u"first");
  host.savePath = Book();
  ASSERT_TRUE(doc.DoSave({}, true));
  std::string theirs = ReadText(Book());
  const size_t text = theirs.find(std::string("f\0i\0r\0s\0t\0", 10));
  ASSERT_NE(text, std::string::npos);
  theirs.replace(text, 10, std::string("o\0t\0h\0e\0r\0", 10));
  struct stat saved {};
  ASSERT_EQ(::stat(Book().c_str(), &saved), 0);
  // The file system's clock may be coarse: the rewrite is repeated until
  // its change time has moved on from the save's.
  struct stat now {};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int fd = ::open(Book().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, theirs.data(), theirs.size(), 0), static_cast<ssize_t>(theirs.size()));
    ::close(fd);
    const struct timespec times[2] = {saved.st_atim, saved.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, Book().c_str(), times, 0), 0);
    ASSERT_EQ(::stat(Book().c_str(), &now), 0);
    if (now.st_ctim.tv_sec != saved.st_ctim.tv_sec || now.st_ctim.tv_nsec != saved.st_ctim.tv_nsec) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(now.st_size, saved.st_size);
  ASSERT_EQ(now.st_mtim.tv_sec, saved.st_mtim.tv_sec);
  ASSERT_EQ(now.st_mtim.tv_nsec, saved.st_mtim.tv_nsec);
  ASSERT_EQ(now.st_ino, saved.st_ino);

  SetText(u"mine");
  host.messages.clear();
  EXPECT_FALSE(doc.OnSaveDocument(Book()));
  EXPECT_EQ(ReadText(Book()), theirs);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].first.find(u"\"Book.qfk\" has changed on disk"), std::u16string::npos);
}

// A chmod or a hard link made by a backup tool moves only the change time:
// the bytes are the ones this document wrote, so the save goes ahead
// without asking. (A rewrite in place with its times put back is still
// asked about, above.)
TEST_F(LifecycleTest, AChangeOfMetadataAloneIsNotAskedAbout) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const fs::path link = folder / "Book.qfk.backup";
  const Case cases[] = {
      {"chmod", [&] { fs::permissions(Book(), fs::perms::group_write, fs::perm_options::add); }},
      {"hard link", [&] { fs::remove(link), fs::create_hard_link(Book(), link); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText(u"first");
    host.savePath = Book();
    ASSERT_TRUE(doc.DoSave({}, true));
    struct stat saved {};
    ASSERT_EQ(::stat(Book().c_str(), &saved), 0);
    // The file system's clock may be coarse: the change is repeated until
    // the change time has moved on from the save's.
    struct stat now {};
    for (int attempt = 0; attempt < 1000; ++attempt) {
      c.change();
      ASSERT_EQ(::stat(Book().c_str(), &now), 0);
      if (now.st_ctim.tv_sec != saved.st_ctim.tv_sec || now.st_ctim.tv_nsec != saved.st_ctim.tv_nsec) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(now.st_ctim.tv_nsec + now.st_ctim.tv_sec * 1'000'000'000LL,
              saved.st_ctim.tv_nsec + saved.st_ctim.tv_sec * 1'000'000'000LL);

    SetText(u"mine");
    host.questions.clear();
    host.messages.clear();
    EXPECT_TRUE(doc.DoSave(doc.pathName, true));
    EXPECT_TRUE(host.questions.empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_NE(ReadText(Book()).find(std::string("m\0i\0n\0e\0", 8)), std::string::npos);
    // A real change of the bytes after that is still asked about.
    WriteText(Book(), BookFile(u"written in place by another program"));
    SetText(u"again");
    EXPECT_FALSE(doc.DoSave(doc.pathName, true));
    EXPECT_EQ(host.questions.size(), 1u);
    fs::remove(Book());
  }
  fs::remove(link);
}

TEST_F(LifecycleTest, AFailedSaveAsKeepsTheFileThatWasThere) {
  const fs::path target = folder / "Theirs.qfk";
  WriteText(target, "the user's other book");
  SetText(u"words");
  host.savePath = target;
  FailingOps::failStep = "rename";
  FailingOps::failRenameTo = "Theirs.qfk";
  doc.fileOps = &FailingOps::Ops();
  for (int count : {3, 0}) {
    host.settings.WriteInt(u"Files", u"BackupCount", count);
    EXPECT_FALSE(doc.DoSave({}, true));
    EXPECT_EQ(FolderContents(folder), (std::map<std::string, std::string>{{"Theirs.qfk", "the user's other book"}}));
    EXPECT_TRUE(doc.pathName.empty());
  }
}

// Save As under another name takes the autosave of the name it leaves
// along (what it held is in the new file), so opening the old file again
// offers nothing to recover; a copy saved elsewhere leaves the document's own
// autosave alone.
TEST_F(LifecycleTest, SaveAsTakesAwayTheAutosaveOfTheNameItLeaves) {
  SetText(u"saved");
  host.savePath = Book();
  ASSERT_TRUE(doc.DoSave({}, true));
  SetText(u"changed since");
  doc.SetModifiedFlag(true);
  const fs::path autosave = folder / "Book.qfk.autosave";
  ASSERT_TRUE(doc.WriteAutosave(doc.GetAutosavePath()));
  doc.lastAutosaveTick = 1;
  Age(Book(), 0);
  Age(autosave, 10);

  ASSERT_TRUE(doc.DoSave(folder / "Copy.qfk", false));
  EXPECT_TRUE(fs::exists(autosave));

  host.savePath = folder / "Renamed.qfk";
  ASSERT_TRUE(doc.DoSave({}, true));
  EXPECT_FALSE(fs::exists(autosave));
  EXPECT_FALSE(fs::exists(folder / "Renamed.qfk.autosave"));

  CBrindlecastDoc again;
  again.SetLifecycleHost(&host);
  host.answer = QuestionAnswer::kYes;
  ASSERT_TRUE(again.OnOpenDocument(Book()));
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(again.book.blocks.at(0).LiveVersion()->text.str(), u"saved");
  EXPECT_FALSE(again.IsModified());
}

// Save finds the file saved meanwhile by another window and is told to save
// under another name: the autosave of the name it leaves (this window's
// unsaved text) goes along, as with Save As, so opening the file the other
// window saved offers nothing of this window's to recover.
TEST_F(LifecycleTest, SavingElsewhereOverAChangedFileTakesAwayTheAutosaveOfTheNameItLeaves) {
  ASSERT_NO_FATAL_FAILURE(SaveThenAnotherWindowSaves());
  SetText(u"mine, not saved yet");
  doc.SetModifiedFlag(true);
  const fs::path autosave = folder / "Book.qfk.autosave";
  ASSERT_EQ(doc.GetAutosavePath(), autosave);
  ASSERT_TRUE(doc.WriteAutosave(autosave));
  doc.lastAutosaveTick = 1;
  Age(Book(), 0);
  Age(autosave, 10);

  host.changedFileAnswer = document::ChangedFileAnswer::kSaveElsewhere;
  host.savePath = folder / "Mine.qfk";
  ASSERT_TRUE(doc.DoSave(doc.pathName, true));
  EXPECT_EQ(doc.pathName, folder / "Mine.qfk");
  EXPECT_FALSE(fs::exists(autosave));
  EXPECT_FALSE(fs::exists(folder / "Mine.qfk.autosave"));

  host.questions.clear();
  host.answer = QuestionAnswer::kYes;
  CBrindlecastDoc again;
  again.SetLifecycleHost(&host);
  ASSERT_TRUE(again.OnOpenDocument(Book()));
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(again.book.blocks.at(0).LiveVersion()->text.str(), u"theirs");
  EXPECT_FALSE(again.IsModified());
}

TEST_F(LifecycleTest, NewDocumentStartsFreshAndDeletesTheLeavingAutosave) {
  WriteText(Book(), BookFile(u"old book"));
  ASSERT_TRUE(doc.OnOpenDocument(Book()));
  doc.book.title = u"Old title";
  doc.SetModifiedFlag(true);
  ASSERT_TRUE(doc.WriteAutosave(doc.GetAutosavePath()));
  doc.lastAutosaveTick = 99;
  ASSERT_TRUE(doc.SetEditVersionText(doc.book.blocks[0].id, u"edited"));

  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_FALSE(fs::exists(document::PathWithSuffix(Book(), ".autosave")));
  EXPECT_TRUE(doc.pathName.empty());
  EXPECT_EQ(doc.title, u"Untitled");
  EXPECT_FALSE(doc.IsModified());
  EXPECT_FALSE(doc.dirtySinceAutosave);
  EXPECT_EQ(doc.lastAutosaveTick, 0u);
  EXPECT_TRUE(doc.UndoSteps().empty());
  EXPECT_TRUE(doc.book.title.empty());
  ASSERT_EQ(doc.book.blocks.size(), 1u);
  EXPECT_EQ(FirstText(), u"");
  EXPECT_EQ(doc.book.selectedBlockId, doc.book.blocks[0].id);
  EXPECT_TRUE(doc.book.docxPageNumbers);
  EXPECT_EQ(host.promptFlowLoads.back(), u"default_prompt_flow_settings.json");
  EXPECT_EQ(view.hints.back().first, HintDocumentReloaded);
}

// A document bound to the program takes the Chunking settings it keeps:
// stored lengths as unsigned numbers (-1 is the largest), the chapter switch,
// and the quote style of books that store none (above 2 reads as detect).
TEST(DocumentLifecycleSettings, ADocumentTakesTheProgramsChunkingWhenMade) {
  struct Case {
    std::vector<std::pair<std::u16string, int>> stored;
    formats::ImportChunkingOptions chunking;
    int32_t quoteNormalization;
  };
  const Case cases[] = {
      {{}, {200, 1200, 200, true}, 1},
      {{{u"OrphanMaxLength", 0}, {u"MaxBlockLength", 3000}, {u"MaxHeadingLength", -1}, {u"DetectChapters", 0},
        {u"QuoteNormalization", 2}},
       {0, 3000, 4294967295u, false},
       2},
      {{{u"DetectChapters", 7}, {u"QuoteNormalization", 7}}, {200, 1200, 200, true}, 0},
      {{{u"QuoteNormalization", -1}}, {200, 1200, 200, true}, 0},
  };
  for (const auto& c : cases) {
    FakeLifecycleHost host("unsaved.ini");
    for (const auto& [name, value] : c.stored) host.settings.WriteInt(u"Chunking", name, value);
    CBrindlecastDoc doc;
    doc.SetLifecycleHost(&host);
    EXPECT_EQ(doc.chunking.orphanMaxLength, c.chunking.orphanMaxLength);
    EXPECT_EQ(doc.chunking.maxBlockLength, c.chunking.maxBlockLength);
    EXPECT_EQ(doc.chunking.maxHeadingLength, c.chunking.maxHeadingLength);
    EXPECT_EQ(doc.chunking.detectChapters, c.chunking.detectChapters);
    EXPECT_EQ(doc.chunking.quoteMode, 0);
    EXPECT_EQ(doc.legacyQuoteNormalization, c.quoteNormalization);
  }
}

TEST_F(LifecycleTest, ClosingDeletesTheAutosave) {
  WriteText(Book(), BookFile(u"book"));
  ASSERT_TRUE(doc.OnOpenDocument(Book()));
  ASSERT_TRUE(doc.WriteAutosave(doc.GetAutosavePath()));
  doc.OnCloseDocument();
  EXPECT_FALSE(fs::exists(document::PathWithSuffix(Book(), ".autosave")));
  EXPECT_TRUE(fs::exists(Book()));
}

TEST_F(LifecycleTest, UntitledAutosaveLivesInAPrivateFolder) {
  const fs::path path = document::GetUntitledAutosavePath();
  EXPECT_EQ(path, scratch.Path() / "data" / "Quillfern" / "autosave" / "Untitled.qfk.autosave");
  EXPECT_EQ(fs::status(path.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(doc.GetAutosavePath(), path);
  doc.pathName = Book();
  EXPECT_EQ(doc.GetAutosavePath(), folder / "Book.qfk.autosave");
}

TEST_F(LifecycleTest, StartUpRecoveryOfTheUntitledAutosave) {
  struct Case {
    const char* name;
    QuestionAnswer answer;
    bool corrupt;
    bool recovered;
    bool fileKept;
  };
  const std::vector<Case> cases = {
      {"Yes", QuestionAnswer::kYes, false, true, false},
      {"No", QuestionAnswer::kNo, false, false, false},
      {"Yes, unreadable", QuestionAnswer::kYes, true, false, true},
      // Escape answers neither: the backup stays for the next start.
      {"dismissed", QuestionAnswer::kDismissed, false, false, true},
  };
  const std::string lost = BookFile(u"lost work");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path untitled = document::GetUntitledAutosavePath();
    WriteText(untitled, c.corrupt ? std::string("\x01", 1) : lost);
    host.answer = c.answer;
    host.questions.clear();
    doc.pathName.clear();

    EXPECT_EQ(doc.RecoverUntitledAutosave(), c.recovered);
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(fs::exists(untitled), c.fileKept);
    if (c.recovered) {
      EXPECT_EQ(FirstText(), u"lost work");
      EXPECT_TRUE(doc.pathName.empty());
      EXPECT_EQ(doc.title, u"Recovered Document");
      EXPECT_TRUE(doc.IsModified());
      EXPECT_EQ(doc.GetAutosavePath(), untitled);
    }
    if (c.answer == QuestionAnswer::kDismissed) {
      EXPECT_EQ(ReadText(untitled), lost);
      EXPECT_NE(doc.GetAutosavePath(), untitled) << "the document's own autosaves would write over it";
    }
    fs::remove(untitled);
  }
  host.questions.clear();
  EXPECT_FALSE(doc.RecoverUntitledAutosave()) << "nothing to recover";
  EXPECT_TRUE(host.questions.empty());
}

// A second instance, started while another owns the untitled autosave,
// backs up its untitled document under the next name, and keeps that name
// when the first ends: the first's backup is neither written over nor
// deleted by it.
TEST_F(LifecycleTest, ASecondInstanceLeavesTheFirstInstancesUntitledAutosaveAlone) {
  const fs::path untitled = document::GetUntitledAutosavePath();
  document::ReleaseUntitledAutosaveLock();
  const std::string firsts = BookFile(u"the other instance's work");
  WriteText(untitled, firsts);
  testing_support::LockHoldingProcess first(document::PathWithSuffix(untitled, ".lock"));
  ASSERT_TRUE(first.Held());

  const fs::path own = untitled.parent_path() / "Untitled-2.qfk.autosave";
  EXPECT_EQ(document::GetUntitledAutosavePath(), own);
  EXPECT_FALSE(doc.RecoverUntitledAutosave());
  EXPECT_TRUE(host.questions.empty());
  SetText(u"mine");
  doc.SetModifiedFlag(true);
  ASSERT_EQ(doc.GetAutosavePath(), own);
  ASSERT_TRUE(doc.WriteAutosave(doc.GetAutosavePath()));

  first.End();
  EXPECT_EQ(document::GetUntitledAutosavePath(), own) << "the name stays this instance's";
  SetText(u"mine, later");
  ASSERT_TRUE(doc.WriteAutosave(doc.GetAutosavePath()));
  EXPECT_EQ(ReadText(own), StoredBytes(doc));
  ASSERT_TRUE(doc.OnSaveDocument(Book()));
  EXPECT_FALSE(fs::exists(own));
  EXPECT_EQ(ReadText(untitled), firsts) << "not this instance's file to write or delete";
}

// The lock file goes only while the name still leads to the file this
// instance locked: one another instance made and locked after the first was
// removed from under it stays, and its lock holds.
TEST_F(LifecycleTest, GivingUpTheUntitledLockLeavesAnotherInstancesLockFile) {
  const fs::path lock = document::PathWithSuffix(document::GetUntitledAutosavePath(), ".lock");
  ASSERT_TRUE(fs::remove(lock));
  testing_support::LockHoldingProcess other(lock);
  ASSERT_TRUE(other.Held());
  document::ReleaseUntitledAutosaveLock();
  EXPECT_TRUE(fs::exists(lock));
  EXPECT_TRUE(document::IsNameLocked(lock));
}

// Two windows of one book whose newer autosave could not be read nor kept
// beside itself: each writes a spare of its own, and the save of one takes
// away its own spare only.
TEST_F(LifecycleTest, TwoWindowsOfABookWithAHeldAutosaveWriteSparesOfTheirOwn) {
  const fs::path autosave = document::PathWithSuffix(Book(), ".autosave");
  const std::string cut = BookFile(u"the lost session").substr(0, 20);
  WriteText(Book(), BookFile(u"saved"));
  WriteText(autosave, cut);
  Age(Book(), 0);
  Age(autosave, 60);
  host.answer = QuestionAnswer::kYes;
  FailingOps::failStep = "rename";
  FailingOps::failRenameTo = "Book.qfk.unreadable.autosave";
  platform::SetKeptCopyOps(&FailingOps::Ops());
  CBrindlecastDoc other;
  other.SetLifecycleHost(&host);
  ASSERT_TRUE(doc.OnOpenDocument(Book()));
  ASSERT_TRUE(other.OnOpenDocument(Book()));
  platform::SetKeptCopyOps(nullptr);
  ASSERT_EQ(host.questions.size(), 2u);

  const fs::path mine = doc.GetAutosavePath();
  const fs::path theirs = other.GetAutosavePath();
  EXPECT_NE(mine, autosave);
  EXPECT_NE(theirs, autosave);
  ASSERT_NE(mine, theirs);
  SetText(u"mine");
  doc.SetModifiedFlag(true);
  ASSERT_TRUE(doc.WriteAutosave(mine));
  other.book.blocks.at(0).versions.at(0).SetText(u"theirs");
  other.SetModifiedFlag(true);
  ASSERT_TRUE(other.WriteAutosave(theirs));

  ASSERT_TRUE(other.OnSaveDocument(Book()));
  EXPECT_FALSE(fs::exists(theirs));
  EXPECT_EQ(ReadText(mine), StoredBytes(doc));
  EXPECT_EQ(ReadText(autosave), cut);
}

// The lock goes with the instance that ends; a lock file a crash left holds
// no lock, and the next instance takes its name.
TEST_F(LifecycleTest, TheUntitledAutosaveLockEndsWithItsInstanceAndOneACrashLeftIsTaken) {
  const fs::path untitled = document::GetUntitledAutosavePath();
  const fs::path lock = document::PathWithSuffix(untitled, ".lock");
  ASSERT_TRUE(fs::exists(lock));
  document::ReleaseUntitledAutosaveLock();
  EXPECT_FALSE(fs::exists(lock));

  WriteText(lock, "");
  EXPECT_EQ(document::GetUntitledAutosavePath(), untitled);
  document::ReleaseUntitledAutosaveLock();
  EXPECT_FALSE(fs::exists(lock));
}

// A child process saves two large versions of a book in turn and is killed
// at random moments; the book on disk must always read back whole as one of
// the two versions.
TEST_F(LifecycleTest, KilledWhileSavingLeavesTheOldOrTheNewFileNeverATornOne) {
  std::vector<std::string> versions;
  for (char16_t letter : {u'a', u'b'}) {
    CBrindlecastDoc big;
    for (int i = 0; i < 400; ++i) big.book.blocks.push_back(big.NewTextBlock(std::u16string(2000, letter), {}));
    versions.push_back(StoredBytes(big));
  }
  WriteText(Book(), versions[0]);
  std::mt19937 random(12345);
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 1;; ++i) {
        const std::string& bytes = versions[i % 2];
        try {
          document::SaveFileWithBackups(Book(), std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 3);
        } catch (...) {
          ::_exit(2);
        }
      }
    }
    ::usleep(2000 + random() % 30000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child failed to save";
    const std::string onDisk = ReadText(Book());
    EXPECT_TRUE(onDisk == versions[0] || onDisk == versions[1]) << "round " << round << ": " << onDisk.size() << " bytes";
    for (int k = 1; k <= 3; ++k) {
      const fs::path backup = document::PathWithSuffix(Book(), ".bak" + std::to_string(k));
      if (!fs::exists(backup)) continue;
      const std::string saved = ReadText(backup);
      EXPECT_TRUE(saved == versions[0] || saved == versions[1]) << "backup " << k << " of round " << round;
    }
    // Each kill may leave the save's one temporary file and its set-aside
    // backup, never more.
    std::vector<std::string> leftovers;
    for (const auto& [name, content] : FolderContents(folder)) {
      if (name.starts_with(".")) leftovers.push_back(name);
    }
    EXPECT_LE(leftovers.size(), 2u) << "round " << round;
  }
  // The next save clears what the killed ones left.
  document::SaveFileWithBackups(Book(), std::span(reinterpret_cast<const uint8_t*>(versions[0].data()), versions[0].size()), 3);
  for (const auto& [name, content] : FolderContents(folder)) {
    EXPECT_FALSE(name.starts_with(".")) << name << " was left behind";
  }
}

TEST_F(LifecycleTest, ADocumentThatIsALinkIsSavedWhereTheLinkLeads) {
  const fs::path synced = scratch.Path() / "synced";
  fs::create_directories(synced);
  const std::string old = BookFile(u"old");
  WriteText(synced / "Real.qfk", old);
  fs::create_symlink(synced / "Real.qfk", Book());
  ASSERT_TRUE(doc.OnOpenDocument(Book()));
  SetText(u"new");
  ASSERT_TRUE(doc.DoSave(Book(), true));

  EXPECT_TRUE(fs::is_symlink(Book()));
  EXPECT_EQ(ReadText(synced / "Real.qfk"), StoredBytes(doc));
  EXPECT_EQ(ReadText(synced / "Real.qfk.bak1"), old);
  EXPECT_FALSE(fs::exists(document::PathWithSuffix(Book(), ".bak1")));
}

TEST_F(LifecycleTest, AutosavesArePrivateWhateverIsAtTheirName) {
  WriteText(Book(), BookFile(u"saved"));
  fs::permissions(Book(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace);
  ASSERT_TRUE(doc.OnOpenDocument(Book()));
  SetText(u"unsaved");
  const fs::path autosave = document::PathWithSuffix(Book(), ".autosave");
  const auto modeOf = [](const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::all; };

  // A readable document still gets a private autosave.
  ASSERT_TRUE(doc.WriteAutosave(autosave));
  EXPECT_EQ(modeOf(autosave), fs::perms::owner_read | fs::perms::owner_write);

  // A link planted at the autosave's name is replaced, not written through,
  // and its target's permissions are not taken.
  fs::remove(autosave);
  const fs::path planted = scratch.Path() / "planted";
  WriteText(planted, "theirs");
  fs::permissions(planted, fs::perms::all, fs::perm_options::replace);
  fs::create_symlink(planted, autosave);
  ASSERT_TRUE(doc.WriteAutosave(autosave));
  EXPECT_FALSE(fs::is_symlink(autosave));
  EXPECT_EQ(modeOf(autosave), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadText(planted), "theirs");
}

TEST_F(LifecycleTest, TheUntitledAutosaveFolderIsPrivateAndNeverALink) {
  const mode_t oldMask = ::umask(0);
  const fs::path autosaveFolder = scratch.Path() / "data" / "Quillfern" / "autosave";
  const fs::path path = document::GetUntitledAutosavePath();
  ::umask(oldMask);
  EXPECT_EQ(path.parent_path(), autosaveFolder);
  for (const fs::path& made : {autosaveFolder, autosaveFolder.parent_path()}) {
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  }
  document::ReleaseUntitledAutosaveLock();

  // A link in place of the folder is neither followed nor changed.
  std::vector<std::string> notices;
  const auto previousSink = platform::SetLogSink([&](std::string_view text) { notices.emplace_back(text); });
  fs::remove_all(autosaveFolder);
  const fs::path elsewhere = scratch.Path() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::permissions(elsewhere, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  fs::create_directory_symlink(elsewhere, autosaveFolder);
  EXPECT_TRUE(document::GetUntitledAutosavePath().empty());
  EXPECT_EQ(fs::status(elsewhere).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("symbolic link"), std::string::npos) << notices[0];

  // A link in place of the lock is refused with a notice, and the autosave
  // takes the next name.
  fs::remove(autosaveFolder);
  fs::create_directory(autosaveFolder);
  const fs::path victim = scratch.Path() / "victim";
  WriteText(victim, "keep");
  fs::create_symlink(victim, autosaveFolder / "Untitled.qfk.autosave.lock");
  notices.clear();
  EXPECT_EQ(document::GetUntitledAutosavePath(), autosaveFolder / "Untitled-2.qfk.autosave");
  EXPECT_EQ(ReadText(victim), "keep");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("Untitled.qfk.autosave.lock"), std::string::npos) << notices[0];
  platform::SetLogSink(previousSink);
}

TEST_F(LifecycleTest, AHugeFileIsJudgedByItsSizeAndHeaderBeforeItIsRead) {
  // A sparse gigabyte: reading it all would take a gigabyte of memory.
  const fs::path huge = folder / "Huge.qfk";
  {
    std::ofstream out(huge, std::ios::binary);
    const char newer[4] = {99, 0, 0, 0};
    out.write(newer, 4);
  }
  fs::resize_file(huge, std::uintmax_t{1} << 30);
  const auto peakKilobytes = [] {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
  };
  const long before = peakKilobytes();
  EXPECT_FALSE(doc.OnOpenDocument(huge));
  EXPECT_LT(peakKilobytes() - before, 256L * 1024) << "the file was read whole";
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, CBrindlecastDoc::FormatNewerVersionMessage(huge));
}

// Bytes that no compression or repetition makes small.
std::vector<uint8_t> NoiseBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

// The book and a picture block of `pictureBytes` of noise (no decodable
// picture: nothing here needs its pixels), with a long paragraph.
void SetTextAndPicture(CBrindlecastDoc& doc, const std::u16string& text, size_t pictureBytes, uint32_t seed) {
  doc.book.blocks.clear();
  doc.book.blocks.push_back(doc.NewTextBlock(text + std::u16string(100'000, u'x'), {}));
  doc.book.blocks.push_back(doc.NewPictureBlock(NoiseBytes(pictureBytes, seed), 640, 480));
}

// A save, an autosave and an open each tell their progress as the bytes
// pass, and stop when it says so: a stopped open leaves the book, a stopped
// save or autosave every file as it was, and neither says anything.
TEST_F(LifecycleTest, FileWorkTellsItsProgressAndStopsWhenTold) {
  SetTextAndPicture(doc, u"saved", 1 << 20, 1);
  ASSERT_TRUE(doc.OnSaveDocument(Book()));
  const uint64_t size = fs::file_size(Book());
  ASSERT_GT(host.reports.size(), 3u);
  for (size_t i = 1; i < host.reports.size(); ++i) EXPECT_GT(host.reports[i].done, host.reports[i - 1].done);
  EXPECT_EQ(host.reports.back().work, document::FileWork::kSaving);
  EXPECT_EQ(host.reports.back().done, size);
  EXPECT_NEAR(double(host.reports.back().total), double(size), size * 0.02) << "the save's estimate of its size";

  host.reports.clear();
  CBrindlecastDoc reader;
  reader.SetLifecycleHost(&host);
  ASSERT_TRUE(reader.OnOpenDocument(Book()));
  ASSERT_FALSE(host.reports.empty());
  EXPECT_EQ(host.reports.back().work, document::FileWork::kOpening);
  EXPECT_EQ(host.reports.back().done, size);
  EXPECT_EQ(host.reports.back().total, size);

  const fs::path autosave = document::PathWithSuffix(Book(), ".autosave");
  ASSERT_TRUE(doc.WriteAutosave(autosave));
  SetTextAndPicture(doc, u"changed", 1 << 20, 2);
  doc.SetModifiedFlag(true);
  for (int k = 1; k <= 3; ++k) WriteText(document::PathWithSuffix(Book(), ".bak" + std::to_string(k)), "backup");
  const auto before = FolderContents(folder);
  const std::vector<std::u16string> texts = docsupport::LiveTexts(reader.book);
  for (int stopAt : {1, 3}) {
    SCOPED_TRACE(stopAt);
    host.reports.clear();
    host.stopAt = stopAt;
    EXPECT_FALSE(doc.OnSaveDocument(Book()));
    EXPECT_TRUE(doc.LastFileWorkCancelled());
    EXPECT_TRUE(doc.IsModified());
    host.reports.clear();
    EXPECT_FALSE(doc.WriteAutosave(autosave));
    EXPECT_TRUE(doc.LastFileWorkCancelled());
    EXPECT_EQ(FolderContents(folder), before);
    host.reports.clear();
    EXPECT_FALSE(reader.OnOpenDocument(document::PathWithSuffix(Book(), ".autosave")));
    EXPECT_TRUE(reader.LastFileWorkCancelled());
    EXPECT_EQ(docsupport::LiveTexts(reader.book), texts);
    EXPECT_EQ(reader.pathName, Book());
  }
  EXPECT_TRUE(host.messages.empty());
  host.stopAt = 0;
  ASSERT_TRUE(doc.OnSaveDocument(Book()));
  EXPECT_FALSE(doc.LastFileWorkCancelled());
}

// The progress of a save lets the program's timers run: an autosave asked
// for then is refused, not written over the book being stored.
TEST_F(LifecycleTest, AnAutosaveWaitsWhileTheBookIsReadOrWritten) {
  SetTextAndPicture(doc, u"book", 1 << 20, 3);
  const fs::path autosave = document::PathWithSuffix(Book(), ".autosave");
  std::vector<bool> written;
  host.onReport = [&] { written.push_back(doc.WriteAutosave(autosave)); };
  ASSERT_TRUE(doc.OnSaveDocument(Book()));
  ASSERT_TRUE(doc.OnOpenDocument(Book()));
  host.onReport = nullptr;
  EXPECT_FALSE(written.empty());
  EXPECT_EQ(std::count(written.begin(), written.end(), true), 0);
  EXPECT_FALSE(fs::exists(autosave));
  EXPECT_TRUE(doc.WriteAutosave(autosave));
}

// The file is replaced (by another program, renaming its new file into
// place) while the book is read: the next save asks before writing over it.
TEST_F(LifecycleTest, AFileReplacedWhileItIsReadIsAskedAboutAtTheNextSave) {
  SetTextAndPicture(doc, u"first", 1 << 20, 4);
  ASSERT_TRUE(doc.OnSaveDocument(Book()));
  CBrindlecastDoc other;
  other.SetLifecycleHost(&host);
  host.reports.clear();
  const std::string theirs = BookFile(u"theirs");
  host.onReport = [&] {
    if (host.reports.size() != 1) return;
    WriteText(folder / "theirs.qfk", theirs);
    fs::rename(folder / "theirs.qfk", Book());
  };
  ASSERT_TRUE(other.OnOpenDocument(Book()));
  host.onReport = nullptr;
  EXPECT_EQ(docsupport::LiveTexts(other.book).at(0).substr(0, 5), u"first");
  host.questions.clear();
  host.changedFileAnswer = document::ChangedFileAnswer::kCancel;
  EXPECT_FALSE(other.DoSave(other.pathName, true));
  EXPECT_EQ(host.questions.size(), 1u);
  EXPECT_TRUE(ReadText(Book()) == theirs);
}

// What a save or autosave writes, its large picture and paragraph passed on
// as they are, is byte for byte what the document stores.
TEST_F(LifecycleTest, SavesWriteTheBytesTheDocumentStores) {
  SetTextAndPicture(doc, u"stored", 300 * 1024, 5);
  doc.book.blocks.push_back(doc.NewPictureBlock(NoiseBytes(100, 6), 1, 1));
  ASSERT_TRUE(doc.OnSaveDocument(Book()));
  const fs::path autosave = document::PathWithSuffix(Book(), ".autosave");
  ASSERT_TRUE(doc.WriteAutosave(autosave));
  const std::string stored = StoredBytes(doc);
  EXPECT_EQ(ReadText(Book()), stored);
  EXPECT_EQ(ReadText(autosave), stored);
}

// A book opened over one whose pictures the document holds takes those over
// only where the bytes are the same; a damaged file leaves them all held.
TEST_F(LifecycleTest, OpeningAgainTakesOverOnlyThePicturesThatAreTheSame) {
  const std::vector<uint8_t> a = NoiseBytes(200 * 1024, 7), b = NoiseBytes(200 * 1024, 8);
  std::vector<uint8_t> nearlyB = b;
  nearlyB.back() ^= 1;
  CBrindlecastDoc file;
  file.book.blocks.push_back(file.NewTextBlock(u"held", {}));
  for (const std::vector<uint8_t>* bytes : std::initializer_list<const std::vector<uint8_t>*>{&a, &a, &nearlyB, &b})
    file.book.blocks.push_back(file.NewPictureBlock(*bytes, 2, 2));
  WriteText(Book(), StoredBytes(file));
  std::string damaged = StoredBytes(file);
  damaged.resize(damaged.size() - 20);
  WriteText(folder / "Damaged.qfk", damaged);

  doc.book.blocks.clear();
  for (const std::vector<uint8_t>* bytes : {&b, &a}) doc.book.blocks.push_back(doc.NewPictureBlock(*bytes, 2, 2));
  const PicturePool held = doc.pictures;
  EXPECT_FALSE(doc.OnOpenDocument(folder / "Damaged.qfk"));
  EXPECT_EQ(doc.pictures, held);

  ASSERT_TRUE(doc.OnOpenDocument(Book()));
  EXPECT_EQ(doc.pictures, file.pictures);
}

}  // namespace
