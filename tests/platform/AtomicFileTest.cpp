// Atomic writes: content, modes, and what a failure at each step leaves behind.
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "atomicfile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    oldUmask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(oldUmask_);
    fs::remove_all(folder_);
  }

  static std::string ReadText(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = platform::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }
  static void WritePlain(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }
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
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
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
    fs::remove(target);
    if (c.previousMode >= 0) {
      WritePlain(target, "old");
      ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.previousMode)), 0);
    }
    platform::WriteFileAtomically(target, "new", c.options);
    EXPECT_EQ(ModeOf(target), c.expected);
    EXPECT_EQ(ReadText(target), "new");
  }
}

TEST_F(AtomicFileTest, FailureAtAnyStepKeepsThePreviousFileAndLeavesNoTemporary) {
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
      platform::WriteFileAtomically(target, std::string(1000, 'x'), {.ops = &c.ops});
      ADD_FAILURE() << "no error reported";
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code().value(), c.expectedError);
      const std::string what = error.what();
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
    EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos);
  }
}

TEST_F(AtomicFileTest, ReadFailuresCarryTheirCause) {
  WritePlain(folder_ / "ten", "0123456789");
  struct Case {
    fs::path path;
    std::size_t limit;
    std::errc expected;
  };
  const Case cases[] = {
      {folder_ / "missing", platform::kDefaultReadLimit, std::errc::no_such_file_or_directory},
      {folder_, platform::kDefaultReadLimit, std::errc::is_a_directory},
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
    }
  }
  EXPECT_EQ(platform::ReadFileBytes(folder_ / "ten", 10).size(), 10u);
}

}  // namespace
