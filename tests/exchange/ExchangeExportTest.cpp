// Tests: the exchange export on disk is atomic and leaves no record when it
// fails; export stamps.
#include "exchange/ExchangeExport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "exchange/ExchangeReader.h"
#include "platform/AtomicFile.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using namespace exchange;

namespace {

// Runs WriteExchangeExport against a real temporary folder and judges it by the outcome, the
// returned record, and the bytes and number of files left on disk. Items builds a book of one
// block, ReadAll fetches the raw bytes, and FailingRename replaces one file operation so that a
// late failure can be produced on demand. The stamp test needs no folder.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The id 4 reappears in the refusal message as "Block 4", so the two must change together.
std::vector<ExchangeItem> Items(std::u16string text) {
  ExchangeItem item;
  item.id = 4;
  item.text = std::move(text);
  return {item};
}

// Fails the way the system's rename does: -1 with the reason in errno.
int FailingRename(const char*, const char*) {
  errno = EIO;
  return -1;
}

class ExchangeExport : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing_support::MakeTempFolder("exchange-export");
    // Both tests count the files in the folder, so leftovers of an earlier run must go first.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

}  // namespace

TEST_F(ExchangeExport, WritesUtf8AndTheRecord) {
  ExchangeHeader header;
  header.docId = 5;
  header.exportId = 6;
  const fs::path target = folder_ / "book_exchange.md";
  const auto result = WriteExchangeExport(target, Items(u"Caf\u00E9 \u201Cquoted\u201D"), header, u"2026-01-02 03:04");
  ASSERT_EQ(result.outcome, ExchangeExportResult::Outcome::kWritten);
  EXPECT_EQ(result.record.exportId, 6u);
  EXPECT_EQ(result.record.stamp, u"2026-01-02 03:04");
  EXPECT_EQ(result.record.filePath, target.u16string());
  EXPECT_FALSE(result.record.imported);
  const std::string bytes = ReadAll(target);
  EXPECT_TRUE(bytes.starts_with("<!-- quillfern:document format=1 "));  // no byte order mark
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  EXPECT_NE(bytes.find("Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D\n"), std::string::npos);
  // One entry means the target alone is there, with no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ExchangeExport, FailuresKeepThePreviousFile) {
  const fs::path target = folder_ / "book_exchange.md";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the export touches it.
  std::ofstream(target) << "edits not yet imported";
  // A refused book writes nothing at all.
  auto result = WriteExchangeExport(target, Items(u"<!-- quillfern:end -->"), ExchangeHeader{}, u"s");
  EXPECT_EQ(result.outcome, ExchangeExportResult::Outcome::kRefused);
  EXPECT_TRUE(result.message.starts_with(u"Block 4 contains a line that this format reserves"));
  EXPECT_EQ(ReadAll(target), "edits not yet imported");
  // A write that fails at the last step leaves the old file and no temporary one.
  platform::AtomicFileOps ops = platform::SystemFileOps();
  // The other operations stay the system's own, so the write gets as far as the rename.
  ops.rename = FailingRename;
  result = WriteExchangeExport(target, Items(u"text"), ExchangeHeader{}, u"s", &ops);
  EXPECT_EQ(result.outcome, ExchangeExportResult::Outcome::kCannotWrite);
  EXPECT_TRUE(result.record.items.empty());
  EXPECT_EQ(ReadAll(target), "edits not yet imported");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  // A folder that does not exist: nothing can be created.
  result = WriteExchangeExport(folder_ / "gone" / "x.md", Items(u"text"), ExchangeHeader{}, u"s");
  EXPECT_EQ(result.outcome, ExchangeExportResult::Outcome::kCannotCreate);
}

TEST(ExchangeExportStamp, FormatsLocalTime) {
  std::tm time{};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 0 mean January 2026.
  time.tm_year = 126;
  time.tm_mon = 0;
  time.tm_mday = 5;
  time.tm_hour = 7;
  time.tm_min = 9;
  EXPECT_EQ(FormatExportStamp(time), u"2026-01-05 07:09");
  EXPECT_EQ(CurrentExportStamp().size(), 16u);
  std::vector<ExportRecord> records(3);
  EXPECT_FALSE(LastExportPath(records));
  records[0].filePath = u"/a.md";
  records[1].filePath = u"/b.md";
  // The third record has no path, so the search passes over it and ends at the second.
  EXPECT_EQ(LastExportPath(records), fs::path("/b.md"));
}
