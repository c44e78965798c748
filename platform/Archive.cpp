// The framework-compatible binary archive.
#include "platform/Archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"

static_assert(std::endian::native == std::endian::little, "the archive writes little-endian values by copying them");

namespace platform {

Archive Archive::ForStoring() { return Archive(true); }

Archive Archive::ForStoringTo(ArchiveSink sink) {
  Archive archive(true);
  archive.sink_ = std::move(sink);
  // Put keeps at most kStagedBytes gathered, so this one allocation serves the archive's whole
  // life.
  archive.output_.reserve(kStagedBytes);
  return archive;
}

// The file an archive loads from, read in windows of kWindowBytes; larger
// values other than byte runs go straight from the file into their own
// memory. A window small enough to stay in the processor's cache makes
// copying a byte run out of it cost no more than reading it in place.
struct Archive::FileSource {
  static constexpr size_t kWindowBytes = 64 * 1024;
  std::filesystem::path path;
  int fd = -1;
  std::vector<uint8_t> window;
  ArchiveReadObserver observer;
  ~FileSource() {
    if (fd >= 0) ::close(fd);
  }
  // Reads exactly `size` bytes; a file that ends first is an end of file.
  void Read(uint8_t* data, size_t size, size_t at) {
    while (size > 0) {
      const ssize_t got = ::read(fd, data, size);
      // A signal interrupted the call before any byte arrived, so the same read is tried again.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw std::system_error(errno, std::generic_category(), "reading \"" + path.string() + "\" failed");
      if (got == 0) {
        throw ArchiveException(ArchiveException::kEndOfFile, "Unexpected end of file at byte " + std::to_string(at) + ".");
      }
      // A read may return less than asked, so the observer gets just the bytes that arrived,
      // before the pointer moves past them.
      if (observer) observer({data, static_cast<size_t>(got)});
      data += got;
      at += static_cast<size_t>(got);
      size -= static_cast<size_t>(got);
    }
  }
};

Archive::Archive(bool storing) : storing_(storing) {}
// The moves and the destructor are defined here because FileSource is incomplete in the header,
// and unique_ptr needs the whole type to delete it.
Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;
Archive::~Archive() = default;

Archive Archive::ForLoading(std::span<const uint8_t> bytes) {
  Archive archive(false);
  archive.input_ = bytes;
  archive.total_ = bytes.size();
  return archive;
}

Archive Archive::ForLoadingFile(const std::filesystem::path& path, std::size_t maxBytes) {
  auto source = std::make_unique<FileSource>();
  source->path = path;
  // The source owns the descriptor from here on, so the throws below close it.
  source->fd = OpenFileForReading(path);
  struct stat info {};
  if (::fstat(source->fd, &info) != 0) {
    throw std::system_error(errno, std::generic_category(), "reading \"" + path.string() + "\" failed");
  }
  const auto size = static_cast<uint64_t>(std::max<off_t>(info.st_size, 0));
  if (size > maxBytes) throw std::system_error(EFBIG, std::generic_category(), "reading \"" + path.string() + "\" failed");
  Archive archive(false);
  // The size is fixed at this point: bytes appended to the file later are not read. No window is
  // loaded yet; the first read does that.
  archive.total_ = static_cast<size_t>(size);
  archive.file_ = std::move(source);
  return archive;
}

// An archive over memory ignores the observer. Since a file is read by windows, the observer can
// be told of bytes beyond Position(), and one set late misses the window already loaded.
void Archive::SetReadObserver(ArchiveReadObserver observer) {
  if (file_) file_->observer = std::move(observer);
}

void Archive::RequireStoring() const {
  if (!storing_) throw ArchiveException(ArchiveException::kReadOnly, "Cannot write to an archive that is loading.");
}

void Archive::Need(size_t count) const {
  if (storing_) throw ArchiveException(ArchiveException::kWriteOnly, "Cannot read from an archive that is storing.");
  // Checked before anything is consumed, so a value that does not fit leaves the position where it
  // was.
  if (count > BytesLeft()) ThrowEndOfFile();
}

void Archive::ThrowEndOfFile() const {
  throw ArchiveException(ArchiveException::kEndOfFile, "Unexpected end of file at byte " + std::to_string(Position()) + ".");
}

// For a value whose content would start at the current position.
void Archive::ThrowOverLimit(const char* what, uint64_t length, uint64_t limit) const {
  throw ArchiveException(ArchiveException::kBadSchema, std::string(what) + " " + std::to_string(length) + " at byte " +
                                                           std::to_string(Position()) + " is over the limit of " +
                                                           std::to_string(limit) + ".");
}

void Archive::Put(const void* data, size_t size) {
  RequireStoring();
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Gathered bytes go out first to keep the file order. With 60,000 bytes gathered, 10,000 more
  // would pass 65,536, so the 60,000 are flushed and the 10,000 gathered; a run of 70,000 would go
  // straight to the sink.
  if (sink_ && output_.size() + size > kStagedBytes) {
    Flush();
    if (size >= kStagedBytes) {
      sink_({bytes, size});
      flushed_ += size;
      return;
    }
  }
  output_.insert(output_.end(), bytes, bytes + size);
}

void Archive::Flush() {
  if (!sink_ || output_.empty()) return;
  sink_(output_);
  // Counted only once the sink has returned, so if it throws, the bytes stay gathered and
  // Position() is unchanged.
  flushed_ += output_.size();
  output_.clear();
}

// A value may straddle two windows: with 1 byte at hand, a 4-byte integer takes that byte here and
// the other 3 from the next window.
void Archive::Get(void* data, size_t size) {
  Need(size);
  auto* out = static_cast<uint8_t*>(data);
  const size_t buffered = std::min(size, input_.size() - position_);
  if (buffered > 0) std::memcpy(out, input_.data() + position_, buffered);
  position_ += buffered;
  // Only a file source has bytes beyond those at hand.
  if (buffered < size) GetFromFile(out + buffered, size - buffered);
}

// Called with the window used up.
void Archive::GetFromFile(uint8_t* data, size_t size) {
  // A run of a window's size or more skips the window and is read straight into the caller's
  // memory.
  if (size >= FileSource::kWindowBytes) {
    DropWindow();
    file_->Read(data, size, base_);
    base_ += size;
    return;
  }
  NextWindow();
  // The new window holds all of `size`: it is smaller than a full window, and Need has checked
  // that the file has that many bytes left.
  std::memcpy(data, input_.data(), size);
  position_ = size;
}

void Archive::DropWindow() {
  // Moving the count from `position_` to `base_` leaves Position() and BytesLeft() as they were.
  base_ += position_;
  position_ = 0;
  input_ = {};
}

void Archive::NextWindow() {
  // Dropped first because the resize below may move the memory that `input_` points into.
  DropWindow();
  std::vector<uint8_t>& window = file_->window;
  // The last window is shorter: a file of 100,000 bytes gives windows of 65,536 and 34,464.
  window.resize(std::min(FileSource::kWindowBytes, total_ - base_));
  file_->Read(window.data(), window.size(), base_);
  input_ = window;
}

size_t Archive::BytesAtHand(size_t wanted) {
  // An archive over memory has no file to read from; it never gets to NextWindow because callers
  // check the count with Need first.
  if (position_ == input_.size()) NextWindow();
  return std::min(wanted, input_.size() - position_);
}

void Archive::WriteU8(uint8_t value) { Put(&value, 1); }
void Archive::WriteI32(int32_t value) { Put(&value, 4); }
void Archive::WriteU32(uint32_t value) { Put(&value, 4); }
void Archive::WriteU16(uint16_t value) { Put(&value, 2); }
void Archive::WriteI64(int64_t value) { Put(&value, 8); }
void Archive::WriteU64(uint64_t value) { Put(&value, 8); }
void Archive::WriteF32(float value) { Put(&value, 4); }
void Archive::WriteF64(double value) { Put(&value, 8); }

void Archive::WriteString(std::u16string_view text) {
  RequireStoring();
  WriteU8(0xFF);
  WriteU16(0xFFFE);
  const uint64_t length = text.size();
  // 0xFF is not a length but the sign that a wider one follows, and 0xFFFE is taken by the wide
  // mark, so a length of 65,534 already needs the 32-bit form. After the mark FF FE FF, a length
  // of 2 is written as 02 and one of 300 as FF 2C 01.
  if (length < 0xFF) {
    WriteU8(static_cast<uint8_t>(length));
  } else if (length < 0xFFFE) {
    WriteU8(0xFF);
    WriteU16(static_cast<uint16_t>(length));
  } else if (length < 0xFFFFFFFF) {
    WriteU8(0xFF);
    WriteU16(0xFFFF);
    WriteU32(static_cast<uint32_t>(length));
  } else {
    WriteU8(0xFF);
    WriteU16(0xFFFF);
    WriteU32(0xFFFFFFFF);
    WriteU64(length);
  }
  Put(text.data(), text.size() * sizeof(char16_t));
}

void Archive::WriteBytes(std::span<const uint8_t> bytes) { Put(bytes.data(), bytes.size()); }

// In these readers `v` needs no initial value: Get either fills all of it or throws.
uint8_t Archive::ReadU8() { uint8_t v; Get(&v, 1); return v; }
int32_t Archive::ReadI32() { int32_t v; Get(&v, 4); return v; }
uint32_t Archive::ReadU32() { uint32_t v; Get(&v, 4); return v; }
uint16_t Archive::ReadU16() { uint16_t v; Get(&v, 2); return v; }
int64_t Archive::ReadI64() { int64_t v; Get(&v, 8); return v; }
uint64_t Archive::ReadU64() { uint64_t v; Get(&v, 8); return v; }
float Archive::ReadF32() { float v; Get(&v, 4); return v; }
double Archive::ReadF64() { double v; Get(&v, 8); return v; }

// The length prefix of both string forms. A first 16-bit value of 0xFFFE
// marks the wide form, whose own length prefix follows.
uint64_t Archive::ReadStringLength(bool& wide) {
  wide = false;
  for (;;) {
    const uint8_t byteLength = ReadU8();
    if (byteLength < 0xFF) return byteLength;
    const uint16_t wordLength = ReadU16();
    // Tested before the length comparison below, which would take the mark for a length of 65,534.
    // A second mark is refused, so the loop runs at most twice.
    if (wordLength == 0xFFFE) {
      if (wide) throw ArchiveException(ArchiveException::kBadSchema, "Damaged string length.");
      wide = true;
      continue;
    }
    if (wordLength < 0xFFFF) return wordLength;
    const uint32_t dwordLength = ReadU32();
    if (dwordLength < 0xFFFFFFFF) return dwordLength;
    return ReadU64();
  }
}

std::u16string Archive::ReadString() {
  bool wide = false;
  const uint64_t length = ReadStringLength(wide);
  const uint64_t unitSize = wide ? 2 : 1;
  // Dividing the bytes left avoids overflow, which doubling a damaged 64-bit length could cause.
  // With 10 bytes left, a wide string may have 5 units at most.
  if (length > BytesLeft() / unitSize) ThrowEndOfFile();  // before any allocation
  if (length > kMaxStringUnits) ThrowOverLimit("String length", length, kMaxStringUnits);
  if (wide) {
    std::u16string text(static_cast<size_t>(length), u'\0');
    Get(text.data(), text.size() * 2);
    return text;
  }
  std::string narrow(static_cast<size_t>(length), '\0');
  Get(narrow.data(), narrow.size());
  return Cp1252ToUtf16(narrow);
}

void Archive::AppendBytes(std::vector<uint8_t>& bytes, size_t count) {
  // Only a file source runs out of bytes at hand before `count`.
  for (size_t left = count; left > 0;) {
    const size_t take = BytesAtHand(left);
    bytes.insert(bytes.end(), input_.data() + position_, input_.data() + position_ + take);
    position_ += take;
    left -= take;
  }
}

void Archive::CheckByteRun(size_t count) const {
  Need(count);
  if (count > kMaxByteRun) ThrowOverLimit("Byte count", count, kMaxByteRun);
}

std::vector<uint8_t> Archive::ReadBytes(size_t count) {
  CheckByteRun(count);  // before the allocation
  std::vector<uint8_t> bytes;
  bytes.reserve(count);
  AppendBytes(bytes, count);
  return bytes;
}

std::vector<uint8_t> Archive::ReadBytesExpecting(size_t count, std::span<const uint8_t> expected, bool& same) {
  same = false;
  // A run of another size cannot match, so it is read plainly and `same` stays false.
  if (expected.size() != count) return ReadBytes(count);
  CheckByteRun(count);
  for (size_t matched = 0; matched < count;) {
    const size_t take = BytesAtHand(count - matched);
    // `position_` has not moved past this piece, so AppendBytes takes it again whole. If the first
    // 65,536 of 150,000 bytes matched, those are copied from `expected` and the other 84,464 are
    // read.
    if (std::memcmp(input_.data() + position_, expected.data() + matched, take) != 0) {
      // What matched is already known; the rest is read.
      std::vector<uint8_t> bytes;
      bytes.reserve(count);
      bytes.insert(bytes.end(), expected.begin(), expected.begin() + static_cast<ptrdiff_t>(matched));
      AppendBytes(bytes, count - matched);
      return bytes;
    }
    position_ += take;
    matched += take;
  }
  same = true;
  // An empty result also stands for a match, so callers must look at `same`. A count of 0 with
  // nothing expected ends here too.
  return {};
}

size_t Archive::ReadCount(size_t minBytesPerItem, size_t maxCount) {
  const int32_t count = ReadI32();
  if (count < 0) {
    // The count has been read by now, so its own place is 4 bytes back.
    throw ArchiveException(ArchiveException::kBadSchema, "Negative count " + std::to_string(count) + " at byte " + std::to_string(Position() - 4) + ".");
  }
  // With 100 bytes left and 8 per item, a count above 12 is refused.
  if (static_cast<size_t>(count) > BytesLeft() / std::max<size_t>(minBytesPerItem, 1)) ThrowEndOfFile();
  if (static_cast<size_t>(count) > maxCount) ThrowOverLimit("Count", static_cast<uint64_t>(count), maxCount);
  return static_cast<size_t>(count);
}

}  // namespace platform
