// libFuzzer entry for EPUB import: any package either converts or fails with
// a message, without crashes, hangs or allocations out of proportion to it.
// The input is a package as ZipPackageInput.h reads it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "formats/EpubImport.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/ImportFuzzPackages.h"

std::vector<std::string> QuillfernFuzzSeeds() { return fuzz_support::EpubSeedPackages(); }
std::vector<std::string> QuillfernFuzzPieces() { return fuzz_support::EpubPieces(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz_support::TempFile file("fuzz.epub");
  std::filesystem::path path;
  if (!fuzz_support::WritePackage(std::string_view(reinterpret_cast<const char*>(data), size), file, path)) return 0;
  try {
    formats::ConvertEpubToMarkdown(path);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
