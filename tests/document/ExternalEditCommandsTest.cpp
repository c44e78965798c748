// Tests: the document's Export for External Editing command.
#include "document/ExternalEditCommands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "document/BrindlecastDoc.h"
#include "document/DocumentLifecycle.h"
#include "exchange/ExchangeReader.h"
#include "platform/AtomicFile.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using document::MessageIcon;

namespace {

// A host without windows. It answers the export prompt from exportPath and records prompts and
// messages for the tests to compare; the calls that an export does not need return a neutral
// answer or do nothing.
class ExportHost : public document::ILifecycleHost {
 public:
  explicit ExportHost(const fs::path& ini) : settings(ini) {}
  platform::SettingsStore settings;
  // The answer to the next export prompt. Left empty, it stands for a prompt that the user
  // cancelled.
  std::optional<fs::path> exportPath;
  std::vector<std::pair<std::u16string, fs::path>> prompts;  // default name, suggested path
  std::vector<std::pair<std::u16string, MessageIcon>> messages;
  // The balance of begun and ended wait cursors, so 0 after a command means that each begin had
  // its end.
  int waits = 0;

  platform::ISettingsStore& Settings() override { return settings; }
  document::QuestionAnswer AskYesNoQuestion(std::u16string_view) override { return document::QuestionAnswer::kNo; }
  void ShowMessage(std::u16string_view text, MessageIcon icon) override { messages.emplace_back(text, icon); }
  std::optional<fs::path> ChooseSavePath(std::u16string_view) override { return std::nullopt; }
  void BeginWaitCursor() override { ++waits; }
  void EndWaitCursor() override { --waits; }
  document::NewBookDefaults GetNewBookDefaults() override { return {}; }
  void ReloadPromptFlowSettings(std::u16string_view) override {}
  void OnPathSaved(const fs::path&) override {}
  void ShowPendingStatus(std::u16string_view) override {}
  std::optional<fs::path> ChooseMarkdownExportPath(std::u16string_view defaultName, const fs::path& suggested) override {
    prompts.emplace_back(defaultName, suggested);
    return exportPath;
  }
};

// Fails as the system's rename does, with -1 and errno set, so a test can stop an atomic write at
// the step that would replace the target.
int FailingRename(const char*, const char*) {
  errno = EIO;
  return -1;
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test an empty folder, a host whose settings file lies in it, and a new document
// titled "My Novel" that reports to that host.
class ExportForExternalEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing_support::MakeTempFolder("external-edit");
    // Clears what an interrupted earlier run may have left under the same name.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    host_ = std::make_unique<ExportHost>(folder_ / "settings.ini");
    doc_.SetLifecycleHost(host_.get());
    doc_.title = u"My Novel";
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
  // Declared before doc_ and so destroyed after it: the document is handed a raw pointer to this
  // host.
  std::unique_ptr<ExportHost> host_;
  CBrindlecastDoc doc_;
};

}  // namespace

// The name of a saved file, without folder and extension, goes before the title: "/b/novel.qfk"
// gives "novel" although the title is "x". The title comes next and a fixed name last.
TEST(ExternalEditNames, DefaultExportFileName) {
  EXPECT_EQ(document::DefaultExportFileName("/b/novel.qfk", u"x"), u"novel");
  EXPECT_EQ(document::DefaultExportFileName("", u"Untitled"), u"Untitled");
  EXPECT_EQ(document::DefaultExportFileName("", u""), u"Quillfern Export");
}

// The check for an empty book comes before the prompt, so the user is not asked for a path in
// vain.
TEST_F(ExportForExternalEditing, NothingToExport) {
  doc_.OnExportForExternalEditing();
  ASSERT_EQ(host_->messages.size(), 1u);
  EXPECT_EQ(host_->messages[0], std::make_pair(std::u16string(u"There is nothing to export yet."), MessageIcon::kNone));
  EXPECT_TRUE(host_->prompts.empty());
}

TEST_F(ExportForExternalEditing, ExportsAndRemembers) {
  doc_.book.blocks.push_back(doc_.NewTextBlock(u"First paragraph.", {}));
  BookBlock picture;
  picture.id = doc_.nextBlockId++;
  picture.kind = kBlockPicture;
  doc_.book.blocks.push_back(picture);
  // Zero stands for a document without an id. The cancelled export must leave it so, and the first
  // completed one must assign an id.
  doc_.documentId = 0;
  const std::vector<BookBlock> before = doc_.book.blocks;

  // Cancelled: nothing happens, not even a document id.
  doc_.ExportForExternalEditing();
  // The suggested name is the title with "_exchange" added. The path is empty because no export
  // has been recorded yet.
  EXPECT_EQ(host_->prompts.back(), std::make_pair(std::u16string(u"My Novel_exchange"), fs::path()));
  EXPECT_TRUE(host_->messages.empty());
  EXPECT_EQ(doc_.documentId, 0u);

  host_->exportPath = folder_ / "first.md";
  doc_.ExportForExternalEditing();
  ASSERT_EQ(host_->messages.size(), 1u);
  EXPECT_EQ(host_->messages[0].second, MessageIcon::kInformation);
  EXPECT_TRUE(host_->messages[0].first.starts_with(u"Exported 2 block(s) for external editing.\n\n"));
  EXPECT_EQ(host_->waits, 0);
  EXPECT_NE(doc_.documentId, 0u);
  // The document counts as modified although its blocks compare equal: the export gave it an id
  // and a record.
  EXPECT_TRUE(doc_.IsModified());
  EXPECT_EQ(doc_.book.blocks, before);
  ASSERT_EQ(doc_.exportRecords.size(), 1u);
  const auto& record = doc_.exportRecords[0];
  EXPECT_EQ(record.filePath, (folder_ / "first.md").u16string());
  EXPECT_EQ(record.items.size(), 2u);
  EXPECT_EQ(record.stamp.size(), 16u);

  // Reading the file back with the real reader shows that its header agrees with the record, which
  // is how a later import finds the record again.
  const auto parsed = exchange::ReadExchangeFile(platform::Utf8ToUtf16(ReadAll(folder_ / "first.md")));
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.docId, doc_.documentId);
  EXPECT_EQ(parsed.exportId, record.exportId);
  EXPECT_EQ(parsed.source, u"My Novel");
  ASSERT_EQ(parsed.entries.size(), 2u);
  // A picture block has its entry in the file, so the count stays at two, but carries no text.
  EXPECT_EQ(parsed.entries[1].text, u"");

  // The second export suggests the first file and leaves a second record.
  host_->exportPath = folder_ / "second.md";
  doc_.ExportForExternalEditing();
  EXPECT_EQ(host_->prompts.back().second, folder_ / "first.md");
  ASSERT_EQ(doc_.exportRecords.size(), 2u);
  EXPECT_NE(doc_.exportRecords[0].exportId, doc_.exportRecords[1].exportId);
}

// Three exports fail at different stages: replacing the target, creating the file, and checking
// the text. None may leave a record, and what the target held before must survive.
TEST_F(ExportForExternalEditing, FailuresKeepTheOldFileAndMakeNoRecord) {
  doc_.book.blocks.push_back(doc_.NewTextBlock(u"Text.", {}));
  const fs::path target = folder_ / "book_exchange.md";
  std::ofstream(target) << "outside edits";
  host_->exportPath = target;

  platform::AtomicFileOps ops = platform::SystemFileOps();
  ops.rename = FailingRename;
  // The document keeps a pointer to this local variable, so it is set back to null below before
  // the later exports run and before `ops` goes out of scope.
  doc_.fileOps = &ops;
  doc_.ExportForExternalEditing();
  EXPECT_EQ(host_->messages.back(), std::make_pair(std::u16string(u"Could not write the export file."), MessageIcon::kNone));
  EXPECT_TRUE(doc_.exportRecords.empty());
  // Blocks pushed straight into the book do not mark the document as modified, so a mark here
  // could come just from the failed export.
  EXPECT_FALSE(doc_.IsModified());
  EXPECT_EQ(ReadAll(target), "outside edits");
  doc_.fileOps = nullptr;

  // The parent folder does not exist, so creating the file fails, which has a message of its own
  // apart from the failed write above.
  host_->exportPath = folder_ / "missing" / "x.md";
  doc_.ExportForExternalEditing();
  EXPECT_EQ(host_->messages.back(), std::make_pair(std::u16string(u"Could not create the export file."), MessageIcon::kNone));

  // The second line has the form of a block marker. The export refuses it and quotes the line, so
  // that the user can find it.
  doc_.book.blocks.push_back(doc_.NewTextBlock(u"Fine\n<!-- quillfern:block id=3 -->", {}));
  host_->exportPath = target;
  doc_.ExportForExternalEditing();
  EXPECT_EQ(host_->messages.back().second, MessageIcon::kWarning);
  EXPECT_EQ(host_->messages.back().first,
            u"Block " + std::u16string(u"2") +
                u" contains a line that this format reserves (<!-- quillfern:block id=3 -->). Change that line before "
                u"exporting for external editing.");
  EXPECT_EQ(ReadAll(target), "outside edits");
  EXPECT_TRUE(doc_.exportRecords.empty());
}
