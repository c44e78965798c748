// Reads NPXD lookup-table files, checking every field before it is used.
#include "upscale/NpxdTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>

#include "platform/Folders.h"
#include "upscale/UpscaleLog.h"

namespace upscale {
namespace {

// Turns the bytes of an NPXD file into an NpxdTable and keeps one such table for the process.
// ParseNpxdBytes checks the fixed header first, then walks the level entries and the chunk
// entries, copying their data out so that the table does not refer to the input buffer. Format
// faults leave through Fail as exceptions, which LoadNpxdTable turns into a null pointer for the
// callers of SharedNpxdTable. FindLevel works on a finished table alone.
constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kLevelEntrySize = 48;
constexpr std::size_t kChunkEntrySize = 32;

// Builds the value byte by byte, so the result does not depend on the host's byte order or on
// alignment: bytes 12 01 00 00 (hex) give 0x112 = 274. Nothing is bounds-checked here; the caller
// must have shown that all sizeof(T) bytes from `at` lie in the span.
template <typename T>
T ReadLe(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
  if constexpr (std::is_floating_point_v<T>) {
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    const Bits bits = static_cast<Bits>(value);
    T out;
    // Copying the bits keeps the stored pattern; a cast would convert the integer's value instead.
    std::memcpy(&out, &bits, sizeof out);
    return out;
  } else {
    return static_cast<T>(value);
  }
}

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw std::runtime_error(path + what);
}

// True when [offset, offset + size) lies inside a file of `fileSize` bytes,
// without overflowing for any offset or size.
bool InsideFile(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
  // The first test keeps fileSize - offset from wrapping. With fileSize 100, offset 96 and size 8,
  // 8 <= 4 fails, while size 0 at offset 100 passes.
  return offset <= fileSize && size <= fileSize - offset;
}

// The caller must have checked that the whole 48-byte entry at `at` is in the file; the data it
// points to is checked here.
NpxdLevel ParseLevel(const std::string& path, std::span<const std::uint8_t> bytes, std::size_t at) {
  NpxdLevel level;
  level.b = ReadLe<std::uint32_t>(bytes, at);
  level.c = ReadLe<std::uint32_t>(bytes, at + 4);
  level.d = ReadLe<std::uint32_t>(bytes, at + 8);
  level.e = ReadLe<std::uint32_t>(bytes, at + 12);
  const std::uint32_t kind = ReadLe<std::uint32_t>(bytes, at + 16);
  const std::uint64_t dataOffset = ReadLe<std::uint64_t>(bytes, at + 24);
  const std::uint64_t dataSize = ReadLe<std::uint64_t>(bytes, at + 32);
  // Geometry in 64 bits: a hostile b must not wrap round into a valid d.
  const std::uint64_t b = level.b;
  // For example, b = 2 passes only with c = 8, d = 6 and e = 1.
  const bool geometryOk = b >= 1 && b <= kNpxdMaxLevelSize && level.c == 4 * b && level.d == 2 * b + 2 &&
                          std::uint64_t{level.e} + 1 == b && kind == 1;
  if (!geometryOk) Fail(path, ": level " + std::to_string(level.b) + " has unsupported geometry");
  const std::uint64_t d = level.d;
  // Needs 64 bits: b = 2 gives 36 x 262144 = 9437184 values, but b = 64 gives 16900 x 262144,
  // which is above 2^32.
  const std::uint64_t values = d * d * kNpxdCodeCount;
  // Has to come before the resize, so that memory is requested only for values the file holds.
  if (dataSize != values * 2 || !InsideFile(dataOffset, dataSize, bytes.size()))
    Fail(path, ": level data out of range");
  level.table.resize(values);
  const std::uint8_t* data = bytes.data() + dataOffset;
  for (std::uint64_t i = 0; i < values; ++i)
    level.table[i] = static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return level;
}

}  // namespace

// The reference points into `levels`, so it lasts only as long as the table and that vector stay
// unchanged.
const NpxdLevel& NpxdTable::FindLevel(int factor) const {
  const std::uint32_t wanted = factor <= 2 ? 2 : factor <= 4 ? 4 : 8;
  for (const NpxdLevel& level : levels)
    if (level.b == wanted) return level;
  if (levels.empty()) Fail(path, ": no levels");
  // The smallest b above the wanted one, else the largest; the first level of
  // that b in file order.
  std::vector<std::uint32_t> sizes;
  for (const NpxdLevel& level : levels) sizes.push_back(level.b);
  std::sort(sizes.begin(), sizes.end());
  // No level has the wanted b by now, so this finds the next larger one: sizes {1, 8} with 2
  // wanted give 8, and {2, 4} with 8 wanted give 4.
  const auto above = std::upper_bound(sizes.begin(), sizes.end(), wanted);
  const std::uint32_t chosen = above != sizes.end() ? *above : sizes.back();
  for (const NpxdLevel& level : levels)
    if (level.b == chosen) return level;
  // `chosen` was taken from `levels`, so the loop above finds it; this call closes the function
  // without a return value.
  Fail(path, ": no level " + std::to_string(chosen));
}

std::vector<std::uint8_t> ReadNpxdFile(const std::string& utf8Path) {
  // The deleter closes the file on every way out, including the throws below.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(utf8Path.c_str(), "rb"), &std::fclose);
  if (!file) throw std::runtime_error("cannot open " + utf8Path);
  if (std::fseek(file.get(), 0, SEEK_END) != 0) throw std::runtime_error("short read on " + utf8Path);
  const long size = std::ftell(file.get());
  // A failed ftell gives -1, which must be caught before the conversion to size_t makes it huge.
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) throw std::runtime_error("short read on " + utf8Path);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    throw std::runtime_error("short read on " + utf8Path);
  return bytes;
}

NpxdTable ParseNpxdBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  // The size test comes first because the tag comparison and the header reads below use fixed
  // offsets within these 64 bytes.
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), "NPXD", 4) != 0)
    Fail(path, ": not an NPXD file");
  NpxdTable table;
  table.path = path;
  table.quantisationScale = ReadLe<double>(bytes, 24);
  table.detailThreshold = ReadLe<double>(bytes, 32);
  table.gain = ReadLe<float>(bytes, 40);
  table.offset = ReadLe<float>(bytes, 44);
  const bool headerOk = ReadLe<std::uint32_t>(bytes, 4) == 1 && ReadLe<std::uint32_t>(bytes, 8) == kHeaderSize &&
                        ReadLe<std::uint32_t>(bytes, 16) == kNpxdCodeBits && ReadLe<std::uint32_t>(bytes, 20) == 1 &&
                        std::isfinite(table.quantisationScale) && std::isfinite(table.detailThreshold) &&
                        std::isfinite(table.gain) && std::isfinite(table.offset);
  if (!headerOk) Fail(path, ": unsupported NPXD version/header");

  // Entries may point at the same bytes; bounding the sum of what they
  // declare by the file size keeps a small file from asking for gigabytes.
  std::uint64_t declared = 0;
  const std::uint32_t levelCount = ReadLe<std::uint32_t>(bytes, 12);
  for (std::uint64_t i = 0; i < levelCount; ++i) {
    // Level entries follow the header directly, so entry 1 starts at 64 + 48 = 112.
    const std::uint64_t at = kHeaderSize + kLevelEntrySize * i;
    if (!InsideFile(at, kLevelEntrySize, bytes.size())) Fail(path, ": truncated level table");
    table.levels.push_back(ParseLevel(path, bytes, static_cast<std::size_t>(at)));
    declared += table.levels.back().table.size() * 2;
    if (declared > bytes.size()) Fail(path, ": level data out of range");
  }

  // Chunks get a budget of their own, separate from the levels' sum.
  declared = 0;
  const std::uint32_t chunkCount = ReadLe<std::uint32_t>(bytes, 52);
  const std::uint64_t chunkTable = ReadLe<std::uint64_t>(bytes, 56);
  for (std::uint64_t j = 0; j < chunkCount; ++j) {
    // chunkTable + 32 j cannot wrap: j < 2^32 and a wrapped sum would need
    // chunkTable near 2^64, which InsideFile rejects on its own.
    if (chunkTable > bytes.size() || !InsideFile(chunkTable + kChunkEntrySize * j, kChunkEntrySize, bytes.size()))
      Fail(path, ": truncated chunk table");
    const std::size_t at = static_cast<std::size_t>(chunkTable + kChunkEntrySize * j);
    NpxdChunk chunk;
    std::memcpy(chunk.tag.data(), bytes.data() + at, 4);
    chunk.value = ReadLe<std::uint32_t>(bytes, at + 4);
    const std::uint64_t payloadOffset = ReadLe<std::uint64_t>(bytes, at + 8);
    const std::uint64_t payloadSize = ReadLe<std::uint64_t>(bytes, at + 16);
    // This sum can wrap only for a payloadSize larger than the file, and InsideFile rejects that
    // size next.
    declared += payloadSize;
    if (!InsideFile(payloadOffset, payloadSize, bytes.size()) || declared > bytes.size())
      Fail(path, ": chunk out of range");
    chunk.payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(payloadOffset),
                         bytes.begin() + static_cast<std::ptrdiff_t>(payloadOffset + payloadSize));
    table.chunks.push_back(std::move(chunk));
  }
  return table;
}

NpxdTable ParseNpxdTable(const std::string& utf8Path) { return ParseNpxdBytes(utf8Path, ReadNpxdFile(utf8Path)); }

namespace {
std::unique_ptr<NpxdTable>& TableSlot() {
  static std::unique_ptr<NpxdTable> slot;
  return slot;
}
}  // namespace

// The old table is destroyed before the new file is read, so pointers from earlier calls become
// invalid even when loading fails.
const NpxdTable* LoadNpxdTable(const std::filesystem::path& path) {
  std::unique_ptr<NpxdTable>& slot = TableSlot();
  slot.reset();
  try {
    slot = std::make_unique<NpxdTable>(ParseNpxdTable(path.string()));
  } catch (const std::exception&) {
    slot.reset();
  }
  return slot.get();
}

std::filesystem::path NpxdTablePath() {
  const std::string fromEnvironment = ReadEnvironmentString("QUILLFERN_UPSCALE_DICT");
  if (!fromEnvironment.empty()) return fromEnvironment;
  try {
    return platform::ExecutableFolder() / "upscale" / "zerevov-2x-base-v1.npxd";
  } catch (const std::exception&) {
    // An empty path tells SharedNpxdTable to skip loading.
    return {};
  }
}

// A failed load is remembered as null and not tried again, since LoadNpxdTable returns normally
// after it.
const NpxdTable* SharedNpxdTable() {
  static std::once_flag once;
  static const NpxdTable* table = nullptr;
  std::call_once(once, [] {
    const std::filesystem::path path = NpxdTablePath();
    if (!path.empty()) table = LoadNpxdTable(path);
  });
  return table;
}

}  // namespace upscale
