// A binary archive byte-compatible with the Windows framework's serialization
// archive: little-endian integers and doubles, switches as single bytes, and
// its length-prefixed string forms. Documents, the block clipboard and nested
// records are all written through it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The framework's archive failure causes, plus the program's own causes: 100
// for a record written by a newer version of the program, 101 for data that
// is no record of the program at all.
class ArchiveException : public std::runtime_error {
 public:
  enum Cause : int {
    kGeneric = 1,
    kReadOnly = 2,   // writing through an archive that is loading
    kEndOfFile = 3,  // the data ended before the value did
    kWriteOnly = 4,  // reading through an archive that is storing
    kBadSchema = 7,  // a record version or count that cannot be valid
    kNewerVersion = 100,
    kForeignData = 101,
  };

  ArchiveException(Cause cause, const std::string& message) : std::runtime_error(message), cause_(cause) {}
  Cause cause() const { return cause_; }

 private:
  Cause cause_;
};

// Takes the bytes a storing archive writes, run by run in file order. An
// exception it throws reaches the writer.
using ArchiveSink = std::function<void(std::span<const uint8_t> bytes)>;
// Told every run of bytes a file archive reads from its file, in file order
// (so it may digest them, or count them for progress). An exception it
// throws ends the read and reaches the reader.
using ArchiveReadObserver = std::function<void(std::span<const uint8_t> bytes)>;

class Archive {
 public:
  // An archive that stores into a growing in-memory buffer.
  static Archive ForStoring();
  // An archive that hands what it stores to `sink` as it goes: small values
  // gathered into runs of kStagedBytes, byte runs and strings of that size
  // or more passed on as they are, never copied. Flush hands over what is
  // still gathered; the storing is complete only after it.
  static Archive ForStoringTo(ArchiveSink sink);
  static constexpr size_t kStagedBytes = 64 * 1024;
  // An archive that loads from `bytes`; the bytes must outlive the archive.
  static Archive ForLoading(std::span<const uint8_t> bytes);
  // An archive that loads from a regular file of at most `maxBytes` bytes,
  // reading it as far as the values read reach and no further, so that a
  // damaged record near the start of a large file fails at once. The file
  // is opened here: failures throw std::system_error naming the path
  // (NotAFileError, the failing call's errno, EFBIG for a larger file). A
  // file that ends before its size said throws the end-of-file cause.
  static Archive ForLoadingFile(const std::filesystem::path& path, std::size_t maxBytes);
  // A file archive tells `observer` every run of bytes it reads from now on.
  void SetReadObserver(ArchiveReadObserver observer);

  Archive(Archive&&) noexcept;
  Archive& operator=(Archive&&) noexcept;
  ~Archive();

  bool IsStoring() const { return storing_; }
  bool IsLoading() const { return !storing_; }

  void WriteU8(uint8_t value);
  void WriteBool(bool value) { WriteU8(value ? 1 : 0); }
  void WriteI32(int32_t value);
  void WriteU32(uint32_t value);
  void WriteU16(uint16_t value);
  void WriteI64(int64_t value);
  void WriteU64(uint64_t value);
  void WriteF32(float value);
  void WriteF64(double value);
  // The wide form: 0xFF, 0xFFFE, the length in UTF-16 units, the units.
  void WriteString(std::u16string_view text);
  void WriteBytes(std::span<const uint8_t> bytes);

  uint8_t ReadU8();
  bool ReadBool() { return ReadU8() != 0; }  // any non-zero byte is on
  int32_t ReadI32();
  uint32_t ReadU32();
  uint16_t ReadU16();
  int64_t ReadI64();
  uint64_t ReadU64();
  float ReadF32();
  double ReadF64();
  // The longest string and byte run read. A length that the bytes left
  // cannot hold is an end-of-file error and one above these limits a
  // bad-schema error, both raised before anything is allocated, so a damaged
  // length in a large file is refused without reading on. A string of this
  // many UTF-16 units is several long novels in one paragraph; a byte run of
  // this size is the largest picture the program reads.
  static constexpr uint64_t kMaxStringUnits = uint64_t{16} << 20;
  static constexpr size_t kMaxByteRun = size_t{512} << 20;

  // Accepts the wide form and the narrow form (Windows-1252 bytes).
  std::u16string ReadString();
  // The bytes are copied once into a buffer of their size, never filled
  // with zeros first: a picture is the bulk of a document's bytes.
  std::vector<uint8_t> ReadBytes(size_t count);
  // Reads a byte run that is likely to equal `expected` (a picture the
  // program already holds): when it does, `same` is set and nothing is
  // allocated; otherwise the run comes back as ReadBytes gives it. Checked
  // and limited as ReadBytes.
  std::vector<uint8_t> ReadBytesExpecting(size_t count, std::span<const uint8_t> expected, bool& same);

  // Reads a count written as i32: negative is a bad-schema error, a count
  // that cannot fit in the bytes left (at `minBytesPerItem` each) is an
  // end-of-file error, and one above `maxCount` a bad-schema error, all
  // raised before anything is allocated. Every item takes at least one byte,
  // so `minBytesPerItem` below 1 counts as 1. A list whose items can be made
  // of zeros needs a `maxCount`: the bytes left alone let a large file of
  // zeros claim a billion of them.
  size_t ReadCount(size_t minBytesPerItem, size_t maxCount = SIZE_MAX);

  // Loading: bytes not yet read. Storing: 0.
  size_t BytesLeft() const { return storing_ ? 0 : total_ - (base_ + position_); }
  // Loading: bytes read. Storing: bytes written, handed to the sink or not.
  size_t Position() const { return storing_ ? flushed_ + output_.size() : base_ + position_; }

  // Storing into memory: the bytes written so far.
  const std::vector<uint8_t>& Buffer() const { return output_; }
  std::vector<uint8_t> TakeBuffer() { return std::move(output_); }
  // Storing to a sink: hands the gathered bytes over (nothing for an
  // archive that stores into memory).
  void Flush();

 private:
  explicit Archive(bool storing);

  void RequireStoring() const;
  void Need(size_t count) const;
  [[noreturn]] void ThrowEndOfFile() const;
  [[noreturn]] void ThrowOverLimit(const char* what, uint64_t length, uint64_t limit) const;
  void Put(const void* data, size_t size);
  void Get(void* data, size_t size);
  void GetFromFile(uint8_t* data, size_t size);
  // Reads the file's next window; called with the bytes at hand used up.
  void NextWindow();
  // Moves past the bytes at hand, leaving none.
  void DropWindow();
  // How many of the next `wanted` (at least 1) bytes are at hand, reading
  // the file's next window first when those at hand are used up.
  size_t BytesAtHand(size_t wanted);
  // A byte run of `count` bytes must be in what is left and within
  // kMaxByteRun; checked before anything is allocated.
  void CheckByteRun(size_t count) const;
  // Appends the next `count` bytes to `bytes`, whose room is reserved.
  void AppendBytes(std::vector<uint8_t>& bytes, size_t count);
  uint64_t ReadStringLength(bool& wide);

  struct FileSource;

  bool storing_;
  // Storing: the bytes written, or with a sink those not yet handed to it.
  std::vector<uint8_t> output_;
  ArchiveSink sink_;
  size_t flushed_ = 0;
  // Loading: the bytes at hand (all of them, or the file's current window),
  // which start at byte `base_` of the `total_` to load.
  std::span<const uint8_t> input_;
  size_t position_ = 0;
  size_t base_ = 0;
  size_t total_ = 0;
  std::unique_ptr<FileSource> file_;
};

}  // namespace platform
