// Files from outside that are no files to read: a named pipe, a device, a
// folder, a file past the reader's size limit and one of zeros right at it.
// Quick Import, Import DOCX, Import EPUB and Open each refuse every one with
// a message that names it and says what is wrong with it in the reader's own
// words, without waiting on the pipe and without taking memory in proportion
// to what the file claims. Large files that are damaged near their start, and
// pictures that are none, are refused as early. Every allocation of this
// test program is counted (its own executable, so that no other test pays
// for the counting).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "document/BrindlecastDoc.h"
#include "document/DocumentLifecycle.h"
#include "document/ImportCommands.h"
#include "formats/TextFileDecoding.h"
#include "formats/ZipReader.h"
#include "platform/Archive.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/HostileDocuments.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/SilentLifecycleHost.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// What a command said about a file, and whether it changed the book.
struct Answer {
  std::u16string message;
  bool changed = false;
};

std::u16string Joined(const document::ImportOutcome& outcome) {
  std::u16string text;
  for (const auto& message : outcome.messages) text += message.text + u"\n";
  return text;
}

struct Reader {
  const char* name;
  const char* extension;
  uint64_t limit;  // the largest file it reads
  // A part of what it says of a folder, of a file past the limit and of a
  // file of zeros at the limit.
  const char* folder;
  const char* pastLimit;
  const char* zeros;
  std::function<Answer(const fs::path& file, const fs::path& scratch)> run;
  // What it says of a pipe or a device, when it says the same as of a
  // folder; else each says what it is.
  bool oneWordForWhatIsNoFile = false;
};

const std::vector<Reader>& Readers() {
  static const std::vector<Reader> readers = {
      {"Quick Import", ".txt", formats::kMaxTextImportBytes, "is a folder, not a file",
       "The file is larger than the 12 MiB that a text import reads.",
       "The file holds no text that could be read, so nothing was imported",
       [](const fs::path& file, const fs::path&) {
         CBrindlecastDoc doc;
         const auto outcome =
             document::QuickImportFiles(doc, {file}, [] { return document::PictureAnswer::kNo; });
         return Answer{Joined(outcome), outcome.changed};
       }},
      {"Import DOCX", ".docx", formats::ZipLimits{}.maxPackageBytes, "Input DOCX path is a directory", "File too large",
       "Unable to open DOCX archive",
       [](const fs::path& file, const fs::path&) {
         CBrindlecastDoc doc;
         const auto outcome = document::ImportDocxFiles(doc, {file});
         return Answer{Joined(outcome), outcome.changed};
       }},
      {"Import EPUB", ".epub", formats::ZipLimits{}.maxPackageBytes, "Input path is not a regular file",
       "File too large", "Unable to open EPUB archive",
       [](const fs::path& file, const fs::path&) {
         CBrindlecastDoc doc;
         const auto outcome = document::ImportEpubFiles(doc, {file});
         return Answer{Joined(outcome), outcome.changed};
       },
       true},
      {"Open", ".qfk", uint64_t{2} << 30, "is a folder, not a file", "File too large",
       "Bad document record version 0.",
       [](const fs::path& file, const fs::path& scratch) {
         testsupport::SilentLifecycleHost host(scratch / "Quillfern.ini");
         CBrindlecastDoc doc;
         doc.SetLifecycleHost(&host);
         const bool opened = doc.OnOpenDocument(file);
         std::u16string text;
         for (const auto& message : host.messages) text += message + u"\n";
         return Answer{text, opened};
       }},
  };
  return readers;
}

fs::path SparseFile(const fs::path& path, uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) ADD_FAILURE() << "cannot make " << path;
  if (fd >= 0) ::close(fd);
  return path;
}

// Runs the command on a thread of its own, so that one caught waiting on a
// pipe fails the test instead of hanging it: after a generous wait the pipe
// is opened for writing and closed, which lets the stuck read end.
Answer RunUnlessStuck(const Reader& reader, const fs::path& file, const fs::path& scratch, const fs::path& pipe) {
  auto pending = std::async(std::launch::async, [&] { return reader.run(file, scratch); });
  if (pending.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
    ADD_FAILURE() << reader.name << " waited on " << file;
    const int fd = ::open(pipe.c_str(), O_RDWR);
    if (fd >= 0) ::close(fd);
  }
  return pending.get();
}

TEST(OutsideFiles, EachReaderRefusesWhatIsNoFileAtOnceAndWithLittleMemory) {
  const testing_support::TempFolder scratch("quillfern-outside-files");
  for (const Reader& reader : Readers()) {
    const fs::path pipe = scratch / (std::string("pipe") + reader.extension);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path folder = scratch / (std::string("folder") + reader.extension);
    fs::create_directory(folder);
    struct Case {
      const char* what;
      fs::path file;
      const char* says;  // a part of the message
      bool namesFile = true;
    };
    const auto sized = [&](const char* name, uint64_t size) {
      return SparseFile(scratch / (std::string(name) + reader.extension), size);
    };
    const Case cases[] = {
        {"a named pipe", pipe, reader.oneWordForWhatIsNoFile ? reader.folder : "is a named pipe, not a file"},
        {"a device", "/dev/zero", reader.oneWordForWhatIsNoFile ? reader.folder : "is a device, not a file"},
        {"a folder", folder, reader.folder},
        {"a sparse file past the limit", sized("past", reader.limit + 1), reader.pastLimit},
        // What the file holds is refused, not the file: Open reports the
        // damaged record without its name.
        {"a file of zeros at the limit", sized("at", reader.limit), reader.zeros,
         std::string_view(reader.name) != "Open"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(reader.name) + ", " + c.what);
      const size_t before = test::StartHeapPeak();
      const Answer answer = RunUnlessStuck(reader, c.file, scratch.Path(), pipe);
      const size_t peak = test::HeapPeak() - before;
      EXPECT_FALSE(answer.changed);
      const std::string message = platform::Utf16ToUtf8(answer.message);
      EXPECT_FALSE(message.empty());
      if (c.namesFile) {
        EXPECT_NE(message.find(c.file.string()), std::string::npos) << message;
      }
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
      // Nothing in proportion to the file: a text of zeros at the limit is
      // read and decoded once before it is found to be no text.
      const size_t allowed = std::string_view(c.what).starts_with("a file of zeros") && reader.limit < (1u << 30)
                                 ? 4 * reader.limit
                                 : size_t{8} << 20;
      EXPECT_LT(peak, allowed) << peak << " bytes at the peak";
    }
  }
}

// Opens `file` with a host that keeps the messages it would show; the
// bytes taken from the heap at the peak while it tried.
size_t PeakOfFailedOpen(const fs::path& file, testsupport::SilentLifecycleHost& host) {
  CBrindlecastDoc doc;
  doc.SetLifecycleHost(&host);
  const size_t before = test::StartHeapPeak();
  EXPECT_FALSE(doc.OnOpenDocument(file));
  return test::HeapPeak() - before;
}

// A document file whose first records are sound and whose next one is
// damaged fails there, not after the gigabytes that follow are read.
TEST(OutsideFiles, OpenStopsAtTheFirstDamagedRecordOfALargeFile) {
  const testing_support::TempFolder scratch("quillfern-outside-files");
  const struct {
    const char* what;
    std::vector<int32_t> values;  // from the start of the file
  } cases[] = {
      // version, next ids, no pool pictures, then a book record of version 0
      {"a damaged book record", {CBrindlecastDoc::kOuterRecordVersion, 1, 1, 1, 0, 0}},
      // a book of a million blocks whose first block record is of version 0
      {"a damaged first block", {CBrindlecastDoc::kOuterRecordVersion, 1, 1, 1, 0, 33, 1000000, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto store = platform::Archive::ForStoring();
    for (const int32_t value : c.values) store.WriteI32(value);
    const std::vector<uint8_t> start = store.TakeBuffer();
    const fs::path file = scratch / "damaged.qfk";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(start.data()),
                                                static_cast<std::streamsize>(start.size()));
    fs::resize_file(file, uint64_t{2} << 30);  // the rest a hole of zeros
    testsupport::SilentLifecycleHost host(scratch / "Quillfern.ini");
    const size_t peak = PeakOfFailedOpen(file, host);
    EXPECT_FALSE(host.messages.empty());
    EXPECT_LT(peak, size_t{8} << 20) << peak << " bytes at the peak";
  }
}

// Every count and length of the document file, claiming as much as the
// bytes left of a 2 GiB file allow, is refused before the memory it claims is
// taken and before the zeros after it are read on.
TEST(OutsideFiles, OpenRefusesEveryClaimAtTheBytesLeftBound) {
  const testing_support::TempFolder scratch("quillfern-outside-files");
  for (const auto& hostile : testsupport::HostileDocuments()) {
    SCOPED_TRACE(hostile.what);
    const fs::path file = testsupport::WriteHostileDocument(hostile, scratch / "claims.qfk");
    testsupport::SilentLifecycleHost host(scratch / "Quillfern.ini");
    const size_t peak = PeakOfFailedOpen(file, host);
    ASSERT_EQ(host.messages.size(), 1u);
    const std::string message = platform::Utf16ToUtf8(host.messages.front());
    EXPECT_NE(message.find(hostile.says), std::string::npos) << message;
    EXPECT_LT(peak, hostile.peakBytes) << peak << " bytes at the peak";
  }
}

// A file named by three picture lines that starts like no picture is read
// no further than its first bytes, once.
TEST(OutsideFiles, ImportWithPicturesReadsAJunkPictureOnlyToItsFirstBytes) {
  const testing_support::TempFolder scratch("quillfern-outside-files");
  SparseFile(scratch / "junk.png", uint64_t{512} << 20);
  const fs::path markdown = scratch / "book.md";
  std::ofstream(markdown, std::ios::binary) << "# One\n\nText.\n\n![a](junk.png)\n\n![b](junk.png)\n\n![c](./junk.png)\n";
  CBrindlecastDoc doc;
  const size_t before = test::StartHeapPeak();
  const auto outcome = document::QuickImportFiles(doc, {markdown}, [] { return document::PictureAnswer::kYes; });
  const size_t peak = test::HeapPeak() - before;
  EXPECT_TRUE(outcome.changed);
  EXPECT_NE(platform::Utf16ToUtf8(Joined(outcome)).find("3 image reference(s) could not be loaded"), std::string::npos)
      << platform::Utf16ToUtf8(Joined(outcome));
  EXPECT_LT(peak, size_t{8} << 20) << peak << " bytes at the peak";
}

// Picture files of a few dozen bytes that declare 10,000 x 10,000 pixels
// they have no data for, and one-pixel PNGs with 500 MB of text, colour
// profile or palette (sparse files): each is refused from its first bytes,
// with the import's notice and without the pixels or the chunk in memory.
TEST(OutsideFiles, ImportWithPicturesRefusesPicturesThatDeclareWhatTheyDoNotHold) {
  const testing_support::TempFolder scratch("quillfern-outside-files");
  const auto gif = testsupport::GifWithoutPixels(10000, 10000);
  std::ofstream(scratch / "no-pixels.gif", std::ios::binary)
      .write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
  const struct {
    const char* name;
    const char* chunk;  // null: written above
    const char16_t* told;  // the notice's reason, and the words in its bracket
  } cases[] = {{"no-pixels.gif", nullptr, u"damaged: no-pixels.gif (damaged "},
               {"text.png", "tEXt", u"too large: text.png (more than 16 MiB of chunks besides the pixel data"},
               {"profile.png", "iCCP", u"too large: profile.png (more than 16 MiB of chunks besides the pixel data"},
               {"palette.png", "PLTE", u"damaged: palette.png (damaged "}};
  for (const auto& c : cases) {
    if (c.chunk) testsupport::WritePngWithChunk(scratch / c.name, c.chunk, 500u << 20);
    const fs::path markdown = scratch / "book.md";
    std::ofstream(markdown, std::ios::binary) << "# One\n\nText.\n\n![](" << c.name << ")\n";
    CBrindlecastDoc doc;
    const size_t before = test::StartHeapPeak();
    const auto outcome = document::ImportMarkdownFilesWithImages(doc, {markdown});
    const size_t peak = test::HeapPeak() - before;
    EXPECT_TRUE(outcome.changed) << c.name;
    EXPECT_TRUE(Joined(outcome).starts_with(u"1 image reference(s) could not be loaded.\nTheir markdown lines were "
                                            u"kept as text blocks.\n1 " + std::u16string(c.told)))
        << platform::Utf16ToUtf8(Joined(outcome));
    EXPECT_TRUE(doc.pictures.empty()) << c.name;
    EXPECT_LT(peak, size_t{8} << 20) << c.name << ": " << peak << " bytes at the peak";
  }
}

}  // namespace
