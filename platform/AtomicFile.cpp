// Atomic whole-file writes through a temporary file and a rename.
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <system_error>

namespace platform {
namespace {

[[noreturn]] void ThrowErrno(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// Callers pass errno directly: building the message first could change it.
[[noreturn]] void FailWrite(const std::filesystem::path& target, const char* step, int error) {
  ThrowErrno(error, "writing \"" + target.string() + "\" failed while " + step);
}

std::string RandomSuffix() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 generator{std::random_device{}() ^ static_cast<unsigned>(::getpid())};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string suffix(8, ' ');
  for (char& c : suffix) c = kAlphabet[pick(generator)];
  return suffix;
}

// The temporary file: removed on destruction unless it has been renamed away.
class TempFile {
 public:
  TempFile(const std::filesystem::path& target, mode_t mode) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on the
    // chained operator+ form.
    std::string stem = ".";
    stem += target.filename().string();
    stem += '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = folder / (stem + RandomSuffix() + ".tmp");
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ >= 0) return;
      if (errno != EEXIST) break;
    }
    FailWrite(target, "creating the temporary file", errno);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_) ::unlink(path_.c_str());
  }

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // Returns close()'s result; the descriptor is gone either way.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }
  void MarkRenamed() { renamed_ = true; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool renamed_ = false;
};

void WriteAll(const AtomicFileOps& ops, const std::filesystem::path& target, int fd, const std::uint8_t* data,
              std::size_t size) {
  while (size > 0) {
    const ssize_t written = ops.write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      FailWrite(target, "writing the temporary file", errno);
    }
    // A write that accepts nothing would loop forever.
    if (written == 0) FailWrite(target, "writing the temporary file", EIO);
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void SyncFolder(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

const AtomicFileOps& SystemFileOps() {
  static const AtomicFileOps ops{::write, ::fsync, ::rename};
  return ops;
}

void WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         const AtomicWriteOptions& options) {
  const AtomicFileOps& ops = options.ops ? *options.ops : SystemFileOps();

  std::optional<mode_t> existingMode;
  struct stat existing {};
  if (options.keepExistingMode && ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    existingMode = existing.st_mode & 07777;
  }

  TempFile temp(target, existingMode ? S_IRUSR | S_IWUSR : options.mode);
  // The umask must not narrow a mode the file already had.
  if (existingMode && ::fchmod(temp.fd(), *existingMode) != 0) {
    FailWrite(target, "setting the temporary file's mode", errno);
  }
  WriteAll(ops, target, temp.fd(), bytes.data(), bytes.size());
  if (ops.fsync(temp.fd()) != 0) FailWrite(target, "flushing the temporary file", errno);
  if (temp.Close() != 0) FailWrite(target, "closing the temporary file", errno);
  if (ops.rename(temp.path().c_str(), target.c_str()) != 0) {
    FailWrite(target, "renaming the temporary file into place", errno);
  }
  temp.MarkRenamed();
  SyncFolder(target);
}

void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         const AtomicWriteOptions& options) {
  WriteFileAtomically(target, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                      options);
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes) {
  const auto failure = [&path](int error) {
    ThrowErrno(error, "reading \"" + path.string() + "\" failed");
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) failure(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat info {};
  if (::fstat(fd, &info) != 0) failure(errno);
  if (S_ISDIR(info.st_mode)) failure(EISDIR);

  // The size is only a hint: files under /proc report 0 and files can grow.
  std::vector<std::uint8_t> bytes;
  if (info.st_size > 0) {
    bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), maxBytes) + 1);
  }
  constexpr std::size_t kChunk = 64 * 1024;
  for (;;) {
    const std::size_t used = bytes.size();
    bytes.resize(used + kChunk);
    const ssize_t got = ::read(fd, bytes.data() + used, kChunk);
    if (got < 0) {
      bytes.resize(used);
      if (errno == EINTR) continue;
      failure(errno);
    }
    bytes.resize(used + static_cast<std::size_t>(got));
    if (bytes.size() > maxBytes) failure(EFBIG);
    if (got == 0) return bytes;
  }
}

}  // namespace platform
