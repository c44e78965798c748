// libFuzzer entry for the zip reader: any bytes either open as a package or
// do not; every entry of one that opens reads or fails with a status, within
// the reader's size and ratio caps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/ZipReader.h"
#include "formats/ZipWriter.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/FuzzTempFile.h"

namespace {

std::string PackageBytes(bool stored) {
  const fuzz_support::TempFile file("seed.zip");
  const std::filesystem::path path = file.Write("");
  formats::ZipWriter zip;
  zip.Open(path, nullptr);
  zip.AddEntry("mimetype", "application/epub+zip", true, nullptr);
  zip.AddEntry("a/B.txt", std::string(3000, 'x') + "tail", stored, nullptr);
  zip.AddEntry("empty", "", stored, nullptr);
  zip.Close(nullptr);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::vector<std::string> QuillfernFuzzSeeds() { return {PackageBytes(true), PackageBytes(false)}; }

std::vector<std::string> QuillfernFuzzPieces() {
  return {"PK\x03\x04", "PK\x01\x02", "PK\x05\x06", "PK\x06\x06", "PK\x06\x07", "PK\x07\x08"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz_support::TempFile file("fuzz.zip");
  formats::ZipLimits limits;
  limits.maxEntryBytes = 8 << 20;
  limits.maxTotalBytes = 32 << 20;
  auto zip = formats::ZipReader::Open(file.Write(std::string_view(reinterpret_cast<const char*>(data), size)), limits);
  if (!zip) return 0;
  std::string bytes;
  for (const auto& entry : zip->Entries()) {
    if (zip->Read(entry.name, bytes) == formats::ZipReadStatus::kOk && bytes.size() > limits.maxEntryBytes) std::abort();
  }
  return 0;
}
