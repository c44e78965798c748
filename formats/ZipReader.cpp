/*
 * Opens a zip package through minizip and hands out its entries under size limits. Open checks the
 * file's size, walks the central directory once and fills a list of entries, a lower-cased name
 * index and a per-entry count of bytes read. Read and the pair OpenEntry and ReadPart all draw
 * their data through ReadSome, which updates the running totals, tests the limits and closes the
 * entry at its end or on failure. The open entry, the totals and minizip's single current position
 * are shared state, so calls on one reader must not overlap.
 */
#include "formats/ZipReader.h"

#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"

namespace formats {
namespace {

// minizip opens the package through this in place of fopen: its "file name"
// is the descriptor that OpenFileForReading gave, so only the regular file
// checked there is ever read.
voidpf OpenCheckedDescriptor(voidpf, const void* descriptor, int) {
  // The stream gets its own copy because minizip closes what it is given here, while Open's Closer
  // closes the original descriptor.
  const int fd = ::dup(*static_cast<const int*>(descriptor));
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  // A failed fdopen does not take the descriptor over, so it still has to be closed here.
  if (!file) ::close(fd);
  return file;
}

}  // namespace

// Index keys are made with this and lookups must go through it too. Bytes outside A to Z pass
// unchanged, so UTF-8 sequences in a name stay intact.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::unique_ptr<ZipReader> ZipReader::Open(const std::filesystem::path& path, ZipLimits limits) {
  const int fd = platform::OpenFileForReading(path);
  // Closes the descriptor on every way out of Open, the throws included. The reader goes on
  // working through the duplicate that minizip holds.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  int error = ::fstat(fd, &info) != 0 ? errno : 0;
  if (error == 0 && static_cast<uint64_t>(info.st_size) > limits.maxPackageBytes) error = EFBIG;
  if (error != 0) {
    throw std::system_error(error, std::generic_category(),
                            "reading \"" + platform::PathForDisplayUtf8(path) + "\" failed");
  }
  zlib_filefunc64_def files{};
  fill_fopen64_filefunc(&files);
  files.zopen64_file = OpenCheckedDescriptor;
  // The address of the local fd takes the place of a path. That works because minizip calls the
  // open callback within this call and not later.
  unzFile handle = unzOpen2_64(&fd, &files);
  if (!handle) return nullptr;
  // From here the reader owns the handle, so the early returns below close it through the
  // destructor.
  std::unique_ptr<ZipReader> reader(new ZipReader(handle, limits, static_cast<uint64_t>(info.st_size),
                                                  platform::PathForDisplayUtf8(path.filename())));
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(handle, &global) != UNZ_OK) return nullptr;
  // A zip name length is a 16-bit field, so 65535 bytes and a terminator always fit.
  std::vector<char> name(65536);
  for (int status = unzGoToFirstFile(handle); status == UNZ_OK; status = unzGoToNextFile(handle)) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(handle, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
      return nullptr;
    ZipEntryInfo entry;
    entry.name.assign(name.data(), std::min<size_t>(info.size_filename, name.size() - 1));
    entry.compressedSize = info.compressed_size;
    entry.uncompressedSize = info.uncompressed_size;
    entry.flags = static_cast<uint32_t>(info.flag);
    unz64_file_pos position{};
    if (unzGetFilePos64(handle, &position) != UNZ_OK) return nullptr;
    // This must come before the push_back: the size is then this entry's own index, and the name
    // has not been moved away. emplace keeps an existing key, so with "A.txt" then "a.txt" both
    // are listed but lookups reach the first.
    reader->index_.emplace(AsciiLower(entry.name),
                           Position{position.pos_in_zip_directory, position.num_of_file, reader->entries_.size()});
    reader->entries_.push_back(std::move(entry));
  }
  // Runs parallel to entries_, which no longer changes after this, so the pointers kept in open_
  // and returned by Find stay valid for the reader's life.
  reader->counted_.assign(reader->entries_.size(), 0);
  return reader;
}

ZipReader::~ZipReader() {
  unzCloseCurrentFile(handle_);
  unzClose(handle_);
}

const ZipEntryInfo* ZipReader::Find(std::string_view name) const {
  const auto found = index_.find(AsciiLower(name));
  return found == index_.end() ? nullptr : &entries_[found->second.entry];
}

ZipReadStatus ZipReader::OpenEntry(std::string_view name) {
  CloseEntry();
  const auto found = index_.find(AsciiLower(name));
  if (found == index_.end()) return ZipReadStatus::kNotFound;
  unz64_file_pos position{found->second.directoryOffset, found->second.fileNumber};
  if (unzGoToFilePos64(handle_, &position) != UNZ_OK) return ZipReadStatus::kOpenFailed;
  const ZipEntryInfo& entry = entries_[found->second.entry];
  // The claimed size is tested before anything is inflated; ReadSome tests the real size as it
  // grows.
  if (entry.uncompressedSize > limits_.maxEntryBytes) return ZipReadStatus::kTooLarge;
  // Only bytes not yet counted need room. An entry claiming 100 MiB of which 30 MiB were read
  // before needs 70 MiB left. The min keeps the subtraction from wrapping below zero.
  if (entry.uncompressedSize - std::min(entry.uncompressedSize, counted_[found->second.entry]) > BytesLeft())
    return ZipReadStatus::kPackageTooLarge;
  if (unzOpenCurrentFile(handle_) != UNZ_OK) return ZipReadStatus::kOpenFailed;
  // Set only once minizip has the entry open, so a non-null open_ means there is something to read
  // and to close.
  open_ = &entry;
  openIndex_ = found->second.entry;
  openRead_ = 0;
  return ZipReadStatus::kOk;
}

void ZipReader::CloseEntry() {
  if (!open_) return;
  unzCloseCurrentFile(handle_);
  open_ = nullptr;
}

ZipReadStatus ZipReader::ReadSome(void* out, size_t most, size_t& got) {
  got = 0;
  if (!open_) return ZipReadStatus::kReadFailed;
  // minizip takes an unsigned count but returns an int, so a request is held to 1 GiB to keep the
  // result positive. `most` must not be 0, as a result of 0 is taken for the end.
  const int read = unzReadCurrentFile(handle_, out, static_cast<unsigned>(std::min<size_t>(most, 1u << 30)));
  if (read < 0) {
    CloseEntry();
    return read == UNZ_CRCERROR ? ZipReadStatus::kChecksumMismatch : ZipReadStatus::kReadFailed;
  }
  if (read == 0) {
    // minizip reports a checksum mismatch from the close after the last byte, so this result is
    // kept where CloseEntry drops it.
    open_ = nullptr;
    return unzCloseCurrentFile(handle_) == UNZ_OK ? ZipReadStatus::kOk : ZipReadStatus::kChecksumMismatch;
  }
  got = static_cast<size_t>(read);
  openRead_ += got;
  // An entry read again counts only where it goes further than before.
  if (openRead_ > counted_[openIndex_]) {
    // If 300 bytes were counted before and this pass reaches 500, the total grows by 200 only.
    totalRead_ += openRead_ - counted_[openIndex_];
    counted_[openIndex_] = openRead_;
  }
  // minizip stops at the recorded size; these guard against a record that lies.
  ZipReadStatus status = ZipReadStatus::kOk;
  // The ratio is a whole-number division, with the divisor at least 1 for a packed size of 0. At
  // the default limits, 2 MiB out of 1000 packed bytes gives 2097 and is refused, while the same
  // ratio below 1 MiB passes.
  if (openRead_ > limits_.maxEntryBytes) status = ZipReadStatus::kTooLarge;
  else if (totalRead_ > totalLimit_) status = ZipReadStatus::kPackageTooLarge;
  else if (openRead_ > limits_.ratioFloorBytes &&
           openRead_ / std::max<uint64_t>(open_->compressedSize, 1) > limits_.maxRatio)
    status = ZipReadStatus::kBomb;
  if (status != ZipReadStatus::kOk) {
    got = 0;
    CloseEntry();
  }
  return status;
}

ZipReadStatus ZipReader::ReadPart(std::vector<uint8_t>& bytes, size_t most) {
  // Inflated into a window and appended to room only reserved, so that each
  // byte is written once rather than zero-filled first.
  const size_t start = bytes.size();
  const uint64_t left = open_ ? open_->uncompressedSize - std::min(openRead_, open_->uncompressedSize) : 0;
  // Bounded by what the entry still claims, so a very large `most` does not reserve more than
  // that.
  bytes.reserve(start + static_cast<size_t>(std::min<uint64_t>(most, left)));
  uint8_t window[1 << 16];
  while (bytes.size() - start < most) {
    size_t got = 0;
    const ZipReadStatus status = ReadSome(window, std::min(sizeof window, most - (bytes.size() - start)), got);
    if (status != ZipReadStatus::kOk) {
      // Drops what this call appended; the caller's earlier bytes stay.
      bytes.resize(start);
      return status;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), window, window + got);
  }
  return ZipReadStatus::kOk;
}

// Judges by the directory's claim alone and opens nothing. Unlike OpenEntry it compares the whole
// claim with BytesLeft, without credit for bytes already counted. An empty entry gives 0 as well.
uint64_t ZipReader::ReadableBytes(const ZipEntryInfo& entry) const {
  const uint64_t claimed = entry.uncompressedSize;
  const bool bomb = claimed > limits_.ratioFloorBytes &&
                    claimed / std::max<uint64_t>(entry.compressedSize, 1) > limits_.maxRatio;
  return claimed > limits_.maxEntryBytes || claimed > BytesLeft() || bomb ? 0 : claimed;
}

ZipReadStatus ZipReader::Read(std::string_view name, std::string& bytes) {
  bytes.clear();
  if (const ZipReadStatus opened = OpenEntry(name); opened != ZipReadStatus::kOk) return opened;
  bytes.reserve(static_cast<size_t>(open_->uncompressedSize));
  char chunk[1 << 16];
  for (;;) {
    size_t got = 0;
    if (const ZipReadStatus status = ReadSome(chunk, sizeof chunk, got); status != ZipReadStatus::kOk) {
      bytes.clear();
      return status;
    }
    // The checksum has been compared by the time got is 0, so kOk means a whole, matching entry.
    if (got == 0) return ZipReadStatus::kOk;
    bytes.append(chunk, got);
  }
}

std::string ZipReader::StatusText(ZipReadStatus status) const {
  // Rounds down to whole mebibytes. With default limits, a 10 MiB package has a total limit of
  // 1024 + 4 * 10, shown as "1064 MiB".
  const auto mebibytes = [](uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; };
  switch (status) {
    case ZipReadStatus::kOk: return {};
    case ZipReadStatus::kNotFound: return "not in the package";
    case ZipReadStatus::kOpenFailed: return "its entry in the package cannot be opened";
    case ZipReadStatus::kReadFailed: return "its entry in the package is damaged";
    case ZipReadStatus::kChecksumMismatch: return "its entry in the package is damaged (checksum mismatch)";
    case ZipReadStatus::kTooLarge:
      return "larger than the " + mebibytes(limits_.maxEntryBytes) + " the package reader takes for an entry";
    case ZipReadStatus::kPackageTooLarge:
      return packageName_ + " holds more than the " + mebibytes(totalLimit_) + " the package reader takes from it";
    case ZipReadStatus::kBomb:
      return "its entry expands more than " + std::to_string(limits_.maxRatio) + " times, as only a zip bomb does";
  }
  return {};
}

}  // namespace formats
