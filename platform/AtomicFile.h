// Whole-file writes that leave either the old bytes or the new ones on disk,
// never a mix and never nothing, and whole-file reads with a size limit.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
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

struct AtomicWriteOptions {
  // Permission bits of a new file (the umask applies).
  mode_t mode = 0644;
  // When the target already is a file, the new file takes its permission
  // bits instead of `mode`.
  bool keepExistingMode = true;
  // Null means the real system calls.
  const AtomicFileOps* ops = nullptr;
};

// Mode 0600 whatever the previous file had: for files that may hold secrets.
inline constexpr AtomicWriteOptions kPrivateFileOptions{.mode = 0600, .keepExistingMode = false};

// Writes `bytes` to a new file beside `target` (a hidden name unique in that
// folder, created exclusively), flushes it to disk, renames it over `target`
// and flushes the folder. A symbolic link at `target` is replaced, not
// followed; the owner of a replaced file is not kept.
//
// Failure: throws std::system_error whose code is the failing call's errno and
// whose what() names the target and the step ("writing \"/a/b.ini\" failed
// while renaming the temporary file into place: Is a directory"). The
// temporary file is then removed and `target` is untouched. Once the rename
// has happened the call succeeds; a failure to flush the folder afterwards is
// not reported, since the new bytes are already in place.
void WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         const AtomicWriteOptions& options = {});
void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         const AtomicWriteOptions& options = {});

inline constexpr std::size_t kDefaultReadLimit = std::size_t{256} << 20;

// Reads a whole file. Throws std::system_error naming the path on failure;
// the code is the failing call's errno (ENOENT for a missing file, EISDIR for
// a folder) or EFBIG when the file holds more than `maxBytes` bytes.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path,
                                        std::size_t maxBytes = kDefaultReadLimit);

}  // namespace platform
