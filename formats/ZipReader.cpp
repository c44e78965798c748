#include "formats/ZipReader.h"

#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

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
  const int fd = ::dup(*static_cast<const int*>(descriptor));
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) ::close(fd);
  return file;
}

}  // namespace

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::unique_ptr<ZipReader> ZipReader::Open(const std::filesystem::path& path, ZipLimits limits) {
  const int fd = platform::OpenFileForReading(path);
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
  unzFile handle = unzOpen2_64(&fd, &files);
  if (!handle) return nullptr;
  std::unique_ptr<ZipReader> reader(new ZipReader(handle, limits));
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(handle, &global) != UNZ_OK) return nullptr;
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
    reader->index_.emplace(AsciiLower(entry.name),
                           Position{position.pos_in_zip_directory, position.num_of_file, reader->entries_.size()});
    reader->entries_.push_back(std::move(entry));
  }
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

ZipReadStatus ZipReader::Read(std::string_view name, std::string& bytes) {
  bytes.clear();
  const auto found = index_.find(AsciiLower(name));
  if (found == index_.end()) return ZipReadStatus::kNotFound;
  unz64_file_pos position{found->second.directoryOffset, found->second.fileNumber};
  if (unzGoToFilePos64(handle_, &position) != UNZ_OK) return ZipReadStatus::kOpenFailed;
  const ZipEntryInfo& entry = entries_[found->second.entry];
  if (entry.uncompressedSize > limits_.maxEntryBytes) return ZipReadStatus::kTooLarge;
  if (totalRead_ + entry.uncompressedSize > limits_.maxTotalBytes) return ZipReadStatus::kTooLarge;
  if (unzOpenCurrentFile(handle_) != UNZ_OK) return ZipReadStatus::kOpenFailed;
  bytes.reserve(static_cast<size_t>(entry.uncompressedSize));
  char chunk[8192];
  for (;;) {
    const int got = unzReadCurrentFile(handle_, chunk, sizeof chunk);
    if (got < 0) {
      unzCloseCurrentFile(handle_);
      bytes.clear();
      return got == UNZ_CRCERROR ? ZipReadStatus::kChecksumMismatch : ZipReadStatus::kReadFailed;
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
    // minizip stops at the recorded size; these guard against a record that lies.
    if (bytes.size() > limits_.maxEntryBytes || totalRead_ + bytes.size() > limits_.maxTotalBytes) {
      unzCloseCurrentFile(handle_);
      bytes.clear();
      return ZipReadStatus::kTooLarge;
    }
    if (bytes.size() > limits_.ratioFloorBytes &&
        bytes.size() / std::max<uint64_t>(entry.compressedSize, 1) > limits_.maxRatio) {
      unzCloseCurrentFile(handle_);
      bytes.clear();
      return ZipReadStatus::kBomb;
    }
  }
  if (unzCloseCurrentFile(handle_) != UNZ_OK) {
    bytes.clear();
    return ZipReadStatus::kChecksumMismatch;
  }
  totalRead_ += bytes.size();
  return ZipReadStatus::kOk;
}

}  // namespace formats
