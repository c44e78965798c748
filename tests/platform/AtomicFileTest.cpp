// Atomic writes: content, modes, and what a failure at each step leaves behind.
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every test gets a fresh folder and a fixed umask, so the modes and folder listings checked below
// don't depend on the machine. The umask belongs to the whole process, which is why TearDown puts
// the old one back.
class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "atomicfile-XXXXXX").string();
    // mkdtemp overwrites the six X characters in the string it is given, so pattern has to be a
    // writable string and is copied to folder_ only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    oldUmask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(oldUmask_);
    fs::remove_all(folder_);
  }

  // Reads through platform::ReadFileBytes, so each content check here exercises the reader as well
  // as the writer.
  static std::string ReadText(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = platform::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }
  // Bypasses the atomic writer to set up earlier content. The temporary stream closes at the end
  // of the statement, so the bytes are in the file before the next line runs.
  static void WritePlain(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // stat follows links, so for a link this gives the mode of the file behind it. The mask drops
  // the file type and keeps the permission and set-id bits. A failed stat is reported and gives 0,
  // because info starts zeroed.
  static unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }
  // Directory order is unspecified, hence the sort. Dot files are listed too, so a temporary file
  // left behind shows up in the comparisons.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
  mode_t oldUmask_ = 0;
};

TEST_F(AtomicFileTest, WritesExactBytesOverAnyPreviousContent) {
  std::string large(300'000, '\0');
  // 7 and 256 share no factor, so every 256 bytes in a row hold each byte value once, among them
  // NUL, newline and 0xFF.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
  // The length 10 is 3 + 1 + 6; without it the string would end at the NUL. The last case follows
  // 300'000 bytes, so any tail kept from the longer file would show.
  const std::string cases[] = {"", "one line\n", std::string("nul\0inside", 10), large, "shorter"};

  const fs::path target = folder_ / "doc.qfk";
  for (const std::string& content : cases) {
    platform::WriteFileAtomically(target, content);
    EXPECT_EQ(ReadText(target), content);
  }
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"doc.qfk"});
}

TEST_F(AtomicFileTest, ByteSpanOverloadWritesTheSameBytes) {
  const std::vector<std::uint8_t> bytes = {0x00, 0xFF, 0x0A, 0x0D, 0x80};
  const fs::path target = folder_ / "bytes.bin";
  platform::WriteFileAtomically(target, bytes);
  EXPECT_EQ(platform::ReadFileBytes(target), bytes);
}

TEST_F(AtomicFileTest, ShortWritesAreContinued) {
  platform::AtomicFileOps ops = platform::SystemFileOps();
  // Takes at most 3 bytes a call, so the 29-byte text needs ten calls, the last for 2 bytes. The
  // text only comes out whole if the writer moves on by the count returned, not by the count it
  // asked for.
  ops.write = [](int fd, const void* data, size_t size) { return ::write(fd, data, size > 3 ? 3 : size); };
  const fs::path target = folder_ / "slow.txt";
  platform::WriteFileAtomically(target, "written three bytes at a time", {.ops = &ops});
  EXPECT_EQ(ReadText(target), "written three bytes at a time");
}

TEST_F(AtomicFileTest, ModeOfNewAndReplacedFiles) {
  struct Case {
    const char* name;
    int previousMode;  // -1: no previous file
    platform::AtomicWriteOptions options;
    unsigned expected;
  };
  // With the umask of 022, a new file asked for as 0666 gets 0666 & ~022 = 0644. A replaced file
  // that had 0666 keeps it in full, so the umask must not cut a mode that is carried over.
  const Case cases[] = {
      {"new default", -1, {}, 0644},
      {"new private", -1, platform::kPrivateFileOptions, 0600},
      {"new with mode, umask applies", -1, {.mode = 0666}, 0644},
      {"existing mode kept", 0640, {}, 0640},
      {"existing mode kept past umask", 0666, {}, 0666},
      {"existing mode replaced when asked", 0640, {.mode = 0604, .keepExistingMode = false}, 0604},
      {"private replaces a readable file", 0644, platform::kPrivateFileOptions, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = folder_ / "moded";
    // Clears what the case before left, so that a previousMode of -1 really starts without a file.
    // Removing a missing file is no error.
    fs::remove(target);
    if (c.previousMode >= 0) {
      WritePlain(target, "old");
      // The umask applies when WritePlain creates the file but not to chmod; without this call the
      // 0666 case would start at 0644.
      ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.previousMode)), 0);
    }
    platform::WriteFileAtomically(target, "new", c.options);
    EXPECT_EQ(ModeOf(target), c.expected);
    EXPECT_EQ(ReadText(target), "new");
  }
}

TEST_F(AtomicFileTest, FailureAtAnyStepKeepsThePreviousFileAndLeavesNoTemporary) {
  // Each case replaces one of the three operations, in the order write, fsync, rename, and keeps
  // the real ones for the rest, so the failing step is known exactly.
  struct Case {
    const char* name;
    platform::AtomicFileOps ops;
    int expectedError;
    const char* step;
  };
  const platform::AtomicFileOps real = platform::SystemFileOps();
  const Case cases[] = {
      {"write",
       {[](int, const void*, size_t) -> ssize_t { return errno = ENOSPC, -1; }, real.fsync, real.rename},
       ENOSPC,
       "writing the temporary file"},
      {"write after a partial write",
       {[](int fd, const void* data, size_t size) -> ssize_t {
          // The first call takes half of the 1000 bytes, then the disk fills.
          if (size == 1000) return ::write(fd, data, size / 2);
          // Reached when the writer comes back for the remaining 500 bytes, as size is then no
          // longer 1000. The assignment binds before the comma, so errno is set and -1 is
          // returned.
          return errno = ENOSPC, -1;
        },
        real.fsync, real.rename},
       ENOSPC,
       "writing the temporary file"},
      {"fsync", {real.write, [](int) { return errno = EIO, -1; }, real.rename}, EIO, "flushing the temporary file"},
      {"rename",
       {real.write, real.fsync, [](const char*, const char*) { return errno = EXDEV, -1; }},
       EXDEV,
       "renaming the temporary file into place"},
  };
  const fs::path target = folder_ / "settings.ini";
  const std::string previous = "[General]\nZoom=3\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePlain(target, previous);
    try {
      // The 1000 bytes must match the size the partial-write case tests for.
      platform::WriteFileAtomically(target, std::string(1000, 'x'), {.ops = &c.ops});
      ADD_FAILURE() << "no error reported";
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code().value(), c.expectedError);
      const std::string what = error.what();
      // The message has to name the file the caller asked for as well as the step that failed.
      EXPECT_NE(what.find(target.string()), std::string::npos) << what;
      EXPECT_NE(what.find(c.step), std::string::npos) << what;
    }
    EXPECT_EQ(ReadText(target), previous);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.ini"});
  }
}

TEST_F(AtomicFileTest, RenameOntoANonEmptyFolderFailsAndKeepsIt) {
  const fs::path target = folder_ / "taken";
  fs::create_directory(target);
  WritePlain(target / "inside.txt", "keep me");

  // No operation is replaced here: the refusal comes from the real file system, as a plain file
  // can't be renamed over a folder. Just the exception type is checked, not the error code.
  EXPECT_THROW(platform::WriteFileAtomically(target, "new bytes"), std::system_error);
  EXPECT_EQ(ReadText(target / "inside.txt"), "keep me");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"taken"});
}

TEST_F(AtomicFileTest, MissingFolderIsReportedWithTheTarget) {
  const fs::path target = folder_ / "absent" / "file.txt";
  try {
    platform::WriteFileAtomically(target, "x");
    ADD_FAILURE() << "no error reported";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    // The caller's own path must be in the message, not merely that of a temporary file.
    EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos);
  }
}

TEST_F(AtomicFileTest, ReadFailuresCarryTheirCause) {
  WritePlain(folder_ / "ten", "0123456789");
  // A pipe with no writer: a plain open would wait for one for ever.
  ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    std::size_t limit;
    std::errc expected;
    const char* says = "";
  };
  // The last case sets the limit one below the file's 10 bytes. The read after the loop uses
  // exactly 10 and succeeds, so the limit is inclusive.
  const Case cases[] = {
      {folder_ / "missing", platform::kDefaultReadLimit, std::errc::no_such_file_or_directory},
      {folder_, platform::kDefaultReadLimit, std::errc::is_a_directory, "is a folder, not a file."},
      {folder_ / "pipe", platform::kDefaultReadLimit, std::errc::invalid_argument, "is a named pipe, not a file."},
      {"/dev/zero", platform::kDefaultReadLimit, std::errc::invalid_argument, "is a device, not a file."},
      {folder_ / "ten", 9, std::errc::file_too_large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    try {
      platform::ReadFileBytes(c.path, c.limit);
      ADD_FAILURE() << "no error reported";
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code(), c.expected);
      EXPECT_NE(std::string(error.what()).find(c.path.string()), std::string::npos);
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(platform::ReadFileBytes(folder_ / "ten", 10).size(), 10u);
}

}  // namespace

TEST_F(AtomicFileTest, ALinkIsFollowedOrReplacedAsAsked) {
  const fs::path elsewhere = folder_ / "synced";
  fs::create_directory(elsewhere);
  WritePlain(elsewhere / "real.ini", "old");
  const fs::path link = folder_ / "settings.ini";
  // A relative link is resolved from the folder that holds it, not from the working directory, so
  // the writer has to find synced/real.ini under folder_.
  fs::create_symlink(fs::path("synced") / "real.ini", link);  // relative, as users make them

  platform::WriteFileAtomically(link, "followed");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadText(elsewhere / "real.ini"), "followed");
  EXPECT_EQ(fs::directory_iterator(elsewhere)->path().filename(), "real.ini") << "nothing left beside it";

  // With the private options the link itself gives way to a plain file, and the file it pointed to
  // keeps the text of the write before.
  platform::WriteFileAtomically(link, "replaced", platform::kPrivateFileOptions);
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(ReadText(link), "replaced");
  EXPECT_EQ(ReadText(elsewhere / "real.ini"), "followed");
  EXPECT_EQ(ModeOf(link), 0600u);
}

TEST_F(AtomicFileTest, OneTemporaryNamePerTargetWhateverWasLeftThere) {
  const fs::path target = folder_ / "book.qfk";
  const fs::path temporary = platform::TemporaryPathFor(target);
  // The temporary file sits in the target's own folder, which keeps the final rename within one
  // file system.
  EXPECT_EQ(temporary, folder_ / ".book.qfk.tmp");

  // What a killed write left, and a link planted at the name, are removed,
  // never written through.
  WritePlain(temporary, "left by a killed save");
  platform::WriteFileAtomically(target, "one");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"book.qfk"});
  WritePlain(folder_ / "victim", "keep");
  // If the writer opened this name and followed the link, "two" would land in victim; the checks
  // below show it still holds "keep".
  fs::create_symlink(folder_ / "victim", temporary);
  platform::WriteFileAtomically(target, "two");
  EXPECT_EQ(ReadText(target), "two");
  EXPECT_EQ(ReadText(folder_ / "victim"), "keep");
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"book.qfk", "victim"}));

  // A write under way holds its temporary file: a second one waits its turn
  // with EBUSY instead of taking it over.
  platform::TemporaryFile busy;
  // busy lives to the end of the test, so the temporary file is still held when the write below
  // starts.
  ASSERT_EQ(busy.Open(target, 0600), 0);
  try {
    platform::WriteFileAtomically(target, "three");
    ADD_FAILURE() << "no error reported";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), EBUSY);
  }
  EXPECT_EQ(ReadText(target), "two");
}

TEST_F(AtomicFileTest, KilledWritesLeaveAtMostOneTemporaryFile) {
  const fs::path target = folder_ / "big.qfk";
  const std::string bytes(1 << 20, 'x');
  for (int round = 0; round < 5; ++round) {
    // The write runs in a child process because it has to die midway without ending the test run.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Dies half-way through writing, as a killed save does.
      platform::AtomicFileOps ops = platform::SystemFileOps();
      // Writes 512 KiB of the 1 MiB, then leaves through _exit, which runs no destructors or exit
      // handlers, so nothing gets to remove the temporary file.
      ops.write = [](int fd, const void* data, size_t size) -> ssize_t {
        ::write(fd, data, size / 2);
        ::_exit(0);
      };
      platform::WriteFileAtomically(target, bytes, {.ops = &ops});
      ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Status 0 means the child died inside the replaced write; 1 would mean that
    // WriteFileAtomically returned.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // From the second round on, the child starts with the leftover of the round before. The same
    // single name must remain, and the target must not appear.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{".big.qfk.tmp"}) << "round " << round;
  }
  platform::WriteFileAtomically(target, "whole");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"big.qfk"});
}

TEST_F(AtomicFileTest, ReadsCheckTheSizeAndHeaderFirstAndNeverOverAllocate) {
  const fs::path file = folder_ / "exact";
  WritePlain(file, std::string(300'000, 'a'));
  const std::vector<std::uint8_t> bytes = platform::ReadFileBytes(file);
  EXPECT_EQ(bytes.size(), 300'000u);
  // A buffer that grew as it was filled would usually end with spare capacity; equality shows that
  // it was sized from the file.
  EXPECT_EQ(bytes.capacity(), 300'000u) << "the buffer grew past the file's size";

  // A sparse gigabyte behind a bad header is refused after four bytes.
  const fs::path huge = folder_ / "huge";
  WritePlain(huge, "BAD!");
  // Extends the file without writing data, so the first four bytes stay "BAD!" and the rest reads
  // as zeros.
  fs::resize_file(huge, std::uintmax_t{1} << 30);
  std::size_t seen = 0;
  // The limit of 2 GiB lets the 1 GiB file pass the size check, so the header check is what
  // refuses it. The callback's exception must reach the caller with its type unchanged.
  EXPECT_THROW(platform::ReadFileBytes(huge, std::size_t{2} << 30, 4,
                                       [&](std::span<const std::uint8_t> header) {
                                         seen = header.size();
                                         throw std::runtime_error("bad header");
                                       }),
               std::runtime_error);
  EXPECT_EQ(seen, 4u);
  // Over the limit is refused before reading at all.
  try {
    // The limit is now 1 MiB, so the size check must refuse the file before the header callback
    // runs; a call to it fails the test.
    platform::ReadFileBytes(huge, 1 << 20, 4, [](std::span<const std::uint8_t>) { ADD_FAILURE() << "read"; });
    ADD_FAILURE() << "no error reported";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::file_too_large);
  }
}
