// The upscaler's lookup table: the NPXD file format, its reader and the
// process-wide table the publishing code loads once.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace upscale {

// Bits of the shape code that indexes a level's table (a 3 x 3 neighbourhood,
// two bits per pixel).
inline constexpr int kNpxdCodeBits = 18;
inline constexpr std::uint32_t kNpxdCodeCount = 1u << kNpxdCodeBits;
// Largest level size b a file may declare; keeps every table size far from
// any overflow and every allocation sane.
inline constexpr std::uint32_t kNpxdMaxLevelSize = 64;

// One level of the table: geometry b, c = 4b, d = 2b + 2, e = b - 1 and
// d x d 16-bit values per shape code, laid out [code][row][column].
struct NpxdLevel {
  std::uint32_t b = 0;
  std::uint32_t c = 0;
  std::uint32_t d = 0;
  std::uint32_t e = 0;
  std::vector<std::uint16_t> table;
};

// A tagged payload of the file; loaded and kept, used for nothing.
struct NpxdChunk {
  std::array<char, 4> tag{};
  std::uint32_t value = 0;
  std::vector<std::uint8_t> payload;
};

// One loaded table file. Read-only once loaded, so any number of threads may
// share it.
struct NpxdTable {
  std::string path;  // UTF-8; the prefix of every error message
  double quantisationScale = 0;
  double detailThreshold = 0;
  float gain = 1;
  float offset = 0;
  std::vector<NpxdLevel> levels;
  std::vector<NpxdChunk> chunks;

  // The level for an enlargement by `factor`: the wanted b is 2 up to factor
  // 2, 4 for 3 and 4, 8 beyond; a level of that b, else the smallest b above
  // it, else the largest. Throws std::runtime_error (path + ": no levels")
  // when the table has none.
  const NpxdLevel& FindLevel(int factor) const;
};

// Reads the whole file. Throws std::runtime_error "cannot open <path>" or
// "short read on <path>".
std::vector<std::uint8_t> ReadNpxdFile(const std::string& utf8Path);

// Parses a file's bytes; `utf8Path` only names it in messages. Every format
// fault throws std::runtime_error whose message is the path followed by
// ": not an NPXD file", ": unsupported NPXD version/header", ": truncated
// level table", ": level <b> has unsupported geometry", ": level data out of
// range", ": truncated chunk table" or ": chunk out of range". Besides the
// fixed fields, the header's scale, threshold, gain and offset must be finite
// and b must lie in 1..kNpxdMaxLevelSize.
NpxdTable ParseNpxdBytes(const std::string& utf8Path, std::span<const std::uint8_t> bytes);

// ReadNpxdFile then ParseNpxdBytes.
NpxdTable ParseNpxdTable(const std::string& utf8Path);

// Loads the file into the process-wide slot and returns the slot: the whole
// table, or null after any error (missing file, malformed file, memory).
// Not thread-safe; SharedNpxdTable is the guarded way in.
const NpxdTable* LoadNpxdTable(const std::filesystem::path& path);

// The table file the program ships: $QUILLFERN_UPSCALE_DICT when set, else
// "upscale/zerevov-2x-base-v1.npxd" in the executable's folder.
std::filesystem::path NpxdTablePath();

// Loads NpxdTablePath() once per process, whichever thread asks first, and
// returns the slot (null when the table could not be loaded). Thread-safe.
const NpxdTable* SharedNpxdTable();

}  // namespace upscale
