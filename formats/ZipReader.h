// Read access to a zip package (DOCX, EPUB) through minizip, within bounds:
// entry names are looked up without regard to ASCII case, every entry's
// checksum is checked, and sizes are capped per entry, per package and by
// compression ratio so that a zip bomb stops early.
#pragma once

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
  uint64_t maxEntryBytes = 256ull << 20;  // one entry, uncompressed
  uint64_t maxTotalBytes = 1ull << 30;    // everything read from one package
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
  kTooLarge,          // past the entry or package cap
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

 private:
  ZipReader(void* handle, ZipLimits limits) : handle_(handle), limits_(limits) {}
  void* handle_;
  ZipLimits limits_;
  uint64_t totalRead_ = 0;
  std::vector<ZipEntryInfo> entries_;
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
