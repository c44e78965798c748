// The NPXD reader: every refusal with its message, level choice, and the
// table file the program ships.
#include "upscale/NpxdTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace upscale {
namespace {

// No such file is needed: the parser works on bytes and uses the path for its messages and for the
// table's path field.
const std::string kPath = "t.npxd";

// Callers name T explicitly, because it decides how many bytes of the field are written. There is
// no bounds check, so the field must lie inside the buffer.
template <typename T>
void Poke(std::vector<std::uint8_t>& bytes, std::size_t at, T value) {
  // Copied byte by byte since the offset need not be aligned for T.
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

// A sound file: one level of size b (data right after the level table, every
// value 0x0102 + code), then a chunk table with one "INFO" chunk of 5 bytes.
std::vector<std::uint8_t> SoundFile(std::uint32_t b = 1) {
  // Each of the 2^18 codes has d * d entries of two bytes, hence the factor 2^19. For b = 1, d is
  // 4 and the data takes 16 * 2^19 = 8,388,608 bytes.
  const std::uint64_t d = 2 * b + 2;
  const std::uint64_t dataSize = d * d * (1u << 19);
  // In order: the 64-byte header, one 48-byte level entry, the data, 8 bytes holding the 5-byte
  // payload, and one 32-byte chunk entry.
  std::vector<std::uint8_t> bytes(64 + 48 + dataSize + 8 + 32, 0);
  std::memcpy(bytes.data(), "NPXD", 4);
  Poke<std::uint32_t>(bytes, 4, 1);
  Poke<std::uint32_t>(bytes, 8, 64);
  Poke<std::uint32_t>(bytes, 12, 1);
  Poke<std::uint32_t>(bytes, 16, 18);
  Poke<std::uint32_t>(bytes, 20, 1);
  Poke<double>(bytes, 24, 4.0);
  Poke<double>(bytes, 32, 0.01);
  Poke<float>(bytes, 40, 1.5f);
  Poke<float>(bytes, 44, -0.25f);
  Poke<std::uint32_t>(bytes, 52, 1);
  Poke<std::uint64_t>(bytes, 56, 64 + 48 + dataSize + 8);
  // The level entry starts at 64. Its next three fields follow from b (4b, 2b + 2 and b - 1), and
  // the reader refuses an entry where they disagree.
  Poke<std::uint32_t>(bytes, 64, b);
  Poke<std::uint32_t>(bytes, 68, 4 * b);
  Poke<std::uint32_t>(bytes, 72, static_cast<std::uint32_t>(d));
  Poke<std::uint32_t>(bytes, 76, b - 1);
  Poke<std::uint32_t>(bytes, 80, 1);
  // The data begins right behind the level table: 64 + 48 = 112.
  Poke<std::uint64_t>(bytes, 88, 112);
  Poke<std::uint64_t>(bytes, 96, dataSize);
  // The d * d entries of one code share a value, so a wrong stride in the reader shows up as a
  // neighbour's value. Higher codes wrap at 16 bits.
  for (std::uint64_t i = 0; i < dataSize / 2; ++i)
    Poke<std::uint16_t>(bytes, 112 + 2 * i, static_cast<std::uint16_t>(0x0102 + i / (d * d)));
  const std::size_t chunk = 64 + 48 + dataSize + 8;
  std::memcpy(bytes.data() + 64 + 48 + dataSize, "hello", 5);
  std::memcpy(bytes.data() + chunk, "INFO", 4);
  Poke<std::uint32_t>(bytes, chunk + 4, 7);
  Poke<std::uint64_t>(bytes, chunk + 8, 64 + 48 + dataSize);
  Poke<std::uint64_t>(bytes, chunk + 16, 5);
  return bytes;
}

TEST(NpxdTable, ReadsASoundFile) {
  const NpxdTable table = ParseNpxdBytes(kPath, SoundFile());
  EXPECT_EQ(table.path, kPath);
  EXPECT_EQ(table.quantisationScale, 4.0);
  EXPECT_EQ(table.detailThreshold, 0.01);
  EXPECT_EQ(table.gain, 1.5f);
  EXPECT_EQ(table.offset, -0.25f);
  ASSERT_EQ(table.levels.size(), 1u);
  const NpxdLevel& level = table.levels[0];
  EXPECT_EQ(level.b, 1u);
  EXPECT_EQ(level.d, 4u);
  ASSERT_EQ(level.table.size(), 16u << 18);
  EXPECT_EQ(level.table[0], 0x0102);
  // Code 5, entry 3 of its 16: index 83, value 0x0107.
  EXPECT_EQ(level.table[16 * 5 + 3], 0x0102 + 5);
  ASSERT_EQ(table.chunks.size(), 1u);
  // The tag is four characters without a terminating zero, so the length has to be given.
  EXPECT_EQ(std::string(table.chunks[0].tag.data(), 4), "INFO");
  EXPECT_EQ(table.chunks[0].value, 7u);
  EXPECT_EQ(std::string(table.chunks[0].payload.begin(), table.chunks[0].payload.end()), "hello");
}

struct Damage {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*apply)(std::vector<std::uint8_t>&);
  // The message without the path, which the test puts in front.
  const char* message;
};

constexpr std::size_t kDataSize = 16u << 19;  // b = 1
// Where SoundFile puts its chunk entry when b is 1. It must follow any change to that layout, or
// the chunk cases would damage other bytes.
constexpr std::size_t kChunkTable = 112 + kDataSize + 8;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each case spoils a fresh copy of the sound file, so the expected message belongs to that one
// fault. Several sit right at a limit: 64 + 47 is one byte short of the level table's end, and a
// payload size of 41 is one more than the 8 + 32 = 40 bytes left from the payload's start.
const Damage kDamages[] = {
    {"shorter than a header", [](auto& f) { f.resize(63); }, ": not an NPXD file"},
    {"wrong magic", [](auto& f) { f[3] = 'Y'; }, ": not an NPXD file"},
    {"version 2", [](auto& f) { Poke<std::uint32_t>(f, 4, 2); }, ": unsupported NPXD version/header"},
    {"header size 63", [](auto& f) { Poke<std::uint32_t>(f, 8, 63); }, ": unsupported NPXD version/header"},
    {"17 code bits", [](auto& f) { Poke<std::uint32_t>(f, 16, 17); }, ": unsupported NPXD version/header"},
    {"field 20 not 1", [](auto& f) { Poke<std::uint32_t>(f, 20, 2); }, ": unsupported NPXD version/header"},
    {"NaN scale", [](auto& f) { Poke<double>(f, 24, kNaN); }, ": unsupported NPXD version/header"},
    {"infinite threshold", [](auto& f) { Poke<double>(f, 32, -kInf); }, ": unsupported NPXD version/header"},
    {"NaN gain", [](auto& f) { Poke<float>(f, 40, static_cast<float>(kNaN)); }, ": unsupported NPXD version/header"},
    {"infinite offset", [](auto& f) { Poke<float>(f, 44, static_cast<float>(kInf)); },
     ": unsupported NPXD version/header"},
    {"level table past the end", [](auto& f) { f.resize(64 + 47); }, ": truncated level table"},
    {"c not 4b", [](auto& f) { Poke<std::uint32_t>(f, 68, 5); }, ": level 1 has unsupported geometry"},
    {"d not 2b + 2", [](auto& f) { Poke<std::uint32_t>(f, 72, 5); }, ": level 1 has unsupported geometry"},
    {"e not b - 1", [](auto& f) { Poke<std::uint32_t>(f, 76, 1); }, ": level 1 has unsupported geometry"},
    {"kind 2", [](auto& f) { Poke<std::uint32_t>(f, 80, 2); }, ": level 1 has unsupported geometry"},
    {"b = 0", [](auto& f) { Poke<std::uint32_t>(f, 64, 0); }, ": level 0 has unsupported geometry"},
    {"b above the cap",
     [](auto& f) {
       // The other three fields are changed to fit b = 65, so the geometry agrees with itself and
       // only the upper limit on b can refuse it.
       Poke<std::uint32_t>(f, 64, 65);
       Poke<std::uint32_t>(f, 68, 260);
       Poke<std::uint32_t>(f, 72, 132);
       Poke<std::uint32_t>(f, 76, 64);
     },
     ": level 65 has unsupported geometry"},
    {"b whose sizes wrap in 32 bits",
     [](auto& f) {
       // In 32 bits 4b wraps round to 4, while 2b + 2 is 0x80000004, so the fields look
       // consistent. The reader must refuse the size before using it to work out how much data to
       // expect.
       Poke<std::uint32_t>(f, 64, 0x40000001);
       Poke<std::uint32_t>(f, 68, 4);
       Poke<std::uint32_t>(f, 72, 0x80000004);
       Poke<std::uint32_t>(f, 76, 0x40000000);
     },
     ": level 1073741825 has unsupported geometry"},
    {"data one byte short", [](auto& f) { f.resize(112 + kDataSize - 1); }, ": level data out of range"},
    {"data size off by two", [](auto& f) { Poke<std::uint64_t>(f, 96, kDataSize - 2); }, ": level data out of range"},
    {"data offset past the end", [](auto& f) { Poke<std::uint64_t>(f, 88, f.size()); }, ": level data out of range"},
    {"data offset that wraps", [](auto& f) { Poke<std::uint64_t>(f, 88, ~std::uint64_t{0} - 8); },
     ": level data out of range"},
    {"chunk table past the end", [](auto& f) { f.resize(kChunkTable + 31); }, ": truncated chunk table"},
    {"chunk table offset that wraps", [](auto& f) { Poke<std::uint64_t>(f, 56, ~std::uint64_t{0} - 8); },
     ": truncated chunk table"},
    {"many chunks", [](auto& f) { Poke<std::uint32_t>(f, 52, 0xFFFFFFFF); }, ": truncated chunk table"},
    {"chunk payload past the end", [](auto& f) { Poke<std::uint64_t>(f, kChunkTable + 16, 41); },
     ": chunk out of range"},
    {"chunk payload offset that wraps", [](auto& f) { Poke<std::uint64_t>(f, kChunkTable + 8, ~std::uint64_t{0}); },
     ": chunk out of range"},
};

TEST(NpxdTable, RefusesDamagedFilesWithThePathAndTheFault) {
  // Built once and copied for each case, as filling the 8 MiB value by value is the slow part.
  const std::vector<std::uint8_t> sound = SoundFile();
  for (const Damage& damage : kDamages) {
    std::vector<std::uint8_t> bytes = sound;
    damage.apply(bytes);
    try {
      ParseNpxdBytes(kPath, bytes);
      // Reached only when the parser threw nothing, which would mean that the damaged file was
      // accepted.
      ADD_FAILURE() << damage.name << ": accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), kPath + damage.message) << damage.name;
    }
  }
}

TEST(NpxdTable, RefusesLevelsThatShareOneRangeBeyondTheFileSize) {
  // Two entries pointing at the same data would make a small file claim
  // twice its size in tables.
  std::vector<std::uint8_t> bytes = SoundFile();
  // Puts together the header with its level entry, a second copy of that entry, and then the data
  // once.
  std::vector<std::uint8_t> twoLevels(bytes.begin(), bytes.begin() + 112);
  twoLevels.insert(twoLevels.end(), bytes.begin() + 64, bytes.begin() + 112);
  twoLevels.insert(twoLevels.end(), bytes.begin() + 112, bytes.begin() + 112 + kDataSize);
  Poke<std::uint32_t>(twoLevels, 12, 2);
  // With no chunks left, the chunk table cannot be the cause of the refusal.
  Poke<std::uint32_t>(twoLevels, 52, 0);
  // The data now starts at 64 + 2 * 48 = 160. The offset field is at 88 in the first entry and 48
  // bytes later, at 136, in the second. Each range fits in the file when taken alone.
  Poke<std::uint64_t>(twoLevels, 88, 160);
  Poke<std::uint64_t>(twoLevels, 136, 160);
  EXPECT_THROW(ParseNpxdBytes(kPath, twoLevels), std::runtime_error);
}

TEST(NpxdTable, ReadingMissingFileNamesIt) {
  try {
    ParseNpxdTable("/nonexistent/x.npxd");
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "cannot open /nonexistent/x.npxd");
  }
  // The loading function reports the same failure as null instead of an exception, so its callers
  // must check the pointer.
  EXPECT_EQ(LoadNpxdTable("/nonexistent/x.npxd"), nullptr);
}

NpxdTable TableOfSizes(std::initializer_list<std::uint32_t> sizes) {
  NpxdTable table;
  table.path = kPath;
  // The geometry follows the same rules as a real file, but the tables stay empty: choosing a
  // level needs only the sizes.
  for (std::uint32_t b : sizes) table.levels.push_back(NpxdLevel{b, 4 * b, 2 * b + 2, b - 1, {}});
  return table;
}

TEST(NpxdTable, FindLevelTakesTheWantedSizeElseTheNextLargerElseTheLargest) {
  // With sizes 4 and 8, factor 3 finds no 3 and takes 4, factor 5 takes 8, and factor 16 lies
  // beyond both and falls back to 8. The unsorted lists show that the order in the file does not
  // matter: {16, 1, 32} gives 16 for factor 2, not the 1 or the 32.
  const struct {
    std::initializer_list<std::uint32_t> sizes;
    int factor;
    std::uint32_t b;
  } cases[] = {
      {{4, 8}, 2, 4},  {{8, 4}, 2, 4}, {{4, 8}, 3, 4},  {{4, 8}, 4, 4},     {{4, 8}, 5, 8},
      {{4, 8}, 16, 8}, {{2, 4}, 1, 2}, {{1}, 2, 1},     {{16, 1, 32}, 2, 16}, {{3, 1}, 8, 3},
  };
  for (const auto& c : cases) {
    const NpxdTable table = TableOfSizes(c.sizes);
    EXPECT_EQ(table.FindLevel(c.factor).b, c.b) << "factor " << c.factor;
  }
  try {
    // With no level to fall back on, the lookup throws and names the table's path.
    TableOfSizes({}).FindLevel(2);
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), kPath + ": no levels");
  }
}

// Made by tools/npxdtrain/make-table.sh; update these when remaking it.
// Entries are code x 36 + row x 6 + column: a vertical edge (code 249660),
// a horizontal one (262080), a lone bright pixel (768), a seldom-seen code.
constexpr std::uintmax_t kShippedSize = 18'875'208;
// Two entries for each code, row 2 column 2 and row 1 column 4. For example 249660 * 36 + 2 * 6 +
// 2 = 8987774. The last pair belongs to code 65535.
const std::pair<std::size_t, std::uint16_t> kShippedSamples[] = {
    {8987774, 33795}, {8987770, 42493}, {9434894, 34661}, {9434890, 18420},
    {27662, 33504},   {27658, 19231},   {2359274, 37684}, {2359270, 46073}};

// The table the program ships, as committed: its header, its size and a
// few values, so that an accidental change to the file shows.
TEST(NpxdTable, ShippedTableIsTheCommittedOne) {
  const std::filesystem::path path = QUILLFERN_SOURCE_DIR "/resources/upscale/zerevov-2x-base-v1.npxd";
  // Checked first, and fatal, so that a missing or cut file is reported as such and not as a list
  // of wrong values.
  ASSERT_EQ(std::filesystem::file_size(path), kShippedSize);
  const NpxdTable* table = LoadNpxdTable(path);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->quantisationScale, 4.0);
  // Compared exactly: the file must hold the very double that 1.0 / 255 gives.
  EXPECT_EQ(table->detailThreshold, 1.0 / 255);
  EXPECT_EQ(table->gain, 6.0f);
  EXPECT_EQ(table->offset, -2.5f);
  ASSERT_EQ(table->levels.size(), 1u);
  const NpxdLevel& level = table->FindLevel(2);
  EXPECT_EQ(level.b, 2u);
  EXPECT_EQ(level.d, 6u);
  ASSERT_EQ(table->chunks.size(), 1u);
  EXPECT_EQ(std::string(table->chunks[0].tag.data(), 4), "INFO");
  // Uses at(), so an index outside the table throws instead of reading beyond it.
  for (const auto& [index, value] : kShippedSamples) EXPECT_EQ(level.table.at(index), value) << "at " << index;
}

}  // namespace
}  // namespace upscale
