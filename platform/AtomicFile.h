// Whole-file writes that leave either the old bytes or the new ones on disk,
// never a mix and never nothing, and whole-file reads with a size limit.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// The system calls a write goes through. Tests hand in a copy of
// SystemFileOps() with one member replaced to make that step fail; each
// member behaves like the POSIX call of the same name (sets errno, returns -1).
struct AtomicFileOps {
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
};
const AtomicFileOps& SystemFileOps();

// Writes all of `bytes` to `fd` through `ops.write`, again after an
// interrupted or short write. 0 on success, otherwise the failing call's
// errno (EIO for a write that accepts nothing, which would loop forever).
int WriteAll(const AtomicFileOps& ops, int fd, std::string_view bytes);

struct AtomicWriteOptions {
  // Permission bits of a new file (the umask applies).
  mode_t mode = 0644;
  // When the target already is a file, the new file takes its permission
  // bits instead of `mode`.
  bool keepExistingMode = true;
  // A symbolic link at the target is followed to the file it leads to, which
  // is then replaced beside itself; false replaces the link itself.
  bool followLinks = true;
  // Null means the real system calls.
  const AtomicFileOps* ops = nullptr;
};

// Mode 0600 whatever the previous file had, and a link at the target is
// replaced rather than written through: for files that may hold secrets or
// unsaved text at a name others could plant a link on.
inline constexpr AtomicWriteOptions kPrivateFileOptions{.mode = 0600, .keepExistingMode = false, .followLinks = false};
// Mode 0600 as above, but a link the user made to keep the file elsewhere
// (a synced copy) is followed: for the user's own settings files.
inline constexpr AtomicWriteOptions kPrivateLinkedFileOptions{.mode = 0600, .keepExistingMode = false};

// Writes `bytes` to the temporary file of `target` (see TemporaryFile),
// flushes it to disk, renames it over `target` and flushes the folder. A
// symbolic link at `target` is followed unless the options say otherwise (see
// ResolveWriteTarget); the owner of a replaced file is not kept.
//
// Failure: throws std::system_error whose code is the failing call's errno and
// whose what() names the target and the step ("writing \"/a/b.ini\" failed
// while renaming the temporary file into place: Is a directory"); EBUSY
// while another write of the same target holds its temporary file. The
// temporary file is then removed and `target` is untouched. Once the rename
// has happened the call succeeds; a failure to flush the folder afterwards is
// not reported, since the new bytes are already in place.
void WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         const AtomicWriteOptions& options = {});
void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         const AtomicWriteOptions& options = {});

// The same for a file made piece by piece, so that a large one never has to
// be held whole: `produce` hands each piece to the sink in order. An
// exception from `produce` leaves `target` untouched and is passed on.
using AtomicFileSink = std::function<void(std::string_view piece)>;
using AtomicFileProducer = std::function<void(const AtomicFileSink& write)>;
void WriteFileAtomically(const std::filesystem::path& target, const AtomicFileProducer& produce,
                         const AtomicWriteOptions& options = {});

// The file a write to `target` replaces: `target` itself, or the end of its
// chain of symbolic links (a relative link read against the link's folder).
// The end need not exist. Throws std::system_error (ELOOP) after 40 links.
std::filesystem::path ResolveWriteTarget(const std::filesystem::path& target);

// Keeps a file that is being written flushing to disk close behind the
// writer: after every kFlushBehindBytes written it starts the disk write of
// those bytes and waits until the ones before them are written. A large file
// then takes the disk's time as it is written (so that a progress shown
// meanwhile keeps moving and can stop it) instead of in one long flush at
// the end, and the closing fsync has little left to do. Failures are left
// for that fsync to report.
class FlushBehind {
 public:
  static constexpr std::size_t kFlushBehindBytes = std::size_t{8} << 20;
  explicit FlushBehind(int fd) : fd_(fd) {}
  // `bytes` more were written to the file.
  void Written(std::size_t bytes);

 private:
  int fd_;
  off_t written_ = 0;
  off_t started_ = 0;  // the bytes whose disk write has been started
};

// The one temporary name every write to `target` uses: ".<name>.tmp" beside
// it. One fixed name per target bounds what killed writes can leave behind.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& target);

// The temporary file of a write, created exclusively at
// TemporaryPathFor(target) and locked (flock) until it is destroyed. A file
// left there by a write that was killed holds no lock and is removed first;
// one whose lock is held belongs to a write under way, and Open then fails
// with EBUSY. Whatever is at the name is removed, never written through.
// The destructor removes the file unless it has been renamed away.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  // 0 on success, otherwise the errno of the failing step.
  int Open(const std::filesystem::path& target, mode_t mode);
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // Closes the descriptor for writing and returns close()'s result; the lock
  // stays until destruction.
  int Close();
  // Flushes the file to disk through `ops.fsync` and closes it. 0 on
  // success, otherwise the failing call's errno, with `step` naming it
  // ("flushing the temporary file", "closing the temporary file").
  int FlushAndClose(const AtomicFileOps& ops, const char*& step);
  void MarkRenamed() { renamed_ = true; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  int lockFd_ = -1;
  bool renamed_ = false;
};

inline constexpr std::size_t kDefaultReadLimit = std::size_t{256} << 20;

// Thrown for a path that names something other than a regular file: a
// folder (code EISDIR), a named pipe, a device or a socket (code EINVAL).
// what() names the path and what is there: "\"/tmp/feed\" is a named pipe,
// not a file."
class NotAFileError : public std::system_error {
 public:
  NotAFileError(const std::filesystem::path& path, mode_t mode);
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Opens a regular file for reading and returns its descriptor (close on
// exec; the caller closes it). Nothing else is ever opened, so a named pipe
// never blocks the caller waiting for a writer and a device is never read:
// those throw NotAFileError at once. Other failures throw std::system_error
// naming the path with the failing call's errno (ENOENT for a missing file).
int OpenFileForReading(const std::filesystem::path& path);

// Reads a whole regular file (see OpenFileForReading). Throws
// std::system_error naming the path on failure: NotAFileError, the failing
// call's errno, or EFBIG when the file holds more than `maxBytes` bytes.
// A file larger than `maxBytes` is refused before anything is read, and the
// buffer never grows past the file's size unless the file grows.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path,
                                        std::size_t maxBytes = kDefaultReadLimit);

// As above, but hands the first `headerBytes` bytes (fewer when the file is
// shorter) to `checkHeader` before reading the rest; an exception it throws
// ends the read and reaches the caller.
using HeaderCheck = std::function<void(std::span<const std::uint8_t> header)>;
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes,
                                        std::size_t headerBytes, const HeaderCheck& checkHeader);

// Fills `buffer` from `offset` of a file and gives how many bytes it read:
// fewer only at the file's end. Throws std::system_error on a read error.
using ReadFileAt = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t> buffer)>;
// Gives how many bytes from a file's start to read, from its size and
// reads anywhere in it.
using MeasureFile = std::function<std::uint64_t(const ReadFileAt& readAt, std::uint64_t fileSize)>;

// Reads the first bytes of a regular file (see OpenFileForReading), as many
// as `measure` asks for (at most the file's size), so that a file's declared
// structure can be checked before it is read and what follows that structure
// is never read. Throws as ReadFileBytes does; an exception `measure` throws
// ends the read and reaches the caller.
std::vector<std::uint8_t> ReadFilePrefix(const std::filesystem::path& path, std::size_t maxBytes,
                                         const MeasureFile& measure);

}  // namespace platform
