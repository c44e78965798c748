// Atomic whole-file writes through a temporary file and a rename.
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/file.h>
#include <string>
#include <system_error>

#include "platform/TextConvert.h"

namespace platform {
namespace {

[[noreturn]] void ThrowErrno(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// Callers pass errno directly: building the message first could change it.
[[noreturn]] void FailWrite(const std::filesystem::path& target, const char* step, int error) {
  ThrowErrno(error, "writing \"" + PathForDisplayUtf8(target) + "\" failed while " + step);
}

void SyncFolder(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool SameFile(int fd, const std::filesystem::path& path) {
  struct stat open {}, named {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

}  // namespace

std::filesystem::path ResolveWriteTarget(const std::filesystem::path& target) {
  std::filesystem::path current = target;
  for (int links = 0; links <= 40; ++links) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) return current;
    const std::filesystem::path next = std::filesystem::read_symlink(current, error);
    if (error) ThrowErrno(error.value(), "reading the link \"" + PathForDisplayUtf8(current) + "\" failed");
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  ThrowErrno(ELOOP, "following the links at \"" + PathForDisplayUtf8(target) + "\" failed");
}

void FlushBehind::Written(std::size_t bytes) {
  constexpr auto kStep = static_cast<off_t>(kFlushBehindBytes);
  written_ += static_cast<off_t>(bytes);
  while (written_ - started_ >= kStep) {
    if (started_ >= kStep) {
      ::sync_file_range(fd_, started_ - kStep, kStep,
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    }
    ::sync_file_range(fd_, started_, kStep, SYNC_FILE_RANGE_WRITE);
    started_ += kStep;
  }
}

std::filesystem::path TemporaryPathFor(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string name = ".";
  name += target.filename().string();
  name += ".tmp";
  return folder / name;
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty() && !renamed_ && lockFd_ >= 0) ::unlink(path_.c_str());
  if (lockFd_ >= 0) ::close(lockFd_);
}

int TemporaryFile::Open(const std::filesystem::path& target, mode_t mode) {
  path_ = TemporaryPathFor(target);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
      // Another writer may be probing the new file as a leftover; it then
      // removes it and this loop makes another.
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path_)) {
        lockFd_ = ::dup(fd);
        if (lockFd_ < 0) {
          const int error = errno;
          ::unlink(path_.c_str());
          ::close(fd);
          return error;
        }
        fd_ = fd;
        return 0;
      }
      ::close(fd);
      continue;
    }
    if (errno != EEXIST) return errno;
    // Something is at the name: a file left by a killed write (no lock), a
    // write under way (locked), or anything else, which is removed unread.
    struct stat info {};
    if (::lstat(path_.c_str(), &info) != 0) continue;
    if (!S_ISREG(info.st_mode)) {
      if (S_ISDIR(info.st_mode)) return EISDIR;
      ::unlink(path_.c_str());
      continue;
    }
    const int old = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (old < 0) {
      if (errno == ENOENT) continue;
      return errno;
    }
    if (::flock(old, LOCK_EX | LOCK_NB) != 0) {
      ::close(old);
      return EBUSY;
    }
    if (SameFile(old, path_)) ::unlink(path_.c_str());
    ::close(old);
  }
  return EBUSY;
}

int TemporaryFile::Close() {
  const int result = ::close(fd_);
  fd_ = -1;
  return result;
}

int TemporaryFile::FlushAndClose(const AtomicFileOps& ops, const char*& step) {
  step = "flushing the temporary file";
  if (ops.fsync(fd_) != 0) return errno;
  step = "closing the temporary file";
  return Close() != 0 ? errno : 0;
}

const AtomicFileOps& SystemFileOps() {
  static const AtomicFileOps ops{::write, ::fsync, ::rename};
  return ops;
}

int WriteAll(const AtomicFileOps& ops, int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    const ssize_t written = ops.write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

void WriteFileAtomically(const std::filesystem::path& requested, const AtomicFileProducer& produce,
                         const AtomicWriteOptions& options) {
  const AtomicFileOps& ops = options.ops ? *options.ops : SystemFileOps();
  const std::filesystem::path target = options.followLinks ? ResolveWriteTarget(requested) : requested;

  std::optional<mode_t> existingMode;
  struct stat existing {};
  if (options.keepExistingMode && ::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    existingMode = existing.st_mode & 07777;
  }

  TemporaryFile temp;
  if (const int error = temp.Open(target, existingMode ? S_IRUSR | S_IWUSR : options.mode); error != 0) {
    FailWrite(target, "creating the temporary file", error);
  }
  // The umask must not narrow a mode the file already had, and a private
  // file is private whatever the umask allows.
  const mode_t mode = existingMode ? *existingMode : options.mode;
  if ((existingMode || !options.keepExistingMode) && ::fchmod(temp.fd(), mode) != 0) {
    FailWrite(target, "setting the temporary file's mode", errno);
  }
  // Small pieces are gathered so that a producer writing many of them
  // makes few system calls.
  std::string pending;
  FlushBehind flushBehind(temp.fd());
  const auto write = [&](std::string_view bytes) {
    if (const int error = WriteAll(ops, temp.fd(), bytes); error != 0) {
      FailWrite(target, "writing the temporary file", error);
    }
    flushBehind.Written(bytes.size());
  };
  produce([&](std::string_view piece) {
    // A piece as large as the gathering goes straight through: copying it
    // would gain no system call.
    constexpr std::size_t kGather = 256 * 1024;
    if (piece.size() < kGather && pending.size() + piece.size() <= kGather) {
      pending.append(piece);
      return;
    }
    write(pending);
    pending.clear();
    write(piece);
  });
  write(pending);
  const char* step = nullptr;
  if (const int error = temp.FlushAndClose(ops, step); error != 0) FailWrite(target, step, error);
  if (ops.rename(temp.path().c_str(), target.c_str()) != 0) {
    FailWrite(target, "renaming the temporary file into place", errno);
  }
  temp.MarkRenamed();
  SyncFolder(target);
}

void WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         const AtomicWriteOptions& options) {
  WriteFileAtomically(
      target,
      [&](const AtomicFileSink& write) {
        write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      },
      options);
}

void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         const AtomicWriteOptions& options) {
  WriteFileAtomically(target, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                      options);
}

namespace {

std::string_view KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

NotAFileError::NotAFileError(const std::filesystem::path& path, mode_t mode)
    : std::system_error(S_ISDIR(mode) ? EISDIR : EINVAL, std::generic_category()),
      message_("\"" + PathForDisplayUtf8(path) + "\" is " + std::string(KindOfFile(mode)) + ", not a file.") {}

int OpenFileForReading(const std::filesystem::path& path) {
  // The kind is checked before the open, so that a pipe or a device is never
  // opened at all, and again on the open descriptor, in case something else
  // took the name in between (the open does not wait for a pipe's writer).
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) ThrowErrno(errno, "reading \"" + PathForDisplayUtf8(path) + "\" failed");
  if (!S_ISREG(info.st_mode)) throw NotAFileError(path, info.st_mode);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowErrno(errno, "reading \"" + PathForDisplayUtf8(path) + "\" failed");
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowErrno(error, "reading \"" + PathForDisplayUtf8(path) + "\" failed");
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    throw NotAFileError(path, info.st_mode);
  }
  return fd;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes) {
  return ReadFileBytes(path, maxBytes, 0, {});
}

namespace {

// A regular file open for reading, closed with this record, whose size when
// opened is within a limit; both readers below report failures the same way.
struct FileToRead {
  FileToRead(const std::filesystem::path& path, std::size_t maxBytes) : path(path), fd(OpenFileForReading(path)) {
    struct stat info {};
    const int error = ::fstat(fd, &info) != 0 ? errno : 0;
    // Files under /proc report 0 and files can grow, so the size is only
    // where reading starts.
    size = error == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    if (error != 0 || size > maxBytes) {
      ::close(fd);  // no destructor runs for a constructor that throws
      Fail(error != 0 ? error : EFBIG);
    }
  }
  ~FileToRead() { ::close(fd); }
  FileToRead(const FileToRead&) = delete;
  FileToRead& operator=(const FileToRead&) = delete;

  [[noreturn]] void Fail(int error) const {
    ThrowErrno(error, "reading \"" + PathForDisplayUtf8(path) + "\" failed");
  }

  const std::filesystem::path& path;
  const int fd;
  std::size_t size = 0;
};

}  // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes,
                                        std::size_t headerBytes, const HeaderCheck& checkHeader) {
  const FileToRead file(path, maxBytes);
  const int fd = file.fd;
  const std::size_t known = file.size;

  std::vector<std::uint8_t> bytes;
  // Reads into [used, used + want), growing the buffer only by what is asked.
  const auto readMore = [&](std::size_t want) {
    const std::size_t used = bytes.size();
    bytes.resize(used + want);
    for (;;) {
      const ssize_t got = ::read(fd, bytes.data() + used, want);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        const int error = errno;
        bytes.resize(used);
        file.Fail(error);
      }
      bytes.resize(used + static_cast<std::size_t>(got));
      return got > 0;
    }
  };
  bool more = true;
  if (headerBytes > 0) {
    while (more && bytes.size() < headerBytes) more = readMore(headerBytes - bytes.size());
    if (checkHeader) checkHeader(std::span<const std::uint8_t>(bytes));
  }
  if (known > bytes.size()) bytes.reserve(known);
  while (more && bytes.size() < known) more = readMore(known - bytes.size());
  // Whatever follows the known size (a growing file, a size of 0) comes in
  // chunks, still bounded by the limit; a small read first tells whether
  // there is any, so a file of the size it claimed is never copied again.
  constexpr std::size_t kChunk = 64 * 1024;
  if (more) {
    std::uint8_t probe[512];
    ssize_t got;
    do {
      got = ::read(fd, probe, sizeof probe);
    } while (got < 0 && errno == EINTR);
    if (got < 0) file.Fail(errno);
    more = got > 0;
    bytes.insert(bytes.end(), probe, probe + got);
  }
  while (more) {
    if (bytes.size() > maxBytes) file.Fail(EFBIG);
    more = readMore(std::min(kChunk, maxBytes + 1 - bytes.size()));
  }
  if (bytes.size() > maxBytes) file.Fail(EFBIG);
  return bytes;
}

std::vector<std::uint8_t> ReadFilePrefix(const std::filesystem::path& path, std::size_t maxBytes,
                                         const MeasureFile& measure) {
  const FileToRead file(path, maxBytes);
  const std::uint64_t size = file.size;
  const ReadFileAt readAt = [&](std::uint64_t offset, std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t got =
          ::pread(file.fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) file.Fail(errno);
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  };
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(measure(readAt, size), size)));
  bytes.resize(readAt(0, bytes));
  return bytes;
}

}  // namespace platform
