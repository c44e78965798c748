// The zip writer: entry layout, states and messages, and that a failed
// write leaves the previous file and no temporary file.
#include "formats/ZipWriter.h"

#include <signal.h>
#include <sys/resource.h>

#include "ExportTestSupport.h"
#include "platform/AtomicFile.h"

namespace formats {
namespace {

using exporttest::Quote;
using exporttest::ReadFile;
using exporttest::RunCommand;
using exporttest::TempFolder;

// Reads a little-endian 16-bit field: bytes 14 00 give 0x14 | 0x00 << 8 = 20. The casts to uint8_t
// keep a byte of 0x80 or more from sign-extending over the other half. The caller must make sure
// that at + 1 lies inside the string.
uint16_t U16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

TEST(ZipWriterTest, StoredMimetypeOpensTheFileAndEntriesKeepTheirOrder) {
  TempFolder folder;
  const auto path = folder / "book.epub";
  ZipWriter zip;
  std::string error;
  ASSERT_TRUE(zip.Open(path, &error)) << error;
  EXPECT_TRUE(zip.AddEntry("mimetype", "application/epub+zip", true, &error));
  EXPECT_TRUE(zip.AddEntry("META-INF/container.xml", std::string(5000, 'x'), false, &error));
  EXPECT_TRUE(zip.AddEntry("empty", nullptr, 0, false, &error));
  ASSERT_TRUE(zip.Close(&error)) << error;

  const auto bytes = ReadFile(path);
  // The fixed part of a local header takes 30 bytes, the name 8 and the stored data 20, so the
  // checks below read up to offset 58.
  ASSERT_GT(bytes.size(), 58u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(U16(bytes, 8), 0);   // stored
  EXPECT_EQ(U16(bytes, 26), 8);  // name length
  EXPECT_EQ(U16(bytes, 28), 0);  // no extra field
  EXPECT_EQ(bytes.substr(30, 8), "mimetype");
  EXPECT_EQ(bytes.substr(38, 20), "application/epub+zip");

  EXPECT_EQ(exporttest::ZipEntries(path), (std::vector<std::string>{"mimetype", "META-INF/container.xml", "empty"}));
  const auto listing = RunCommand("unzip -v " + Quote(path)).output;
  EXPECT_NE(listing.find("Stored"), std::string::npos) << listing;
  // 5000 equal characters shrink well, so this entry shows the deflate method beside the stored
  // one.
  EXPECT_NE(listing.find("Defl:N"), std::string::npos) << listing;
  EXPECT_NE(listing.find("00000000  empty"), std::string::npos) << listing;  // empty entry, CRC 0
  EXPECT_EQ(RunCommand("unzip -tq " + Quote(path)).status, 0);
  EXPECT_EQ(exporttest::ZipEntry(path, "META-INF/container.xml"), std::string(5000, 'x'));
}

TEST(ZipWriterTest, OpenCreatesFoldersAndReplacesAFileWithoutLeavingATemporary) {
  TempFolder folder;
  const auto path = folder / "a/b/out.zip";
  // The second pass finds both the folders and the file already there, which covers replacement.
  for (const char* content : {"first", "second"}) {
    ZipWriter zip;
    ASSERT_TRUE(zip.Open(path, nullptr));
    ASSERT_TRUE(zip.AddEntry("x.txt", content, false, nullptr));
    ASSERT_TRUE(zip.Close(nullptr));
  }
  EXPECT_EQ(exporttest::ZipEntry(path, "x.txt"), "second");
  EXPECT_FALSE(std::filesystem::exists(platform::TemporaryPathFor(path)));
}

TEST(ZipWriterTest, StatesAndMessages) {
  TempFolder folder;
  ZipWriter zip;
  std::string error;
  // Closing a writer that was never opened counts as success.
  EXPECT_TRUE(zip.Close(&error));
  EXPECT_FALSE(zip.AddEntry("a.txt", "x", false, &error));
  EXPECT_EQ(error, "ZipWriter is not open; cannot add entry: a.txt");

  // A plain file stands where a parent folder is needed, so Open can't create the path.
  exporttest::WriteFile(folder / "file", "not a folder");
  const auto blocked = folder / "file" / "out.zip";
  EXPECT_FALSE(zip.Open(blocked, &error));
  // rfind from position 0 matches only a prefix, which leaves the rest of the message free.
  EXPECT_EQ(error.rfind("Could not create the archive: " + blocked.string(), 0), 0u) << error;
  EXPECT_FALSE(zip.AddEntry("b.txt", "x", false, &error));
  EXPECT_EQ(error, "ZipWriter is not open; cannot add entry: b.txt");

  ASSERT_TRUE(zip.Open(folder / "ok.zip", &error));
  EXPECT_FALSE(zip.Open(folder / "other.zip", &error));
  EXPECT_EQ(error, "ZipWriter is already open.");
  // Zip headers hold the name length in 16 bits, at most 65535, so 70000 can't be recorded. The
  // refusal leaves the archive open, and Close still succeeds.
  EXPECT_FALSE(zip.AddEntry(std::string(70000, 'n'), "x", false, &error));
  EXPECT_EQ(error.rfind("Could not start archive entry: nnn", 0), 0u);
  EXPECT_TRUE(zip.Close(&error));
  EXPECT_TRUE(zip.Close(&error));
  EXPECT_FALSE(std::filesystem::exists(folder / "other.zip"));
}

TEST(ZipWriterTest, AnAbandonedArchiveLeavesThePreviousFile) {
  TempFolder folder;
  const auto path = folder / "book.docx";
  exporttest::WriteFile(path, "previous");
  {
    // Leaving this scope without Close destroys the writer, which must drop what it wrote.
    ZipWriter zip;
    ASSERT_TRUE(zip.Open(path, nullptr));
    ASSERT_TRUE(zip.AddEntry("x.txt", "new", false, nullptr));
  }
  EXPECT_EQ(ReadFile(path), "previous");
  // Counting folder entries catches a leftover under any name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// A write cut short by the file-size limit (as a full disk would) is
// reported, and the previous file stays whole with no temporary beside it.
TEST(ZipWriterTest, AFailedWriteIsReportedAndLeavesThePreviousFile) {
  TempFolder folder;
  const auto path = folder / "book.epub";
  exporttest::WriteFile(path, "previous");
  // EXPECT_EXIT runs this in a child process, so the signal setting and size limit don't reach
  // other tests.
  const auto child = [&path] {
        // The default action of SIGXFSZ ends the process; when ignored, the write fails with an
        // error instead.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string noise;
        // The largest product, 199999 * 7919 = 1583792081, still fits a 32-bit int.
        for (int i = 0; i < 200000; ++i) noise += static_cast<char>((i * 7919) >> 3);
        std::string error;
        bool ok = false;
        {
          ZipWriter zip;
          // The entry is stored, so its 200000 bytes must exceed the 4096 limit. The chain stops
          // at the first failure, whichever call reports it, and keeps that message.
          ok = zip.Open(path, &error) && zip.AddEntry("noise.bin", noise, true, &error) && zip.Close(&error);
        }
        const bool reported = !ok && !error.empty();
        const bool intact = ReadFile(path) == "previous";
        const bool clean = !std::filesystem::exists(platform::TemporaryPathFor(path));
        // The exit code carries the result to the parent. std::exit skips the destructors of
        // locals, so the child doesn't remove the folder.
        std::exit(reported && intact && clean ? 0 : 1);
      };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace formats
