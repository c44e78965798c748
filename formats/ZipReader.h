// Read access to a zip package (DOCX, EPUB) through minizip, within bounds:
// entry names are looked up without regard to ASCII case, every entry's
// checksum is checked, and sizes are capped per entry, per package and by
// compression ratio so that a zip bomb stops early.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace formats {

struct ZipLimits {
  uint64_t maxPackageBytes = 2ull << 30;  // the package file itself
  uint64_t maxEntryBytes = 512ull << 20;  // one entry, uncompressed: the largest picture an import takes
  // Everything read from one package: this, and as many bytes again for
  // each byte of the package file as `totalPerPackageByte` says, so that a
  // book of stored photographs reads whole while a package of many entries
  // that each stay under the ratio cap still stops. An entry read again
  // counts only as far as it goes past what was read of it before.
  uint64_t maxTotalBytes = 1ull << 30;
  uint64_t totalPerPackageByte = 4;
  // Uncompressed bytes per compressed byte that only a bomb reaches; checked
  // once an entry has grown past `ratioFloorBytes`.
  uint64_t maxRatio = 1000;
  uint64_t ratioFloorBytes = 1ull << 20;
};

struct ZipEntryInfo {
  std::string name;  // as stored
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint32_t flags = 0;  // general-purpose bit flag; bit 0 is encryption
};

enum class ZipReadStatus {
  kOk,
  kNotFound,
  kOpenFailed,
  kReadFailed,        // damaged or truncated data
  kChecksumMismatch,  // the data do not match the entry's CRC
  kTooLarge,          // past the cap of one entry
  kPackageTooLarge,   // past what is read from the package in all
  kBomb,              // past the compression ratio cap
};

class ZipReader {
 public:
  // Null when the file is not a zip package (a truncated one included).
  // Throws std::system_error naming the path when it cannot be opened, is
  // not a regular file (platform::NotAFileError) or is larger than the
  // package limit (EFBIG).
  static std::unique_ptr<ZipReader> Open(const std::filesystem::path& path, ZipLimits limits = {});
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Every entry of the central directory, in stored order.
  const std::vector<ZipEntryInfo>& Entries() const { return entries_; }
  // ASCII letters match either case; of two names that differ only so, the
  // first stored wins.
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  // The entry of that name, null when there is none. Its uncompressed size is
  // the most that Read gives: minizip stops there.
  const ZipEntryInfo* Find(std::string_view name) const;
  ZipReadStatus Read(std::string_view name, std::string& bytes);

  // An entry read a piece at a time from its start, within the same caps:
  // OpenEntry it, then ReadPart until it appends nothing. An entry left before
  // its end is never checked against its checksum. One entry is open at a
  // time; opening another, or any Read, closes it.
  ZipReadStatus OpenEntry(std::string_view name);
  // Appends up to `most` further bytes of the open entry to `bytes`; at the
  // entry's end appends nothing and checks its checksum. A status other than
  // kOk closes the entry (appending nothing).
  ZipReadStatus ReadPart(std::vector<uint8_t>& bytes, size_t most);
  void CloseEntry();
  // What the package reader will still read from the package in all.
  uint64_t BytesLeft() const { return totalLimit_ - std::min(totalRead_, totalLimit_); }
  // The size the package claims for `entry`, or 0 when the caps refuse the
  // entry by that claim: larger than an entry may be, more than the package
  // has left, or more times its packed size than the ratio cap allows.
  uint64_t ReadableBytes(const ZipEntryInfo& entry) const;
  // A short text of what the status means, for a notice: "larger than the
  // 512 MiB the package reader takes for an entry" and the like; one past
  // the package's total names the package's file. Empty for kOk.
  std::string StatusText(ZipReadStatus status) const;

 private:
  ZipReader(void* handle, ZipLimits limits, uint64_t packageBytes, std::string packageName)
      : handle_(handle),
        limits_(limits),
        totalLimit_(limits.maxTotalBytes + limits.totalPerPackageByte * packageBytes),
        packageName_(std::move(packageName)) {}
  // Reads up to `most` bytes of the open entry into `out`; `got` is 0 at its
  // end, where the checksum is checked.
  ZipReadStatus ReadSome(void* out, size_t most, size_t& got);
  void* handle_;
  ZipLimits limits_;
  uint64_t totalLimit_;
  std::string packageName_;  // the package file's name, for StatusText
  uint64_t totalRead_ = 0;
  // The open entry: its information, its place and what has been read of it.
  const ZipEntryInfo* open_ = nullptr;
  size_t openIndex_ = 0;
  uint64_t openRead_ = 0;
  std::vector<ZipEntryInfo> entries_;
  // How far each entry has been read, of what counts towards totalRead_.
  std::vector<uint64_t> counted_;
  struct Position {
    uint64_t directoryOffset;
    uint64_t fileNumber;
    size_t entry;
  };
  std::unordered_map<std::string, Position> index_;
};

// ASCII letters lowered, every other byte kept.
std::string AsciiLower(std::string_view text);

}  // namespace formats
