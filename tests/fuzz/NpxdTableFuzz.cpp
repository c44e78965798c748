// libFuzzer entry for the upscaler's NPXD table: any bytes either parse into
// a table whose levels and chunks lie inside them or are refused with a
// message naming the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/fuzz/FuzzSeeds.h"
#include "upscale/NpxdTable.h"

namespace {

template <typename T>
void Poke(std::string& bytes, size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

// A header, one level of size b with `dataSize` bytes and one "INFO" chunk.
std::string Table(uint32_t b, uint64_t dataSize) {
  const uint64_t d = 2 * b + 2;
  std::string bytes(64 + 48 + dataSize + 8 + 32, '\0');
  std::memcpy(bytes.data(), "NPXD", 4);
  Poke<uint32_t>(bytes, 4, 1);
  Poke<uint32_t>(bytes, 8, 64);
  Poke<uint32_t>(bytes, 12, 1);
  Poke<uint32_t>(bytes, 16, 18);
  Poke<uint32_t>(bytes, 20, 1);
  Poke<double>(bytes, 24, 4.0);
  Poke<double>(bytes, 32, 0.01);
  Poke<float>(bytes, 40, 1.5f);
  Poke<float>(bytes, 44, -0.25f);
  Poke<uint32_t>(bytes, 52, 1);
  Poke<uint64_t>(bytes, 56, 64 + 48 + dataSize + 8);
  Poke<uint32_t>(bytes, 64, b);
  Poke<uint32_t>(bytes, 68, 4 * b);
  Poke<uint32_t>(bytes, 72, static_cast<uint32_t>(d));
  Poke<uint32_t>(bytes, 76, b - 1);
  Poke<uint32_t>(bytes, 80, 1);
  Poke<uint64_t>(bytes, 88, 112);
  Poke<uint64_t>(bytes, 96, dataSize);
  const size_t chunk = 64 + 48 + dataSize + 8;
  std::memcpy(bytes.data() + chunk, "INFO", 4);
  Poke<uint32_t>(bytes, chunk + 4, 7);
  Poke<uint64_t>(bytes, chunk + 8, 64 + 48 + dataSize);
  Poke<uint64_t>(bytes, chunk + 16, 5);
  return bytes;
}

}  // namespace

std::vector<std::string> QuillfernFuzzSeeds() { return {Table(1, 64), Table(2, 512), Table(1, 0)}; }

std::vector<std::string> QuillfernFuzzPieces() { return {"NPXD", "INFO", std::string(8, '\xFF'), std::string(8, '\0')}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    upscale::ParseNpxdBytes("fuzz.npxd", {data, size});
  } catch (const std::runtime_error& error) {
    if (std::strncmp(error.what(), "fuzz.npxd", 9) != 0) std::abort();
  }
  return 0;
}
